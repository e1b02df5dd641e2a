// What the tests of the date bridge share: file times as one 64-bit count of ticks, and a PluginFixture that
// writes the Dates and DateTimes the plugin returns back to file times.
//
//   class MyTest : public DateFixture {};
//   void* date = ReturnedNonNil(FileTimeToHostDate(FileTimeOf(ticks), 1));
//   EXPECT_EQ(Written(date, 1), ticks - ticks % 10'000'000);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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
    // Writes the object with the UTC switch; the file time, or none when the writer refused.
    std::optional<std::uint64_t> Written(void* object, std::uint32_t utc) {
        FILETIME time{};
        if (!HostDateToFileTime(PluginObject(object), &time, utc)) return std::nullopt;
        return TicksOf(time);
    }
};
