// ExchangeFilesXKZ on real files and folders through the stand-in shell: the exchange itself with its trace,
// and the shell failing at each rename and at the undo steps. After every failure the folder holds the same
// items, none lost, each at one of its two paths or at the collision name the trace reported.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/ExchangeFiles.h"
#include "platform/Win32.h"
#include "support/CaseNames.h"
#include "support/DebugCapture.h"
#include "support/FileFeatureFixture.h"

namespace {

using case_names::operator<<;

using Entries = std::map<std::string, std::string>;

// Every rename asks the shell to report a name it picks: rename 1 needs the name, the others learn that their
// item did not reach its target.
constexpr std::uint32_t kReporting = 0x043C;

class ExchangeFilesTest : public FileFeatureFixture {
  protected:
    // Runs the exchange on two FolderItems whose paths the host hands out in Windows form.
    std::int32_t Exchange(const std::string& first, const std::string& second) {
        return ExchangeFilesXKZ(Item(WithBackslashes(first)), Item(WithBackslashes(second)));
    }

    // Makes the last block that a successful exchange of two files takes fail the next time, as counted on a
    // trial exchange in a folder of its own, with the shell's first rename answering `firstRenameCode` (0: as
    // the shell does).
    void FailTheLastBlockOfAnExchange(int firstRenameCode) {
        TemporaryFolder trial;
        const std::string a = trial.MakeFile("a.txt");
        const std::string b = trial.MakeFile("b.txt");
        if (firstRenameCode != 0) posix_testing::FailNthShellOperation(1, firstRenameCode);
        const long before = posix_testing::GlobalAllocCalls();
        ASSERT_EQ(Exchange(a, b), 0);
        const long blocks = posix_testing::GlobalAllocCalls() - before;
        ASSERT_GE(blocks, 3);
        posix_testing::ClearShellOperations();
        posix_testing::FailNthGlobalAlloc(blocks);
    }

    // The trace lines without their prefix.
    std::vector<std::string> Trace(const DebugCapture& capture) {
        std::vector<std::string> lines;
        for (const std::string& line : capture.lines())
            lines.push_back(line.substr(std::string("XKZ Debug: ").size()));
        return lines;
    }

    // Compares a trace with expected lines; an expected line ending in '*' matches any line that starts
    // with the text before it.
    void ExpectTrace(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
        ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
        for (std::size_t at = 0; at < expected.size(); ++at) {
            const std::string& want = expected[at];
            if (!want.empty() && want.back() == '*') {
                EXPECT_EQ(actual[at].rfind(want.substr(0, want.size() - 1), 0), 0u)
                    << "line " << at << ": " << actual[at];
            } else {
                EXPECT_EQ(actual[at], want) << "line " << at;
            }
        }
    }

    std::vector<std::uint32_t> ShellFlags() {
        std::vector<std::uint32_t> flags;
        for (const auto& operation : posix_testing::ShellOperations()) flags.push_back(operation.flags);
        return flags;
    }
};

// --- Exchanges that succeed
// ---------------------------------------------------------------------------------

struct ItemsCase {
    const char* name;
    std::string first;  // names below the folder; a name ending in '/' is a folder (with a file inside)
    std::string second;
    std::string collision;  // the name the shell picks for the first item
    bool trailingBackslash;
};

const ItemsCase kItemsCases[] = {
    {"two files", "a.txt", "b.txt", "b (2).txt", false},
    {"two folders", "one/", "two/", "two (2)", true},
    {"a file and a folder", "a.txt", "two/", "two (2)", false},
    {"non-ASCII names", "\xC3\xA9t\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt",
     "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 (2).txt", false},
};

class ExchangeItemsTest : public ExchangeFilesTest, public ::testing::WithParamInterface<ItemsCase> {
  protected:
    // Makes the item and returns its path; a folder holds a file named after the folder.
    std::string MakeItem(const std::string& name, const std::string& content) {
        if (name.back() != '/') return folder.MakeFile(name, content);
        const std::string path = folder.MakeFolder(name.substr(0, name.size() - 1));
        folder.MakeFile(name + "inside.txt", content);
        return path;
    }
    static std::string NameOf(const std::string& name) {
        return name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    }
    static std::string ValueOf(const std::string& name, const std::string& content) {
        return name.back() == '/' ? "<folder>" : content;
    }
};

TEST_P(ExchangeItemsTest, TheItemsTradePlaces) {
    const ItemsCase& c = GetParam();
    const std::string firstPath = MakeItem(c.first, "first");
    const std::string secondPath = MakeItem(c.second, "second");
    const std::string suffix = c.trailingBackslash ? "\\" : "";
    const std::string first = WithBackslashes(firstPath) + suffix;
    const std::string second = WithBackslashes(secondPath) + suffix;
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(ExchangeFilesXKZ(Item(first), Item(second)), 0);

    EXPECT_EQ(folder.Entries(), (Entries{{NameOf(c.first), ValueOf(c.second, "second")},
                                         {NameOf(c.second), ValueOf(c.first, "first")}}));
    // A folder's content went with it.
    if (c.first.back() == '/') {
        EXPECT_EQ(TemporaryFolder::EntriesOf(folder.PathOf(NameOf(c.second))),
                  (Entries{{"inside.txt", "first"}}));
    }
    if (c.second.back() == '/') {
        EXPECT_EQ(TemporaryFolder::EntriesOf(folder.PathOf(NameOf(c.first))),
                  (Entries{{"inside.txt", "second"}}));
    }
    const std::string collision = WithBackslashes(folder.PathOf(c.collision));
    ExpectTrace(Trace(capture), {"ExchangeFilesXKZ",
                                 "file1 0x*",
                                 "file2 0x*",
                                 "Rename1",
                                 "f1 " + first,
                                 "f2 " + second,
                                 "SHFileOperationW 0",
                                 "hNameMappings 0x*",
                                 "uNumberOfMappings 1",
                                 "w->cchOldPath " + std::to_string(WideOf(first).size()),
                                 "w->cchNewPath " + std::to_string(WideOf(collision).size()),
                                 "w->pszOldPath " + first,
                                 "w->pszNewPath " + collision,
                                 "Rename2",
                                 "f1 " + first,
                                 "f2 " + second,
                                 "SHFileOperationW 0",
                                 "ft " + collision,
                                 "Rename3",
                                 "ft " + collision,
                                 "f2 " + second,
                                 "SHFileOperationW 0",
                                 "result 0"});

    // The paths reach the shell as the host gave them, trailing backslash included.
    const auto& operations = posix_testing::ShellOperations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(ShellFlags(), (std::vector<std::uint32_t>{kReporting, kReporting, kReporting}));
    EXPECT_EQ(operations[0].from, WideOf(first));
    EXPECT_EQ(operations[0].to, WideOf(second));
    EXPECT_EQ(operations[1].from, WideOf(second));
    EXPECT_EQ(operations[1].to, WideOf(first));
    EXPECT_EQ(operations[2].from, WideOf(collision));
    EXPECT_EQ(operations[2].to, WideOf(second));
}

INSTANTIATE_TEST_SUITE_P(Items, ExchangeItemsTest, ::testing::ValuesIn(kItemsCases),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

// The shell takes no path longer than MAX_PATH units (Wine's crashes the program from about 570 units on): in
// Windows form such a path is refused before any rename, as first and as second path. A POSIX path follows
// the system's own limit, which the stand-in's shell keeps.
TEST_F(ExchangeFilesTest, APathLongerThanTheShellTakesIsRefusedBeforeAnyRename) {
    const std::string base = WithBackslashes(folder.PathOf(""));
    ASSERT_LT(base.size(), 260u - 200u);
    const std::string atLimitName(260 - base.size(), 'a');
    const std::string pastLimitName(261 - base.size(), 'b');
    const std::string atLimit = folder.MakeFile(atLimitName, "at the limit");
    const std::string pastLimit = folder.MakeFile(pastLimitName, "past the limit");
    const std::string other = folder.MakeFile("other.txt", "other");
    ASSERT_EQ(WithBackslashes(atLimit).size(), 260u);
    ASSERT_EQ(WithBackslashes(pastLimit).size(), 261u);
    const Entries before = folder.Entries();
    const struct {
        const char* name;
        std::string first;
        std::string second;
        const char* tag;  // the path refused
    } cases[] = {
        {"past the limit as first path", pastLimit, other, "f1"},
        {"past the limit as second path", other, pastLimit, "f2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posix_testing::ClearShellOperations();
        DebugFlag = 1;
        DebugCapture capture;
        EXPECT_EQ(Exchange(c.first, c.second), static_cast<std::int32_t>(ERROR_FILENAME_EXCED_RANGE));
        DebugFlag = 0;
        EXPECT_TRUE(posix_testing::ShellOperations().empty());
        EXPECT_EQ(folder.Entries(), before);
        const std::vector<std::string> trace = Trace(capture);
        const std::string line =
            std::string(c.tag) + " refused, longer than the shell takes: " + WithBackslashes(pastLimit);
        EXPECT_NE(std::find(trace.begin(), trace.end(), line), trace.end())
            << ::testing::PrintToString(trace);
        EXPECT_EQ(trace.back(), "result 206");
    }

    EXPECT_EQ(Exchange(atLimit, other), 0);
    EXPECT_EQ(
        folder.Entries(),
        (Entries{{atLimitName, "other"}, {pastLimitName, "past the limit"}, {"other.txt", "at the limit"}}));

    // The system's own path: the stand-in's shell takes it.
    EXPECT_EQ(ExchangeFilesXKZ(Item(pastLimit), Item(other)), 0);
    EXPECT_EQ(
        folder.Entries(),
        (Entries{{atLimitName, "other"}, {pastLimitName, "at the limit"}, {"other.txt", "past the limit"}}));
}

TEST_F(ExchangeFilesTest, EveryMappingIsTracedAndTheLastOneIsTheCollisionPath) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    posix_testing::PadNextNameMapping(2);
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), 0);

    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", "second"}, {"b.txt", "first"}}));
    const std::vector<std::string> trace = Trace(capture);
    const std::string collision = WithBackslashes(folder.PathOf("b (2).txt"));
    const auto count = std::find(trace.begin(), trace.end(), "uNumberOfMappings 3");
    ASSERT_NE(count, trace.end());
    const std::vector<std::string> mappings(count + 1, count + 13);
    EXPECT_EQ(mappings,
              (std::vector<std::string>{
                  "w->cchOldPath 13", "w->cchNewPath 13", "w->pszOldPath padding old 1",
                  "w->pszNewPath padding new 1", "w->cchOldPath 13", "w->cchNewPath 13",
                  "w->pszOldPath padding old 2", "w->pszNewPath padding new 2",
                  "w->cchOldPath " + std::to_string(WithBackslashes(folder.PathOf("a.txt")).size()),
                  "w->cchNewPath " + std::to_string(collision.size()),
                  "w->pszOldPath " + WithBackslashes(folder.PathOf("a.txt")), "w->pszNewPath " + collision}));
    EXPECT_EQ(posix_testing::ShellOperations().at(2).from, WideOf(collision));
}

// --- Nothing to exchange
// ------------------------------------------------------------------------------------

TEST_F(ExchangeFilesTest, NothingAtTheSecondPathLeavesTheFirstItemWhereItWasAndReportsFileNotFound) {
    const std::string first = folder.MakeFile("a.txt", "first");
    const std::string second = folder.PathOf("b.txt");
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(first, second), static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND));

    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", "first"}}));
    EXPECT_EQ(ShellFlags(), (std::vector<std::uint32_t>{kReporting, kReporting})) << "no third rename";
    ExpectTrace(Trace(capture), {"ExchangeFilesXKZ", "file1 0x*", "file2 0x*", "Rename1", "f1 *", "f2 *",
                                 "SHFileOperationW 0", "hNameMappings (nil)", "Rename2", "f1 *", "f2 *",
                                 "SHFileOperationW 0", "ft (null)", "result 2"});
}

TEST_F(ExchangeFilesTest, AMissingFirstItemStopsAtTheFirstRename) {
    folder.MakeFile("b.txt", "second");
    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")),
              static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(posix_testing::ShellOperations().size(), 1u);
    EXPECT_EQ(folder.Entries(), (Entries{{"b.txt", "second"}}));
}

TEST_F(ExchangeFilesTest, APathThatCannotBeHadRenamesNothing) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    for (std::int32_t skip : {0, 1}) {
        SCOPED_TRACE(skip == 0 ? "first path" : "second path");
        host().failNext("REALpathFromFolderItem", 1, skip);
        EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), -1);
    }
    EXPECT_TRUE(posix_testing::ShellOperations().empty());
    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", "first"}, {"b.txt", "second"}}));
}

TEST_F(ExchangeFilesTest, BothNilTracesOnlyTheFirst) {
    DebugFlag = 1;
    DebugCapture capture;
    EXPECT_EQ(ExchangeFilesXKZ(nullptr, nullptr), 0);
    ExpectTrace(Trace(capture), {"ExchangeFilesXKZ", "file1 (nil)", "file2 (nil)", "file1 is nil"});
    ASSERT_EQ(host().raised().size(), 1u);
    EXPECT_EQ(host().raised()[0].className, "NilObjectException");
}

// --- The shell failing
// --------------------------------------------------------------------------------------

struct ShellFailureCase {
    const char* name;
    std::vector<long> failing;  // the shell operations that fail, counted from 1
    std::int32_t result;
    std::vector<std::uint32_t> flags;  // of every shell operation run
    Entries after;
    std::vector<std::string> renames;  // the rename tags traced, in order
};

const Entries kUnchanged = {{"a.txt", "first"}, {"b.txt", "second"}};

const ShellFailureCase kShellFailures[] = {
    {"rename 1", {1}, 1001, {kReporting}, kUnchanged, {"Rename1"}},
    {"rename 2",
     {2},
     1002,
     {kReporting, kReporting, kReporting},
     kUnchanged,
     {"Rename1", "Rename2", "Rename4"}},
    {"rename 3",
     {3},
     1003,
     {kReporting, kReporting, kReporting, kReporting, kReporting},
     kUnchanged,
     {"Rename1", "Rename2", "Rename3", "Rename5", "Rename4"}},
    // The undo fails too: the first item stays at the collision name, which the trace reported.
    {"rename 2 and its undo",
     {2, 3},
     1002,
     {kReporting, kReporting, kReporting},
     {{"b.txt", "second"}, {"b (2).txt", "first"}},
     {"Rename1", "Rename2", "Rename4"}},
    {"rename 3 and the undo of rename 2",
     {3, 4},
     1003,
     {kReporting, kReporting, kReporting, kReporting},
     {{"a.txt", "second"}, {"b (2).txt", "first"}},
     {"Rename1", "Rename2", "Rename3", "Rename5"}},
    {"rename 3 and the undo of rename 1",
     {3, 5},
     1003,
     {kReporting, kReporting, kReporting, kReporting, kReporting},
     {{"b.txt", "second"}, {"b (2).txt", "first"}},
     {"Rename1", "Rename2", "Rename3", "Rename5", "Rename4"}},
};

class ExchangeShellFailureTest : public ExchangeFilesTest,
                                 public ::testing::WithParamInterface<ShellFailureCase> {};

TEST_P(ExchangeShellFailureTest, EveryItemEndsUnderANameTheProgramKnows) {
    const ShellFailureCase& c = GetParam();
    const std::string first = folder.MakeFile("a.txt", "first");
    const std::string second = folder.MakeFile("b.txt", "second");
    for (long n : c.failing) posix_testing::FailNthShellOperation(n, static_cast<int>(1000 + n));
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(first, second), c.result);

    const Entries after = folder.Entries();
    EXPECT_EQ(after, c.after);
    // Counted: both items are still there.
    std::multiset<std::string> contents;
    for (const auto& entry : after) contents.insert(entry.second);
    EXPECT_EQ(contents, (std::multiset<std::string>{"first", "second"}));
    // Every name is one of the two paths or the collision name that the trace reported.
    const std::vector<std::string> trace = Trace(capture);
    for (const auto& entry : after) {
        if (entry.first == "a.txt" || entry.first == "b.txt") continue;
        const std::string reported = "w->pszNewPath " + WithBackslashes(folder.PathOf(entry.first));
        EXPECT_NE(std::find(trace.begin(), trace.end(), reported), trace.end()) << entry.first;
    }

    EXPECT_EQ(ShellFlags(), c.flags);
    std::vector<std::string> renames;
    for (const std::string& line : trace) {
        if (line.rfind("Rename", 0) == 0) renames.push_back(line);
    }
    EXPECT_EQ(renames, c.renames);
    EXPECT_EQ(trace.back(), "result " + std::to_string(c.result));
}

INSTANTIATE_TEST_SUITE_P(Failures, ExchangeShellFailureTest, ::testing::ValuesIn(kShellFailures),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

TEST_F(ExchangeFilesTest, TheUndoStepsPutEachItemBackAtItsOwnPath) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    posix_testing::FailNthShellOperation(3, 1003);
    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), 1003);
    const auto& operations = posix_testing::ShellOperations();
    ASSERT_EQ(operations.size(), 5u);
    const std::u16string a = WideOf(WithBackslashes(folder.PathOf("a.txt")));
    const std::u16string b = WideOf(WithBackslashes(folder.PathOf("b.txt")));
    const std::u16string collision = WideOf(WithBackslashes(folder.PathOf("b (2).txt")));
    EXPECT_EQ(operations[3].from, a) << "the second item back from the first path";
    EXPECT_EQ(operations[3].to, b);
    EXPECT_EQ(operations[4].from, collision) << "the first item back from the collision path";
    EXPECT_EQ(operations[4].to, a);
}

// --- Someone else at work between the renames
// -------------------------------------------------------------------

// Another program (or another exchange) puts an item at a name just before one of the exchange's renames
// reaches the file system: at the first path between renames 1 and 2, at the second path between renames 2
// and 3, or at a path an undo rename is about to put an item back to. The shell then renames on collision
// and reports the name it picked; the exchange has failed, and undoes what it can without replacing anything.
struct RaceCase {
    const char* name;
    bool secondExists;
    std::vector<std::pair<long, std::string>> newcomers;  // before which shell operation, at which name
    std::vector<long> failing;                            // shell operations failing with 1000 + n
    std::int32_t result;
    Entries after;                     // by stem: the identity of the item found there
    std::vector<std::string> outline;  // the steps of the trace (see Outline)
};

const RaceCase kRaceCases[] = {
    {"a name taken before rename 2",
     true,
     {{2, "a"}},
     {},
     183,
     {{"a", "newcomer"}, {"b", "second"}, {"b (2)", "first"}},
     {"Rename1", "SHFileOperationW 0", "uNumberOfMappings 1", "Rename2", "SHFileOperationW 0",
      "uNumberOfMappings 1", "undo second rename", "Rename5", "SHFileOperationW 0", "undo first rename",
      "Rename4", "f1 is taken", "result 183"}},
    {"a name taken before rename 3",
     true,
     {{3, "b"}},
     {},
     183,
     {{"a", "second"}, {"b", "newcomer"}, {"b (3)", "first"}},
     {"Rename1", "SHFileOperationW 0", "uNumberOfMappings 1", "Rename2", "SHFileOperationW 0", "Rename3",
      "SHFileOperationW 0", "uNumberOfMappings 1", "undo second rename", "Rename5", "f2 is taken",
      "result 183"}},
    {"nothing at the second path and a name taken before rename 2",
     false,
     {{2, "a"}},
     {},
     183,
     {{"a", "newcomer"}, {"a (2)", "first"}},
     {"Rename1", "SHFileOperationW 0", "Rename2", "SHFileOperationW 0", "uNumberOfMappings 1",
      "undo first rename", "Rename4", "f1 is taken", "result 183"}},
    // The undo renames look before they rename; a name taken after the look is met by rename on collision.
    {"names taken before rename 2 and before the second item goes back",
     true,
     {{2, "a"}, {3, "b"}},
     {},
     183,
     {{"a", "newcomer"}, {"b", "newcomer 2"}, {"b (2)", "first"}, {"b (3)", "second"}},
     {"Rename1", "SHFileOperationW 0", "uNumberOfMappings 1", "Rename2", "SHFileOperationW 0",
      "uNumberOfMappings 1", "undo second rename", "Rename5", "SHFileOperationW 0", "uNumberOfMappings 1",
      "undo first rename", "Rename4", "f1 is taken", "result 183"}},
    {"rename 2 failing and a name taken before the first item goes back",
     true,
     {{3, "a"}},
     {2},
     1002,
     {{"a", "newcomer"}, {"b", "second"}, {"a (2)", "first"}},
     {"Rename1", "SHFileOperationW 0", "uNumberOfMappings 1", "Rename2", "SHFileOperationW 1002",
      "undo first rename", "Rename4", "SHFileOperationW 0", "uNumberOfMappings 1", "result 1002"}},
    {"rename 3 failing and a name taken before the second item goes back",
     true,
     {{4, "b"}},
     {3},
     1003,
     {{"a", "first"}, {"b", "newcomer"}, {"b (3)", "second"}},
     {"Rename1", "SHFileOperationW 0", "uNumberOfMappings 1", "Rename2", "SHFileOperationW 0", "Rename3",
      "SHFileOperationW 1003", "undo second rename", "Rename5", "SHFileOperationW 0", "uNumberOfMappings 1",
      "undo first rename", "Rename4", "SHFileOperationW 0", "result 1003"}},
};

// Each case with two files, and with two folders whose paths end in a backslash (so that the undo's look
// at a path finds a folder named with a trailing separator).
class ExchangeRaceTest : public ExchangeFilesTest,
                         public ::testing::WithParamInterface<std::tuple<RaceCase, bool>> {
  protected:
    bool Folders() const { return std::get<1>(GetParam()); }
    std::string NameOf(const std::string& stem) const { return Folders() ? stem : stem + ".txt"; }
    // An item known by its identity: a file holding it, or a folder holding one file that does.
    void MakeItem(const std::string& stem, const std::string& identity) const {
        if (!Folders()) {
            folder.MakeFile(NameOf(stem), identity);
            return;
        }
        folder.MakeFolder(NameOf(stem));
        folder.MakeFile(NameOf(stem) + "/inside.txt", identity);
    }
    std::string PathOf(const std::string& stem) const {
        return WithBackslashes(folder.PathOf(NameOf(stem))) + (Folders() ? "\\" : "");
    }
    // The folder's items by name and identity; an item of the wrong kind, or a folder holding anything but
    // its one file, shows as such.
    Entries Identities() const {
        Entries identities;
        for (const auto& [name, value] : folder.Entries()) {
            if (!Folders()) {
                identities[name] = value == "<folder>" ? "(a folder)" : value;
                continue;
            }
            const Entries inside =
                value == "<folder>" ? TemporaryFolder::EntriesOf(folder.PathOf(name)) : Entries{};
            identities[name] = inside.size() == 1 && inside.count("inside.txt") ? inside.at("inside.txt")
                                                                                : "(not an item's folder)";
        }
        return identities;
    }
    // The steps of a trace: the renames, the undo messages, the shell's codes, the mapping counts, the paths
    // found taken, and the result.
    static std::vector<std::string> Outline(const std::vector<std::string>& trace) {
        std::vector<std::string> outline;
        for (const std::string& line : trace) {
            for (const char* start : {"Rename", "undo ", "SHFileOperationW", "uNumberOfMappings", "result"}) {
                if (line.rfind(start, 0) == 0) outline.push_back(line);
            }
            if (line.size() > 9 && line.compare(line.size() - 9, 9, " is taken") == 0)
                outline.push_back(line);
        }
        return outline;
    }
};

TEST_P(ExchangeRaceTest, TheExchangeFailsAndNothingIsReplaced) {
    const RaceCase& c = std::get<0>(GetParam());
    MakeItem("a", "first");
    if (c.secondExists) MakeItem("b", "second");
    int made = 0;
    for (const auto& [operation, stem] : c.newcomers) {
        const std::string identity = made++ == 0 ? "newcomer" : "newcomer " + std::to_string(made);
        posix_testing::RunBeforeNthShellRename(operation,
                                               [this, stem = stem, identity] { MakeItem(stem, identity); });
    }
    for (long n : c.failing) posix_testing::FailNthShellOperation(n, static_cast<int>(1000 + n));
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(ExchangeFilesXKZ(Item(PathOf("a")), Item(PathOf("b"))), c.result);

    // Every item once, the newcomers untouched, each of the two at its own path where that was free.
    Entries expected;
    for (const auto& [stem, identity] : c.after) expected[NameOf(stem)] = identity;
    EXPECT_EQ(Identities(), expected);
    const std::vector<std::string> trace = Trace(capture);
    EXPECT_EQ(Outline(trace), c.outline) << ::testing::PrintToString(trace);
    // An item away from its own path is at a name the trace reported.
    for (const auto& [stem, identity] : c.after) {
        if (identity.rfind("newcomer", 0) == 0 || stem == "a" || stem == "b") continue;
        const std::string reported = "w->pszNewPath " + WithBackslashes(folder.PathOf(NameOf(stem)));
        EXPECT_NE(std::find(trace.begin(), trace.end(), reported), trace.end()) << stem;
    }
    for (std::uint32_t flags : ShellFlags()) EXPECT_EQ(flags, kReporting);
}

INSTANTIATE_TEST_SUITE_P(Races, ExchangeRaceTest,
                         ::testing::Combine(::testing::ValuesIn(kRaceCases), ::testing::Bool()),
                         [](const auto& testCase) {
                             return case_names::Identifier(std::get<0>(testCase.param).name) +
                                    (std::get<1>(testCase.param) ? "_folders" : "_files");
                         });

// The whole trace of a race: rename 2's mapping is traced as rename 1's is, and the undo steps name both
// paths.
TEST_F(ExchangeFilesTest, AMappingOfRenameTwoIsTracedAsRenameOnesIs) {
    const std::string a = WithBackslashes(folder.MakeFile("a.txt", "first"));
    const std::string b = WithBackslashes(folder.MakeFile("b.txt", "second"));
    posix_testing::RunBeforeNthShellRename(2, [this] { folder.MakeFile("a.txt", "newcomer"); });
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), 183);

    const std::string collision = WithBackslashes(folder.PathOf("b (2).txt"));
    const std::string taken = WithBackslashes(folder.PathOf("a (2).txt"));
    ExpectTrace(Trace(capture), {"ExchangeFilesXKZ",
                                 "file1 0x*",
                                 "file2 0x*",
                                 "Rename1",
                                 "f1 " + a,
                                 "f2 " + b,
                                 "SHFileOperationW 0",
                                 "hNameMappings 0x*",
                                 "uNumberOfMappings 1",
                                 "w->cchOldPath " + std::to_string(a.size()),
                                 "w->cchNewPath " + std::to_string(collision.size()),
                                 "w->pszOldPath " + a,
                                 "w->pszNewPath " + collision,
                                 "Rename2",
                                 "f1 " + a,
                                 "f2 " + b,
                                 "SHFileOperationW 0",
                                 "hNameMappings 0x*",
                                 "uNumberOfMappings 1",
                                 "w->cchOldPath " + std::to_string(b.size()),
                                 "w->cchNewPath " + std::to_string(taken.size()),
                                 "w->pszOldPath " + b,
                                 "w->pszNewPath " + taken,
                                 "ft " + collision,
                                 "undo second rename",
                                 "Rename5",
                                 "f1 " + a,
                                 "f2 " + b,
                                 "SHFileOperationW 0",
                                 "undo first rename",
                                 "Rename4",
                                 "f1 " + a,
                                 "f2 " + b,
                                 "f1 is taken",
                                 "result 183"});
    const auto& operations = posix_testing::ShellOperations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[2].from, WideOf(taken)) << "the second item back from the name the shell picked";
    EXPECT_EQ(operations[2].to, WideOf(b));
    EXPECT_EQ(folder.Entries(),
              (Entries{{"a.txt", "newcomer"}, {"b.txt", "second"}, {"b (2).txt", "first"}}));
}

// --- A file system without a no-replace rename
// ---------------------------------------------------------------

// The shell's fallback moves a file by a link and the removal of its old name, through a private name beside
// it. Whatever the names' lengths and whoever guessed a private name, the exchange either happens or says it
// did not, with every item at one of its own paths.
struct FallbackCase {
    const char* name;
    std::string second;  // the second file's name; the first is "a.txt"
    int guessedTimes;    // how many private names in a row someone took beforehand (-1: every one)
    std::int32_t result;
};

std::string NameOfBytes(std::size_t bytes) {
    return std::string(bytes - 4, 'Z') + ".txt";
}

const FallbackCase kFallbackCases[] = {
    {"a second name near the limit", NameOfBytes(240), 0, 0},
    {"a second name without room for a number", NameOfBytes(NAME_MAX), 0,
     static_cast<std::int32_t>(ERROR_FILENAME_EXCED_RANGE)},
    {"private names guessed", "b.txt", 3, 0},
    {"every private name guessed", "b.txt", -1, static_cast<std::int32_t>(ERROR_CANNOT_MAKE)},
};

class ExchangeFallbackTest : public ExchangeFilesTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ExchangeFallbackTest, TheExchangeHappensOrSaysItDidNot) {
    constexpr std::uint64_t kGuessed = 7;
    const FallbackCase& c = GetParam();
    posix_testing::PretendNoReplaceRenameMissing(true);
    folder.MakeFile("a.txt", "first");
    folder.MakeFile(c.second, "second");
    const std::string guessed = posix_testing::PrivateNameOf(kGuessed);
    if (c.guessedTimes != 0) {
        folder.MakeFile(guessed, "someone else's");
        auto given = std::make_shared<int>(0);
        const int times = c.guessedTimes;
        posix_testing::ChoosePrivateNames([given, times]() -> std::uint64_t {
            const int number = (*given)++;
            return times < 0 || number < times ? kGuessed : kGuessed + number;
        });
    }
    DebugFlag = 1;
    DebugCapture capture;

    // In the system's own form: a path in Windows form that long is refused before the shell sees it.
    EXPECT_EQ(ExchangeFilesXKZ(Item(folder.PathOf("a.txt")), Item(folder.PathOf(c.second))), c.result);

    Entries expected = c.result == 0 ? Entries{{"a.txt", "second"}, {c.second, "first"}}
                                     : Entries{{"a.txt", "first"}, {c.second, "second"}};
    if (c.guessedTimes != 0) expected[guessed] = "someone else's";
    EXPECT_EQ(folder.Entries(), expected);
    struct stat entry;
    for (const std::string& name : {std::string("a.txt"), c.second}) {
        ASSERT_EQ(lstat(folder.PathOf(name).c_str(), &entry), 0);
        EXPECT_EQ(entry.st_nlink, 1u) << name << ": one name";
    }
    EXPECT_EQ(Trace(capture).back(), "result " + std::to_string(c.result));
}

INSTANTIATE_TEST_SUITE_P(Fallback, ExchangeFallbackTest, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

// --- A shell that refuses a taken name
// ----------------------------------------------------------------------

// The stand-in renames on collision; a shell that does not (Wine's) answers rename 1 with 183 and moves
// nothing, which an armed failure plays. The plugin then picks the free name itself.
constexpr int kRefused = 183;
// The highest k of "stem (k).ext" the plugin tries.
constexpr int kLastCollisionNumber = 1000;

struct ChosenNameCase {
    const char* name;
    std::string first;  // names below the folder; a name ending in '/' is a folder (with a file inside)
    std::string second;
    std::vector<std::string> present;  // items already there, which are left alone
    std::vector<std::string> refused;  // names the plugin's rename is refused onto: taken meanwhile
    std::string collision;             // the name the plugin renames the first item to
    const char* trailing;              // the separators that end a folder's path as the host hands it out
};

const ChosenNameCase kChosenNameCases[] = {
    {"two files", "a.txt", "b.txt", {}, {}, "b (2).txt", ""},
    {"a name already present", "a.txt", "b.txt", {"b (2).txt", "b (3).txt"}, {}, "b (4).txt", ""},
    {"a name taken meanwhile", "a.txt", "b.txt", {}, {"b (2).txt", "b (3).txt"}, "b (4).txt", ""},
    {"names without extension", "a", "b", {"b (2).txt"}, {}, "b (2)", ""},
    {"names with several dots", "a.tar.gz", "b.tar.gz", {}, {}, "b.tar (2).gz", ""},
    {"names with a leading dot only", ".a", ".b", {}, {}, ".b (2)", ""},
    {"two folders", "one/", "two/", {"two (2)/"}, {}, "two (3)", "\\"},
    {"two folders ending in two separators", "one/", "two/", {"two (2)/"}, {}, "two (3)", "\\\\"},
    {"two folders ending in three separators of both kinds", "one/", "two/", {}, {}, "two (2)", "\\/\\"},
    {"two folders with a dot", "one.d/", "two.d/", {}, {}, "two.d (2)", ""},
    {"two folders with a dot and a trailing separator", "one.d/", "two.d/", {}, {}, "two.d (2)", "\\"},
    {"a file and a folder with a dot", "a.txt", "two.d/", {}, {}, "two (2).d", "\\"},
    {"non-ASCII names",
     "\xC3\xA9t\xC3\xA9.txt",
     "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt",
     {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 (2).txt"},
     {},
     "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 (3).txt",
     ""},
};

class ExchangeChosenNameTest : public ExchangeFilesTest,
                               public ::testing::WithParamInterface<ChosenNameCase> {
  protected:
    // Makes the item (a folder holds a file named after the folder's content) and returns its path as the
    // host hands it out.
    std::string MakeItem(const TemporaryFolder& where, const std::string& name, const std::string& content) {
        const bool isFolder = name.back() == '/';
        const std::string path =
            isFolder ? where.MakeFolder(name.substr(0, name.size() - 1)) : where.MakeFile(name, content);
        if (isFolder) where.MakeFile(name + "inside.txt", content);
        return WithBackslashes(path) + (isFolder ? GetParam().trailing : "");
    }
    static std::string NameOf(const std::string& name) {
        return name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    }
    // The folder's items by name: a file's content, or what a folder holds.
    static Entries Items(const TemporaryFolder& where) {
        Entries items;
        for (const auto& [name, value] : where.Entries()) {
            const Entries inside =
                value == "<folder>" ? TemporaryFolder::EntriesOf(where.PathOf(name)) : Entries{};
            items[name] = value != "<folder>" ? value : "<folder " + inside.begin()->second + ">";
        }
        return items;
    }
    std::string ItemValue(const std::string& name, const std::string& content) const {
        return name.back() == '/' ? "<folder " + content + ">" : content;
    }
};

TEST_P(ExchangeChosenNameTest, TheItemsTradePlacesThroughAFreeNameOfThePluginsChoice) {
    const ChosenNameCase& c = GetParam();
    const std::string first = MakeItem(folder, c.first, "first");
    const std::string second = MakeItem(folder, c.second, "second");
    for (const std::string& name : c.present) MakeItem(folder, name, "present " + NameOf(name));
    posix_testing::FailNthShellOperation(1, kRefused);
    for (std::size_t at = 0; at < c.refused.size(); ++at)
        posix_testing::FailNthShellOperation(static_cast<long>(2 + at), kRefused);
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(ExchangeFilesXKZ(Item(first), Item(second)), 0);

    // The two traded places (a folder with its content), the items present are as they were, and nothing
    // else is there.
    Entries expected{{NameOf(c.first), ItemValue(c.second, "second")},
                     {NameOf(c.second), ItemValue(c.first, "first")}};
    for (const std::string& name : c.present)
        expected[NameOf(name)] = ItemValue(name, "present " + NameOf(name));
    EXPECT_EQ(Items(folder), expected);

    // Each rename of the plugin's is traced as rename 1, with the name it tried.
    const std::string collision = WithBackslashes(folder.PathOf(c.collision));
    std::vector<std::string> trace = {"ExchangeFilesXKZ", "file1 0x*",    "file2 0x*",           "Rename1",
                                      "f1 " + first,      "f2 " + second, "SHFileOperationW 183"};
    for (const std::string& name : c.refused) {
        trace.insert(trace.end(), {"Rename1", "f1 " + first, "ft " + WithBackslashes(folder.PathOf(name)),
                                   "SHFileOperationW 183"});
    }
    trace.insert(trace.end(),
                 {"Rename1", "f1 " + first, "ft " + collision, "SHFileOperationW 0", "hNameMappings (nil)",
                  "Rename2", "f1 " + first, "f2 " + second, "SHFileOperationW 0", "ft " + collision,
                  "Rename3", "ft " + collision, "f2 " + second, "SHFileOperationW 0", "result 0"});
    ExpectTrace(Trace(capture), trace);

    // The same flags on every rename; the paths as the host gave them, and the chosen one.
    const auto& operations = posix_testing::ShellOperations();
    ASSERT_EQ(operations.size(), 4 + c.refused.size());
    for (std::uint32_t flags : ShellFlags()) EXPECT_EQ(flags, kReporting);
    EXPECT_EQ(operations[0].to, WideOf(second));
    const auto& chosen = operations[1 + c.refused.size()];
    EXPECT_EQ(chosen.from, WideOf(first));
    EXPECT_EQ(chosen.to, WideOf(collision));
    EXPECT_EQ(operations.back().from, WideOf(collision));
    EXPECT_EQ(operations.back().to, WideOf(second));
}

// The plugin's choice is the name the shell picks where it renames on collision.
TEST_P(ExchangeChosenNameTest, TheShellThatRenamesOnCollisionPicksTheSameName) {
    const ChosenNameCase& c = GetParam();
    const std::string first = MakeItem(folder, c.first, "first");
    const std::string second = MakeItem(folder, c.second, "second");
    for (const std::string& name : c.present) MakeItem(folder, name, "present");
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(ExchangeFilesXKZ(Item(first), Item(second)), 0);

    const std::vector<std::string> trace = Trace(capture);
    // Here nobody takes a name meanwhile: the first one the plugin tried is free.
    const std::string& picked = c.refused.empty() ? c.collision : c.refused.front();
    const std::string reported = "w->pszNewPath " + WithBackslashes(folder.PathOf(picked));
    EXPECT_NE(std::find(trace.begin(), trace.end(), reported), trace.end())
        << ::testing::PrintToString(trace);
}

INSTANTIATE_TEST_SUITE_P(ChosenNames, ExchangeChosenNameTest, ::testing::ValuesIn(kChosenNameCases),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

struct RefusedRenameCase {
    const char* name;
    int presentUpTo;                            // "b (2).txt" up to "b (k).txt" are there (0: none)
    std::vector<std::pair<long, int>> failing;  // shell operations that answer a code, counted from 1
    long newcomerBefore;                        // a newcomer takes "a.txt" right before this rename (0: none)
    std::int32_t result;
    std::size_t calls;
    Entries after;  // besides the names present
};

const RefusedRenameCase kRefusedRenames[] = {
    {"the last name of the bound",
     kLastCollisionNumber - 1,
     {{1, kRefused}},
     0,
     0,
     4,
     {{"a.txt", "second"}, {"b.txt", "first"}}},
    {"every name up to the bound present", kLastCollisionNumber, {{1, kRefused}}, 0, 183, 1, kUnchanged},
    {"the last name taken meanwhile",
     kLastCollisionNumber - 1,
     {{1, kRefused}, {2, kRefused}},
     0,
     183,
     2,
     kUnchanged},
    {"the plugin's rename failing otherwise", 0, {{1, kRefused}, {2, 5}}, 0, 5, 2, kUnchanged},
    {"another code from rename 1", 0, {{1, 5}}, 0, 5, 1, kUnchanged},
    // Rename 2 meets a name taken meanwhile, as with the shell's choice: the second item goes back, and the
    // first stays at the chosen name, since its own is taken.
    {"the first path taken before rename 2",
     0,
     {{1, kRefused}},
     3,
     183,
     4,
     {{"a.txt", "newcomer"}, {"b.txt", "second"}, {"b (2).txt", "first"}}},
    {"rename 3 failing", 0, {{1, kRefused}, {4, 1004}}, 0, 1004, 6, kUnchanged},
};

class ExchangeRefusedRenameTest : public ExchangeFilesTest,
                                  public ::testing::WithParamInterface<RefusedRenameCase> {};

TEST_P(ExchangeRefusedRenameTest, TheResultSaysWhatHappened) {
    const RefusedRenameCase& c = GetParam();
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    Entries present;
    for (int number = 2; number <= c.presentUpTo; ++number) {
        const std::string name = "b (" + std::to_string(number) + ").txt";
        present[folder.MakeFile(name, "present").substr(folder.PathOf("").size())] = "present";
    }
    for (const auto& [n, code] : c.failing) posix_testing::FailNthShellOperation(n, code);
    if (c.newcomerBefore)
        posix_testing::RunBeforeNthShellRename(c.newcomerBefore,
                                               [this] { folder.MakeFile("a.txt", "newcomer"); });
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), c.result);

    Entries expected = c.after;
    expected.insert(present.begin(), present.end());
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(posix_testing::ShellOperations().size(), c.calls);
    // An item away from its own path is at a name the trace reported.
    const std::vector<std::string> trace = Trace(capture);
    for (const auto& [name, value] : c.after) {
        if (name == "a.txt" || name == "b.txt") continue;
        EXPECT_NE(std::find(trace.begin(), trace.end(), "ft " + WithBackslashes(folder.PathOf(name))),
                  trace.end());
    }
}

INSTANTIATE_TEST_SUITE_P(RefusedRenames, ExchangeRefusedRenameTest, ::testing::ValuesIn(kRefusedRenames),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

TEST_F(ExchangeFilesTest, WithoutABlockForTheChosenNameNothingMoves) {
    // On a refusing shell the chosen name's block is the last an exchange takes.
    ASSERT_NO_FATAL_FAILURE(FailTheLastBlockOfAnExchange(kRefused));
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    posix_testing::FailNthShellOperation(1, kRefused);
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")),
              static_cast<std::int32_t>(ERROR_NOT_ENOUGH_MEMORY));

    EXPECT_EQ(folder.Entries(), kUnchanged);
    EXPECT_EQ(posix_testing::ShellOperations().size(), 1u) << "rename 1 only";
    const std::vector<std::string> trace = Trace(capture);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "no collision path"), trace.end());
}

// --- No block for the collision path -----------------------------------------------------------------------

TEST_F(ExchangeFilesTest, WithoutACopyOfTheCollisionPathTheSecondItemStaysAndTheFirstComesBack) {
    // The collision path's block is the last an exchange takes.
    ASSERT_NO_FATAL_FAILURE(FailTheLastBlockOfAnExchange(0));
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    DebugFlag = 1;
    DebugCapture capture;

    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")),
              static_cast<std::int32_t>(ERROR_NOT_ENOUGH_MEMORY));

    EXPECT_EQ(folder.Entries(), kUnchanged);
    EXPECT_EQ(ShellFlags(), (std::vector<std::uint32_t>{kReporting, kReporting}))
        << "rename 1, then rename 4";
    const std::vector<std::string> trace = Trace(capture);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "no collision path"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "Rename2"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Rename4"), trace.end());
}

TEST_F(ExchangeFilesTest, TracingOffWritesNothing) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    DebugCapture capture;
    posix_testing::FailNthShellOperation(3, 1003);
    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), 1003);
    EXPECT_EQ(Exchange(folder.PathOf("a.txt"), folder.PathOf("b.txt")), 0);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", "second"}, {"b.txt", "first"}}));
}

}  // namespace
