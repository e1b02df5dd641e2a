// The stand-in's file search, file handles and file times on real files and folders: times in full precision
// from the system (and none for a time no file time can hold), the creation time without a birth time, the
// path conventions, the open rules (regular files and folders only), and SetFileTime changing exactly the
// times asked for, or none when the file system cannot store one.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/CaseNames.h"
#include "support/DisarmedSeams.h"
#include "support/FileSystems.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr DWORD kCreateAlways = 2;  // a disposition the stand-in does not offer

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// {0x12345678, 0x01D00000} gives 0x01D0000012345678.
std::uint64_t TicksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The inverse of TicksOf: the mask keeps the low 32 bits and the shift the high ones, so a tick
// count goes through both functions unchanged.
FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// With both halves set, this value tells SetFileTime to leave that time as it is. The tests pass
// it for the access or write time they do not mean to change.
constexpr FILETIME kHold = {0xFFFFFFFF, 0xFFFFFFFF};
// Times far from now and from each other, with nanoseconds.
constexpr SystemTime kAccessBefore = {1500000000, 111111111};
// It differs from kAccessBefore in seconds and in nanoseconds, so a call that swaps the two times
// or rewrites a held one shows up in the comparison.
constexpr SystemTime kWriteBefore = {1510000000, 222222222};
// 2021-03-04 05:06:07.8901234 UTC.
const SystemTime kNew = {1614834367, 890123400};

// Every test records the calls and ends with as many handles open as it began with.
class Win32FileServicesTest : public ::testing::Test, DisarmedSeams {
  protected:
    // The count is the baseline for TearDown and for Find, so it must be taken before the test
    // body opens anything. Recording is switched on here because several tests read back the path
    // or the arguments of the last call.
    void SetUp() override {
        handlesAtStart_ = posix_testing::OpenHandles();
        posix_testing::RecordFileServiceCalls(true);
    }
    // Compares with the baseline instead of zero, so handles that were open before the test do not
    // count against it.
    void TearDown() override {
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_) << "handles left open";
    }

    // Searches for the path; the entry, or the error code as the last error.
    bool Find(const std::u16string& path, WIN32_FIND_DATAW& entry) {
        // The search is closed again before returning, so a caller gets just the entry. On a miss
        // nothing else is called after the search, and the caller can read GetLastError straight
        // away.
        HANDLE search = FindFirstFileW(path.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return false;
        // This expects the search to be the one handle open beyond the baseline. A test that
        // already holds a handle must therefore call FindFirstFileW itself, as
        // HandlesCloseOnceAndOnlyWithTheirOwnService does.
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 1);
        EXPECT_TRUE(FindClose(search));
        return true;
    }

    // Backup semantics are in the default flags so that the same helper opens folders as well as
    // files; OpenRules shows that a folder is refused without them.
    HANDLE OpenForWriting(const std::string& path,
                          DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL) {
        return CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    }

    TemporaryFolder folder;
    // The number of open handles when the test began; handle checks in the tests are written as
    // this value plus what the test itself holds.
    long handlesAtStart_ = 0;
};

// --- FindFirstFileW
// -----------------------------------------------------------------------------------------

TEST_F(Win32FileServicesTest, SearchReportsTheSystemTimesToTheTick) {
    const std::string file = folder.MakeFile("times.txt", "12345");
    // The access time comes first, then the write time. Both have digits below 100 nanoseconds,
    // which a file time cannot hold, so the expectations also fix how they are cut off.
    SetSystemTimes(file, {1600000000, 123456789}, {1700000000, 987654321});
    const SystemFileTimes system = SystemFileTimesOf(file);

    WIN32_FIND_DATAW entry;
    ASSERT_TRUE(Find(WideOf(file), entry));
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10000000 ticks. The
    // 123456789 nanoseconds become 1234567 ticks: the rest is dropped, since rounding would give
    // 1234568.
    EXPECT_EQ(TicksOf(entry.ftLastAccessTime), (1600000000ull + 11644473600ull) * 10000000ull + 1234567);
    EXPECT_EQ(TicksOf(entry.ftLastWriteTime), (1700000000ull + 11644473600ull) * 10000000ull + 9876543);
    // The expected value comes from the times the system itself reports, because a file system may
    // or may not keep a birth time and the rule for creation time depends on that.
    EXPECT_EQ(TicksOf(entry.ftCreationTime), ExpectedCreationTime(system).Ticks())
        << (system.hasBirth ? "birth time" : "earlier of change and write time");
    EXPECT_EQ(entry.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(entry.nFileSizeLow, 5u);
    EXPECT_EQ(std::u16string(entry.cFileName), u"times.txt");
}

// The first tick count without calendar fields; a time no file time can hold is found as this one.
constexpr std::uint64_t kNoCalendarTicks = std::uint64_t{1} << 63;

// Sets each time directly through the system and looks at what a search makes of it. A time
// outside the range must come back as kNoCalendarTicks, which FileTimeToSystemTime then refuses,
// instead of wrapping round to some believable date.
TEST_F(Win32FileServicesTest, ATimeNoFileTimeCanHoldIsFoundAsOneWithoutCalendarFields) {
    const std::string tmpfs = TmpfsFolder();
    if (tmpfs.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm: no file system here stores times before 1601";
    const TemporaryFolder storesAnyTime(tmpfs);
    const std::string file = storesAnyTime.MakeFile("times.txt");
    // The cases sit on both edges of the range. For the last tick, 910692730085 + 11644473600 =
    // 922337203685 seconds, and with 4775807 ticks more that is 9223372036854775807, or 2^63 - 1.
    // One tick later is 2^63. Before 1601 the seconds are rounded down and the nanoseconds count
    // upwards, so {-11644473601, 999999999} lies one nanosecond before the start.
    const struct {
        const char* name;
        SystemTime time;
        bool held;
    } cases[] = {
        {"a second before 1601", {-11644473601, 0}, false},
        {"a nanosecond before 1601", {-11644473601, 999999999}, false},
        {"1601-01-01", {-11644473600, 0}, true},
        {"1650-06-15 12:00", {-10083873600, 500000000}, true},
        {"30000-01-01", {884541340800, 0}, true},
        {"the last tick with calendar fields", {910692730085, 477580700}, true},
        {"the tick after", {910692730085, 477580800}, false},
        {"99999999999999 seconds after 1970", {99999999999999, 0}, false},
        {"as long before 1970", {-99999999999999, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSystemTimes(file, c.time, c.time);
        // If the file system had changed the time on storing it, the search would be tested with
        // another time than the case names, so the case stops here.
        ASSERT_EQ(SystemFileTimesOf(file).modification, c.time) << "tmpfs stores the time";
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(file), entry));
        // The tick count of a time that is not held is never computed here: it would be negative
        // or beyond the range, and the fixed value stands for both.
        const std::uint64_t expected = c.held ? c.time.Ticks() : kNoCalendarTicks;
        EXPECT_EQ(TicksOf(entry.ftLastWriteTime), expected);
        EXPECT_EQ(TicksOf(entry.ftLastAccessTime), expected);
        SYSTEMTIME fields{};
        EXPECT_EQ(FileTimeToSystemTime(&entry.ftLastWriteTime, &fields) != 0, c.held);
        if (c.held) {
            // gmtime_r serves as an independent calendar. It counts years from 1900 and months
            // from 0, hence the additions below, and it knows no fractions, so the milliseconds
            // come from the nanoseconds: 477580700 gives 477.
            const time_t seconds = static_cast<time_t>(c.time.seconds);
            std::tm expectedFields{};
            ASSERT_NE(gmtime_r(&seconds, &expectedFields), nullptr);
            EXPECT_EQ(fields.wYear, expectedFields.tm_year + 1900);
            EXPECT_EQ(fields.wMonth, expectedFields.tm_mon + 1);
            EXPECT_EQ(fields.wDay, expectedFields.tm_mday);
            EXPECT_EQ(fields.wSecond, expectedFields.tm_sec);
            EXPECT_EQ(fields.wMilliseconds, c.time.nanoseconds / 1000000);
        }
    }
}

TEST_F(Win32FileServicesTest, WithoutABirthTimeCreationIsTheEarlierOfChangeAndModification) {
    const std::string file = folder.MakeFile("a.txt");
    // The status change comes later than the birth, so that a birth time read after all would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // From here the search has to work as on a file system without birth times, even where the
    // real one has them. The flag is taken back further down, to see the birth time return.
    posix_testing::HideBirthTimes(true);
    for (const ModificationAroundChange& c : kModificationsAroundChange) {
        SCOPED_TRACE(c.name);
        // Setting the times also makes the system move the status change time to now. A
        // modification time in the past is therefore earlier than the change, and one in the
        // future later, which gives the two orders the rule has to decide between.
        SetSystemTimes(file, kAccessBefore, c.modification);
        const SystemFileTimes system = SystemFileTimesOf(file);
        if (system.hasBirth) {
            // Were the birth equal to the change time, a search that still read the birth time
            // would pass unnoticed.
            ASSERT_NE(system.birth, system.change);
        }
        // Confirms that the case really produced the order it claims; otherwise the expectation
        // below would pick the wrong one of the two times.
        ASSERT_EQ(system.change.Ticks() < system.modification.Ticks(), c.changeFirst);
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(file), entry));
        EXPECT_EQ(TicksOf(entry.ftCreationTime),
                  c.changeFirst ? system.change.Ticks() : system.modification.Ticks());
        EXPECT_EQ(TicksOf(entry.ftLastWriteTime), system.modification.Ticks());
    }
    posix_testing::HideBirthTimes(false);
    const SystemFileTimes system = SystemFileTimesOf(file);
    // A file system without birth times has nothing to return to, so the last check is left out
    // there.
    if (system.hasBirth) {
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(file), entry));
        EXPECT_EQ(TicksOf(entry.ftCreationTime), system.birth.Ticks()) << "the birth time again";
    }
}

TEST_F(Win32FileServicesTest, AFolderIsFoundByItsNameAndInPosixFormWithATrailingSlash) {
    const std::string sub = folder.MakeFolder("sub");
    // In POSIX form one or more trailing slashes are dropped, and the entry still carries the bare
    // name "sub" and the folder's own times.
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
    // The second case mixes the forms: the backslashes earlier in the path make it a Windows path,
    // so the slash at its end asks for an empty name too. A file followed by a slash fails with
    // the path error, because the file is used as a folder, and the root has no name to report.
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
    // The name holds UTF-8 sequences of two, three and four bytes, and the emoji is a surrogate
    // pair in UTF-16. Its 21 bytes are 14 units, so code that confuses the two lengths cuts the
    // name or runs past it.
    const std::string name =
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt";  // é, 日本, an emoji
    const std::string file = folder.MakeFile(name, "x");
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

// Long names are looked at and spelled in blocks of units: a name of each length around the blocks, with a
// unit of two bytes for the system (or none) in each place around them, under folders of as many lengths, in
// both forms, is found by itself and named in the entry; a pattern character in any of those places is
// refused in Windows form.
TEST_F(Win32FileServicesTest, LongNamesAreFoundWhateverTheirLengthAndWhereTheirUnitsLie) {
    const std::string kEAcute = "\xC3\xA9";
    for (std::size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 64u, 65u, 250u}) {
        // A place equal to the length stands for a name without any two-byte character; the tests
        // of at < length below skip the replacement and the pattern check for it.
        std::vector<std::size_t> places = {length};  // none
        for (std::size_t at : {0u, 1u, 14u, 15u, 16u, 17u, 30u, 31u, 32u, 33u}) {
            if (at < length) places.push_back(at);
        }
        // The last unit is added for every length and may repeat a place from the list: for length
        // 15 it is 14 again. That is harmless, because each round removes its file.
        places.push_back(length - 1);
        for (std::size_t at : places) {
            std::string name(length, 'n');
            if (at < length) name.replace(at, 1, kEAcute);
            // The folder name has length % 40 + 1 characters, so 15 gives 16 and 250 gives 11.
            // This moves the start of the file name within the whole path, and with it the place
            // of the two-byte character.
            const std::string sub = folder.MakeFolder(std::string(length % 40 + 1, 'f'));
            // MakeFile is given a path relative to the temporary folder, so the base and the slash
            // after it are cut from the folder's full path.
            const std::string file = folder.MakeFile(sub.substr(folder.path().size() + 1) + "/" + name, "x");
            SCOPED_TRACE(file);
            for (const std::string& spelling : {file, WithBackslashes(file)}) {
                WIN32_FIND_DATAW entry;
                ASSERT_TRUE(Find(WideOf(spelling), entry)) << GetLastError();
                EXPECT_EQ(std::u16string(entry.cFileName), WideOf(name));
                EXPECT_EQ(TicksOf(entry.ftLastWriteTime), SystemFileTimesOf(file).modification.Ticks());
            }
            if (at < length) {
                std::string patternName(length, 'n');
                // Odd places get '*' and even ones '?', so both pattern characters meet both sides
                // of the block edges. No item of that name was made, yet the error must be the one
                // for an invalid name: the characters are refused before the item is missed.
                patternName[at] = at % 2 ? '*' : '?';
                WIN32_FIND_DATAW entry;
                EXPECT_FALSE(Find(WideOf(WithBackslashes(sub + "/" + patternName)), entry)) << patternName;
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
            }
            unlink(file.c_str());
        }
    }
}

TEST_F(Win32FileServicesTest, SearchesThatFindNothing) {
    folder.MakeFile("a.txt");
    const struct {
        // A missing last name and a missing way to it have different errors: "missing.txt" in an
        // existing folder is a file not found, while "a.txt/b" goes through a file and is a path
        // not found. The same "*.txt" is refused in Windows form and merely not found in POSIX
        // form.
        const char* name;
        std::u16string path;
        DWORD error;
    } cases[] = {
        {"empty", u"", ERROR_FILE_NOT_FOUND},
        {"missing", WideOf(folder.PathOf("missing.txt")), ERROR_FILE_NOT_FOUND},
        {"under a file", WideOf(folder.PathOf("a.txt/b")), ERROR_PATH_NOT_FOUND},
        {"pattern in Windows form", WideOf(WithBackslashes(folder.PathOf("*.txt"))), ERROR_INVALID_NAME},
        {"pattern of one character in Windows form", WideOf(WithBackslashes(folder.PathOf("?.txt"))),
         ERROR_INVALID_NAME},
        {"'*' in a POSIX path, taken literally", WideOf(folder.PathOf("*.txt")), ERROR_FILE_NOT_FOUND},
        {"lone surrogate", WideOf(folder.PathOf("a")) + u"\xD800.txt", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WIN32_FIND_DATAW entry;
        EXPECT_FALSE(Find(c.path, entry));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The searches above were recorded with their own paths, so an empty record afterwards shows
    // that the null path replaced theirs.
    EXPECT_EQ(FindFirstFileW(nullptr, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::LastFindFilePath(), u"");
}

// On Linux "*" and "?" are characters of a name like any other: a POSIX path finds the item so named and no
// item a pattern would match.
TEST_F(Win32FileServicesTest, APosixPathNamesAnItemWithPatternCharactersExactly) {
    // This file would match "*.txt" and "a?txt" if they were read as patterns. It holds 13 bytes
    // and the files made below 2, so the size in the entry tells which one was found.
    folder.MakeFile("a.txt", "pattern match");
    for (const char* name : {"*.txt", "a?txt", "a*b?.txt"}) {
        SCOPED_TRACE(name);
        const std::string file = folder.MakeFile(name, "12");
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(file), entry)) << GetLastError();
        EXPECT_EQ(std::u16string(entry.cFileName), WideOf(name));
        EXPECT_EQ(entry.nFileSizeLow, 2u);
        HANDLE opened = OpenForWriting(file);
        ASSERT_NE(opened, INVALID_HANDLE_VALUE) << "the open reads the name alike";
        EXPECT_TRUE(CloseHandle(opened));
    }
}

// A path under the base that names nothing, spelled for the system in exactly `bytes` bytes and ending in
// `tail`; its folders have names the system takes.
std::string MissingPathOfBytes(const std::string& base, std::size_t bytes, const std::string& tail) {
    // Each time the path length reaches a multiple of 100 a slash is added instead of a letter,
    // which keeps every folder name made here under 100 bytes. If base and tail are already longer
    // than asked for, nothing is filled in and the result is too long, so the caller checks the
    // size.
    std::string path = base + "/";
    while (path.size() + tail.size() < bytes) path += path.size() % 100 == 0 ? '/' : 'a';
    return path + tail;
}

TEST_F(Win32FileServicesTest, APathIsAsLongAsTheSystemTakesOne) {
    const std::string kEAcute = "\xC3\xA9";  // two bytes for the system, one unit
    // PATH_MAX counts the terminator, so PATH_MAX - 1 bytes is the longest path. The cases ending
    // in é tell bytes from units: with PATH_MAX at 4096, a path of 4096 bytes has one unit fewer,
    // 4095, and a limit counted in units would let it through.
    const struct {
        const char* name;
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
        SCOPED_TRACE(c.name);
        const std::string path = MissingPathOfBytes(folder.path(), c.bytes, c.tail);
        ASSERT_EQ(path.size(), c.bytes);
        // The prefix adds four units to the text handed over but none to the path the system sees,
        // so the longest path must still be accepted with it.
        const std::u16string wide = (c.prefixed ? u"\\\\?\\" : u"") + WideOf(path);
        WIN32_FIND_DATAW entry;
        EXPECT_EQ(FindFirstFileW(wide.c_str(), &entry), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        // The open has to draw the line at the same length and with the same errors as the search.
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
    posix_testing::RecordFileServiceCalls(false);
    // The counters are compared with their values just before the calls, because SetUp does not
    // reset them.
    const long searches = posix_testing::FindFirstFileCalls();
    const long opens = posix_testing::CreateFileCalls();
    WIN32_FIND_DATAW entry;
    ASSERT_TRUE(Find(WideOf(file), entry));
    HANDLE opened = OpenForWriting(file);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_EQ(posix_testing::FindFirstFileCalls(), searches + 1);
    EXPECT_EQ(posix_testing::CreateFileCalls(), opens + 1);
    // With recording off the last call reads as if none had been made: an empty search path, and
    // for the open a null path as well, so no text of an earlier call can be taken for this one.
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
    const std::string link = folder.PathOf("link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    constexpr DWORD kNormal = FILE_ATTRIBUTE_NORMAL;
    constexpr DWORD kBackup = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL;
    // Each row changes one thing about the open, and the last column is the error expected. An
    // empty path is a path not found here, whereas the search reports a file not found for it. The
    // last row fails although the file exists: the disposition alone decides.
    const struct {
        const char* name;
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;  // 0: opens
    } cases[] = {
        {"file", file, GENERIC_WRITE, OPEN_EXISTING, kNormal, 0},
        {"file with backup semantics", file, GENERIC_WRITE, OPEN_EXISTING, kBackup, 0},
        {"file for reading and writing", file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kNormal, 0},
        {"symbolic link to a file", link, GENERIC_WRITE, OPEN_EXISTING, kNormal, 0},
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
        SCOPED_TRACE(c.name);
        HANDLE handle = CreateFileW(WideOf(c.path).c_str(), c.access, FILE_SHARE_WRITE, nullptr,
                                    c.disposition, c.flags, nullptr);
        if (c.error == 0) {
            ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
            // A caller may test for null as well as for INVALID_HANDLE_VALUE, so an open that
            // succeeds must give neither.
            EXPECT_NE(handle, nullptr);
            EXPECT_TRUE(CloseHandle(handle));
        } else {
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

// Read-only in the Windows sense is a file nobody may write: one that its group or others may write is not,
// whatever its owner's bits (the owner's own permission decides the owner's open, as the system's would).
TEST_F(Win32FileServicesTest, AFileSomeoneMayWriteIsNotReadOnly) {
    // The modes are octal: 0464 lets the group write and 0446 the others, while in both the owner
    // may only read. The names made from them are decimal, so 0464 appears as "mode-308.txt".
    const struct {
        mode_t mode;
        bool readOnly;
    } cases[] = {{0464, false}, {0446, false}, {0644, false}, {0444, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        const std::string file = folder.MakeFile("mode-" + std::to_string(c.mode) + ".txt");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        WIN32_FIND_DATAW entry;
        ASSERT_TRUE(Find(WideOf(file), entry));
        EXPECT_EQ((entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
        // FILE_ATTRIBUTE_NORMAL has to stand alone, so a writable file shows exactly that value
        // and a read-only one must not.
        EXPECT_EQ(entry.dwFileAttributes == FILE_ATTRIBUTE_NORMAL, !c.readOnly);
        HANDLE opened = OpenForWriting(file);
        // Root passes the permission bits, so it opens 0464 and 0446, which their own owner
        // cannot. The read-only attribute of 0444 stops root too, which is why the expectation
        // needs both conditions.
        const bool ownerMayWrite = geteuid() == 0 || (c.mode & S_IWUSR) != 0;
        EXPECT_EQ(opened != INVALID_HANDLE_VALUE, !c.readOnly && ownerMayWrite) << GetLastError();
        if (opened != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(opened));
        }
    }
}

TEST_F(Win32FileServicesTest, OnlyRegularFilesAndFoldersAreOpenedAndTheOthersNotEvenTouched) {
    const std::string fifoPath = folder.PathOf("fifo");
    // Opening a FIFO for writing waits or fails as long as nobody reads it. With a reader present
    // such an open would succeed, so an attempt becomes visible instead of blocking the test.
    const FifoWithReader fifo(fifoPath);
    const std::string socketPath = folder.PathOf("socket");
    MakeUnixSocket(socketPath);
    const std::string linkToDevice = folder.PathOf("null");
    ASSERT_EQ(symlink("/dev/null", linkToDevice.c_str()), 0);
    const std::pair<std::string, std::string> items[] = {
        {"FIFO with a reader", fifoPath},
        {"Unix socket", socketPath},
        {"character device", "/dev/null"},
        {"symbolic link to a device", linkToDevice},
    };
    const FILETIME newTime = FileTimeOf(kNew.Ticks());
    for (const auto& [what, path] : items) {
        SCOPED_TRACE(what);
        // The times are taken before any open is tried and compared after all six combinations of
        // access and flags, so a change made by any one of them shows.
        const SystemFileTimes before = SystemFileTimesOf(path);
        for (DWORD access :
             {DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
            for (DWORD flags : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_FLAG_BACKUP_SEMANTICS}}) {
                HANDLE handle = CreateFileW(WideOf(path).c_str(), access, FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, flags, nullptr);
                EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
                EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
                // Reached only when an item was opened against the rule. Writing times through the
                // handle then shows whether the item itself could be changed, and closing it keeps
                // the handle count right.
                if (handle != INVALID_HANDLE_VALUE) {
                    SetFileTime(handle, nullptr, &newTime, &newTime);
                    CloseHandle(handle);
                }
            }
        }
        const SystemFileTimes after = SystemFileTimesOf(path);
        EXPECT_EQ(after.access, before.access);
        EXPECT_EQ(after.modification, before.modification);
    }
    EXPECT_FALSE(fifo.WasOpenedForWriting());

    // A link to a regular file still reaches the file, whose times change.
    const std::string file = folder.MakeFile("a.txt");
    SetSystemTimes(file, kAccessBefore, kWriteBefore);
    const std::string linkToFile = folder.PathOf("link");
    ASSERT_EQ(symlink(file.c_str(), linkToFile.c_str()), 0);
    HANDLE handle = OpenForWriting(linkToFile);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    // The access time is held and the write time set, so the checks below also show that going
    // through the link changes just the one time of the file behind it.
    EXPECT_TRUE(SetFileTime(handle, nullptr, &kHold, &newTime));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(SystemFileTimesOf(file).modification, kNew);
    EXPECT_EQ(SystemFileTimesOf(file).access, kAccessBefore);
}

TEST_F(Win32FileServicesTest, AUserWithoutWritePermissionCannotOpenForWriting) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file and folder; the read-only case is in OpenRules";
    const std::string file = folder.MakeFile("a.txt");
    const std::string sub = folder.MakeFolder("sub");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    // The parent folder loses its write permission as well. It has to get it back at the end,
    // because entries cannot be removed from a folder that may not be written.
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    EXPECT_EQ(OpenForWriting(sub), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
}

TEST_F(Win32FileServicesTest, HandlesCloseOnceAndOnlyWithTheirOwnService) {
    const std::string file = folder.MakeFile("a.txt");
    HANDLE opened = OpenForWriting(file);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW entry;
    // Calls the service directly, since Find expects no other handle to be open and `opened` still
    // is.
    HANDLE search = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 2);

    // A refused close must leave the handle alone: `opened` and `search` are both closed
    // successfully by their own service further down, and a second close of each then fails.
    EXPECT_FALSE(FindClose(opened));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(search));
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_FALSE(CloseHandle(opened));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetFileTime(search, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_);
}

TEST_F(Win32FileServicesTest, AClosedHandleStaysClosedWhenItsPlaceIsTakenAgain) {
    const std::string file = folder.MakeFile("a.txt");
    WIN32_FIND_DATAW entry;
    HANDLE oldFile = OpenForWriting(file);
    HANDLE oldSearch = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(oldFile, INVALID_HANDLE_VALUE);
    ASSERT_NE(oldSearch, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(oldFile));
    // Both handles have to be closed before the new ones are opened, for only then are their
    // places free to be given out again.
    EXPECT_TRUE(FindClose(oldSearch));
    // The system gives the lowest free descriptor again, and the search the first free place.
    HANDLE newFile = OpenForWriting(file);
    HANDLE newSearch = FindFirstFileW(WideOf(file).c_str(), &entry);
    ASSERT_NE(newFile, INVALID_HANDLE_VALUE);
    ASSERT_NE(newSearch, INVALID_HANDLE_VALUE);
    // Even when the descriptor or the place is the same, the handle value must differ. A handle
    // made from the place alone would be equal to the old one, and the old one would then act on
    // the new file.
    EXPECT_NE(newFile, oldFile);
    EXPECT_NE(newSearch, oldSearch);

    EXPECT_FALSE(CloseHandle(oldFile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    const FILETIME time = {0x12345678, 0x01D00000};
    EXPECT_FALSE(SetFileTime(oldFile, nullptr, nullptr, &time));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(oldSearch));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The refused calls with the old handles must not have closed what now occupies their places,
    // so exactly the two new handles are still open.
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
    // Raises the soft limit just as far as needed, to 2200, and no further than the hard limit,
    // which an ordinary user cannot exceed. If the hard limit is lower the test is skipped below.
    if (limit.rlim_cur < 2 * kCount) limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2 * kCount);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 2 * kCount) GTEST_SKIP() << "too few descriptors allowed";

    const std::string file = folder.MakeFile("a.txt");
    WIN32_FIND_DATAW entry;
    std::vector<HANDLE> searches;
    std::vector<HANDLE> files;
    for (int k = 0; k < kCount; ++k) {
        searches.push_back(FindFirstFileW(WideOf(file).c_str(), &entry));
        ASSERT_NE(searches.back(), INVALID_HANDLE_VALUE);
        files.push_back(OpenForWriting(file));
        ASSERT_NE(files.back(), INVALID_HANDLE_VALUE) << GetLastError();
    }
    EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_ + 2 * kCount);
    const FILETIME time = {0x12345678, 0x01D00000};
    // The last handle lies past the first thousand, so this shows that such a handle can be used,
    // not merely opened and closed.
    EXPECT_TRUE(SetFileTime(files.back(), nullptr, nullptr, &time));
    for (HANDLE search : searches) EXPECT_TRUE(FindClose(search));
    for (HANDLE opened : files) EXPECT_TRUE(CloseHandle(opened));
    EXPECT_FALSE(FindClose(searches.back()));
    EXPECT_FALSE(CloseHandle(files.back()));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

TEST_F(Win32FileServicesTest, CreateFileRecordsWhatItWasGiven) {
    const long before = posix_testing::CreateFileCalls();
    // The file does not exist, so the open fails, but the call must be recorded all the same, and
    // with the path as it was given, prefix included.
    const std::u16string path = u"\\\\?\\" + WideOf(folder.PathOf("missing"));
    // A made-up pointer value, used just to see that the last argument reaches the record
    // unchanged.
    HANDLE templateFile = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING, 0x80, templateFile),
              INVALID_HANDLE_VALUE);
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
    // The record keeps a null path apart from an empty one, which the path text alone could not
    // do.
    EXPECT_TRUE(posix_testing::LastCreateFileCall().nullPath);
}

// --- SetFileTime
// --------------------------------------------------------------------------------------------

enum class Slot { None, Hold, New, Zero };

// One call of SetFileTime: what goes into each of its three time parameters, in their order, and
// whether the call as a whole succeeds.
struct SetCase {
    const char* name;
    Slot creation, access, write;
    bool succeeds;
};

// A null pointer, a zero time and the hold value each leave a time unchanged. A new creation time
// cannot be stored and fails the whole call, so in the last row the write time must stay as it was
// too, although it alone could have been set.
const SetCase kSetCases[] = {
    {"write time only", Slot::None, Slot::Hold, Slot::New, true},
    {"access time only", Slot::None, Slot::New, Slot::Hold, true},
    {"write time, access null", Slot::None, Slot::None, Slot::New, true},
    {"both", Slot::None, Slot::New, Slot::New, true},
    {"zero and hold change nothing", Slot::Zero, Slot::Zero, Slot::Hold, true},
    {"creation time", Slot::New, Slot::Hold, Slot::Hold, false},
    {"creation time with write time", Slot::New, Slot::Hold, Slot::New, false},
};

// The bool chooses a folder or a file, so the seven cases make fourteen tests.
class SetFileTimeTest : public Win32FileServicesTest,
                        public ::testing::WithParamInterface<std::tuple<bool, SetCase>> {};

TEST_P(SetFileTimeTest, ChangesExactlyTheTimesAskedFor) {
    const bool onFolder = std::get<0>(GetParam());
    const SetCase& c = std::get<1>(GetParam());
    const std::string path = onFolder ? folder.MakeFolder("item") : folder.MakeFile("item.txt", "data");
    SetSystemTimes(path, kAccessBefore, kWriteBefore);
    const SystemFileTimes before = SystemFileTimesOf(path);

    const FILETIME newTime = FileTimeOf(kNew.Ticks());
    const FILETIME zero = {0, 0};
    // The pointers refer to kHold and to the two values above, which live until the end of the
    // test, so they are still valid when SetFileTime reads them.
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
    // The default flags of OpenForWriting matter for the folder half of the cases, since the
    // handle could not be opened without them.
    EXPECT_EQ(SetFileTime(file, pick(c.creation), pick(c.access), pick(c.write)) != 0, c.succeeds);
    if (!c.succeeds) {
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    }
    EXPECT_TRUE(CloseHandle(file));

    const SystemFileTimes after = SystemFileTimesOf(path);
    // A time is expected to change if it was asked for and the call succeeded; a refused call must
    // not have stored a part of what it was given. kNew compares exactly because its nanoseconds
    // are a multiple of 100.
    const bool accessChanges = c.succeeds && c.access == Slot::New;
    const bool writeChanges = c.succeeds && c.write == Slot::New;
    EXPECT_EQ(after.access, accessChanges ? kNew : before.access);
    EXPECT_EQ(after.modification, writeChanges ? kNew : before.modification);
    EXPECT_EQ(after.hasBirth, before.hasBirth);
    EXPECT_EQ(after.birth, before.birth);
}

INSTANTIATE_TEST_SUITE_P(FilesAndFolders, SetFileTimeTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kSetCases)),
                         [](const auto& testCase) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so the case names with their blanks and commas go through
                             // Identifier. The prefix keeps the file and folder variants of a case
                             // apart.
                             return case_names::Identifier(
                                 std::string(std::get<0>(testCase.param) ? "Folder_" : "File_") +
                                 std::get<1>(testCase.param).name);
                         });

TEST_F(Win32FileServicesTest, SetFileTimeRefusesAHandleWithoutWriteAccessAndAFileTimeOutOfRange) {
    const std::string file = folder.MakeFile("a.txt");
    SetSystemTimes(file, kAccessBefore, kWriteBefore);
    const FILETIME newTime = FileTimeOf(kNew.Ticks());
    HANDLE reading =
        CreateFileW(WideOf(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0x80, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SetFileTime(reading, nullptr, nullptr, &newTime));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(reading));

    HANDLE writing = OpenForWriting(file);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    // The high half alone gives 2^63 ticks, the same count as kNoCalendarTicks and the first one
    // beyond the range.
    const FILETIME outOfRange = {0, 0x80000000};
    EXPECT_FALSE(SetFileTime(writing, nullptr, nullptr, &outOfRange));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(writing));
    // The time is a valid one again, so the error can come only from the handle, which was closed
    // just before.
    EXPECT_FALSE(SetFileTime(writing, nullptr, nullptr, &newTime));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SystemFileTimesOf(file).modification, kWriteBefore);
}

// Times on both sides of the range every common file system stores, with 100-nanosecond digits; ext4 keeps
// 1901-12-13 to 2446-05-10, tmpfs any of them.
const struct {
    const char* name;
    // The nanoseconds are multiples of 100, so each time survives the way through a FILETIME
    // unchanged. 1601-01-01 has 100 of them because that makes one tick; zero ticks would mean
    // "leave this time alone" and nothing would be written.
    SystemTime time;
} kUncommonTimes[] = {
    {"1601-01-01", {-11644473600, 100}},      {"1700-01-01", {-8520336000, 123456700}},
    {"1950-06-01", {-618105600, 987654300}},  {"2100-01-01", {4102444800, 555555500}},
    {"2500-01-01", {16725225600, 123456700}},
};

// The time written by SetFileTime in each of its places, the others held, on a file in the folder: where
// the folder's file system keeps it (as its own utimensat shows on a scratch file) it is written exactly,
// elsewhere nothing changes and the call fails with ERROR_INVALID_PARAMETER. How many of the times are
// refused.
int CheckUncommonTimes(const std::string& base) {
    const TemporaryFolder under(base);
    const std::string file = under.MakeFile("a.txt", "data");
    // Counts times, not calls: each refused time adds one, however many places it is tried in.
    // With the ext4 range given above, 1601, 1700 and 2500 are outside, which makes three.
    int refused = 0;
    for (const auto& c : kUncommonTimes) {
        SCOPED_TRACE(c.name);
        // Asks the file system itself, in the same folder, so the expectation holds on any file
        // system and no range is written into the test.
        const bool stored = StoresExactly(under.path(), c.time);
        if (!stored) ++refused;
        const FILETIME asked = FileTimeOf(c.time.Ticks());
        const struct {
            const char* name;
            const FILETIME* access;
            const FILETIME* write;
        } places[] = {
            {"write time", &kHold, &asked},
            {"access time", &asked, nullptr},
            {"both", &asked, &asked},
        };
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            // The times are set afresh for every place, since the call before may have changed one
            // or both of them.
            SetSystemTimes(file, kAccessBefore, kWriteBefore);
            HANDLE handle = CreateFileW(WideOf(file).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            // An EXPECT and not an ASSERT, because an ASSERT returns without a value and cannot be
            // used in a function that returns an int.
            EXPECT_NE(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(SetFileTime(handle, nullptr, place.access, place.write) != 0, stored);
            if (!stored) {
                EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            }
            EXPECT_TRUE(CloseHandle(handle));
            const SystemFileTimes after = SystemFileTimesOf(file);
            // Comparing the pointers tells whether this place asked for the new time; a held or
            // null one must still show the time set before the call.
            EXPECT_EQ(after.access, stored && place.access == &asked ? c.time : kAccessBefore);
            EXPECT_EQ(after.modification, stored && place.write == &asked ? c.time : kWriteBefore);
        }
    }
    return refused;
}

TEST_F(Win32FileServicesTest, ATimeTheFileSystemCannotStoreIsNotWritten) {
    // The checks inside the function have run by now in any case; the skip just says that none of
    // them met a refusal.
    if (CheckUncommonTimes(folder.path()) == 0) {
        GTEST_SKIP() << "the file system of " << folder.path()
                     << " stores every one of the times: no refusal to check (ext4 keeps 1901 to 2446)";
    }
}

// A file system that rounds (FAT: a write time to 2 seconds, an access time to its day) keeps a time within
// its resolution, which is written as on Windows; one it clamps to the end of its range is not written.
TEST_F(Win32FileServicesTest, OnAFileSystemThatRoundsATimeWithinItsResolutionIsKeptAndAClampedOneIsNot) {
    constexpr long long k2040 = 2208988800;  // 2040-01-01 00:00:00 UTC, outside the common range
    // A write time of 3.5 seconds becomes 2, and an access time of 13:00 becomes midnight; both
    // count as written. The access time before 1980 is noon on 1979-12-31: clamping moves it by 12
    // hours, less than the day's resolution, yet it must be refused, so the distance alone cannot
    // decide.
    const struct {
        const char* name;
        bool access;
        SystemTime asked;
        bool written;
        SystemTime stored;
    } cases[] = {
        {"write time rounded to 2 s", false, {k2040 + 3, 500000000}, true, {k2040 + 2, 0}},
        {"access time rounded to its day", true, {k2040 + 13 * 3600, 250000000}, true, {k2040, 0}},
        {"access time on its day", true, {k2040 + 86400, 0}, true, {k2040 + 86400, 0}},
        {"write time before 1980, clamped", false, {296956800, 0}, false, kWriteBefore},
        {"access time before 1980, clamped", true, {315489600, 0}, false, kAccessBefore},
        {"write time after 2107, clamped", false, {4354819200, 0}, false, kWriteBefore},
    };
    posix_testing::StoreTimesAsFat(true);
    const std::string file = folder.MakeFile("a.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSystemTimes(file, kAccessBefore, kWriteBefore);
        const FILETIME asked = FileTimeOf(c.asked.Ticks());
        HANDLE handle = OpenForWriting(file);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        // One time is asked for and the other held, as the case says, so each rounding rule is
        // tested by itself.
        EXPECT_EQ(SetFileTime(handle, nullptr, c.access ? &asked : &kHold, c.access ? &kHold : &asked) != 0,
                  c.written);
        if (!c.written) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
        EXPECT_TRUE(CloseHandle(handle));
        const SystemFileTimes after = SystemFileTimesOf(file);
        EXPECT_EQ(c.access ? after.access : after.modification, c.stored);
        // The held time is compared with its full nanoseconds, which rounding would have removed.
        // It therefore also shows that the call did not store the other time again.
        EXPECT_EQ(c.access ? after.modification : after.access, c.access ? kWriteBefore : kAccessBefore);
    }
}

TEST_F(Win32FileServicesTest, OnTmpfsEveryTimeAFileTimeHoldsIsWrittenExactly) {
    const std::string tmpfs = TmpfsFolder();
    if (tmpfs.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm";
    // The function checks each time according to what the file system keeps, so refusals alone
    // would not fail it. On tmpfs none are expected, and the count is what proves that.
    EXPECT_EQ(CheckUncommonTimes(tmpfs), 0) << "tmpfs refused a time";
}

}  // namespace
