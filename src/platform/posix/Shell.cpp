// Shell file operations: FO_RENAME of the first entry of each list, on the system's rename that never
// replaces (so that a taken name is found without a race), with the shell's rename on collision and its
// name-mapping object. Where the file system has no such rename, a file moves by a hard link and a folder
// onto a name reserved first, so that a rename never replaces anything there either; those moves are
// serialised per folder among the processes using this library, and one that cannot be finished is taken
// back. Paths are spelled in place and the log for tests is kept only while a test asks for it, so that an
// operation allocates nothing but the name-mapping object it hands out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NameMappingObject.h"
#include "platform/Win32.h"
#include "platform/posix/Seams.h"
#include "platform/posix/SystemPath.h"
#include "platform/posix/Testing.h"

namespace {

// The highest k tried in "stem (k).ext" before giving up.
constexpr long kMaxCollisionNumber = 100000;

std::mutex shellMutex;  // guards the list below
// The objects handed out and not yet given back; the list keeps its storage, so that it grows only when
// more objects are out at once than ever before.
std::vector<void*> liveMappings;

// The units of a text, not terminated: where they start and how many.
struct UnitSpan {
    const WCHAR* data = nullptr;
    std::size_t size = 0;
};

UnitSpan FirstEntry(PCZZWSTR list) {
    UnitSpan entry{list, 0};
    if (list) {
        while (list[entry.size]) ++entry.size;
    }
    return entry;
}

// A path without separators at its end (a root stays as it is).
UnitSpan WithoutTrailingSeparators(UnitSpan path) {
    const PathForm form = FormOf(path.data, path.size);
    while (path.size > 1 && IsSeparator(form, path.data[path.size - 1])) --path.size;
    return path;
}

// What a test armed to run just before an operation's first system call that moves its item: run once, then
// gone, so that the names an operation tries after the first do not run it again.
void RunBeforeMove(std::function<void()>& beforeMove) {
    if (!beforeMove) return;
    const std::function<void()> action = std::move(beforeMove);
    beforeMove = nullptr;
    action();
}

// --- Moves without the system's no-replace rename ---------------------------------------------------------

// An errno value, of a type of its own so that it never meets a Windows code: the moves below take it from
// errno on the line of the system call that failed, and WindowsCodeOfMove translates it, once, for the
// operation's result.
enum class SystemError : int {};
constexpr SystemError kNoError{};
constexpr SystemError Errno(int value) {
    return static_cast<SystemError>(value);
}
SystemError LastSystemError() {
    return Errno(errno);
}
// Not an errno: no private name could be made, every one tried being taken.
constexpr SystemError kNoPrivateName = Errno(-1);
// A taken private name is someone's guess, not chance (64 random bits): a few more are tried, then none.
constexpr int kPrivateNameTries = 16;
// ".filetime-" and 16 hexadecimal digits: whatever the item's name, the name limit of any file system
// takes it.
constexpr char kPrivateNamePrefix[] = ".filetime-";
constexpr std::size_t kPrivateNameLength = sizeof kPrivateNamePrefix - 1 + 16;

// The Windows code for the error of a failed move; a move the file system does not offer is "not supported".
int WindowsCodeOfMove(SystemError error) {
    if (error == kNoPrivateName) return ERROR_CANNOT_MAKE;
    if (error == Errno(EOPNOTSUPP) || error == Errno(ENOTSUP)) return ERROR_NOT_SUPPORTED;
    return static_cast<int>(WindowsErrorFromErrno(static_cast<int>(error)));
}

bool SameItem(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The system's no-replace rename; where a test pretends the file system has none, the answer it gives there.
int NoReplaceRename(const char* from, const char* to) {
    if (Seams.noReplaceRenameMissing.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

void RunBetweenFallbackSteps() {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(Seams.mutex);
        action = std::move(Seams.betweenFallbackSteps);
        Seams.betweenFallbackSteps = nullptr;
    }
    if (action) action();
}

// The folder part of a path as the system spells it: "/" for a name at the root, "." for a bare name.
std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string_view TextOf(const SystemPath& path) {
    return std::string_view(path.c_str(), path.size());
}

// 64 bits nobody can guess (or the ones a test chose); false when the system has none to give.
bool PrivateNameNumber(std::uint64_t& number) {
    std::function<std::uint64_t()> chosen;
    {
        std::lock_guard<std::mutex> lock(Seams.mutex);
        chosen = Seams.privateNameNumbers;
    }
    if (chosen) {
        number = chosen();
        return true;
    }
    ssize_t got = 0;
    do {
        got = getrandom(&number, sizeof number, 0);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof number);
}

void SpellPrivateName(std::uint64_t number, char (&name)[kPrivateNameLength + 1]) {
    std::snprintf(name, sizeof name, "%s%016llx", kPrivateNamePrefix,
                  static_cast<unsigned long long>(number));
}

// A folder of the stand-in's own beside the path, made afresh (mkdir refuses a taken name) and open to its
// owner only, so that what is put in it stays the stand-in's; another name is tried when one is taken. 0, or
// the error of the failure (kNoPrivateName when every name tried was taken).
SystemError MakePrivateFolderBeside(const char* path, SystemPath& made) {
    for (int attempt = 0; attempt < kPrivateNameTries; ++attempt) {
        std::uint64_t number = 0;
        if (!PrivateNameNumber(number)) return errno != 0 ? LastSystemError() : Errno(EAGAIN);
        char name[kPrivateNameLength + 1];
        SpellPrivateName(number, name);
        if (made.Join({FolderOf(path), "/", name}) != 0) return Errno(ENAMETOOLONG);
        if (mkdir(made.c_str(), S_IRWXU) == 0) return kNoError;
        if (errno != EEXIST) return LastSystemError();
    }
    return kNoPrivateName;
}

SystemError MoveWithoutNoReplaceRename(const char* from, const char* to);

// Takes the name away from the item, never from another item that has taken it meanwhile: whatever the name
// names is first moved into a private folder beside it, where nobody else can reach it, and then removed if
// it is the item, or else put back. kNoError, or the error of the failure (ENOENT when the name no longer
// names the item, kNoPrivateName when no private folder could be made).
SystemError RemoveNameOf(const char* path, const struct stat& item) {
    SystemPath privateFolder;
    if (const SystemError error = MakePrivateFolderBeside(path, privateFolder); error != kNoError)
        return error;
    SystemPath grabbed;
    SystemError error = grabbed.Join({TextOf(privateFolder), "/x"}) != 0 ? Errno(ENAMETOOLONG) : kNoError;
    if (error == kNoError && std::rename(path, grabbed.c_str()) != 0) {
        error = LastSystemError();
    } else if (error == kNoError) {
        struct stat there;
        const bool same = lstat(grabbed.c_str(), &there) == 0 && SameItem(there, item);
        if (!same || unlink(grabbed.c_str()) != 0) {
            error = same ? LastSystemError() : Errno(ENOENT);
            // Another item (or the item, when its name cannot go) goes back without replacing anything; were
            // the name taken again meanwhile, it stays in the private folder, which then stays too.
            MoveWithoutNoReplaceRename(grabbed.c_str(), path);
        }
    }
    rmdir(privateFolder.c_str());
    return error;
}

// Takes back the name a move has just made for the item. Made under the folder's lock, it names the item
// unless another program has replaced it since; where no private folder can be had for the removal, it is
// looked at and unlinked.
SystemError TakeBackNewName(const char* to, const struct stat& item) {
    const SystemError error = RemoveNameOf(to, item);
    if (error != kNoPrivateName) return error;
    struct stat there;
    if (lstat(to, &there) != 0 || !SameItem(there, item)) return Errno(ENOENT);
    return unlink(to) == 0 ? kNoError : LastSystemError();
}

// A new name for the very item held open, whatever its old name names by now.
SystemError LinkItem(int item, const char* to) {
    if (!Seams.emptyPathLinksRefused.load(std::memory_order_relaxed)) {
        if (linkat(item, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return kNoError;
        if (errno != ENOENT) return LastSystemError();
    }
    // AT_EMPTY_PATH asks for a privilege (without it the system answers ENOENT); the process's own view of
    // its descriptors does not.
    char held[40];
    std::snprintf(held, sizeof held, "/proc/self/fd/%d", item);
    return linkat(AT_FDCWD, held, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0 ? kNoError : LastSystemError();
}

// A file (or a link, a device...: anything but a folder) gets its new name as a hard link, which the system
// refuses on a taken name, and then loses its old one. When the old name cannot go, the new one is taken
// back, so that the move either happened or did not: the item never ends with a name it did not have unless
// the move says it failed. Someone may have taken the old name away meanwhile (removed it, or put another
// item there, which stays): then the item has moved. A file system without hard links leaves the file where
// it is.
SystemError MoveByHardLink(int item, const char* from, const char* to, const struct stat& source) {
    if (const SystemError error = LinkItem(item, to); error != kNoError) return error;
    RunBetweenFallbackSteps();
    const SystemError error = RemoveNameOf(from, source);
    if (error == kNoError) return kNoError;
    struct stat now;
    if (error == Errno(ENOENT) && fstat(item, &now) == 0 && now.st_nlink == source.st_nlink) return kNoError;
    TakeBackNewName(to, source);
    return error;
}

// A folder cannot have a hard link: its new name is reserved first as an empty folder of its own, which the
// system refuses on a taken name, and the folder is renamed onto that. A failed rename takes the reservation
// back, unless someone's item has taken its place or put something in it meanwhile: that stays, and the name
// counts as taken.
SystemError MoveOntoReservedFolder(const char* from, const char* to) {
    if (mkdir(to, S_IRWXU) != 0) return LastSystemError();
    RunBetweenFallbackSteps();
    if (std::rename(from, to) == 0) return kNoError;
    const SystemError error = LastSystemError();
    if (error == Errno(ENOTEMPTY) || error == Errno(EEXIST) || error == Errno(ENOTDIR)) return Errno(EEXIST);
    rmdir(to);
    return error;
}

// The item at `from` moved to `to` in the steps above, the folders already locked.
SystemError MoveWithoutNoReplaceRename(const char* from, const char* to) {
    // Held open without following a link or opening a device, so that what moves is the item named now.
    const int item = open(from, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (item < 0) return LastSystemError();
    struct stat source;
    SystemError error = kNoError;
    if (fstat(item, &source) != 0) {
        error = LastSystemError();
    } else if (S_ISDIR(source.st_mode)) {
        error = MoveOntoReservedFolder(from, to);
    } else {
        error = MoveByHardLink(item, from, to, source);
    }
    close(item);
    return error;
}

// Exclusive advisory locks on the folders of a move's two names, so that the moves of the processes using
// this library in one folder follow each other, each a few system calls long, as no-replace renames would.
// Taken in the order of the folders' identities, so that two movers never wait for each other; a folder that
// cannot be opened or locked (on a file system without locks) is moved in unlocked. Released with the scope.
class FolderLocks {
  public:
    FolderLocks(const char* from, const char* to) : folders_{OpenFolderOf(from), OpenFolderOf(to)} {
        struct stat first;
        struct stat second;
        if (folders_[0] >= 0 && folders_[1] >= 0 && fstat(folders_[0], &first) == 0 &&
            fstat(folders_[1], &second) == 0) {
            if (SameItem(first, second)) {
                close(folders_[1]);
                folders_[1] = -1;
            } else if (std::make_pair(second.st_dev, second.st_ino) <
                       std::make_pair(first.st_dev, first.st_ino)) {
                std::swap(folders_[0], folders_[1]);
            }
        }
        for (const int folder : folders_) {
            if (folder < 0) continue;
            while (flock(folder, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLocks() {
        for (const int folder : folders_) {
            if (folder >= 0) close(folder);
        }
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

  private:
    static int OpenFolderOf(const char* path) {
        SystemPath folder;
        if (folder.Join({FolderOf(path)}) != 0) return -1;
        return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    int folders_[2];
};

// kNoError on success, otherwise the error of the failure; EEXIST when the target is taken. The armed action
// runs right before the first system call that moves the item.
SystemError RenameNoReplace(const char* from, const char* to, std::function<void()>& beforeMove) {
    RunBeforeMove(beforeMove);
    if (NoReplaceRename(from, to) == 0) return kNoError;
    const SystemError error = LastSystemError();
    if (error != Errno(EINVAL) && error != Errno(ENOSYS)) return error;
    const FolderLocks locks(from, to);
    return MoveWithoutNoReplaceRename(from, to);
}

// A path of a mapping in a few pieces (the target's units around a number), written one after the other.
class PathPieces {
  public:
    PathPieces& Add(const WCHAR* units, std::size_t count) {
        pieces_[pieces_used_++] = UnitSpan{units, count};
        length_ += count;
        return *this;
    }
    std::size_t length() const { return length_; }
    // Writes the pieces and a terminating zero; returns the unit after it.
    WCHAR* WriteTo(WCHAR* out) const {
        for (std::size_t at = 0; at < pieces_used_; ++at) {
            std::memcpy(out, pieces_[at].data, pieces_[at].size * sizeof(WCHAR));
            out += pieces_[at].size;
        }
        *out = 0;
        return out + 1;
    }

  private:
    UnitSpan pieces_[5];
    std::size_t pieces_used_ = 0;
    std::size_t length_ = 0;
};

struct MappingTexts {
    PathPieces oldPath;
    PathPieces newPath;
};

// One block: the object, its records, then their texts. Called with shellMutex held.
void* NewNameMapping(const MappingTexts* list, std::size_t count) {
    const std::size_t head = sizeof(NameMappingObject) + count * sizeof(SHNAMEMAPPINGW);
    std::size_t bytes = head;
    for (std::size_t at = 0; at < count; ++at)
        bytes += (list[at].oldPath.length() + list[at].newPath.length() + 2) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
    if (!block) return nullptr;
    try {
        liveMappings.push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    auto* object = reinterpret_cast<NameMappingObject*>(block);
    auto* mappings = reinterpret_cast<SHNAMEMAPPINGW*>(block + sizeof(NameMappingObject));
    auto* text = reinterpret_cast<WCHAR*>(block + head);
    for (std::size_t at = 0; at < count; ++at) {
        mappings[at].pszOldPath = text;
        text = list[at].oldPath.WriteTo(text);
        mappings[at].pszNewPath = text;
        text = list[at].newPath.WriteTo(text);
        mappings[at].cchOldPath = static_cast<int>(list[at].oldPath.length());
        mappings[at].cchNewPath = static_cast<int>(list[at].newPath.length());
    }
    object->uNumberOfMappings = count;
    object->mappings = mappings;
    return block;
}

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The object for one item renamed on collision, after the made-up mappings a test asked for.
void* NameMappingFor(const PathPieces& oldPath, const PathPieces& newPath) {
    int padding = 0;
    {
        std::lock_guard<std::mutex> lock(Seams.mutex);
        padding = Seams.mappingPadding;
        Seams.mappingPadding = 0;
    }
    std::lock_guard<std::mutex> lock(shellMutex);
    if (padding == 0) {
        const MappingTexts only{oldPath, newPath};
        return NewNameMapping(&only, 1);
    }
    std::vector<std::u16string> texts;
    texts.reserve(2 * static_cast<std::size_t>(padding));  // no move: the pieces point into them
    std::vector<MappingTexts> list;
    for (int extra = 1; extra <= padding; ++extra) {
        const std::u16string& oldText = texts.emplace_back(Wide("padding old " + std::to_string(extra)));
        const std::u16string& newText = texts.emplace_back(Wide("padding new " + std::to_string(extra)));
        MappingTexts made;
        made.oldPath.Add(oldText.data(), oldText.size());
        made.newPath.Add(newText.data(), newText.size());
        list.push_back(made);
    }
    list.push_back(MappingTexts{oldPath, newPath});
    return NewNameMapping(list.data(), list.size());
}

// Writes " (k)" at `out`; returns its length.
std::size_t PutNumber(long number, char* out) {
    char reversed[20];
    std::size_t digits = 0;
    do {
        reversed[digits++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    std::size_t length = 0;
    out[length++] = ' ';
    out[length++] = '(';
    while (digits > 0) out[length++] = reversed[--digits];
    out[length++] = ')';
    return length;
}

// The error for a source looked at where no rename asks about it: 0 when it is there.
int LookAtSource(const SystemPath& from, DWORD fromSpelling, struct stat& entry) {
    if (fromSpelling != 0) return static_cast<int>(fromSpelling);
    return lstat(from.c_str(), &entry) == 0 ? 0 : static_cast<int>(WindowsErrorFromErrno(errno));
}

// Where the target's name takes the number of "stem (k).ext": before its extension, in the target's units
// (for the mapping) and in its spelling (for the system); both at their end for a name without one. A
// folder's name has no extension. Separators and the dot are the same single units and bytes in both.
struct NumberPlace {
    std::size_t unitsAt;
    std::size_t spelledAt;
};

// 0, or the error of a source gone since the rename: only a name with an extension asks whether the source
// is a folder.
int FindNumberPlace(UnitSpan target, const SystemPath& from, const SystemPath& to, NumberPlace& place) {
    std::size_t nameAt = target.size;
    const PathForm targetForm = FormOf(target.data, target.size);
    while (nameAt > 0 && !IsSeparator(targetForm, target.data[nameAt - 1])) --nameAt;
    place = NumberPlace{target.size, to.size()};
    for (std::size_t at = target.size; at > nameAt + 1; --at) {
        if (target.data[at - 1] == u'.') {
            place.unitsAt = at - 1;
            break;
        }
    }
    if (place.unitsAt == target.size) return 0;
    struct stat sourceEntry;
    if (const int missing = LookAtSource(from, 0, sourceEntry); missing != 0) return missing;
    if (S_ISDIR(sourceEntry.st_mode)) {
        place.unitsAt = target.size;
    } else {
        place.spelledAt = std::string_view(to.c_str(), to.size()).rfind('.');
    }
    return 0;
}

// The name-mapping object for the source renamed to the target numbered with `digits` (" (k)").
void* MappingOfNumberedName(UnitSpan source, UnitSpan target, std::size_t numberAt, const char* digits,
                            std::size_t digitCount) {
    WCHAR numberUnits[24];
    for (std::size_t at = 0; at < digitCount; ++at) numberUnits[at] = static_cast<WCHAR>(digits[at]);
    PathPieces oldText;
    oldText.Add(source.data, source.size);
    PathPieces newText;
    newText.Add(target.data, numberAt)
        .Add(numberUnits, digitCount)
        .Add(target.data + numberAt, target.size - numberAt);
    return NameMappingFor(oldText, newText);
}

// The rename onto a taken target with FOF_RENAMEONCOLLISION: onto the first free "stem (k).ext" beside it,
// k from 2, with the name-mapping object when the operation asks for it.
int RenameOnCollision(SHFILEOPSTRUCTW& operation, UnitSpan target, const SystemPath& from,
                      const SystemPath& to, std::function<void()>& beforeMove) {
    NumberPlace place;
    if (const int missing = FindNumberPlace(target, from, to, place); missing != 0) return missing;
    const std::string_view spelled(to.c_str(), to.size());
    SystemPath candidate;
    for (long number = 2; number <= kMaxCollisionNumber; ++number) {
        char digits[24];
        const std::size_t digitCount = PutNumber(number, digits);
        const std::string_view numbered(digits, digitCount);
        if (const DWORD tooLong = candidate.Join(
                {spelled.substr(0, place.spelledAt), numbered, spelled.substr(place.spelledAt)})) {
            return static_cast<int>(tooLong);
        }
        const SystemError error = RenameNoReplace(from.c_str(), candidate.c_str(), beforeMove);
        if (error == Errno(EEXIST)) continue;
        if (error != kNoError) return WindowsCodeOfMove(error);
        if (operation.fFlags & FOF_WANTMAPPINGHANDLE) {
            operation.hNameMappings =
                MappingOfNumberedName(FirstEntry(operation.pFrom), target, place.unitsAt, digits, digitCount);
        }
        return 0;
    }
    return ERROR_ALREADY_EXISTS;
}

// The rename of the first source onto the first target, which it never replaces; onto a taken target, the
// collision rename when the operation asks for one.
int Rename(SHFILEOPSTRUCTW& operation, std::function<void()>& beforeMove) {
    const UnitSpan source = WithoutTrailingSeparators(FirstEntry(operation.pFrom));
    const UnitSpan target = WithoutTrailingSeparators(FirstEntry(operation.pTo));
    SystemPath from;
    SystemPath to;
    const DWORD fromSpelling = from.Spell(source.data, source.size);
    const DWORD toSpelling = to.Spell(target.data, target.size);
    if (fromSpelling == ERROR_INVALID_NAME || toSpelling == ERROR_INVALID_NAME) return ERROR_INVALID_NAME;
    if (fromSpelling == 0 && from.empty()) return ERROR_FILE_NOT_FOUND;
    // The rename itself finds a missing source; the source is looked at beforehand only where no rename
    // asks about it: for an empty target, and for a taken one (which also needs to know a folder). A path
    // longer than the system takes is refused as the system refuses it.
    struct stat sourceEntry;
    if (toSpelling == 0 && to.empty()) {
        const int missing = LookAtSource(from, fromSpelling, sourceEntry);
        return missing != 0 ? missing : ERROR_INVALID_NAME;
    }
    if (fromSpelling != 0 || toSpelling != 0) return ERROR_FILENAME_EXCED_RANGE;

    const SystemError error = RenameNoReplace(from.c_str(), to.c_str(), beforeMove);
    if (error == kNoError) return 0;
    if (error != Errno(EEXIST)) return WindowsCodeOfMove(error);
    if (!(operation.fFlags & FOF_RENAMEONCOLLISION)) {
        const int missing = LookAtSource(from, 0, sourceEntry);
        return missing != 0 ? missing : ERROR_ALREADY_EXISTS;
    }
    return RenameOnCollision(operation, target, from, to, beforeMove);
}

std::u16string Copy(UnitSpan units) {
    return std::u16string(units.data ? units.data : u"", units.size);
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    // The action runs without a lock, so that it may use the shell itself; dropped unrun when nothing moves.
    ArmedShellCall armed = TakeArmedShellCall();
    if (!operation) return ERROR_INVALID_PARAMETER;
    std::function<void()>& beforeMove = armed.beforeMove;
    const bool failedOnPurpose = armed.fails;
    int result = failedOnPurpose ? armed.code : 0;

    if (!failedOnPurpose) {
        operation->fAnyOperationsAborted = FALSE;
        operation->hNameMappings = nullptr;
        if (operation->wFunc != FO_RENAME) {
            result = ERROR_CALL_NOT_IMPLEMENTED;
        } else if (!operation->pFrom || !operation->pTo) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            result = Rename(*operation, beforeMove);
        }
    }

    if (Seams.recordingShellOperations.load(std::memory_order_relaxed)) {
        posix_testing::ShellOperation entry;
        entry.function = operation->wFunc;
        entry.flags = operation->fFlags;
        entry.from = Copy(FirstEntry(operation->pFrom));
        entry.to = Copy(FirstEntry(operation->pTo));
        entry.result = result;
        entry.mapped = !failedOnPurpose && operation->hNameMappings != nullptr;
        std::lock_guard<std::mutex> lock(Seams.mutex);
        if (Seams.recordingShellOperations) Seams.shellOperations.push_back(std::move(entry));
    }
    return result;
}

void SHFreeNameMappings(HANDLE nameMappings) {
    if (!nameMappings) return;
    std::lock_guard<std::mutex> lock(shellMutex);
    // An object the shell never handed out, or one already given back, is left alone.
    for (void*& live : liveMappings) {
        if (live == nameMappings) {
            live = liveMappings.back();
            liveMappings.pop_back();
            std::free(nameMappings);
            return;
        }
    }
}

namespace posix_testing {
std::string PrivateNameOf(std::uint64_t number) {
    char name[kPrivateNameLength + 1];
    SpellPrivateName(number, name);
    return name;
}
long LiveNameMappings() {
    std::lock_guard<std::mutex> lock(shellMutex);
    return static_cast<long>(liveMappings.size());
}
}  // namespace posix_testing
