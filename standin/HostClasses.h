// The classes the stand-in host can instantiate by name, with their properties.
#pragma once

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

// Null for a class the host does not have.
const HostClass* FindClass(std::string_view name);

}  // namespace standin
