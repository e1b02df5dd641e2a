// Local time on the real time services, in a zone with daylight saving: ctest runs this program with
// TZ=CET-1CEST,M3.5.0,M10.5.0/3 (one hour east of UTC, two in summer), which Wine takes for the machine's
// zone. Reading applies the offset in force at the date read; writing applies the offset in force now.
#include <gtest/gtest.h>

#include <string>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"

namespace {

using wintest::Ticks;
using wintest::UtcTime;

TEST(TimeZoneTest, TheZoneOfTheTestRunReachesTheProgram) {
    TIME_ZONE_INFORMATION zone{};
    ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(zone.Bias, -60) << "run with TZ=CET-1CEST,M3.5.0,M10.5.0/3, as ctest does";
    EXPECT_EQ(zone.DaylightBias, -60);
    EXPECT_EQ(zone.DaylightDate.wMonth, 3);
    EXPECT_EQ(zone.StandardDate.wMonth, 10);
}

// The offset from UTC in force now, in hours.
int OffsetNowHours() {
    TIME_ZONE_INFORMATION zone{};
    return GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT ? 2 : 1;
}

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
    wintest::ScratchFolder scratch_;
    std::wstring path_;
};

TEST_P(LocalTimeTest, GetterAppliesTheOffsetOfTheDateRead) {
    const LocalRow& row = GetParam();
    const FILETIME written = UtcTime(2021, row.season.month, 15, 12, 0, 0);
    ASSERT_TRUE(wintest::SetTimes(path_, nullptr, nullptr, &written));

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

TEST_P(LocalTimeTest, SetterAppliesTheOffsetInForceNow) {
    const LocalRow& row = GetParam();
    HostObject value = row.member.dateTime
                           ? host().makeDateTime(2021, row.season.month, 15, 14, 0, 0, 0, nullptr)
                           : host().makeDate(2021, row.season.month, 15, 14, 0, 0, row.season.offsetHours);
    members().callSetter(row.member.setter, Item(path_), 0, value);

    const FILETIME expected = UtcTime(2021, row.season.month, 15, 14 - OffsetNowHours(), 0, 0);
    EXPECT_EQ(Ticks(wintest::TimesOf(path_)->write), Ticks(expected));
}

constexpr Season kWinter{"January", 1, 1};
constexpr Season kSummer{"July", 7, 2};

INSTANTIATE_TEST_SUITE_P(Seasons, LocalTimeTest,
                         ::testing::Values(LocalRow{kWinter, kModificationDate},
                                           LocalRow{kSummer, kModificationDate},
                                           LocalRow{kWinter, kModificationDateTime},
                                           LocalRow{kSummer, kModificationDateTime}),
                         NameOf);

}  // namespace
