// File times read and written in local time, with TZ set by the test: the reader applies the offset of the
// date read, the writer the offset in force now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dates/FileTimeConversion.h"
#include "dates/HostDates.h"
#include "support/DateFixture.h"
#include "support/ScopedTimeZone.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerHour = 3'600 * kTicksPerSecond;
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char kOneHourEast[] = "XST-1";

std::uint64_t UTCTicks(int year, int month, int day, int hour, int minute = 0, int second = 0, int ms = 0) {
    const SYSTEMTIME fields{static_cast<WORD>(year),   static_cast<WORD>(month), 0,
                            static_cast<WORD>(day),    static_cast<WORD>(hour),  static_cast<WORD>(minute),
                            static_cast<WORD>(second), static_cast<WORD>(ms)};
    FILETIME time{};
    EXPECT_TRUE(SystemTimeToFileTime(&fields, &time));
    return TicksOf(time);
}

class LocalTimeConversionTest : public DateFixture {
  protected:
    std::optional<std::uint64_t> WrittenLocal(void* object) { return Written(object, 0); }
};

struct ReadingCase {
    const char* zone;
    std::uint64_t ticks;
    std::vector<std::int32_t> local;
};

TEST_F(LocalTimeConversionTest, LocalReadingAppliesTheOffsetOfTheDate) {
    const ReadingCase cases[] = {
        {kOneHourEast, UTCTicks(2021, 3, 4, 5, 6, 7, 890), {2021, 3, 4, 6, 6, 7}},
        {kCentralEurope, UTCTicks(2021, 7, 15, 12, 0, 0), {2021, 7, 15, 14, 0, 0}},
        {kCentralEurope, UTCTicks(2021, 1, 15, 12, 0, 0), {2021, 1, 15, 13, 0, 0}},
        {kCentralEurope, UTCTicks(2021, 12, 31, 23, 30, 0), {2022, 1, 1, 0, 30, 0}},
    };
    for (const ReadingCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(FieldsOf(date), c.local) << c.zone;
        const auto call = host().constructorCall(date);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->gmtOffset, kNoGMTOffset);  // a local Date

        void* dateTime = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(FieldsOf(dateTime), c.local) << c.zone;
        EXPECT_EQ(host().integerProperty(dateTime, "Nanosecond"), 0);
        EXPECT_EQ(host().objectProperty(dateTime, "TimeZone"), nullptr);
    }
    EXPECT_TRUE(host().instances("TimeZone").empty());
}

TEST_F(LocalTimeConversionTest, LocalReadingBeforeTheFirstLocalDateGivesNull) {
    ScopedTimeZone zone("EST5");
    EXPECT_EQ(FileTimeToHostDate(FileTimeOf(0), 0), nullptr);
    EXPECT_EQ(FileTimeToHostDateTime(FileTimeOf(0), 0), nullptr);
    EXPECT_EQ(host().calls("PluginNewInstance"), 0);
}

TEST_F(LocalTimeConversionTest, LocalReadingFollowsTZAtEachCall) {
    ScopedTimeZone zone(kOneHourEast);
    void* east = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(UTCTicks(2021, 3, 4, 5, 6, 7)), 0));
    zone.Set("EST5");
    void* west = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(UTCTicks(2021, 3, 4, 5, 6, 7)), 0));
    EXPECT_EQ(FieldsOf(east)[3], 6);
    EXPECT_EQ(FieldsOf(west)[3], 0);
}

// Rule days (1 to 365) of 1 and 31 July; the one farther from today.
int JulyDayAwayFromToday() {
    const int today = TodaysJulianDay();
    auto distance = [today](int day) {
        const int d = (day - today + 365) % 365;
        return d < 365 - d ? d : 365 - d;
    };
    return distance(182) >= distance(212) ? 182 : 212;
}

// The UTC file time at noon of a rule day (1 to 365) in 2021, a common year.
std::uint64_t NoonOfJulianDay(int julianDay) {
    return UTCTicks(2021, 1, 1, 12) +
           static_cast<std::uint64_t>(WrapJulianDay(julianDay) - 1) * 24 * kTicksPerHour;
}

// Read and written back in local time, a date moves by its own offset minus the offset in force now.
TEST_F(LocalTimeConversionTest, WritingAppliesTodaysOffsetAndReadingTheDatesOwn) {
    const int julyDay = JulyDayAwayFromToday();
    const int july = julyDay == 182 ? 1 : 31;
    const int today = TodaysJulianDay();
    struct ShiftCase {
        std::string zone;
        std::uint64_t ticks;
        std::int64_t shiftHours;
    };
    const ShiftCase cases[] = {
        // Summer time around the July date only, so standard time today: one hour later.
        {SummerTimeRule(julyDay - 2, julyDay + 3), UTCTicks(2021, 7, july, 12), 1},
        {SummerTimeRule(julyDay - 2, julyDay + 3), UTCTicks(2021, 1, 15, 12), 0},
        // Summer time today and not half a year away: one hour earlier.
        {SummerTimeRule(today - 2, today + 3), NoonOfJulianDay(today + 182), -1},
        {SummerTimeRule(today - 2, today + 3), NoonOfJulianDay(today), 0},
        {kOneHourEast, UTCTicks(2021, 7, july, 12), 0},
    };
    for (const ShiftCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        const std::uint64_t expected = c.ticks + c.shiftHours * static_cast<std::int64_t>(kTicksPerHour);
        void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(WrittenLocal(date), expected) << c.zone;
        void* dateTime = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(WrittenLocal(dateTime), expected) << c.zone;
    }
}

// The same in the zone of central Europe, with the expectation from the C library's offset of today.
TEST_F(LocalTimeConversionTest, JulyReadInCentralEuropeIsWrittenBackWithTodaysOffset) {
    ScopedTimeZone zone(kCentralEurope);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    tzset();
    ASSERT_TRUE(localtime_r(&now, &today));
    const std::uint64_t july = UTCTicks(2021, 7, 15, 12);
    void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(july), 0));
    EXPECT_EQ(WrittenLocal(date), july + (7'200 - today.tm_gmtoff) * kTicksPerSecond);
}

TEST_F(LocalTimeConversionTest, WritingTakesADateTimesFieldsAsLocalWhateverItsTimeZone) {
    ScopedTimeZone zone(kOneHourEast);
    void* india = host().makeTimeZone(19'800);
    void* dateTime = host().makeDateTime(2021, 1, 15, 13, 0, 0, 0, india);
    EXPECT_EQ(WrittenLocal(dateTime), UTCTicks(2021, 1, 15, 12));
    void* date = host().makeDate(2021, 1, 15, 13, 0, 0, 5.5);
    EXPECT_EQ(WrittenLocal(date), UTCTicks(2021, 1, 15, 12));
}

}  // namespace
