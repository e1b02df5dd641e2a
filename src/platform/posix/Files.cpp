// File search, file handles and file times on the system's files. A handle is a small record of the
// stand-in's own, registered while it is open, so that a handle closed twice or closed with the wrong service
// fails as it does on Windows instead of touching memory or a descriptor that is gone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/Win32.h"
#include "platform/posix/SystemPath.h"
#include "platform/posix/Testing.h"

namespace {

enum class HandleKind { Search, File };

struct StandInHandle {
    HandleKind kind;
    int fd;            // File only
    bool writeAccess;  // File only
};

std::mutex registryMutex;
std::unordered_set<StandInHandle*>& Registry() {
    static std::unordered_set<StandInHandle*> registry;
    return registry;
}

// The test records of the calls, kept only while a test asks for them.
std::atomic<bool> recordingCalls{false};
std::atomic<long> findFileCalls{0};
std::atomic<long> createFileCalls{0};
std::mutex callsMutex;
std::u16string lastFindFilePath;
posix_testing::CreateFileCall lastCreateFileCall;

thread_local DWORD lastError = ERROR_SUCCESS;

HANDLE Register(StandInHandle* handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry().insert(handle);
    return handle;
}

// Takes the handle out of the registry when it is open and of the kind; null otherwise.
StandInHandle* Unregister(HANDLE handle, HandleKind kind) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto* record = static_cast<StandInHandle*>(handle);
    auto found = Registry().find(record);
    if (found == Registry().end() || record->kind != kind) return nullptr;
    Registry().erase(found);
    return record;
}

// The open file handle's record, or null. The record stays valid while its caller uses it: closing a handle
// that another thread is still using is the caller's fault, as on Windows.
StandInHandle* OpenFile(HANDLE handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto* record = static_cast<StandInHandle*>(handle);
    auto found = Registry().find(record);
    return found != Registry().end() && record->kind == HandleKind::File ? record : nullptr;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Copies the units into the string's own storage, which is kept from call to call: noting what a service
// was given costs no allocation once the storage is large enough.
void NoteUnits(std::u16string& note, const WCHAR* text) {
    if (text)
        note.assign(text);
    else
        note.clear();
}

// Read-only in the Windows sense: nobody may write the file (root included, as the attribute binds an
// administrator too). Folders carry no such attribute.
bool IsReadOnlyFile(mode_t mode) {
    return !S_ISDIR(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FILETIME FileTimeOf(const struct statx_timestamp& stamp) {
    return FileTimeFromUnix(stamp.tv_sec, static_cast<long>(stamp.tv_nsec));
}

bool Earlier(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Null, zero and the hold value leave a time as it is.
bool LeavesUnchanged(const FILETIME* time) {
    return !time || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0) ||
           (time->dwLowDateTime == 0xFFFFFFFF && time->dwHighDateTime == 0xFFFFFFFF);
}

bool ToTimespec(const FILETIME* time, struct timespec& unixTime) {
    if (LeavesUnchanged(time)) {
        unixTime.tv_sec = 0;
        unixTime.tv_nsec = UTIME_OMIT;
        return true;
    }
    long long seconds = 0;
    long nanoseconds = 0;
    if (!UnixFromFileTime(*time, seconds, nanoseconds)) return false;
    unixTime.tv_sec = static_cast<time_t>(seconds);
    unixTime.tv_nsec = nanoseconds;
    return true;
}

}  // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

HANDLE FindFirstFileW(LPCWSTR path, LPWIN32_FIND_DATAW data) {
    findFileCalls.fetch_add(1, std::memory_order_relaxed);
    if (recordingCalls.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(callsMutex);
        NoteUnits(lastFindFilePath, path);
    }
    if (!path || !data) return Fail(ERROR_INVALID_PARAMETER);

    // The entry's own name: the units after the last separator.
    const WCHAR* name = path;
    const WCHAR* end = path;
    for (; *end; ++end) {
        if (*end == u'\\' || *end == u'/') name = end + 1;
    }
    // An empty path, or one that ends in a separator, names no entry (on Windows it asks for an empty name).
    if (*name == 0) return Fail(ERROR_FILE_NOT_FOUND);
    for (const WCHAR* p = name; *p; ++p) {
        if (*p == u'*' || *p == u'?') return Fail(ERROR_INVALID_NAME);  // exact names only
    }

    SystemPath systemPath;
    if (const DWORD error = systemPath.Spell(path, static_cast<std::size_t>(end - path))) return Fail(error);
    struct statx entry;
    if (statx(AT_FDCWD, systemPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &entry) != 0) {
        return Fail(WindowsErrorFromErrno(errno));
    }

    std::memset(data, 0, sizeof *data);
    if (S_ISDIR(entry.stx_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyFile(entry.stx_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (data->dwFileAttributes == 0) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;

    data->ftLastWriteTime = FileTimeOf(entry.stx_mtime);
    data->ftLastAccessTime = FileTimeOf(entry.stx_atime);
    if (entry.stx_mask & STATX_BTIME) {
        data->ftCreationTime = FileTimeOf(entry.stx_btime);
    } else {
        // No birth time on this file system: the earlier of the change and write times, as Wine reports.
        data->ftCreationTime =
            FileTimeOf(Earlier(entry.stx_ctime, entry.stx_mtime) ? entry.stx_ctime : entry.stx_mtime);
    }
    if (!S_ISDIR(entry.stx_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(entry.stx_size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(entry.stx_size);
    }
    std::size_t length = 0;
    while (name[length] && length < MAX_PATH - 1) {
        data->cFileName[length] = name[length];
        ++length;
    }

    SetLastError(ERROR_SUCCESS);
    return Register(new StandInHandle{HandleKind::Search, -1, false});
}

BOOL FindClose(HANDLE search) {
    StandInHandle* record = Unregister(search, HandleKind::Search);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete record;
    return TRUE;
}

HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    createFileCalls.fetch_add(1, std::memory_order_relaxed);
    if (recordingCalls.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(callsMutex);
        NoteUnits(lastCreateFileCall.path, path);
        lastCreateFileCall.nullPath = path == nullptr;
        lastCreateFileCall.desiredAccess = desiredAccess;
        lastCreateFileCall.shareMode = shareMode;
        lastCreateFileCall.creationDisposition = creationDisposition;
        lastCreateFileCall.flagsAndAttributes = flagsAndAttributes;
        lastCreateFileCall.security = security;
        lastCreateFileCall.templateFile = templateFile;
    }
    if (!path) return Fail(ERROR_PATH_NOT_FOUND);
    if (creationDisposition != OPEN_EXISTING) return Fail(ERROR_INVALID_PARAMETER);

    SystemPath systemPath;
    if (const DWORD error = systemPath.Spell(path)) return Fail(error);
    if (systemPath.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    const bool wantsWrite = (desiredAccess & GENERIC_WRITE) != 0;
    const bool wantsRead = (desiredAccess & GENERIC_READ) != 0;
    // Opened first and looked at through the descriptor: one walk of the path. An open for writing tells a
    // folder by refusing it; an open for reading reaches a folder too, which the look then tells.
    const int mode = wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    int fd = open(systemPath.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno != EISDIR) return Fail(WindowsErrorFromErrno(errno));
    bool isFolder = fd < 0;
    if (fd >= 0) {
        struct stat entry;
        if (fstat(fd, &entry) != 0) {
            const int error = errno;
            close(fd);
            return Fail(WindowsErrorFromErrno(error));
        }
        isFolder = S_ISDIR(entry.st_mode);
        if (wantsWrite && IsReadOnlyFile(entry.st_mode)) {
            close(fd);
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    if (isFolder) {
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
            if (fd >= 0) close(fd);
            return Fail(ERROR_ACCESS_DENIED);
        }
        // A folder cannot be opened for writing here; its write permission decides, as on Windows.
        if (wantsWrite && access(systemPath.c_str(), W_OK) != 0) return Fail(WindowsErrorFromErrno(errno));
        if (fd < 0) fd = open(systemPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Fail(WindowsErrorFromErrno(errno));
    }

    SetLastError(ERROR_SUCCESS);
    return Register(new StandInHandle{HandleKind::File, fd, wantsWrite});
}

BOOL CloseHandle(HANDLE handle) {
    StandInHandle* record = Unregister(handle, HandleKind::File);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close(record->fd);
    delete record;
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
    StandInHandle* record = OpenFile(file);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!record->writeAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The system keeps a birth time but offers no way to set it.
    if (!LeavesUnchanged(creationTime)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The hold value also keeps later writes through the handle from changing a time on Windows; nothing is
    // ever written through a stand-in handle, so leaving the time alone is all there is to do here.
    struct timespec times[2];
    if (!ToTimespec(lastAccessTime, times[0]) || !ToTimespec(lastWriteTime, times[1])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (futimens(record->fd, times) != 0) {
        SetLastError(WindowsErrorFromErrno(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace posix_testing {
long OpenHandles() {
    std::lock_guard<std::mutex> lock(registryMutex);
    return static_cast<long>(Registry().size());
}
void RecordFileServiceCalls(bool record) {
    std::lock_guard<std::mutex> lock(callsMutex);
    recordingCalls = record;
    lastFindFilePath.clear();
    lastCreateFileCall = CreateFileCall{};
}
long FindFirstFileCalls() {
    return findFileCalls.load();
}
std::u16string LastFindFilePath() {
    std::lock_guard<std::mutex> lock(callsMutex);
    return lastFindFilePath;
}
long CreateFileCalls() {
    return createFileCalls.load();
}
CreateFileCall LastCreateFileCall() {
    std::lock_guard<std::mutex> lock(callsMutex);
    return lastCreateFileCall;
}
}  // namespace posix_testing
