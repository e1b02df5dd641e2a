// The stand-in's time conversions against values worked out independently of the C library (the Unix epoch,
// day counts of the proleptic Gregorian calendar, known daylight-saving changes) and against the C library's
// own calendar for sweeps across leap years and daylight-saving changes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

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
    const char* what;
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
        EXPECT_EQ(SystemTimeToFileTime(&c.fields, &time) != FALSE, c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(ShowDate(Split(TicksOf(time))), ShowDate(c.fields)) << c.what;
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

TEST(Win32TimeServicesTest, UTCToLocalFollowsTZAtEachCall) {
    const SYSTEMTIME utc = Fields(2021, 1, 15, 12);
    ScopedTimeZone zone("CET-1");
    EXPECT_EQ(ToLocal(utc).wHour, 13);
    zone.Set("EST5");
    EXPECT_EQ(ToLocal(utc).wHour, 7);
    zone.Set("IST-5:30");
    EXPECT_EQ(ToLocal(utc).wHour * 60 + ToLocal(utc).wMinute, 17 * 60 + 30);
}

// The system's zone (TZ unset) and a fixed zone that differs from it, with their offsets at a date and now.
struct ZoneOffsets {
    long atDate;
    long now;
};

// As the C library has them, read after a tzset of its own.
ZoneOffsets OffsetsOf(const char* rule, const SYSTEMTIME& date) {
    if (rule)
        setenv("TZ", rule, 1);
    else
        unsetenv("TZ");
    tzset();
    const std::time_t instant = static_cast<std::time_t>((Join(date) - kUnixEpochTicks) / kTicksPerSecond);
    const std::time_t now = std::time(nullptr);
    std::tm atDate{};
    std::tm atNow{};
    EXPECT_TRUE(localtime_r(&instant, &atDate));
    EXPECT_TRUE(localtime_r(&now, &atNow));
    return ZoneOffsets{atDate.tm_gmtoff, atNow.tm_gmtoff};
}

// Each call follows TZ as it is then (support/TimeZoneChanges.h).
TEST(Win32TimeServicesTest, LocalConversionsFollowEachChangeOfTZ) {
    const SYSTEMTIME utc = Fields(2021, 1, 15, 12);
    ScopedTimeZone zone("UTC0");
    const ZoneOffsets system = OffsetsOf(nullptr, utc);
    const ZonesApart zones = ZonesApartFrom({system.atDate, system.now});
    for (const TimeZoneChange& change : TimeZoneChanges(zones)) {
        SCOPED_TRACE(change.description);
        MakeChange(change);
        const ZoneOffsets expected =
            change.tz ? ZoneOffsets{zones.OffsetOf(change.tz), zones.OffsetOf(change.tz)} : system;
        const SYSTEMTIME local = ToLocal(utc);
        EXPECT_EQ((local.wHour - utc.wHour) * 3'600 + local.wMinute * 60 + (local.wDay - utc.wDay) * 86'400,
                  expected.atDate);
        const FILETIME localNow = FileTimeOf(kUnixEpochTicks + 1'000 * kTicksPerDay);
        FILETIME utcNow{};
        ASSERT_TRUE(LocalFileTimeToFileTime(&localNow, &utcNow));
        EXPECT_EQ(static_cast<std::int64_t>(TicksOf(localNow) - TicksOf(utcNow)),
                  expected.now * static_cast<std::int64_t>(kTicksPerSecond));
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

// --- Local file time to UTC: the offset in force now ---------------------------------------------------

std::uint64_t LocalToUTC(std::uint64_t localTicks) {
    const FILETIME local = FileTimeOf(localTicks);
    FILETIME utc{};
    EXPECT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    return TicksOf(utc);
}

TEST(Win32TimeServicesTest, LocalToUTCAppliesTheOffsetInForceNow) {
    const std::uint64_t january = Join(Fields(2021, 1, 15, 12));
    const std::uint64_t july = Join(Fields(2021, 7, 15, 12));
    struct NowCase {
        std::string zone;
        std::int64_t offsetNowSeconds;
    };
    const int today = TodaysJulianDay();
    const NowCase cases[] = {
        {"IST-5:30", 19'800},
        {"EST5", -18'000},
        {RuleWithSummerTimeNow(), 7'200},                   // summer time today, for winter dates too
        {SummerTimeRule(today + 100, today + 110), 3'600},  // standard time today, for summer dates too
    };
    for (const NowCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        for (std::uint64_t local : {january, july}) {
            EXPECT_EQ(static_cast<std::int64_t>(local - LocalToUTC(local)),
                      c.offsetNowSeconds * static_cast<std::int64_t>(kTicksPerSecond))
                << c.zone;
        }
    }
}

// A result that is not a file time, before 1601 or from bit 63 on, is refused and the output left alone.
TEST(Win32TimeServicesTest, LocalToUTCRefusesAResultOutsideTheFileTimes) {
    constexpr std::uint64_t kHour = 3'600 * kTicksPerSecond;
    constexpr std::uint64_t kBit63 = std::uint64_t{1} << 63;
    struct RangeCase {
        const char* zone;
        std::uint64_t local;
        bool converted;
        std::uint64_t utc;
    };
    const RangeCase cases[] = {
        {"XST-1", 0, false, 0},
        {"XST-1", kHour - 1, false, 0},
        {"XST-1", kHour, true, 0},
        {"XST-1", kBit63 - 1, true, kBit63 - 1 - kHour},
        {"EST5", kBit63 - 5 * kHour - 1, true, kBit63 - 1},
        {"EST5", kBit63 - 5 * kHour, false, 0},
        {"EST5", ~std::uint64_t{0}, false, 0},  // the sum would pass 64 bits
        {"UTC0", kBit63 - 1, true, kBit63 - 1},
        {"UTC0", kBit63, false, 0},
    };
    const FILETIME untouched = FileTimeOf(0x0123456789ABCDEF);
    for (const RangeCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        const FILETIME local = FileTimeOf(c.local);
        FILETIME utc = untouched;
        EXPECT_EQ(LocalFileTimeToFileTime(&local, &utc) != FALSE, c.converted) << c.zone << " " << c.local;
        EXPECT_EQ(TicksOf(utc), c.converted ? c.utc : TicksOf(untouched)) << c.zone << " " << c.local;
    }
}

TEST(Win32TimeServicesTest, LocalToUTCMatchesMktimeOfTodayAndFollowsTZ) {
    ScopedTimeZone zone(kCentralEurope);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    tzset();
    ASSERT_TRUE(localtime_r(&now, &local));
    // The local fields of now joined as if UTC, then shifted back: now itself.
    const std::uint64_t localNow = Join(FieldsOf(local));
    EXPECT_EQ(LocalToUTC(localNow),
              static_cast<std::uint64_t>(mktime(&local)) * kTicksPerSecond + kUnixEpochTicks);
    zone.Set("EST5");
    EXPECT_EQ(LocalToUTC(kUnixEpochTicks), kUnixEpochTicks + 5 * 3'600 * kTicksPerSecond);
}

}  // namespace
