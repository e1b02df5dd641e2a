#include "text/FolderItemPath.h"

#include <cstdint>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostRefGuard.h"
#include "platform/ZeroedAlloc.h"
#include "text/HostTextView.h"

FolderItemPath::FolderItemPath(HostObject folderItem) : folderItem_(folderItem) {
    locked_ = LockHostObject(folderItem_);
}

WCHAR* FolderItemPath::Path() {
    if (!path_ && folderItem_) path_ = UTF16PathOfFolderItem(folderItem_);
    return path_;
}

void FolderItemPath::Release() {
    if (folderItem_ && locked_) REALUnlockObject(folderItem_);
    folderItem_ = nullptr;
    locked_ = false;
    ZeroedFree(path_);
    path_ = nullptr;
}

WCHAR* UTF16PathOfFolderItem(HostObject folderItem) {
    if (!folderItem) return nullptr;
    HostString path = REALpathFromFolderItem(folderItem);
    HostRefGuard pathGuard(&path);  // given back after the copy, also when it unwinds
    std::int32_t length = 0;
    WCHAR* units = HostStringToUTF16(path, length);
    // The host's length is the path's: read up to a zero unit inside it, the path would name another item.
    for (std::int32_t at = 0; units && at < length; ++at) {
        if (units[at] != 0) continue;
        if (DebugFlag) DebugLogMessage("path holds a NUL");
        ZeroedFree(units);
        return nullptr;
    }
    return units;
}
