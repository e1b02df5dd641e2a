#include "tools/DateText.h"

#include <cstdio>
#include <cstdlib>

#include "tools/SystemServices.h"

namespace filetime_tool {
namespace {

constexpr char kDateForm[] = "YYYY-MM-DD hh:mm:ss";
constexpr std::int32_t kFirstYear = 1601;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text has the shape of kDateForm, digit for digit; sscanf alone would also take signs and blanks.
bool HasDateShape(std::string_view text) {
    if (text.size() != sizeof(kDateForm) - 1) return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char wanted = kDateForm[at];
        const char c = text[at];
        switch (wanted) {
            case '-':
            case ':':
                if (c != wanted) return false;
                break;
            case ' ':
                if (c != ' ' && c != 'T') return false;
                break;
            default:
                if (!IsDigit(c)) return false;
        }
    }
    return true;
}

}  // namespace

bool CalendarFields::operator==(const CalendarFields& other) const {
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second;
}

std::optional<CalendarFields> ParseDateText(std::string_view text, std::string& problem) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (!HasDateShape(text)) {
        problem = "not a date of the form " + std::string(kDateForm) + ": " + quoted;
        return std::nullopt;
    }
    const std::string copy(text);
    CalendarFields fields;
    char separator = 0;
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &fields.year, &fields.month, &fields.day,
                    &separator, &fields.hour, &fields.minute, &fields.second) != 7) {
        problem = "not a date of the form " + std::string(kDateForm) + ": " + quoted;
        return std::nullopt;
    }
    if (fields.year < kFirstYear) {
        problem = "a file time cannot be before the year 1601: " + quoted;
        return std::nullopt;
    }
    // The C library's calendar decides: fields it has to normalise (February 30, hour 24, second 60) do not
    // name a real date and time.
    if (!UtcSecondsOf(fields)) {
        problem = "no such date and time: " + quoted;
        return std::nullopt;
    }
    return fields;
}

std::string FormatIso8601(const CalendarFields& fields, std::int32_t offsetSeconds) {
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const long magnitude = std::labs(static_cast<long>(offsetSeconds));
    const long offsetMinutes = (magnitude + 30) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", fields.year, fields.month,
                  fields.day, fields.hour, fields.minute, fields.second, sign, offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

}  // namespace filetime_tool
