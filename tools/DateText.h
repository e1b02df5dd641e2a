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

// A date as typed: calendar fields to be read in local time or UTC (as the UTC switch says), or an exact
// instant (a Z or an offset after the time, @SECONDS, now).
struct DateInput {
    CalendarFields fields;                // for an instant: its fields in UTC
    std::optional<std::int64_t> instant;  // seconds since 1970-01-01 00:00:00 UTC
    bool fractionDropped = false;         // the text had a fraction of a second
};

// The forms, for the messages and the help: "YYYY-MM-DD[( |T)hh:mm[:ss[.fff]][Z|±hh:mm|±hhmm]], @SECONDS,
// now".
extern const char kDateForms[];

// The text in one of the forms, naming a real date and time that the plugin can write (years 1601 to 30827;
// an instant after the zero file time). `nowSeconds` is what "now" names. Otherwise none, and `problem`
// says what is wrong: the form, no such date, or out of range and why.
std::optional<DateInput> ParseDateText(std::string_view text, std::int64_t nowSeconds, std::string& problem);

// Why a file time cannot be written at this instant (seconds since 1970 in UTC): before the first file
// time, the zero file time (which the platform reads as "leave unchanged"), after the platform's calendar;
// empty when it can. `what` names the value in the message.
std::string InstantProblem(std::int64_t seconds, const std::string& what);

// Pure calendar arithmetic, proleptic Gregorian, on every platform alike.
std::int64_t SecondsOfUtcFields(const CalendarFields& fields);
CalendarFields UtcFieldsOfSeconds(std::int64_t seconds);

// ISO 8601 with the offset from UTC, e.g. 2021-03-04T05:06:07+01:00; an offset with seconds (a zone's
// local mean time before standard time, say) as +00:19:32.
std::string FormatIso8601(const CalendarFields& fields, std::int32_t offsetSeconds);
// The same, at the end of `out`.
void AppendIso8601(std::string& out, const CalendarFields& fields, std::int32_t offsetSeconds);
// The offset alone: +01:00, -05:00, +00:19:32.
std::string FormatOffset(std::int32_t offsetSeconds);

}  // namespace filetime_tool
