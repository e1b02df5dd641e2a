#include "tools/DateText.h"

#include <cstdlib>

namespace filetime_tool {
namespace {

constexpr std::int32_t kFirstYear = 1601;   // where a file time begins
constexpr std::int32_t kLastYear = 30827;   // the last year the platform's calendar fields take
constexpr std::size_t kMostYearDigits = 9;  // more would not fit the field; the value is out of range anyway
constexpr std::size_t kMostSecondDigits = 15;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kZeroFileTime = -11'644'473'600;  // 1601-01-01 00:00:00 UTC
constexpr std::int32_t kMostOffsetHours = 23;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, std::int32_t& value) {
    if (text.size() < at + count) return false;
    value = 0;
    for (std::size_t end = at + count; at < end; ++at) {
        if (!IsDigit(text[at])) return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

bool Expect(std::string_view text, std::size_t& at, char wanted) {
    if (at >= text.size() || text[at] != wanted) return false;
    ++at;
    return true;
}

// ".fff": one or more digits.
bool SkipFraction(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != '.') return false;
    const std::size_t first = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > first;
}

bool IsLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t DaysInMonth(std::int64_t year, std::int32_t month) {
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealDateAndTime(const CalendarFields& f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= DaysInMonth(f.year, f.month) &&
           f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the era arithmetic of the civil calendar).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

const std::int64_t kLastWritableSecond =
    DaysFromCivil(kLastYear, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;

std::string FormProblem(const std::string& quoted) {
    return std::string("not a date: ") + quoted + " (the forms: " + kDateForms + ")";
}

// "@SECONDS" with an optional minus and fraction.
std::optional<DateInput> ParseSeconds(std::string_view text, const std::string& quoted,
                                      std::string& problem) {
    std::size_t at = 1;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::size_t first = at;
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (at - first >= kMostSecondDigits) tooLarge = true;
        if (!tooLarge) magnitude = magnitude * 10 + (text[at] - '0');
    }
    DateInput input;
    if (at == first) {
        problem = FormProblem(quoted);
        return std::nullopt;
    }
    if (at < text.size()) {
        input.fractionDropped = SkipFraction(text, at);
        if (!input.fractionDropped || at != text.size()) {
            problem = FormProblem(quoted);
            return std::nullopt;
        }
    }
    if (tooLarge) {
        problem = "out of range: " + quoted + " is further from 1970 than any file time";
        return std::nullopt;
    }
    input.instant = negative ? -magnitude : magnitude;
    if (problem = InstantProblem(*input.instant, quoted); !problem.empty()) return std::nullopt;
    input.fields = UtcFieldsOfSeconds(*input.instant);
    return input;
}

// The year of a date as written: how many digits, and the value of the first kMostYearDigits of them.
struct YearText {
    std::size_t digits = 0;
    std::int64_t value = 0;
};

// The offset from UTC after a time of day; no sign: none given.
struct OffsetText {
    int sign = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
};

// The date: a year of four digits or more (as many as the text has), '-', two digits of the month, '-', two
// of the day.
bool ReadDate(std::string_view text, std::size_t& at, YearText& year, CalendarFields& f) {
    for (; at < text.size() && IsDigit(text[at]); ++at, ++year.digits) {
        if (year.digits < kMostYearDigits) year.value = year.value * 10 + (text[at] - '0');
    }
    return year.digits >= 4 && Expect(text, at, '-') && Digits(text, at, 2, f.month) &&
           Expect(text, at, '-') && Digits(text, at, 2, f.day);
}

// The time of day after the date: a blank or a T, hh:mm, and :ss, which may carry a fraction (dropped).
bool ReadTimeOfDay(std::string_view text, std::size_t& at, CalendarFields& f, bool& fractionDropped) {
    if (!(Expect(text, at, ' ') || Expect(text, at, 'T')) || !Digits(text, at, 2, f.hour) ||
        !Expect(text, at, ':') || !Digits(text, at, 2, f.minute)) {
        return false;
    }
    if (!Expect(text, at, ':')) return true;
    if (!Digits(text, at, 2, f.second)) return false;
    if (at < text.size() && text[at] == '.') {
        fractionDropped = SkipFraction(text, at);
        return fractionDropped;
    }
    return true;
}

// The offset after the time of day: Z, or +hh:mm, +hhmm, or +hh:mm:ss as the readings print an offset with
// seconds (- likewise).
bool ReadOffset(std::string_view text, std::size_t& at, OffsetText& offset) {
    if (Expect(text, at, 'Z')) {
        offset.sign = 1;
        return true;
    }
    if (text[at] != '+' && text[at] != '-') return false;
    offset.sign = text[at++] == '-' ? -1 : 1;
    if (!Digits(text, at, 2, offset.hours)) return false;
    if (!Expect(text, at, ':')) return Digits(text, at, 2, offset.minutes);
    if (!Digits(text, at, 2, offset.minutes)) return false;
    return !Expect(text, at, ':') || Digits(text, at, 2, offset.seconds);
}

// Why fields of the right form name no date the plugin can write, or empty: a month, day or time of day
// that the calendar does not have (February 30, hour 24, second 60), an offset past the clock's, a year
// outside the file times.
std::string FieldsProblem(const CalendarFields& f, const OffsetText& offset, const std::string& quoted) {
    if (!IsRealDateAndTime(f)) return "no such date and time: " + quoted;
    if (offset.hours > kMostOffsetHours || offset.minutes > 59 || offset.seconds > 59)
        return "no such offset from UTC: " + quoted;
    if (f.year < kFirstYear)
        return "out of range: " + quoted + " is before 1601-01-01 00:00:00 UTC, where file times begin";
    if (f.year > kLastYear)
        return "out of range: " + quoted + " is after the year 30827, the last the platform's calendar takes";
    return "";
}

}  // namespace

const char kDateForms[] =
    "YYYY-MM-DD, then a blank or T and hh:mm or hh:mm:ss, then Z or +hh:mm or +hhmm for an exact "
    "instant; @SECONDS since 1970 in UTC; now";

bool CalendarFields::operator==(const CalendarFields& other) const {
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second;
}

std::int64_t SecondsOfUtcFields(const CalendarFields& f) {
    return DaysFromCivil(f.year, f.month, f.day) * kSecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second;
}

CalendarFields UtcFieldsOfSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // The inverse of DaysFromCivil.
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CalendarFields{static_cast<std::int32_t>(year),
                          static_cast<std::int32_t>(month),
                          static_cast<std::int32_t>(day),
                          static_cast<std::int32_t>(rest / 3600),
                          static_cast<std::int32_t>(rest / 60 % 60),
                          static_cast<std::int32_t>(rest % 60)};
}

std::string InstantProblem(std::int64_t seconds, const std::string& what) {
    if (seconds < kZeroFileTime)
        return "out of range: " + what + " is before 1601-01-01 00:00:00 UTC, where file times begin";
    if (seconds == kZeroFileTime) {
        return what +
               " is 1601-01-01 00:00:00 UTC, the zero file time, which the platform reads as \"leave this "
               "time unchanged\": it cannot be written (the first time that can is 1601-01-01 00:00:01 UTC)";
    }
    if (seconds > kLastWritableSecond) {
        return "out of range: " + what +
               " is after 30827-12-31 23:59:59 UTC, the last time the platform's calendar fields hold";
    }
    return {};
}

std::optional<DateInput> ParseDateText(std::string_view text, std::int64_t nowSeconds, std::string& problem) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (text == "now") {
        DateInput input;
        input.instant = nowSeconds;
        input.fields = UtcFieldsOfSeconds(nowSeconds);
        return input;
    }
    if (!text.empty() && text[0] == '@') return ParseSeconds(text, quoted, problem);

    DateInput input;
    CalendarFields& f = input.fields;
    std::size_t at = 0;
    YearText year;
    OffsetText offset;
    bool formOk = ReadDate(text, at, year, f);
    if (formOk && at < text.size()) {
        formOk = ReadTimeOfDay(text, at, f, input.fractionDropped);
        if (formOk && at < text.size()) formOk = ReadOffset(text, at, offset);
        formOk = formOk && at == text.size();
    }
    if (!formOk) {
        problem = FormProblem(quoted);
        return std::nullopt;
    }
    // A year too long for the field is out of range.
    f.year = year.digits > kMostYearDigits ? kLastYear + 1 : static_cast<std::int32_t>(year.value);
    if (problem = FieldsProblem(f, offset, quoted); !problem.empty()) return std::nullopt;
    if (offset.sign != 0) {
        // An offset makes the instant exact; it is written as the UTC fields it names.
        const std::int64_t seconds =
            offset.sign * (offset.hours * 3600 + offset.minutes * 60 + offset.seconds);
        input.instant = SecondsOfUtcFields(f) - seconds;
        if (problem = InstantProblem(*input.instant, quoted); !problem.empty()) return std::nullopt;
        input.fields = UtcFieldsOfSeconds(*input.instant);
    }
    return input;
}

namespace {

// Writes the number in at least `width` digits, zeros in front (after the sign of a negative one), as
// printf's "%0*ld" writes it; returns the end of what it wrote. `out` has room for 24 characters.
char* PutPadded(char* out, long value, int width) {
    constexpr unsigned long kBase = 10;
    // The fields of a date mostly: two digits, or a year of four.
    if (width == 2 && value >= 0 && value < 100) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }
    if (width == 4 && value >= 0 && value < 10000) {
        out[0] = static_cast<char>('0' + value / 1000);
        out[1] = static_cast<char>('0' + value / 100 % 10);
        out[2] = static_cast<char>('0' + value / 10 % 10);
        out[3] = static_cast<char>('0' + value % 10);
        return out + 4;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = end;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % kBase);
        magnitude /= kBase;
    } while (magnitude != 0);
    if (value < 0) {
        *out++ = '-';
        --width;
    }
    for (int zeros = width - static_cast<int>(end - first); zeros > 0; --zeros) *out++ = '0';
    while (first < end) *out++ = *first++;
    return out;
}

// "+hh:mm", or "+hh:mm:ss" for an offset with seconds; `out` has room for 80 characters.
char* PutOffset(char* out, std::int32_t offsetSeconds) {
    const long magnitude = std::labs(static_cast<long>(offsetSeconds));
    *out++ = offsetSeconds < 0 ? '-' : '+';
    out = PutPadded(out, magnitude / 3600, 2);
    *out++ = ':';
    out = PutPadded(out, magnitude / 60 % 60, 2);
    if (magnitude % 60 != 0) {
        *out++ = ':';
        out = PutPadded(out, magnitude % 60, 2);
    }
    return out;
}

}  // namespace

// Written by hand: snprintf costs thousands of instructions a call, and get prints up to six for each path.
std::string FormatOffset(std::int32_t offsetSeconds) {
    char text[80];
    return std::string(text, PutOffset(text, offsetSeconds));
}

std::string FormatIso8601(const CalendarFields& fields, std::int32_t offsetSeconds) {
    std::string text;
    AppendIso8601(text, fields, offsetSeconds);
    return text;
}

void AppendIso8601(std::string& text, const CalendarFields& fields, std::int32_t offsetSeconds) {
    char written[240];
    char* out = PutPadded(written, fields.year, 4);
    const std::int32_t rest[5] = {fields.month, fields.day, fields.hour, fields.minute, fields.second};
    const char separators[5] = {'-', '-', 'T', ':', ':'};
    for (int at = 0; at < 5; ++at) {
        *out++ = separators[at];
        out = PutPadded(out, rest[at], 2);
    }
    out = PutOffset(out, offsetSeconds);
    text.append(written, out);
}

}  // namespace filetime_tool
