#include "platform/WideLineFormat.h"

#include <cstdint>
#include <cstdio>

namespace {

// Appends the UTF-8 form of one code point if it fits whole before the terminator; false when it does not.
bool AppendUTF8(char* line, std::size_t capacity, std::size_t& used, std::uint32_t cp) {
    char bytes[4];
    std::size_t n;
    if (cp < 0x80) {
        bytes[0] = static_cast<char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    if (used + n + 1 > capacity) return false;
    for (std::size_t i = 0; i < n; ++i) line[used++] = bytes[i];
    line[used] = '\0';
    return true;
}

}  // namespace

void FormatWideLine(char* line, std::size_t capacity, const char* prefix, const char* tag,
                    const WCHAR* text) {
    if (capacity == 0) return;
    const int head = std::snprintf(line, capacity, text ? "%s%s " : "%s%s (null)", prefix, tag);
    if (!text || head < 0 || static_cast<std::size_t>(head) + 1 >= capacity) return;
    std::size_t used = static_cast<std::size_t>(head);
    for (const WCHAR* p = text; *p; ++p) {
        std::uint32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(p[1]) - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (!AppendUTF8(line, capacity, used, cp)) return;
    }
}
