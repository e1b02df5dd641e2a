// The name-mapping object the shell hands out for a rename asked with FOF_WANTMAPPINGHANDLE. The system
// declares no type for it; it is two words: the count of mappings (in the low half of the first) and the
// address of the first SHNAMEMAPPINGW. The stand-in's shell builds it, the plugin's exchange reads it.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

struct NameMappingObject {
    std::uintptr_t uNumberOfMappings;
    SHNAMEMAPPINGW* mappings;
};
static_assert(sizeof(NameMappingObject) == 2 * sizeof(void*), "the object is two words");
