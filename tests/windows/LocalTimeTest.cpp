// Local time on the real time services, in a zone with daylight saving: ctest runs this program with
// TZ=Europe/Berlin (one hour east of UTC, two in summer), which Wine takes for the machine's zone when the
// process starts, and runs the service's own table once more in a process started with TZ=Australia/Sydney.
// Reading applies the offset in force at the date read; writing applies the offset of the instant the local
// fields name, so that a time read and written back is the same instant in both seasons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"

namespace {

using wintest::Ticks;
using wintest::UtcTime;

TEST(TimeZoneTest, TheZoneOfTheTestRunReachesTheProgram) {
    TIME_ZONE_INFORMATION zone{};
    ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(zone.Bias, -60) << "run with TZ=Europe/Berlin, as ctest does";
    EXPECT_EQ(zone.DaylightBias, -60);
    EXPECT_EQ(zone.DaylightDate.wMonth, 3);
    EXPECT_EQ(zone.StandardDate.wMonth, 10);
}

// --- The service: the hours a change repeats or skips -----------------------------------------------------

struct Fields6 {
    int year, month, day, hour, minute, second;
};

SYSTEMTIME SystemTimeOf(const Fields6& f) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(f.year);
    time.wMonth = static_cast<WORD>(f.month);
    time.wDay = static_cast<WORD>(f.day);
    time.wHour = static_cast<WORD>(f.hour);
    time.wMinute = static_cast<WORD>(f.minute);
    time.wSecond = static_cast<WORD>(f.second);
    return time;
}

std::string Shown(const SYSTEMTIME& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

struct ServiceRow {
    const char* zone;  // TZ of the process
    const char* name;
    Fields6 local;
    Fields6 utc;
};

// Both hours are read with the daylight offset, the larger one, in the north as in the south: in the
// repeated hour the first of its two instants, in the skipped hour an instant before the change.
const ServiceRow kServiceRows[] = {
    {"Europe/Berlin", "summer", {2021, 7, 4, 12, 0, 0}, {2021, 7, 4, 10, 0, 0}},
    {"Europe/Berlin", "winter", {2021, 1, 15, 12, 0, 0}, {2021, 1, 15, 11, 0, 0}},
    {"Europe/Berlin", "before the hour skipped", {2021, 3, 28, 1, 59, 59}, {2021, 3, 28, 0, 59, 59}},
    {"Europe/Berlin", "the hour skipped", {2021, 3, 28, 2, 30, 0}, {2021, 3, 28, 0, 30, 0}},
    {"Europe/Berlin", "after the hour skipped", {2021, 3, 28, 3, 0, 0}, {2021, 3, 28, 1, 0, 0}},
    {"Europe/Berlin", "before the hour repeated", {2021, 10, 31, 1, 59, 59}, {2021, 10, 30, 23, 59, 59}},
    {"Europe/Berlin", "the hour repeated", {2021, 10, 31, 2, 30, 0}, {2021, 10, 31, 0, 30, 0}},
    {"Europe/Berlin", "after the hour repeated", {2021, 10, 31, 3, 0, 0}, {2021, 10, 31, 2, 0, 0}},
    {"Australia/Sydney", "summer", {2021, 1, 15, 12, 0, 0}, {2021, 1, 15, 1, 0, 0}},
    {"Australia/Sydney", "winter", {2021, 7, 15, 12, 0, 0}, {2021, 7, 15, 2, 0, 0}},
    {"Australia/Sydney", "the hour repeated", {2021, 4, 4, 2, 30, 0}, {2021, 4, 3, 15, 30, 0}},
    {"Australia/Sydney", "after the hour repeated", {2021, 4, 4, 3, 0, 0}, {2021, 4, 3, 17, 0, 0}},
    {"Australia/Sydney", "the hour skipped", {2021, 10, 3, 2, 30, 0}, {2021, 10, 2, 15, 30, 0}},
    {"Australia/Sydney", "after the hour skipped", {2021, 10, 3, 3, 0, 0}, {2021, 10, 2, 16, 0, 0}},
};

TEST(TzSpecificLocalTimeToSystemTimeTest, ReadsTheRepeatedAndTheSkippedHourWithTheDaylightOffset) {
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr) << "run with TZ set to one of the zones of the table, as ctest does";
    int rows = 0;
    for (const ServiceRow& row : kServiceRows) {
        if (std::string(row.zone) != tz) continue;
        ++rows;
        const SYSTEMTIME local = SystemTimeOf(row.local);
        SYSTEMTIME utc{};
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) << row.name;
        EXPECT_EQ(Shown(utc), Shown(SystemTimeOf(row.utc))) << row.zone << ", " << row.name;
    }
    EXPECT_GT(rows, 0) << "no rows for TZ=" << tz;
}

// --- The members ----------------------------------------------------------------------------------------

struct Season {
    const char* name;
    int month;
    int offsetHours;  // in force on the 15th of that month
};

struct LocalRow {
    Season season;
    DateMemberForm member;
};

std::string NameOf(const ::testing::TestParamInfo<LocalRow>& param) {
    return std::string(param.param.member.name) + "In" + param.param.season.name;
}

class LocalTimeTest : public LoadedPluginTest, public ::testing::WithParamInterface<LocalRow> {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        path_ = scratch_.File(L"local.txt");
    }
    // The time of the member's kind, set directly.
    bool SetTime(const std::wstring& path, const FILETIME& time) {
        const bool access = GetParam().member.time == ItemTime::Access;
        return wintest::SetTimes(path, nullptr, access ? &time : nullptr, access ? nullptr : &time);
    }
    FILETIME TimeOfItem(const std::wstring& path) {
        return TimeOf(*wintest::TimesOf(path), GetParam().member.time);
    }
    wintest::ScratchFolder scratch_;
    std::wstring path_;
};

TEST_P(LocalTimeTest, GetterAppliesTheOffsetOfTheDateRead) {
    const LocalRow& row = GetParam();
    const FILETIME written = UtcTime(2021, row.season.month, 15, 12, 0, 0);
    ASSERT_TRUE(SetTime(path_, written));

    HostObject value = Adopt(members().callGetter(row.member.getter, Item(path_), 0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Fields(value), "2021-" + std::string(row.season.month < 10 ? "0" : "") +
                                 std::to_string(row.season.month) + "-15 " +
                                 std::to_string(12 + row.season.offsetHours) + ":00:00");
    if (row.member.dateTime) {
        EXPECT_EQ(host().objectProperty(value, "TimeZone"), nullptr);  // local: no TimeZone of its own
    } else {
        EXPECT_EQ(GMTOffset(value), row.season.offsetHours);
    }
}

TEST_P(LocalTimeTest, SetterWritesTheInstantOfTheDatesOffset) {
    const LocalRow& row = GetParam();
    HostObject value = row.member.dateTime
                           ? host().makeDateTime(2021, row.season.month, 15, 14, 0, 0, 0, nullptr)
                           : host().makeDate(2021, row.season.month, 15, 14, 0, 0, row.season.offsetHours);
    members().callSetter(row.member.setter, Item(path_), 0, value);

    const FILETIME expected = UtcTime(2021, row.season.month, 15, 14 - row.season.offsetHours, 0, 0);
    EXPECT_EQ(Ticks(TimeOfItem(path_)), Ticks(expected));
}

// b.ModificationDateXKZ = a.ModificationDateXKZ, in local time: b gets a's time, in either season.
TEST_P(LocalTimeTest, WhatOneItemReadsAnotherIsGiven) {
    const LocalRow& row = GetParam();
    const std::wstring other = scratch_.File(L"other.txt");
    const FILETIME time = UtcTime(2021, row.season.month, 15, 9, 8, 7);
    ASSERT_TRUE(SetTime(path_, time));

    HostObject value = Adopt(members().callGetter(row.member.getter, Item(path_), 0));
    ASSERT_NE(value, nullptr);
    members().callSetter(row.member.setter, Item(other), 0, value);
    EXPECT_EQ(Ticks(TimeOfItem(other)), Ticks(time));
}

constexpr Season kWinter{"January", 1, 1};
constexpr Season kSummer{"July", 7, 2};

INSTANTIATE_TEST_SUITE_P(
    Seasons, LocalTimeTest,
    ::testing::Values(LocalRow{kWinter, kModificationDate}, LocalRow{kSummer, kModificationDate},
                      LocalRow{kWinter, kModificationDateTime}, LocalRow{kSummer, kModificationDateTime},
                      LocalRow{kWinter, kAccessDate}, LocalRow{kSummer, kAccessDateTime}),
    NameOf);

// The hour Berlin's clock shows twice and the hour it skips, through a setter: the instant of the daylight
// offset, the one the service gives.
TEST_F(LoadedPluginTest, LocalSetterWritesTheRepeatedAndTheSkippedHourWithTheDaylightOffset) {
    struct Hour {
        Fields6 local;
        FILETIME utc;
    };
    const Hour hours[] = {
        {{2021, 10, 31, 2, 30, 0}, UtcTime(2021, 10, 31, 0, 30, 0)},
        {{2021, 10, 31, 3, 0, 0}, UtcTime(2021, 10, 31, 2, 0, 0)},
        {{2021, 3, 28, 2, 30, 0}, UtcTime(2021, 3, 28, 0, 30, 0)},
        {{2021, 3, 28, 3, 0, 0}, UtcTime(2021, 3, 28, 1, 0, 0)},
    };
    wintest::ScratchFolder scratch;
    const std::wstring path = scratch.File(L"hours.txt");
    for (const Hour& hour : hours) {
        const Fields6& f = hour.local;
        HostObject value =
            host().makeDate(f.year, f.month, f.day, f.hour, f.minute, f.second, standin::kLocalTimeOffset);
        members().callSetter(kModificationDate.setter, Item(path), 0, value);
        EXPECT_EQ(Ticks(wintest::TimesOf(path)->write), Ticks(hour.utc)) << Shown(SystemTimeOf(f));
    }
}

}  // namespace
