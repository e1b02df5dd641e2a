#include "platform/WideLineFormat.h"

#include <cstdint>
#include <cstdio>

#include "platform/posix/UTF8.h"

namespace {

// Appends the UTF-8 form of one code point if it fits whole before the terminator; false when it does not.
bool AppendUTF8(char* line, std::size_t capacity, std::size_t& used, std::uint32_t cp) {
    const std::size_t n = utf8::Length(cp);
    if (used + n + 1 > capacity) return false;
    used = static_cast<std::size_t>(utf8::Put(line + used, cp) - line);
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
        if (utf8::IsHighSurrogate(cp) && utf8::IsLowSurrogate(p[1])) {
            cp = utf8::CodePointOfPair(cp, p[1]);
            ++p;
        } else if (utf8::IsSurrogate(cp)) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (!AppendUTF8(line, capacity, used, cp)) return;
    }
}
