// Native text (bytes tagged with a TextEncoding code) to host strings. Every string returned carries one
// reference that belongs to the caller; null means no string was built.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"
#include "platform/Win32.h"

// Zero-terminated 8-bit text; null for null or empty text.
HostString CString2RB(const char* text, TextEncoding encoding);

// 1 to 2147483647 bytes of text in the given encoding. Pure-ASCII single-byte text is built as ASCII;
// UTF-16 and UTF-32 come back as UTF-8 strings. No exception leaves it: one thrown inside is raised as a
// host exception and the result is null.
HostString REALBuildUnicodeString(const void* data, std::int64_t byteCount, TextEncoding encoding);

// Native-order UTF-16 or UTF-32 to a UTF-8 host string.
HostString REALBuildUnicodeStringUTF16(const void* data, std::int32_t byteCount);
HostString REALBuildUnicodeStringUTF32(const void* data, std::int32_t byteCount);

// Writes the code points as UTF-16 followed by one zero unit; returns the number of units before the zero.
// The output needs room for 2 * count + 1 units. Lone surrogates are dropped, values above 0x10FFFF become
// U+FFFD.
std::int64_t UTF32ToUTF16(const std::uint32_t* codePoints, std::int64_t count, WCHAR* output);
