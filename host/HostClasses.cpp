/*
 * Keeps a fixed table of class names with their typed properties and finds a class in it by name.
 * The lookup hands out pointers into that table, so callers have nothing to free.
 */
#include "HostClasses.h"

namespace standin {
namespace {

constexpr PropertyType kInteger = PropertyType::Integer;

const std::vector<PropertySpec> kExceptionProperties = {
    {"Message", PropertyType::String},
    {"ErrorNumber", kInteger},
};

// A class with an empty property list, such as FolderItem, is still found by name.
const ClassSpec kClasses[] = {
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

// The match is exact, case included: "date" does not find "Date".
const ClassSpec* FindClass(std::string_view name) {
    for (const ClassSpec& spec : kClasses) {
        if (name == spec.name) return &spec;
    }
    return nullptr;
}

}  // namespace standin
