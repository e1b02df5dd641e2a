#include "registration/DefinitionConverters.h"

#include <cstring>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "platform/ZeroedAlloc.h"

namespace {

// The old record is the current one without its trailing attribute pair, so each old record is the leading
// sizeof(Old) bytes of its current record.
template <typename Old, typename Current>
Old* FixList(const char* converter, const Current* list, std::uint32_t count) {
    static_assert(sizeof(Old) + 2 * kWord == sizeof(Current));
    if (!list && count == 0) return nullptr;
    if (!list || count == 0) {
        DebugWriteLine("Error: %s called with wrong parameters: %p %d", converter,
                       static_cast<const void*>(list), static_cast<int>(static_cast<std::int32_t>(count)));
        return nullptr;
    }
    auto* converted = static_cast<Old*>(ZeroedAlloc(static_cast<std::int64_t>(count) * sizeof(Old)));
    if (!converted) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&converted[i], &list[i], sizeof(Old));
    return converted;
}

// The lists of one whole-record copy. A list given whole (address and count) that comes back null had no
// memory: the copy then fails as a whole, since a record whose count leads to no list would send the host
// reading from a null address. A failed copy gives back the lists converted so far and points the given
// events at themselves again.
class ConvertedLists {
  public:
    ConvertedLists() = default;
    ConvertedLists(const ConvertedLists&) = delete;
    ConvertedLists& operator=(const ConvertedLists&) = delete;

    // The list converted by `fix`, with the count read as its low 32 bits.
    template <typename Old, typename Current>
    Old* Convert(Old* (*fix)(const Current*, std::uint32_t), const Current* list, DefinitionWord count) {
        return Keep(fix(list, LowWord(count)), list, count);
    }
    OldEventDefinition* ConvertEvents(EventDefinition* list, DefinitionWord count) {
        events_ = list;
        eventCount_ = LowWord(count);
        eventCopies_ = FixEvents(list, eventCount_);
        return Keep(eventCopies_, list, count);
    }
    // The copy when every list came whole; otherwise null, with the copy and its lists given back.
    template <typename Record>
    Record* Complete(Record* copy) {
        if (complete_) return copy;
        for (std::uint32_t i = 0; eventCopies_ && i < eventCount_; ++i)
            events_[i].words[1] = eventCopies_[i].words[1];
        for (std::size_t i = 0; i < kept_; ++i) ZeroedFree(blocks_[i]);
        kept_ = 0;
        ZeroedFree(copy);
        return nullptr;
    }

  private:
    template <typename Old, typename Current>
    Old* Keep(Old* converted, const Current* list, DefinitionWord count) {
        if (converted) {
            blocks_[kept_++] = converted;
        } else if (list && LowWord(count) != 0) {
            complete_ = false;
        }
        return converted;
    }

    void* blocks_[6] = {};
    std::size_t kept_ = 0;
    bool complete_ = true;
    EventDefinition* events_ = nullptr;
    OldEventDefinition* eventCopies_ = nullptr;
    std::uint32_t eventCount_ = 0;
};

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

OldEventDefinition* FixEvents(EventDefinition* list, std::uint32_t count) {
    OldEventDefinition* converted = FixList<OldEventDefinition>("FixEvents", list, count);
    if (!converted) return nullptr;
    // Each given event leads to its copy from now on; the copy keeps what word 1 held before.
    for (std::uint32_t i = 0; i < count; ++i)
        list[i].words[1] = reinterpret_cast<DefinitionWord>(&converted[i]);
    return converted;
}

ClassDefinition* ConvertClassToOldLayout(ClassDefinition* from) {
    auto* to = static_cast<ClassDefinition*>(ZeroedAlloc(sizeof(ClassDefinition)));
    if (!to) return nullptr;
    ConvertedLists lists;
    to->version = ApiLevel;
    to->name = from->name;
    std::memcpy(to->reserved2, from->reserved2, sizeof to->reserved2);
    to->properties = reinterpret_cast<PropertyDefinition*>(
        lists.Convert(FixProperties, from->properties, from->propertyCount));
    to->propertyCount = from->propertyCount;
    to->methods =
        reinterpret_cast<MethodDefinition*>(lists.Convert(FixMethods, from->methods, from->methodCount));
    to->methodCount = from->methodCount;
    to->events = reinterpret_cast<EventDefinition*>(lists.ConvertEvents(from->events, from->eventCount));
    to->eventCount = from->eventCount;
    std::memcpy(to->reserved13, from->reserved13, sizeof to->reserved13);
    to->reserved16[0] = 0;
    to->reserved16[1] = 0;
    to->constants = reinterpret_cast<ConstantDefinition*>(
        lists.Convert(FixConstants, from->constants, from->constantCount));
    to->constantCount = from->constantCount;
    to->flags = from->flags;
    to->sharedMethods = reinterpret_cast<MethodDefinition*>(
        lists.Convert(FixMethods, from->sharedMethods, from->sharedMethodCount));
    to->sharedMethodCount = from->sharedMethodCount;
    to->sharedProperties = reinterpret_cast<PropertyDefinition*>(
        lists.Convert(FixProperties, from->sharedProperties, from->sharedPropertyCount));
    to->sharedPropertyCount = from->sharedPropertyCount;
    return lists.Complete(to);
}

OldModuleDefinition* ConvertModuleToOldLayout(const ModuleDefinition* from) {
    auto* to = static_cast<OldModuleDefinition*>(ZeroedAlloc(sizeof(OldModuleDefinition)));
    if (!to) return nullptr;
    ConvertedLists lists;
    to->version = ApiLevel;
    to->name = from->name;
    to->methods = lists.Convert(FixMethods, from->methods, from->methodCount);
    to->methodCount = from->methodCount;
    to->constants = lists.Convert(FixConstants, from->constants, from->constantCount);
    to->constantCount = from->constantCount;
    to->properties = lists.Convert(FixProperties, from->properties, from->propertyCount);
    to->propertyCount = from->propertyCount;
    to->structures = lists.Convert(FixStructures, from->structures, from->structureCount);
    to->structureCount = from->structureCount;
    to->enums = lists.Convert(FixEnums, from->enums, from->enumCount);
    to->enumCount = from->enumCount;
    return lists.Complete(to);
}
