// The start-up sequence that follows the host connection: name the plugin and register its members.
#pragma once

#include "plugin/PluginTables.h"
#include "registration/Definitions.h"

// What one start-up hands the host: copies of the plugin's constant tables, which the registration adapts to
// the host (the DateTime trim, the flag rules, the old layout). The host keeps pointing at them.
struct PluginRecords {
    MethodDefinition folderItemMethods[kFolderItemMethodCount];
    ClassDefinition folderItemClass;
    MethodDefinition globalMethods[kGlobalMethodCount];
    PropertyDefinition debuggingProperty;
};

// The records of the plugin's own start-up, kept for the life of the process.
extern PluginRecords StartupRecords;

// Registers the plugin's own tables through StartupRecords, filled afresh from the tables, so that each run
// registers the same records whatever ran before; REALPluginMain runs it once per process.
void PluginInit();

// The same steps into the given records: filled from the tables, the DateTime trim on hosts below 2019.02,
// then the class extension, then the global methods.
void RegisterPluginMembers(PluginRecords& records);
