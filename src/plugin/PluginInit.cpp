#include "plugin/PluginInit.h"

#include "plugin/HostFunctions.h"
#include "plugin/PluginTables.h"
#include "plugin/Registration.h"

void RegisterPluginMembers(ClassDefinition* folderItemClass, MethodDefinition* globalMethods,
                           std::int32_t globalMethodCount) {
    SetPluginName("FileTime");
    // Hosts before 2019.02 have no DateTime class; its members are the last six of the table.
    if (HostVersion < 2019.02) folderItemClass->methodCount -= kFolderItemDateTimeMethodCount;
    RegisterClassExtension(folderItemClass);
    RegisterGlobalMethods(globalMethods, globalMethodCount);
}

void PluginInit() {
    RegisterPluginMembers(&FolderItemClass, GlobalMethods, static_cast<std::int32_t>(kGlobalMethodCount));
}
