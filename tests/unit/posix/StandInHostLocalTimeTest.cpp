// Local Dates take the offset of the local zone at their own date, as TZ says at the moment of the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "standin/StandInHost.h"

namespace {

using standin::HostObject;

using DateWithOffset = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, double);
using DateLocal = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t);

// TZ belongs to the whole process, so the fixture saves it before a test and puts it back after. A
// test makes a Date object, asks the host's resolver for the constructor by its declaration, and
// calls that through the matching function type.
class StandInHostLocalTime : public testing::Test {
  protected:
    void SetUp() override {
        // An unset zone stays an empty optional, so TearDown can tell "remove it" from "set it
        // back".
        if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps the zone it last read, so it must read the restored one.
        tzset();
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
    // POSIX zones count hours west of UTC, so the signs turn round: CET-1 gives 1.0, and 2.0 in
    // July with summer time; EST5 gives -5.0.
    const Row rows[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1, 1.0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 7, 2.0},
        {"EST5EDT,M3.2.0,M11.1.0", 1, -5.0},
        {"IST-5:30", 7, 5.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.zone << ", month " << row.month);
        // No tzset follows: the constructor has to notice the new zone itself.
        setenv("TZ", row.zone, 1);
        HostObject withMark = host.makeObject("Date");
        reinterpret_cast<DateWithOffset*>(constructor(withMark, standin::kDateConstructorWithOffset))(
            withMark, 2021, row.month, 15, 12, 0, 0, standin::kLocalTimeOffset);
        EXPECT_EQ(host.doubleProperty(withMark, "GMTOffset"), row.offset);
        // The recorded call keeps the marker as passed; only the property holds the resolved
        // offset.
        EXPECT_EQ(host.constructorCall(withMark)->gmtOffset, standin::kLocalTimeOffset);

        HostObject local = host.makeObject("Date");
        reinterpret_cast<DateLocal*>(constructor(local, standin::kDateConstructorLocal))(
            local, 2021, row.month, 15, 12, 0, 0);
        EXPECT_EQ(host.doubleProperty(local, "GMTOffset"), row.offset);
    }
}

}  // namespace
