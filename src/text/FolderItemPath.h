// A FolderItem's path as zero-terminated UTF-16, for the length of one call: the holder keeps the item
// locked, asks the host for the path when it is first needed, and gives everything back on release.
#pragma once

#include <cstddef>

#include "hostapi/HostTypes.h"
#include "platform/Win32.h"

class FolderItemPath {
  public:
    // Locks a non-null FolderItem; a holder made on null never calls the host.
    explicit FolderItemPath(HostObject folderItem);
    FolderItemPath(const FolderItemPath&) = delete;
    FolderItemPath& operator=(const FolderItemPath&) = delete;
    ~FolderItemPath() { Release(); }

    // The path block (2n + 8 bytes for n units, zero-filled after the units), fetched on the first call and
    // kept; null when no path could be had (and fetched again on the next call). Callers may shorten the
    // path in place.
    WCHAR* Path();
    // The units of the path as fetched, before its first zero unit; 0 while there is none. A caller that
    // shortens the path counts it again (PathBlockLength).
    std::size_t FetchedLength() const { return length_; }
    // Unlocks the FolderItem and frees the path block; a second release does nothing.
    void Release();

  private:
    HostObject folderItem_ = nullptr;
    bool locked_ = false;  // the holder took a lock on the FolderItem and gives it back
    WCHAR* path_ = nullptr;
    std::size_t length_ = 0;
};

// A new path block for the FolderItem, owned by the caller, or null (also for a null FolderItem, without
// asking the host, and for a path with a zero unit inside the length the host gave, which names no item).
WCHAR* UTF16PathOfFolderItem(HostObject folderItem);
// The same, with the path's units before its terminator in `length` (0 without a block).
WCHAR* UTF16PathOfFolderItem(HostObject folderItem, std::size_t& length);

// The units of a path block before its first zero unit, also after the path was shortened in place. A path
// block ends in at least four zero units, so that it can be read four units at a time.
std::size_t PathBlockLength(const WCHAR* path);
