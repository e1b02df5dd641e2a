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

// A class record that carries a list of every kind, each filled with distinct words: three methods, two
// shared methods, two properties, one shared property, two events and one constant. The class's other words
// are those given.
struct ClassWithEveryList {
    explicit ClassWithEveryList(const ClassDefinition& given) : cls(given) {
        FillWords(methods, 3, 0x1000);
        FillWords(sharedMethods, 2, 0x2000);
        FillWords(properties, 2, 0x3000);
        FillWords(sharedProperties, 1, 0x4000);
        FillWords(events, 2, 0x5000);
        FillWords(constants, 1, 0x6000);
        cls.properties = properties;
        cls.propertyCount = 2;
        cls.methods = methods;
        cls.methodCount = 3;
        cls.events = events;
        cls.eventCount = 2;
        cls.constants = constants;
        cls.constantCount = 1;
        cls.sharedProperties = sharedProperties;
        cls.sharedPropertyCount = 1;
        cls.sharedMethods = sharedMethods;
        cls.sharedMethodCount = 2;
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
