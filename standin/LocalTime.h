// The local time zone's offset from UTC, as the platform's time services know it (following TZ on POSIX
// systems, read at each call).
#pragma once

#include <cstdint>

namespace standin {

// Seconds east of UTC in force at the given local date and time; 0 when the platform cannot tell.
std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second);

}  // namespace standin
