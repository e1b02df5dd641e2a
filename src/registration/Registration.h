// Brings the plugin's class extension and global methods to the host in the form its version needs: directly
// on hosts below 2013.0 and from 3000.0 on (in the old layout at API level 9), otherwise as generated modules
// of extension methods ("<class><plugin>ExtensionXKZ") and of global methods ("<plugin>GlobalsXKZ"), each
// carrying the property it is given. Everything handed to the host stays allocated for the process.
#pragma once

#include <cstdint>

#include "registration/Definitions.h"

// The plugin's name, composed into generated module names; the text lives for the whole process.
extern const char* PluginName;
void SetPluginName(const char* name);

// moduleProperty: the one property each generated module carries (the plugin's Debugging property); it
// lives for the whole process.
void RegisterClassExtension(ClassDefinition* classDefinition, PropertyDefinition* moduleProperty);
void RegisterGlobalMethods(MethodDefinition* methods, std::int32_t count, PropertyDefinition* moduleProperty);
// The module form of a class extension: for each method its setter entry, then its getter entry.
void RegisterExtensionModule(ClassDefinition* classDefinition, PropertyDefinition* moduleProperty);
void RegisterModule(ModuleDefinition* moduleDefinition);
