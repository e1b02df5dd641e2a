/*
 * Holds the fixed table of the host's classes and their properties, and finds a class by name.
 */
#include "HostClasses.h"

namespace standin {
namespace {

constexpr PropertyType kInteger = PropertyType::Integer;

// Must stand before kClasses, which copies it: within one source file such objects are initialized
// in order of definition.
const std::vector<HostProperty> kExceptionProperties = {
    {"Message", PropertyType::String},
    {"ErrorNumber", kInteger},
};

// The order of the properties is a contract: newObject adds them in this order, and the place
// constants of HostClasses.h index into it. GMTOffset, for example, has to stay seventh, at place
// 6.
const HostClass kClasses[] = {
    {"Date",
     {{"Year", kInteger},
      {"Month", kInteger},
      {"Day", kInteger},
      {"Hour", kInteger},
      {"Minute", kInteger},
      {"Second", kInteger},
      {"GMTOffset", PropertyType::Double}}},
    {"DateTime",
     {{"Year", kInteger},
      {"Month", kInteger},
      {"Day", kInteger},
      {"Hour", kInteger},
      {"Minute", kInteger},
      {"Second", kInteger},
      {"Nanosecond", kInteger},
      {"TimeZone", PropertyType::Object}}},
    {"TimeZone", {{"SecondsFromGMT", kInteger}}},
    {"FolderItem", {}},
    {"NilObjectException", kExceptionProperties},
    {"OutOfMemoryException", kExceptionProperties},
    {"OutOfBoundsException", kExceptionProperties},
    {"IllegalCastException", kExceptionProperties},
    {"RuntimeException", kExceptionProperties},
};

}  // namespace

// The match is exact, including case; the pointer leads into the static table.
const HostClass* FindClass(std::string_view name) {
    for (const HostClass& hostClass : kClasses) {
        if (name == hostClass.name) return &hostClass;
    }
    return nullptr;
}

}  // namespace standin
