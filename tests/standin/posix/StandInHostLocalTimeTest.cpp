// Local Dates take the offset of the local zone at their own date, as TZ says at the moment of the call; in a
// repeated or skipped hour the offset in force before the change, whatever Dates were made before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "standin/LocalTime.h"
#include "standin/StandInHost.h"
#include "support/TimeZoneChanges.h"

namespace {

using standin::HostObject;

using DateWithOffset = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, double);
using DateLocal = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t);

class StandInHostLocalTime : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // The GMTOffset of a local Date made through the constructor with the offset mark or the one without.
    std::optional<double> localOffset(bool withMark, std::int32_t year, std::int32_t month, std::int32_t day,
                                      std::int32_t hour, std::int32_t minute) {
        HostObject date = host.makeObject("Date");
        if (withMark) {
            reinterpret_cast<DateWithOffset*>(constructor(date, standin::kDateConstructorWithOffset))(
                date, year, month, day, hour, minute, 0, standin::kLocalTimeOffset);
        } else {
            reinterpret_cast<DateLocal*>(constructor(date, standin::kDateConstructorLocal))(
                date, year, month, day, hour, minute, 0);
        }
        return host.doubleProperty(date, "GMTOffset");
    }

    void* constructor(HostObject date, const char* declaration) {
        auto* load =
            reinterpret_cast<void* (*)(HostObject, const char*)>(host.resolver()("REALLoadObjectMethod"));
        return load(date, declaration);
    }

    standin::StandInHost host{2020.02};

  private:
    std::optional<std::string> savedZone_;
};

TEST_F(StandInHostLocalTime, LocalDatesTakeTheOffsetInForceAtTheirDate) {
    struct Row {
        const char* zone;
        std::int32_t month;
        double offset;
    };
    const Row rows[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1, 1.0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 7, 2.0},
        {"EST5EDT,M3.2.0,M11.1.0", 1, -5.0},
        {"IST-5:30", 7, 5.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.zone << ", month " << row.month);
        setenv("TZ", row.zone, 1);
        HostObject withMark = host.makeObject("Date");
        reinterpret_cast<DateWithOffset*>(constructor(withMark, standin::kDateConstructorWithOffset))(
            withMark, 2021, row.month, 15, 12, 0, 0, standin::kLocalTimeOffset);
        EXPECT_EQ(host.doubleProperty(withMark, "GMTOffset"), row.offset);
        EXPECT_EQ(host.constructorCall(withMark)->gmtOffset, standin::kLocalTimeOffset);

        HostObject local = host.makeObject("Date");
        reinterpret_cast<DateLocal*>(constructor(local, standin::kDateConstructorLocal))(
            local, 2021, row.month, 15, 12, 0, 0);
        EXPECT_EQ(host.doubleProperty(local, "GMTOffset"), row.offset);
    }
}

// Each local time is made after a winter and after a summer Date, since the C library's mktime guesses the
// offset of a repeated or skipped hour from the one it found last.
TEST_F(StandInHostLocalTime, RepeatedAndSkippedHoursTakeTheOffsetBeforeTheChange) {
    struct Row {
        const char* zone;
        std::int32_t month, day, hour, minute;
        double offset;
    };
    const Row rows[] = {
        // 31 October 2021, 03:00 summer time back to 02:00; 28 March 2021, 02:00 forward to 03:00.
        {"Europe/Berlin", 10, 31, 2, 30, 2.0},
        {"Europe/Berlin", 10, 31, 2, 0, 2.0},
        {"Europe/Berlin", 10, 31, 3, 0, 1.0},
        {"Europe/Berlin", 3, 28, 2, 30, 1.0},
        {"Europe/Berlin", 3, 28, 2, 0, 1.0},
        {"Europe/Berlin", 3, 28, 3, 0, 2.0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 10, 31, 2, 30, 2.0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3, 28, 2, 30, 1.0},
        // 7 November 2021, 02:00 back to 01:00; 14 March 2021, 02:00 forward to 03:00.
        {"America/New_York", 11, 7, 1, 30, -4.0},
        {"America/New_York", 11, 7, 2, 0, -5.0},
        {"America/New_York", 3, 14, 2, 30, -5.0},
        {"America/New_York", 3, 14, 3, 0, -4.0},
        // Summer time for one day only, from 10 April 00:00 to 11 April 00:00 (summer time): the day before
        // and the day after both have standard time, so that neither of their offsets gives the hour
        // skipped on 10 April, nor any hour of that summer day.
        {"XST-1XDT,J100/0,J101/0", 4, 10, 0, 30, 1.0},
        {"XST-1XDT,J100/0,J101/0", 4, 10, 12, 0, 2.0},
        {"XST-1XDT,J100/0,J101/0", 4, 10, 23, 30, 2.0},
        {"XST-1XDT,J100/0,J101/0", 4, 11, 0, 0, 1.0},
    };
    for (const Row& row : rows) {
        setenv("TZ", row.zone, 1);
        for (bool withMark : {true, false}) {
            for (std::int32_t before : {1, 7}) {
                SCOPED_TRACE(testing::Message() << row.zone << ", " << row.month << "-" << row.day << " "
                                                << row.hour << ":" << row.minute << " after a Date in month "
                                                << before << (withMark ? ", with the mark" : ", local"));
                localOffset(withMark, 2021, before, 15, 12, 0);
                EXPECT_EQ(localOffset(withMark, 2021, row.month, row.day, row.hour, row.minute), row.offset);
            }
        }
    }
}

// Local fields that name two instants are told from those that name one, and a local Date made of them says
// so: a repeated hour does, a time far from a change does not (nor the hour of a change two days away);
// within a day of a change the answer may be either, and is not looked at.
TEST_F(StandInHostLocalTime, ARepeatedHourMayNameTwoInstantsAndATimeFarFromAChangeOne) {
    struct Row {
        const char* zone;
        std::int32_t month, day, hour, minute;
        bool two;
    };
    const Row rows[] = {
        {"Europe/Berlin", 10, 31, 2, 30, true},
        {"Europe/Berlin", 10, 31, 2, 0, true},
        {"Europe/Berlin", 10, 29, 2, 30, false},
        {"Europe/Berlin", 11, 2, 2, 30, false},
        {"Europe/Berlin", 3, 26, 2, 30, false},
        {"Europe/Berlin", 7, 15, 12, 0, false},
        {"America/New_York", 11, 7, 1, 30, true},
        {"America/New_York", 1, 15, 1, 30, false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 10, 31, 2, 30, true},
        {"IST-5:30", 10, 31, 2, 30, false},
        {"XST-1XDT,J100/0,J101/0", 4, 10, 23, 30, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.zone << ", " << row.month << "-" << row.day << " " << row.hour
                                        << ":" << row.minute);
        setenv("TZ", row.zone, 1);
        EXPECT_EQ(
            standin::LocalOffsetOf(2021, row.month, row.day, row.hour, row.minute, 0).mayNameTwoInstants,
            row.two);
        HostObject date =
            host.makeDate(2021, row.month, row.day, row.hour, row.minute, 0, standin::kLocalTimeOffset);
        EXPECT_EQ(host.offsetIsCertain(date), !row.two);
    }
}

// A change of TZ takes effect at the next Date made, also when TZ is removed, and whatever zone another
// caller's tzset left the C library holding (support/TimeZoneChanges.h).
TEST_F(StandInHostLocalTime, LocalDatesFollowEachChangeOfTZ) {
    unsetenv("TZ");
    tzset();
    const std::time_t noon = 1'610'712'000;  // 2021-01-15 12:00 UTC, far from any change of the offset
    std::tm fields{};
    ASSERT_TRUE(localtime_r(&noon, &fields));
    const long system = fields.tm_gmtoff;
    const ZonesApart zones = ZonesApartFrom({system});
    for (const TimeZoneChange& change : TimeZoneChanges(zones)) {
        SCOPED_TRACE(change.description);
        MakeChange(change);
        const long expected = change.tz ? zones.OffsetOf(change.tz) : system;
        EXPECT_EQ(localOffset(false, 2021, 1, 15, 12, 0), expected / 3600.0);
    }
}

// A string given to putenv is the environment's own: a change to its text is a change of TZ.
TEST_F(StandInHostLocalTime, LocalDatesFollowTZChangedInPlace) {
    static char entry[] = "TZ=CET-1";
    ASSERT_EQ(putenv(entry), 0);
    EXPECT_EQ(localOffset(false, 2021, 1, 15, 12, 0), 1.0);
    std::memcpy(entry, "TZ=EST5\0", 8);
    EXPECT_EQ(localOffset(false, 2021, 1, 15, 12, 0), -5.0);
    std::memcpy(entry, "TZ=CET-1", 8);
    EXPECT_EQ(localOffset(false, 2021, 1, 15, 12, 0), 1.0);
    unsetenv("TZ");
}

}  // namespace
