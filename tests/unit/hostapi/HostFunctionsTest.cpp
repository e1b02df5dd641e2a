// The host connection: version to API level, service resolution with fallback names, and the zero results
// of services the host does not offer.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "support/PluginFixture.h"

namespace {

struct VersionCase {
    // Empty for a host that reports no version, which is a separate case from one that reports
    // 0.0.
    std::optional<double> reported;
    std::uint32_t apiLevel;
};

// gtest finds this overload by argument-dependent lookup and uses it to describe a failing
// parameter, for example "version 2013.04 -> API level 13".
void PrintTo(const VersionCase& c, std::ostream* out) {
    if (c.reported)
        *out << "version " << *c.reported;
    else
        *out << "no version";
    *out << " -> API level " << c.apiLevel;
}

class ApiLevelTest : public PluginFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ApiLevelTest, FollowsTheReportedVersion) {
    const VersionCase& c = GetParam();
    ReconnectHost(c.reported);
    // An absent version leaves HostVersion at 0.0, the same value as a reported 0.0, and both give
    // API level 9.
    EXPECT_EQ(HostVersion, c.reported.value_or(0.0));
    EXPECT_EQ(ApiLevel, c.apiLevel);
    // One lookup of the version service is enough to set both globals, and it is made even when no
    // version comes back.
    EXPECT_EQ(host().lookups("REALGetRBVersion"), 1);
}

// The values sit on both sides of each step: 2012.99 stays at 10 and 2013.0 gives 11, 2013.02 is
// still 11, 2013.03 gives 12 and 2013.04 gives 13. Later versions stay at 13, and 2011.04 gives
// the lowest level, 9.
INSTANTIATE_TEST_SUITE_P(Boundaries, ApiLevelTest,
                         ::testing::Values(VersionCase{2013.04, 13}, VersionCase{2013.03, 12},
                                           VersionCase{2013.02, 11}, VersionCase{2013.0, 11},
                                           VersionCase{2012.99, 10}, VersionCase{2012.0, 10},
                                           VersionCase{2011.04, 9}, VersionCase{2019.02, 13},
                                           VersionCase{2020.02, 13}, VersionCase{0.0, 9},
                                           VersionCase{std::nullopt, 9}));

class HostServiceTest : public PluginFixture {};

TEST_F(HostServiceTest, FallbackNameIsResolvedOnceAndCached) {
    // Withdrawn before the first call, because a pointer that has been resolved is kept and later
    // calls would not ask for the name.
    host().withdraw("REALGetPropValueInteger");
    void* date = host().makeDate(2021, 3, 4, 5, 6, 7);
    std::int32_t year = 0;
    ASSERT_TRUE(REALGetPropValueInteger(PluginObject(date), "Year", &year));
    EXPECT_EQ(year, 2021);
    // The first call asks for the main name, misses, and then asks for the fallback, so each name
    // is counted once.
    EXPECT_EQ(host().lookups("REALGetPropValueInteger"), 1);
    EXPECT_EQ(host().lookups("REALGetPropValueInt"), 1);

    std::int32_t month = 0;
    ASSERT_TRUE(REALGetPropValueInteger(PluginObject(date), "Month", &month));
    EXPECT_EQ(month, 3);
    EXPECT_EQ(host().lookups("REALGetPropValueInteger"), 1) << "the cached fallback is used without asking";
    EXPECT_EQ(host().lookups("REALGetPropValueInt"), 1);
    host().release(date);
}

TEST_F(HostServiceTest, FirstNameWinsOverTheFallback) {
    void* date = host().makeDate(2021, 3, 4, 5, 6, 7);
    std::int32_t year = 0;
    ASSERT_TRUE(REALGetPropValueInteger(PluginObject(date), "Year", &year));
    EXPECT_EQ(host().lookups("REALGetPropValueInteger"), 1);
    // The fallback is asked for only after the first name has missed.
    EXPECT_EQ(host().lookups("REALGetPropValueInt"), 0);
    host().release(date);
}

TEST_F(HostServiceTest, MissingServiceAnswersFalseAndIsAskedForAgain) {
    host().withdraw("REALGetPropValueInteger");
    host().withdraw("REALGetPropValueInt");
    void* date = host().makeDate(2021, 3, 4, 5, 6, 7);
    // A value that no date property here would give, so that a write to the output by a failing
    // call would show.
    std::int32_t value = 77;
    // A miss is not remembered: each call asks for both names again, so both counts equal the call
    // number and stand at 3 after the last round.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_FALSE(REALGetPropValueInteger(PluginObject(date), "Year", &value));
        EXPECT_EQ(host().lookups("REALGetPropValueInteger"), call);
        EXPECT_EQ(host().lookups("REALGetPropValueInt"), call);
    }
    EXPECT_EQ(value, 77) << "nothing was called";
    host().release(date);
}

TEST_F(HostServiceTest, EachMissingServiceGivesItsZeroResult) {
    const char* const services[] = {"REALBuildString",        "REALBuildStringWithEncoding",
                                    "REALConvertString",      "REALGetStringEncoding",
                                    "PluginGetStringData",    "PluginNewInstance",
                                    "REALLoadObjectMethod",   "REALSetPropValueDouble",
                                    "REALSetPropValueString", "REALpathFromFolderItem"};
    // All ten go before any of them is used, so that each call below has to look its service up
    // and miss.
    for (const char* service : services) host().withdraw(service);
    void* text = host().makeString("abc", standin::kEncodingUTF8);
    void* item = host().makeFolderItem("/tmp/x");
    void* record[5] = {};

    EXPECT_EQ(REALBuildString("abc", 3), nullptr);
    EXPECT_EQ(REALBuildStringWithEncoding("abc", 3, standin::kEncodingUTF8), nullptr);
    EXPECT_EQ(REALConvertString(PluginString(text), standin::kEncodingUTF16), nullptr);
    EXPECT_EQ(REALGetStringEncoding(PluginString(text)), 0u);
    EXPECT_FALSE(PluginGetStringData(PluginString(text), standin::kEncodingUTF16, record));
    EXPECT_EQ(PluginNewInstance("Date"), nullptr);
    EXPECT_EQ(REALLoadObjectMethod(PluginObject(item), standin::kTimeZoneConstructor), nullptr);
    EXPECT_FALSE(REALSetPropValueDouble(PluginObject(item), "GMTOffset", 1.0));
    EXPECT_FALSE(REALSetPropValueString(PluginObject(item), "Message", PluginString(text)));
    EXPECT_EQ(REALpathFromFolderItem(PluginObject(item)), nullptr);
    // The zero results come from the plugin's own wrappers: no call reached the host's functions,
    // not even through a pointer resolved earlier.
    for (const char* service : services) EXPECT_EQ(host().calls(service), 0) << service;
    host().release(text);
    host().release(item);
}

TEST_F(HostServiceTest, NullResolverReachesNothing) {
    // Connecting without a resolver replaces the connection made by the fixture, and the version
    // falls back to 0.0 and level 9.
    ConnectHost(nullptr);
    EXPECT_EQ(HostVersion, 0.0);
    EXPECT_EQ(ApiLevel, 9u);
    EXPECT_EQ(REALBuildString("abc", 3), nullptr);
    EXPECT_EQ(PluginNewInstance("Date"), nullptr);
    // The fixture's host still exists and counts lookups, so a resolver left over from the earlier
    // connection would show here.
    EXPECT_EQ(host().lookups("REALBuildString"), 0);
    EXPECT_EQ(host().lookups("PluginNewInstance"), 0);
    // Every slot is null: no pointer survives from the earlier connection, and the two misses
    // above stored nothing.
    for (void* slot : HostFunctionTable) EXPECT_EQ(slot, nullptr);
}

TEST_F(HostServiceTest, ServiceNamesAreTheHostsOwn) {
    // Every cached service resolves under its name on a host that offers all of them.
    for (unsigned i = 0; i < kHostServiceCount; ++i) {
        // The cast relies on the enumerators running from 0 to kHostServiceCount - 1 without gaps;
        // a service added within that range is covered by this loop.
        const auto service = static_cast<HostService>(i);
        EXPECT_NE(ResolveHostService(service), nullptr) << HostServiceName(service);
    }
    EXPECT_STREQ(HostServiceFallbackName(HostService::GetPropValueInteger), "REALGetPropValueInt");
    EXPECT_STREQ(HostServiceFallbackName(HostService::SetPropValueInteger), "REALSetPropValueInt");
    // A service without a second name answers null, not an empty string, so the pointer itself is
    // compared.
    EXPECT_EQ(HostServiceFallbackName(HostService::BuildString), nullptr);
}

}  // namespace
