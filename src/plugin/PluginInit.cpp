#include "plugin/PluginInit.h"

#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "plugin/PluginTables.h"
#include "registration/Registration.h"

void RegisterPluginMembers(ClassDefinition* folderItemClass, MethodDefinition* globalMethods,
                           std::int32_t globalMethodCount) {
    SetPluginName("FileTime");
    // Hosts before 2019.02 have no DateTime class; its members are the last six of the table.
    if (HostVersion < kHostVersionDateTime) folderItemClass->methodCount -= kFolderItemDateTimeMethodCount;
    RegisterClassExtension(folderItemClass, &DebuggingProperty);
    RegisterGlobalMethods(globalMethods, globalMethodCount, &DebuggingProperty);
}

void PluginInit() {
    RegisterPluginMembers(&FolderItemClass, GlobalMethods, static_cast<std::int32_t>(kGlobalMethodCount));
}
