#include "files/LongPath.h"

#include <cstdint>
#include <cstring>

#include "platform/ZeroedAlloc.h"

namespace {

constexpr WCHAR kExtendedLengthPrefix[4] = {0x5C, 0x5C, 0x3F, 0x5C};  // \\?\ .

bool CarriesPrefix(const WCHAR* path) {
    return std::memcmp(path, kExtendedLengthPrefix, sizeof kExtendedLengthPrefix) == 0;
}

// Frees the prefixed copy when the call is over, whatever it returned.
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

WCHAR* ExtendedLengthPathCopy(const WCHAR* path) {
    if (!path) return nullptr;
    std::size_t length = 0;
    while (path[length]) ++length;
    return ExtendedLengthPathCopy(path, length);
}

WCHAR* ExtendedLengthPathCopy(const WCHAR* path, std::size_t length) {
    // Only a long path is tested for the prefix, so its first four units exist.
    if (length <= kLongPathThreshold || CarriesPrefix(path)) return nullptr;
    auto* copy = static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(length) + 16));
    if (!copy) return nullptr;
    std::memcpy(copy, kExtendedLengthPrefix, sizeof kExtendedLengthPrefix);
    std::memcpy(copy + 4, path, length * sizeof(WCHAR));
    return copy;
}

HANDLE CreateFileLongPath(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    const PathCopy open(path, ExtendedLengthPathCopy(path));
    return CreateFileW(open.path(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

HANDLE CreateFileLongPath(LPCWSTR path, std::size_t length, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile) {
    const PathCopy open(path, path ? ExtendedLengthPathCopy(path, length) : nullptr);
    return CreateFileW(open.path(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

HANDLE FindFirstFileLongPath(LPCWSTR path, std::size_t length, LPWIN32_FIND_DATAW data) {
    const PathCopy search(path, path ? ExtendedLengthPathCopy(path, length) : nullptr);
    return FindFirstFileW(search.path(), data);
}
