// The start-up sequence that follows the host connection: name the plugin and register its members.
#pragma once

#include <cstdint>

#include "registration/Definitions.h"

// Registers the plugin's own tables; run once per process, by REALPluginMain.
void PluginInit();

// The same steps for a given class extension and global method table (PluginInit passes the plugin's own):
// the DateTime trim on hosts below 2019.02, then the class extension, then the global methods.
void RegisterPluginMembers(ClassDefinition* folderItemClass, MethodDefinition* globalMethods,
                           std::int32_t globalMethodCount);
