// Shell file operations: FO_RENAME of the first entry of each list, on the system's rename that never
// replaces (so that a taken name is found without a race), with the shell's rename on collision and its
// name-mapping object.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Win32.h"
#include "platform/posix/SystemPath.h"
#include "platform/posix/Testing.h"

namespace {

// The name-mapping object as the plugin reads it: two words, the count (low half) and the first record's
// address. The records and their texts follow it in the same block.
struct NameMappingObject {
    std::uintptr_t uNumberOfMappings;
    SHNAMEMAPPINGW* mappings;
};

// The highest k tried in "stem (k).ext" before giving up.
constexpr long kMaxCollisionNumber = 100000;

std::mutex shellMutex;  // guards everything below
long shellCalls = 0;
std::vector<std::pair<long, int>> armedFailures;  // absolute call number, code
std::atomic<bool> recordingOperations{false};
std::vector<posix_testing::ShellOperation> operationLog;
std::unordered_set<void*> liveMappings;
int mappingPadding = 0;  // made-up mappings listed before the real one in the next object

std::u16string FirstEntry(PCZZWSTR list) {
    return list ? std::u16string(list) : std::u16string();
}

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

// A path without separators at its end (a root stays as it is).
std::u16string WithoutTrailingSeparators(std::u16string path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// 0 on success, otherwise the errno of the failure; EEXIST when the target is taken.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    // A file system without RENAME_NOREPLACE: look, then rename.
    struct stat entry;
    if (lstat(to.c_str(), &entry) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::u16string CollisionName(const std::u16string& directoryPart, const std::u16string& stem,
                             const std::u16string& extension, long number) {
    std::u16string name = directoryPart + stem + u" (";
    for (char digit : std::to_string(number)) name += static_cast<char16_t>(digit);
    return name + u")" + extension;
}

struct MappingTexts {
    std::u16string oldPath;
    std::u16string newPath;
};

// One block: the object, its records, then their texts.
void* NewNameMapping(const std::vector<MappingTexts>& list) {
    const std::size_t head = sizeof(NameMappingObject) + list.size() * sizeof(SHNAMEMAPPINGW);
    std::size_t bytes = head;
    for (const MappingTexts& texts : list)
        bytes += (texts.oldPath.size() + texts.newPath.size() + 2) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
    if (!block) return nullptr;
    auto* object = reinterpret_cast<NameMappingObject*>(block);
    auto* mappings = reinterpret_cast<SHNAMEMAPPINGW*>(block + sizeof(NameMappingObject));
    auto* text = reinterpret_cast<WCHAR*>(block + head);
    auto place = [&text](const std::u16string& units) {
        WCHAR* start = text;
        std::memcpy(start, units.data(), units.size() * sizeof(WCHAR));
        text += units.size() + 1;
        return start;
    };
    for (std::size_t at = 0; at < list.size(); ++at) {
        mappings[at].pszOldPath = place(list[at].oldPath);
        mappings[at].pszNewPath = place(list[at].newPath);
        mappings[at].cchOldPath = static_cast<int>(list[at].oldPath.size());
        mappings[at].cchNewPath = static_cast<int>(list[at].newPath.size());
    }
    object->uNumberOfMappings = list.size();
    object->mappings = mappings;
    liveMappings.insert(block);
    return block;
}

// The object for one item renamed on collision, after the made-up mappings a test asked for.
void* NameMappingFor(const std::u16string& oldPath, const std::u16string& newPath) {
    std::vector<MappingTexts> list;
    for (int extra = 1; extra <= mappingPadding; ++extra) {
        std::u16string number;
        for (char digit : std::to_string(extra)) number += static_cast<char16_t>(digit);
        list.push_back({u"padding old " + number, u"padding new " + number});
    }
    mappingPadding = 0;
    list.push_back({oldPath, newPath});
    return NewNameMapping(list);
}

int Rename(SHFILEOPSTRUCTW& operation, bool& mapped) {
    const std::u16string source = WithoutTrailingSeparators(FirstEntry(operation.pFrom));
    const std::u16string target = WithoutTrailingSeparators(FirstEntry(operation.pTo));
    std::string from;
    std::string to;
    if (!SystemPathFromWide(source.c_str(), from) || !SystemPathFromWide(target.c_str(), to)) {
        return ERROR_INVALID_NAME;
    }
    if (from.empty()) return ERROR_FILE_NOT_FOUND;
    // The rename itself finds a missing source; the source is looked at beforehand only where no rename
    // asks about it: for an empty target, and for a taken one (which also needs to know a folder).
    struct stat sourceEntry;
    const auto lookAtSource = [&]() {
        return lstat(from.c_str(), &sourceEntry) == 0 ? 0 : static_cast<int>(WindowsErrorFromErrno(errno));
    };
    if (to.empty()) {
        const int missing = lookAtSource();
        return missing != 0 ? missing : ERROR_INVALID_NAME;
    }

    int error = RenameNoReplace(from, to);
    if (error == 0) return 0;
    if (error != EEXIST) return static_cast<int>(WindowsErrorFromErrno(error));
    if (const int missing = lookAtSource(); missing != 0) return missing;
    if (!(operation.fFlags & FOF_RENAMEONCOLLISION)) return ERROR_ALREADY_EXISTS;

    // The first free "stem (k).ext" beside the target; a folder's name has no extension.
    std::size_t split = target.size();
    while (split > 0 && !IsSeparator(target[split - 1])) --split;
    const std::u16string directoryPart = target.substr(0, split);
    const std::u16string name = target.substr(split);
    std::size_t dot = S_ISDIR(sourceEntry.st_mode) ? std::u16string::npos : name.rfind(u'.');
    if (dot == 0) dot = std::u16string::npos;  // ".profile" is all stem
    const std::u16string stem = name.substr(0, dot);
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
    for (long number = 2; number <= kMaxCollisionNumber; ++number) {
        const std::u16string candidate = CollisionName(directoryPart, stem, extension, number);
        std::string candidatePath;
        if (!SystemPathFromWide(candidate.c_str(), candidatePath)) return ERROR_INVALID_NAME;
        error = RenameNoReplace(from, candidatePath);
        if (error == EEXIST) continue;
        if (error != 0) return static_cast<int>(WindowsErrorFromErrno(error));
        if (operation.fFlags & FOF_WANTMAPPINGHANDLE) {
            operation.hNameMappings = NameMappingFor(FirstEntry(operation.pFrom), candidate);
            mapped = operation.hNameMappings != nullptr;
        }
        return 0;
    }
    return ERROR_ALREADY_EXISTS;
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    std::lock_guard<std::mutex> lock(shellMutex);
    const long call = ++shellCalls;
    if (!operation) return ERROR_INVALID_PARAMETER;

    int result = 0;
    bool mapped = false;
    bool failedOnPurpose = false;
    for (auto armed = armedFailures.begin(); armed != armedFailures.end(); ++armed) {
        if (armed->first == call) {
            result = armed->second;
            armedFailures.erase(armed);
            failedOnPurpose = true;
            break;
        }
    }
    if (!failedOnPurpose) {
        operation->fAnyOperationsAborted = FALSE;
        operation->hNameMappings = nullptr;
        if (operation->wFunc != FO_RENAME) {
            result = ERROR_CALL_NOT_IMPLEMENTED;
        } else if (!operation->pFrom || !operation->pTo) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            result = Rename(*operation, mapped);
        }
    }
    if (recordingOperations.load(std::memory_order_relaxed)) {
        posix_testing::ShellOperation entry;
        entry.function = operation->wFunc;
        entry.flags = operation->fFlags;
        entry.from = FirstEntry(operation->pFrom);
        entry.to = FirstEntry(operation->pTo);
        entry.result = result;
        entry.mapped = mapped;
        operationLog.push_back(std::move(entry));
    }
    return result;
}

void SHFreeNameMappings(HANDLE nameMappings) {
    if (!nameMappings) return;
    std::lock_guard<std::mutex> lock(shellMutex);
    // An object the shell never handed out, or one already given back, is left alone.
    if (liveMappings.erase(nameMappings) == 1) std::free(nameMappings);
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
