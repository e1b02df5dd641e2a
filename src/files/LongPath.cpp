#include "files/LongPath.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/PathForm.h"
#include "platform/ZeroedAlloc.h"
#include "platform/ZeroedBlock.h"

namespace {

constexpr WCHAR kExtendedLengthPrefix[] = {'\\', '\\', '?', '\\'};
constexpr WCHAR kExtendedUncPrefix[] = {'\\', '\\', '?', '\\', 'U', 'N', 'C', '\\'};
constexpr std::size_t kPrefixUnits = sizeof kExtendedLengthPrefix / sizeof(WCHAR);
constexpr std::size_t kUncPrefixUnits = sizeof kExtendedUncPrefix / sizeof(WCHAR);
// Zero units behind the text of a copy: it is terminated, and serves as a list of paths too.
constexpr std::size_t kTrailingZeroUnits = 4;

bool CarriesPrefix(const WCHAR* path, std::size_t length) {
    return length >= kPrefixUnits &&
           std::memcmp(path, kExtendedLengthPrefix, sizeof kExtendedLengthPrefix) == 0;
}

// "\\.\": the device namespace, which the extended-length prefix names too.
bool CarriesDevicePrefix(const WCHAR* path, std::size_t length) {
    return length >= 4 && path[0] == '\\' && path[1] == '\\' && path[2] == '.' && path[3] == '\\';
}

bool IsNetworkPath(const WCHAR* path, std::size_t length) {
    return length >= 2 && path[0] == '\\' && path[1] == '\\';
}

// A zero-filled block for `units` units of text and the zero units behind them; null when none can be had.
WCHAR* TextBlock(std::size_t units) {
    return static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(units + kTrailingZeroUnits)));
}

// Frees the extended-length copy when the call is over, whatever it returned.
class PathCopy {
  public:
    PathCopy(const WCHAR* path, WCHAR* copy) : copy_(copy), path_(copy_ ? copy_ : path) {}
    PathCopy(const PathCopy&) = delete;
    PathCopy& operator=(const PathCopy&) = delete;
    ~PathCopy() { ZeroedFree(copy_); }
    const WCHAR* path() const { return path_; }

  private:
    WCHAR* copy_;
    const WCHAR* path_;
};

}  // namespace

WCHAR* ExtendedLengthCopyOfWholePath(const WCHAR* wholePath) {
    const std::size_t length = std::char_traits<WCHAR>::length(wholePath);
    // What goes in front, and how many units of the whole path it stands for.
    const WCHAR* prefix = kExtendedLengthPrefix;
    std::size_t prefixUnits = kPrefixUnits;
    std::size_t replaced = 0;
    if (CarriesPrefix(wholePath, length)) {
        prefixUnits = 0;
    } else if (CarriesDevicePrefix(wholePath, length)) {
        replaced = 4;
    } else if (IsNetworkPath(wholePath, length)) {
        prefix = kExtendedUncPrefix;
        prefixUnits = kUncPrefixUnits;
        replaced = 2;
    }
    WCHAR* copy = TextBlock(prefixUnits + length - replaced);
    if (!copy) return nullptr;
    std::memcpy(copy, prefix, prefixUnits * sizeof(WCHAR));
    std::memcpy(copy + prefixUnits, wholePath + replaced, (length - replaced) * sizeof(WCHAR));
    return copy;
}

WCHAR* ExtendedLengthPathCopy(const WCHAR* path) {
    if (!path) return nullptr;
    return ExtendedLengthPathCopy(path, std::char_traits<WCHAR>::length(path));
}

WCHAR* ExtendedLengthPathCopy(const WCHAR* path, std::size_t length) {
    // The platform's own paths (on Windows there are none) have no length limit of this kind: the system
    // takes them as they stand.
    if (length <= kLongPathThreshold || CarriesPrefix(path, length) || !IsWindowsFormPath(path))
        return nullptr;
    // The units the whole path needs, its terminator included; then the whole path itself, which must fit
    // (the current folder may have changed in between).
    const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0) return nullptr;
    const ZeroedBlock<WCHAR> whole(TextBlock(needed));
    WCHAR* wholePath = whole.get();
    if (!wholePath) return nullptr;
    const DWORD written = GetFullPathNameW(path, needed, wholePath, nullptr);
    if (written == 0 || written >= needed) return nullptr;
    return ExtendedLengthCopyOfWholePath(wholePath);
}

HANDLE CreateFileLongPath(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    return CreateFileLongPath(path, path ? std::char_traits<WCHAR>::length(path) : 0, desiredAccess,
                              shareMode, security, creationDisposition, flagsAndAttributes, templateFile);
}

HANDLE CreateFileLongPath(LPCWSTR path, std::size_t length, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile) {
    const PathCopy open(path, path ? ExtendedLengthPathCopy(path, length) : nullptr);
    return CreateFileW(open.path(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

HANDLE FindFirstFileLongPath(LPCWSTR path, LPWIN32_FIND_DATAW data) {
    return FindFirstFileLongPath(path, path ? std::char_traits<WCHAR>::length(path) : 0, data);
}

HANDLE FindFirstFileLongPath(LPCWSTR path, std::size_t length, LPWIN32_FIND_DATAW data) {
    const PathCopy search(path, path ? ExtendedLengthPathCopy(path, length) : nullptr);
    return FindFirstFileW(search.path(), data);
}
