// Long-path opening and searching: the path that reaches CreateFileW and FindFirstFileW, the other arguments
// passed unchanged, the prefixed copy freed on every way out, and long paths of real files opened and found.
#include <gtest/gtest.h>

#include <string>

#include "files/LongPath.h"
#include "platform/Win32.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "support/DisarmedSeams.h"
#include "support/ScopedCurrentFolder.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

const std::u16string kPrefix = u"\\\\?\\";

// A path of exactly n units that names nothing.
std::u16string PathOfLength(std::size_t n, const std::u16string& start = u"C:\\") {
    std::u16string path = start;
    while (path.size() < n) path += (path.size() % 50 == 0) ? u'\\' : u'a';
    return path;
}

class FileLongPathTest : public ::testing::Test, DisarmedSeams {
  protected:
    void SetUp() override {
        blocksAtStart_ = posix_testing::LiveGlobalBlocks();
        handlesAtStart_ = posix_testing::OpenHandles();
        posix_testing::RecordFileServiceCalls(true);
    }
    void TearDown() override {
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart_) << "prefixed copy not freed";
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_) << "handles left open";
    }

    // Opens as the date setters do; the path that reached CreateFileW.
    std::u16string PathReachingTheOpen(const std::u16string& path) {
        HANDLE file =
            CreateFileLongPath(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << "the path names nothing";
        return posix_testing::LastCreateFileCall().path;
    }

    TemporaryFolder folder;

  private:
    long blocksAtStart_ = 0;
    long handlesAtStart_ = 0;
};

struct PrefixCase {
    const char* name;
    std::u16string path;
    std::u16string reaching;
};

// A long path is made whole before it gains the prefix: the stand-in spells a Windows-form path's whole path
// as the system's own, from the current folder unless it begins with a separator. The system's own paths know
// no such limit and go as they are, whatever their length.
TEST_F(FileLongPathTest, OnlyALongPathWithoutThePrefixGainsItBeforeItsWholePath) {
    const ScopedCurrentFolder current(folder.path());
    const std::u16string here = WideOf(folder.path());
    const std::u16string name(290, u'a');
    const PrefixCase cases[] = {
        {"short", u"C:\\a.txt", u"C:\\a.txt"},
        {"260 units", PathOfLength(260), PathOfLength(260)},
        {"261 units, relative", u"C:\\" + name, kPrefix + here + u"/C:/" + name},
        {"from the root, with both separators", u"\\tmp/" + name, kPrefix + u"/tmp/" + name},
        {"with . and ..", u"\\tmp\\.\\x\\..\\" + name, kPrefix + u"/tmp/" + name},
        {"a network path", u"\\\\server\\share\\" + name, kPrefix + u"/server/share/" + name},
        {"300 units with the prefix", PathOfLength(300, kPrefix), PathOfLength(300, kPrefix)},
        {"the system's own", u"/tmp/./x/../" + name, u"/tmp/./x/../" + name},
        {"empty", u"", u""},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string reaching = PathReachingTheOpen(c.path);
        EXPECT_EQ(reaching, c.reaching);
        EXPECT_FALSE(posix_testing::LastCreateFileCall().nullPath);
    }
    EXPECT_EQ(PathReachingTheOpen(PathOfLength(260)).size(), 260u);
}

TEST_F(FileLongPathTest, TheOtherArgumentsAndANullPathPassUnchanged) {
    auto* security = reinterpret_cast<LPSECURITY_ATTRIBUTES>(0x10);
    HANDLE templateFile = reinterpret_cast<HANDLE>(0x20);
    for (const std::u16string& path : {PathOfLength(20), PathOfLength(261)}) {
        EXPECT_EQ(CreateFileLongPath(path.c_str(), GENERIC_READ, FILE_SHARE_READ, security, 4, 0x12345678,
                                     templateFile),
                  INVALID_HANDLE_VALUE);
        const posix_testing::CreateFileCall call = posix_testing::LastCreateFileCall();
        EXPECT_EQ(call.desiredAccess, GENERIC_READ);
        EXPECT_EQ(call.shareMode, FILE_SHARE_READ);
        EXPECT_EQ(call.security, security);
        EXPECT_EQ(call.creationDisposition, 4u);
        EXPECT_EQ(call.flagsAndAttributes, 0x12345678u);
        EXPECT_EQ(call.templateFile, templateFile);
    }
    const long calls = posix_testing::CreateFileCalls();
    EXPECT_EQ(CreateFileLongPath(nullptr, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::CreateFileCalls(), calls + 1);
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath);
}

TEST_F(FileLongPathTest, TheCopyIsZeroFilledBehindItsText) {
    const std::u16string name(295, u'a');
    const std::u16string path = u"\\tmp\\" + name;  // 300 units, from the root
    WCHAR* copy = ExtendedLengthPathCopy(path.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), kPrefix + u"/tmp/" + name);
    for (std::size_t at = 304; at < 304 + 4; ++at) EXPECT_EQ(copy[at], 0) << "unit " << at;
    ZeroedFree(copy);
    EXPECT_EQ(ExtendedLengthPathCopy(PathOfLength(260).c_str()), nullptr);
    EXPECT_EQ(ExtendedLengthPathCopy(PathOfLength(300, kPrefix).c_str()), nullptr);
    EXPECT_EQ(ExtendedLengthPathCopy(nullptr), nullptr);
    EXPECT_EQ(ExtendedLengthPathCopy((u"/tmp/" + name).c_str()), nullptr) << "the system's own path";
}

// The whole path and the copy are one block each: without either, the path goes as it is.
TEST_F(FileLongPathTest, WithoutABlockTheLongPathGoesUnprefixed) {
    for (long failing : {1, 2}) {
        SCOPED_TRACE(failing);
        posix_testing::FailNthGlobalAlloc(failing);
        EXPECT_EQ(PathReachingTheOpen(PathOfLength(261)), PathOfLength(261));
    }
}

// A real file whose path is longer than 260 units: opened, its time set, and found by the search.
TEST_F(FileLongPathTest, ARealFileBeyondTheLimitIsOpenedAndFound) {
    std::string name;
    for (int level = 0; level < 5; ++level) name += std::string(60, static_cast<char>('a' + level)) + "/";
    folder.MakeFolder(name);
    const std::string file = folder.MakeFile(name + "long.txt", "x");
    const std::u16string path = WideOf(WithBackslashes(file));
    ASSERT_GT(path.size(), 260u);
    SetSystemTimes(file, {1500000000, 0}, {1500000000, 0});

    HANDLE opened = CreateFileLongPath(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(posix_testing::LastCreateFileCall().path, kPrefix + WideOf(file));
    const FILETIME newTime = {0x12345600, 0x01D70000};
    EXPECT_TRUE(SetFileTime(opened, nullptr, nullptr, &newTime));
    EXPECT_TRUE(CloseHandle(opened));

    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileLongPath(path.c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), kPrefix + WideOf(file));
    EXPECT_EQ(entry.ftLastWriteTime.dwLowDateTime, newTime.dwLowDateTime);
    EXPECT_EQ(entry.ftLastWriteTime.dwHighDateTime, newTime.dwHighDateTime);
    EXPECT_TRUE(FindClose(search));

    // A short path reaches the search as it is.
    const std::u16string shortPath = WideOf(folder.MakeFile("short.txt"));
    search = FindFirstFileLongPath(shortPath.c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), shortPath);
    EXPECT_TRUE(FindClose(search));

    // Told the path's length, the open and the search reach the same paths.
    for (const std::u16string& given : {path, shortPath}) {
        const std::u16string reached = given.size() > kLongPathThreshold ? kPrefix + WideOf(file) : given;
        HANDLE again =
            CreateFileLongPath(given.c_str(), given.size(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_EQ(posix_testing::LastCreateFileCall().path, reached);
        EXPECT_TRUE(CloseHandle(again));
        search = FindFirstFileLongPath(given.c_str(), given.size(), &entry);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        EXPECT_EQ(posix_testing::LastFindFilePath(), reached);
        EXPECT_TRUE(FindClose(search));
    }
}

}  // namespace
