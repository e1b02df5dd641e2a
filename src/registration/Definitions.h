// The records through which the host learns the plugin's members, in the two layouts it understands: the
// current one and the old one of API level 9, which is the current record without its trailing attribute
// pair. Every field is one pointer-sized word: word n lies at byte offset n * sizeof(void*), which on 32-bit
// Windows is exactly the host's 32-bit layout. A field that is not an address (count, flag word, version)
// keeps its 32-bit value in the low half of its word.
#pragma once

#include <cstddef>
#include <cstdint>

using DefinitionWord = std::uintptr_t;

// The low 32 bits of a count or flag word.
inline std::uint32_t LowWord(DefinitionWord word) {
    return static_cast<std::uint32_t>(word);
}
// A count read as a signed 32-bit number.
inline std::int32_t SignedCount(DefinitionWord word) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
}

// An entry point the host calls; the table builds it from the member's function.
using EntryPoint = void*;
template <typename Function>
EntryPoint Entry(Function* function) {
    return reinterpret_cast<EntryPoint>(function);
}

struct AttributeDefinition {
    const char* name;
    const char* value;
};

struct MethodDefinition {
    EntryPoint function;  // for a member with a setter, the getter
    EntryPoint setter;
    const char* declaration;
    DefinitionWord flags;
    DefinitionWord attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

struct OldMethodDefinition {
    EntryPoint function;
    EntryPoint setter;
    const char* declaration;
    DefinitionWord flags;
};

struct PropertyDefinition {
    DefinitionWord reserved0;
    const char* name;
    const char* type;
    DefinitionWord flags;
    EntryPoint getter;
    EntryPoint setter;
    DefinitionWord reserved6[4];
    DefinitionWord attributeCount;
    AttributeDefinition* attributes;
};

struct OldPropertyDefinition {
    DefinitionWord reserved0;
    const char* name;
    const char* type;
    DefinitionWord flags;
    EntryPoint getter;
    EntryPoint setter;
    DefinitionWord reserved6[4];
};

// The kinds the plugin's own tables do not use: the converters carry their leading words as they are.
struct ConstantDefinition {
    DefinitionWord words[3];
    DefinitionWord attributeCount;
    AttributeDefinition* attributes;
};
struct OldConstantDefinition {
    DefinitionWord words[3];
};

struct StructureDefinition {
    DefinitionWord words[4];
    DefinitionWord attributeCount;
    AttributeDefinition* attributes;
};
struct OldStructureDefinition {
    DefinitionWord words[4];
};

struct EnumDefinition {
    DefinitionWord word0;
    DefinitionWord word1;
    DefinitionWord flags;
    DefinitionWord word3;
    DefinitionWord word4;
    DefinitionWord attributeCount;
    AttributeDefinition* attributes;
};
struct OldEnumDefinition {
    DefinitionWord word0;
    DefinitionWord word1;
    DefinitionWord flags;
    DefinitionWord word3;
    DefinitionWord word4;
};

struct EventDefinition {
    DefinitionWord words[2];
    DefinitionWord attributeCount;
    AttributeDefinition* attributes;
};
struct OldEventDefinition {
    DefinitionWord words[2];
};

// The same 100-byte record in both layouts; in the old one its lists hold old-layout records and words 16-17
// are zero.
struct ClassDefinition {
    DefinitionWord version;  // ApiLevel, set when the record is registered
    const char* name;
    DefinitionWord reserved2[5];
    PropertyDefinition* properties;
    DefinitionWord propertyCount;
    MethodDefinition* methods;
    DefinitionWord methodCount;
    EventDefinition* events;
    DefinitionWord eventCount;
    DefinitionWord reserved13[3];
    DefinitionWord reserved16[2];
    ConstantDefinition* constants;
    DefinitionWord constantCount;
    DefinitionWord flags;
    PropertyDefinition* sharedProperties;
    DefinitionWord sharedPropertyCount;
    MethodDefinition* sharedMethods;
    DefinitionWord sharedMethodCount;
};

struct ModuleDefinition {
    DefinitionWord version;  // ApiLevel, set when the record is registered
    const char* name;
    MethodDefinition* methods;
    DefinitionWord methodCount;
    ConstantDefinition* constants;
    DefinitionWord constantCount;
    PropertyDefinition* properties;
    DefinitionWord propertyCount;
    StructureDefinition* structures;
    DefinitionWord structureCount;
    EnumDefinition* enums;
    DefinitionWord enumCount;
    DefinitionWord reserved12[12];
    DefinitionWord flags;
    DefinitionWord reserved25[2];
};

// The old module is the first twelve words of the current one.
struct OldModuleDefinition {
    DefinitionWord version;
    const char* name;
    OldMethodDefinition* methods;
    DefinitionWord methodCount;
    OldConstantDefinition* constants;
    DefinitionWord constantCount;
    OldPropertyDefinition* properties;
    DefinitionWord propertyCount;
    OldStructureDefinition* structures;
    DefinitionWord structureCount;
    OldEnumDefinition* enums;
    DefinitionWord enumCount;
};

// --- The layout, proven: word counts everywhere, and the host's byte sizes on 32-bit.
inline constexpr std::size_t kWord = sizeof(void*);
static_assert(sizeof(DefinitionWord) == kWord && sizeof(EntryPoint) == kWord && sizeof(const char*) == kWord);

static_assert(sizeof(AttributeDefinition) == 2 * kWord);
static_assert(sizeof(MethodDefinition) == 6 * kWord && sizeof(OldMethodDefinition) == 4 * kWord);
static_assert(sizeof(PropertyDefinition) == 12 * kWord && sizeof(OldPropertyDefinition) == 10 * kWord);
static_assert(sizeof(ConstantDefinition) == 5 * kWord && sizeof(OldConstantDefinition) == 3 * kWord);
static_assert(sizeof(StructureDefinition) == 6 * kWord && sizeof(OldStructureDefinition) == 4 * kWord);
static_assert(sizeof(EnumDefinition) == 7 * kWord && sizeof(OldEnumDefinition) == 5 * kWord);
static_assert(sizeof(EventDefinition) == 4 * kWord && sizeof(OldEventDefinition) == 2 * kWord);
static_assert(sizeof(ClassDefinition) == 25 * kWord);
static_assert(sizeof(ModuleDefinition) == 27 * kWord && sizeof(OldModuleDefinition) == 12 * kWord);

// The words the host and the converters read, at the offsets they read them.
static_assert(offsetof(MethodDefinition, declaration) == 2 * kWord &&
              offsetof(MethodDefinition, flags) == 3 * kWord);
static_assert(offsetof(MethodDefinition, attributeCount) == 4 * kWord &&
              offsetof(MethodDefinition, attributes) == 5 * kWord);
static_assert(offsetof(PropertyDefinition, name) == 1 * kWord &&
              offsetof(PropertyDefinition, flags) == 3 * kWord);
static_assert(offsetof(PropertyDefinition, getter) == 4 * kWord &&
              offsetof(PropertyDefinition, setter) == 5 * kWord);
static_assert(offsetof(PropertyDefinition, attributeCount) == 10 * kWord);
static_assert(offsetof(EnumDefinition, flags) == 2 * kWord);
static_assert(offsetof(ClassDefinition, name) == 1 * kWord &&
              offsetof(ClassDefinition, properties) == 7 * kWord);
static_assert(offsetof(ClassDefinition, methods) == 9 * kWord &&
              offsetof(ClassDefinition, methodCount) == 10 * kWord);
static_assert(offsetof(ClassDefinition, events) == 11 * kWord);
static_assert(offsetof(ClassDefinition, reserved16) == 16 * kWord &&
              offsetof(ClassDefinition, constants) == 18 * kWord);
static_assert(offsetof(ClassDefinition, flags) == 20 * kWord &&
              offsetof(ClassDefinition, sharedProperties) == 21 * kWord);
static_assert(offsetof(ClassDefinition, sharedMethods) == 23 * kWord &&
              offsetof(ClassDefinition, sharedMethodCount) == 24 * kWord);
static_assert(offsetof(ModuleDefinition, methods) == 2 * kWord &&
              offsetof(ModuleDefinition, properties) == 6 * kWord);
static_assert(offsetof(ModuleDefinition, enums) == 10 * kWord &&
              offsetof(ModuleDefinition, enumCount) == 11 * kWord);
static_assert(offsetof(ModuleDefinition, flags) == 24 * kWord);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AttributeDefinition) == 8);
static_assert(sizeof(MethodDefinition) == 24 && sizeof(OldMethodDefinition) == 16);
static_assert(sizeof(PropertyDefinition) == 48 && sizeof(OldPropertyDefinition) == 40);
static_assert(sizeof(ConstantDefinition) == 20 && sizeof(OldConstantDefinition) == 12);
static_assert(sizeof(StructureDefinition) == 24 && sizeof(OldStructureDefinition) == 16);
static_assert(sizeof(EnumDefinition) == 28 && sizeof(OldEnumDefinition) == 20);
static_assert(sizeof(EventDefinition) == 16 && sizeof(OldEventDefinition) == 8);
static_assert(sizeof(ClassDefinition) == 100);
static_assert(sizeof(ModuleDefinition) == 108 && sizeof(OldModuleDefinition) == 48);
#endif
