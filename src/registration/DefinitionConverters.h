// Converters from the current record layout to the old one of API level 9. A list converter copies each
// record's leading words into a new ZeroedAlloc list, which the host keeps for the life of the process; the
// whole-record converters build a copy whose lists are converted that way, for the caller to copy over its
// record and free.
#pragma once

#include <cstdint>

#include "registration/Definitions.h"

// Null for a null list with a count of 0 (silently), for a list given with only one of the two (with an
// error line), and when no memory is to be had.
OldPropertyDefinition* FixProperties(const PropertyDefinition* list, std::uint32_t count);
OldMethodDefinition* FixMethods(const MethodDefinition* list, std::uint32_t count);
OldConstantDefinition* FixConstants(const ConstantDefinition* list, std::uint32_t count);
OldStructureDefinition* FixStructures(const StructureDefinition* list, std::uint32_t count);
OldEnumDefinition* FixEnums(const EnumDefinition* list, std::uint32_t count);
// Also points word 1 of every given event at its old-layout copy.
OldEventDefinition* FixEvents(EventDefinition* list, std::uint32_t count);

// A new 100-byte ZeroedAlloc block in the old layout (version = ApiLevel), or null: also when a list given
// with its address and count finds no memory, and then nothing converted is kept.
ClassDefinition* ConvertClassToOldLayout(ClassDefinition* classDefinition);
// A new 48-byte ZeroedAlloc block in the old layout (version = ApiLevel), or null, as above.
OldModuleDefinition* ConvertModuleToOldLayout(const ModuleDefinition* moduleDefinition);
