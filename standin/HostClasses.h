// The classes the stand-in host can instantiate by name, with their properties.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "HostState.h"

namespace standin {

struct HostProperty {
    const char* name;
    PropertyType type;
};

struct HostClass {
    std::string_view name;
    std::vector<HostProperty> properties;
};

// Where the properties of Date and DateTime stand in their class's order (kClasses), for the host's own code,
// which reads and sets them without a look-up by name: Year, Month, Day, Hour, Minute and Second from the
// first place on, then a Date's GMTOffset and a DateTime's Nanosecond and TimeZone.
inline constexpr std::size_t kFirstDateFieldPlace = 0;
inline constexpr std::size_t kDateFieldCount = 6;
inline constexpr std::size_t kDateGMTOffsetPlace = 6;
inline constexpr std::size_t kDateTimeNanosecondPlace = 6;
inline constexpr std::size_t kDateTimeTimeZonePlace = 7;
inline constexpr std::size_t kTimeZoneSecondsPlace = 0;

// Null for a class the host does not have.
const HostClass* FindClass(std::string_view name);

}  // namespace standin
