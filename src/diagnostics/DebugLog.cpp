#include "diagnostics/DebugLog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/WideLineFormat.h"

std::uint8_t DebugFlag = 0;

namespace {

// A traced name shows its control characters escaped as C writes them (\t, \n, \r, otherwise \xHH), so
// that a name never makes a line of its own or hides part of one; every other character is traced as it
// is. In 8-bit text the C0 controls and DEL; in UTF-16 the C1 controls too.
constexpr std::size_t kLongestEscape = 4;

bool IsControlByte(std::uint32_t unit) {
    return unit < 0x20 || unit == 0x7F;
}

bool IsControlUnit(std::uint32_t unit) {
    return IsControlByte(unit) || (unit >= 0x80 && unit <= 0x9F);
}

std::uint32_t ValueOf(char unit) {
    return static_cast<unsigned char>(unit);
}

std::uint32_t ValueOf(WCHAR unit) {
    return static_cast<std::uint32_t>(unit);
}

// Writes the escape of a control character at `out`; returns its length.
template <typename Unit>
std::size_t PutEscape(std::uint32_t unit, Unit* out) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    out[0] = '\\';
    switch (unit) {
        case '\t':
            out[1] = 't';
            return 2;
        case '\n':
            out[1] = 'n';
            return 2;
        case '\r':
            out[1] = 'r';
            return 2;
        default:
            out[1] = 'x';
            out[2] = static_cast<Unit>(kHexDigits[(unit >> 4) & 0xF]);
            out[3] = static_cast<Unit>(kHexDigits[unit & 0xF]);
            return kLongestEscape;
    }
}

// The text as traced: the text itself when it holds no control character, otherwise a copy in `shown` with
// each one escaped, cut before a unit or an escape that would pass `room` units (what is left of a line
// after its head), so that the line ends with a whole one.
template <typename Unit>
const Unit* Shown(const Unit* text, bool (*isControl)(std::uint32_t), std::size_t room,
                  Unit (&shown)[kDebugLineCapacity]) {
    const Unit* scan = text;
    while (*scan && !isControl(ValueOf(*scan))) ++scan;
    if (!*scan) return text;
    if (room > kDebugLineCapacity - 1) room = kDebugLineCapacity - 1;
    std::size_t used = 0;
    for (const Unit* p = text; *p; ++p) {
        const std::uint32_t unit = ValueOf(*p);
        if (!isControl(unit)) {
            if (used + 1 > room) break;
            shown[used++] = *p;
            continue;
        }
        if (used + kLongestEscape > room) break;
        used += PutEscape(unit, shown + used);
    }
    shown[used] = 0;
    return shown;
}

// The units of a line left for the text after "<prefix><tag> ".
std::size_t RoomAfter(const char* tag) {
    const std::size_t head = std::strlen(kDebugLinePrefix) + std::strlen(tag) + 1;
    return head < kDebugLineCapacity - 1 ? kDebugLineCapacity - 1 - head : 0;
}

}  // namespace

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
    char shown[kDebugLineCapacity];
    DebugWriteLine("%s%s %s", kDebugLinePrefix, tag,
                   text ? Shown(text, IsControlByte, RoomAfter(tag), shown) : "(null)");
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
    WCHAR shown[kDebugLineCapacity];
    char line[kDebugLineCapacity];
    std::memset(line, 0, sizeof line);
    FormatWideLine(line, sizeof line, kDebugLinePrefix, tag,
                   text ? Shown(text, IsControlUnit, RoomAfter(tag), shown) : nullptr);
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
