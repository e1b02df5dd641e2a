// The constructors of the host's date classes: what the entry points that REALLoadObjectMethod hands out
// do to the object, shared with the values that tests make.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "HostState.h"

namespace standin {

using DateFields = std::array<std::int32_t, 6>;  // year, month, day, hour, minute, second

// With a GMT offset: the 7-argument constructor; without: the 6-argument one. No offset, or the offset
// kLocalTimeOffset, means local time: the Date gets the local zone's offset in force at that date.
void ConstructDate(ObjectEntry& date, const DateFields& fields, std::optional<double> gmtOffset);
void ConstructTimeZone(ObjectEntry& timeZone, std::int32_t secondsFromGMT);
// The DateTime takes its own hold on the TimeZone it keeps.
void ConstructDateTime(HostState& state, ObjectEntry& dateTime, const DateFields& fields,
                       std::int32_t nanosecond, ObjectEntry* timeZone);

}  // namespace standin
