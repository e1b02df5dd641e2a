// The stand-in's test seams: the table, the setters of platform/posix/Testing.h that write it, and the one
// reset that disarms all of it.
#include "platform/posix/Seams.h"

#include "platform/posix/Testing.h"

// Holds the one table of test settings that the platform layer consults, and the functions by
// which tests fill and read it. Setters arm a failure, an action or a recording. For shell
// operations, TakeArmedShellCall numbers each call and hands over what was armed for that number,
// so an armed entry works once. The shell lists, the recordings and the call count are touched
// under the table's mutex, while the simple switches are written without it.
SeamTable Seams;

namespace {

// Takes the entry armed for the call out of the list; false when there is none.
template <typename Value>
bool TakeArmed(std::vector<std::pair<long, Value>>& armed, long call, Value& value) {
    for (auto entry = armed.begin(); entry != armed.end(); ++entry) {
        if (entry->first != call) continue;
        // The value is written only on a match, so the caller's default stands otherwise. Erasing
        // invalidates the iterator, hence the immediate return.
        value = std::move(entry->second);
        armed.erase(entry);
        return true;
    }
    return false;
}

}  // namespace

ArmedShellCall TakeArmedShellCall() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    // Counting and taking share one lock, so two threads cannot get the same call number. The
    // action is returned rather than run here, because the mutex is not recursive and an action
    // that used a locking setter would deadlock.
    const long call = ++Seams.shellCalls;
    ArmedShellCall armed;
    TakeArmed(Seams.armedShellActions, call, armed.beforeMove);
    armed.fails = TakeArmed(Seams.armedShellFailures, call, armed.code);
    return armed;
}

namespace posix_testing {

// The shell call count is left running: later arming is relative to it, so it needs no reset.
void ResetSeams() {
    Seams.failingGlobalAlloc = 0;
    Seams.debugOutputSink = nullptr;
    Seams.debugOutputContext = nullptr;
    Seams.birthTimesHidden = false;
    Seams.timesStoredAsFat = false;
    Seams.noReplaceRenameMissing = false;
    Seams.emptyPathLinksRefused = false;
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.recordingFileCalls = false;
    Seams.lastFindFilePath.clear();
    Seams.lastCreateFileCall = CreateFileCall{};
    Seams.armedShellFailures.clear();
    Seams.armedShellActions.clear();
    Seams.recordingShellOperations = false;
    // Swapping with an empty vector also gives up the storage, which clear() would keep.
    std::vector<ShellOperation>().swap(Seams.shellOperations);
    Seams.betweenFallbackSteps = nullptr;
    Seams.privateNameNumbers = nullptr;
    Seams.mappingPadding = 0;
}

// --- The global heap

void FailNthGlobalAlloc(long n) {
    // GlobalAlloc counts this down: with 3, two calls succeed, the third finds 1 and fails, and
    // the 0 left behind disarms it.
    Seams.failingGlobalAlloc = n > 0 ? n : 0;
}

// --- Debugger output

void SetDebugOutputSink(DebugOutputSink sink, void* context) {
    Seams.debugOutputSink = sink;
    Seams.debugOutputContext = context;
}

// --- File services

void HideBirthTimes(bool hide) {
    Seams.birthTimesHidden = hide;
}
void StoreTimesAsFat(bool fat) {
    Seams.timesStoredAsFat = fat;
}
void RecordFileServiceCalls(bool record) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.recordingFileCalls = record;
    Seams.lastFindFilePath.clear();
    Seams.lastCreateFileCall = CreateFileCall{};
}
std::u16string LastFindFilePath() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    return Seams.lastFindFilePath;
}
CreateFileCall LastCreateFileCall() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    return Seams.lastCreateFileCall;
}

// --- Shell operations

void FailNthShellOperation(long n, int code) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    if (n <= 0) {
        Seams.armedShellFailures.clear();
        return;
    }
    // Stored as an absolute call number: after 5 calls, n = 2 arms call 7. Several failures can be
    // armed side by side.
    Seams.armedShellFailures.emplace_back(Seams.shellCalls + n, code);
}
void RunBeforeNthShellRename(long n, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    if (n <= 0) {
        Seams.armedShellActions.clear();
        return;
    }
    Seams.armedShellActions.emplace_back(Seams.shellCalls + n, std::move(action));
}
long ShellOperationCalls() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    return Seams.shellCalls;
}
void RecordShellOperations(bool record) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.recordingShellOperations = record;
    // Switching off discards the record, so read it first; switching on keeps what is there.
    if (!record) std::vector<ShellOperation>().swap(Seams.shellOperations);
}
std::vector<ShellOperation> ShellOperations() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    // The copy is made before the lock is released.
    return Seams.shellOperations;
}
void ClearShellOperations() {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.shellOperations.clear();
}
void PadNextNameMapping(int extraMappings) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.mappingPadding = extraMappings > 0 ? extraMappings : 0;
}
void PretendNoReplaceRenameMissing(bool missing) {
    Seams.noReplaceRenameMissing = missing;
}
void RunBetweenFallbackSteps(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.betweenFallbackSteps = std::move(action);
}
void RefuseEmptyPathLinks(bool refuse) {
    Seams.emptyPathLinksRefused = refuse;
}
void ChoosePrivateNames(std::function<std::uint64_t()> numbers) {
    std::lock_guard<std::mutex> lock(Seams.mutex);
    Seams.privateNameNumbers = std::move(numbers);
}

}  // namespace posix_testing
