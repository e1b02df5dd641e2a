// The stand-in's time conversions against values worked out independently of the C library (the Unix epoch,
// day counts of the proleptic Gregorian calendar, known daylight-saving changes) and against the C library's
// own calendar for sweeps across leap years and daylight-saving changes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "support/ScopedTimeZone.h"
#include "support/TimeZoneChanges.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

SYSTEMTIME Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int milliseconds = 0, int dayOfWeek = 0) {
    return SYSTEMTIME{static_cast<WORD>(year),   static_cast<WORD>(month),       static_cast<WORD>(dayOfWeek),
                      static_cast<WORD>(day),    static_cast<WORD>(hour),        static_cast<WORD>(minute),
                      static_cast<WORD>(second), static_cast<WORD>(milliseconds)};
}

std::string Show(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u (weekday %u)", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return text;
}

// The same without the weekday.
std::string ShowDate(const SYSTEMTIME& t) {
    const std::string shown = Show(t);
    return shown.substr(0, shown.find(" (weekday"));
}

// The fields of a tm, as the time services give them.
SYSTEMTIME FieldsOf(const std::tm& t, int milliseconds = 0) {
    return Fields(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, milliseconds,
                  t.tm_wday);
}

SYSTEMTIME Split(std::uint64_t ticks) {
    SYSTEMTIME fields{};
    const FILETIME time = FileTimeOf(ticks);
    EXPECT_TRUE(FileTimeToSystemTime(&time, &fields)) << ticks;
    return fields;
}

std::uint64_t Join(const SYSTEMTIME& fields) {
    FILETIME time{};
    EXPECT_TRUE(SystemTimeToFileTime(&fields, &time)) << Show(fields);
    return TicksOf(time);
}

// --- UTC: known file times -----------------------------------------------------------------------------

struct KnownTime {
    std::uint64_t ticks;
    SYSTEMTIME fields;  // wDayOfWeek as the calendar has it
};

// Ticks counted from day numbers of the proleptic Gregorian calendar, not from the C library.
const KnownTime kKnownTimes[] = {
    {0, Fields(1601, 1, 1, 0, 0, 0, 0, 1)},
    {kUnixEpochTicks, Fields(1970, 1, 1, 0, 0, 0, 0, 4)},
    {132'593'079'678'900'000, Fields(2021, 3, 4, 5, 6, 7, 890, 4)},
    {125'963'423'990'000'000, Fields(2000, 2, 29, 23, 59, 59, 0, 2)},
    {94'405'824'000'000'000, Fields(1900, 3, 1, 0, 0, 0, 0, 4)},
    {157'519'728'000'000'000, Fields(2100, 2, 28, 12, 0, 0, 0, 0)},
    {0x7FFF35F4F06C58F0, Fields(30827, 12, 31, 23, 59, 59, 999, 5)},
};

TEST(Win32TimeServicesTest, KnownFileTimesSplitAndJoin) {
    for (const KnownTime& known : kKnownTimes) {
        SCOPED_TRACE(Show(known.fields));
        EXPECT_EQ(Show(Split(known.ticks)), Show(known.fields));
        SYSTEMTIME otherWeekday = known.fields;
        otherWeekday.wDayOfWeek = static_cast<WORD>((known.fields.wDayOfWeek + 3) % 7);  // ignored
        EXPECT_EQ(Join(otherWeekday), known.ticks);
    }
}

TEST(Win32TimeServicesTest, FileTimesFromBit63OnHaveNoFields) {
    EXPECT_EQ(Show(Split(0x7FFFFFFFFFFFFFFF)), Show(Fields(30828, 9, 14, 2, 48, 5, 477, 4)));
    for (std::uint64_t ticks : {std::uint64_t{0x8000000000000000}, std::uint64_t{0xFFFFFFFFFFFFFFFF}}) {
        SYSTEMTIME untouched = Fields(1999, 9, 9);
        const FILETIME time = FileTimeOf(ticks);
        EXPECT_FALSE(FileTimeToSystemTime(&time, &untouched)) << ticks;
    }
}

// --- UTC: validity of calendar fields --------------------------------------------------------------------

struct FieldCase {
    const char* name;
    SYSTEMTIME fields;
    bool valid;
};

const FieldCase kFieldCases[] = {
    {"first year", Fields(1601, 1, 1), true},
    {"year before", Fields(1600, 12, 31, 23, 59, 59, 999), false},
    {"last year", Fields(30827, 12, 31, 23, 59, 59, 999), true},
    {"year after", Fields(30828, 1, 1), false},
    {"month 0", Fields(2021, 0, 1), false},
    {"month 13", Fields(2021, 13, 1), false},
    {"day 0", Fields(2021, 1, 0), false},
    {"31 January", Fields(2021, 1, 31), true},
    {"32 January", Fields(2021, 1, 32), false},
    {"30 April", Fields(2021, 4, 30), true},
    {"31 April", Fields(2021, 4, 31), false},
    {"31 June", Fields(2021, 6, 31), false},
    {"31 September", Fields(2021, 9, 31), false},
    {"31 November", Fields(2021, 11, 31), false},
    {"31 December", Fields(2021, 12, 31), true},
    {"29 February of a common year", Fields(2021, 2, 29), false},
    {"29 February of a leap year", Fields(2024, 2, 29), true},
    {"29 February 1604", Fields(1604, 2, 29), true},
    {"29 February 1900, a century", Fields(1900, 2, 29), false},
    {"29 February 2000, a fourth century", Fields(2000, 2, 29), true},
    {"30 February 2000", Fields(2000, 2, 30), false},
    {"29 February 30800", Fields(30800, 2, 29), true},
    {"hour 23", Fields(2021, 1, 1, 23), true},
    {"hour 24", Fields(2021, 1, 1, 24), false},
    {"minute 60", Fields(2021, 1, 1, 0, 60), false},
    {"second 60", Fields(2021, 1, 1, 0, 0, 60), false},
    {"millisecond 1000", Fields(2021, 1, 1, 0, 0, 0, 1000), false},
    {"all fields at their top", Fields(2021, 12, 31, 23, 59, 59, 999), true},
    {"day of week out of range", Fields(2021, 1, 1, 0, 0, 0, 0, 9), true},
};

TEST(Win32TimeServicesTest, CalendarFieldsAreCheckedAsWindowsChecksThem) {
    for (const FieldCase& c : kFieldCases) {
        FILETIME time{0x12345678, 0x9ABCDEF};
        EXPECT_EQ(SystemTimeToFileTime(&c.fields, &time) != FALSE, c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(ShowDate(Split(TicksOf(time))), ShowDate(c.fields)) << c.name;
        }
    }
}

// Day by day through the first eight centuries and the last four, each day is one day of ticks after the
// one before, its fields follow the calendar and join back to its file time, and the day after the last
// of a month is refused.
TEST(Win32TimeServicesTest, DayByDayTheFieldsFollowTheCalendar) {
    const std::uint64_t lastDay = Join(Fields(30827, 12, 31));
    const std::uint64_t gapFrom = Join(Fields(2401, 1, 1));
    const std::uint64_t gapTo = Join(Fields(30400, 1, 1));
    SYSTEMTIME previous = Split(0);
    std::uint64_t days = 1;
    for (std::uint64_t ticks = kTicksPerDay; ticks <= lastDay; ticks += kTicksPerDay, ++days) {
        if (ticks == gapFrom) {
            ticks = gapTo;
            previous = Split(ticks - kTicksPerDay);
        }
        const SYSTEMTIME day = Split(ticks);
        ASSERT_EQ(day.wDayOfWeek, (previous.wDayOfWeek + 1) % 7) << Show(day);
        ASSERT_EQ(day.wHour + day.wMinute + day.wSecond + day.wMilliseconds, 0) << Show(day);
        const bool newMonth = day.wDay == 1;
        if (newMonth) {
            const bool newYear = day.wMonth == 1;
            ASSERT_EQ(day.wYear, previous.wYear + (newYear ? 1 : 0)) << Show(day);
            ASSERT_EQ(day.wMonth, newYear ? 1 : previous.wMonth + 1) << Show(day);
            const int y = previous.wYear;
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            if (previous.wMonth == 2) {
                ASSERT_EQ(previous.wDay, leap ? 29 : 28) << Show(previous);
            }
        } else {
            ASSERT_EQ(day.wYear, previous.wYear);
            ASSERT_EQ(day.wMonth, previous.wMonth);
            ASSERT_EQ(day.wDay, previous.wDay + 1) << Show(day);
        }
        SYSTEMTIME dayAfter = previous;
        ++dayAfter.wDay;
        FILETIME joined{};
        ASSERT_EQ(SystemTimeToFileTime(&dayAfter, &joined) != FALSE, !newMonth) << Show(dayAfter);
        ASSERT_EQ(Join(day), ticks) << Show(day);
        previous = day;
    }
    EXPECT_EQ(Show(previous), Show(Fields(30827, 12, 31, 0, 0, 0, 0, 5)));
}

// Against the C library: every 1000003 seconds (about eleven and a half days, so that hours, weekdays and
// days of month vary) from 1601 to the last year.
TEST(Win32TimeServicesTest, UTCFieldsAgreeWithTheCLibrary) {
    const std::int64_t first = -11'644'473'600;
    const std::int64_t last = Join(Fields(30827, 12, 31)) / kTicksPerSecond - 11'644'473'600;
    for (std::int64_t seconds = first; seconds <= last; seconds += 1'000'003) {
        const std::time_t t = seconds;
        std::tm expected{};
        ASSERT_TRUE(gmtime_r(&t, &expected));
        const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * kTicksPerSecond + kUnixEpochTicks +
                                    static_cast<std::uint64_t>(seconds & 0x3FF) % 1000 * 10'000;
        const SYSTEMTIME wanted = FieldsOf(expected, static_cast<int>((seconds & 0x3FF) % 1000));
        ASSERT_EQ(Show(Split(ticks)), Show(wanted));
        ASSERT_EQ(Join(wanted), ticks);
    }
}

// Against the C library at random file times from 1601 to 30828 (a fixed seed, so that a failure comes back),
// each with random milliseconds: the fields, the weekday included, and the fields joined back (which the C
// library's timegm gives too).
TEST(Win32TimeServicesTest, UTCFieldsAgreeWithTheCLibraryAtRandomTimes) {
    constexpr std::uint64_t kFirstInvalidTicks = std::uint64_t{1} << 63;
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<std::uint64_t> anyTicks(0, kFirstInvalidTicks - 1);
    for (int draw = 0; draw < 300'000; ++draw) {
        const std::uint64_t ticks = anyTicks(random);
        const std::time_t t = static_cast<std::time_t>(ticks / kTicksPerSecond) - 11'644'473'600;
        std::tm expected{};
        ASSERT_TRUE(gmtime_r(&t, &expected));
        const SYSTEMTIME wanted = FieldsOf(expected, static_cast<int>(ticks % kTicksPerSecond / 10'000));
        ASSERT_EQ(Show(Split(ticks)), Show(wanted)) << ticks;
        // Fields join back up to the last year Windows takes.
        if (wanted.wYear <= 30827) {
            ASSERT_EQ(Join(wanted), ticks - ticks % 10'000) << ticks;
        }
        std::tm joined = expected;
        ASSERT_EQ(static_cast<std::uint64_t>(timegm(&joined) + 11'644'473'600) * kTicksPerSecond,
                  ticks - ticks % kTicksPerSecond);
    }
}

// --- Local time --------------------------------------------------------------------------------------------

SYSTEMTIME ToLocal(const SYSTEMTIME& utc) {
    SYSTEMTIME local{};
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) << Show(utc);
    return local;
}

struct LocalCase {
    const char* zone;
    SYSTEMTIME utc;
    SYSTEMTIME local;  // with the weekday
};

constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char kUSEastern[] = "EST5EDT,M3.2.0,M11.1.0";
constexpr char kAustraliaEastern[] = "AEST-10AEDT,M10.1.0,M4.1.0/3";

const LocalCase kLocalCases[] = {
    // The offset of the date converted, whatever the date today.
    {kCentralEurope, Fields(2021, 1, 15, 12), Fields(2021, 1, 15, 13, 0, 0, 0, 5)},
    {kCentralEurope, Fields(2021, 7, 15, 12), Fields(2021, 7, 15, 14, 0, 0, 0, 4)},
    {kAustraliaEastern, Fields(2021, 1, 15, 0), Fields(2021, 1, 15, 11, 0, 0, 0, 5)},
    {kAustraliaEastern, Fields(2021, 7, 15, 0), Fields(2021, 7, 15, 10, 0, 0, 0, 4)},
    // Either side of the changes: 28 March and 31 October 2021 at 01:00 UTC in central Europe.
    {kCentralEurope, Fields(2021, 3, 28, 0, 59, 59), Fields(2021, 3, 28, 1, 59, 59, 0, 0)},
    {kCentralEurope, Fields(2021, 3, 28, 1, 0, 0), Fields(2021, 3, 28, 3, 0, 0, 0, 0)},
    {kCentralEurope, Fields(2021, 10, 31, 0, 59, 59), Fields(2021, 10, 31, 2, 59, 59, 0, 0)},
    {kCentralEurope, Fields(2021, 10, 31, 1, 0, 0), Fields(2021, 10, 31, 2, 0, 0, 0, 0)},
    // 14 March and 7 November 2021 at 02:00 local time in the eastern United States.
    {kUSEastern, Fields(2021, 3, 14, 6, 59, 59), Fields(2021, 3, 14, 1, 59, 59, 0, 0)},
    {kUSEastern, Fields(2021, 3, 14, 7, 0, 0), Fields(2021, 3, 14, 3, 0, 0, 0, 0)},
    {kUSEastern, Fields(2021, 11, 7, 5, 59, 59), Fields(2021, 11, 7, 1, 59, 59, 0, 0)},
    {kUSEastern, Fields(2021, 11, 7, 6, 0, 0), Fields(2021, 11, 7, 1, 0, 0, 0, 0)},
    // A leap day in summer time, milliseconds kept, a half-hour zone, and changes of day, month and year.
    {kUSEastern, Fields(2024, 2, 29, 3, 30, 0, 250), Fields(2024, 2, 28, 22, 30, 0, 250, 3)},
    {kUSEastern, Fields(2024, 3, 1, 4, 59, 59, 999), Fields(2024, 2, 29, 23, 59, 59, 999, 4)},
    {"IST-5:30", Fields(2021, 3, 4, 5, 6, 7, 890), Fields(2021, 3, 4, 10, 36, 7, 890, 4)},
    {"EST5", Fields(2021, 1, 1, 3, 0, 0), Fields(2020, 12, 31, 22, 0, 0, 0, 4)},
    {"CET-1", Fields(30827, 12, 31, 23, 0, 0), Fields(30828, 1, 1, 0, 0, 0, 0, 6)},
    {"CET-1", Fields(1601, 1, 1, 0, 0, 0), Fields(1601, 1, 1, 1, 0, 0, 0, 1)},
    {"UTC0", Fields(1601, 1, 1, 0, 0, 0), Fields(1601, 1, 1, 0, 0, 0, 0, 1)},
};

TEST(Win32TimeServicesTest, UTCToLocalAppliesTheOffsetOfTheDate) {
    for (const LocalCase& c : kLocalCases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Show(ToLocal(c.utc)), Show(c.local)) << c.zone << " " << Show(c.utc);
    }
}

TEST(Win32TimeServicesTest, UTCToLocalRefusesWhatWindowsRefuses) {
    struct Refused {
        const char* zone;
        SYSTEMTIME utc;
    };
    const Refused refused[] = {
        {"EST5", Fields(1601, 1, 1, 4, 59, 59)},  // the local time would be before 1601
        {"UTC0", Fields(2021, 13, 1)},           {"UTC0", Fields(2021, 4, 31)},
        {"UTC0", Fields(2021, 1, 1, 24)},        {"UTC0", Fields(30828, 1, 1)},
    };
    for (const Refused& r : refused) {
        ScopedTimeZone zone(r.zone);
        SYSTEMTIME local{};
        EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &r.utc, &local))
            << r.zone << " " << Show(r.utc);
    }
    ScopedTimeZone zone("EST5");
    EXPECT_EQ(Show(ToLocal(Fields(1601, 1, 1, 5))), Show(Fields(1601, 1, 1, 0, 0, 0, 0, 1)));
}

// Against the C library's localtime_r, hour by hour through 2020 and 2021 (both changes of both years, a
// leap day) and every 1000003 seconds from 1601 to 2400, in rule zones and zones with a history.
TEST(Win32TimeServicesTest, LocalFieldsAgreeWithTheCLibrary) {
    const char* zones[] = {
        kCentralEurope,  kUSEastern,      kAustraliaEastern,  "LHST-10:30LHDT-11,M10.1.0,M4.1.0",
        "Europe/Berlin", "Europe/Moscow", "America/Sao_Paulo"};
    const std::int64_t from2020 = 1'577'836'800;
    for (const char* rule : zones) {
        ScopedTimeZone zone(rule);
        auto check = [&](std::int64_t seconds) {
            const std::time_t t = seconds;
            std::tm utc{};
            std::tm local{};
            ASSERT_TRUE(gmtime_r(&t, &utc));
            tzset();
            ASSERT_TRUE(localtime_r(&t, &local));
            ASSERT_EQ(Show(ToLocal(FieldsOf(utc))), Show(FieldsOf(local))) << rule;
        };
        for (std::int64_t s = from2020; s < from2020 + 2 * 366 * 86'400; s += 3'600) check(s);
        for (std::int64_t s = -11'644'473'600 + 86'400; s < 13'569'465'600; s += 1'000'003) check(s);
    }
}

// The same at random times from 1601 to 30827, in zones of rules and of history.
TEST(Win32TimeServicesTest, LocalFieldsAgreeWithTheCLibraryAtRandomTimes) {
    std::mt19937_64 random(20240602);
    std::uniform_int_distribution<std::int64_t> anySecond(-11'644'473'600 + 86'400, 910'670'515'199);
    for (const char* rule : {kCentralEurope, "Europe/Berlin", "America/Sao_Paulo"}) {
        ScopedTimeZone zone(rule);
        tzset();
        for (int draw = 0; draw < 50'000; ++draw) {
            const std::time_t t = anySecond(random);
            std::tm utc{};
            std::tm local{};
            ASSERT_TRUE(gmtime_r(&t, &utc));
            ASSERT_TRUE(localtime_r(&t, &local));
            ASSERT_EQ(Show(ToLocal(FieldsOf(utc))), Show(FieldsOf(local))) << rule << " " << t;
        }
    }
}

TEST(Win32TimeServicesTest, UTCToLocalFollowsTZAtEachCall) {
    const SYSTEMTIME utc = Fields(2021, 1, 15, 12);
    ScopedTimeZone zone("CET-1");
    EXPECT_EQ(ToLocal(utc).wHour, 13);
    zone.Set("EST5");
    EXPECT_EQ(ToLocal(utc).wHour, 7);
    zone.Set("IST-5:30");
    EXPECT_EQ(ToLocal(utc).wHour * 60 + ToLocal(utc).wMinute, 17 * 60 + 30);
}

// A string given to putenv is the environment's own: a change to its text is a change of TZ, with no entry of
// the environment replaced.
TEST(Win32TimeServicesTest, UTCToLocalFollowsTZChangedInPlace) {
    const SYSTEMTIME utc = Fields(2021, 1, 15, 12);
    ScopedTimeZone zone("UTC0");
    static char entry[] = "TZ=CET-1";
    ASSERT_EQ(putenv(entry), 0);
    EXPECT_EQ(ToLocal(utc).wHour, 13);
    std::memcpy(entry, "TZ=EST5\0", 8);
    EXPECT_EQ(ToLocal(utc).wHour, 7);
    std::memcpy(entry, "TZ=CET-1", 8);
    EXPECT_EQ(ToLocal(utc).wHour, 13);
    unsetenv("TZ");
}

// The system's offset (TZ unset) at a date, as the C library has it after a tzset of its own.
long SystemOffsetAt(const SYSTEMTIME& date) {
    unsetenv("TZ");
    tzset();
    const std::time_t instant = static_cast<std::time_t>((Join(date) - kUnixEpochTicks) / kTicksPerSecond);
    std::tm atDate{};
    EXPECT_TRUE(localtime_r(&instant, &atDate));
    return atDate.tm_gmtoff;
}

// Each call of either conversion follows TZ as it is then (support/TimeZoneChanges.h).
TEST(Win32TimeServicesTest, LocalConversionsFollowEachChangeOfTZ) {
    const SYSTEMTIME date = Fields(2021, 1, 15, 12);
    ScopedTimeZone zone("UTC0");
    const long system = SystemOffsetAt(date);
    const ZonesApart zones = ZonesApartFrom({system});
    for (const TimeZoneChange& change : TimeZoneChanges(zones)) {
        SCOPED_TRACE(change.description);
        MakeChange(change);
        const long expected = change.tz ? zones.OffsetOf(change.tz) : system;
        // The date as local time first, so that the other conversion's look at TZ does not help.
        SYSTEMTIME universal{};
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &date, &universal));
        EXPECT_EQ(static_cast<std::int64_t>(Join(date) - Join(universal)),
                  expected * static_cast<std::int64_t>(kTicksPerSecond));
        MakeChange(change);  // and again, someone else's tzset included, for the other conversion
        const SYSTEMTIME local = ToLocal(date);
        EXPECT_EQ((local.wHour - date.wHour) * 3'600 + local.wMinute * 60 + (local.wDay - date.wDay) * 86'400,
                  expected);
    }
}

// The system's zone file is read once and kept while TZ stays unset. A rule in TZ that looks like that zone
// (the same names and offsets: Central European time as a rule, against Berlin's zone file with its history)
// and is then removed again must not be taken for it: a date where the two differ reads with the file's
// offset. Run in a child with a mount namespace of its own, where Berlin's zone file is the machine's.
TEST(Win32TimeServicesTest, AfterALookAlikeRuleIsRemovedTheZoneFileDecidesAgain) {
    enum : int { kAsExpected = 0, kFileNotRead = 1, kRuleNotRead = 2, kRuleKept = 3, kCannotSetUp = 77 };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("/usr/share/zoneinfo/Europe/Berlin", "/etc/localtime", nullptr, MS_BIND, nullptr) != 0) {
            _exit(kCannotSetUp);
        }
        // 1975-07-01 12:00 UTC: 13:00 in Berlin, which kept no summer time then; 14:00 by the rule.
        const SYSTEMTIME utc = Fields(1975, 7, 1, 12);
        // The zone file may have been read before the fork, in tests before this one: a TZ set and removed
        // again has it read anew.
        setenv("TZ", "UTC0", 1);
        ToLocal(utc);
        unsetenv("TZ");
        if (ToLocal(utc).wHour != 13) _exit(kFileNotRead);
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        if (ToLocal(utc).wHour != 14) _exit(kRuleNotRead);
        unsetenv("TZ");
        _exit(ToLocal(utc).wHour == 13 ? kAsExpected : kRuleKept);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kCannotSetUp) {
        GTEST_SKIP() << "no mount namespace of its own for the test (root and Berlin's zone file are needed)";
    }
    EXPECT_EQ(WEXITSTATUS(status), kAsExpected)
        << "1: Berlin's zone file not read, 2: the rule not read, 3: the rule taken for the zone file";
}

// --- Local time to UTC: the offset of the instant named ---------------------------------------------------

SYSTEMTIME ToUTC(const SYSTEMTIME& local) {
    SYSTEMTIME universal{};
    EXPECT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal)) << Show(local);
    return universal;
}

constexpr char kMidnightChanges[] = "<-03>3<-02>,M10.3.0/0,M2.3.0/0";

// Rows marked as measured are what Windows' service gives under Wine 8 (a 32-bit program, TZ set as here);
// Wine's rules for Lord Howe are wrong, so its rows, and those of zone histories Windows does not keep,
// follow the rule the measured rows show: both hours a change repeats or skips are read with the larger
// offset.
const LocalCase kLocalToUTCCases[] = {
    // Measured. Both seasons, whatever the date today.
    {"Europe/Berlin", Fields(2021, 7, 4, 10, 0, 0, 0, 0), Fields(2021, 7, 4, 12, 0, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 1, 15, 11, 0, 0, 0, 5), Fields(2021, 1, 15, 12, 0, 0, 0, 5)},
    {kCentralEurope, Fields(2021, 7, 4, 10, 0, 0, 0, 0), Fields(2021, 7, 4, 12, 0, 0, 0, 0)},
    {kCentralEurope, Fields(2021, 1, 15, 11, 0, 0, 0, 5), Fields(2021, 1, 15, 12, 0, 0, 0, 5)},
    {"America/New_York", Fields(2021, 7, 4, 16, 0, 0, 0, 0), Fields(2021, 7, 4, 12, 0, 0, 0, 0)},
    {"America/New_York", Fields(2021, 1, 15, 17, 0, 0, 0, 5), Fields(2021, 1, 15, 12, 0, 0, 0, 5)},
    {"Australia/Sydney", Fields(2021, 1, 15, 1, 0, 0, 0, 5), Fields(2021, 1, 15, 12, 0, 0, 0, 5)},
    {"Australia/Sydney", Fields(2021, 7, 15, 2, 0, 0, 0, 4), Fields(2021, 7, 15, 12, 0, 0, 0, 4)},
    // Measured. Berlin: the clock goes from 02:00 to 03:00 on 28 March and from 03:00 back to 02:00 on
    // 31 October 2021, at 01:00 UTC. Both hours are read with +02:00.
    {"Europe/Berlin", Fields(2021, 3, 28, 0, 59, 59, 0, 0), Fields(2021, 3, 28, 1, 59, 59, 0, 0)},
    {"Europe/Berlin", Fields(2021, 3, 28, 0, 0, 0, 0, 0), Fields(2021, 3, 28, 2, 0, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 3, 28, 0, 30, 0, 0, 0), Fields(2021, 3, 28, 2, 30, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 3, 28, 1, 0, 0, 0, 0), Fields(2021, 3, 28, 3, 0, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 10, 30, 23, 59, 59, 0, 6), Fields(2021, 10, 31, 1, 59, 59, 0, 6)},
    {"Europe/Berlin", Fields(2021, 10, 31, 0, 0, 0, 0, 0), Fields(2021, 10, 31, 2, 0, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 10, 31, 0, 30, 0, 0, 0), Fields(2021, 10, 31, 2, 30, 0, 0, 0)},
    {"Europe/Berlin", Fields(2021, 10, 31, 2, 0, 0, 0, 0), Fields(2021, 10, 31, 3, 0, 0, 0, 0)},
    {kCentralEurope, Fields(2021, 3, 28, 0, 30, 0, 0, 0), Fields(2021, 3, 28, 2, 30, 0, 0, 0)},
    {kCentralEurope, Fields(2021, 10, 31, 0, 30, 0, 0, 0), Fields(2021, 10, 31, 2, 30, 0, 0, 0)},
    // Measured. New York, at 02:00 local time: 14 March forward, 7 November back.
    {"America/New_York", Fields(2021, 3, 14, 6, 30, 0, 0, 0), Fields(2021, 3, 14, 2, 30, 0, 0, 0)},
    {"America/New_York", Fields(2021, 3, 14, 7, 0, 0, 0, 0), Fields(2021, 3, 14, 3, 0, 0, 0, 0)},
    {"America/New_York", Fields(2021, 11, 7, 5, 30, 0, 0, 0), Fields(2021, 11, 7, 1, 30, 0, 0, 0)},
    {"America/New_York", Fields(2021, 11, 7, 7, 0, 0, 0, 0), Fields(2021, 11, 7, 2, 0, 0, 0, 0)},
    // Measured. Sydney, in the south: back on 4 April, forward on 3 October, at 16:00 UTC the day before.
    {"Australia/Sydney", Fields(2021, 4, 3, 15, 30, 0, 0, 6), Fields(2021, 4, 4, 2, 30, 0, 0, 0)},
    {"Australia/Sydney", Fields(2021, 4, 3, 17, 0, 0, 0, 6), Fields(2021, 4, 4, 3, 0, 0, 0, 0)},
    {"Australia/Sydney", Fields(2021, 10, 2, 15, 30, 0, 0, 6), Fields(2021, 10, 3, 2, 30, 0, 0, 0)},
    {"Australia/Sydney", Fields(2021, 10, 2, 16, 0, 0, 0, 6), Fields(2021, 10, 3, 3, 0, 0, 0, 0)},
    // Measured. St. John's, three and a half hours west of UTC.
    {"America/St_Johns", Fields(2021, 3, 14, 5, 0, 0, 0, 0), Fields(2021, 3, 14, 2, 30, 0, 0, 0)},
    {"America/St_Johns", Fields(2021, 11, 7, 4, 0, 0, 0, 0), Fields(2021, 11, 7, 1, 30, 0, 0, 0)},
    {"America/St_Johns", Fields(2021, 11, 7, 5, 30, 0, 0, 0), Fields(2021, 11, 7, 2, 0, 0, 0, 0)},
    // Changes at midnight, by the rule (Wine puts these changes on the day after the rule's Sunday): the last
    // hour of 20 February is repeated, the first of 17 October skipped.
    {kMidnightChanges, Fields(2021, 2, 21, 1, 30, 0, 0, 0), Fields(2021, 2, 20, 23, 30, 0, 0, 0)},
    {kMidnightChanges, Fields(2021, 2, 21, 3, 0, 0, 0, 0), Fields(2021, 2, 21, 0, 0, 0, 0, 0)},
    {kMidnightChanges, Fields(2021, 10, 17, 2, 30, 0, 0, 0), Fields(2021, 10, 17, 0, 30, 0, 0, 0)},
    {kMidnightChanges, Fields(2021, 10, 17, 3, 0, 0, 0, 0), Fields(2021, 10, 17, 1, 0, 0, 0, 0)},
    // Measured. Milliseconds are kept, the weekday is the UTC date's, whatever the one given.
    {"Europe/Berlin", Fields(2021, 7, 4, 10, 0, 0, 500, 0), Fields(2021, 7, 4, 12, 0, 0, 500, 3)},
    {"Europe/Berlin", Fields(2020, 12, 31, 23, 0, 0, 999, 4), Fields(2021, 1, 1, 0, 0, 0, 999, 6)},
    {"America/New_York", Fields(30828, 1, 1, 1, 0, 0, 0, 6), Fields(30827, 12, 31, 20, 0, 0, 0, 0)},
    {"EST5", Fields(1601, 1, 1, 5, 30, 0, 0, 1), Fields(1601, 1, 1, 0, 30, 0, 0, 0)},
    // Lord Howe: half an hour of daylight saving, back on 4 April (02:00 to 01:30), forward on 3 October
    // (02:00 to 02:30). The repeated and the skipped half hour are read with +11:00.
    {"Australia/Lord_Howe", Fields(2021, 1, 15, 1, 0, 0, 0, 5), Fields(2021, 1, 15, 12, 0, 0, 0, 0)},
    {"Australia/Lord_Howe", Fields(2021, 7, 15, 1, 30, 0, 0, 4), Fields(2021, 7, 15, 12, 0, 0, 0, 0)},
    {"Australia/Lord_Howe", Fields(2021, 4, 3, 14, 45, 0, 0, 6), Fields(2021, 4, 4, 1, 45, 0, 0, 0)},
    {"Australia/Lord_Howe", Fields(2021, 4, 3, 15, 30, 0, 0, 6), Fields(2021, 4, 4, 2, 0, 0, 0, 0)},
    {"Australia/Lord_Howe", Fields(2021, 10, 2, 15, 15, 0, 0, 6), Fields(2021, 10, 3, 2, 15, 0, 0, 0)},
    {"Australia/Lord_Howe", Fields(2021, 10, 2, 15, 30, 0, 0, 6), Fields(2021, 10, 3, 2, 30, 0, 0, 0)},
    {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", Fields(2021, 4, 3, 14, 45, 0, 0, 6),
     Fields(2021, 4, 4, 1, 45, 0, 0, 0)},
    {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", Fields(2021, 10, 2, 15, 15, 0, 0, 6),
     Fields(2021, 10, 3, 2, 15, 0, 0, 0)},
    // A change of the standard offset: Moscow went from +04:00 back to +03:00 at 02:00 on 26 October 2014.
    {"Europe/Moscow", Fields(2014, 10, 25, 21, 30, 0, 0, 6), Fields(2014, 10, 26, 1, 30, 0, 0, 0)},
    {"Europe/Moscow", Fields(2014, 10, 25, 23, 0, 0, 0, 6), Fields(2014, 10, 26, 2, 0, 0, 0, 0)},
    // A skipped day: Samoa went from 29 December 2011 23:59:59 at -10:00 to 31 December at +14:00.
    {"Pacific/Apia", Fields(2011, 12, 29, 22, 0, 0, 0, 4), Fields(2011, 12, 30, 12, 0, 0, 0, 5)},
    {"Pacific/Apia", Fields(2011, 12, 30, 10, 0, 0, 0, 5), Fields(2011, 12, 31, 0, 0, 0, 0, 6)},
};

TEST(Win32TimeServicesTest, LocalToUTCAppliesTheOffsetOfTheInstantNamed) {
    for (const LocalCase& c : kLocalToUTCCases) {
        ScopedTimeZone zone(c.zone);
        // In this table `utc` is the result and `local` the fields given.
        EXPECT_EQ(Show(ToUTC(c.local)), Show(c.utc)) << c.zone << " " << Show(c.local);
    }
}

TEST(Win32TimeServicesTest, LocalToUTCRefusesWhatWindowsRefusesAndLeavesTheOutput) {
    struct Refused {
        const char* name;
        const char* zone;
        SYSTEMTIME local;
    };
    const Refused refused[] = {
        {"month 13", "UTC0", Fields(2021, 13, 1)},
        {"31 April", "UTC0", Fields(2021, 4, 31)},
        {"29 February of a common year", "UTC0", Fields(2021, 2, 29)},
        {"hour 24", "UTC0", Fields(2021, 1, 1, 24)},
        {"second 60", "UTC0", Fields(2021, 1, 1, 0, 0, 60)},
        {"millisecond 1000", "UTC0", Fields(2021, 1, 1, 0, 0, 0, 1000)},
        {"year 1600", "UTC0", Fields(1600, 12, 31, 23)},
        {"year 30828", "UTC0", Fields(30828, 1, 1)},
        // Measured: Windows refuses a UTC time before 1601.
        {"UTC time before 1601", "Europe/Berlin", Fields(1601, 1, 1, 0, 30)},
        {"UTC time before 1601, fixed zone", "XST-1", Fields(1601, 1, 1, 0, 59, 59, 999)},
    };
    const SYSTEMTIME untouched = Fields(1999, 9, 9, 9, 9, 9, 9, 9);
    for (const Refused& r : refused) {
        ScopedTimeZone zone(r.zone);
        SYSTEMTIME universal = untouched;
        EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(nullptr, &r.local, &universal)) << r.name;
        EXPECT_EQ(Show(universal), Show(untouched)) << r.name;
    }
    ScopedTimeZone zone("XST-1");
    EXPECT_EQ(Show(ToUTC(Fields(1601, 1, 1, 1))), Show(Fields(1601, 1, 1, 0, 0, 0, 0, 1)));
}

// The offset in force at each instant, from the C library.
long OffsetAtInstant(std::int64_t seconds) {
    const std::time_t t = seconds;
    std::tm local{};
    EXPECT_TRUE(localtime_r(&t, &local));
    return local.tm_gmtoff;
}

SYSTEMTIME FieldsOfSeconds(std::int64_t seconds) {
    return Split(static_cast<std::uint64_t>(seconds) * kTicksPerSecond + kUnixEpochTicks);
}

std::int64_t SecondsOf(const SYSTEMTIME& fields) {
    return static_cast<std::int64_t>(Join(fields) / kTicksPerSecond) - kUnixEpochTicks / kTicksPerSecond;
}

// Local times, minute by minute across each change of 2020 to 2022 (and of the years of a zone's history
// given), against the rule worked out by running the clock: the result is the first instant at which the
// clock shows the fields or a later time, less the time by which it then shows more. Hour by hour between
// the changes, the conversion is the exact inverse of UTCToLocal.
TEST(Win32TimeServicesTest, LocalToUTCIsTheInverseOfUTCToLocalAndReadsEachChangeWithTheLargerOffset) {
    struct ZoneYears {
        const char* zone;
        int from;
        int to;  // exclusive
    };
    const ZoneYears zones[] = {
        {kCentralEurope, 2020, 2023},
        {"Europe/Berlin", 2020, 2023},
        {kUSEastern, 2020, 2023},
        {kAustraliaEastern, 2020, 2023},
        {"Australia/Lord_Howe", 2020, 2023},
        {"America/St_Johns", 2020, 2023},
        {kMidnightChanges, 2020, 2023},
        {"Europe/Moscow", 2010, 2015},
        {"Pacific/Apia", 2010, 2013},
    };
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 3'600;
    constexpr std::int64_t kDay = 86'400;
    for (const ZoneYears& z : zones) {
        ScopedTimeZone zone(z.zone);
        tzset();
        const std::int64_t from = SecondsOf(Fields(z.from, 1, 1));
        const std::int64_t to = SecondsOf(Fields(z.to, 1, 1));
        std::vector<std::int64_t> changes;  // an hour in which the offset changes
        for (std::int64_t t = from; t < to; t += kHour) {
            if (OffsetAtInstant(t) != OffsetAtInstant(t + kHour)) changes.push_back(t);
        }
        ASSERT_GE(changes.size(), 2u) << z.zone;
        for (const std::int64_t change : changes) {
            // The clock, minute by minute from two days before the change; each local minute from a day
            // before to a day after is reached at the first instant at which the clock shows it or more.
            std::int64_t nextLocal = change - kDay;
            std::int64_t shownSoFar = INT64_MIN;
            for (std::int64_t t = change - 2 * kDay; nextLocal <= change + kDay; t += kMinute) {
                const std::int64_t shown = t + OffsetAtInstant(t);
                shownSoFar = std::max(shownSoFar, shown);
                for (; nextLocal <= shownSoFar && nextLocal <= change + kDay; nextLocal += kMinute) {
                    const std::int64_t expected = t - (shown - nextLocal);
                    ASSERT_EQ(SecondsOf(ToUTC(FieldsOfSeconds(nextLocal))), expected)
                        << z.zone << ", local " << ShowDate(FieldsOfSeconds(nextLocal));
                }
            }
        }
        for (std::int64_t t = from; t < to; t += kHour) {
            bool nearAChange = false;
            for (const std::int64_t change : changes) nearAChange |= t > change - kDay && t < change + kDay;
            if (nearAChange) continue;
            ASSERT_EQ(SecondsOf(ToUTC(ToLocal(FieldsOfSeconds(t)))), t)
                << z.zone << " " << ShowDate(FieldsOfSeconds(t));
        }
    }
}

}  // namespace
