// File times read and written in local time, with TZ set by the test: the reader applies the offset of the
// date read, the writer the offset of the instant the fields name, so that a time read and written back is
// the same instant in every season, whatever the date today.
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

constexpr char kLordHoweRule[] = "LHST-10:30LHDT-11,M10.1.0,M4.1.0";

struct WritingCase {
    const char* zone;
    std::vector<std::int32_t> local;
    std::uint64_t ticks;  // the instant the fields name there
};

// Both seasons of each zone: whatever the date today, the offset in force now is wrong for one of each pair.
const WritingCase kWritingCases[] = {
    {"Europe/Berlin", {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 10)},
    {"Europe/Berlin", {2021, 1, 15, 12, 0, 0}, UTCTicks(2021, 1, 15, 11)},
    {"America/New_York", {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 16)},
    {"America/New_York", {2021, 1, 15, 12, 0, 0}, UTCTicks(2021, 1, 15, 17)},
    {"Australia/Sydney", {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 2)},
    {"Australia/Sydney", {2021, 1, 15, 12, 0, 0}, UTCTicks(2021, 1, 15, 1)},
    {"Australia/Lord_Howe", {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 1, 30)},
    {"Australia/Lord_Howe", {2021, 1, 15, 12, 0, 0}, UTCTicks(2021, 1, 15, 1)},
    {kCentralEurope, {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 10)},
    {kCentralEurope, {2021, 12, 31, 23, 30, 0}, UTCTicks(2021, 12, 31, 22, 30)},
    {kLordHoweRule, {2021, 7, 4, 12, 0, 0}, UTCTicks(2021, 7, 4, 1, 30)},
    {kLordHoweRule, {2022, 1, 1, 0, 15, 0}, UTCTicks(2021, 12, 31, 13, 15)},
};

TEST_F(LocalTimeConversionTest, LocalFieldsAreWrittenAsTheInstantOfTheirDatesOffset) {
    for (const WritingCase& c : kWritingCases) {
        ScopedTimeZone zone(c.zone);
        const std::vector<std::int32_t>& f = c.local;
        // The Date's own offset and the DateTime's own zone are not read: the fields are local time.
        void* date = host().makeDate(f[0], f[1], f[2], f[3], f[4], f[5], 0.0);
        EXPECT_EQ(WrittenLocal(date), c.ticks) << c.zone << " " << f[1] << "-" << f[2];
        void* dateTime = host().makeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], 0, host().makeTimeZone(0));
        EXPECT_EQ(WrittenLocal(dateTime), c.ticks) << c.zone << " " << f[1] << "-" << f[2];
    }
}

// What the local reader made of a file time, the local writer turns back into the same instant: in both
// seasons of zones north and south, with a half-hour daylight saving, and next to a change.
TEST_F(LocalTimeConversionTest, ReadAndWrittenBackInLocalTimeIsTheSameInstant) {
    struct RoundTrip {
        const char* zone;
        std::uint64_t ticks;
    };
    const RoundTrip cases[] = {
        {"Europe/Berlin", UTCTicks(2021, 7, 4, 10)},
        {"Europe/Berlin", UTCTicks(2021, 1, 15, 11, 22, 33)},
        {"Europe/Berlin", UTCTicks(2021, 10, 31, 0, 30)},  // the first 02:30 of the repeated hour
        {"Europe/Berlin", UTCTicks(2021, 10, 31, 2, 0)},   // 03:00, just after it
        {"America/New_York", UTCTicks(2021, 7, 4, 16)},
        {"America/New_York", UTCTicks(2021, 12, 24, 23, 59, 59)},
        {"Australia/Sydney", UTCTicks(2021, 7, 4, 2)},
        {"Australia/Sydney", UTCTicks(2021, 1, 15, 1)},
        {"Australia/Lord_Howe", UTCTicks(2021, 7, 4, 1, 30)},
        {"Australia/Lord_Howe", UTCTicks(2021, 1, 15, 1)},
        {kLordHoweRule, UTCTicks(2021, 7, 4, 1, 30)},
        {kLordHoweRule, UTCTicks(2021, 1, 15, 1)},
    };
    for (const RoundTrip& c : cases) {
        ScopedTimeZone zone(c.zone);
        void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(WrittenLocal(date), c.ticks) << c.zone << " " << c.ticks;
        void* dateTime = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(c.ticks), 0));
        EXPECT_EQ(WrittenLocal(dateTime), c.ticks) << c.zone << " " << c.ticks;
    }
}

// The hour the clock shows twice and the hour it skips, as Windows writes them (measured under Wine for
// Berlin and Sydney; Lord Howe's half hours by the same rule): both are read with the larger offset, the
// daylight one. In the repeated hour that is the first of the two instants, so that the second one, read in
// local time, is written back an hour (half an hour) earlier; in the skipped hour an instant before the
// change, which reads back as an hour (half an hour) earlier in local time.
TEST_F(LocalTimeConversionTest, TheRepeatedAndTheSkippedHourAreWrittenWithTheDaylightOffset) {
    const WritingCase cases[] = {
        {"Europe/Berlin", {2021, 10, 31, 2, 30, 0}, UTCTicks(2021, 10, 31, 0, 30)},
        {"Europe/Berlin", {2021, 10, 31, 3, 0, 0}, UTCTicks(2021, 10, 31, 2, 0)},
        {"Europe/Berlin", {2021, 3, 28, 2, 30, 0}, UTCTicks(2021, 3, 28, 0, 30)},
        {"Europe/Berlin", {2021, 3, 28, 3, 0, 0}, UTCTicks(2021, 3, 28, 1, 0)},
        {"Australia/Sydney", {2021, 4, 4, 2, 30, 0}, UTCTicks(2021, 4, 3, 15, 30)},
        {"Australia/Sydney", {2021, 4, 4, 3, 0, 0}, UTCTicks(2021, 4, 3, 17, 0)},
        {"Australia/Sydney", {2021, 10, 3, 2, 30, 0}, UTCTicks(2021, 10, 2, 15, 30)},
        {"Australia/Sydney", {2021, 10, 3, 3, 0, 0}, UTCTicks(2021, 10, 2, 16, 0)},
        {"Australia/Lord_Howe", {2021, 4, 4, 1, 45, 0}, UTCTicks(2021, 4, 3, 14, 45)},
        {"Australia/Lord_Howe", {2021, 10, 3, 2, 15, 0}, UTCTicks(2021, 10, 2, 15, 15)},
    };
    for (const WritingCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        const std::vector<std::int32_t>& f = c.local;
        void* date = host().makeDate(f[0], f[1], f[2], f[3], f[4], f[5], standin::kLocalTimeOffset);
        EXPECT_EQ(WrittenLocal(date), c.ticks) << c.zone << " " << f[1] << "-" << f[2] << " " << f[3];
    }
    // The second 02:30 in Berlin reads as the fields of the first, and is written back as the first.
    ScopedTimeZone zone("Europe/Berlin");
    void* second = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(UTCTicks(2021, 10, 31, 1, 30)), 0));
    EXPECT_EQ(FieldsOf(second), (std::vector<std::int32_t>{2021, 10, 31, 2, 30, 0}));
    EXPECT_EQ(WrittenLocal(second), UTCTicks(2021, 10, 31, 0, 30));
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
