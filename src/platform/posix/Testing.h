// Test seams of the POSIX stand-in for the Windows services. Only tests include this header; the plugin's
// own code has no test hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace posix_testing {

// Disarms every seam below and forgets what was recorded, as when the library is loaded: no failure or action
// armed, no sink, every pretence off, nothing recorded. The counts are kept. A test fixture calls it when a
// test begins and when it ends, so that a test arms only what it needs and leaves nothing armed.
void ResetSeams();

// The global heap. FailNthGlobalAlloc(n) makes the n-th GlobalAlloc from now fail (1: the next one);
// 0 disarms it. A failed call counts as a call but creates no block.
void FailNthGlobalAlloc(long n);
long GlobalAllocCalls();
long LiveGlobalBlocks();
// The size asked for by the latest GlobalAlloc call, failed or not.
std::size_t LastGlobalAllocBytes();

// Debugger output. With a sink installed each line goes to it instead of standard error; null restores
// standard error.
using DebugOutputSink = void (*)(const char* line, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

// File searches and handles. OpenHandles counts the search and file handles not yet closed; the ...Calls
// counts are kept always. The Last... calls tell what the service was given last, the path as the units
// before its terminator, while a test records the calls: RecordFileServiceCalls(true) starts with nothing
// recorded (LastFindFilePath empty, LastCreateFileCall as default), false stops and forgets. Off at start,
// so that a program that never asks keeps no record.
long OpenHandles();
void RecordFileServiceCalls(bool record);
long FindFirstFileCalls();
std::u16string LastFindFilePath();
struct CreateFileCall {
    std::u16string path;
    bool nullPath = true;
    std::uint32_t desiredAccess = 0;
    std::uint32_t shareMode = 0;
    std::uint32_t creationDisposition = 0;
    std::uint32_t flagsAndAttributes = 0;
    const void* security = nullptr;
    const void* templateFile = nullptr;
};
long CreateFileCalls();
CreateFileCall LastCreateFileCall();

// FindFirstFileW as on a file system that records no birth time (off at start): the creation time is then
// the earlier of the status-change and modification times.
void HideBirthTimes(bool hide);
// SetFileTime as on a FAT file system (off at start): the times written are clamped to FAT's range
// (1980-01-01 to 2107-12-31 23:59:58, in UTC here) and rounded down, an access time to its day, a write time
// to 2 seconds, and the stand-in takes the file system for FAT when it checks what was kept.
void StoreTimesAsFat(bool fat);

// Shell operations. FailNthShellOperation(n, code) makes the n-th SHFileOperationW from now (1: the next one)
// return the code and do nothing; each call arms one more, n = 0 disarms them all. ShellOperationCalls
// counts every operation. While a test records them (RecordShellOperations(true); off at start, false
// stops and empties the log) every operation is logged, failed ones included; ClearShellOperations empties
// the log. LiveNameMappings counts the name-mapping objects not yet given back.
void FailNthShellOperation(long n, int code);
void RecordShellOperations(bool record);
long ShellOperationCalls();
long LiveNameMappings();
struct ShellOperation {
    std::uint32_t function = 0;
    std::uint32_t flags = 0;
    std::u16string from;  // the first entry of each list
    std::u16string to;
    int result = 0;
    bool mapped = false;  // a name-mapping object was handed out
};
// A copy of the log, taken under the shell's lock, so that it holds while other threads go on.
std::vector<ShellOperation> ShellOperations();
void ClearShellOperations();
// The next name-mapping object lists this many made-up mappings before the real one, as a shell may report
// more than one; 0 disarms it.
void PadNextNameMapping(int extraMappings);
// Another program at work between two renames: RunBeforeNthShellRename(n, action) runs the action in the
// n-th SHFileOperationW from now (1: the next one), counted as FailNthShellOperation counts, after the
// operation's own checks and right before its first system call that moves the item; no lock of the
// shell's is held, so the action may write, rename, or use the shell itself. An operation that fails before
// it moves anything (or on purpose) drops its action unrun. Each call arms one more; n = 0 disarms them all.
void RunBeforeNthShellRename(long n, std::function<void()> action);
// PretendNoReplaceRenameMissing(true) makes renameat2 answer EINVAL, as on a file system without a
// no-replace rename, so that the shell moves items as it does there: a file by a hard link, a folder onto a
// name reserved first. false gives it the system's rename back.
void PretendNoReplaceRenameMissing(bool missing);
// The moves without a no-replace rename. RunBetweenFallbackSteps(action) runs the action once, in the next
// such move, between its two steps: after a file's new link or a folder's reservation is made, before the old
// name goes or the folder is renamed onto the reservation. It runs while the move holds its folders' locks,
// as another program (which takes no lock) would act, so it must not use the shell; null disarms it.
void RunBetweenFallbackSteps(std::function<void()> action);
// RefuseEmptyPathLinks(true) makes linkat(AT_EMPTY_PATH) fail as it does without the privilege it asks for
// (ENOENT); false lets the system answer again.
void RefuseEmptyPathLinks(bool refuse);
// ChoosePrivateNames(numbers) makes the private names beside an item of the numbers the function returns, one
// a name, instead of random ones; null gives the random ones back. PrivateNameOf(number) is the name a number
// makes, as someone who guessed it would create it.
void ChoosePrivateNames(std::function<std::uint64_t()> numbers);
std::string PrivateNameOf(std::uint64_t number);

}  // namespace posix_testing
