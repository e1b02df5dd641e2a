// ExchangeFilesXKZ with SHFileOperationW failing at each of its calls, with each of a few codes, and then at
// each call that the failure brings about (the undo renames), and so on down every branch: every set of
// failing calls that an exchange can meet. The items are two files, two folders, a file and a folder, items
// with non-ASCII names, and a missing first or second item.
//
// Each run also on a shell that refuses a taken name instead of picking a free one (as Wine's does): its
// rename 1 answers 183 and the plugin renames onto a name of its own choice. A 183 from rename 1 on the shell
// that renames on collision, or from the plugin's rename on the refusing one, is that refusal again, which
// the plugin answers with the next name (its own tests cover those names and their bound), so it is not
// swept.
//
// Whatever fails, no item is lost: the folder holds the same items with the same contents. With one failing
// call the exchange is either done (result 0) or undone (the code of the failed call); when an undo rename
// fails as well, each item is at one of the two paths or at the collision name that the trace reported (the
// shell's, or the plugin's own as "ft").
// Nothing is left behind: no block, handle, name mapping or host reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/ExchangeFiles.h"
#include "platform/posix/Testing.h"
#include "support/CaseNames.h"
#include "support/DebugCapture.h"
#include "support/FileFeatureFixture.h"
#include "support/TemporaryFolder.h"

namespace {

using case_names::operator<<;

using Entries = std::map<std::string, std::string>;

// Codes a shell may answer: not found, access denied, name taken, Wine's unknown error, cancelled.
const int kCodes[] = {2, 5, 183, 1026, 1223};

struct ItemsCase {
    const char* name;
    std::string first;  // names in the folder: "" for a missing item, a trailing '/' for a folder
    std::string second;
};

const ItemsCase kItemsCases[] = {
    {"two files", "a.txt", "b.txt"},
    {"two folders", "one/", "two/"},
    {"a file and a folder", "a.txt", "two/"},
    {"non-ASCII names", "\xC3\xA9t\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt"},
    {"no second item", "a.txt", ""},
    {"no first item", "", "b.txt"},
};

std::string NameOf(const std::string& name) {
    return name.empty() || name.back() != '/' ? name : name.substr(0, name.size() - 1);
}

// The items of the folder by name; a folder's value shows what it holds, so that it is known by its content.
Entries Items(const TemporaryFolder& folder) {
    Entries items;
    for (const auto& [name, value] : folder.Entries()) {
        if (value != "<folder>") {
            items[name] = value;
            continue;
        }
        std::string inside = "<folder";
        for (const auto& [innerName, innerValue] : TemporaryFolder::EntriesOf(folder.PathOf(name)))
            inside += " " + innerName + "=" + innerValue;
        items[name] = inside + ">";
    }
    return items;
}

std::multiset<std::string> Contents(const Entries& items) {
    std::multiset<std::string> contents;
    for (const auto& item : items) contents.insert(item.second);
    return contents;
}

class ShellSweepTest : public FileFeatureFixture, public ::testing::WithParamInterface<ItemsCase> {
  protected:
    struct Outcome {
        long calls = 0;  // shell operations the exchange made
    };

    // Runs one exchange on fresh items with the given shell calls failing (counted from 1) and checks it.
    // On the refusing shell, call 1 answers 183 besides.
    Outcome RunOnce(const std::vector<long>& failing, int code, bool tracing, bool refusing) {
        const ItemsCase& c = GetParam();
        std::string failures;
        for (long n : failing) failures += " " + std::to_string(n);
        SCOPED_TRACE("failing calls:" + failures + ", code " + std::to_string(code) +
                     (tracing ? ", tracing" : "") + (refusing ? ", refusing shell" : ""));
        ReconnectHost(kDefaultHostVersion);
        TemporaryFolder scratch;
        const std::string first = MakeItem(scratch, c.first, "first");
        const std::string second = MakeItem(scratch, c.second, "second");
        const std::string firstName = std::filesystem::path(first).filename().string();
        const std::string secondName = std::filesystem::path(second).filename().string();
        const Entries before = Items(scratch);
        Entries exchanged;
        for (const auto& [name, value] : before)
            exchanged[name == firstName ? secondName : firstName] = value;

        posix_testing::FailNthShellOperation(0, 0);
        posix_testing::ClearShellOperations();
        if (refusing) posix_testing::FailNthShellOperation(1, ERROR_ALREADY_EXISTS);
        for (long n : failing) posix_testing::FailNthShellOperation(n, code);
        const long blocks = posix_testing::LiveGlobalBlocks();
        const long handles = posix_testing::OpenHandles();
        const long mappings = posix_testing::LiveNameMappings();
        DebugCapture capture;
        DebugFlag = tracing ? 1 : 0;

        const std::int32_t result =
            ExchangeFilesXKZ(Item(WithBackslashes(first)), Item(WithBackslashes(second)));

        DebugFlag = 0;
        Outcome outcome;
        outcome.calls = static_cast<long>(posix_testing::ShellOperations().size());
        const bool injected = !failing.empty() && failing.front() <= outcome.calls;
        posix_testing::FailNthShellOperation(0, 0);

        const Entries after = Items(scratch);
        EXPECT_EQ(Contents(after), Contents(before)) << "an item was lost";
        if (injected) {
            EXPECT_NE(result, 0) << "a failed exchange reported as done";
        }
        // A failure after the first one (armed, or the shell's own, as for a missing item) is one of an undo.
        long failedCalls = refusing ? -1 : 0;
        for (const auto& operation : posix_testing::ShellOperations())
            failedCalls += operation.result != 0 ? 1 : 0;
        const bool undoFailed = failedCalls > 1;
        if (result == 0) {
            EXPECT_EQ(after, exchanged) << "result 0, yet the items did not trade places";
        } else if (!undoFailed) {
            EXPECT_EQ(after, before) << "result " << result << ", yet the items moved";
        } else if (tracing) {
            // The undo failed too: every item is at one of the two paths or at a name the trace reported.
            for (const auto& item : after) {
                if (item.first == firstName || item.first == secondName) continue;
                const std::string path = WithBackslashes(scratch.PathOf(item.first));
                const std::string reported = std::string(kDebugLinePrefix) + "w->pszNewPath " + path;
                const std::string chosen = std::string(kDebugLinePrefix) + "ft " + path;
                const auto& lines = capture.lines();
                EXPECT_TRUE(std::find(lines.begin(), lines.end(), reported) != lines.end() ||
                            std::find(lines.begin(), lines.end(), chosen) != lines.end())
                    << item.first << " is a name the program was never told";
            }
        }
        if (!tracing) {
            EXPECT_TRUE(capture.lines().empty()) << "a trace line with tracing off";
        }
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks) << "GlobalAlloc blocks left behind";
        EXPECT_EQ(posix_testing::OpenHandles(), handles);
        EXPECT_EQ(posix_testing::LiveNameMappings(), mappings) << "name mappings not given back";
        ExpectCleanAudit();
        return outcome;
    }

    // Every set of failing calls that the exchange meets: each call of a run fails in turn, and from each
    // such run on, each later call that run made.
    void SweepFrom(const std::vector<long>& failing, long calls, int code, bool refusing) {
        const long firstRename = refusing ? 2 : 1;
        const long from = failing.empty() ? firstRename : failing.back() + 1;
        for (long n = from; n <= calls && !HasFatalFailure(); ++n) {
            if (n == firstRename && code == ERROR_ALREADY_EXISTS) continue;
            std::vector<long> next = failing;
            next.push_back(n);
            // Tracing on, so that a collision name left by a failed undo is one the program was told; the
            // single failures also with tracing off.
            const Outcome outcome = RunOnce(next, code, true, refusing);
            if (next.size() == 1) RunOnce(next, code, false, refusing);
            SweepFrom(next, outcome.calls, code, refusing);
        }
    }

  private:
    static std::string MakeItem(const TemporaryFolder& scratch, const std::string& name,
                                const std::string& content) {
        if (name.empty()) return scratch.PathOf(content == "first" ? "missing-1.txt" : "missing-2.txt");
        if (name.back() != '/') return scratch.MakeFile(name, content);
        const std::string path = scratch.MakeFolder(NameOf(name));
        scratch.MakeFile(name + "inside.txt", content);
        return path;
    }
};

TEST_P(ShellSweepTest, NoItemIsLostWhereverTheShellFails) {
    for (bool refusing : {false, true}) {
        const Outcome clean = RunOnce({}, 0, true, refusing);
        ASSERT_GT(clean.calls, 0);
        for (int code : kCodes) {
            SweepFrom({}, clean.calls, code, refusing);
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Items, ShellSweepTest, ::testing::ValuesIn(kItemsCases),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

}  // namespace
