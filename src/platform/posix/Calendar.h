// The proleptic Gregorian calendar as a count of days since 1970-01-01, for the stand-in's time services: a
// few divisions instead of the C library's timegm and gmtime_r, which normalise their fields and take the
// zone lock. Years are counted from March, so that a leap day ends its year: a year of that count has 365 or
// 366 days, and every 400 of them 146097.
#pragma once

#include <cstdint>

namespace calendar {

struct Date {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;    // 1 to 31
};

// Days from 0000-03-01 to 1970-01-01.
constexpr std::int64_t kDaysFromYearZeroMarchTo1970 = 719468;
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 (before it: negative) of a valid date from the year 0 on.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    const std::int64_t marchYear = month <= 2 ? year - 1 : year;
    const std::int64_t era = marchYear / 400;
    const auto yearOfEra = static_cast<unsigned>(marchYear - era * 400);  // 0 to 399
    const unsigned marchMonth = month > 2 ? month - 3 : month + 9;        // 0 (March) to 11 (February)
    // From March, the months have 31, 30, 31, 30, 31 days twice and then 31, 28/29: 153 days every five.
    const unsigned dayOfYear = (153 * marchMonth + 2) / 5 + day - 1;                          // 0 to 365
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;  // 0 to 146096
    return era * kDaysPer400Years + dayOfEra - kDaysFromYearZeroMarchTo1970;
}

// The date of a day since 1970-01-01, for days from 0000-03-01 on.
constexpr Date CivilFromDays(std::int64_t days) {
    const std::int64_t fromYearZero = days + kDaysFromYearZeroMarchTo1970;
    const std::int64_t era = fromYearZero / kDaysPer400Years;
    const auto dayOfEra = static_cast<unsigned>(fromYearZero - era * kDaysPer400Years);  // 0 to 146096
    // Each fourth year is a leap year but each hundredth, each four-hundredth is one again.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0 to 365
    const unsigned marchMonth = (5 * dayOfYear + 2) / 153;                                      // 0 to 11
    const unsigned day = dayOfYear - (153 * marchMonth + 2) / 5 + 1;
    const unsigned month = marchMonth < 10 ? marchMonth + 3 : marchMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return Date{year, month, day};
}

// 0 for Sunday to 6 for Saturday; 1970-01-01 was a Thursday.
constexpr unsigned WeekdayFromDays(std::int64_t days) {
    return static_cast<unsigned>((days % 7 + 11) % 7);
}

}  // namespace calendar
