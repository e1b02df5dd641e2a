// The stand-in's test seams in one table: everything a test can arm or record, read by the services of the
// stand-in and set through the functions of platform/posix/Testing.h. All of it is off or empty when the
// library is loaded and again after posix_testing::ResetSeams(); the services' own counts (calls made,
// blocks, handles and name-mapping objects alive) are not seams and are never reset.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/Testing.h"

struct SeamTable {
    // The global heap: the GlobalAlloc calls left until the one that fails (1: the next one); 0: none.
    std::atomic<long> failingGlobalAlloc{0};

    // Debugger output: the sink a test installed, or none (standard error). Set while no line is written.
    posix_testing::DebugOutputSink debugOutputSink = nullptr;
    void* debugOutputContext = nullptr;

    // File services.
    std::atomic<bool> birthTimesHidden{false};
    std::atomic<bool> timesStoredAsFat{false};
    std::atomic<bool> recordingFileCalls{false};

    // Shell operations.
    std::atomic<bool> noReplaceRenameMissing{false};
    std::atomic<bool> emptyPathLinksRefused{false};
    std::atomic<bool> recordingShellOperations{false};

    std::mutex mutex;  // guards everything below
    std::u16string lastFindFilePath;
    posix_testing::CreateFileCall lastCreateFileCall;
    long shellCalls = 0;                                                    // a count, never reset
    std::vector<std::pair<long, int>> armedShellFailures;                   // absolute call number, code
    std::vector<std::pair<long, std::function<void()>>> armedShellActions;  // absolute call number, action
    std::vector<posix_testing::ShellOperation> shellOperations;
    std::function<void()> betweenFallbackSteps;
    std::function<std::uint64_t()> privateNameNumbers;
    int mappingPadding = 0;  // made-up mappings listed before the real one in the next object
};

extern SeamTable Seams;

// What a test armed for the next shell operation, counted as it is taken: the action to run before its first
// move (or none), and whether it fails on purpose with the code.
struct ArmedShellCall {
    std::function<void()> beforeMove;
    bool fails = false;
    int code = 0;
};
ArmedShellCall TakeArmedShellCall();
