// Definition records in the plugin's own tests: read and filled word by word (word n at byte offset
// n * sizeof(void*)), so that a word copied to the wrong place shows, and, once a test is done with them, the
// generated modules that the registration handed to the host given back.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/ZeroedAlloc.h"
#include "registration/Definitions.h"
#include "registration/HeapText.h"

// Word n of a record.
inline DefinitionWord WordOf(const void* record, std::size_t n) {
    DefinitionWord word;
    std::memcpy(&word, static_cast<const unsigned char*>(record) + n * sizeof(void*), sizeof word);
    return word;
}

// Records whose words are all distinct and non-zero: word n of record i holds base + i * 0x100 + n.
template <typename Record>
void FillWords(Record* records, std::size_t count, DefinitionWord base) {
    constexpr std::size_t words = sizeof(Record) / sizeof(DefinitionWord);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t n = 0; n < words; ++n) {
            const DefinitionWord value = base + i * 0x100 + n;
            std::memcpy(reinterpret_cast<unsigned char*>(&records[i]) + n * sizeof(void*), &value,
                        sizeof value);
        }
    }
}

// Points a record's list at the array and sets its count to the array's length.
template <typename Record, std::size_t N>
void AttachList(Record*& list, DefinitionWord& count, Record (&records)[N]) {
    list = records;
    count = N;
}

// Fills the array with distinct words (FillWords from `base` on) and attaches it as a record's list.
template <typename Record, std::size_t N>
void AttachFilledList(Record*& list, DefinitionWord& count, Record (&records)[N], DefinitionWord base) {
    FillWords(records, N, base);
    AttachList(list, count, records);
}

// A class record that carries a list of every kind, each filled with distinct words: three methods, two
// shared methods, two properties, one shared property, two events and one constant. The class's other words
// are those given.
struct ClassWithEveryList {
    explicit ClassWithEveryList(const ClassDefinition& given) : cls(given) {
        AttachFilledList(cls.methods, cls.methodCount, methods, 0x1000);
        AttachFilledList(cls.sharedMethods, cls.sharedMethodCount, sharedMethods, 0x2000);
        AttachFilledList(cls.properties, cls.propertyCount, properties, 0x3000);
        AttachFilledList(cls.sharedProperties, cls.sharedPropertyCount, sharedProperties, 0x4000);
        AttachFilledList(cls.events, cls.eventCount, events, 0x5000);
        AttachFilledList(cls.constants, cls.constantCount, constants, 0x6000);
    }
    ClassWithEveryList(const ClassWithEveryList&) = delete;  // the class points at the lists
    ClassWithEveryList& operator=(const ClassWithEveryList&) = delete;

    MethodDefinition methods[3];
    MethodDefinition sharedMethods[2];
    PropertyDefinition properties[2];
    PropertyDefinition sharedProperties[1];
    EventDefinition events[2];
    ConstantDefinition constants[1];
    ClassDefinition cls;
};

// A module record that carries a list of every kind, each filled with distinct words: two methods, two
// constants, one property, one structure and three enums. The module's other words are those given.
struct ModuleWithEveryList {
    explicit ModuleWithEveryList(const ModuleDefinition& given) : module(given) {
        AttachFilledList(module.methods, module.methodCount, methods, 0x1000);
        AttachFilledList(module.constants, module.constantCount, constants, 0x2000);
        AttachFilledList(module.properties, module.propertyCount, properties, 0x3000);
        AttachFilledList(module.structures, module.structureCount, structures, 0x4000);
        AttachFilledList(module.enums, module.enumCount, enums, 0x5000);
    }
    ModuleWithEveryList(const ModuleWithEveryList&) = delete;  // the module points at the lists
    ModuleWithEveryList& operator=(const ModuleWithEveryList&) = delete;

    MethodDefinition methods[2];
    ConstantDefinition constants[2];
    PropertyDefinition properties[1];
    StructureDefinition structures[1];
    EnumDefinition enums[3];
    ModuleDefinition module;
};

// Gives back a generated module, which only a test may do (the host keeps it for good): its entries, its
// name and, for a class extension's module, the rewritten declarations of its entries.
inline void FreeGeneratedModule(ModuleDefinition* module, bool rewrittenDeclarations) {
    if (rewrittenDeclarations) {
        for (DefinitionWord i = 0; i < module->methodCount; ++i)
            FreeHeapText(const_cast<char*>(module->methods[i].declaration));
    }
    ZeroedFree(module->methods);
    FreeHeapText(const_cast<char*>(module->name));
    ZeroedFree(module);
}
