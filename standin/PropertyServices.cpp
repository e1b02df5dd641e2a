// Object properties by name. A nil object has no properties: reads and writes answer false.
#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin::services {
namespace {

// Reads and writes of named properties share one path: BeginService gives the state, Target
// resolves the object, and SlotOf yields a slot only when name and type both match. A property of
// another type is thus treated like a missing one. Setters log the attempt in the object's writes
// before they change the slot, so refused writes to a live object show up there too. The answer is
// 1 only when a value was read or stored.
PropertySlot* SlotOf(ObjectEntry& entry, const char* name, PropertyType type) {
    PropertySlot* slot = entry.properties.Find(name);
    return slot && slot->type == type ? slot : nullptr;
}

// The object a property service works on; null (with an error for a bad handle or name) when there is none.
ObjectEntry* Target(HostState& state, HostObject object, const char* name, const char* service) {
    if (!object) return nullptr;
    ObjectEntry* entry = state.liveObject(object, service);
    // Callers look the name up and put it into messages, so null has to stop here. With a bad
    // handle as well, only the handle is reported.
    if (entry && !name) {
        state.error(std::string(service) + ": no property name");
        return nullptr;
    }
    return entry;
}

std::uint8_t GetInteger(Service service, const char* serviceName, HostObject object, const char* name,
                        std::int32_t* value) {
    HostState* state = BeginService(service);
    if (!state) return 0;
    ObjectEntry* entry = Target(*state, object, name, serviceName);
    if (!entry) return 0;
    if (!value) {
        state->error(std::string(serviceName) + ": no address for the value of " + name);
        return 0;
    }
    PropertySlot* slot = SlotOf(*entry, name, PropertyType::Integer);
    // A slot marked failRead answers like a missing property, and the caller's variable keeps its
    // old value. Setters ignore the mark.
    if (!slot || slot->failRead) return 0;
    *value = slot->integer;
    return 1;
}

// Logs the attempt and returns the slot, or null when refused; storing the value is left to the
// caller.
template <typename Value>
PropertySlot* Write(ObjectEntry& entry, const char* name, PropertyType type, Value value,
                    std::optional<std::string> text = std::nullopt) {
    PropertySlot* slot = SlotOf(entry, name, type);
    entry.writes.push_back(PropertyWrite{name, value, std::move(text), slot != nullptr});
    return slot;
}

std::uint8_t SetInteger(Service service, const char* serviceName, HostObject object, const char* name,
                        std::int32_t value) {
    HostState* state = BeginService(service);
    if (!state) return 0;
    ObjectEntry* entry = Target(*state, object, name, serviceName);
    if (!entry) return 0;
    PropertySlot* slot = Write(*entry, name, PropertyType::Integer, value);
    if (!slot) return 0;
    slot->integer = value;
    return 1;
}

}  // namespace

// Differs from REALGetPropValueInt only in the Service and name passed on, which keeps the two
// services' states apart.
std::uint8_t REALGetPropValueInteger(HostObject object, const char* name, std::int32_t* value) {
    return GetInteger(Service::GetPropValueInteger, "REALGetPropValueInteger", object, name, value);
}

std::uint8_t REALGetPropValueInt(HostObject object, const char* name, std::int32_t* value) {
    return GetInteger(Service::GetPropValueInt, "REALGetPropValueInt", object, name, value);
}

std::uint8_t REALSetPropValueInteger(HostObject object, const char* name, std::int32_t value) {
    return SetInteger(Service::SetPropValueInteger, "REALSetPropValueInteger", object, name, value);
}

std::uint8_t REALSetPropValueInt(HostObject object, const char* name, std::int32_t value) {
    return SetInteger(Service::SetPropValueInt, "REALSetPropValueInt", object, name, value);
}

// Nothing is converted: writing 2.0 to an Integer property answers 0 and is logged as refused.
std::uint8_t REALSetPropValueDouble(HostObject object, const char* name, double value) {
    HostState* state = BeginService(Service::SetPropValueDouble);
    if (!state) return 0;
    ObjectEntry* entry = Target(*state, object, name, "REALSetPropValueDouble");
    if (!entry) return 0;
    PropertySlot* slot = Write(*entry, name, PropertyType::Double, value);
    if (!slot) return 0;
    slot->real = value;
    return 1;
}

// The host keeps its own hold on the string it stores, so the plugin may drop its reference right away.
std::uint8_t REALSetPropValueString(HostObject object, const char* name, HostString value) {
    HostState* state = BeginService(Service::SetPropValueString);
    if (!state) return 0;
    ObjectEntry* entry = Target(*state, object, name, "REALSetPropValueString");
    if (!entry) return 0;
    StringEntry* string = state->liveString(value, "REALSetPropValueString");
    // A nil value is accepted and empties the property; only a non-null handle without a live
    // entry is refused. It is logged directly, since Write would mark it accepted whenever the
    // property exists.
    if (value && !string) {
        entry->writes.push_back(PropertyWrite{name, value, std::nullopt, false});
        return 0;
    }
    PropertySlot* slot =
        Write(*entry, name, PropertyType::String, value, string ? state->utf8Text(*string) : std::nullopt);
    if (!slot) return 0;
    // Taking the new hold comes before dropping the previous one because both may be the same
    // string. If the property's hold is its only one, the count goes 1, 2, 1; dropping first would
    // reach 0 and release the string still being stored.
    if (string) state->take(*string, Holder::Host);
    HostString previous = slot->string;
    slot->string = value;
    if (previous) state->drop(state->stringByHandle.at(previous), Holder::Host, "REALSetPropValueString");
    return 1;
}

}  // namespace standin::services
