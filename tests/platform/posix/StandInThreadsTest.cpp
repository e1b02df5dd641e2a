// The stand-in's own tables under threads: several threads at once, each on files of its own, search, open,
// set times, close twice, use closed handles, rename onto taken names and allocate, round after round. Each
// thread must see exactly its own results, and no closed handle may reach a handle of another thread (its
// descriptor or search slot taken again meanwhile). Run under ThreadSanitizer by the linux-tsan preset.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/ShellRename.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 1000;
// In its first round each thread holds this many searches at once, so that the threads together pass the
// table's first chunk and make the next ones at the same time.
constexpr int kHeldSearches = 300;
constexpr std::size_t kMaxFailuresPerThread = 20;

constexpr FILEOP_FLAGS kPlainFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
constexpr FILEOP_FLAGS kMappingFlags = kPlainFlags | FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE;
constexpr int kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

// The time a closed handle is asked to set: no round sets it, so finding it on a file means a closed handle
// reached an open one.
constexpr SystemTime kStrayTime{1'000'000'000, 0};

FILETIME FileTimeOf(SystemTime time) {
    const std::uint64_t ticks = time.Ticks();
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The times a thread gives its file and its folder in a round: its own, and new in every round, in whole
// ticks so that they come back exactly.
struct RoundTimes {
    SystemTime fileAccess, fileWrite, folderAccess, folderWrite;
};

RoundTimes TimesFor(int thread, int round) {
    const std::int64_t base = 1'500'000'000 + std::int64_t{thread} * 100'000 + round;
    const auto ticks = static_cast<std::uint32_t>((thread * kRounds + round + 1) * 100);
    return RoundTimes{
        {base, ticks}, {base + 10'000'000, ticks}, {base + 20'000'000, ticks}, {base + 30'000'000, ticks}};
}

// One thread's files, the handles it was given, and what went wrong for it (checked by the main thread).
class Worker {
  public:
    explicit Worker(int id)
        : id_(id),
          file_(folder_.MakeFile("file.txt", "thread " + std::to_string(id))),
          sub_(folder_.MakeFolder("sub")),
          taken_(folder_.MakeFile("taken.txt", "taken")) {}

    void Run(std::atomic<int>& waiting) {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        for (int round = 0; round < kRounds && failures_.size() < kMaxFailuresPerThread; ++round) {
            if (round == 0) HoldManySearches();
            Round(round);
        }
    }

    const TemporaryFolder& folder() const { return folder_; }
    const std::string& file() const { return file_; }
    const std::string& sub() const { return sub_; }
    const std::vector<std::string>& failures() const { return failures_; }
    const std::vector<std::uintptr_t>& handles() const { return handles_; }

  private:
    void Check(bool ok, int round, const std::string& what) {
        if (!ok && failures_.size() < kMaxFailuresPerThread)
            failures_.push_back("thread " + std::to_string(id_) + ", round " + std::to_string(round) + ": " +
                                what);
    }
    void CheckError(bool failed, int round, const std::string& what, DWORD error) {
        const DWORD lastError = GetLastError();
        Check(failed && lastError == error, round,
              what + (failed ? " gave error " + std::to_string(lastError) : std::string(" succeeded")) +
                  " instead of error " + std::to_string(error));
    }
    void Note(HANDLE handle) { handles_.push_back(reinterpret_cast<std::uintptr_t>(handle)); }

    HANDLE Open(const std::string& path) {
        HANDLE handle =
            CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) Note(handle);
        return handle;
    }

    void HoldManySearches() {
        const std::u16string path = WideOf(file_);
        std::vector<HANDLE> searches;
        for (int at = 0; at < kHeldSearches; ++at) {
            WIN32_FIND_DATAW entry;
            HANDLE search = FindFirstFileW(path.c_str(), &entry);
            Check(search != INVALID_HANDLE_VALUE, 0, "held search " + std::to_string(at) + " failed");
            if (search == INVALID_HANDLE_VALUE) break;
            Note(search);
            searches.push_back(search);
        }
        for (HANDLE search : searches) Check(FindClose(search), 0, "closing a held search failed");
        if (!searches.empty())
            CheckError(!FindClose(searches.front()), 0, "a held search closed twice", ERROR_INVALID_HANDLE);
    }

    void Round(int round) {
        const RoundTimes times = TimesFor(id_, round);
        // A block held across the round: another thread's block on top of it would change its bytes.
        const std::size_t bytes =
            64 + static_cast<std::size_t>(id_) * 8 + static_cast<std::size_t>(round % 16);
        auto* block = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, bytes));
        Check(block != nullptr, round, "GlobalAlloc failed");
        if (!block) return;
        Check(std::all_of(block, block + bytes, [](unsigned char byte) { return byte == 0; }), round,
              "GlobalAlloc's block is not zero-filled");
        std::memset(block, 'a' + id_, bytes);

        // The closed handles are used again only after more calls, so that other threads have had the
        // time to take their descriptors and slots.
        const HANDLE closedFile = SetTimes(round, file_, times.fileAccess, times.fileWrite, "the file");
        const HANDLE closedFolder =
            SetTimes(round, sub_, times.folderAccess, times.folderWrite, "the folder");
        const HANDLE closedSearch = Search(round, file_, 0, times.fileWrite);
        UseClosedFile(round, closedFile, "the file");
        Search(round, sub_, FILE_ATTRIBUTE_DIRECTORY, times.folderWrite);
        UseClosedFile(round, closedFolder, "the folder");
        if (closedSearch != INVALID_HANDLE_VALUE)
            CheckError(!FindClose(closedSearch), round, "closing a search twice", ERROR_INVALID_HANDLE);
        // Checked after this thread's closed handles were used and while others' were: only its own calls
        // set these times.
        const SystemFileTimes fileTimes = SystemFileTimesOf(file_);
        Check(fileTimes.access == times.fileAccess && fileTimes.modification == times.fileWrite, round,
              "the file's times are not the ones set");
        const SystemFileTimes folderTimes = SystemFileTimesOf(sub_);
        Check(folderTimes.access == times.folderAccess && folderTimes.modification == times.folderWrite,
              round, "the folder's times are not the ones set");

        Renames(round);

        Check(std::all_of(block, block + bytes, [this](unsigned char byte) { return byte == 'a' + id_; }),
              round, "the block changed while it was held");
        Check(GlobalFree(block) == nullptr, round, "GlobalFree failed");
    }

    // Opens, sets the times and closes; the closed handle, or INVALID_HANDLE_VALUE when the open failed.
    HANDLE SetTimes(int round, const std::string& path, SystemTime access, SystemTime write,
                    const char* what) {
        const std::string item = what;
        HANDLE handle = Open(path);
        Check(handle != INVALID_HANDLE_VALUE, round, "opening " + item + " failed");
        if (handle == INVALID_HANDLE_VALUE) return handle;
        const FILETIME accessTime = FileTimeOf(access);
        const FILETIME writeTime = FileTimeOf(write);
        Check(SetFileTime(handle, nullptr, &accessTime, &writeTime), round,
              "setting " + item + "'s times failed");
        Check(CloseHandle(handle), round, "closing " + item + " failed");
        return handle;
    }

    // A closed file handle closes nothing and sets no time, whoever holds its descriptor now.
    void UseClosedFile(int round, HANDLE closed, const char* what) {
        if (closed == INVALID_HANDLE_VALUE) return;
        const std::string item = what;
        CheckError(!CloseHandle(closed), round, "closing " + item + " twice", ERROR_INVALID_HANDLE);
        const FILETIME stray = FileTimeOf(kStrayTime);
        CheckError(!SetFileTime(closed, nullptr, &stray, &stray), round,
                   "setting times on " + item + " after its close", ERROR_INVALID_HANDLE);
    }

    // Finds the item, checks what the search reports and closes the search; the closed handle, or
    // INVALID_HANDLE_VALUE when the search failed.
    HANDLE Search(int round, const std::string& path, DWORD attributes, SystemTime write) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(WideOf(path).c_str(), &entry);
        Check(search != INVALID_HANDLE_VALUE, round, "searching " + path + " failed");
        if (search == INVALID_HANDLE_VALUE) return search;
        Note(search);
        Check((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == attributes, round,
              "the search found " + path + " of the other kind");
        Check(TicksOf(entry.ftLastWriteTime) == write.Ticks(), round,
              "the search reports another write time");
        Check(FindClose(search), round, "closing the search failed");
        return search;
    }

    // The file goes to a free name, fails onto the taken one, goes beside it on collision (with the
    // mapping object naming the new path) and comes back to its name.
    void Renames(int round) {
        const std::string moved = folder_.PathOf("moved.txt");
        const std::string numbered = folder_.PathOf("taken (2).txt");
        LPVOID mappings = nullptr;
        Check(ShellRename(file_, moved, kPlainFlags, &mappings) == 0 && !mappings, round,
              "renaming to a free name");
        Check(ShellRename(moved, taken_, kPlainFlags, &mappings) == kAlreadyExists && !mappings, round,
              "renaming onto the taken name without rename on collision");
        Check(ShellRename(moved, taken_, kMappingFlags, &mappings) == 0 && mappings, round,
              "renaming onto the taken name with rename on collision");
        if (mappings) {
            const auto* words = static_cast<const std::uintptr_t*>(mappings);
            const auto* record = reinterpret_cast<const SHNAMEMAPPINGW*>(words[1]);
            Check(static_cast<std::uint32_t>(words[0]) == 1 &&
                      std::u16string(record->pszOldPath) == WideOf(moved) &&
                      std::u16string(record->pszNewPath) == WideOf(numbered),
                  round, "the name mapping reports another rename");
            SHFreeNameMappings(mappings);
        }
        struct stat entry;
        Check(stat(moved.c_str(), &entry) != 0 && stat(numbered.c_str(), &entry) == 0, round,
              "the file is not at its numbered name");
        Check(ShellRename(numbered, file_, kPlainFlags, &mappings) == 0, round, "renaming back");
    }

    const int id_;
    TemporaryFolder folder_;
    const std::string file_;
    const std::string sub_;
    const std::string taken_;
    std::vector<std::string> failures_;
    std::vector<std::uintptr_t> handles_;
};

TEST(StandInThreadsTest, ThreadsOnTheirOwnFilesEachGetTheirOwnResults) {
    posix_testing::ResetSeams();
    const long handlesAtStart = posix_testing::OpenHandles();
    const long mappingsAtStart = posix_testing::LiveNameMappings();
    const long blocksAtStart = posix_testing::LiveGlobalBlocks();
    const long searchesAtStart = posix_testing::FindFirstFileCalls();
    const long opensAtStart = posix_testing::CreateFileCalls();
    // The records are kept under the stand-in's locks: recording takes those paths too.
    posix_testing::RecordFileServiceCalls(true);
    posix_testing::RecordShellOperations(true);

    std::vector<std::unique_ptr<Worker>> workers;
    for (int id = 0; id < kThreads; ++id) workers.push_back(std::make_unique<Worker>(id));
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (auto& worker : workers) threads.emplace_back([&worker, &waiting] { worker->Run(waiting); });
    for (std::thread& thread : threads) thread.join();

    const std::size_t operations = posix_testing::ShellOperations().size();
    posix_testing::ResetSeams();

    std::vector<std::uintptr_t> handles;
    for (const auto& worker : workers) {
        for (const std::string& failure : worker->failures()) ADD_FAILURE() << failure;
        handles.insert(handles.end(), worker->handles().begin(), worker->handles().end());
    }
    // A slot and generation given to two callers would show as the same value twice.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end())
        << "a handle given out twice";
    EXPECT_EQ(handles.size(), std::size_t{kThreads} * (kHeldSearches + 4 * kRounds));
    EXPECT_EQ(posix_testing::FindFirstFileCalls() - searchesAtStart,
              kThreads * (kHeldSearches + 2 * kRounds));
    EXPECT_EQ(posix_testing::CreateFileCalls() - opensAtStart, kThreads * 2 * kRounds);
    EXPECT_EQ(operations, std::size_t{kThreads} * 4 * kRounds);

    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart) << "handles left open";
    EXPECT_EQ(posix_testing::LiveNameMappings(), mappingsAtStart) << "name mappings not given back";
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart) << "blocks not freed";

    // The last round's times, then the names and contents (reading a file may change its access time).
    for (int id = 0; id < kThreads; ++id) {
        SCOPED_TRACE("thread " + std::to_string(id));
        const Worker& worker = *workers[static_cast<std::size_t>(id)];
        const RoundTimes last = TimesFor(id, kRounds - 1);
        const SystemFileTimes file = SystemFileTimesOf(worker.file());
        EXPECT_EQ(file.access, last.fileAccess);
        EXPECT_EQ(file.modification, last.fileWrite);
        const SystemFileTimes sub = SystemFileTimesOf(worker.sub());
        EXPECT_EQ(sub.access, last.folderAccess);
        EXPECT_EQ(sub.modification, last.folderWrite);
        EXPECT_EQ(
            worker.folder().Entries(),
            (std::map<std::string, std::string>{
                {"file.txt", "thread " + std::to_string(id)}, {"sub", "<folder>"}, {"taken.txt", "taken"}}));
    }
}

// Each thread keeps heap counts of its own: the sums still count every block once, whichever thread made or
// freed it, while that thread runs and after it ended, and the armed failure is the n-th call of any thread.
TEST(StandInThreadsTest, HeapCountsAddUpAcrossThreads) {
    posix_testing::ResetSeams();
    constexpr int kBlocks = 100;
    const long blocksAtStart = posix_testing::LiveGlobalBlocks();
    const long callsAtStart = posix_testing::GlobalAllocCalls();
    std::vector<HGLOBAL> blocks;
    std::thread([&blocks] {
        for (int i = 0; i < kBlocks; ++i) blocks.push_back(GlobalAlloc(GPTR, 16));
    }).join();
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart + kBlocks) << "made by a thread that ended";
    EXPECT_EQ(posix_testing::GlobalAllocCalls(), callsAtStart + kBlocks);

    std::atomic<bool> freed{false};
    std::atomic<bool> checked{false};
    std::thread freeing([&] {
        for (HGLOBAL block : blocks) GlobalFree(block);
        freed = true;
        while (!checked) std::this_thread::yield();
    });
    while (!freed) std::this_thread::yield();
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart) << "freed by a thread still running";
    checked = true;
    freeing.join();
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart) << "freed by a thread that ended";

    posix_testing::FailNthGlobalAlloc(3);
    std::vector<HGLOBAL> made(4);
    for (HGLOBAL& block : made) std::thread([&block] { block = GlobalAlloc(GPTR, 16); }).join();
    EXPECT_NE(made[0], nullptr);
    EXPECT_NE(made[1], nullptr);
    EXPECT_EQ(made[2], nullptr) << "the third call of any thread fails";
    EXPECT_NE(made[3], nullptr) << "and only that one";
    for (HGLOBAL block : made) GlobalFree(block);
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart);
    EXPECT_EQ(posix_testing::GlobalAllocCalls(), callsAtStart + kBlocks + 4);
}

}  // namespace
