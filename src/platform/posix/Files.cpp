// File search, file handles and file times on the system's files. A handle names a slot of the stand-in's
// own and the slot's generation, so that a handle closed twice, closed with the wrong service or used after
// its close fails as it does on Windows instead of touching a descriptor that is gone; opening and closing
// one takes neither an allocation nor a lock.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/Win32.h"
#include "platform/posix/FileTimeTicks.h"
#include "platform/posix/Seams.h"
#include "platform/posix/SystemPath.h"
#include "platform/posix/Testing.h"

namespace {

static_assert(sizeof(HANDLE) == 8, "a handle value carries a 32-bit generation beside its slot");

constexpr DWORD kTooManyOpenFiles = 4;  // ERROR_TOO_MANY_OPEN_FILES

// A slot's state: the generation of its latest handle in the upper half, the flags below.
constexpr std::uint64_t kOpen = 1;
constexpr std::uint64_t kWriteAccess = 2;

std::uint64_t GenerationOf(std::uint64_t state) {
    return state >> 32;
}

// Slots by index: the first chunk in place, the others made when an index first reaches them and kept for
// the life of the program (a later handle may use them again).
class SlotTable {
  public:
    static constexpr std::size_t kSlotsPerChunk = 1024;
    static constexpr std::size_t kChunks = 1024;
    static constexpr std::size_t kSlots = kSlotsPerChunk * kChunks;

    constexpr SlotTable() : first_{}, chunks_{} {}

    // The slot at the index; null past the table, or when its chunk is not made (and `make` is false or
    // the memory for it is lacking).
    std::atomic<std::uint64_t>* At(std::size_t index, bool make) {
        if (index < kSlotsPerChunk) return &first_[index];
        if (index >= kSlots) return nullptr;
        std::atomic<std::atomic<std::uint64_t>*>& place = chunks_[index / kSlotsPerChunk];
        std::atomic<std::uint64_t>* chunk = place.load(std::memory_order_acquire);
        if (!chunk && make) {
            auto* fresh = new (std::nothrow) std::atomic<std::uint64_t>[kSlotsPerChunk]();
            if (!fresh) return nullptr;
            if (place.compare_exchange_strong(chunk, fresh, std::memory_order_acq_rel)) {
                chunk = fresh;
            } else {
                delete[] fresh;  // another thread made it first
            }
        }
        return chunk ? &chunk[index % kSlotsPerChunk] : nullptr;
    }

    // The slots open now, counted over the chunks made so far (for the test seam; no one else asks).
    long CountOpen() const {
        long open = 0;
        auto count = [&open](const std::atomic<std::uint64_t>* chunk) {
            for (std::size_t at = 0; at < kSlotsPerChunk; ++at)
                open += chunk[at].load(std::memory_order_acquire) & kOpen;
        };
        count(first_);
        for (std::size_t chunk = 1; chunk < kChunks; ++chunk) {
            if (const std::atomic<std::uint64_t>* made = chunks_[chunk].load(std::memory_order_acquire))
                count(made);
        }
        return open;
    }

  private:
    std::atomic<std::uint64_t> first_[kSlotsPerChunk];
    std::atomic<std::atomic<std::uint64_t>*> chunks_[kChunks];
};

// A file handle's slot is its descriptor's, which the system gives to no one else while it is open; a
// search holds no descriptor and takes the first free slot of its own table.
SlotTable fileSlots;
SlotTable searchSlots;

// Handle values: the kind in the low two bits (1 or 2, so that no handle is null or INVALID_HANDLE_VALUE),
// the slot's index above them, its generation in the upper half.
enum class HandleKind : std::uintptr_t { Search = 1, File = 2 };

HANDLE HandleOf(HandleKind kind, std::size_t index, std::uint64_t generation) {
    return reinterpret_cast<HANDLE>((generation << 32) | (static_cast<std::uintptr_t>(index) << 2) |
                                    static_cast<std::uintptr_t>(kind));
}

// What a handle value names: the slot and the state it has while the handle is open (the access flag left
// out), or no slot when the value is of another kind or names no slot that was ever made.
struct NamedSlot {
    std::atomic<std::uint64_t>* slot = nullptr;
    std::size_t index = 0;
    std::uint64_t openState = 0;
};

NamedSlot SlotNamedBy(HANDLE handle, HandleKind kind) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    NamedSlot named;
    if ((value & 3) != static_cast<std::uintptr_t>(kind)) return named;
    named.index = (value & 0xFFFFFFFFu) >> 2;
    named.openState = (value & ~std::uintptr_t{0xFFFFFFFFu}) | kOpen;
    named.slot = (kind == HandleKind::File ? fileSlots : searchSlots).At(named.index, false);
    return named;
}

// A file handle on the open descriptor, which it owns from now on; INVALID_HANDLE_VALUE (the descriptor
// closed) when the descriptor is past the table or its slot cannot be had.
HANDLE NewFileHandle(int fd, bool writeAccess) {
    std::atomic<std::uint64_t>* slot = fileSlots.At(static_cast<std::size_t>(fd), true);
    if (!slot) {
        close(fd);
        SetLastError(kTooManyOpenFiles);
        return INVALID_HANDLE_VALUE;
    }
    // The slot is free: its descriptor was closed, through CloseHandle or behind the stand-in's back.
    const std::uint64_t generation = (GenerationOf(slot->load(std::memory_order_relaxed)) + 1) & 0xFFFFFFFFu;
    slot->store((generation << 32) | kOpen | (writeAccess ? kWriteAccess : 0), std::memory_order_release);
    return HandleOf(HandleKind::File, static_cast<std::size_t>(fd), generation);
}

// A search handle in the first free slot; INVALID_HANDLE_VALUE when no slot can be had.
HANDLE NewSearchHandle() {
    for (std::size_t index = 0; index < SlotTable::kSlots; ++index) {
        std::atomic<std::uint64_t>* slot = searchSlots.At(index, true);
        if (!slot) break;
        std::uint64_t state = slot->load(std::memory_order_relaxed);
        if (state & kOpen) continue;
        const std::uint64_t generation = (GenerationOf(state) + 1) & 0xFFFFFFFFu;
        if (slot->compare_exchange_strong(state, (generation << 32) | kOpen, std::memory_order_acq_rel)) {
            return HandleOf(HandleKind::Search, index, generation);
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}

// Closes the handle's slot when the handle is open and of the kind: the slot keeps its generation, so that
// the same value closes nothing a second time. False otherwise, with ERROR_INVALID_HANDLE.
bool CloseSlot(HANDLE handle, HandleKind kind, std::size_t& index) {
    const NamedSlot named = SlotNamedBy(handle, kind);
    if (named.slot) {
        std::uint64_t state = named.slot->load(std::memory_order_acquire);
        while ((state & ~kWriteAccess) == named.openState) {
            if (named.slot->compare_exchange_weak(state, named.openState & ~kOpen,
                                                  std::memory_order_acq_rel)) {
                index = named.index;
                return true;
            }
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

std::atomic<long> findFileCalls{0};
std::atomic<long> createFileCalls{0};

thread_local DWORD lastError = ERROR_SUCCESS;

// Units of a name looked at one by one before a search for its start turns to larger steps: most names are
// shorter, and for them a unit-by-unit look back costs least.
constexpr std::size_t kShortName = 32;

// The unit that separates names as '/' does: '\\' in Windows form; '/' itself, once more, in POSIX form.
WCHAR SecondSeparator(PathForm form) {
    return form == PathForm::kWindows ? u'\\' : u'/';
}

// Where the last name of the first `end` units of a path begins: after its last separator, or at 0. Blocks of
// units are looked at whole on the way back, so that a long name costs little.
std::size_t NameStartInBlocks(const WCHAR* path, std::size_t end, PathForm form) {
    constexpr std::size_t kBlock = 32;
    const WCHAR backslash = SecondSeparator(form);
    std::size_t at = end;
    while (at > 0) {
        const std::size_t count = std::min(at, kBlock);
        const WCHAR* const block = path + at - count;
        unsigned separators = 0;
        for (std::size_t k = 0; k < count; ++k) separators |= (block[k] == u'/') | (block[k] == backslash);
        if (separators) break;
        at -= count;
    }
    while (at > 0 && path[at - 1] != u'/' && path[at - 1] != backslash) --at;
    return at;
}

// The same for a path of `length` units (any \\?\ in front included) and its spelling: the last kShortName
// units unit by unit; before those, where each unit was spelled as one byte (an ASCII path), in the
// spelling, where every separator is a '/' that the C library finds many bytes at a time, and otherwise in
// blocks of units.
std::size_t NameStart(const WCHAR* path, std::size_t length, std::size_t end, PathForm form,
                      const SystemPath& spelling) {
    const WCHAR backslash = SecondSeparator(form);
    std::size_t at = end;
    const std::size_t shortNameStop = end > kShortName ? end - kShortName : 0;
    while (at > shortNameStop && path[at - 1] != u'/' && path[at - 1] != backslash) --at;
    if (at > shortNameStop || at == 0) return at;
    const std::size_t prefix = LongPathPrefixLength(path, length);
    if (spelling.size() != length - prefix || at < prefix) return NameStartInBlocks(path, at, form);
    const char* const text = spelling.c_str();
    const void* const slash = memrchr(text, '/', at - prefix);
    // None: the name begins where the path does, after the prefix (whose last unit is a backslash).
    return slash ? prefix + static_cast<std::size_t>(static_cast<const char*>(slash) - text) + 1 : prefix;
}

// The failed handle, with the error as the last error.
HANDLE InvalidHandleWith(DWORD error) {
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

// A time in seconds and nanoseconds since 1970 as a file time. A time no file time with calendar fields can
// hold (before 1601, or from 2^63 ticks on, in the year 30828) is the first tick count without them, 2^63:
// FileTimeToSystemTime refuses it, where a near value would be read as a wrong date.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
    using file_time_ticks::kFirstInvalidTicks;
    using file_time_ticks::kSecondsFrom1601To1970;
    // The whole seconds since 1970 of the last time with calendar fields.
    constexpr std::int64_t kLastSecond = file_time_ticks::UnixSecondsOf(kFirstInvalidTicks);
    std::uint64_t ticks = kFirstInvalidTicks;
    if (seconds >= -kSecondsFrom1601To1970 && seconds <= kLastSecond) {
        ticks = file_time_ticks::TicksOfUnixSeconds(seconds) + static_cast<std::uint64_t>(nanoseconds / 100);
        // The last second is cut by 2^63 (at .4775808).
        if (ticks > kFirstInvalidTicks) ticks = kFirstInvalidTicks;
    }
    return file_time_ticks::FileTimeOf(ticks);
}

// A file time as seconds and nanoseconds since 1970; false for one that does not fit a system time.
bool UnixFromFileTime(const FILETIME& fileTime, long long& seconds, long& nanoseconds) {
    const std::uint64_t ticks = file_time_ticks::TicksOf(fileTime);
    if (ticks >= file_time_ticks::kFirstInvalidTicks) return false;
    seconds = static_cast<long long>(file_time_ticks::UnixSecondsOf(ticks));
    nanoseconds = static_cast<long>(ticks % file_time_ticks::kTicksPerSecond * 100);
    return true;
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

// Whether the caller may write the regular file, as an open for writing would find: root always, the owner
// by the owner's write bit (which an access list gives the owner too), anyone else as the system says. Told
// from the status already read where it can be, as a look at the permissions costs a sixth of a setter's
// time. A file the system refuses for another reason (a read-only file system, an immutable file) is refused
// when its times are written, with the same error.
DWORD WriteError(int fd, const struct stat& entry) {
    const uid_t user = geteuid();
    if (user == 0) return 0;
    if (entry.st_uid == user) return (entry.st_mode & S_IWUSR) ? 0 : ERROR_ACCESS_DENIED;
    return faccessat(fd, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0 ? 0 : WindowsErrorFromErrno(errno);
}

// Why an item cannot be opened with the access asked for, through its path-only descriptor; 0 when it can.
// Only regular files and folders are opened, a folder only with backup semantics.
DWORD OpenError(int fd, const struct stat& entry, bool wantsRead, bool wantsWrite, DWORD flagsAndAttributes) {
    const bool isFolder = S_ISDIR(entry.st_mode);
    if (isFolder && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) return ERROR_ACCESS_DENIED;
    if (!isFolder && !S_ISREG(entry.st_mode)) return ERROR_ACCESS_DENIED;  // a device, FIFO or socket
    if (wantsWrite && IsReadOnlyFile(entry.st_mode)) return ERROR_ACCESS_DENIED;
    if (wantsRead && faccessat(fd, "", R_OK, AT_EMPTY_PATH | AT_EACCESS) != 0)
        return WindowsErrorFromErrno(errno);
    if (!wantsWrite) return 0;
    // A folder's write permission decides, as on Windows.
    if (isFolder) {
        return faccessat(fd, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0 ? 0 : WindowsErrorFromErrno(errno);
    }
    return WriteError(fd, entry);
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

// Times every common Linux file system stores, written without a look: FAT's range begins in 1980 (in local
// time, so a day later here), ext4's with small inodes and XFS's without big timestamps end in 2038.
constexpr long long kFirstCommonSecond = 315619200;    // 1980-01-02 00:00:00 UTC
constexpr long long kEndOfCommonSeconds = 2145916800;  // 2038-01-01 00:00:00 UTC
constexpr long kNanosecondsPerSecond = 1000000000;
constexpr long long kSecondsPerDay = 86400;
constexpr long kExfatSuperMagic = 0x2011BAB0;

bool IsOutsideCommonRange(const struct timespec& time) {
    return time.tv_nsec != UTIME_OMIT &&
           (time.tv_sec < kFirstCommonSecond || time.tv_sec >= kEndOfCommonSeconds);
}

// The coarsest rounding the file system makes of an access or a write time, in nanoseconds: FAT keeps the
// date of the last access only and a write time to 2 seconds, exFAT an access time to 2 seconds; others
// round to a second at most.
long long RoundingOf(int fd, bool accessTime) {
    if (Seams.timesStoredAsFat.load(std::memory_order_relaxed))
        return (accessTime ? kSecondsPerDay : 2) * kNanosecondsPerSecond;
    struct statfs fileSystem;
    if (fstatfs(fd, &fileSystem) == 0) {
        if (fileSystem.f_type == MSDOS_SUPER_MAGIC)
            return (accessTime ? kSecondsPerDay : 2) * kNanosecondsPerSecond;
        if (fileSystem.f_type == kExfatSuperMagic && accessTime) return 2 * kNanosecondsPerSecond;
    }
    return kNanosecondsPerSecond;
}

// Whether the file system kept the time asked for (an omitted one always): exactly, or rounded down within
// its resolution. A time it cannot store is clamped to the end of its range instead, further away.
bool KeptAsAsked(int fd, const struct timespec& asked, const struct timespec& stored, bool accessTime) {
    if (asked.tv_nsec == UTIME_OMIT) return true;
    if (stored.tv_sec == asked.tv_sec && stored.tv_nsec == asked.tv_nsec) return true;
    // In whole seconds first: the distance to the end of a range can pass a count of nanoseconds.
    const long long rounding = RoundingOf(fd, accessTime);
    if (stored.tv_sec > asked.tv_sec || stored.tv_sec < asked.tv_sec - rounding / kNanosecondsPerSecond) {
        return false;
    }
    const long long below =
        (asked.tv_sec - stored.tv_sec) * kNanosecondsPerSecond + asked.tv_nsec - stored.tv_nsec;
    return below > 0 && below < rounding;
}

// What a test's FAT-like file system keeps of a time: clamped to FAT's range (1980-01-01 to
// 2107-12-31 23:59:58, read here in UTC) and rounded down, an access time to its day, a write time to 2 s.
struct timespec StoredAsFat(const struct timespec& time, bool accessTime) {
    constexpr long long kFirstFatSecond = 315532800;
    constexpr long long kLastFatSecond = 4354819198;
    if (time.tv_nsec == UTIME_OMIT) return time;
    long long seconds = time.tv_sec;
    if (seconds < kFirstFatSecond) seconds = kFirstFatSecond;
    if (seconds > kLastFatSecond) seconds = kLastFatSecond;
    const long long step = accessTime ? kSecondsPerDay : 2;
    struct timespec stored;
    stored.tv_sec = static_cast<time_t>(seconds - seconds % step);
    stored.tv_nsec = 0;
    return stored;
}

// utimensat, or what a FAT-like file system of a test would store of the times.
int StoreTimes(int fd, const struct timespec (&times)[2]) {
    if (!Seams.timesStoredAsFat.load(std::memory_order_relaxed))
        return utimensat(fd, "", times, AT_EMPTY_PATH);
    const struct timespec stored[2] = {StoredAsFat(times[0], true), StoredAsFat(times[1], false)};
    return utimensat(fd, "", stored, AT_EMPTY_PATH);
}

// Writes the times through the path-only descriptor. Linux clamps a time the file system cannot store to
// the end of its range without a word; such a time is written nowhere: the file gets back the times it had,
// to the nanosecond, and the call fails with ERROR_INVALID_PARAMETER. 0 or the error.
DWORD WriteTimes(int fd, const struct timespec (&times)[2]) {
    if (!IsOutsideCommonRange(times[0]) && !IsOutsideCommonRange(times[1])) {
        return StoreTimes(fd, times) == 0 ? 0 : WindowsErrorFromErrno(errno);
    }
    struct stat before;
    struct stat after;
    if (fstat(fd, &before) != 0 || StoreTimes(fd, times) != 0) return WindowsErrorFromErrno(errno);
    if (fstat(fd, &after) == 0 && KeptAsAsked(fd, times[0], after.st_atim, true) &&
        KeptAsAsked(fd, times[1], after.st_mtim, false)) {
        return 0;
    }
    const struct timespec old[2] = {before.st_atim, before.st_mtim};
    utimensat(fd, "", old, AT_EMPTY_PATH);
    return ERROR_INVALID_PARAMETER;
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
    if (Seams.recordingFileCalls.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(Seams.mutex);
        NoteUnits(Seams.lastFindFilePath, path);
    }
    if (!path || !data) return InvalidHandleWith(ERROR_INVALID_PARAMETER);

    // Spelled first, its units counted on the way; a spelling error is told after the name's own.
    SystemPath systemPath;
    std::size_t length = 0;
    const DWORD spellingError = systemPath.SpellCounting(path, length);
    const PathForm form = FormOf(path, length);
    // A POSIX folder path may end in '/', which the system checks; in Windows form a path that ends in a
    // separator names no entry (on Windows it asks for an empty name).
    std::size_t nameEnd = length;
    if (form == PathForm::kPosix) {
        while (nameEnd > 1 && path[nameEnd - 1] == u'/') --nameEnd;
    }
    // The entry's own name: the units after the last separator.
    const std::size_t nameStart = NameStart(path, length, nameEnd, form, systemPath);
    if (nameStart == nameEnd) return InvalidHandleWith(ERROR_FILE_NOT_FOUND);
    const WCHAR* const name = path + nameStart;
    const std::size_t nameLength = nameEnd - nameStart;
    // An exact name: in a POSIX path '*' and '?' are characters of it, as the open reads them. In Windows
    // form they ask for a pattern, which would find another item than the one named: none is found.
    if (form == PathForm::kWindows) {
        unsigned pattern = 0;  // looked for in the whole name at once
        for (std::size_t at = 0; at < nameLength; ++at) pattern |= (name[at] == u'*') | (name[at] == u'?');
        if (pattern) return InvalidHandleWith(ERROR_INVALID_NAME);
    }

    if (spellingError) return InvalidHandleWith(spellingError);
    struct statx entry;
    if (statx(AT_FDCWD, systemPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &entry) != 0) {
        return InvalidHandleWith(WindowsErrorFromErrno(errno));
    }

    std::memset(data, 0, sizeof *data);
    if (S_ISDIR(entry.stx_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyFile(entry.stx_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (data->dwFileAttributes == 0) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;

    data->ftLastWriteTime = FileTimeOf(entry.stx_mtime);
    data->ftLastAccessTime = FileTimeOf(entry.stx_atime);
    if ((entry.stx_mask & STATX_BTIME) && !Seams.birthTimesHidden.load(std::memory_order_relaxed)) {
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
    std::memcpy(data->cFileName, name, std::min<std::size_t>(nameLength, MAX_PATH - 1) * sizeof(WCHAR));

    HANDLE search = NewSearchHandle();
    if (search != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return search;
}

BOOL FindClose(HANDLE search) {
    std::size_t index = 0;
    return CloseSlot(search, HandleKind::Search, index) ? TRUE : FALSE;
}

HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    createFileCalls.fetch_add(1, std::memory_order_relaxed);
    if (Seams.recordingFileCalls.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(Seams.mutex);
        posix_testing::CreateFileCall& call = Seams.lastCreateFileCall;
        NoteUnits(call.path, path);
        call.nullPath = path == nullptr;
        call.desiredAccess = desiredAccess;
        call.shareMode = shareMode;
        call.creationDisposition = creationDisposition;
        call.flagsAndAttributes = flagsAndAttributes;
        call.security = security;
        call.templateFile = templateFile;
    }
    if (!path) return InvalidHandleWith(ERROR_PATH_NOT_FOUND);
    if (creationDisposition != OPEN_EXISTING) return InvalidHandleWith(ERROR_INVALID_PARAMETER);

    SystemPath systemPath;
    if (const DWORD error = systemPath.Spell(path)) return InvalidHandleWith(error);
    if (systemPath.empty()) return InvalidHandleWith(ERROR_PATH_NOT_FOUND);
    const bool wantsWrite = (desiredAccess & GENERIC_WRITE) != 0;
    const bool wantsRead = (desiredAccess & GENERIC_READ) != 0;
    // The handle keeps a path-only descriptor, which reaches the item without opening it: a device, FIFO or
    // socket is told by its type before anything can act on it, and the type and permissions looked at are
    // those of the very item the handle then names, whatever takes its name meanwhile. The times are written
    // through it too; a write to the item's content is not offered.
    const int fd = open(systemPath.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return InvalidHandleWith(WindowsErrorFromErrno(errno));
    struct stat entry;
    const DWORD error = fstat(fd, &entry) != 0
                            ? WindowsErrorFromErrno(errno)
                            : OpenError(fd, entry, wantsRead, wantsWrite, flagsAndAttributes);
    if (error) {
        close(fd);
        return InvalidHandleWith(error);
    }

    HANDLE file = NewFileHandle(fd, wantsWrite);
    if (file != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return file;
}

BOOL CloseHandle(HANDLE handle) {
    std::size_t fd = 0;
    if (!CloseSlot(handle, HandleKind::File, fd)) return FALSE;
    close(static_cast<int>(fd));
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
    // The state is read once: closing a handle that another thread is still using is the caller's fault, as
    // on Windows.
    const NamedSlot named = SlotNamedBy(file, HandleKind::File);
    const std::uint64_t state = named.slot ? named.slot->load(std::memory_order_acquire) : 0;
    if (!named.slot || (state & ~kWriteAccess) != named.openState) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(state & kWriteAccess)) {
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
    if (const DWORD error = WriteTimes(static_cast<int>(named.index), times)) {
        SetLastError(error);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace posix_testing {
long OpenHandles() {
    return fileSlots.CountOpen() + searchSlots.CountOpen();
}
long FindFirstFileCalls() {
    return findFileCalls.load();
}
long CreateFileCalls() {
    return createFileCalls.load();
}
}  // namespace posix_testing
