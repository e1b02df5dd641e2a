// The classes the stand-in host can instantiate by name, with their properties.
#pragma once

#include <string_view>
#include <vector>

#include "HostState.h"

namespace standin {

struct PropertySpec {
    const char* name;
    PropertyType type;
};

struct ClassSpec {
    const char* name;
    std::vector<PropertySpec> properties;
};

// Null for a class the host does not have.
const ClassSpec* FindClass(std::string_view name);

}  // namespace standin
