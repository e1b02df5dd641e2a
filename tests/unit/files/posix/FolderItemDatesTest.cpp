// The FolderItem date members on real files and folders: each getter reads its own time (nil for one no file
// time can hold), each setter changes only its own (the others compared before and after) and none that the
// file system cannot store, nor any on a device, FIFO or socket, round trips in UTC and local time, the paths
// that reach the search and the open, and the members that do nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "files/FolderItemDates.h"
#include "platform/Win32.h"
#include "support/CaseNames.h"
#include "support/DebugCapture.h"
#include "support/FileFeatureFixture.h"
#include "support/FileSystems.h"
#include "support/ScopedTimeZone.h"
#include "support/SystemFileTimes.h"

namespace {

using Fields = std::vector<std::int32_t>;

// Names the file time that a table row reads or writes. The same value lets TimeOf pick the
// matching system time and GetterFor the matching getter.
enum class Time { Modification, Creation, Access };

// One row of the getter table. The second argument of get is the UTC switch: its low byte is
// nonzero for UTC and zero for local time. dateTime tells whether the member yields a DateTime,
// whose zone is an object of its own, or a Date with a GMTOffset.
struct Getter {
    const char* name;
    HostObject (*get)(HostObject, std::uint32_t);
    Time time;
    bool dateTime;
};

// One row of the setter table. The value passed as the third argument must match dateTime, so
// tests build it with NewValue(setter.dateTime, ...).
struct Setter {
    const char* name;
    void (*set)(HostObject, std::uint32_t, HostObject);
    Time time;
    bool dateTime;
};

// Holds one row for each pair of time and date class. GetterFor relies on that, so a pair must not
// be dropped from here.
const Getter kGetters[] = {
    {"getModificationDateXKZ", &getModificationDateXKZ, Time::Modification, false},
    {"getCreationDateXKZ", &getCreationDateXKZ, Time::Creation, false},
    {"getAccessDateXKZ", &getAccessDateXKZ, Time::Access, false},
    {"getModificationDateTimeXKZ", &getModificationDateTimeXKZ, Time::Modification, true},
    {"getCreationDateTimeXKZ", &getCreationDateTimeXKZ, Time::Creation, true},
    {"getAccessDateTimeXKZ", &getAccessDateTimeXKZ, Time::Access, true},
};

// The order matters: kWritableSetters picks rows 0, 2, 3 and 5 by index, which skips the two
// creation setters. A row inserted or moved here needs those indices adjusted.
const Setter kSetters[] = {
    {"setModificationDateXKZ", &setModificationDateXKZ, Time::Modification, false},
    {"setCreationDateXKZ", &setCreationDateXKZ, Time::Creation, false},
    {"setAccessDateXKZ", &setAccessDateXKZ, Time::Access, false},
    {"setModificationDateTimeXKZ", &setModificationDateTimeXKZ, Time::Modification, true},
    {"setCreationDateTimeXKZ", &setCreationDateTimeXKZ, Time::Creation, true},
    {"setAccessDateTimeXKZ", &setAccessDateTimeXKZ, Time::Access, true},
};

// The setters whose time this system can write (a creation time it cannot: the UTC round trip pins that it
// stays as it was).
const Setter kWritableSetters[] = {kSetters[0], kSetters[2], kSetters[3], kSetters[5]};

// Finds the getter that reads back what a setter of the same time and class wrote. The result of
// the search is dereferenced without a check for the end, so kGetters must contain the pair asked
// for. The reference stays valid, as it points into the constant table.
const Getter& GetterFor(Time time, bool dateTime) {
    return *std::find_if(std::begin(kGetters), std::end(kGetters),
                         [&](const Getter& g) { return g.time == time && g.dateTime == dateTime; });
}

// Times far from now and from each other, with nanoseconds the search must carry to the tick.
constexpr SystemTime kAccessBefore = {1500000000, 123456789};
// Ten million seconds, about 116 days, after the access time. FieldsOf compares whole seconds, so
// a member that took the wrong one of the two times still shows up as a different date.
constexpr SystemTime kWriteBefore = {1510000000, 987654321};
// 2021-03-04 05:06:07 UTC.
constexpr std::int64_t kNewSeconds = 1614834367;
// The same instant as kNewSeconds. Setters are handed these fields while the system's times are
// compared with the seconds, so the two constants must change together.
const Fields kNewFields = {2021, 3, 4, 5, 6, 7};

// Picks from a snapshot of the system's times the one a member is expected to deal with. Creation
// goes through ExpectedCreationTime instead of the birth field, because a file may have no birth
// time to report.
SystemTime TimeOf(const SystemFileTimes& times, Time time) {
    switch (time) {
        case Time::Modification:
            return times.modification;
        case Time::Access:
            return times.access;
        case Time::Creation:
            return ExpectedCreationTime(times);
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so a
    // compiler can still warn when a new enumerator is left out.
    return {};
}

// Shared ground for the tests below: it makes items with known times, builds the values the
// setters take and looks up trace lines. The parameterized fixtures derive from it and add only
// their parameter.
class FileDatesTest : public FileFeatureFixture {
  protected:
    // A file or a folder with the access and write times set to the "before" values.
    std::string MakeItem(bool isFolder) {
        const std::string path = isFolder ? folder.MakeFolder("item") : folder.MakeFile("item.txt", "data");
        // Must come after the item exists with its content, since creating and writing it sets
        // both times to the present.
        SetSystemTimes(path, kAccessBefore, kWriteBefore);
        return path;
    }

    // The value a setter of this kind is given: fields in UTC (or in local time, as the switch says).
    HostObject NewValue(bool dateTime, const Fields& f) {
        // The last argument, the offset from GMT, is zero even when the fields are meant as local
        // time. The setters are expected to go by the fields and the switch: ToTheSecond passes
        // 09:10:11 built this way with switch 0, one hour east of UTC, and expects 08:10:11 UTC in
        // the file.
        if (!dateTime) return PluginObject(host().makeDate(f[0], f[1], f[2], f[3], f[4], f[5], 0.0));
        void* zone = host().makeTimeZone(0);
        return PluginObject(host().makeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], 0, zone));
    }

    // Matches a whole trace line, so "SetFileTime OK" is not found inside a longer message. Lines
    // are captured only from the creation of the DebugCapture on, or from its last clear().
    bool Traced(const DebugCapture& capture, const std::string& line) {
        const auto& lines = capture.lines();
        return std::find(lines.begin(), lines.end(), "XKZ Debug: " + line) != lines.end();
    }
    // Matches only the beginning, for lines that end in something the test cannot know, such as
    // the value of a valid handle.
    bool TracedStart(const DebugCapture& capture, const std::string& start) {
        for (const std::string& line : capture.lines()) {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // plain prefix test.
            if (line.rfind("XKZ Debug: " + start, 0) == 0) return true;
        }
        return false;
    }
};

// --- Getters
// ------------------------------------------------------------------------------------------------

class FileDatesGetterTest : public FileDatesTest,
                            public ::testing::WithParamInterface<std::tuple<Getter, bool>> {};

// Runs for each getter on a file and on a folder. Class, fields and zone are checked separately,
// since a date with the right fields but a nonzero offset would still name another instant.
TEST_P(FileDatesGetterTest, ReadsItsOwnTimeInUTC) {
    const Getter& getter = std::get<0>(GetParam());
    const std::string path = MakeItem(std::get<1>(GetParam()));
    // Read back from the system instead of taken from the constants, because the creation time
    // cannot be set in advance and is known only once the item exists.
    const SystemTime expected = TimeOf(SystemFileTimesOf(path), getter.time);

    void* date = Returned(getter.get(Item(path), 1));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(host().className(date), getter.dateTime ? "DateTime" : "Date");
    EXPECT_EQ(FieldsOf(date), UTCFieldsOf(expected.seconds));
    if (getter.dateTime) {
        void* zone = host().objectProperty(date, "TimeZone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), 0);
    } else {
        EXPECT_EQ(host().doubleProperty(date, "GMTOffset"), 0.0);
    }
}

TEST_P(FileDatesGetterTest, ReadsLocalTimeWithoutTheSwitch) {
    // In this notation the sign counts westward, so -1 lies east of UTC. The object must live
    // until the last getter call, as the zone is in force only during its scope.
    const ScopedTimeZone zone("XST-1");  // one hour east of UTC, all year
    const Getter& getter = std::get<0>(GetParam());
    const std::string path = MakeItem(std::get<1>(GetParam()));
    const SystemTime expected = TimeOf(SystemFileTimesOf(path), getter.time);

    void* date = Returned(getter.get(Item(path), 0));
    ASSERT_NE(date, nullptr);
    // Local fields are worked out as the UTC fields of a moment 3600 seconds later, so the
    // expectation does not depend on the system's own local time conversion.
    EXPECT_EQ(FieldsOf(date), UTCFieldsOf(expected.seconds + 3600));
    // Only the low byte of the switch counts.
    void* local = Returned(getter.get(Item(path), 0x100));
    ASSERT_NE(local, nullptr);
    // 0x100 is nonzero as a whole, but its low byte is 0, so it must mean local time. A test of
    // all 32 bits would give UTC fields, an hour earlier than expected here.
    EXPECT_EQ(FieldsOf(local), UTCFieldsOf(expected.seconds + 3600));
}

INSTANTIATE_TEST_SUITE_P(FilesAndFolders, FileDatesGetterTest,
                         ::testing::Combine(::testing::ValuesIn(kGetters), ::testing::Bool()),
                         [](const auto& testCase) {
                             // A name needs both the member and the kind of item, because each
                             // getter runs twice and the names within a suite must be unique.
                             return case_names::Identifier(
                                 std::string(std::get<0>(testCase.param).name) +
                                 (std::get<1>(testCase.param) ? "_Folder" : "_File"));
                         });

// A file time counts 100-nanosecond ticks from 1601 in 64 bits. Year 30000 is 896185814400 seconds
// after 1601, about 8.96e18 ticks, and still fits below 2^63, about 9.22e18. The last case would
// need about 1e21 ticks and has to read as nil.
TEST_F(FileDatesTest, ATimeNoFileTimeCanHoldReadsAsNilAndTheTimesBetweenExactly) {
    const std::string tmpfs = TmpfsFolder();
    if (tmpfs.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm: no file system here stores times before 1601";
    const TemporaryFolder storesAnyTime(tmpfs);
    const std::string file = storesAnyTime.MakeFile("times.txt");
    const struct {
        const char* name;
        std::int64_t seconds;
        Fields fields;  // empty: nil
    } cases[] = {
        {"a second before 1601", -11644473601, {}},
        {"1601-01-01 00:00:00, the zero file time: no time", -11644473600, {}},
        {"1601-01-01 00:00:01", -11644473599, {1601, 1, 1, 0, 0, 1}},
        {"1650-06-15", -10083873600, {1650, 6, 15, 12, 0, 0}},
        {"30000-01-01", 884541340800, {30000, 1, 1, 0, 0, 0}},
        {"99999999999999 seconds after 1970", 99999999999999, {}},
    };
    const ScopedTimeZone zone("XST-1");  // one hour east of UTC, all year
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Access and modification get the same time, so one expected value serves the getters of
        // both.
        SetSystemTimes(file, {c.seconds, 0}, {c.seconds, 0});
        for (const Getter& getter : kGetters) {
            if (getter.time == Time::Creation) continue;  // not set from here
            SCOPED_TRACE(getter.name);
            void* utc = Returned(getter.get(Item(file), 1));
            // An EXPECT rather than an ASSERT, so one wrong case does not end the loop; this is
            // why the fields are read only behind a null check.
            EXPECT_EQ(utc != nullptr, !c.fields.empty());
            if (utc) {
                EXPECT_EQ(FieldsOf(utc), c.fields);
            }
            void* local = Returned(getter.get(Item(file), 0));
            // Nil has to be decided before the shift to local time. One second before 1601 plus
            // 3600 seconds would be a valid 00:59:59 in 1601, yet the local read must be nil just
            // as the UTC read is.
            EXPECT_EQ(local != nullptr, !c.fields.empty());
            if (local) {
                EXPECT_EQ(FieldsOf(local), UTCFieldsOf(c.seconds + 3600));
            }
        }
    }
}

// With birth times hidden, the creation getters fall back to the other times. Each case places the
// modification time on one side of the change time and expects the earlier one.
TEST_F(FileDatesTest, WithoutABirthTimeCreationIsTheEarlierOfChangeAndModification) {
    const std::string file = folder.MakeFile("a.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    posix_testing::HideBirthTimes(true);
    for (const ModificationAroundChange& c : kModificationsAroundChange) {
        SCOPED_TRACE(c.name);
        // Setting the times also moves the file's change time to the present, and that one cannot
        // be chosen. The snapshot therefore has to be taken after this call, anew for each case.
        SetSystemTimes(file, kAccessBefore, c.modification);
        const SystemFileTimes system = SystemFileTimesOf(file);
        // Makes sure the case really produced the order it stands for; otherwise the test would
        // pass without trying the other branch. The comparison is in ticks, the precision of a
        // file time, and equal ticks count as modification first.
        ASSERT_EQ(system.change.Ticks() < system.modification.Ticks(), c.changeFirst);
        const SystemTime expected = c.changeFirst ? system.change : system.modification;
        for (bool dateTime : {false, true}) {
            void* date = Returned(GetterFor(Time::Creation, dateTime).get(Item(file), 1));
            ASSERT_NE(date, nullptr);
            EXPECT_EQ(FieldsOf(date), UTCFieldsOf(expected.seconds));
        }
    }
}

// --- Setters
// ------------------------------------------------------------------------------------------------

class FileDatesSetterTest : public FileDatesTest,
                            public ::testing::WithParamInterface<std::tuple<Setter, bool>> {};

// Checks one setter from three sides: the arguments that reached the open, the file's times before
// and after, and the trace. Together they show that a creation setter does open the item, though
// no time changes.
TEST_P(FileDatesSetterTest, ChangesOnlyItsOwnTime) {
    const Setter& setter = std::get<0>(GetParam());
    const std::string path = MakeItem(std::get<1>(GetParam()));
    const SystemFileTimes before = SystemFileTimesOf(path);
    // Tracing has to be on before the setter runs, or the trace checks at the end would find no
    // lines.
    DebugFlag = 1;
    DebugCapture capture;

    setter.set(Item(path), 1, NewValue(setter.dateTime, kNewFields));

    // Every setter opens files and folders alike, for writing with backup semantics.
    const posix_testing::CreateFileCall open = posix_testing::LastCreateFileCall();
    EXPECT_EQ(open.path, WideOf(path));
    EXPECT_EQ(open.desiredAccess, GENERIC_WRITE);
    EXPECT_EQ(open.shareMode, FILE_SHARE_WRITE);
    EXPECT_EQ(open.creationDisposition, OPEN_EXISTING);
    // This is FILE_FLAG_BACKUP_SEMANTICS, 0x02000000, together with FILE_ATTRIBUTE_NORMAL, 0x80.
    // CreateFileW opens a folder only with the former, so the folder cases depend on it.
    EXPECT_EQ(open.flagsAndAttributes, 0x02000080u);

    const SystemFileTimes after = SystemFileTimesOf(path);
    // The value carries whole seconds, so the nanoseconds must become zero and not keep those of
    // the old time.
    const SystemTime written = {kNewSeconds, 0};
    EXPECT_EQ(after.modification, setter.time == Time::Modification ? written : before.modification);
    EXPECT_EQ(after.access, setter.time == Time::Access ? written : before.access);
    // The system offers no way to write a creation time: the creation setters change nothing here.
    EXPECT_EQ(after.birth, before.birth);
    EXPECT_EQ(ExpectedCreationTime(after), ExpectedCreationTime(before));

    EXPECT_TRUE(Traced(capture, setter.name));
    // Only the creation setters trace the path. The check is an equality, so a path line from any
    // other setter fails it as well.
    EXPECT_EQ(Traced(capture, "path " + path), setter.time == Time::Creation);
    EXPECT_TRUE(TracedStart(capture, "CreateFileLongPath 0x"));
    EXPECT_EQ(Traced(capture, "SetFileTime OK"), setter.time != Time::Creation);
}

INSTANTIATE_TEST_SUITE_P(FilesAndFolders, FileDatesSetterTest,
                         ::testing::Combine(::testing::ValuesIn(kSetters), ::testing::Bool()),
                         [](const auto& testCase) {
                             return case_names::Identifier(
                                 std::string(std::get<0>(testCase.param).name) +
                                 (std::get<1>(testCase.param) ? "_Folder" : "_File"));
                         });

// What is expected depends on the file system: each time is first probed, then each writable
// setter must either store it exactly or leave both old times alone. A time cut to the nearest
// storable one would fail.
TEST_F(FileDatesTest, ATimeTheFileSystemCannotStoreIsNotWritten) {
    const struct {
        const char* name;
        Fields fields;
        std::int64_t seconds;
    } cases[] = {
        {"1700-01-01", {1700, 1, 1, 0, 0, 0}, -8520336000},
        {"2500-01-01", {2500, 1, 1, 0, 0, 0}, 16725225600},
    };
    // The test folder, and a folder on tmpfs, which stores them all.
    std::optional<TemporaryFolder> onTmpfs;
    std::vector<std::string> bases = {folder.path()};
    // The optional lives outside the loop, so the folder on tmpfs stays until all bases are done.
    // Without tmpfs the test runs on the test folder alone.
    if (!TmpfsFolder().empty()) bases.push_back(onTmpfs.emplace(TmpfsFolder()).path());
    int refused = 0;
    DebugFlag = 1;
    for (const std::string& base : bases) {
        SCOPED_TRACE(base);
        const std::string file = base + "/item.txt";
        // The unnamed stream creates the empty file and closes it at the end of the statement,
        // before any time is set.
        std::ofstream{file};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The probe's answer drives all expectations below, so the test needs no list of file
            // systems and their ranges.
            const bool stored = StoresExactly(base, {c.seconds, 0});
            if (onTmpfs && base == onTmpfs->path()) {
                EXPECT_TRUE(stored) << "tmpfs stores any time";
            }
            if (!stored) ++refused;
            for (const Setter& setter : kWritableSetters) {
                SCOPED_TRACE(setter.name);
                // Needed before each setter: where the time can be stored, the setter before this
                // one has left its value in the file.
                SetSystemTimes(file, kAccessBefore, kWriteBefore);
                // A new capture for each setter, so a "SetFileTime OK" left by an earlier one
                // cannot be taken for this one's.
                DebugCapture capture;
                setter.set(Item(file), 1, NewValue(setter.dateTime, c.fields));
                const SystemFileTimes after = SystemFileTimesOf(file);
                const SystemTime written = {c.seconds, 0};
                EXPECT_EQ(after.modification,
                          stored && setter.time == Time::Modification ? written : kWriteBefore);
                EXPECT_EQ(after.access, stored && setter.time == Time::Access ? written : kAccessBefore);
                EXPECT_EQ(Traced(capture, "SetFileTime OK"), stored);
            }
        }
    }
    // By now the checks have run; the skip only reports that the refusing branch was never tried,
    // because every base stored both times.
    if (refused == 0) GTEST_SKIP() << "no file system here refuses the times (ext4 keeps 1901 to 2446)";
}

// The refusal must already come from the open, which is why each setter is expected to trace an
// invalid handle. Unchanged times alone would not tell a refused open from a failed write.
TEST_F(FileDatesTest, NoTimeIsSetOnADeviceAFifoOrASocket) {
    const std::string fifoPath = folder.PathOf("fifo");
    const FifoWithReader fifo(fifoPath);
    const std::string socketPath = folder.PathOf("socket");
    MakeUnixSocket(socketPath);
    DebugFlag = 1;
    for (const std::string& path : {fifoPath, socketPath, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const SystemFileTimes before = SystemFileTimesOf(path);
        for (const Setter& setter : kSetters) {
            SCOPED_TRACE(setter.name);
            DebugCapture capture;
            setter.set(Item(path), 1, NewValue(setter.dateTime, kNewFields));
            // INVALID_HANDLE_VALUE is -1, which prints as sixteen f digits for a 64-bit handle.
            EXPECT_TRUE(TracedStart(capture, "CreateFileLongPath 0xffffffffffffffff"))
                << "the invalid handle";
            EXPECT_FALSE(Traced(capture, "SetFileTime OK"));
        }
        const SystemFileTimes after = SystemFileTimesOf(path);
        EXPECT_EQ(after.access, before.access);
        EXPECT_EQ(after.modification, before.modification);
    }
    // Unchanged times would not reveal a FIFO that was opened and closed again; only its reading
    // end can tell.
    EXPECT_FALSE(fifo.WasOpenedForWriting());
}

// --- Round trips
// --------------------------------------------------------------------------------------------

class FileDatesRoundTripTest : public FileDatesTest, public ::testing::WithParamInterface<Setter> {};

// Setter and getter of the same time and class must agree. For the creation members the expected
// date is the one read before the call, as the write has no effect.
TEST_P(FileDatesRoundTripTest, UTCToTheSecond) {
    const Setter& setter = GetParam();
    const std::string path = MakeItem(false);
    const Getter& getter = GetterFor(setter.time, setter.dateTime);
    void* unchanged = Returned(getter.get(Item(path), 1));
    ASSERT_NE(unchanged, nullptr);

    setter.set(Item(path), 1, NewValue(setter.dateTime, kNewFields));
    void* read = Returned(getter.get(Item(path), 1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FieldsOf(read), setter.time == Time::Creation ? FieldsOf(unchanged) : kNewFields);
}

INSTANTIATE_TEST_SUITE_P(Members, FileDatesRoundTripTest, ::testing::ValuesIn(kSetters),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

class FileDatesLocalRoundTripTest : public FileDatesTest, public ::testing::WithParamInterface<Setter> {};

// The stored time is checked between the write and the read. If setter and getter both ignored the
// zone, their errors would cancel and the round trip alone would still pass.
TEST_P(FileDatesLocalRoundTripTest, ToTheSecond) {
    const ScopedTimeZone zone("XST-1");
    const Setter& setter = GetParam();
    const std::string path = MakeItem(false);
    const Fields local = {2021, 7, 8, 9, 10, 11};

    setter.set(Item(path), 0, NewValue(setter.dateTime, local));
    const SystemFileTimes after = SystemFileTimesOf(path);
    EXPECT_EQ(TimeOf(after, setter.time), (SystemTime{1625731811, 0})) << "08:10:11 UTC";
    void* read = Returned(GetterFor(setter.time, setter.dateTime).get(Item(path), 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FieldsOf(read), local);
}

INSTANTIATE_TEST_SUITE_P(Members, FileDatesLocalRoundTripTest, ::testing::ValuesIn(kWritableSetters),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

// The most common use of the setters: b.ModificationDateXKZ = a.ModificationDateXKZ, in local time. The time
// b gets is the one a has, in summer and in winter, north and south, whatever the date today.
TEST_P(FileDatesLocalRoundTripTest, WhatOneItemReadsAnotherIsGiven) {
    const Setter& setter = GetParam();
    const Getter& getter = GetterFor(setter.time, setter.dateTime);
    const std::string from = folder.MakeFile("from.txt", "a");
    const std::string to = folder.MakeFile("to.txt", "b");
    // A zone and an instant to copy. The instants fall in both halves of the year, so each zone's
    // offset must come from the date copied and not from today's.
    struct Copied {
        const char* zone;
        std::int64_t seconds;
    };
    const Copied cases[] = {
        {"Europe/Berlin", 1625392800},     // 2021-07-04 10:00:00 UTC, 12:00 there
        {"Europe/Berlin", 1610709753},     // 2021-01-15 11:22:33 UTC
        {"America/New_York", 1625414400},  // 2021-07-04 16:00:00 UTC
        {"Australia/Sydney", 1625364000},  // 2021-07-04 02:00:00 UTC, winter there
        {"Australia/Sydney", 1610672400},  // 2021-01-15 01:00:00 UTC, summer there
    };
    for (const Copied& c : cases) {
        const ScopedTimeZone zone(c.zone);
        SetSystemTimes(from, SystemTime{c.seconds, 0}, SystemTime{c.seconds, 0});
        // Gives the target times that differ from every case, so a setter that does nothing cannot
        // pass with the value left by the case before.
        SetSystemTimes(to, kAccessBefore, kWriteBefore);
        void* value = Returned(getter.get(Item(from), 0));
        ASSERT_NE(value, nullptr);
        // The date goes from getter to setter as it is. For the first case the getter yields 12:00
        // at two hours east, and the setter must take the same two hours off to store 10:00 UTC;
        // with the winter offset of one hour it would store 11:00.
        setter.set(Item(to), 0, PluginObject(value));
        EXPECT_EQ(TimeOf(SystemFileTimesOf(to), setter.time), (SystemTime{c.seconds, 0})) << c.zone;
    }
}

// --- Paths
// --------------------------------------------------------------------------------------------------

TEST_F(FileDatesTest, AFolderPathWithATrailingBackslashYieldsTheFolderItself) {
    const std::string sub = MakeItem(true);
    // The host's form of a folder path: backslashes throughout and one more at the end. Getter and
    // setter treat that last one differently, as the two halves of this test show.
    const std::string hostForm = WithBackslashes(sub) + "\\";
    void* date = Returned(getModificationDateXKZ(Item(hostForm), 1));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(FieldsOf(date), UTCFieldsOf(kWriteBefore.seconds));
    EXPECT_EQ(posix_testing::LastFindFilePath(), WideOf(WithBackslashes(sub)))
        << "searched without the backslash";

    // The setters use the path as the host gives it.
    setModificationDateXKZ(Item(hostForm), 1, NewValue(false, kNewFields));
    EXPECT_EQ(posix_testing::LastCreateFileCall().path, WideOf(hostForm));
    EXPECT_EQ(SystemFileTimesOf(sub).modification, (SystemTime{kNewSeconds, 0}));
}

// Getters search and setters open, so the two can differ for one path: the read-only file is found
// and its date read, while opening it for writing fails.
TEST_F(FileDatesTest, NothingFoundOrOpenedLeavesEverythingAsItWas) {
    const std::string readOnly = MakeItem(false);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const SystemFileTimes readOnlyBefore = SystemFileTimesOf(readOnly);
    const struct {
        const char* name;
        std::string path;
        bool found;
    } cases[] = {
        {"empty path", "", false},
        {"missing file", folder.PathOf("missing.txt"), false},
        {"missing folder with a trailing backslash", WithBackslashes(folder.PathOf("none")) + "\\", false},
        {"read-only file", readOnly, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DebugFlag = 1;
        DebugCapture capture;
        const long searches = posix_testing::FindFirstFileCalls();
        void* date = Returned(getAccessDateXKZ(Item(c.path), 1));
        // Exactly one search for each path, the empty one included: a failed search is not
        // repeated, and no path is turned away beforehand.
        EXPECT_EQ(posix_testing::FindFirstFileCalls(), searches + 1);
        EXPECT_EQ(date != nullptr, c.found);
        EXPECT_EQ(Traced(capture, "invalid handle"), !c.found);
        if (c.path.empty()) {
            EXPECT_EQ(posix_testing::LastFindFilePath(), u"") << "the empty path is searched as it is";
        }

        for (const Setter& setter : kSetters) {
            SCOPED_TRACE(setter.name);
            // Drops the lines of the getter and of the setters before, so the invalid handle
            // traced next belongs to this setter.
            capture.clear();
            setter.set(Item(c.path), 1, NewValue(setter.dateTime, kNewFields));
            EXPECT_TRUE(TracedStart(capture, "CreateFileLongPath 0xffffffffffffffff"))
                << "the invalid handle";
            EXPECT_FALSE(Traced(capture, "SetFileTime OK"));
        }
    }
    const SystemFileTimes readOnlyAfter = SystemFileTimesOf(readOnly);
    EXPECT_EQ(readOnlyAfter.modification, readOnlyBefore.modification);
    EXPECT_EQ(readOnlyAfter.access, readOnlyBefore.access);
}

// The limit lies at 260 units: a path of 260 goes as it is, one of 261 gains the four-unit prefix,
// and one that already has the prefix is left alone. Each path goes through a setter and a getter,
// so the open and the search must follow the same rule.
TEST_F(FileDatesTest, LongPathsReachTheSearchAndTheOpenWithThePrefixOnce) {
    const std::u16string prefix = u"\\\\?\\";
    const std::string base = WithBackslashes(folder.PathOf(""));
    // Pads the start with 'x' to exactly n units. A start longer than n would come back as it is,
    // so the test folder's own path has to be shorter than the limit.
    auto ofLength = [&](std::size_t n, const std::string& start) {
        std::string path = start;
        while (path.size() < n) path += 'x';
        return path;
    };
    const struct {
        const char* name;
        std::string path;
        std::u16string reaching;
    } cases[] = {
        {"260 units", ofLength(260, base), WideOf(ofLength(260, base))},
        // The whole path, which the stand-in spells as the system's own.
        {"261 units", ofLength(261, base), prefix + WideOf(ofLength(261, folder.PathOf("")))},
        {"300 units with the prefix", ofLength(300, "\\\\?\\" + base),
         WideOf(ofLength(300, "\\\\?\\" + base))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setModificationDateXKZ(Item(c.path), 1, NewValue(false, kNewFields));
        EXPECT_EQ(posix_testing::LastCreateFileCall().path, c.reaching);
        EXPECT_EQ(Returned(getModificationDateXKZ(Item(c.path), 1)), nullptr) << "names nothing";
        EXPECT_EQ(posix_testing::LastFindFilePath(), c.reaching);
    }
    // The last case still stands as the latest open. A second prefix would have made it 304 units.
    EXPECT_EQ(posix_testing::LastCreateFileCall().path.size(), 300u);
}

TEST_F(FileDatesTest, ARealFileBeyondTheLimitIsReadAndWritten) {
    std::string name;
    // Five levels of 61 characters each give 305 before the file name. The length is spread over
    // several folders because a single name is limited to 255 bytes on common file systems.
    for (int level = 0; level < 5; ++level) name += std::string(60, static_cast<char>('a' + level)) + "/";
    folder.MakeFolder(name);
    const std::string file = folder.MakeFile(name + "long.txt", "x");
    SetSystemTimes(file, kAccessBefore, kWriteBefore);
    const std::string hostForm = WithBackslashes(file);
    // Guards the point of the test: with a shorter path the calls below would succeed without ever
    // needing the prefix.
    ASSERT_GT(hostForm.size(), 260u);

    setModificationDateTimeXKZ(Item(hostForm), 1, NewValue(true, kNewFields));
    EXPECT_EQ(SystemFileTimesOf(file).modification, (SystemTime{kNewSeconds, 0}));
    void* read = Returned(getModificationDateTimeXKZ(Item(hostForm), 1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FieldsOf(read), kNewFields);
}

TEST_F(FileDatesTest, NonASCIINamesInEveryPathEncoding) {
    // The name mixes UTF-8 sequences of two, three and four bytes. The four-byte one takes a
    // surrogate pair in UTF-16 but a single unit in UTF-32, so a conversion that counts units
    // wrongly would miss the file.
    const std::string file =
        folder.MakeFile("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt");
    SetSystemTimes(file, kAccessBefore, kWriteBefore);
    for (standin::TextEncoding encoding :
         {standin::kEncodingUTF8, standin::kEncodingUTF16, standin::kEncodingUTF32}) {
        SCOPED_TRACE(encoding);
        void* date = Returned(getModificationDateXKZ(Item(WithBackslashes(file), encoding), 1));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(FieldsOf(date), UTCFieldsOf(kWriteBefore.seconds));
    }
    setAccessDateXKZ(Item(file, standin::kEncodingUTF16), 1, NewValue(false, kNewFields));
    EXPECT_EQ(SystemFileTimesOf(file).access, (SystemTime{kNewSeconds, 0}));
}

TEST_F(FileDatesTest, NoPathOrAnUnreadableValueChangesNothing) {
    const std::string file = MakeItem(false);
    const SystemFileTimes before = SystemFileTimesOf(file);
    const long opens = posix_testing::CreateFileCalls();
    const long searches = posix_testing::FindFirstFileCalls();

    // The two failures are used up by the getter and the setter that follow, one path request
    // each. The later calls do get a path, so there it is the value that stops them.
    host().failNext("REALpathFromFolderItem", 2);
    EXPECT_EQ(Returned(getModificationDateXKZ(Item(file), 1)), nullptr);
    setModificationDateXKZ(Item(file), 1, NewValue(false, kNewFields));
    // Month 13 makes no file time.
    setModificationDateXKZ(Item(file), 1, NewValue(false, {2021, 13, 4, 5, 6, 7}));
    // A nil value must end the call before the open, just as an impossible date does. The
    // unchanged counters below cover all four calls at once.
    setModificationDateXKZ(Item(file), 1, nullptr);

    EXPECT_EQ(posix_testing::CreateFileCalls(), opens);
    EXPECT_EQ(posix_testing::FindFirstFileCalls(), searches);
    EXPECT_EQ(SystemFileTimesOf(file).modification, before.modification);
}

// --- The members without a counterpart
// ----------------------------------------------------------------------

TEST_F(FileDatesTest, MembersWithoutACounterpartTouchNothingAndNeverAskForThePath) {
    const std::string file = MakeItem(false);
    const SystemFileTimes before = SystemFileTimesOf(file);
    const long opens = posix_testing::CreateFileCalls();
    const long searches = posix_testing::FindFirstFileCalls();
    const std::int32_t propertyReads = host().calls("REALGetPropValueInteger");
    // One item serves all calls, because the path requests are counted per item and must add up to
    // zero at the end.
    HostObject item = Item(file);
    HostObject value = NewValue(false, kNewFields);

    // Both settings of the switch are tried, as neither may lead to a search or a date.
    for (auto get : {&getBackupDateXKZ, &getAttributeModificationDateXKZ, &getBackupDateTimeXKZ,
                     &getAttributeModificationDateTimeXKZ}) {
        EXPECT_EQ(get(item, 1), nullptr);
        EXPECT_EQ(get(item, 0), nullptr);
    }
    EXPECT_EQ(getAddedToDirectoryDateXKZ(item), nullptr);
    EXPECT_EQ(getAddedToDirectoryDateTimeXKZ(item), nullptr);
    for (auto set : {&setBackupDateXKZ, &setAttributeModificationDateXKZ, &setBackupDateTimeXKZ,
                     &setAttributeModificationDateTimeXKZ}) {
        set(item, 1, value);
    }

    // Proves more than unchanged times would: the members return without even asking the item for
    // its path.
    EXPECT_EQ(host().pathRequests(HostSide(item)), 0);
    EXPECT_EQ(host().calls("REALGetPropValueInteger"), propertyReads) << "the value is not read";
    EXPECT_EQ(posix_testing::CreateFileCalls(), opens);
    EXPECT_EQ(posix_testing::FindFirstFileCalls(), searches);
    const SystemFileTimes after = SystemFileTimesOf(file);
    EXPECT_EQ(after.modification, before.modification);
    EXPECT_EQ(after.access, before.access);
    // Doing nothing must also be silent: a valid item causes no exception.
    EXPECT_TRUE(host().raised().empty());
}

TEST_F(FileDatesTest, ANilFolderItemIsTracedBeforeTheException) {
    DebugFlag = 1;
    DebugCapture capture;
    EXPECT_EQ(getCreationDateXKZ(nullptr, 1), nullptr);
    setAccessDateTimeXKZ(nullptr, 1, nullptr);
    EXPECT_EQ(getAddedToDirectoryDateXKZ(nullptr), nullptr);
    // The exact list in order: each call traces its own name, then the nil item, and nothing after
    // that. Any line more or less fails the comparison.
    const std::vector<std::string> expected = {
        "XKZ Debug: getCreationDateXKZ",         "XKZ Debug: f is nil",
        "XKZ Debug: setAccessDateTimeXKZ",       "XKZ Debug: f is nil",
        "XKZ Debug: getAddedToDirectoryDateXKZ", "XKZ Debug: f is nil"};
    EXPECT_EQ(capture.lines(), expected);
    // One exception for each of the three calls. They are raised in the host and not thrown here,
    // so the calls return and the getters still yield nil.
    EXPECT_EQ(host().raised().size(), 3u);
}

}  // namespace
