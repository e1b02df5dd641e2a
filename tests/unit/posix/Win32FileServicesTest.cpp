// The stand-in's file search, file handles and file times on real files and folders: times in full precision
// from the system, the path conventions, the open rules, and SetFileTime changing exactly the times asked
// for.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr DWORD kCreateAlways = 2;  // a disposition the stand-in does not offer

// Joins the halves into one count of 100-nanosecond ticks. The high half is widened before the
// shift, because shifting a 32-bit value by 32 bits is undefined.
std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The inverse of TicksOf: the low 32 bits go into the first field and the rest into the second.
FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Every test records the calls and ends with as many handles open as it began with.
class Win32FileServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The starting count is the baseline for the test, so the checks hold even if it isn't
        // zero.
        handlesAtStart_ = posix_testing::OpenHandles();
        posix_testing::RecordFileServiceCalls(true);
    }
    void TearDown() override {
        posix_testing::RecordFileServiceCalls(false);
        // A test that stops early at a failed ASSERT with a handle still open is reported here as
        // well.
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_) << "handles left open";
    }

    // Searches for the path; the entry, or the error code as the last error.
    bool Find(const std::u16string& path, WIN32_FIND_DATAW& entry) {
        HANDLE search = FindFirstFileW(path.c_str(), &entry);
        // Nothing else is called on this path, so the caller can still read the error of the
        // search with GetLastError.
        if (search == INVALID_HANDLE_VALUE) return false;
        // Expects exactly one handle more than at the start, so Find may be called only while the
        // test holds no other handle open.
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 1);
        EXPECT_TRUE(FindClose(search));
        return true;
    }

    // The default flags include backup semantics, without which a folder does not open, so one
    // helper serves files and folders.
    HANDLE OpenForWriting(const std::string& path,
                          DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL) {
        return CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    }

    TemporaryFolder folder;
    long handlesAtStart_ = 0;
};

// --- FindFirstFileW
// -----------------------------------------------------------------------------------------

TEST_F(Win32FileServicesTest, SearchReportsTheSystemTimesToTheTick) {
    const std::string file = folder.MakeFile("times.txt", "12345");
    // Both times have more digits than a tick can hold. The extra ones are cut off, not rounded:
    // 123456789 ns becomes 1234567 ticks and 987654321 ns becomes 9876543.
    SetSystemTimes(file, {1600000000, 123456789}, {1700000000, 987654321});
    // Read only after the times are set, because setting them moves the change time, which the
    // expected creation time may depend on.
    const SystemFileTimes system = SystemFileTimesOf(file);

    WIN32_FIND_DATAW entry;
    ASSERT_TRUE(Find(WideOf(file), entry));
    // FILETIME counts from 1601 and the system from 1970, 11644473600 seconds later. Here that
    // gives 13244473600 seconds, or 132444736001234567 ticks with the fraction.
    EXPECT_EQ(TicksOf(entry.ftLastAccessTime), (1600000000ull + 11644473600ull) * 10000000ull + 1234567);
    EXPECT_EQ(TicksOf(entry.ftLastWriteTime), (1700000000ull + 11644473600ull) * 10000000ull + 9876543);
    EXPECT_EQ(TicksOf(entry.ftCreationTime), ExpectedCreationTime(system).Ticks())
        << (system.hasBirth ? "birth time" : "earlier of change and write time");
    EXPECT_EQ(entry.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(entry.nFileSizeLow, 5u);
    EXPECT_EQ(std::u16string(entry.cFileName), u"times.txt");
}

TEST_F(Win32FileServicesTest, AFolderIsFoundByItsNameAndInPosixFormWithATrailingSlash) {
    const std::string sub = folder.MakeFolder("sub");
    // However many slashes follow, the entry must carry the plain name "sub" and the folder's own
    // times.
    for (const std::string& spelling : {sub, sub + "/", sub + "//"}) {
        SCOPED_TRACE(spelling);
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(spelling), entry));
        EXPECT_EQ(entry.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(std::u16string(entry.cFileName), u"sub");
        EXPECT_EQ(TicksOf(entry.ftLastWriteTime), SystemFileTimesOf(sub).modification.Ticks());
    }

    // In Windows form a trailing separator asks for an empty name; a file is no folder in either form.
    const std::string file = folder.MakeFile("file.txt");
    // The separators before the last one decide the form: with backslashes in the path, even a
    // final "/" counts as a Windows trailing separator. A file followed by "/" is a different
    // error, since the file stands where a folder is needed. The root has no name to find.
    const std::pair<std::string, DWORD> misses[] = {
        {WithBackslashes(sub) + "\\", ERROR_FILE_NOT_FOUND},
        {WithBackslashes(sub) + "/", ERROR_FILE_NOT_FOUND},
        {file + "/", ERROR_PATH_NOT_FOUND},
        {"/", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [spelling, error] : misses) {
        SCOPED_TRACE(spelling);
        WIN32_FIND_DATAW entry;
        EXPECT_FALSE(Find(WideOf(spelling), entry));
        EXPECT_EQ(GetLastError(), error);
    }
}

TEST_F(Win32FileServicesTest, PathsAreReadWithTheWindowsConventions) {
    // Covers UTF-8 sequences of two, three and four bytes. The emoji needs a surrogate pair, so
    // these 21 bytes become 14 UTF-16 units, and a conversion that treats each character as one
    // unit would fail here.
    const std::string name =
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt";  // é, 日本, an emoji
    const std::string file = folder.MakeFile(name, "x");
    // Four spellings of one file: either separator, with and without the long-path prefix. The
    // prefix does not stop forward slashes from working.
    const std::u16string spellings[] = {
        WideOf(file),
        WideOf(WithBackslashes(file)),
        u"\\\\?\\" + WideOf(file),
        u"\\\\?\\" + WideOf(WithBackslashes(file)),
    };
    for (const std::u16string& spelling : spellings) {
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(spelling, entry)) << GetLastError();
        EXPECT_EQ(std::u16string(entry.cFileName), WideOf(name));
    }
}

TEST_F(Win32FileServicesTest, SearchesThatFindNothing) {
    folder.MakeFile("a.txt");
    // The file a.txt exists so that two rows mean something: "a.txt/b" goes through a file as if
    // it were a folder, and "*.txt" would match it if wildcards were expanded, yet is refused as
    // an invalid name.
    const struct {
        const char* what;
        std::u16string path;
        DWORD error;
    } cases[] = {
        {"empty", u"", ERROR_FILE_NOT_FOUND},
        {"missing", WideOf(folder.PathOf("missing.txt")), ERROR_FILE_NOT_FOUND},
        {"under a file", WideOf(folder.PathOf("a.txt/b")), ERROR_PATH_NOT_FOUND},
        {"wildcard", WideOf(folder.PathOf("*.txt")), ERROR_INVALID_NAME},
        {"lone surrogate", WideOf(folder.PathOf("a")) + u"\xD800.txt", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WIN32_FIND_DATAW entry;
        EXPECT_FALSE(Find(c.path, entry));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Null for both arguments must come back as an ordinary failure, without the entry being
    // written.
    EXPECT_EQ(FindFirstFileW(nullptr, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), u"");
}

// A path under the base that names nothing, spelled for the system in exactly `bytes` bytes and ending in
// `tail`; its folders have names the system takes.
std::string MissingPathOfBytes(const std::string& base, std::size_t bytes, const std::string& tail) {
    // Puts a slash wherever the length reaches a multiple of 100: at 200 bytes comes "/", then 99
    // letters up to 300. No filler name gets near the usual limit of 255 bytes, so only the total
    // length is tested. The base, its slash and the tail must fit in the wanted size, or the
    // result comes out longer.
    std::string path = base + "/";
    while (path.size() + tail.size() < bytes) path += path.size() % 100 == 0 ? '/' : 'a';
    return path + tail;
}

TEST_F(Win32FileServicesTest, APathIsAsLongAsTheSystemTakesOne) {
    const std::string kEAcute = "\xC3\xA9";  // two bytes for the system, one unit
    // PATH_MAX includes the terminating zero, so the longest path has PATH_MAX - 1 bytes. The rows
    // with the two-byte tail show that bytes are counted and not UTF-16 units: PATH_MAX bytes
    // ending in "é" are at most PATH_MAX - 1 units, but still too long.
    const struct {
        const char* what;
        std::size_t bytes;
        std::string tail;
        bool prefixed;
        DWORD error;
    } cases[] = {
        {"longest", PATH_MAX - 1, "x", false, ERROR_FILE_NOT_FOUND},
        {"one byte more", PATH_MAX, "x", false, ERROR_FILENAME_EXCED_RANGE},
        {"longest, ending in two bytes", PATH_MAX - 1, kEAcute, false, ERROR_FILE_NOT_FOUND},
        {"two bytes across the end", PATH_MAX, kEAcute, false, ERROR_FILENAME_EXCED_RANGE},
        {"longest, the prefix not counted", PATH_MAX - 1, "x", true, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = MissingPathOfBytes(folder.path(), c.bytes, c.tail);
        // Guards the table itself: with a base folder too long for the filler, the rows would test
        // other lengths than they name.
        ASSERT_EQ(path.size(), c.bytes);
        // The prefix is added after the length was measured, so the last row is four units longer
        // than the first and must still be accepted as a path.
        const std::u16string wide = (c.prefixed ? u"\\\\?\\" : u"") + WideOf(path);
        WIN32_FIND_DATAW entry;
        EXPECT_EQ(FindFirstFileW(wide.c_str(), &entry), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        // Opening must draw the line at the same byte as searching, with the same error codes.
        EXPECT_EQ(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0x80, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A lone surrogate is told before the length.
    const std::u16string both = WideOf(MissingPathOfBytes(folder.path(), PATH_MAX + 10, "x")) + u"\xD800";
    WIN32_FIND_DATAW entry;
    EXPECT_EQ(FindFirstFileW(both.c_str(), &entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(Win32FileServicesTest, WithoutRecordingNoCallIsNotedButEveryOneIsCounted) {
    const std::string file = folder.MakeFile("a.txt");
    // Undoes what SetUp switched on. The counters are then read as baselines, because only their
    // growth matters.
    posix_testing::RecordFileServiceCalls(false);
    const long searches = posix_testing::FindFirstFileCalls();
    const long opens = posix_testing::CreateFileCalls();
    WIN32_FIND_DATAW entry;
    ASSERT_TRUE(Find(WideOf(file), entry));
    // Opened only after Find has returned, since Find expects no other open handle.
    HANDLE opened = OpenForWriting(file);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_EQ(posix_testing::FindFirstFileCalls(), searches + 1);
    EXPECT_EQ(posix_testing::CreateFileCalls(), opens + 1);
    // The counters moved, but the records must still look as if no call had been made: no search
    // path, and a file call marked as having a null path.
    EXPECT_EQ(posix_testing::LastFindFilePath(), u"");
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath);
    EXPECT_EQ(posix_testing::LastCreateFileCall().path, u"");

    posix_testing::RecordFileServiceCalls(true);
    ASSERT_TRUE(Find(WideOf(file), entry));
    EXPECT_EQ(posix_testing::LastFindFilePath(), WideOf(file));
}

// --- CreateFileW and the handles ---------------------------------------------------------------------------

TEST_F(Win32FileServicesTest, OpenRules) {
    const std::string file = folder.MakeFile("a.txt");
    const std::string sub = folder.MakeFolder("sub");
    const std::string readOnly = folder.MakeFile("read-only.txt");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    constexpr DWORD kNormal = FILE_ATTRIBUTE_NORMAL;
    constexpr DWORD kBackup = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL;
    // Neighbouring rows mostly differ in one argument, which shows what decides the result: the
    // same folder opens with kBackup and is denied with kNormal, and the same read-only file opens
    // for reading but not for writing. An empty path is ERROR_PATH_NOT_FOUND here, while a search
    // reports ERROR_FILE_NOT_FOUND for it.
    const struct {
        const char* what;
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;  // 0: opens
    } cases[] = {
        {"file", file, GENERIC_WRITE, OPEN_EXISTING, kNormal, 0},
        {"file with backup semantics", file, GENERIC_WRITE, OPEN_EXISTING, kBackup, 0},
        {"file for reading and writing", file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kNormal, 0},
        {"folder without backup semantics", sub, GENERIC_WRITE, OPEN_EXISTING, kNormal, ERROR_ACCESS_DENIED},
        {"folder with backup semantics", sub, GENERIC_WRITE, OPEN_EXISTING, kBackup, 0},
        {"folder with a trailing separator", sub + "/", GENERIC_WRITE, OPEN_EXISTING, kBackup, 0},
        // The read-only attribute refuses writing to everyone, an administrator (root) too.
        {"read-only file for writing", readOnly, GENERIC_WRITE, OPEN_EXISTING, kBackup, ERROR_ACCESS_DENIED},
        {"read-only file for reading", readOnly, GENERIC_READ, OPEN_EXISTING, kNormal, 0},
        {"missing file", folder.PathOf("missing.txt"), GENERIC_WRITE, OPEN_EXISTING, kBackup,
         ERROR_FILE_NOT_FOUND},
        {"empty path", "", GENERIC_WRITE, OPEN_EXISTING, kBackup, ERROR_PATH_NOT_FOUND},
        {"file with a trailing separator", file + "/", GENERIC_WRITE, OPEN_EXISTING, kNormal,
         ERROR_PATH_NOT_FOUND},
        {"another disposition", file, GENERIC_WRITE, kCreateAlways, kNormal, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE handle = CreateFileW(WideOf(c.path).c_str(), c.access, FILE_SHARE_WRITE, nullptr,
                                    c.disposition, c.flags, nullptr);
        if (c.error == 0) {
            ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
            // An open file must not look like null either, since CloseHandle refuses null.
            EXPECT_NE(handle, nullptr);
            EXPECT_TRUE(CloseHandle(handle));
        } else {
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST_F(Win32FileServicesTest, AUserWithoutWritePermissionCannotOpenForWriting) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file and folder; the read-only case is in OpenRules";
    const std::string file = folder.MakeFile("a.txt");
    const std::string sub = folder.MakeFolder("sub");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // Permissions are taken away only after both items are made, because nothing can be created in
    // a folder without write permission.
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    EXPECT_EQ(OpenForWriting(sub), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Entries can be removed only from a folder with write permission, so it must be given back
    // before cleaning up. The empty "sub" can stay at 0555, as removing it depends on its parent.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
}

TEST_F(Win32FileServicesTest, HandlesCloseOnceAndOnlyWithTheirOwnService) {
    const std::string file = folder.MakeFile("a.txt");
    HANDLE opened = OpenForWriting(file);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // Files and searches share one count, so one of each adds two.
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 2);

    // Closing with the wrong service must fail and also leave the handle usable: both are closed
    // properly further down, and that has to succeed.
    EXPECT_FALSE(FindClose(opened));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(search));
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_FALSE(CloseHandle(opened));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A search handle is refused even though three null times ask for no change, so the handle is
    // checked in any case.
    EXPECT_FALSE(SetFileTime(search, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
    // The failed closes must not have lowered the count; it drops by one for each successful close
    // only.
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_);
}

TEST_F(Win32FileServicesTest, AClosedHandleStaysClosedWhenItsPlaceIsTakenAgain) {
    const std::string file = folder.MakeFile("a.txt");
    WIN32_FIND_DATAW entry;
    HANDLE oldFile = OpenForWriting(file);
    HANDLE oldSearch = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(oldFile, INVALID_HANDLE_VALUE);
    ASSERT_NE(oldSearch, INVALID_HANDLE_VALUE);
    // Both are closed before anything new is opened, so that their places are free to be given out
    // again.
    EXPECT_TRUE(CloseHandle(oldFile));
    EXPECT_TRUE(FindClose(oldSearch));
    // The system gives the lowest free descriptor again, and the search the first free place.
    HANDLE newFile = OpenForWriting(file);
    HANDLE newSearch = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(newFile, INVALID_HANDLE_VALUE);
    ASSERT_NE(newSearch, INVALID_HANDLE_VALUE);
    // With the place reused, a handle value built from the place alone would repeat. The values
    // must differ, or an old copy would act on the new file or search.
    EXPECT_NE(newFile, oldFile);
    EXPECT_NE(newSearch, oldSearch);

    EXPECT_FALSE(CloseHandle(oldFile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Any time in range will do; it only has to be one that SetFileTime accepts on a valid handle.
    const FILETIME time = {0x12345678, 0x01D00000};
    // The time is valid and the new file is open for writing, so only the outdated handle can be
    // the reason for the refusal.
    EXPECT_FALSE(SetFileTime(oldFile, nullptr, nullptr, &time));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(oldSearch));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Still two: the attempts with old handles closed neither of the new ones.
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 2);

    EXPECT_TRUE(SetFileTime(newFile, nullptr, nullptr, &time)) << "the new handle still writes";
    EXPECT_TRUE(CloseHandle(newFile));
    EXPECT_TRUE(FindClose(newSearch));
}

TEST_F(Win32FileServicesTest, ManySearchesAndFilesOpenAtOnce) {
    constexpr int kCount = 1100;  // past the first thousand places of each kind
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    // Two kinds of 1100 make 2200 handles at once. The soft limit is raised to that if it is
    // lower, but not above the hard limit, which setrlimit would refuse.
    if (limit.rlim_cur < 2 * kCount) limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2 * kCount);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // True only when the hard limit capped the raise; then the test can't run on this system.
    if (limit.rlim_cur < 2 * kCount) GTEST_SKIP() << "too few descriptors allowed";

    const std::string file = folder.MakeFile("a.txt");
    WIN32_FIND_DATAW entry;
    std::vector<HANDLE> searches;
    std::vector<HANDLE> files;
    for (int k = 0; k < kCount; ++k) {
        searches.push_back(FindFirstFileW(WideOf(file).c_str(), &entry));
        ASSERT_NE(searches.back(), INVALID_HANDLE_VALUE);
        // Opening in turn with the searches makes both kinds grow together, so a mix-up between
        // their places would show.
        files.push_back(OpenForWriting(file));
        ASSERT_NE(files.back(), INVALID_HANDLE_VALUE) << GetLastError();
    }
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 2 * kCount);
    const FILETIME time = {0x12345678, 0x01D00000};
    // The last file handle lies well past the first thousand and must still lead to its open file.
    EXPECT_TRUE(SetFileTime(files.back(), nullptr, nullptr, &time));
    for (HANDLE search : searches) EXPECT_TRUE(FindClose(search));
    for (HANDLE opened : files) EXPECT_TRUE(CloseHandle(opened));
    // Late handles must be recognised as closed too, just like early ones.
    EXPECT_FALSE(FindClose(searches.back()));
    EXPECT_FALSE(CloseHandle(files.back()));
    // The limit holds for the whole process, so it is put back for the tests that follow, once the
    // handles are closed.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

TEST_F(Win32FileServicesTest, CreateFileRecordsWhatItWasGiven) {
    const long before = posix_testing::CreateFileCalls();
    // The file doesn't exist, so the call fails, which shows that failed calls are recorded as
    // well. The record must keep the prefix, as it holds the path as given and not as converted
    // for the system.
    const std::u16string path = u"\\\\?\\" + WideOf(folder.PathOf("missing"));
    // An arbitrary value that only has to turn up unchanged in the record.
    HANDLE templateFile = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING, 0x80, templateFile),
              INVALID_HANDLE_VALUE);
    // Copied before the next call, which replaces the last record.
    const posix_testing::CreateFileCall call = posix_testing::LastCreateFileCall();
    EXPECT_EQ(posix_testing::CreateFileCalls(), before + 1);
    EXPECT_FALSE(call.nullPath);
    EXPECT_EQ(call.path, path);
    EXPECT_EQ(call.desiredAccess, GENERIC_READ);
    EXPECT_EQ(call.shareMode, 7u);
    EXPECT_EQ(call.creationDisposition, OPEN_EXISTING);
    EXPECT_EQ(call.flagsAndAttributes, 0x80u);
    EXPECT_EQ(call.templateFile, templateFile);

    EXPECT_EQ(CreateFileW(nullptr, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The flag is what tells a null path from an empty one.
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath);
}

// --- SetFileTime
// --------------------------------------------------------------------------------------------

constexpr FILETIME kHold = {0xFFFFFFFF, 0xFFFFFFFF};
// The two times differ in every part, so swapping them would show. Their nanoseconds also go
// beyond a tick: a time that should be left alone but is written back through ticks would turn
// 111111111 into 111111100 and fail the comparison.
constexpr SystemTime kAccessBefore = {1500000000, 111111111};
constexpr SystemTime kWriteBefore = {1510000000, 222222222};
// 2021-03-04 05:06:07.8901234 UTC.
const SystemTime kNew = {1614834367, 890123400};

// What a row passes for one time: a null pointer, kHold with all bits set, the new time, or a zero
// FILETIME. Only New asks for a change.
enum class Slot { None, Hold, New, Zero };

// One call of SetFileTime, with the slots in the order of its arguments. When succeeds is false,
// the call must be refused and leave all times as they were.
struct SetCase {
    const char* what;
    Slot creation, access, write;
    bool succeeds;
};

// The last row matters most: the write time alone would be accepted, but together with a new
// creation time the whole call is refused, so it must not be applied halfway.
const SetCase kSetCases[] = {
    {"write time only", Slot::None, Slot::Hold, Slot::New, true},
    {"access time only", Slot::None, Slot::New, Slot::Hold, true},
    {"write time, access null", Slot::None, Slot::None, Slot::New, true},
    {"both", Slot::None, Slot::New, Slot::New, true},
    {"zero and hold change nothing", Slot::Zero, Slot::Zero, Slot::Hold, true},
    {"creation time", Slot::New, Slot::Hold, Slot::Hold, false},
    {"creation time with write time", Slot::New, Slot::Hold, Slot::New, false},
};

// The bool selects a folder (true) or a file, so the seven rows make 14 tests. The base fixture
// adds its handle check to each of them.
class SetFileTimeTest : public Win32FileServicesTest,
                        public ::testing::WithParamInterface<std::tuple<bool, SetCase>> {};

TEST_P(SetFileTimeTest, ChangesExactlyTheTimesAskedFor) {
    const bool onFolder = std::get<0>(GetParam());
    const SetCase& c = std::get<1>(GetParam());
    const std::string path = onFolder ? folder.MakeFolder("item") : folder.MakeFile("item.txt", "data");
    // Set after the item is made, because creating it and writing its content move the times.
    SetSystemTimes(path, kAccessBefore, kWriteBefore);
    // The comparison starts from what the system reports, since the birth time can't be chosen by
    // the test.
    const SystemFileTimes before = SystemFileTimesOf(path);

    // kNew has a whole number of ticks, 890123400 ns being 8901234, so it survives the way through
    // FILETIME and can be compared exactly afterwards.
    const FILETIME newTime = FileTimeOf(kNew.Ticks());
    const FILETIME zero = {0, 0};
    // Turns a slot into the pointer to pass. The pointers lead to kHold and to the locals above,
    // so they stay valid through the call.
    auto pick = [&](Slot slot) -> const FILETIME* {
        switch (slot) {
            case Slot::None:
                return nullptr;
            case Slot::Hold:
                return &kHold;
            case Slot::New:
                return &newTime;
            case Slot::Zero:
                return &zero;
        }
        return nullptr;
    };
    HANDLE file = OpenForWriting(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The result is an integer, so it is compared with zero before being matched against a bool.
    EXPECT_EQ(SetFileTime(file, pick(c.creation), pick(c.access), pick(c.write)) != 0, c.succeeds);
    if (!c.succeeds) {
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    }
    EXPECT_TRUE(CloseHandle(file));

    const SystemFileTimes after = SystemFileTimesOf(path);
    // A time may change only if the call succeeded and its slot was New; in every other
    // combination the earlier value is expected.
    const bool accessChanges = c.succeeds && c.access == Slot::New;
    const bool writeChanges = c.succeeds && c.write == Slot::New;
    EXPECT_EQ(after.access, accessChanges ? kNew : before.access);
    EXPECT_EQ(after.modification, writeChanges ? kNew : before.modification);
    EXPECT_EQ(after.hasBirth, before.hasBirth);
    // Checked for every row, as no call may move the birth time, whether it succeeds or not.
    EXPECT_EQ(after.birth, before.birth);
}

INSTANTIATE_TEST_SUITE_P(FilesAndFolders, SetFileTimeTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kSetCases)),
                         [](const auto& testCase) {
                             std::string name =
                                 std::string(std::get<0>(testCase.param) ? "Folder_" : "File_") +
                                 std::get<1>(testCase.param).what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "write time, access null" on a file becomes
                             // "File_write_time__access_null". The names must also stay distinct
                             // after this.
                             for (char& ch : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold; hence the cast.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST_F(Win32FileServicesTest, SetFileTimeRefusesAHandleWithoutWriteAccessAndAFileTimeOutOfRange) {
    const std::string file = folder.MakeFile("a.txt");
    SetSystemTimes(file, kAccessBefore, kWriteBefore);
    const FILETIME newTime = FileTimeOf(kNew.Ticks());
    // The same file opens for writing further down, so the refusal comes from the access this
    // handle was opened with and not from the file's permissions.
    HANDLE reading =
        CreateFileW(WideOf(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0x80, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SetFileTime(reading, nullptr, nullptr, &newTime));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(reading));

    HANDLE writing = OpenForWriting(file);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    // Only the top bit is set: 2^63 ticks, one more than a signed 64-bit count can hold.
    const FILETIME outOfRange = {0, 0x80000000};
    EXPECT_FALSE(SetFileTime(writing, nullptr, nullptr, &outOfRange));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(writing));
    // The time is now a valid one, so the error has to come from the closed handle.
    EXPECT_FALSE(SetFileTime(writing, nullptr, nullptr, &newTime));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // After three refused calls the write time must be the one set at the start, to the
    // nanosecond.
    EXPECT_EQ(SystemFileTimesOf(file).modification, kWriteBefore);
}

}  // namespace
