// Long-path opening and searching: the path that reaches CreateFileW and FindFirstFileW, the other arguments
// passed unchanged, the prefixed copy freed on every way out, and long paths of real files opened and found.
#include <gtest/gtest.h>

#include <string>

#include "files/LongPath.h"
#include "platform/Win32.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

// Four units once the escapes are resolved: two backslashes, a question mark and a backslash. A
// path of 261 units that gains it therefore has 265.
const std::u16string kPrefix = u"\\\\?\\";

// A path of exactly n units that names nothing.
std::u16string PathOfLength(std::size_t n, const std::u16string& start = u"C:\\") {
    // Every index divisible by 50 past the start becomes a backslash, so no filler component
    // exceeds 49 units. For n = 261 the separators fall at 50, 100, 150, 200 and 250. A start
    // already n units or longer comes back uncut.
    std::u16string path = start;
    while (path.size() < n) path += (path.size() % 50 == 0) ? u'\\' : u'a';
    return path;
}

class FileLongPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        posix_testing::FailNthGlobalAlloc(0);
        // The counters are not assumed to be zero here, so TearDown compares against these
        // starting values instead.
        blocksAtStart_ = posix_testing::LiveGlobalBlocks();
        handlesAtStart_ = posix_testing::OpenHandles();
        posix_testing::RecordFileServiceCalls(true);
    }
    void TearDown() override {
        posix_testing::RecordFileServiceCalls(false);
        // Disarmed again here so that a failure armed by one test cannot reach the next.
        posix_testing::FailNthGlobalAlloc(0);
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocksAtStart_) << "prefixed copy not freed";
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_) << "handles left open";
    }

    // Opens as the date setters do; the path that reached CreateFileW.
    std::u16string PathReachingTheOpen(const std::u16string& path) {
        // The path must name nothing: a handle from a successful open would not be closed here,
        // and the count in TearDown would fail too. OPEN_EXISTING keeps the call from creating the
        // file.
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

// One row of the prefix table: the trace label, the path handed in and the path expected to arrive
// at CreateFileW.
struct PrefixCase {
    const char* what;
    std::u16string path;
    std::u16string reaching;
};

TEST_F(FileLongPathTest, OnlyALongPathWithoutThePrefixGainsIt) {
    const PrefixCase cases[] = {
        {"short", u"C:\\a.txt", u"C:\\a.txt"},
        {"260 units", PathOfLength(260), PathOfLength(260)},
        {"261 units", PathOfLength(261), kPrefix + PathOfLength(261)},
        {"300 units with the prefix", PathOfLength(300, kPrefix), PathOfLength(300, kPrefix)},
        {"300 units of a network path", PathOfLength(300, u"\\\\server\\share\\"),
         kPrefix + PathOfLength(300, u"\\\\server\\share\\")},
        {"300 units with forward slashes", PathOfLength(300, u"/tmp/"),
         kPrefix + PathOfLength(300, u"/tmp/")},
        {"empty", u"", u""},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string reaching = PathReachingTheOpen(c.path);
        EXPECT_EQ(reaching, c.reaching);
        EXPECT_FALSE(posix_testing::LastCreateFileCall().nullPath);
    }
    // Literal sizes check the boundary without relying on the table's own string building: 260
    // stays 260, while 261 becomes 261 + 4 = 265.
    EXPECT_EQ(PathReachingTheOpen(PathOfLength(260)).size(), 260u);
    EXPECT_EQ(PathReachingTheOpen(PathOfLength(261)).size(), 265u);
}

TEST_F(FileLongPathTest, TheOtherArgumentsAndANullPathPassUnchanged) {
    // Made-up, non-null pointer values, distinct from each other, so a dropped or swapped argument
    // shows up. They are only compared here, never dereferenced.
    auto* security = reinterpret_cast<LPSECURITY_ATTRIBUTES>(0x10);
    HANDLE templateFile = reinterpret_cast<HANDLE>(0x20);
    // The two lengths cover both routes, 20 units passed straight through and 261 units passed as
    // a prefixed copy.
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
    // A null path must still reach CreateFileW, hence the count rising by one. The nullPath flag
    // tells it from an empty path, for which the prefix table expects false.
    const long calls = posix_testing::CreateFileCalls();
    EXPECT_EQ(CreateFileLongPath(nullptr, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::CreateFileCalls(), calls + 1);
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath);
}

TEST_F(FileLongPathTest, TheCopyIsAZeroFilledBlockOfTwoNPlusSixteenBytes) {
    const std::u16string path = PathOfLength(261);
    const long calls = posix_testing::GlobalAllocCalls();
    PathReachingTheOpen(path);
    EXPECT_EQ(posix_testing::GlobalAllocCalls(), calls + 1);
    // 2 * 261 + 16 = 538 bytes, or 269 two-byte units: 4 of prefix, 261 of path and 4 zero units
    // at the end.
    EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 2u * 261 + 16);

    // The caller owns this block and must release it with ZeroedFree, or the live-block check in
    // TearDown fails.
    WCHAR* copy = ExtendedLengthPathCopy(path.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), kPrefix + path);
    // The string comparison above stops at the first zero, so the four trailing units, 265 to 268,
    // are checked one by one.
    for (std::size_t at = 265; at < 265 + 4; ++at) EXPECT_EQ(copy[at], 0) << "unit " << at;
    ZeroedFree(copy);
    // Null here means that no copy was needed, because the path is within 260 units or is itself
    // null.
    EXPECT_EQ(ExtendedLengthPathCopy(PathOfLength(260).c_str()), nullptr);
    EXPECT_EQ(ExtendedLengthPathCopy(nullptr), nullptr);
}

TEST_F(FileLongPathTest, WithoutABlockTheLongPathGoesUnprefixed) {
    // Makes the next allocation, the one for the prefixed copy, fail. The open must still be
    // attempted with the caller's own path.
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(PathReachingTheOpen(PathOfLength(261)), PathOfLength(261));
}

// A real file whose path is longer than 260 units: opened, its time set, and found by the search.
TEST_F(FileLongPathTest, ARealFileBeyondTheLimitIsOpenedAndFound) {
    std::string name;
    // Five nested folders of 60 letters plus a slash give 305 characters, already past 260 before
    // the temporary folder and file name are added. The length is spread over levels because file
    // systems commonly limit a single name to 255.
    for (int level = 0; level < 5; ++level) name += std::string(60, static_cast<char>('a' + level)) + "/";
    folder.MakeFolder(name);
    const std::string file = folder.MakeFile(name + "long.txt", "x");
    const std::u16string path = WideOf(WithBackslashes(file));
    // Without this length the prefix would not be added and the checks below would test the wrong
    // route.
    ASSERT_GT(path.size(), 260u);
    // Starts the file at a known, different time, so the later match can only come from
    // SetFileTime.
    SetSystemTimes(file, {1500000000, 0}, {1500000000, 0});

    HANDLE opened = CreateFileLongPath(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(posix_testing::LastCreateFileCall().path, kPrefix + path);
    // The members are in the order low word, high word.
    const FILETIME newTime = {0x12345600, 0x01D70000};
    // The null arguments leave the creation and access times alone; only the last write time
    // changes.
    EXPECT_TRUE(SetFileTime(opened, nullptr, nullptr, &newTime));
    EXPECT_TRUE(CloseHandle(opened));

    WIN32_FIND_DATAW entry;
    // The search also takes the length in units, without the terminating zero.
    HANDLE search = FindFirstFileLongPath(path.c_str(), path.size(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), kPrefix + path);
    EXPECT_EQ(entry.ftLastWriteTime.dwLowDateTime, newTime.dwLowDateTime);
    EXPECT_EQ(entry.ftLastWriteTime.dwHighDateTime, newTime.dwHighDateTime);
    // A search handle is released with FindClose, not CloseHandle.
    EXPECT_TRUE(FindClose(search));

    // A short path reaches the search as it is.
    const std::u16string shortPath = WideOf(folder.MakeFile("short.txt"));
    search = FindFirstFileLongPath(shortPath.c_str(), shortPath.size(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), shortPath);
    EXPECT_TRUE(FindClose(search));
}

}  // namespace
