// The plugin's trace: a process-wide switch and line writers that hand one line at a time to the debugger
// output. The writers never look at the switch; every trace point tests DebugFlag itself:
//
//     if (DebugFlag) DebugLogPointer("FindFirstFile", handle);
//
// so that tracing costs one byte test while it is off. A helper that writes several lines tests it once
// at its top, so that its callers do not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/PrintfFormat.h"
#include "platform/Win32.h"

// 0 (off) or 1 (on); 0 when the library is loaded.
extern std::uint8_t DebugFlag;

// The accessors of the hidden Boolean property Debugging.
std::uint8_t getDebugging();
void setDebugging(std::uint8_t value);

// Every writer but DebugWriteLine starts its line with this prefix.
inline constexpr char kDebugLinePrefix[] = "XKZ Debug: ";
// A line is composed in a buffer of this size, so it carries at most 4095 characters.
inline constexpr std::size_t kDebugLineCapacity = 4096;

// The raw writer: printf conventions, no prefix, no line terminator.
void DebugWriteLine(const char* format, ...) FILETIME_PRINTF_FORMAT(1, 2);

void DebugLogMessage(const char* message);
void DebugLogText(const char* tag, const char* text);
void DebugLogInt(const char* tag, std::int32_t value);
void DebugLogUnsigned(const char* tag, std::uint32_t value);
void DebugLogDouble(const char* tag, double value);
void DebugLogPointer(const char* tag, const void* value);
void DebugLogWide(const char* tag, const WCHAR* text);
void DebugLogInts6(const char* tag, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e, std::int32_t f);
void DebugLogInts7(const char* tag, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e, std::int32_t f, std::int32_t g);
