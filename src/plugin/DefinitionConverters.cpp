/*
 * Turns definition records from the current layout into the shorter old one, which lacks the
 * closing attribute count and pointer. One template copies each kind of list; the Fix functions
 * give it the record types and the name for its error line. The two Convert functions allocate a
 * whole class or module record, send its lists through the Fix functions and carry the count words
 * over unchanged. The source stays as it was except for events, whose word 1 is redirected to the
 * copies.
 */
#include "plugin/DefinitionConverters.h"

#include <cstring>

#include "diagnostics/DebugLog.h"
#include "platform/ZeroedAlloc.h"
#include "plugin/HostFunctions.h"

namespace {

// The old record is the current one without its trailing attribute pair, so each old record is the leading
// sizeof(Old) bytes of its current record.
template <typename Old, typename Current>
Old* FixList(const char* converter, const Current* list, std::uint32_t count) {
    // Ties each pair of types together at compile time: a method shrinks from 6 words to 4, a
    // property from 12 to 10. A mismatched pair would make the copy below cut records in the wrong
    // place.
    static_assert(sizeof(Old) + 2 * kWord == sizeof(Current));
    if (!list && count == 0) return nullptr;
    if (!list || count == 0) {
        DebugWriteLine("Error: %s called with wrong parameters: %p %d", converter,
                       static_cast<const void*>(list), static_cast<int>(static_cast<std::int32_t>(count)));
        return nullptr;
    }
    // The count is widened before the multiplication so that the size cannot wrap on 32-bit:
    // 0x10000000 methods of 16 bytes need 0x100000000 bytes, which 32 bits would hold as 0.
    auto* converted = static_cast<Old*>(ZeroedAlloc(static_cast<std::int64_t>(count) * sizeof(Old)));
    if (!converted) return nullptr;
    // Copied record by record because the strides differ: on 32-bit, method 1 moves from byte 24
    // to byte 16.
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&converted[i], &list[i], sizeof(Old));
    return converted;
}

}  // namespace

OldPropertyDefinition* FixProperties(const PropertyDefinition* list, std::uint32_t count) {
    return FixList<OldPropertyDefinition>("FixProperties", list, count);
}

OldMethodDefinition* FixMethods(const MethodDefinition* list, std::uint32_t count) {
    return FixList<OldMethodDefinition>("FixMethods", list, count);
}

OldConstantDefinition* FixConstants(const ConstantDefinition* list, std::uint32_t count) {
    return FixList<OldConstantDefinition>("FixConstants", list, count);
}

OldStructureDefinition* FixStructures(const StructureDefinition* list, std::uint32_t count) {
    return FixList<OldStructureDefinition>("FixStructures", list, count);
}

OldEnumDefinition* FixEnums(const EnumDefinition* list, std::uint32_t count) {
    return FixList<OldEnumDefinition>("FixEnums", list, count);
}

// Meant to run once per list: a second run would copy the redirected word 1, so the new copies
// would lead to the first ones instead of to the original value.
OldEventDefinition* FixEvents(EventDefinition* list, std::uint32_t count) {
    OldEventDefinition* converted = FixList<OldEventDefinition>("FixEvents", list, count);
    if (!converted) return nullptr;
    // Each given event leads to its copy from now on; the copy keeps what word 1 held before.
    for (std::uint32_t i = 0; i < count; ++i)
        list[i].words[1] = reinterpret_cast<DefinitionWord>(&converted[i]);
    return converted;
}

// The source is not const because converting its events writes to them. Both layouts share this
// record type, so the casts below hide that the lists hold old records; stepping through them with
// the current types would use the wrong stride.
ClassDefinition* ConvertClassToOldLayout(ClassDefinition* from) {
    auto* to = static_cast<ClassDefinition*>(ZeroedAlloc(sizeof(ClassDefinition)));
    if (!to) return nullptr;
    to->version = ApiLevel;
    to->name = from->name;
    std::memcpy(to->reserved2, from->reserved2, sizeof to->reserved2);
    to->properties =
        reinterpret_cast<PropertyDefinition*>(FixProperties(from->properties, LowWord(from->propertyCount)));
    to->propertyCount = from->propertyCount;
    to->methods = reinterpret_cast<MethodDefinition*>(FixMethods(from->methods, LowWord(from->methodCount)));
    to->methodCount = from->methodCount;
    to->events = reinterpret_cast<EventDefinition*>(FixEvents(from->events, LowWord(from->eventCount)));
    to->eventCount = from->eventCount;
    std::memcpy(to->reserved13, from->reserved13, sizeof to->reserved13);
    to->reserved16[0] = 0;
    to->reserved16[1] = 0;
    to->constants =
        reinterpret_cast<ConstantDefinition*>(FixConstants(from->constants, LowWord(from->constantCount)));
    to->constantCount = from->constantCount;
    to->flags = from->flags;
    to->sharedMethods = reinterpret_cast<MethodDefinition*>(
        FixMethods(from->sharedMethods, LowWord(from->sharedMethodCount)));
    to->sharedMethodCount = from->sharedMethodCount;
    to->sharedProperties = reinterpret_cast<PropertyDefinition*>(
        FixProperties(from->sharedProperties, LowWord(from->sharedPropertyCount)));
    to->sharedPropertyCount = from->sharedPropertyCount;
    return to;
}

// The old module has its own type, so its lists need no casts. The words after enumCount, flags
// among them, have no place in it and are dropped.
OldModuleDefinition* ConvertModuleToOldLayout(const ModuleDefinition* from) {
    auto* to = static_cast<OldModuleDefinition*>(ZeroedAlloc(sizeof(OldModuleDefinition)));
    if (!to) return nullptr;
    to->version = ApiLevel;
    to->name = from->name;
    to->methods = FixMethods(from->methods, LowWord(from->methodCount));
    to->methodCount = from->methodCount;
    to->constants = FixConstants(from->constants, LowWord(from->constantCount));
    to->constantCount = from->constantCount;
    to->properties = FixProperties(from->properties, LowWord(from->propertyCount));
    to->propertyCount = from->propertyCount;
    to->structures = FixStructures(from->structures, LowWord(from->structureCount));
    to->structureCount = from->structureCount;
    to->enums = FixEnums(from->enums, LowWord(from->enumCount));
    to->enumCount = from->enumCount;
    return to;
}
