// Several exchanges at once over overlapping pairs of files and of folders, round after round, so that they
// take each other's freed names between renames. The plugin is entered by one thread at a time, so each
// exchanger is a process of its own. Whatever names they take from each other, afterwards every item is
// found in the folder exactly once (at its own name, another's or a collision name) and nothing else is
// there: nothing lost, replaced or doubled. Each process gives back every name mapping and block it took.
//
// Also run on the shell's fallback without a no-replace rename, where a move takes several system calls:
// there too each item ends with one name, and no name reserved for a folder or private to a move is left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/ExchangeFiles.h"
#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/FileFeatureFixture.h"

namespace {

using Entries = std::map<std::string, std::string>;

constexpr int kItemsOfAKind = 4;
constexpr int kRounds = 150;

// What one exchanger saw, sent back through a pipe.
struct Tally {
    long done = 0;     // 0: exchanged
    long taken = 0;    // 183: a name taken during the exchange
    long missing = 0;  // 2: an item already moved away by another exchange
    long other = 0;
    long lastOther = 0;
};

constexpr char kEmptyFolder[] = "(an empty folder)";

enum : int { kClean = 0, kMappingsLeft = 1, kBlocksLeft = 2, kPipeFailed = 3 };

class ExchangeFilesStressTest : public FileFeatureFixture, public ::testing::WithParamInterface<bool> {
  protected:
    // Exchanges the pair round after round once the gate opens, and reports through `out`.
    [[noreturn]] static void Exchanger(HostObject first, HostObject second, int gate, int out) {
        char go;
        if (read(gate, &go, 1) < 0) _exit(kPipeFailed);
        const long mappings = posix_testing::LiveNameMappings();
        const long blocks = posix_testing::LiveGlobalBlocks();
        Tally tally;
        for (int round = 0; round < kRounds; ++round) {
            const std::int32_t result = ExchangeFilesXKZ(first, second);
            if (result == 0) {
                ++tally.done;
            } else if (result == static_cast<std::int32_t>(ERROR_ALREADY_EXISTS)) {
                ++tally.taken;
            } else if (result == static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND)) {
                ++tally.missing;
            } else {
                ++tally.other;
                tally.lastOther = result;
            }
        }
        if (write(out, &tally, sizeof tally) != static_cast<ssize_t>(sizeof tally)) _exit(kPipeFailed);
        if (posix_testing::LiveNameMappings() != mappings) _exit(kMappingsLeft);
        if (posix_testing::LiveGlobalBlocks() != blocks) _exit(kBlocksLeft);
        _exit(kClean);
    }

    // Every item in the folder by its identity: a file's content, or the content of the one file a folder
    // holds; an empty folder and anything else show as such.
    std::multiset<std::string> IdentitiesFound() const {
        std::multiset<std::string> found;
        for (const auto& [name, value] : folder.Entries()) {
            if (value != "<folder>") {
                found.insert(value);
                continue;
            }
            const Entries inside = TemporaryFolder::EntriesOf(folder.PathOf(name));
            if (inside.empty()) {
                found.insert(kEmptyFolder);
            } else {
                found.insert(inside.size() == 1 && inside.count("inside.txt")
                                 ? inside.at("inside.txt")
                                 : "(not an item: " + name + ")");
            }
        }
        return found;
    }
};

TEST_P(ExchangeFilesStressTest, ConcurrentExchangesLoseAndReplaceNothing) {
    posix_testing::PretendNoReplaceRenameMissing(GetParam());
    posix_testing::RecordShellOperations(false);  // each process would keep a log of its own
    std::multiset<std::string> identities;
    std::vector<std::pair<HostObject, HostObject>> pairs;
    for (const bool folders : {false, true}) {
        std::vector<std::string> paths;
        for (int i = 0; i < kItemsOfAKind; ++i) {
            const std::string identity = (folders ? "folder " : "file ") + std::to_string(i);
            const std::string name = (folders ? "d" : "f") + std::to_string(i) + (folders ? "" : ".txt");
            if (folders) {
                paths.push_back(folder.MakeFolder(name));
                folder.MakeFile(name + "/inside.txt", identity);
            } else {
                paths.push_back(folder.MakeFile(name, identity));
            }
            identities.insert(identity);
        }
        // Neighbours in a ring, and across it: every item is in three pairs, first in some, second in others.
        for (int i = 0; i < kItemsOfAKind; ++i) {
            pairs.emplace_back(Item(WithBackslashes(paths[i])),
                               Item(WithBackslashes(paths[(i + 1) % kItemsOfAKind])));
        }
        for (int i = 0; i < kItemsOfAKind / 2; ++i) {
            pairs.emplace_back(Item(WithBackslashes(paths[i])), Item(WithBackslashes(paths[i + 2])));
        }
    }

    int gate[2];
    int tallies[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(tallies), 0);
    std::vector<pid_t> children;
    for (const auto& [first, second] : pairs) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            close(tallies[0]);
            Exchanger(first, second, gate[0], tallies[1]);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(tallies[1]);
    close(gate[1]);  // all start at once

    Tally total;
    for (std::size_t at = 0; at < children.size(); ++at) {
        Tally tally;
        ASSERT_EQ(read(tallies[0], &tally, sizeof tally), static_cast<ssize_t>(sizeof tally));
        total.done += tally.done;
        total.taken += tally.taken;
        total.missing += tally.missing;
        total.other += tally.other;
        if (tally.other) total.lastOther = tally.lastOther;
    }
    close(tallies[0]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kClean)
            << "exchanger " << child << ": status " << status << " (1: name mappings left, 2: blocks left)";
    }

    EXPECT_EQ(IdentitiesFound(), identities) << "every item once, and nothing else";
    EXPECT_GT(total.done, 0) << "no exchange got through";
    EXPECT_EQ(total.other, 0) << "an unexpected result, e.g. " << total.lastOther;
    RecordProperty("exchanged", std::to_string(total.done));
    RecordProperty("name taken", std::to_string(total.taken));
    RecordProperty("item missing", std::to_string(total.missing));
}

INSTANTIATE_TEST_SUITE_P(Renames, ExchangeFilesStressTest, ::testing::Bool(), [](const auto& testCase) {
    return testCase.param ? std::string("WithoutANoReplaceRename") : std::string("OnTheSystemsRename");
});

}  // namespace
