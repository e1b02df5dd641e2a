/*
 * Holds the tables that describe the plugin's members to the host: the methods added to
 * FolderItem, the class record that carries them, and the global method. A method row gives
 * getter, setter, declaration and flags, and leaves the attribute words at their defaults; a null
 * setter marks a member that can only be read or called. Row order matters, because older hosts
 * get a lowered count that cuts rows off the end, so the DateTime rows must stay last. A row too
 * few would still compile and leave an empty record at the end.
 */
#include "plugin/PluginTables.h"

#include "files/ExchangeFiles.h"
#include "files/FolderItemDates.h"
#include "registration/FlagWords.h"

// Each declaration goes to the host exactly as written here.
const MethodDefinition kFolderItemMethods[kFolderItemMethodCount] = {
    // Date members.
    {Entry(getModificationDateXKZ), Entry(setModificationDateXKZ),
     "ModificationDateXKZ(UTC as boolean = false) as date", kDateMemberFlags},
    {Entry(getCreationDateXKZ), Entry(setCreationDateXKZ), "CreationDateXKZ(UTC as boolean = false) as date",
     kDateMemberFlags},
    {Entry(getBackupDateXKZ), Entry(setBackupDateXKZ), "BackupDateXKZ(UTC as boolean = false) as date",
     kDateMemberFlags},
    {Entry(getAttributeModificationDateXKZ), Entry(setAttributeModificationDateXKZ),
     "AttributeModificationDateXKZ(UTC as boolean = false) as date", kDateMemberFlags},
    {Entry(getAccessDateXKZ), Entry(setAccessDateXKZ), "AccessDateXKZ(UTC as boolean = false) as date",
     kDateMemberFlags},
    {Entry(getAddedToDirectoryDateXKZ), nullptr, "AddedToDirectoryDateXKZ as date", kGetterOnlyMemberFlags},
    // DateTime members.
    {Entry(getModificationDateTimeXKZ), Entry(setModificationDateTimeXKZ),
     "ModificationDateTimeXKZ(UTC as boolean = false) as DateTime", kPlainMemberFlag},
    {Entry(getCreationDateTimeXKZ), Entry(setCreationDateTimeXKZ),
     "CreationDateTimeXKZ(UTC as boolean = false) as DateTime", kPlainMemberFlag},
    {Entry(getBackupDateTimeXKZ), Entry(setBackupDateTimeXKZ),
     "BackupDateTimeXKZ(UTC as boolean = false) as DateTime", kPlainMemberFlag},
    {Entry(getAttributeModificationDateTimeXKZ), Entry(setAttributeModificationDateTimeXKZ),
     "AttributeModificationDateTimeXKZ(UTC as boolean = false) as DateTime", kPlainMemberFlag},
    {Entry(getAccessDateTimeXKZ), Entry(setAccessDateTimeXKZ),
     "AccessDateTimeXKZ(UTC as boolean = false) as DateTime", kPlainMemberFlag},
    {Entry(getAddedToDirectoryDateTimeXKZ), nullptr, "AddedToDirectoryDateTimeXKZ as DateTime",
     kGetterOnlyMemberFlags},
};

// The values are matched to fields by position, so their order must follow ClassDefinition. The
// method count is already 12 while the list is null, so this record is not usable as it stands:
// start-up first copies it and sets the list.
const ClassDefinition kFolderItemClass = {
    0,                       // version: ApiLevel, filled in at registration
    "FolderItem",            // name: the host class that is extended
    {},                      // reserved
    nullptr,                 // properties
    0,                       // propertyCount
    nullptr,                 // methods: the start-up's copy of kFolderItemMethods
    kFolderItemMethodCount,  // methodCount: 6 after the trim on hosts below 2019.02
    nullptr,                 // events
    0,                       // eventCount
    {},                      // reserved
    {},                      // reserved
    nullptr,                 // constants
    0,                       // constantCount
    kDateMemberFlags,        // flags
    nullptr,                 // sharedProperties
    0,                       // sharedPropertyCount
    nullptr,                 // sharedMethods
    0,                       // sharedMethodCount
};

// Called without an object, so both files are parameters. The start-up copy takes its size from
// the same count constant, so a new row needs that constant raised.
const MethodDefinition kGlobalMethods[kGlobalMethodCount] = {
    {Entry(ExchangeFilesXKZ), nullptr,
     "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer", kPlainMemberFlag},
};
