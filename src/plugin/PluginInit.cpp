/*
 * Copies the constant tables into writable records and registers those with the host under the
 * plugin's name. The trim for older hosts lowers only the count in the copied class record, so the
 * tables stay whole for another run.
 */
#include "plugin/PluginInit.h"

#include <cstdint>
#include <cstring>

#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "registration/Registration.h"

PluginRecords StartupRecords;

void RegisterPluginMembers(PluginRecords& records) {
    // The class record is copied with a null method list, so its pointer to these copies must be
    // set after that assignment.
    std::memcpy(records.folderItemMethods, kFolderItemMethods, sizeof records.folderItemMethods);
    records.folderItemClass = kFolderItemClass;
    records.folderItemClass.methods = records.folderItemMethods;
    std::memcpy(records.globalMethods, kGlobalMethods, sizeof records.globalMethods);
    records.debuggingProperty = kDebuggingProperty;

    SetPluginName("FileTime");
    // Hosts before 2019.02 have no DateTime class; its members are the last six of the table.
    if (HostVersion < kHostVersionDateTime)
        records.folderItemClass.methodCount -= kFolderItemDateTimeMethodCount;
    RegisterClassExtension(&records.folderItemClass, &records.debuggingProperty);
    RegisterGlobalMethods(records.globalMethods, static_cast<std::int32_t>(kGlobalMethodCount),
                          &records.debuggingProperty);
}

void PluginInit() {
    RegisterPluginMembers(StartupRecords);
}
