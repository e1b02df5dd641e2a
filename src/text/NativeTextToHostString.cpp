/*
 * Builds host strings from native text in a tagged encoding. CString2RB measures zero-terminated
 * text and hands it to REALBuildUnicodeString, which wraps the local BuildUnicodeString so that
 * C++ exceptions turn into host exceptions. That helper sends UTF-16 and UTF-32 to their own
 * converters and builds other encodings directly from the bytes. UTF-32 is left to the host where
 * its version converts it, otherwise it goes through UTF32ToUTF16 and then the UTF-16 path. Both
 * wide paths wrap the data in a temporary host string and return its UTF-8 conversion.
 */
#include "text/NativeTextToHostString.h"

#include <cstring>
#include <exception>

#include "diagnostics/DebugLog.h"
#include "diagnostics/HostException.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostRefGuard.h"
#include "hostapi/HostStringBuilder.h"
#include "hostapi/HostVersions.h"
#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "platform/ZeroedBlock.h"
#include "text/HighBytes.h"

namespace {

// Shorter UTF-32 texts are converted on the stack on older hosts.
constexpr std::int64_t kStackCodePoints = 200;

HostString BuildUnicodeString(const void* data, std::int64_t count, TextEncoding encoding) {
    if (!data || count <= 0) return nullptr;
    if (count > kMaxHostStringBytes) {
        if (DebugFlag) DebugLogMessage("Count too big for REALBuildUnicodeString.");
        return nullptr;
    }
    // The cast cannot cut the value: count is positive and was just checked against
    // kMaxHostStringBytes.
    const auto byteCount = static_cast<std::int32_t>(count);
    switch (encoding) {
        case kTextEncodingMacRoman:
        case kTextEncodingISOLatin1:
        case kTextEncodingWindowsLatin1:
        case kTextEncodingUndeclared:
            // Bytes up to 0x7F mean the same in these single-byte encodings, so such text can
            // carry the narrower ASCII label; one byte above it, such as 0xE9, keeps the encoding
            // that was passed in.
            if (!AnyByteAbove7F(data, count)) encoding = kTextEncodingASCII;
            break;
        case kTextEncodingASCII:
        case kTextEncodingUTF8:
            break;
        case kREALTextEncodingUTF16:
            return REALBuildUnicodeStringUTF16(data, byteCount);
        case kREALTextEncodingUTF32:
            return REALBuildUnicodeStringUTF32(data, byteCount);
        default:
            // An unknown code is logged in debug mode but not refused; the string is built with it
            // unchanged.
            if (DebugFlag) DebugLogUnsigned("Unknown encoding in REALBuildUnicodeString", encoding);
            break;
    }
    return BuildHostString(static_cast<const char*>(data), byteCount, encoding);
}

}  // namespace

HostString REALBuildUnicodeString(const void* data, std::int64_t byteCount, TextEncoding encoding) {
    // The one place where the plugin catches exceptions: none may reach the host.
    try {
        return BuildUnicodeString(data, byteCount, encoding);
    } catch (const std::exception& exception) {
        TranslateCppException(exception);
    } catch (...) {
        if (DebugFlag) DebugLogMessage("Unnamed C++ Exception.");
        RaiseHostException("RuntimeException", "Sorry, but there was an unnamed C++ Exception.");
    }
    return nullptr;
}

HostString REALBuildUnicodeStringUTF16(const void* data, std::int32_t byteCount) {
    const char* bytes = static_cast<const char*>(data);
    HostString temporary = nullptr;
    HostRefGuard temporaryGuard(&temporary);  // given back after the conversion, also when it unwinds
    // Newer hosts take the encoding together with the bytes; older ones build the string first and
    // need the label set afterwards, before the conversion reads it.
    if (HostVersion >= kHostVersionBuildWithEncoding) {
        temporary = REALBuildStringWithEncoding(bytes, byteCount, kREALTextEncodingUTF16);
        if (!temporary) return nullptr;
    } else {
        temporary = REALBuildString(bytes, byteCount);
        if (!temporary) {
            if (DebugFlag) DebugLogMessage("Out of memory in REALBuildUnicodeStringUTF16.");
            return nullptr;
        }
        REALSetStringEncoding(temporary, kREALTextEncodingUTF16);
    }
    return REALConvertString(temporary, kTextEncodingUTF8);
}

HostString REALBuildUnicodeStringUTF32(const void* data, std::int32_t byteCount) {
    if (HostVersion >= kHostVersionConvertsUTF32) {
        HostString temporary =
            REALBuildStringWithEncoding(static_cast<const char*>(data), byteCount, kREALTextEncodingUTF32);
        if (!temporary) return nullptr;
        HostRefGuard temporaryGuard(&temporary);
        return REALConvertString(temporary, kTextEncodingUTF8);
    }

    // Older hosts: the plugin converts to UTF-16 itself; one to three trailing bytes are ignored.
    const std::int64_t codePoints = byteCount > 0 ? byteCount / 4 : 0;
    // Enough for 199 code points at worst: 2 * 199 units and the zero make 399. From 200 on a
    // block is used, there of 2 * 200 + 1 = 401 units.
    WCHAR stackUnits[2 * (kStackCodePoints - 1) + 1];
    WCHAR* units = stackUnits;
    const bool needsBlock = codePoints >= kStackCodePoints;
    // Sized for the worst case, two units per code point, and the terminating zero unit.
    const ZeroedBlock<WCHAR> blockGuard(
        needsBlock ? static_cast<WCHAR*>(ZeroedAlloc((2 * codePoints + 1) * std::int64_t{sizeof(WCHAR)}))
                   : nullptr);
    if (needsBlock) {
        if (!blockGuard.get()) {
            if (DebugFlag) DebugLogMessage("Out of memory in REALBuildUnicodeStringUTF32.");
            return nullptr;
        }
        units = blockGuard.get();
    }
    const std::int64_t unitCount = UTF32ToUTF16(static_cast<const std::uint32_t*>(data), codePoints, units);
    // The byte length fits 32 bits: at most 2147483647 / 4 = 536870911 code points give twice as
    // many units, 2147483644 bytes. The terminating zero is not counted, and the block lives until
    // this call has returned.
    return REALBuildUnicodeStringUTF16(units,
                                       static_cast<std::int32_t>(unitCount * std::int64_t{sizeof(WCHAR)}));
}

std::int64_t UTF32ToUTF16(const std::uint32_t* codePoints, std::int64_t count, WCHAR* output) {
    // The code points may lie at any address (the caller's bytes), so each is read bytewise.
    const auto* bytes = reinterpret_cast<const unsigned char*>(codePoints);
    std::int64_t written = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t value;
        std::memcpy(&value, bytes + i * 4, sizeof value);
        if (value >= 0xD800 && value <= 0xDFFF) continue;  // a lone surrogate code point is dropped
        if (value < 0x10000) {
            output[written++] = static_cast<WCHAR>(value);
        } else if (value <= 0x10FFFF) {
            // Example: 0x1F600 leaves the offset 0xF600; its upper ten bits, 0x3D, give 0xD83D and
            // its lower ten, 0x200, give 0xDE00.
            const std::uint32_t offset = value - 0x10000;
            output[written++] = static_cast<WCHAR>(0xD800 + (offset >> 10));
            output[written++] = static_cast<WCHAR>(0xDC00 + (offset & 0x3FF));
        } else {
            // Surrogate pairs end at 0x10FFFF, so a larger value becomes one replacement unit.
            output[written++] = static_cast<WCHAR>(0xFFFD);
        }
    }
    output[written] = 0;
    return written;
}

HostString CString2RB(const char* text, TextEncoding encoding) {
    // The wide encodings are reported in debug mode but not refused. They do not suit this
    // function because strlen stops at the first zero byte, and UTF-16 or UTF-32 has one inside
    // every Latin letter.
    if (DebugFlag && encoding == kREALTextEncodingUTF16)
        DebugLogMessage("Error: kREALTextEncodingUTF16 not useful for CString2RB!");
    if (DebugFlag && encoding == kREALTextEncodingUTF32)
        DebugLogMessage("Error: kREALTextEncodingUTF32 not useful for CString2RB!");
    if (!text) return nullptr;
    const auto count = static_cast<std::int64_t>(std::strlen(text));
    if (DebugFlag && encoding == kTextEncodingASCII && AnyByteAbove7F(text, count))
        DebugLogText("Error: text is not ascii", text);
    return REALBuildUnicodeString(text, count, encoding);
}
