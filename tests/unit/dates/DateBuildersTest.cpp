// The Date and DateTime builders against the stand-in host: which constructor each one finds, what it
// passes, the fallbacks, the shared zero-offset TimeZone and the references left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dates/HostDates.h"
#include "support/DateFixture.h"

namespace {

using standin::ConstructorCall;
using standin::PropertyWrite;

// Reads back what the host recorded about an object a builder returned: the constructor call, the
// property writes and the TimeZone. Most tests first take something away from the host (a class, a
// constructor, the next call) and then look at which path the builder took.
class DateBuildersTest : public DateFixture {
  protected:
    // An object made without a constructor fails the test here, and the empty call returned in its
    // place lets the remaining checks run instead of reading an empty optional.
    ConstructorCall CallOf(void* object) {
        std::optional<ConstructorCall> call = host().constructorCall(object);
        EXPECT_TRUE(call.has_value());
        return call.value_or(ConstructorCall{});
    }

    // The writes as "Name=value" texts, in the order made.
    std::vector<std::string> Writes(void* object) {
        // Reals go through std::to_string and so carry six decimals: -2.5 becomes "-2.500000". A
        // value that is neither an integer nor a real leaves the text after "=" empty.
        std::vector<std::string> texts;
        for (const PropertyWrite& write : host().writes(object)) {
            std::string value;
            if (auto integer = std::get_if<std::int32_t>(&write.value)) value = std::to_string(*integer);
            if (auto real = std::get_if<double>(&write.value)) value = std::to_string(*real);
            texts.push_back(write.name + "=" + value);
        }
        return texts;
    }

    // The zone the finished object reports, as against CallOf(...).timeZone, which is the argument
    // its constructor was given.
    void* TimeZoneOf(void* dateTime) { return host().objectProperty(dateTime, "TimeZone"); }
};

// --- NewDate
// ------------------------------------------------------------------------------------------------

struct DateFields {
    // In the order the constructors take them, so that list() can be compared directly with the
    // integers of a recorded call.
    std::int32_t year, month, day, hour, minute, second;
    std::vector<std::int32_t> list() const { return {year, month, day, hour, minute, second}; }
};

// Out-of-range fields reach the host as they are.
const DateFields kDateFieldCases[] = {
    {2021, 3, 4, 5, 6, 7},
    {2021, 13, 32, 25, 61, 60},
    {-1, 0, 0, -1, -1, -1},
};

// Without an offset argument the builder still takes the offset form and passes -10000.0. No
// property is written afterwards: the constructor alone sets the date.
TEST_F(DateBuildersTest, LocalDateUsesTheOffsetConstructorWithTheNoOffsetMark) {
    for (const DateFields& f : kDateFieldCases) {
        void* date = ReturnedNonNil(NewDate(f.year, f.month, f.day, f.hour, f.minute, f.second));
        EXPECT_EQ(host().className(date), "Date");
        const ConstructorCall call = CallOf(date);
        EXPECT_EQ(call.declaration, kDateConstructorWithOffset);
        EXPECT_EQ(call.integers, f.list());
        EXPECT_EQ(call.gmtOffset, -10000.0);
        EXPECT_TRUE(host().writes(date).empty());
    }
}

// The second choice for a local date. The six integers are the same, but this form has no offset
// parameter, so the recorded call must carry none, not even the mark.
TEST_F(DateBuildersTest, LocalDateFallsBackToTheSixArgumentConstructor) {
    host().withdrawConstructor(kDateConstructorWithOffset);
    for (const DateFields& f : kDateFieldCases) {
        void* date = ReturnedNonNil(NewDate(f.year, f.month, f.day, f.hour, f.minute, f.second));
        const ConstructorCall call = CallOf(date);
        EXPECT_EQ(call.declaration, kDateConstructorLocal);
        EXPECT_EQ(call.integers, f.list());
        EXPECT_FALSE(call.gmtOffset.has_value());
    }
}

// Day 3 exists in every month, so writing Year and Month over it cannot pass through a date such
// as February 31. The wanted day is written only once its month is in place, which is why "Day"
// appears twice.
TEST_F(DateBuildersTest, DateWithoutConstructorsIsFilledThroughItsPropertiesDayThreeFirst) {
    host().withdrawConstructor(kDateConstructorWithOffset);
    host().withdrawConstructor(kDateConstructorLocal);

    void* local = ReturnedNonNil(NewDate(2021, 2, 28, 5, 6, 7));
    EXPECT_FALSE(host().constructorCall(local).has_value());
    EXPECT_EQ(Writes(local), (std::vector<std::string>{"Day=3", "Year=2021", "Month=2", "Day=28", "Hour=5",
                                                       "Minute=6", "Second=7"}));

    // With an offset, GMTOffset is written after the provisional day and before the real fields,
    // so the fields are the last thing set and stand as given.
    void* withOffset = ReturnedNonNil(NewDate(2021, 2, 28, 5, 6, 7, -2.5));
    EXPECT_FALSE(host().constructorCall(withOffset).has_value());
    EXPECT_EQ(Writes(withOffset),
              (std::vector<std::string>{"Day=3", "GMTOffset=" + std::to_string(-2.5), "Year=2021", "Month=2",
                                        "Day=28", "Hour=5", "Minute=6", "Second=7"}));
    EXPECT_EQ(host().doubleProperty(withOffset, "GMTOffset"), -2.5);
}

// 0.0 is a real offset here and must reach the constructor as 0.0, not be taken for a missing one
// and turned into the mark.
TEST_F(DateBuildersTest, DateWithOffsetPassesTheOffset) {
    for (double offset : {0.0, 5.5, -10.0}) {
        void* date = ReturnedNonNil(NewDate(2021, 3, 4, 5, 6, 7, offset));
        const ConstructorCall call = CallOf(date);
        EXPECT_EQ(call.declaration, kDateConstructorWithOffset);
        EXPECT_EQ(call.integers, (std::vector<std::int32_t>{2021, 3, 4, 5, 6, 7}));
        EXPECT_EQ(call.gmtOffset, offset);
        EXPECT_EQ(host().doubleProperty(date, "GMTOffset"), offset);
    }
}

// The 6-argument constructor would lose the offset: the offset form goes to the properties instead.
TEST_F(DateBuildersTest, DateWithOffsetDoesNotTryTheSixArgumentConstructor) {
    host().withdrawConstructor(kDateConstructorWithOffset);
    void* date = ReturnedNonNil(NewDate(2021, 3, 4, 5, 6, 7, 1.0));
    EXPECT_FALSE(host().constructorCall(date).has_value());
    // The one call is the attempt at the offset constructor; an attempt at the six-argument form
    // would make it two.
    EXPECT_EQ(host().calls("REALLoadObjectMethod"), 1);
    EXPECT_EQ(host().integerProperty(date, "Day"), 4);
    EXPECT_EQ(host().doubleProperty(date, "GMTOffset"), 1.0);
}

// A setter that fails leaves no recorded write and does not stop the ones after it. With the first
// two failing, the list starts at "Month=3", and the caller still gets a date.
TEST_F(DateBuildersTest, FailingPropertySettersAreIgnored) {
    host().withdrawConstructor(kDateConstructorWithOffset);
    host().withdrawConstructor(kDateConstructorLocal);
    host().failNext("REALSetPropValueInteger", 2);  // "Day" 3 and "Year"
    void* date = ReturnedNonNil(NewDate(2021, 3, 4, 5, 6, 7));
    EXPECT_EQ(Writes(date), (std::vector<std::string>{"Month=3", "Day=4", "Hour=5", "Minute=6", "Second=7"}));
}

TEST_F(DateBuildersTest, NoDateInstanceGivesNull) {
    host().withdrawClass("Date");
    EXPECT_EQ(NewDate(2021, 3, 4, 5, 6, 7), nullptr);
    EXPECT_EQ(NewDate(2021, 3, 4, 5, 6, 7, 0.0), nullptr);
    // Without an instance there is nothing to construct, so neither form goes on to look for a
    // constructor.
    EXPECT_EQ(host().calls("REALLoadObjectMethod"), 0);
}

// --- NewDateTime
// ---------------------------------------------------------------------------------------------

TEST_F(DateBuildersTest, LocalDateTimeHasNoTimeZone) {
    // Month 13 and second 60 are passed on as they are. With no eighth argument the zone is null,
    // and no TimeZone may be made on the way.
    void* dateTime = ReturnedNonNil(NewDateTime(2021, 13, 4, 5, 6, 60, 999));
    EXPECT_EQ(host().className(dateTime), "DateTime");
    const ConstructorCall call = CallOf(dateTime);
    EXPECT_EQ(call.declaration, kDateTimeConstructor);
    EXPECT_EQ(call.integers, (std::vector<std::int32_t>{2021, 13, 4, 5, 6, 60, 999}));
    EXPECT_EQ(call.timeZone, nullptr);
    EXPECT_TRUE(host().instances("TimeZone").empty());
}

TEST_F(DateBuildersTest, DateTimeInAGivenTimeZoneTakesNoReferenceForTheHost) {
    void* zone = host().makeTimeZone(3600);
    void* dateTime = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 8, PluginObject(zone)));
    EXPECT_EQ(CallOf(dateTime).timeZone, zone);
    EXPECT_EQ(TimeZoneOf(dateTime), zone);
    // The DateTime reports the zone, yet the plugin is left with no hold and no lock on it: the
    // builder must not keep a reference on the host's behalf.
    EXPECT_EQ(host().refs(zone).pluginHolds, 0);
    EXPECT_EQ(host().refs(zone).locks, 0);
}

// The first call makes the zone and keeps it in the slot; the second finds it there. The count of
// holds stays at one however many DateTimes use it, because the hold is the slot's and not theirs.
TEST_F(DateBuildersTest, ZeroOffsetDateTimesShareOneTimeZoneHeldOnceByThePlugin) {
    void* first = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0));
    void* second = ReturnedNonNil(NewDateTime(2022, 1, 2, 3, 4, 5, 6, 0.0));
    ASSERT_EQ(host().instances("TimeZone").size(), 1u);
    void* zone = host().instances("TimeZone").front();
    EXPECT_EQ(CallOf(first).timeZone, zone);
    EXPECT_EQ(CallOf(second).timeZone, zone);
    EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), 0);
    EXPECT_EQ(HostSide(ZeroOffsetTimeZone), zone);
    EXPECT_EQ(host().refs(zone).pluginHolds, 1);  // the slot's own
    host().allowPluginHold(zone, 1);
}

// An offset of a fraction of a second is rounded to the nearest second, and so may be zero.
TEST_F(DateBuildersTest, OffsetsBelowHalfASecondUseTheSharedTimeZone) {
    // 0.4 s rounds to 0, and so does -0.5 s, while the next test has +0.5 s giving 1: an exact
    // half goes up, towards the positive side.
    void* first = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.4 / 3600));
    void* second = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, -0.5 / 3600));
    ASSERT_EQ(host().instances("TimeZone").size(), 1u);
    EXPECT_EQ(TimeZoneOf(first), TimeZoneOf(second));
    host().allowPluginHold(TimeZoneOf(first), 1);
}

TEST_F(DateBuildersTest, OtherOffsetsMakeATimeZoneForOneCall) {
    struct OffsetCase {
        double hours;
        std::int32_t seconds;
    };
    // Hours times 3600, rounded: 12.75 gives 45900. The last two pin down the halves, 0.5 s to 1
    // and -1.5 s to -1; both are just far enough from zero to miss the shared zone.
    const OffsetCase cases[] = {{-5.0, -18000}, {5.5, 19800},    {12.75, 45900},
                                {-9.5, -34200}, {0.5 / 3600, 1}, {-1.5 / 3600, -1}};
    for (const OffsetCase& c : cases) {
        void* dateTime = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, c.hours));
        void* zone = TimeZoneOf(dateTime);
        ASSERT_NE(zone, nullptr) << c.hours;
        EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), c.seconds) << c.hours;
        // The builder gives up its own hold once the DateTime is made; a hold left here would leak
        // one zone per call.
        EXPECT_EQ(host().refs(zone).pluginHolds, 0) << c.hours;
    }
    // None of these offsets rounds to zero, so the slot was never filled.
    EXPECT_EQ(CurrentZeroOffsetTimeZone(), nullptr);
}

// The TimeZone instance can be made but not constructed. It must be released, not passed on or put
// in the slot, and the DateTime is then built with a null zone.
TEST_F(DateBuildersTest, WithoutATimeZoneConstructorTheDateTimeIsLocalAndTheSlotStaysEmpty) {
    host().withdrawConstructor(kTimeZoneConstructor);
    for (double hours : {0.0, -5.0}) {
        void* dateTime = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, hours));
        EXPECT_EQ(CallOf(dateTime).timeZone, nullptr);
        EXPECT_EQ(CurrentZeroOffsetTimeZone(), nullptr);
    }
    // One dead instance for each of the two offsets: the zero offset tried and dropped its own
    // just as -5.0 did.
    ASSERT_EQ(host().instances("TimeZone").size(), 2u);
    for (void* zone : host().instances("TimeZone")) EXPECT_FALSE(host().refs(zone).alive);
}

TEST_F(DateBuildersTest, AFailedZeroOffsetAttemptIsTriedAgainNextTime) {
    // The zone is made before the DateTime, so the failure hits the zone and the DateTime's own
    // instance still succeeds.
    host().failNext("PluginNewInstance");  // the TimeZone
    void* first = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0));
    EXPECT_EQ(CallOf(first).timeZone, nullptr);
    EXPECT_EQ(CurrentZeroOffsetTimeZone(), nullptr);

    // The earlier failure was not remembered: the same call now makes the zone and fills the slot.
    void* second = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0));
    void* zone = TimeZoneOf(second);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(HostSide(CurrentZeroOffsetTimeZone()), zone);
    host().allowPluginHold(zone, 1);
}

// The slot belongs to the host it was made with; a new connection starts without one.
TEST_F(DateBuildersTest, ANewConnectionMakesItsOwnZeroOffsetTimeZone) {
    ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0));
    host().allowPluginHold(host().instances("TimeZone").front(), 1);
    ReconnectHost(kDefaultHostVersion);
    // CurrentZeroOffsetTimeZone only reads the slot and makes nothing, so null shows that the
    // reconnection emptied it. A zone kept from the old connection would be handed to a host that
    // never made it.
    EXPECT_EQ(CurrentZeroOffsetTimeZone(), nullptr);

    void* dateTime = ReturnedNonNil(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0));
    ASSERT_EQ(host().instances("TimeZone").size(), 1u);
    void* zone = host().instances("TimeZone").front();
    EXPECT_EQ(TimeZoneOf(dateTime), zone);
    EXPECT_EQ(host().refs(zone).pluginHolds, 1);
    host().allowPluginHold(zone, 1);
}

TEST_F(DateBuildersTest, NoDateTimeGivesNullAndDropsWhatWasMade) {
    struct Case {
        const char* withdraw;  // a class or the DateTime constructor
        bool isClass;
    };
    for (const Case& c : {Case{"DateTime", true}, Case{kDateTimeConstructor, false}}) {
        // A new connection for each case brings back what the last one withdrew and empties the
        // slot, which the instance counts below depend on.
        ReconnectHost(kDefaultHostVersion);
        if (c.isClass)
            host().withdrawClass(c.withdraw);
        else
            host().withdrawConstructor(c.withdraw);
        EXPECT_EQ(NewDateTime(2021, 3, 4, 5, 6, 7, 0), nullptr);
        EXPECT_EQ(NewDateTime(2021, 3, 4, 5, 6, 7, 0, -5.0), nullptr);
        EXPECT_EQ(NewDateTime(2021, 3, 4, 5, 6, 7, 0, 0.0), nullptr);
        // With the class withdrawn there are no instances and the loop has nothing to check; with
        // only the constructor withdrawn, each call made one and had to drop it.
        for (void* made : host().instances("DateTime")) EXPECT_FALSE(host().refs(made).alive);
        // The zero-offset TimeZone was made before the DateTime failed; it stays in the slot.
        ASSERT_EQ(host().instances("TimeZone").size(), 2u);
        // Instances are in the order of the calls: the local call makes no zone, -5.0 makes [0],
        // which is released with the failed call, and 0.0 makes [1], which the slot keeps.
        // Reordering the three calls would swap these checks.
        EXPECT_FALSE(host().refs(host().instances("TimeZone")[0]).alive);
        EXPECT_EQ(host().refs(host().instances("TimeZone")[1]).pluginHolds, 1);
        host().allowPluginHold(host().instances("TimeZone")[1], 1);
    }
}

}  // namespace
