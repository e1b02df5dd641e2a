/*
 * Reads and writes the creation, last-access and last-write times of the file or folder behind a
 * host FolderItem. Each accessor only picks a trace name, a time and, for getters, a converter,
 * and leaves the work to a shared helper. Getters take the time from a file search's entry without
 * opening the item, while setters convert the host value first and then open the item to stamp it.
 * The Date and DateTime families share these paths and differ only in the getters' converter and
 * the traced names. No state outlasts a call.
 */
#include "files/FolderItemDates.h"

#include "dates/FileTimeConversion.h"
#include "diagnostics/DebugLog.h"
#include "files/LongPath.h"
#include "files/NilFolderItem.h"
#include "files/PathRules.h"
#include "platform/Win32.h"
#include "text/FolderItemPath.h"

namespace {

using ToHost = HostObject (*)(FILETIME fileTime, std::uint32_t utc);
using EntryTime = FILETIME WIN32_FIND_DATAW::*;

// Selects which SetFileTime argument carries the new value in SetTime; a setter must name the same
// time as its getter's WIN32_FIND_DATAW member.
enum class Written { Creation, LastAccess, LastWrite };

// Backup semantics let the open reach a folder as well as a file; every setter passes them, so that the
// three setters behave alike on files and folders.
constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL;
// 0x02000000 for backup semantics plus 0x80 for normal attributes gives 0x02000080.
static_assert(kOpenFlags == 0x02000080, "backup semantics with normal attributes");

// Leaves a time unchanged through the handle.
constexpr FILETIME kHoldTime = {0xFFFFFFFF, 0xFFFFFFFF};

// Traces the function's name; for a nil FolderItem also "f" "is nil", and raises the NilObjectException.
bool NilAfterTracing(const char* name, HostObject folderItem) {
    if (DebugFlag) DebugLogMessage(name);
    // False means the caller may go on. After true the caller must return by itself, because
    // reporting the nil item does not leave the function.
    if (folderItem) return false;
    ReportNilFolderItem("f");
    return true;
}

// `time` points at the entry member to read and `toHost` decides the class of the result. Every
// failure gives a null object; here only a nil item is reported to the host, the others are at
// most traced.
HostObject GetTime(const char* name, HostObject folderItem, std::uint32_t utc, EntryTime time,
                   ToHost toHost) {
    if (NilAfterTracing(name, folderItem)) return nullptr;
    FolderItemPath item(folderItem);
    // Not const, unlike in SetTime, because separators at the end are cut off in this block
    // itself.
    WCHAR* path = item.Path();
    if (!path) return nullptr;
    // A folder's path may end in a separator, under which the search finds nothing; such a path names a
    // folder or nothing.
    const bool namesAFolder = DropTrailingSeparators(path);
    // Once separators are dropped, the fetched length no longer fits the text, so the length is
    // taken again from the shortened path.
    const std::size_t length = namesAFolder ? PathBlockLength(path) : item.FetchedLength();
    if (DebugFlag) DebugLogWide("path", path);
    if (TracedRefusal("path", FileNameRefusal(path), path)) return nullptr;

    WIN32_FIND_DATAW entry;  // filled by the search
    HANDLE search = FindFirstFileLongPath(path, length, &entry);
    if (DebugFlag) DebugLogPointer("FindFirstFile", search);
    if (search == INVALID_HANDLE_VALUE) {
        if (DebugFlag) DebugLogMessage("invalid handle");
        return nullptr;
    }
    // One entry is enough and it is already in the local record, so the handle is closed before
    // the checks below can return.
    FindClose(search);
    // For a path such as "C:\a\b\" the search ran on "C:\a\b" and may have found a plain file b,
    // which the original path does not name.
    if (namesAFolder && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (DebugFlag) DebugLogMessage("no folder");
        return nullptr;
    }
    // The zero file time is the platform's "no time" (a device's entry carries it), not 1601-01-01.
    const FILETIME found = entry.*time;
    // Both halves must be zero: a low half of 0 with a high half of 1 is a real time, 2^32 units
    // of 100 ns or about 429.5 seconds after the start of 1601.
    if (found.dwLowDateTime == 0 && found.dwHighDateTime == 0) {
        if (DebugFlag) DebugLogMessage("no time");
        return nullptr;
    }
    return toHost(found, utc);
}

// Returns nothing, so apart from the nil item no failure is reported here; the trace is the only
// sign of a refused path or a failed open.
void SetTime(const char* name, HostObject folderItem, std::uint32_t utc, HostObject value, Written written) {
    if (NilAfterTracing(name, folderItem)) return;
    FolderItemPath item(folderItem);
    const WCHAR* path = item.Path();
    if (!path) return;
    // Only the creation setters trace the path at this point.
    if (written == Written::Creation && DebugFlag) DebugLogWide("path", path);
    if (TracedRefusal("path", FileNameRefusal(path), path)) return;

    FILETIME newTime = {0, 0};
    // Converted before the open, so a value that yields no file time leaves the item untouched and
    // no handle to close.
    if (!HostDateToFileTime(value, &newTime, utc)) return;
    // GENERIC_WRITE includes the right to write attributes, which SetFileTime needs. OPEN_EXISTING
    // keeps a setter from creating a missing file.
    HANDLE file = CreateFileLongPath(path, item.FetchedLength(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, kOpenFlags, nullptr);
    if (DebugFlag) DebugLogPointer("CreateFileLongPath", file);
    if (file == INVALID_HANDLE_VALUE) return;

    // Only the wanted time is new; the others are held (the creation time is not passed at all).
    const FILETIME* creation = nullptr;
    const FILETIME* lastAccess = &kHoldTime;
    const FILETIME* lastWrite = &kHoldTime;
    // For LastWrite, for example, the call gets null for creation, the hold value for last access
    // and newTime for last write.
    switch (written) {
        case Written::Creation:
            creation = &newTime;
            break;
        case Written::LastAccess:
            lastAccess = &newTime;
            break;
        case Written::LastWrite:
            lastWrite = &newTime;
            break;
    }
    if (SetFileTime(file, creation, lastAccess, lastWrite)) {
        if (DebugFlag) DebugLogMessage("SetFileTime OK");
    }
    // Reached whether or not the time was set, so the handle is released on both outcomes.
    CloseHandle(file);
}

// The members without a counterpart on Windows: they fetch no path and touch no file.
HostObject GetNothing(const char* name, HostObject folderItem) {
    // The answer is ignored because the result is null either way; the call still matters for the
    // trace and for the exception on a nil item.
    NilAfterTracing(name, folderItem);
    return nullptr;
}

void SetNothing(const char* name, HostObject folderItem) {
    NilAfterTracing(name, folderItem);
}

}  // namespace

// --- Date members
// -------------------------------------------------------------------------------------------

HostObject getModificationDateXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getModificationDateXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftLastWriteTime,
                   &FileTimeToHostDate);
}
void setModificationDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    SetTime("setModificationDateXKZ", folderItem, utc, value, Written::LastWrite);
}
HostObject getCreationDateXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getCreationDateXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftCreationTime,
                   &FileTimeToHostDate);
}
void setCreationDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    SetTime("setCreationDateXKZ", folderItem, utc, value, Written::Creation);
}
HostObject getAccessDateXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getAccessDateXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftLastAccessTime,
                   &FileTimeToHostDate);
}
void setAccessDateXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    SetTime("setAccessDateXKZ", folderItem, utc, value, Written::LastAccess);
}
// The utc flag is unnamed because no time is converted.
HostObject getBackupDateXKZ(HostObject folderItem, std::uint32_t) {
    return GetNothing("getBackupDateXKZ", folderItem);
}
void setBackupDateXKZ(HostObject folderItem, std::uint32_t, HostObject) {
    SetNothing("setBackupDateXKZ", folderItem);
}
HostObject getAttributeModificationDateXKZ(HostObject folderItem, std::uint32_t) {
    return GetNothing("getAttributeModificationDateXKZ", folderItem);
}
void setAttributeModificationDateXKZ(HostObject folderItem, std::uint32_t, HostObject) {
    SetNothing("setAttributeModificationDateXKZ", folderItem);
}
HostObject getAddedToDirectoryDateXKZ(HostObject folderItem) {
    return GetNothing("getAddedToDirectoryDateXKZ", folderItem);
}

// --- DateTime members
// ---------------------------------------------------------------------------------------

HostObject getModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getModificationDateTimeXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftLastWriteTime,
                   &FileTimeToHostDateTime);
}
void setModificationDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    // The same call as the Date setter's but for the traced name: HostDateToFileTime receives
    // values of both families.
    SetTime("setModificationDateTimeXKZ", folderItem, utc, value, Written::LastWrite);
}
HostObject getCreationDateTimeXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getCreationDateTimeXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftCreationTime,
                   &FileTimeToHostDateTime);
}
void setCreationDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    SetTime("setCreationDateTimeXKZ", folderItem, utc, value, Written::Creation);
}
HostObject getAccessDateTimeXKZ(HostObject folderItem, std::uint32_t utc) {
    return GetTime("getAccessDateTimeXKZ", folderItem, utc, &WIN32_FIND_DATAW::ftLastAccessTime,
                   &FileTimeToHostDateTime);
}
void setAccessDateTimeXKZ(HostObject folderItem, std::uint32_t utc, HostObject value) {
    SetTime("setAccessDateTimeXKZ", folderItem, utc, value, Written::LastAccess);
}
HostObject getBackupDateTimeXKZ(HostObject folderItem, std::uint32_t) {
    return GetNothing("getBackupDateTimeXKZ", folderItem);
}
void setBackupDateTimeXKZ(HostObject folderItem, std::uint32_t, HostObject) {
    SetNothing("setBackupDateTimeXKZ", folderItem);
}
HostObject getAttributeModificationDateTimeXKZ(HostObject folderItem, std::uint32_t) {
    return GetNothing("getAttributeModificationDateTimeXKZ", folderItem);
}
void setAttributeModificationDateTimeXKZ(HostObject folderItem, std::uint32_t, HostObject) {
    SetNothing("setAttributeModificationDateTimeXKZ", folderItem);
}
HostObject getAddedToDirectoryDateTimeXKZ(HostObject folderItem) {
    return GetNothing("getAddedToDirectoryDateTimeXKZ", folderItem);
}
