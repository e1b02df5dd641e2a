// The arithmetic of file times, shared by the stand-in's time and file services: a file time counts ticks
// of 100 ns since 1601-01-01 00:00 UTC in two 32-bit halves; the system counts seconds since 1970.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

namespace file_time_ticks {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;
// Seconds from 1601-01-01 to 1970-01-01, both at midnight UTC.
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
// The first tick count without calendar fields (FileTimeToSystemTime refuses it and every later one): 2^63,
// in the year 30828.
constexpr std::uint64_t kFirstInvalidTicks = std::uint64_t{1} << 63;

inline std::uint64_t TicksOf(const FILETIME& fileTime) {
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

inline FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The whole seconds since 1970 of a tick count below kFirstInvalidTicks (rounded down).
constexpr std::int64_t UnixSecondsOf(std::uint64_t ticks) {
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

// The tick count of a whole second since 1970, for a second from 1601 on.
constexpr std::uint64_t TicksOfUnixSeconds(std::int64_t seconds) {
    return static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

}  // namespace file_time_ticks
