// Dates as the command line reads and prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filetime_tool {

struct CalendarFields {
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const CalendarFields& other) const;
    bool operator!=(const CalendarFields& other) const { return !(*this == other); }
};

// "YYYY-MM-DD hh:mm:ss" (a 'T' may stand for the blank) naming a real date and time in the years 1601 to
// 9999 (where a Windows file time begins, in four digits). Otherwise none, and `problem` says what is wrong.
std::optional<CalendarFields> ParseDateText(std::string_view text, std::string& problem);

// ISO 8601 with the offset from UTC, e.g. 2021-03-04T05:06:07+01:00.
std::string FormatIso8601(const CalendarFields& fields, std::int32_t offsetSeconds);

}  // namespace filetime_tool
