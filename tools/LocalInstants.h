// The instants that calendar fields in local time name in this machine's zone, as its rules have them: one,
// two where the clock is put back (the hour it shows twice), none where it is put forward (the hour it
// skips).
#pragma once

#include <cstdint>

#include "tools/DateText.h"

namespace filetime_tool {

struct LocalInstants {
    enum class Kind { One, Repeated, Skipped };
    Kind kind = Kind::One;
    // Seconds since 1970 in UTC. One: `earlier` alone. Repeated: the two instants the clock shows the fields
    // at. Skipped: the fields read with the offset after the change (an instant before it) and with the one
    // before the change (an instant after it), the two instants next to the fields.
    std::int64_t earlier = 0;
    std::int64_t later = 0;

    bool holds(std::int64_t instant) const {
        return instant == earlier || (kind != Kind::One && instant == later);
    }
};

LocalInstants LocalInstantsOf(const CalendarFields& fields);

}  // namespace filetime_tool
