#include "text/FolderItemPath.h"

#include <cstdint>
#include <cstring>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostRefGuard.h"
#include "platform/ZeroedAlloc.h"
#include "text/HostTextView.h"

FolderItemPath::FolderItemPath(HostObject folderItem) : folderItem_(folderItem) {
    locked_ = LockHostObject(folderItem_);
}

WCHAR* FolderItemPath::Path() {
    if (!path_ && folderItem_) path_ = UTF16PathOfFolderItem(folderItem_, length_);
    return path_;
}

void FolderItemPath::Release() {
    if (folderItem_ && locked_) REALUnlockObject(folderItem_);
    folderItem_ = nullptr;
    locked_ = false;
    ZeroedFree(path_);
    path_ = nullptr;
    length_ = 0;
}

WCHAR* UTF16PathOfFolderItem(HostObject folderItem) {
    std::size_t length = 0;
    return UTF16PathOfFolderItem(folderItem, length);
}

WCHAR* UTF16PathOfFolderItem(HostObject folderItem, std::size_t& length) {
    length = 0;
    if (!folderItem) return nullptr;
    HostString path = REALpathFromFolderItem(folderItem);
    HostRefGuard pathGuard(&path);  // given back after the copy, also when it unwinds
    std::int32_t hostLength = 0;
    WCHAR* units = HostStringToUTF16(path, hostLength);
    if (!units) return nullptr;
    // The host's length is the path's: read up to a zero unit inside it, the path would name another item.
    if (PathBlockLength(units) != static_cast<std::size_t>(hostLength)) {
        if (DebugFlag) DebugLogMessage("path holds a NUL");
        ZeroedFree(units);
        return nullptr;
    }
    length = static_cast<std::size_t>(hostLength);
    return units;
}

std::size_t PathBlockLength(const WCHAR* path) {
    // Four units in one word; a word holds a zero unit when one of its units, less one, borrows from the top.
    constexpr std::uint64_t kLowBits = 0x0001000100010001;
    constexpr std::uint64_t kHighBits = 0x8000800080008000;
    std::size_t length = 0;
    for (;; length += 4) {
        std::uint64_t word;
        std::memcpy(&word, path + length, sizeof word);
        if ((word - kLowBits) & ~word & kHighBits) break;
    }
    while (path[length]) ++length;
    return length;
}
