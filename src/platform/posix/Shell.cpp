// Shell file operations: FO_RENAME of the first entry of each list, on the system's rename that never
// replaces (so that a taken name is found without a race), with the shell's rename on collision and its
// name-mapping object. Where the file system has no such rename, a file moves by a hard link and a folder
// onto a name reserved first, so that a rename never replaces anything there either. Paths are spelled in
// place and the log for tests is kept only while a test asks for it, so that an operation allocates nothing
// but the name-mapping object it hands out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
#include "platform/posix/SystemPath.h"
#include "platform/posix/Testing.h"

namespace {

// The highest k tried in "stem (k).ext" before giving up.
constexpr long kMaxCollisionNumber = 100000;

std::mutex shellMutex;  // guards everything below
long shellCalls = 0;
std::vector<std::pair<long, int>> armedFailures;                   // absolute call number, code
std::vector<std::pair<long, std::function<void()>>> armedActions;  // absolute call number, action
std::atomic<bool> noReplaceRenameMissing{false};                   // a test pretends the file system has none
std::atomic<bool> recordingOperations{false};
std::vector<posix_testing::ShellOperation> operationLog;
// The objects handed out and not yet given back; the list keeps its storage, so that it grows only when
// more objects are out at once than ever before.
std::vector<void*> liveMappings;
int mappingPadding = 0;  // made-up mappings listed before the real one in the next object

// Units of a text, not terminated.
struct Units {
    const WCHAR* data = nullptr;
    std::size_t size = 0;
};

Units FirstEntry(PCZZWSTR list) {
    Units entry{list, 0};
    if (list) {
        while (list[entry.size]) ++entry.size;
    }
    return entry;
}

// A path without separators at its end (a root stays as it is).
Units WithoutTrailingSeparators(Units path) {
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

// The Windows code for the errno of a failed move; a move the file system does not offer is "not supported".
int ErrorOfMove(int error) {
    if (error == EOPNOTSUPP || error == ENOTSUP) return ERROR_NOT_SUPPORTED;
    return static_cast<int>(WindowsErrorFromErrno(error));
}

bool SameItem(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int MoveWithoutNoReplaceRename(const char* from, const char* to, std::function<void()>& beforeMove);

// A name of the stand-in's own beside `path`, which nobody else uses: the path, the process and a count.
std::atomic<unsigned long> privateNames{0};
DWORD PrivateNameBeside(const char* path, SystemPath& name) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".filetime-%ld-%lu~", static_cast<long>(getpid()), ++privateNames);
    return name.Join({path, suffix});
}

// Takes the name away from the item, never from another item that has taken it meanwhile: whatever the name
// names is first moved to a private name, where nobody else looks, and then removed if it is the item, or
// else put back. 0, or the errno of the failure (ENOENT when the name no longer names the item).
int RemoveNameOf(const char* path, const struct stat& item) {
    SystemPath grabbed;
    struct stat there;
    if (PrivateNameBeside(path, grabbed) != 0) return ENAMETOOLONG;
    if (lstat(grabbed.c_str(), &there) == 0) return EEXIST;
    if (std::rename(path, grabbed.c_str()) != 0) return errno;
    const bool same = lstat(grabbed.c_str(), &there) == 0 && SameItem(there, item);
    if (same && unlink(grabbed.c_str()) == 0) return 0;
    const int error = same ? errno : ENOENT;
    // Another item (or the item, when its name cannot go) goes back without replacing anything; were the
    // name taken again meanwhile, it keeps the private one.
    std::function<void()> nothing;
    MoveWithoutNoReplaceRename(grabbed.c_str(), path, nothing);
    return error;
}

// A new name for the very item held open, whatever its old name names by now.
int LinkItem(int item, const char* to) {
    if (linkat(item, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
    // AT_EMPTY_PATH asks for a privilege; the process's own view of its descriptors does not.
    char held[40];
    std::snprintf(held, sizeof held, "/proc/self/fd/%d", item);
    return linkat(AT_FDCWD, held, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A file (or a link, a device...: anything but a folder) gets its new name as a hard link, which the system
// refuses on a taken name, and then loses its old one if that still names it: someone may have put another
// item there meanwhile, which stays. When the old name stays (it cannot go), or someone else moved the item
// on from it meanwhile, the new name is taken back unless it is the item's only one, so that the item ends
// with one name. A file system without hard links leaves the file where it is.
int MoveByHardLink(int item, const char* from, const char* to, const struct stat& source,
                   std::function<void()>& beforeMove) {
    RunBeforeMove(beforeMove);
    if (const int error = LinkItem(item, to)) return error;
    const int error = RemoveNameOf(from, source);
    if (error == 0) return 0;
    struct stat now;
    if (lstat(to, &now) == 0 && SameItem(now, source) && now.st_nlink > 1) {
        RemoveNameOf(to, source);
        return error;
    }
    return 0;  // the new name is the item's only one (or someone moved it on from there): it has moved
}

// A folder cannot have a hard link: its new name is reserved first as an empty folder of its own, which the
// system refuses on a taken name, and the folder is renamed onto that. A failed rename takes the reservation
// back, unless someone's folder has taken the name meanwhile: that stays, and the name counts as taken.
int MoveOntoReservedFolder(const char* from, const char* to, std::function<void()>& beforeMove) {
    RunBeforeMove(beforeMove);
    if (mkdir(to, S_IRWXU) != 0) return errno;
    if (std::rename(from, to) == 0) return 0;
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) return EEXIST;
    rmdir(to);
    return error;
}

int MoveWithoutNoReplaceRename(const char* from, const char* to, std::function<void()>& beforeMove) {
    // Held open without following a link or opening a device, so that what moves is the item named now.
    const int item = open(from, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (item < 0) return errno;
    struct stat source;
    int error = 0;
    if (fstat(item, &source) != 0) {
        error = errno;
    } else if (S_ISDIR(source.st_mode)) {
        error = MoveOntoReservedFolder(from, to, beforeMove);
    } else {
        error = MoveByHardLink(item, from, to, source, beforeMove);
    }
    close(item);
    return error;
}

// 0 on success, otherwise the errno of the failure; EEXIST when the target is taken. The armed action runs
// right before the first system call that moves the item.
int RenameNoReplace(const char* from, const char* to, std::function<void()>& beforeMove) {
    if (!noReplaceRenameMissing.load(std::memory_order_relaxed)) {
        RunBeforeMove(beforeMove);
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
        const int error = errno;
        if (error != EINVAL && error != ENOSYS) return error;
    }
    return MoveWithoutNoReplaceRename(from, to, beforeMove);
}

// A text of a few pieces, written one after the other.
class PieceText {
  public:
    PieceText& Add(const WCHAR* units, std::size_t count) {
        pieces_[pieces_used_++] = Units{units, count};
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
    Units pieces_[5];
    std::size_t pieces_used_ = 0;
    std::size_t length_ = 0;
};

struct MappingTexts {
    PieceText oldPath;
    PieceText newPath;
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
void* NameMappingFor(const PieceText& oldPath, const PieceText& newPath) {
    std::lock_guard<std::mutex> lock(shellMutex);
    const int padding = mappingPadding;
    mappingPadding = 0;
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
int FindNumberPlace(Units target, const SystemPath& from, const SystemPath& to, NumberPlace& place) {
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
void* MappingOfNumberedName(Units source, Units target, std::size_t numberAt, const char* digits,
                            std::size_t digitCount) {
    WCHAR numberUnits[24];
    for (std::size_t at = 0; at < digitCount; ++at) numberUnits[at] = static_cast<WCHAR>(digits[at]);
    PieceText oldText;
    oldText.Add(source.data, source.size);
    PieceText newText;
    newText.Add(target.data, numberAt)
        .Add(numberUnits, digitCount)
        .Add(target.data + numberAt, target.size - numberAt);
    return NameMappingFor(oldText, newText);
}

// The rename onto a taken target with FOF_RENAMEONCOLLISION: onto the first free "stem (k).ext" beside it,
// k from 2, with the name-mapping object when the operation asks for it.
int RenameOnCollision(SHFILEOPSTRUCTW& operation, Units target, const SystemPath& from, const SystemPath& to,
                      bool& mapped, std::function<void()>& beforeMove) {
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
        const int error = RenameNoReplace(from.c_str(), candidate.c_str(), beforeMove);
        if (error == EEXIST) continue;
        if (error != 0) return ErrorOfMove(error);
        if (operation.fFlags & FOF_WANTMAPPINGHANDLE) {
            operation.hNameMappings =
                MappingOfNumberedName(FirstEntry(operation.pFrom), target, place.unitsAt, digits, digitCount);
            mapped = operation.hNameMappings != nullptr;
        }
        return 0;
    }
    return ERROR_ALREADY_EXISTS;
}

// The rename of the first source onto the first target, which it never replaces; onto a taken target, the
// collision rename when the operation asks for one.
int Rename(SHFILEOPSTRUCTW& operation, bool& mapped, std::function<void()>& beforeMove) {
    const Units source = WithoutTrailingSeparators(FirstEntry(operation.pFrom));
    const Units target = WithoutTrailingSeparators(FirstEntry(operation.pTo));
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

    const int error = RenameNoReplace(from.c_str(), to.c_str(), beforeMove);
    if (error == 0) return 0;
    if (error != EEXIST) return ErrorOfMove(error);
    if (!(operation.fFlags & FOF_RENAMEONCOLLISION)) {
        const int missing = LookAtSource(from, 0, sourceEntry);
        return missing != 0 ? missing : ERROR_ALREADY_EXISTS;
    }
    return RenameOnCollision(operation, target, from, to, mapped, beforeMove);
}

std::u16string Copy(Units units) {
    return std::u16string(units.data ? units.data : u"", units.size);
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    int result = 0;
    bool failedOnPurpose = false;
    // Run without the lock, so that it may use the shell itself; dropped unrun when nothing moves.
    std::function<void()> beforeMove;
    {
        std::lock_guard<std::mutex> lock(shellMutex);
        const long call = ++shellCalls;
        for (auto armed = armedActions.begin(); armed != armedActions.end(); ++armed) {
            if (armed->first == call) {
                beforeMove = std::move(armed->second);
                armedActions.erase(armed);
                break;
            }
        }
        if (!operation) return ERROR_INVALID_PARAMETER;
        for (auto armed = armedFailures.begin(); armed != armedFailures.end(); ++armed) {
            if (armed->first == call) {
                result = armed->second;
                armedFailures.erase(armed);
                failedOnPurpose = true;
                break;
            }
        }
    }

    bool mapped = false;
    if (!failedOnPurpose) {
        operation->fAnyOperationsAborted = FALSE;
        operation->hNameMappings = nullptr;
        if (operation->wFunc != FO_RENAME) {
            result = ERROR_CALL_NOT_IMPLEMENTED;
        } else if (!operation->pFrom || !operation->pTo) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            result = Rename(*operation, mapped, beforeMove);
        }
    }

    if (recordingOperations.load(std::memory_order_relaxed)) {
        posix_testing::ShellOperation entry;
        entry.function = operation->wFunc;
        entry.flags = operation->fFlags;
        entry.from = Copy(FirstEntry(operation->pFrom));
        entry.to = Copy(FirstEntry(operation->pTo));
        entry.result = result;
        entry.mapped = mapped;
        std::lock_guard<std::mutex> lock(shellMutex);
        if (recordingOperations) operationLog.push_back(std::move(entry));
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
void FailNthShellOperation(long n, int code) {
    std::lock_guard<std::mutex> lock(shellMutex);
    if (n <= 0) {
        armedFailures.clear();
        return;
    }
    armedFailures.emplace_back(shellCalls + n, code);
}
void RunBeforeNthShellRename(long n, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(shellMutex);
    if (n <= 0) {
        armedActions.clear();
        return;
    }
    armedActions.emplace_back(shellCalls + n, std::move(action));
}
void PretendNoReplaceRenameMissing(bool missing) {
    noReplaceRenameMissing = missing;
}
void RecordShellOperations(bool record) {
    std::lock_guard<std::mutex> lock(shellMutex);
    recordingOperations = record;
    if (!record) std::vector<ShellOperation>().swap(operationLog);
}
long ShellOperationCalls() {
    std::lock_guard<std::mutex> lock(shellMutex);
    return shellCalls;
}
long LiveNameMappings() {
    std::lock_guard<std::mutex> lock(shellMutex);
    return static_cast<long>(liveMappings.size());
}
const std::vector<ShellOperation>& ShellOperations() {
    return operationLog;
}
void PadNextNameMapping(int extraMappings) {
    std::lock_guard<std::mutex> lock(shellMutex);
    mappingPadding = extraMappings > 0 ? extraMappings : 0;
}
void ClearShellOperations() {
    std::lock_guard<std::mutex> lock(shellMutex);
    operationLog.clear();
}
}  // namespace posix_testing
