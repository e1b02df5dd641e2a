// The stand-in's seam table: one reset disarms every seam a test can arm and forgets what was recorded, so
// that the services behave as when the library is loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NameMappingObject.h"
#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/ShellRename.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr FILEOP_FLAGS kMappingFlags = 0x043C;  // rename on collision, with the name-mapping object

// 2021-03-04 05:06:07.0000001 UTC: a write time FAT would round to 2 seconds.
constexpr std::uint64_t kOddWriteTicks = 132593079670000001ULL;

void CollectLine(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The file search's entry for the path (zero-filled when it finds none).
WIN32_FIND_DATAW EntryOf(const std::string& path) {
    WIN32_FIND_DATAW entry = {};
    const HANDLE search = FindFirstFileW(WideOf(path).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    return entry;
}

std::uint64_t WriteTicksOf(const std::string& path) {
    return TicksOf(EntryOf(path).ftLastWriteTime);
}

TEST(SeamsTest, OneResetDisarmsEverySeamAndForgetsTheRecords) {
    TemporaryFolder folder;
    const std::string first = folder.MakeFile("a.txt", "first");
    const std::string taken = folder.MakeFile("b.txt", "second");
    std::vector<std::string> lines;
    bool actionRan = false;
    bool betweenRan = false;

    posix_testing::FailNthGlobalAlloc(1);
    posix_testing::SetDebugOutputSink(&CollectLine, &lines);
    posix_testing::HideBirthTimes(true);
    posix_testing::StoreTimesAsFat(true);
    posix_testing::RecordFileServiceCalls(true);
    WriteTicksOf(first);
    CloseHandle(CreateFileW(WideOf(first).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    posix_testing::RecordShellOperations(true);
    LPVOID unused = nullptr;
    ShellRename(folder.PathOf("missing"), folder.PathOf("c.txt"), kMappingFlags, &unused);
    ASSERT_EQ(posix_testing::ShellOperations().size(), 1u);
    posix_testing::FailNthShellOperation(1, 1234);
    posix_testing::RunBeforeNthShellRename(1, [&actionRan] { actionRan = true; });
    posix_testing::PadNextNameMapping(2);
    posix_testing::PretendNoReplaceRenameMissing(true);
    posix_testing::RunBetweenFallbackSteps([&betweenRan] { betweenRan = true; });
    posix_testing::RefuseEmptyPathLinks(true);
    posix_testing::ChoosePrivateNames([] { return std::uint64_t{7}; });

    posix_testing::ResetSeams();

    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, 8);
    EXPECT_NE(block, nullptr) << "the armed allocation failure";
    GlobalFree(block);
    OutputDebugStringA("XKZ Debug: a line for standard error");
    EXPECT_TRUE(lines.empty()) << "the sink";
    EXPECT_TRUE(posix_testing::LastFindFilePath().empty()) << "the file service record";
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath) << "the file service record";
    EXPECT_TRUE(posix_testing::ShellOperations().empty()) << "the shell's log";

    // The fallback, on purpose: it runs no action armed before, and makes private names at random (the one
    // the chosen number makes is taken).
    ASSERT_EQ(mkdir(folder.PathOf(posix_testing::PrivateNameOf(7)).c_str(), 0700), 0);
    const std::string moving = folder.MakeFile("c.txt", "moving");
    LPVOID mappings = nullptr;
    posix_testing::PretendNoReplaceRenameMissing(true);
    EXPECT_EQ(ShellRename(moving, folder.PathOf("d.txt"), kMappingFlags, &mappings), 0) << "the chosen names";
    posix_testing::PretendNoReplaceRenameMissing(false);
    EXPECT_FALSE(betweenRan) << "the action between the fallback's steps";
    EXPECT_EQ(mappings, nullptr);

    EXPECT_EQ(ShellRename(first, taken, kMappingFlags, &mappings), 0) << "the armed shell failure";
    ASSERT_NE(mappings, nullptr);
    EXPECT_EQ(static_cast<const NameMappingObject*>(mappings)->uNumberOfMappings, 1u) << "the padding";
    SHFreeNameMappings(mappings);
    EXPECT_FALSE(actionRan) << "the action before a rename";
    EXPECT_TRUE(posix_testing::ShellOperations().empty()) << "recording";
    WriteTicksOf(folder.PathOf("b (2).txt"));
    EXPECT_TRUE(posix_testing::LastFindFilePath().empty()) << "recording the file service calls";

    const HANDLE file =
        CreateFileW(WideOf(taken).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME odd = {static_cast<DWORD>(kOddWriteTicks), static_cast<DWORD>(kOddWriteTicks >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &odd));
    CloseHandle(file);
    EXPECT_EQ(WriteTicksOf(taken), kOddWriteTicks) << "the FAT file system";
    const SystemFileTimes system = SystemFileTimesOf(taken);
    if (system.hasBirth) {
        EXPECT_EQ(TicksOf(EntryOf(taken).ftCreationTime), system.birth.Ticks()) << "the hidden birth times";
    }
}

// The pretence of a file system without a no-replace rename is disarmed too: the shell moves by the system's
// rename again, not by the fallback's steps.
TEST(SeamsTest, OneResetGivesTheSystemsNoReplaceRenameBack) {
    TemporaryFolder folder;
    const std::string first = folder.MakeFile("a.txt", "first");
    posix_testing::PretendNoReplaceRenameMissing(true);
    posix_testing::ResetSeams();
    bool fallbackUsed = false;
    posix_testing::RunBetweenFallbackSteps([&fallbackUsed] { fallbackUsed = true; });
    LPVOID mappings = nullptr;
    EXPECT_EQ(ShellRename(first, folder.PathOf("b.txt"), kMappingFlags, &mappings), 0);
    posix_testing::ResetSeams();
    EXPECT_FALSE(fallbackUsed);
    EXPECT_EQ(mappings, nullptr);
}

}  // namespace
