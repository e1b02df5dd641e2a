#include "plugin/PluginTables.h"

#include "files/ExchangeFiles.h"
#include "files/FolderItemDates.h"

// Each declaration goes to the host exactly as written here.
MethodDefinition FolderItemMethods[kFolderItemMethodCount] = {
    // Date members.
    {Entry(getModificationDateXKZ), Entry(setModificationDateXKZ),
     "ModificationDateXKZ(UTC as boolean = false) as date", 0x308},
    {Entry(getCreationDateXKZ), Entry(setCreationDateXKZ), "CreationDateXKZ(UTC as boolean = false) as date",
     0x308},
    {Entry(getBackupDateXKZ), Entry(setBackupDateXKZ), "BackupDateXKZ(UTC as boolean = false) as date",
     0x308},
    {Entry(getAttributeModificationDateXKZ), Entry(setAttributeModificationDateXKZ),
     "AttributeModificationDateXKZ(UTC as boolean = false) as date", 0x308},
    {Entry(getAccessDateXKZ), Entry(setAccessDateXKZ), "AccessDateXKZ(UTC as boolean = false) as date",
     0x308},
    {Entry(getAddedToDirectoryDateXKZ), nullptr, "AddedToDirectoryDateXKZ as date", 0x200},
    // DateTime members.
    {Entry(getModificationDateTimeXKZ), Entry(setModificationDateTimeXKZ),
     "ModificationDateTimeXKZ(UTC as boolean = false) as DateTime", 0x4},
    {Entry(getCreationDateTimeXKZ), Entry(setCreationDateTimeXKZ),
     "CreationDateTimeXKZ(UTC as boolean = false) as DateTime", 0x4},
    {Entry(getBackupDateTimeXKZ), Entry(setBackupDateTimeXKZ),
     "BackupDateTimeXKZ(UTC as boolean = false) as DateTime", 0x4},
    {Entry(getAttributeModificationDateTimeXKZ), Entry(setAttributeModificationDateTimeXKZ),
     "AttributeModificationDateTimeXKZ(UTC as boolean = false) as DateTime", 0x4},
    {Entry(getAccessDateTimeXKZ), Entry(setAccessDateTimeXKZ),
     "AccessDateTimeXKZ(UTC as boolean = false) as DateTime", 0x4},
    {Entry(getAddedToDirectoryDateTimeXKZ), nullptr, "AddedToDirectoryDateTimeXKZ as DateTime", 0x200},
};

ClassDefinition FolderItemClass = {
    0,                       // version: ApiLevel, filled in at registration
    "FolderItem",            // name: the host class that is extended
    {},                      // reserved
    nullptr,                 // properties
    0,                       // propertyCount
    FolderItemMethods,       // methods
    kFolderItemMethodCount,  // methodCount: 6 after the trim on hosts below 2019.02
    nullptr,                 // events
    0,                       // eventCount
    {},                      // reserved
    {},                      // reserved
    nullptr,                 // constants
    0,                       // constantCount
    0x308,                   // flags
    nullptr,                 // sharedProperties
    0,                       // sharedPropertyCount
    nullptr,                 // sharedMethods
    0,                       // sharedMethodCount
};

MethodDefinition GlobalMethods[kGlobalMethodCount] = {
    {Entry(ExchangeFilesXKZ), nullptr,
     "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer", 0x4},
};
