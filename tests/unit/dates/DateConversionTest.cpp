// File times to host Date and DateTime objects and back, in UTC, and the writer's refusals. The local-time
// readings depend on the machine's zone; they are tested where TZ can be set
// (dates/posix/LocalTimeConversionTest).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dates/FileTimeConversion.h"
#include "dates/HostDates.h"
#include "support/DateFixture.h"

namespace {

// 2021-03-04 05:06:07.890 UTC.
constexpr std::uint64_t kMarchTicks = 132'593'079'678'900'000;
// 1970-01-01 00:00:00 UTC as a file time: 11,644,473,600 seconds after the start of 1601, in units
// of 100 ns.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

class DateConversionTest : public DateFixture {};

TEST_F(DateConversionTest, UTCReadingGivesADateWithOffsetZeroAndNoMilliseconds) {
    void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(kMarchTicks), 1));
    EXPECT_EQ(host().className(date), "Date");
    EXPECT_EQ(FieldsOf(date), (std::vector<std::int32_t>{2021, 3, 4, 5, 6, 7}));
    const auto call = host().constructorCall(date);
    ASSERT_TRUE(call.has_value());
    // A UTC Date goes through the constructor that takes an offset and is given 0.0, so it does
    // not depend on the machine's zone. The .890 seconds of the file time have no place among its
    // arguments.
    EXPECT_EQ(call->declaration, kDateConstructorWithOffset);
    EXPECT_EQ(call->gmtOffset, 0.0);
    EXPECT_EQ(host().doubleProperty(date, "GMTOffset"), 0.0);
}

TEST_F(DateConversionTest, UTCDateTimeReadsShareTheZeroOffsetTimeZone) {
    void* first = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(kMarchTicks), 1));
    void* second = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(kUnixEpochTicks), 1));
    EXPECT_EQ(FieldsOf(first), (std::vector<std::int32_t>{2021, 3, 4, 5, 6, 7}));
    EXPECT_EQ(host().integerProperty(first, "Nanosecond"), 0);
    EXPECT_EQ(FieldsOf(second), (std::vector<std::int32_t>{1970, 1, 1, 0, 0, 0}));
    void* zone = host().objectProperty(first, "TimeZone");
    ASSERT_NE(zone, nullptr);
    // The same object, not merely an equal one: the zone made for the first read is kept and
    // handed to the second.
    EXPECT_EQ(host().objectProperty(second, "TimeZone"), zone);
    EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), 0);
    // One hold after two reads, so the hold belongs to the kept zone and does not grow with the
    // number of DateTimes.
    EXPECT_EQ(host().refs(zone).pluginHolds, 1);
    host().allowPluginHold(zone, 1);
}

// Only the low byte of the switch counts: 0x100 reads in local time, whose Date is made without an offset.
TEST_F(DateConversionTest, UTCSwitchIsItsLowByte) {
    void* local = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(kMarchTicks), 0x100));
    // The local Date still comes from a constructor with an offset argument; -10000.0 is the value
    // passed there for "no offset", not a real number of hours.
    EXPECT_EQ(host().constructorCall(local)->gmtOffset, -10000.0);
    // The high bytes are all set but the low byte is 1, so this reads in UTC.
    void* utc = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(kMarchTicks), 0xFFFFFF01));
    EXPECT_EQ(host().constructorCall(utc)->gmtOffset, 0.0);
    void* localDateTime = ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(kMarchTicks), 0x100));
    EXPECT_EQ(host().objectProperty(localDateTime, "TimeZone"), nullptr);
}

// Both values have the top bit set, which FileTimeToSystemTime rejects. The conversion ends there
// in either mode, so the count of created objects stays at zero.
TEST_F(DateConversionTest, FileTimesWithoutCalendarFieldsGiveNullWithoutAskingTheHost) {
    for (std::uint32_t utc : {0u, 1u}) {
        EXPECT_EQ(FileTimeToHostDate(FileTimeOf(0x8000000000000000), utc), nullptr);
        EXPECT_EQ(FileTimeToHostDateTime(FileTimeOf(0xFFFFFFFFFFFFFFFF), utc), nullptr);
    }
    EXPECT_EQ(host().calls("PluginNewInstance"), 0);
}

TEST_F(DateConversionTest, ABuilderThatFailsGivesNull) {
    host().withdrawClass("Date");
    host().withdrawClass("DateTime");
    for (std::uint32_t utc : {0u, 1u}) {
        EXPECT_EQ(FileTimeToHostDate(FileTimeOf(kMarchTicks), utc), nullptr);
        EXPECT_EQ(FileTimeToHostDateTime(FileTimeOf(kMarchTicks), utc), nullptr);
    }
    // TimeZone is not among the withdrawn classes, so the zone with offset zero can exist although
    // no DateTime does; its one hold is declared here.
    host().allowPluginHold(HostSide(ZeroOffsetTimeZone), 1);
}

TEST_F(DateConversionTest, UTCWritingTakesTheFieldsAsUTCInWholeSeconds) {
    void* date = host().makeDate(2021, 3, 4, 5, 6, 7, 0.0);
    // 8'900'000 ticks are 0.89 s, the part of kMarchTicks that a Date made from whole seconds
    // lacks.
    EXPECT_EQ(Written(date, 1), kMarchTicks - 8'900'000);
    void* epoch = host().makeDate(1970, 1, 1, 0, 0, 0, 0.0);
    EXPECT_EQ(Written(epoch, 1), kUnixEpochTicks);
    // A Date's own offset and a DateTime's own time zone are not consulted.
    void* eastern = host().makeDate(2021, 3, 4, 5, 6, 7, -5.0);
    // Applying the offset of -5 hours would move the result by 180'000'000'000 ticks; the fields
    // alone decide it.
    EXPECT_EQ(Written(eastern, 1), kMarchTicks - 8'900'000);
    void* zone = host().makeTimeZone(19800);
    void* dateTime = host().makeDateTime(2021, 3, 4, 5, 6, 7, 890'000'000, zone);
    // Had the 890'000'000 nanoseconds been used, the result would be kMarchTicks itself. The 19800
    // seconds of the zone (5 h 30 min) leave no mark either.
    EXPECT_EQ(Written(dateTime, 1), kMarchTicks - 8'900'000);
}

TEST_F(DateConversionTest, ReadingAndWritingInUTCGoRoundTrip) {
    for (std::uint64_t ticks : {std::uint64_t{0}, kUnixEpochTicks, std::uint64_t{0x7FFF35F4F06C58F0}}) {
        // What comes back is the start of the second read. Tick 0 is a valid time, so a written 0
        // must stay distinct from a refusal.
        const std::uint64_t seconds = ticks - ticks % 10'000'000;
        EXPECT_EQ(Written(ReturnedNonNil(FileTimeToHostDate(FileTimeOf(ticks), 1)), 1), seconds);
        EXPECT_EQ(Written(ReturnedNonNil(FileTimeToHostDateTime(FileTimeOf(ticks), 1)), 1), seconds);
    }
    host().allowPluginHold(HostSide(ZeroOffsetTimeZone), 1);
}

struct RefusedDate {
    const char* name;
    // Signed 32-bit, as the host's integer properties are, so that a case can hold values a 16-bit
    // WORD cannot.
    std::int32_t year, month, day, hour, minute, second;
};

// What every Win32 refuses. Wine also takes 29 February of any year and years after 30827, which Windows
// and the stand-in refuse (tests/platform/posix/TimesTest), so those are not among them.
const RefusedDate kRefusedDates[] = {
    {"month 13", 2021, 13, 1, 0, 0, 0},
    {"31 April", 2021, 4, 31, 0, 0, 0},
    {"year 1600", 1600, 12, 31, 23, 59, 59},
    {"hour 24", 2021, 1, 1, 24, 0, 0},
    {"second 60", 2021, 1, 1, 0, 0, 60},
    // Outside 0 to 65535: cut to 16 bits these would name valid times.
    {"year -1", -1, 1, 1, 0, 0, 0},
    {"year 70000", 70000, 1, 1, 0, 0, 0},
    {"year 67137 (1601 in 16 bits)", 67137, 1, 1, 0, 0, 0},
    {"month 65537 (1 in 16 bits)", 2021, 65537, 1, 0, 0, 0},
    {"day -65535 (1 in 16 bits)", 2021, 1, -65535, 0, 0, 0},
    {"hour 65536 (0 in 16 bits)", 2021, 1, 1, 65536, 0, 0},
    {"second -65536 (0 in 16 bits)", 2021, 1, 1, 0, 0, -65536},
};

TEST_F(DateConversionTest, WriterRefusesWhatIsNoValidDateAndTime) {
    void* date = host().makeDate(2021, 1, 1, 0, 0, 0, 0.0);
    for (const RefusedDate& r : kRefusedDates) {
        const std::int32_t values[] = {r.year, r.month, r.day, r.hour, r.minute, r.second};
        // One Date serves every case. All six properties are overwritten each round, so nothing is
        // left over from the case before; the order of values must match kDateFieldNames.
        for (int i = 0; i < 6; ++i) host().setIntegerProperty(date, kDateFieldNames[i], values[i]);
        EXPECT_EQ(Written(date, 1), std::nullopt) << r.name;
        // The local path must refuse the same fields, before or during its time zone conversion.
        EXPECT_EQ(Written(date, 0), std::nullopt) << r.name;
    }
}

TEST_F(DateConversionTest, WriterStopsAtThePropertyThatCannotBeRead) {
    for (int failing = 0; failing < 6; ++failing) {
        // A new host starts the call count at zero and forgets the read failure set in the round
        // before.
        ReconnectHost(kDefaultHostVersion);
        void* date = host().makeDate(2021, 3, 4, 5, 6, 7, 0.0);
        host().failPropertyRead(date, kDateFieldNames[failing]);
        EXPECT_EQ(Written(date, 1), std::nullopt) << kDateFieldNames[failing];
        // The failing read counts too: with the third property failing there are three calls, and
        // the remaining three properties are not asked for.
        EXPECT_EQ(host().calls("REALGetPropValueInteger"), failing + 1) << kDateFieldNames[failing];
    }
}

TEST_F(DateConversionTest, WriterGivenNilAsksTheHostNothing) {
    FILETIME time{};
    EXPECT_FALSE(HostDateToFileTime(nullptr, &time, 1));
    EXPECT_FALSE(HostDateToFileTime(nullptr, &time, 0));
    // Lookups are counted rather than calls: for nil the writer does not even resolve the host's
    // property getter, under either of its two names.
    EXPECT_EQ(host().lookups("REALGetPropValueInteger"), 0);
    EXPECT_EQ(host().lookups("REALGetPropValueInt"), 0);
}

}  // namespace
