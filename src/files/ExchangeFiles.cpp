#include "files/ExchangeFiles.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "diagnostics/DebugLog.h"
#include "files/NilFolderItem.h"
#include "files/PathRules.h"
#include "platform/NameMappingObject.h"
#include "platform/Win32.h"
#include "platform/ZeroedAlloc.h"
#include "platform/ZeroedBlock.h"
#include "text/FolderItemPath.h"

namespace {

// Silent, no questions, no error messages; onto a taken name the shell picks a free one instead of replacing.
constexpr FILEOP_FLAGS kRenameFlags = FOF_SILENT | FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION | FOF_NOERRORUI;
// The same, with the shell reporting the name it picked.
constexpr FILEOP_FLAGS kReportingRenameFlags = kRenameFlags | FOF_WANTMAPPINGHANDLE;
static_assert(kRenameFlags == 0x041C && kReportingRenameFlags == 0x043C, "the shell's flag words");

// Where the shell refuses a taken name instead of picking a free one (Wine's does), the plugin picks it,
// trying "stem (k).ext" for k from 2 up to this. Copies of one item rarely number more than a few dozen; a
// folder that holds every one of these names is left as it is rather than searched on, one file search (on a
// network share a round trip) per name, and a shell that answers 183 to every name stops after as many
// renames.
constexpr int kLastCollisionNumber = 1000;

constexpr std::size_t DigitsOf(int number) {
    return number < 10 ? 1 : 1 + DigitsOf(number / 10);
}
// The units of " (k)" at most.
constexpr std::size_t kCollisionNumberUnits = DigitsOf(kLastCollisionNumber) + 3;

std::uint32_t MappingCount(const NameMappingObject* object) {
    return static_cast<std::uint32_t>(object->uNumberOfMappings);
}

// The trace helpers below test the switch themselves, once for all their lines.

// The object's address (0 for none) and then each of its mappings.
void TraceMappings(const NameMappingObject* object) {
    if (!DebugFlag) return;
    DebugLogPointer("hNameMappings", object);
    if (!object) return;
    DebugLogUnsigned("uNumberOfMappings", MappingCount(object));
    for (std::uint32_t i = 0; i < MappingCount(object); ++i) {
        const SHNAMEMAPPINGW* w = object->mappings + i;
        DebugLogInt("w->cchOldPath", w->cchOldPath);
        DebugLogInt("w->cchNewPath", w->cchNewPath);
        DebugLogWide("w->pszOldPath", w->pszOldPath);
        DebugLogWide("w->pszNewPath", w->pszNewPath);
    }
}

// The new path of the last mapping (the item's present place), or null when the object holds none.
const WCHAR* LastNewPath(const NameMappingObject* object) {
    if (!object || MappingCount(object) == 0 || !object->mappings) return nullptr;
    return object->mappings[MappingCount(object) - 1].pszNewPath;
}

// A copy of the first `length` units, followed by two zero units, so that it serves as a shell path list;
// null when no block can be had.
WCHAR* PathListCopy(const WCHAR* text, std::size_t length) {
    auto* copy = static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(length) + 4));
    if (copy) std::memcpy(copy, text, length * sizeof(WCHAR));
    return copy;
}

// The same for the units before the text's first zero unit; null for no text.
WCHAR* PathListCopy(const WCHAR* text) {
    if (!text) return nullptr;
    return PathListCopy(text, std::char_traits<WCHAR>::length(text));
}

// The units of the path before the separators at its end (a root keeps its one).
std::size_t UnitsWithoutTrailingSeparators(const WCHAR* path) {
    std::size_t length = std::char_traits<WCHAR>::length(path);
    while (length > 1 && IsSeparator(path[length - 1])) --length;
    return length;
}

// The file search's entry for the path; false when it finds none.
bool FindEntry(const WCHAR* path, WIN32_FIND_DATAW& entry) {
    const HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool NamesAnEntry(const WCHAR* path) {
    WIN32_FIND_DATAW entry;
    return FindEntry(path, entry);
}

// Whether something is at the path. A folder's path may end in a separator, for which the system finds no
// entry, so such a path is also looked at without it. When it cannot be told, the answer is no: an undo
// rename still renames on collision, which never replaces.
bool IsTaken(const WCHAR* path) {
    if (NamesAnEntry(path)) return true;
    const std::size_t kept = UnitsWithoutTrailingSeparators(path);
    if (path[kept] == 0) return false;
    const ZeroedBlock<WCHAR> trimmed(PathListCopy(path, kept));
    return trimmed.get() && NamesAnEntry(trimmed.get());
}

// Whether the item at the path is a folder: a path ending in a separator names one, otherwise the file search
// tells.
bool IsFolder(const WCHAR* path) {
    const std::size_t length = std::char_traits<WCHAR>::length(path);
    if (length > 0 && IsSeparator(path[length - 1])) return true;
    WIN32_FIND_DATAW entry;
    return FindEntry(path, entry) && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// How the shell's form "stem (k).ext" cuts a path: the number goes after the stem, and the extension (from
// the last dot of the last name on) follows it. A name whose only dot leads it has no extension, nor has a
// folder's name: that of the item renamed, as the shell names it, which is looked at only for a name with a
// dot. Separators at the path's end are left out.
struct CollisionForm {
    std::size_t stemEnd;  // units of the path before " (k)"
    std::size_t nameEnd;  // units of the path without its trailing separators
};

CollisionForm CollisionFormOf(const WCHAR* path, const WCHAR* renamedItem) {
    const std::size_t nameEnd = UnitsWithoutTrailingSeparators(path);
    std::size_t nameAt = nameEnd;
    while (nameAt > 0 && !IsSeparator(path[nameAt - 1])) --nameAt;
    for (std::size_t at = nameEnd; at > nameAt + 1; --at) {
        if (path[at - 1] == '.') return CollisionForm{IsFolder(renamedItem) ? nameEnd : at - 1, nameEnd};
    }
    return CollisionForm{nameEnd, nameEnd};
}

// A block for the longest "stem (k).ext" of the path with two zero units after it; null when none can be had.
WCHAR* CollisionPathBlock(const WCHAR* path) {
    const std::size_t units = UnitsWithoutTrailingSeparators(path) + kCollisionNumberUnits + 2;
    return static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(units)));
}

// Writes "stem (k).ext" of the path into the block, followed by two zero units.
void WriteCollisionPath(const WCHAR* path, const CollisionForm& form, int number, WCHAR* out) {
    std::memcpy(out, path, form.stemEnd * sizeof(WCHAR));
    out += form.stemEnd;
    WCHAR reversed[kCollisionNumberUnits];
    std::size_t digits = 0;
    do {
        reversed[digits++] = static_cast<WCHAR>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    *out++ = ' ';
    *out++ = '(';
    while (digits > 0) *out++ = reversed[--digits];
    *out++ = ')';
    const std::size_t extension = form.nameEnd - form.stemEnd;
    std::memcpy(out, path + form.stemEnd, extension * sizeof(WCHAR));
    out[extension] = 0;
    out[extension + 1] = 0;
}

// One rename through the shell, the record filled afresh, the shell asked to report a name it picks; the
// slot receives its name-mapping object (or null).
int RenameItem(const WCHAR* from, const WCHAR* to, LPVOID& nameMappings) {
    SHFILEOPSTRUCTW operation;
    std::memset(&operation, 0, sizeof operation);
    operation.hwnd = nullptr;
    operation.wFunc = FO_RENAME;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = kReportingRenameFlags;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    const int code = SHFileOperationW(&operation);
    if (DebugFlag) DebugLogInt("SHFileOperationW", code);
    nameMappings = operation.hNameMappings;
    return code;
}

// What a rename's name-mapping object reports, kept until the exchange is over: the object the shell handed
// out (or none) and a copy of the name it picked, for the renames to come.
class PickedName {
  public:
    PickedName() = default;
    PickedName(const PickedName&) = delete;
    PickedName& operator=(const PickedName&) = delete;
    ~PickedName() { SHFreeNameMappings(handle_); }

    // Takes the object of the latest rename; one taken before is given back.
    void Take(LPVOID handle) {
        SHFreeNameMappings(handle_);
        handle_ = handle;
    }
    bool handed() const { return handle_ != nullptr; }
    const NameMappingObject* object() const { return static_cast<const NameMappingObject*>(handle_); }
    // Copies the name the object reports last (the item's present place); null when it reports none or no
    // block can be had.
    const WCHAR* CopyName() {
        name_.Reset(PathListCopy(LastNewPath(object())));
        return name_.get();
    }
    const WCHAR* name() const { return name_.get(); }

  private:
    LPVOID handle_ = nullptr;
    ZeroedBlock<WCHAR> name_;
};

// A rename asking the shell to report a name it has to pick, so that an item is never replaced or moved to a
// name nobody learns: the object is kept in `picked` and traced.
int RenameReporting(const WCHAR* from, const WCHAR* to, PickedName& picked) {
    LPVOID handle = nullptr;
    const int code = RenameItem(from, to, handle);
    picked.Take(handle);
    if (picked.handed()) TraceMappings(picked.object());
    return code;
}

// The lines a step of the exchange is traced with: its name and the two paths it concerns.
struct StepLines {
    const char* step;
    const char* firstTag;
    const WCHAR* first;
    const char* secondTag;
    const WCHAR* second;
};

// The step's lines, after a lead line when it has one (an undo says which).
void TraceStep(const StepLines& lines, const char* lead = nullptr) {
    if (!DebugFlag) return;
    if (lead) DebugLogMessage(lead);
    DebugLogMessage(lines.step);
    DebugLogWide(lines.firstTag, lines.first);
    DebugLogWide(lines.secondTag, lines.second);
}

// A rename of the exchange: the step's lines, the rename, and the name the shell picked (when it picked one)
// copied into `picked`. The shell's code.
int RenameStep(const StepLines& lines, const WCHAR* from, const WCHAR* to, PickedName& picked) {
    TraceStep(lines);
    const int code = RenameReporting(from, to, picked);
    if (picked.handed()) picked.CopyName();
    return code;
}

// Where each item of the exchange is now and the names picked on the way; the undo reads it. A place is one
// of the two paths, a picked name, or null for a picked name that could not be copied (the item stays there).
struct ExchangeState {
    ExchangeState(const WCHAR* first, const WCHAR* second)
        : firstPath(first), secondPath(second), firstItemAt(first), secondItemAt(second) {}

    const WCHAR* const firstPath;
    const WCHAR* const secondPath;
    const WCHAR* firstItemAt;
    const WCHAR* secondItemAt;
    // Where rename 1 put the first item when the second path was taken (the shell's name, or the one the
    // plugin chose); null when nothing was at the second path.
    const WCHAR* collisionPath = nullptr;
    ZeroedBlock<WCHAR> chosen;  // the name the plugin chose, where the shell refused the taken one
    PickedName firstRename;
    PickedName secondRename;
    PickedName thirdRename;
};

// Rename 1 once more, where the shell refused the taken second path instead of picking a free name: onto the
// first "stem (k).ext" beside it that the file search does not find, and onto the next one when someone took
// it meanwhile (183 again). The name is written into the state's `chosen` block (none: 8). 0 when the first
// item moved there, otherwise the code, 183 past the bound; then nothing has moved.
int RenameOntoFreeName(ExchangeState& state) {
    state.chosen.Reset(CollisionPathBlock(state.secondPath));
    WCHAR* chosen = state.chosen.get();
    if (!chosen) {
        if (DebugFlag) DebugLogMessage("no collision path");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const CollisionForm form = CollisionFormOf(state.secondPath, state.firstPath);
    if (form.nameEnd == 0 || IsSeparator(state.secondPath[form.nameEnd - 1]))
        return ERROR_ALREADY_EXISTS;  // no name
    for (int number = 2; number <= kLastCollisionNumber; ++number) {
        WriteCollisionPath(state.secondPath, form, number, chosen);
        if (NamesAnEntry(chosen)) continue;
        const int code = RenameStep({"Rename1", "f1", state.firstPath, "ft", chosen}, state.firstPath, chosen,
                                    state.firstRename);
        if (code != ERROR_ALREADY_EXISTS) return code;
    }
    return ERROR_ALREADY_EXISTS;
}

// An undo rename: the item from where it is back to its own path, only when that is free, since someone may
// have taken it meanwhile. The shell's code, or 183 when the path is taken and nothing was renamed.
int PutBack(const WCHAR* from, const WCHAR* home, const char* homeTag) {
    if (IsTaken(home)) {
        if (DebugFlag) DebugLogText(homeTag, "is taken");
        return ERROR_ALREADY_EXISTS;
    }
    PickedName picked;
    return RenameReporting(from, home, picked);
}

// Renames 5 and 4, as the state says: each item not at its own path goes back where that is free, the second
// item first. While the second item stays on the first path, the first item stays where it is.
void Undo(const ExchangeState& state) {
    if (state.secondItemAt && state.secondItemAt != state.secondPath) {
        TraceStep({"Rename5", "f1", state.firstPath, "f2", state.secondPath}, "undo second rename");
        const int code = PutBack(state.secondItemAt, state.secondPath, "f2");
        if (code != 0 && state.secondItemAt == state.firstPath) return;
    }
    if (state.firstItemAt && state.firstItemAt != state.firstPath) {
        TraceStep({"Rename4", "f1", state.firstPath, "f2", state.secondPath}, "undo first rename");
        PutBack(state.firstItemAt, state.firstPath, "f1");
    }
}

std::int32_t Exchange(const WCHAR* firstPath, const WCHAR* secondPath) {
    ExchangeState state(firstPath, secondPath);

    // Rename 1: the first item onto the second path, which is taken, so the shell picks a free name (or the
    // plugin, where the shell refuses the taken one).
    int code =
        RenameStep({"Rename1", "f1", firstPath, "f2", secondPath}, firstPath, secondPath, state.firstRename);
    if (code == ERROR_ALREADY_EXISTS) code = RenameOntoFreeName(state);
    if (code != 0) return code;  // nothing moved
    if (!state.firstRename.handed()) TraceMappings(nullptr);
    if (state.firstRename.handed() && !state.firstRename.name()) {
        // The first item sits at a name of the shell's that cannot be copied for the renames to come: stop
        // before the second item moves, and put the first item back if a copy can be had now.
        if (DebugFlag) DebugLogMessage("no collision path");
        state.firstItemAt = state.firstRename.CopyName();
        Undo(state);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    state.collisionPath = state.firstRename.handed() ? state.firstRename.name() : state.chosen.get();
    state.firstItemAt = state.collisionPath ? state.collisionPath : secondPath;

    // Rename 2: the second item onto the first path, which rename 1 freed. Nothing guards that path in
    // between: when someone took it, the shell picks a name for the item instead and reports it.
    code =
        RenameStep({"Rename2", "f1", firstPath, "f2", secondPath}, secondPath, firstPath, state.secondRename);
    if (DebugFlag) DebugLogWide("ft", state.collisionPath);
    if (code != 0) {
        Undo(state);
        return code;
    }
    if (state.secondRename.handed()) {
        // The item rename 2 moved sits at the shell's name: the second item, or the first one itself when
        // nothing was at the second path.
        (state.collisionPath ? state.secondItemAt : state.firstItemAt) = state.secondRename.name();
        Undo(state);
        return ERROR_ALREADY_EXISTS;
    }
    // Nothing was at the second path: rename 1 moved the first item there and rename 2 brought it back.
    if (!state.collisionPath) return ERROR_FILE_NOT_FOUND;
    state.secondItemAt = firstPath;

    // Rename 3: the first item from the collision path onto the second path, which rename 2 freed (and which
    // someone may have taken since, as with rename 2).
    code = RenameStep({"Rename3", "ft", state.collisionPath, "f2", secondPath}, state.collisionPath,
                      secondPath, state.thirdRename);
    if (code == 0 && !state.thirdRename.handed()) return 0;
    if (state.thirdRename.handed()) state.firstItemAt = state.thirdRename.name();
    Undo(state);
    return code != 0 ? code : ERROR_ALREADY_EXISTS;
}

}  // namespace

std::int32_t ExchangeFilesXKZ(HostObject first, HostObject second) {
    if (DebugFlag) DebugLogMessage("ExchangeFilesXKZ");
    if (DebugFlag) DebugLogPointer("file1", first);
    if (DebugFlag) DebugLogPointer("file2", second);
    if (!first || !second) {
        ReportNilFolderItem(first ? "file2" : "file1");
        return 0;
    }

    std::int32_t result = -1;
    // Declared in this order, the second holder is released before the first also when a failure unwinds.
    FolderItemPath firstItem(first);
    FolderItemPath secondItem(second);
    const WCHAR* firstPath = firstItem.Path();
    const WCHAR* secondPath = secondItem.Path();
    if (firstPath && secondPath) {
        // Nothing moves for a path that names no one file or that the shell cannot take.
        const PathRefusal firstRefusal = ShellPathRefusal(firstPath);
        const PathRefusal secondRefusal = ShellPathRefusal(secondPath);
        if (TracedRefusal("f1", firstRefusal, firstPath)) {
            result = ExchangeCodeOf(firstRefusal);
        } else if (TracedRefusal("f2", secondRefusal, secondPath)) {
            result = ExchangeCodeOf(secondRefusal);
        } else {
            result = Exchange(firstPath, secondPath);
        }
    }

    if (DebugFlag) DebugLogInt("result", result);
    return result;  // the holders give the items back, the second first
}
