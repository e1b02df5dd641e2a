/*
 * Converts text between encodings with the Windows code-page services, in two steps: ToUnits
 * decodes the bytes to UTF-16 and FromUnits encodes that in the target. UTF-16, UTF-32 and ASCII
 * are handled by hand in both steps, and the rest goes through CodePageOf. Either step gives no
 * value when the text is malformed or the target cannot hold it, so nothing is silently replaced.
 */
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "../PlatformTextConverter.h"

namespace standin {
namespace {

// Every conversion goes through UTF-16, the code-page services' own form.
using Units = std::wstring;

UINT CodePageOf(TextEncoding encoding) {
    switch (encoding) {
        case kEncodingUTF8:
            return CP_UTF8;
        case kEncodingISOLatin1:
            return 28591;
        case kEncodingWindowsLatin1:
            return 1252;
        case kEncodingMacRoman:
            return 10000;
        default:
            // 0 means no code page here. Both callers must stop on it, because Windows takes 0
            // (CP_ACP) as the system's default code page.
            return 0;
    }
}

bool IsSurrogate(std::uint32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}

std::optional<Units> ToUnits(std::string_view bytes, TextEncoding from) {
    Units units;
    if (from == kEncodingUTF16) {
        // Only the length is checked. A lone surrogate passes through here and is refused in
        // FromUnits, when the target is encoded.
        if (bytes.size() % 2 != 0) return std::nullopt;
        units.resize(bytes.size() / 2);
        if (!bytes.empty()) std::memcpy(&units[0], bytes.data(), bytes.size());
        return units;
    }
    if (from == kEncodingUTF32) {
        if (bytes.size() % 4 != 0) return std::nullopt;
        for (std::size_t at = 0; at < bytes.size(); at += 4) {
            std::uint32_t value;
            std::memcpy(&value, bytes.data() + at, 4);
            if (value > 0x10FFFF || IsSurrogate(value)) return std::nullopt;
            if (value < 0x10000) {
                units += static_cast<wchar_t>(value);
            } else {
                // Above 0xFFFF a character takes two units: 0x1F600 less 0x10000 is 0xF600, whose
                // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
                value -= 0x10000;
                units += static_cast<wchar_t>(0xD800 + (value >> 10));
                units += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
            }
        }
        return units;
    }
    if (from == kEncodingASCII) {
        for (char c : bytes) {
            // The cast matters where char is signed: the byte 0xE9 would be negative and pass the
            // comparison.
            if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
            units += static_cast<wchar_t>(c);
        }
        return units;
    }
    const UINT codePage = CodePageOf(from);
    if (codePage == 0) return std::nullopt;
    // MultiByteToWideChar reports failure for a length of 0, so empty text is answered before the
    // call.
    if (bytes.empty()) return units;
    const int size = static_cast<int>(bytes.size());
    // With no buffer the call only counts the units needed; the second call fills exactly that
    // many.
    const int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (count <= 0) return std::nullopt;
    units.resize(static_cast<std::size_t>(count));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, &units[0], count) != count) {
        return std::nullopt;
    }
    return units;
}

std::optional<std::string> FromUnits(const Units& units, TextEncoding to) {
    std::string bytes;
    if (to == kEncodingUTF16) {
        bytes.resize(units.size() * 2);
        if (!units.empty()) std::memcpy(&bytes[0], units.data(), bytes.size());
        return bytes;
    }
    if (to == kEncodingUTF32) {
        for (std::size_t at = 0; at < units.size(); ++at) {
            std::uint32_t value = static_cast<std::uint16_t>(units[at]);
            if (value >= 0xD800 && value <= 0xDBFF && at + 1 < units.size()) {
                const std::uint32_t low = static_cast<std::uint16_t>(units[at + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // The reverse of the split in ToUnits: 0xD83D and 0xDE00 give 0x10000 + 0xF400
                    // + 0x200 = 0x1F600. The extra step of the index skips the low half.
                    value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                    ++at;
                }
            }
            if (IsSurrogate(value)) return std::nullopt;  // a lone surrogate
            bytes.append(reinterpret_cast<const char*>(&value), 4);
        }
        return bytes;
    }
    if (to == kEncodingASCII) {
        for (wchar_t unit : units) {
            if (static_cast<std::uint16_t>(unit) > 0x7F) return std::nullopt;
            bytes += static_cast<char>(unit);
        }
        return bytes;
    }
    const UINT codePage = CodePageOf(to);
    if (codePage == 0) return std::nullopt;
    if (units.empty()) return bytes;
    // UTF-8 refuses lone surrogates; the other code pages report any character they had to replace.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL replaced = FALSE;
    // For UTF-8 WideCharToMultiByte fails when given this pointer, so it gets null and replaced
    // stays FALSE.
    BOOL* replacedFlag = codePage == CP_UTF8 ? nullptr : &replaced;
    const int size = static_cast<int>(units.size());
    const int count =
        WideCharToMultiByte(codePage, flags, units.data(), size, nullptr, 0, nullptr, replacedFlag);
    if (count <= 0 || replaced) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(count));
    if (WideCharToMultiByte(codePage, flags, units.data(), size, &bytes[0], count, nullptr, replacedFlag) !=
            count ||
        replaced) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::string> ConvertWithPlatform(std::string_view bytes, TextEncoding from, TextEncoding to) {
    std::optional<Units> units = ToUnits(bytes, from);
    if (!units) return std::nullopt;
    return FromUnits(*units, to);
}

}  // namespace standin
