#include "diagnostics/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/WideLineFormat.h"

std::uint8_t DebugFlag = 0;

std::uint8_t getDebugging() {
    return DebugFlag;
}

void setDebugging(std::uint8_t value) {
    DebugFlag = value != 0 ? 1 : 0;
}

void DebugWriteLine(const char* format, ...) {
    char line[kDebugLineCapacity];
    std::memset(line, 0, sizeof line);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    line[sizeof line - 1] = '\0';
    OutputDebugStringA(line);
}

void DebugLogMessage(const char* message) {
    DebugWriteLine("%s%s", kDebugLinePrefix, message ? message : "");
}

void DebugLogText(const char* tag, const char* text) {
    DebugWriteLine("%s%s %s", kDebugLinePrefix, tag, text ? text : "(null)");
}

void DebugLogInt(const char* tag, std::int32_t value) {
    DebugWriteLine("%s%s %d", kDebugLinePrefix, tag, static_cast<int>(value));
}

void DebugLogUnsigned(const char* tag, std::uint32_t value) {
    DebugWriteLine("%s%s %u", kDebugLinePrefix, tag, static_cast<unsigned>(value));
}

void DebugLogDouble(const char* tag, double value) {
    DebugWriteLine("%s%s %f", kDebugLinePrefix, tag, value);
}

void DebugLogPointer(const char* tag, const void* value) {
    DebugWriteLine("%s%s %p", kDebugLinePrefix, tag, value);
}

void DebugLogWide(const char* tag, const WCHAR* text) {
    char line[kDebugLineCapacity];
    std::memset(line, 0, sizeof line);
    FormatWideLine(line, sizeof line, kDebugLinePrefix, tag, text);
    line[sizeof line - 1] = '\0';
    OutputDebugStringA(line);
}

void DebugLogInts6(const char* tag, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e, std::int32_t f) {
    DebugWriteLine("%s%s %d, %d, %d, %d, %d, %d", kDebugLinePrefix, tag, static_cast<int>(a),
                   static_cast<int>(b), static_cast<int>(c), static_cast<int>(d), static_cast<int>(e),
                   static_cast<int>(f));
}

void DebugLogInts7(const char* tag, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e, std::int32_t f, std::int32_t g) {
    DebugWriteLine("%s%s %d, %d, %d, %d, %d, %d, %d", kDebugLinePrefix, tag, static_cast<int>(a),
                   static_cast<int>(b), static_cast<int>(c), static_cast<int>(d), static_cast<int>(e),
                   static_cast<int>(f), static_cast<int>(g));
}
