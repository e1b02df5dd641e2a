// What the tests of the date bridge share: file times as one 64-bit count of ticks, and a PluginFixture that
// takes over the Dates and DateTimes the plugin returns, reads their calendar fields and writes them back to
// file times.
//
//   class MyTest : public DateFixture {};
//   void* date = Returned(FileTimeToHostDate(FileTimeOf(ticks), 1));
//   EXPECT_EQ(Written(date, 1), ticks - ticks % 10'000'000);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "dates/FileTimeConversion.h"
#include "platform/Win32.h"
#include "support/PluginFixture.h"

inline FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

inline std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

class DateFixture : public PluginFixture {
  protected:
    // Takes over the reference that the plugin handed out, as the host does with a returned value; a nil
    // result fails the test.
    void* Returned(HostObject object) {
        EXPECT_NE(object, nullptr);
        return host().adopt(HostSide(object));
    }

    // The six calendar fields of a Date or DateTime (-1 for a field that cannot be read).
    std::vector<std::int32_t> FieldsOf(void* object) {
        std::vector<std::int32_t> fields;
        for (const char* name : {"Year", "Month", "Day", "Hour", "Minute", "Second"})
            fields.push_back(host().integerProperty(object, name).value_or(-1));
        return fields;
    }

    // Writes the object with the UTC switch; the file time, or none when the writer refused.
    std::optional<std::uint64_t> Written(void* object, std::uint32_t utc) {
        FILETIME time{};
        if (!HostDateToFileTime(PluginObject(object), &time, utc)) return std::nullopt;
        return TicksOf(time);
    }
};
