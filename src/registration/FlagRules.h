// The flag rules that adapt the plugin's member flag words to the host's version. All of them change the
// records in place; the meaning of the bits belongs to the host.
#pragma once

#include "registration/Definitions.h"

// The 0x308 rule (hosts below 2020.02), then the 0x40000 rule (every host).
void AdjustFlagsForHost(DefinitionWord& flags);

// The class's own flags, then those of its methods, shared methods, properties and shared properties.
void AdjustClassFlags(ClassDefinition* classDefinition);
// The flags of a module's methods, then of its properties.
void AdjustModuleFlags(ModuleDefinition* moduleDefinition);
// Sets bit 0x40 on every method, property and enum of the module whose flags have none of the bits 0xF0.
void MarkModuleMembers(ModuleDefinition* moduleDefinition);
