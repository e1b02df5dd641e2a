// The local time zone's offset from UTC, as the platform's time services know it (following TZ on POSIX
// systems, read at each call).
#pragma once

#include <cstdint>

namespace standin {

// The offset of a local date and time: seconds east of UTC in force there, 0 when the platform cannot tell.
// In a repeated hour, the earlier instant's; in a skipped hour, the offset in force before the change.
struct LocalOffset {
    std::int32_t seconds = 0;
    // False where the fields name one instant only, the one the offset gives, as they do away from the zone's
    // changes of offset; true in a repeated hour (the clock went over it twice), and wherever the platform
    // cannot tell it from one (on POSIX systems, within a day of a change).
    bool mayNameTwoInstants = true;
};
LocalOffset LocalOffsetOf(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                          std::int32_t minute, std::int32_t second);

// LocalOffsetOf(...).seconds.
std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second);

}  // namespace standin
