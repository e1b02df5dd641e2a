// The functions behind the date members of the host class FolderItem. The modification, creation and access
// members read a file's or folder's time from its directory entry and write it through a handle opened for
// writing; the backup, attribute-modification and added-to-directory members have no counterpart on Windows:
// their getters answer nil and their setters change nothing. Every one of them raises a NilObjectException
// for a nil FolderItem.
//
// The host calls a getter with the FolderItem and the UTC argument (true when its low byte is non-zero) and a
// setter with the FolderItem, the UTC argument and the assigned Date or DateTime. A getter's result carries
// one reference, which passes to the host.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"

// --- Date members
HostObject getModificationDateXKZ(HostObject folderItem, std::uint32_t utc);
void setModificationDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getCreationDateXKZ(HostObject folderItem, std::uint32_t utc);
void setCreationDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAccessDateXKZ(HostObject folderItem, std::uint32_t utc);
void setAccessDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getBackupDateXKZ(HostObject folderItem, std::uint32_t utc);
void setBackupDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAttributeModificationDateXKZ(HostObject folderItem, std::uint32_t utc);
void setAttributeModificationDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAddedToDirectoryDateXKZ(HostObject folderItem);

// --- DateTime members
HostObject getModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc);
void setModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getCreationDateTimeXKZ(HostObject folderItem, std::uint32_t utc);
void setCreationDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAccessDateTimeXKZ(HostObject folderItem, std::uint32_t utc);
void setAccessDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getBackupDateTimeXKZ(HostObject folderItem, std::uint32_t utc);
void setBackupDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAttributeModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc);
void setAttributeModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value);
HostObject getAddedToDirectoryDateTimeXKZ(HostObject folderItem);
