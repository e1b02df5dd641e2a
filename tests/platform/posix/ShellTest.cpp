// The stand-in's shell renames on real files and folders: plain renames, the Windows error codes, rename on
// collision with the first free "stem (k).ext" name, the name-mapping object in the layout the plugin reads,
// the seam that fails a chosen operation, and moves that replace nothing also without the system's no-replace
// rename, with a name taken at the last moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/Win32.h"
#include "platform/posix/Testing.h"
#include "support/CaseNames.h"
#include "support/DisarmedSeams.h"
#include "support/ShellRename.h"
#include "support/TemporaryFolder.h"

namespace {

using case_names::operator<<;

constexpr FILEOP_FLAGS kCollisionFlags = 0x041C;  // silent, rename on collision, no questions, no error UI
constexpr FILEOP_FLAGS kMappingFlags = 0x043C;    // the same, with the name-mapping object
constexpr FILEOP_FLAGS kPlainFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

class Win32ShellServicesTest : public ::testing::Test, DisarmedSeams {
  protected:
    void SetUp() override {
        mappingsAtStart_ = posix_testing::LiveNameMappings();
        posix_testing::RecordShellOperations(true);
    }
    void TearDown() override {
        EXPECT_EQ(posix_testing::LiveNameMappings(), mappingsAtStart_) << "name mappings not given back";
    }

    // One rename; the shell's code, and the name-mapping handle in *mappings when asked for.
    int Rename(const std::string& from, const std::string& to, FILEOP_FLAGS flags,
               LPVOID* mappings = nullptr) {
        LPVOID handle = nullptr;
        const int code = ShellRename(from, to, flags, &handle);
        if (mappings) {
            *mappings = handle;
        } else {
            EXPECT_EQ(handle, nullptr);
            SHFreeNameMappings(handle);
        }
        return code;
    }

    TemporaryFolder folder;

  private:
    long mappingsAtStart_ = 0;
};

using Entries = std::map<std::string, std::string>;

TEST_F(Win32ShellServicesTest, RenameOntoAFreeNameMovesTheItemAndReportsNoMapping) {
    folder.MakeFile("a.txt", "first");
    LPVOID mappings = reinterpret_cast<LPVOID>(0x1);  // the shell sets it
    EXPECT_EQ(Rename(folder.PathOf("a.txt"), folder.PathOf("b.txt"), kMappingFlags, &mappings), 0);
    EXPECT_EQ(mappings, nullptr);
    EXPECT_EQ(folder.Entries(), (Entries{{"b.txt", "first"}}));
}

TEST_F(Win32ShellServicesTest, Failures) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    const Entries before = folder.Entries();
    const struct {
        const char* name;
        std::string from, to;
        FILEOP_FLAGS flags;
        int code;
    } cases[] = {
        {"missing source", folder.PathOf("missing.txt"), folder.PathOf("c.txt"), kMappingFlags, 2},
        {"empty source", "", folder.PathOf("c.txt"), kMappingFlags, 2},
        {"taken name without rename on collision", folder.PathOf("a.txt"), folder.PathOf("b.txt"),
         kPlainFlags, 183},
        {"target folder missing", folder.PathOf("a.txt"), folder.PathOf("none/c.txt"), kMappingFlags, 2},
        {"target longer than the system takes", folder.PathOf("a.txt"),
         folder.PathOf(std::string(PATH_MAX, 'c')), kMappingFlags, 206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rename(c.from, c.to, c.flags), c.code);
        EXPECT_EQ(folder.Entries(), before);
    }
}

TEST_F(Win32ShellServicesTest, AnotherOperationThanRenameIsNotOffered) {
    folder.MakeFile("a.txt");
    const std::u16string from = ListOf(folder.PathOf("a.txt"));
    const std::u16string to = ListOf(folder.PathOf("b.txt"));
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    EXPECT_EQ(SHFileOperationW(&operation), static_cast<int>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", ""}}));
}

struct CollisionCase {
    const char* name;
    const char* target;
    bool folderSource;
    const char* alsoTaken;  // a name taken besides the target, or null
    const char* expected;
};

const CollisionCase kCollisionCases[] = {
    {"file", "b.txt", false, nullptr, "b (2).txt"},
    {"second free number", "b.txt", false, "b (2).txt", "b (3).txt"},
    {"last dot", "archive.tar.gz", false, nullptr, "archive.tar (2).gz"},
    {"no extension", "notes", false, nullptr, "notes (2)"},
    {"leading dot", ".profile", false, nullptr, ".profile (2)"},
    {"folder keeps its dots", "my.dir", true, nullptr, "my.dir (2)"},
    {"non-ASCII", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.txt", false, nullptr,
     "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 (2).txt"},
};

class ShellCollisionTest : public Win32ShellServicesTest,
                           public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(ShellCollisionTest, TheItemGetsTheFirstFreeNameAndTheMappingReportsIt) {
    const CollisionCase& c = GetParam();
    const std::string source =
        c.folderSource ? folder.MakeFolder("source") : folder.MakeFile("source", "moving");
    if (c.folderSource) {
        folder.MakeFolder(c.target);
    } else {
        folder.MakeFile(c.target, "staying");
    }
    if (c.alsoTaken) folder.MakeFile(c.alsoTaken, "also staying");

    // The host's form of paths: backslashes. The new path keeps the caller's form.
    const std::string from = WithBackslashes(source);
    const std::string to = WithBackslashes(folder.PathOf(c.target));
    LPVOID handle = nullptr;
    ASSERT_EQ(Rename(from, to, kMappingFlags, &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(posix_testing::LiveNameMappings(), 1);

    // Read by word offsets, as the plugin does: the count, then the address of four-word records.
    const auto* words = static_cast<const std::uintptr_t*>(handle);
    EXPECT_EQ(static_cast<std::uint32_t>(words[0]), 1u);
    const auto* record = reinterpret_cast<const std::uintptr_t*>(words[1]);
    const auto* oldPath = reinterpret_cast<const char16_t*>(record[0]);
    const auto* newPath = reinterpret_cast<const char16_t*>(record[1]);
    EXPECT_EQ(std::u16string(oldPath), WideOf(from));
    EXPECT_EQ(std::u16string(newPath), WideOf(WithBackslashes(folder.PathOf(c.expected))));
    EXPECT_EQ(static_cast<std::int32_t>(record[2]), static_cast<std::int32_t>(WideOf(from).size()));
    EXPECT_EQ(static_cast<std::int32_t>(record[3]),
              static_cast<std::int32_t>(std::u16string(newPath).size()));
    SHFreeNameMappings(handle);
    EXPECT_EQ(posix_testing::LiveNameMappings(), 0);

    Entries expected = {{c.target, c.folderSource ? "<folder>" : "staying"},
                        {c.expected, c.folderSource ? "<folder>" : "moving"}};
    if (c.alsoTaken) expected[c.alsoTaken] = "also staying";
    EXPECT_EQ(folder.Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ShellCollisionTest, ::testing::ValuesIn(kCollisionCases),
                         [](const auto& testCase) { return case_names::Identifier(testCase.param.name); });

TEST_F(Win32ShellServicesTest, SeveralMappingsFollowEachOtherAsFourWordRecords) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    posix_testing::PadNextNameMapping(2);
    LPVOID handle = nullptr;
    ASSERT_EQ(Rename(folder.PathOf("a.txt"), folder.PathOf("b.txt"), kMappingFlags, &handle), 0);
    ASSERT_NE(handle, nullptr);
    const auto* words = static_cast<const std::uintptr_t*>(handle);
    ASSERT_EQ(static_cast<std::uint32_t>(words[0]), 3u);
    const auto* records = reinterpret_cast<const std::uintptr_t*>(words[1]);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[1])), u"padding new 1");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[4 + 1])), u"padding new 2");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[8 + 1])),
              WideOf(folder.PathOf("b (2).txt")));
    SHFreeNameMappings(handle);

    // Only the next object is padded.
    ASSERT_EQ(Rename(folder.PathOf("b (2).txt"), folder.PathOf("b.txt"), kMappingFlags, &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<const std::uintptr_t*>(handle)[0]), 1u);
    SHFreeNameMappings(handle);
}

TEST_F(Win32ShellServicesTest, ACollisionNameLongerThanTheSystemTakesIsRefused) {
    folder.MakeFile("a.txt", "first");
    // A taken name of the longest path the system takes, deep in folders of names it takes.
    std::string taken = folder.path();
    while (taken.size() + 1 + 200 < PATH_MAX - 1) {
        taken += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    }
    taken += "/" + std::string(PATH_MAX - 2 - taken.size(), 'b');
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(PATH_MAX - 1));
    { std::ofstream(taken) << "second"; }
    struct stat entry;
    ASSERT_EQ(stat(taken.c_str(), &entry), 0);

    EXPECT_EQ(Rename(folder.PathOf("a.txt"), taken, kMappingFlags), 206);
    EXPECT_EQ(stat(folder.PathOf("a.txt").c_str(), &entry), 0) << "the item stays";
}

TEST_F(Win32ShellServicesTest, WithoutTheMappingFlagTheCollisionNameIsNotReported) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    EXPECT_EQ(Rename(folder.PathOf("a.txt"), folder.PathOf("b.txt"), kCollisionFlags), 0);
    EXPECT_EQ(folder.Entries(), (Entries{{"b.txt", "second"}, {"b (2).txt", "first"}}));
}

TEST_F(Win32ShellServicesTest, ATrailingSeparatorOnAFolderIsAccepted) {
    folder.MakeFolder("one");
    EXPECT_EQ(
        Rename(WithBackslashes(folder.PathOf("one")) + "\\", folder.PathOf("two") + "/", kCollisionFlags), 0);
    EXPECT_EQ(folder.Entries(), (Entries{{"two", "<folder>"}}));
}

TEST_F(Win32ShellServicesTest, FreeingNullOrAnUnknownObjectDoesNothing) {
    SHFreeNameMappings(nullptr);
    int notAMapping = 0;
    SHFreeNameMappings(&notAMapping);
    EXPECT_EQ(posix_testing::LiveNameMappings(), 0);
}

TEST_F(Win32ShellServicesTest, TheSeamFailsTheChosenOperationsAndLogsEveryOne) {
    folder.MakeFile("a.txt", "first");
    posix_testing::ClearShellOperations();
    posix_testing::FailNthShellOperation(2, 1234);
    posix_testing::FailNthShellOperation(3, 5);
    const long calls = posix_testing::ShellOperationCalls();

    EXPECT_EQ(Rename(folder.PathOf("a.txt"), folder.PathOf("b.txt"), kMappingFlags), 0);
    EXPECT_EQ(Rename(folder.PathOf("b.txt"), folder.PathOf("c.txt"), kCollisionFlags), 1234);
    EXPECT_EQ(Rename(folder.PathOf("b.txt"), folder.PathOf("c.txt"), kCollisionFlags), 5);
    EXPECT_EQ(folder.Entries(), (Entries{{"b.txt", "first"}})) << "a failed operation does nothing";
    EXPECT_EQ(Rename(folder.PathOf("b.txt"), folder.PathOf("c.txt"), kCollisionFlags), 0);
    EXPECT_EQ(folder.Entries(), (Entries{{"c.txt", "first"}}));
    EXPECT_EQ(posix_testing::ShellOperationCalls(), calls + 4);

    const auto& log = posix_testing::ShellOperations();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].function, FO_RENAME);
    EXPECT_EQ(log[0].flags, kMappingFlags);
    EXPECT_EQ(log[0].from, WideOf(folder.PathOf("a.txt")));
    EXPECT_EQ(log[0].to, WideOf(folder.PathOf("b.txt")));
    EXPECT_EQ(log[1].result, 1234);
    EXPECT_EQ(log[2].result, 5);
    EXPECT_EQ(log[3].flags, kCollisionFlags);
    EXPECT_EQ(log[3].result, 0);

    posix_testing::FailNthShellOperation(1, 7);
    posix_testing::FailNthShellOperation(0, 0);
    EXPECT_EQ(Rename(folder.PathOf("c.txt"), folder.PathOf("d.txt"), kCollisionFlags), 0) << "disarmed";
}

TEST_F(Win32ShellServicesTest, WithoutRecordingNoOperationIsLoggedButEveryOneIsCounted) {
    folder.MakeFile("a.txt", "first");
    folder.MakeFile("b.txt", "second");
    posix_testing::RecordShellOperations(false);
    const long calls = posix_testing::ShellOperationCalls();
    LPVOID mappings = nullptr;
    EXPECT_EQ(Rename(folder.PathOf("a.txt"), folder.PathOf("b.txt"), kMappingFlags, &mappings), 0);
    ASSERT_NE(mappings, nullptr);
    SHFreeNameMappings(mappings);
    EXPECT_EQ(posix_testing::ShellOperationCalls(), calls + 1);
    EXPECT_TRUE(posix_testing::ShellOperations().empty());

    posix_testing::RecordShellOperations(true);
    EXPECT_EQ(Rename(folder.PathOf("b.txt"), folder.PathOf("a.txt"), kPlainFlags), 0);
    ASSERT_EQ(posix_testing::ShellOperations().size(), 1u);
    EXPECT_EQ(posix_testing::ShellOperations()[0].from, WideOf(folder.PathOf("b.txt")));
}

// --- Moves that replace nothing, with and without the system's no-replace rename ---------------------------

enum class Target { kFree, kTakenBefore, kTakenAtTheLastMoment };

struct MoveCase {
    const char* name;
    bool folderItem;
    Target target;
    FILEOP_FLAGS flags;
    int code;
    const char* endsAt;  // the item's name afterwards: "b", "b (2)" or still "a" (stems; files end in .txt)
};

const MoveCase kMoveCases[] = {
    {"file onto a free name", false, Target::kFree, kMappingFlags, 0, "b"},
    {"folder onto a free name", true, Target::kFree, kMappingFlags, 0, "b"},
    {"file onto a taken name", false, Target::kTakenBefore, kMappingFlags, 0, "b (2)"},
    {"folder onto a taken name", true, Target::kTakenBefore, kMappingFlags, 0, "b (2)"},
    {"file onto a name taken at the last moment", false, Target::kTakenAtTheLastMoment, kMappingFlags, 0,
     "b (2)"},
    {"folder onto a name taken at the last moment", true, Target::kTakenAtTheLastMoment, kMappingFlags, 0,
     "b (2)"},
    {"file onto a name taken at the last moment, without rename on collision", false,
     Target::kTakenAtTheLastMoment, kPlainFlags, 183, "a"},
    {"folder onto a name taken at the last moment, without rename on collision", true,
     Target::kTakenAtTheLastMoment, kPlainFlags, 183, "a"},
};

// Each case on the system's rename and on the file system the seam pretends, without a no-replace rename.
class ShellMoveTest : public Win32ShellServicesTest,
                      public ::testing::WithParamInterface<std::tuple<MoveCase, bool>> {
  protected:
    const MoveCase& Case() const { return std::get<0>(GetParam()); }
    std::string NameOf(const std::string& stem) const { return Case().folderItem ? stem : stem + ".txt"; }
    // A file holding the identity, or a folder holding one file that does.
    void MakeItem(const std::string& stem, const std::string& identity) const {
        if (!Case().folderItem) {
            folder.MakeFile(NameOf(stem), identity);
            return;
        }
        folder.MakeFolder(NameOf(stem));
        folder.MakeFile(NameOf(stem) + "/inside.txt", identity);
    }
    Entries Identities() const {
        Entries identities;
        for (const auto& [name, value] : folder.Entries()) {
            identities[name] =
                value != "<folder>" ? value : TemporaryFolder::EntriesOf(folder.PathOf(name))["inside.txt"];
        }
        return identities;
    }
};

TEST_P(ShellMoveTest, NothingIsReplaced) {
    const MoveCase& c = Case();
    posix_testing::PretendNoReplaceRenameMissing(std::get<1>(GetParam()));
    MakeItem("a", "moving");
    struct stat before;
    ASSERT_EQ(lstat(folder.PathOf(NameOf("a")).c_str(), &before), 0);
    if (c.target == Target::kTakenBefore) MakeItem("b", "staying");
    if (c.target == Target::kTakenAtTheLastMoment) {
        posix_testing::RunBeforeNthShellRename(1, [this] { MakeItem("b", "staying"); });
    }

    LPVOID handle = nullptr;
    EXPECT_EQ(Rename(folder.PathOf(NameOf("a")), folder.PathOf(NameOf("b")), c.flags, &handle), c.code);

    Entries expected{{NameOf(c.endsAt), "moving"}};
    if (c.target != Target::kFree) expected[NameOf("b")] = "staying";
    EXPECT_EQ(Identities(), expected) << "nothing but the two items, the one there untouched";
    // The item itself moved, not a copy of it, and a file moved by a link has no second name left.
    struct stat after;
    ASSERT_EQ(lstat(folder.PathOf(NameOf(c.endsAt)).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (!c.folderItem) {
        EXPECT_EQ(after.st_nlink, 1u);
    }
    // A name picked on collision is reported.
    if (std::string(c.endsAt) == "b (2)") {
        ASSERT_NE(handle, nullptr);
        const auto* words = static_cast<const std::uintptr_t*>(handle);
        const auto* record = reinterpret_cast<const std::uintptr_t*>(words[1]);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record[1])),
                  WideOf(folder.PathOf(NameOf("b (2)"))));
    } else {
        EXPECT_EQ(handle, nullptr);
    }
    SHFreeNameMappings(handle);
}

INSTANTIATE_TEST_SUITE_P(Moves, ShellMoveTest,
                         ::testing::Combine(::testing::ValuesIn(kMoveCases), ::testing::Bool()),
                         [](const auto& testCase) {
                             return case_names::Identifier(std::get<0>(testCase.param).name) +
                                    (std::get<1>(testCase.param) ? "_by_the_fallback" : "");
                         });

// --- The fallback's own steps: another program between them, the link it makes, its private names ---------

// Every item in the folder by name and identity: a file's content, or the content of the one file a folder
// holds ("(empty)" for an empty folder).
Entries IdentitiesIn(const TemporaryFolder& where) {
    Entries identities;
    for (const auto& [name, value] : where.Entries()) {
        if (value != "<folder>") {
            identities[name] = value;
            continue;
        }
        const Entries inside = TemporaryFolder::EntriesOf(where.PathOf(name));
        identities[name] = inside.empty() ? "(empty)" : inside.begin()->second;
    }
    return identities;
}

nlink_t NamesOf(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 ? entry.st_nlink : 0;
}

// Another program at work between the fallback's two steps (it takes no lock). Whatever it did, the move
// says what became of the item, which ends with one name, and the other program's items stay as it left them.
TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameAnotherProgramBetweenTheStepsIsNeverUndone) {
    const struct {
        const char* name;
        bool folderItem;
        std::function<void(const TemporaryFolder&)> between;
        int code;
        Entries after;
        const char* itemAt;  // where the item is afterwards
    } cases[] = {
        {"old name removed", false,
         [](const TemporaryFolder& where) { ASSERT_EQ(unlink(where.PathOf("a.txt").c_str()), 0); }, 0,
         Entries{{"b.txt", "moving"}}, "b.txt"},
        {"another file saved over the old name", false,
         [](const TemporaryFolder& where) {
             where.MakeFile("saved.tmp", "newcomer");
             ASSERT_EQ(std::rename(where.PathOf("saved.tmp").c_str(), where.PathOf("a.txt").c_str()), 0);
         },
         0, Entries{{"a.txt", "newcomer"}, {"b.txt", "moving"}}, "b.txt"},
        {"item moved on from its old name", false,
         [](const TemporaryFolder& where) {
             ASSERT_EQ(std::rename(where.PathOf("a.txt").c_str(), where.PathOf("moved.txt").c_str()), 0);
         },
         2, Entries{{"moved.txt", "moving"}}, "moved.txt"},
        {"folder's reserved name taken over", true,
         [](const TemporaryFolder& where) {
             ASSERT_EQ(rmdir(where.PathOf("b").c_str()), 0);
             where.MakeFolder("b");
             where.MakeFile("b/inside.txt", "newcomer");
         },
         0, Entries{{"b", "newcomer"}, {"b (2)", "moving"}}, "b (2)"},
        {"something put in the folder's reserved name", true,
         [](const TemporaryFolder& where) { where.MakeFile("b/inside.txt", "newcomer"); }, 0,
         Entries{{"b", "newcomer"}, {"b (2)", "moving"}}, "b (2)"},
    };
    posix_testing::PretendNoReplaceRenameMissing(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder where;
        const std::string item = c.folderItem ? where.MakeFolder("a") : where.MakeFile("a.txt", "moving");
        if (c.folderItem) where.MakeFile("a/inside.txt", "moving");
        struct stat before;
        ASSERT_EQ(lstat(item.c_str(), &before), 0);
        posix_testing::RunBetweenFallbackSteps([&] { c.between(where); });

        LPVOID handle = nullptr;
        EXPECT_EQ(ShellRename(item, where.PathOf(c.folderItem ? "b" : "b.txt"), kMappingFlags, &handle),
                  c.code);
        SHFreeNameMappings(handle);

        EXPECT_EQ(IdentitiesIn(where), c.after);
        struct stat after;
        ASSERT_EQ(lstat(where.PathOf(c.itemAt).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the item itself";
        if (!c.folderItem) {
            EXPECT_EQ(after.st_nlink, 1u) << "one name";
        }
    }
}

// Without the privilege linkat(AT_EMPTY_PATH) asks for, the item held open is linked through the process's
// view of its descriptors: the same item moves, also onto a collision name.
TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameAFileMovesWhereALinkByDescriptorIsRefused) {
    posix_testing::PretendNoReplaceRenameMissing(true);
    posix_testing::RefuseEmptyPathLinks(true);
    const std::string file = folder.MakeFile("a.txt", "moving");
    folder.MakeFile("b.txt", "staying");
    struct stat before;
    ASSERT_EQ(lstat(file.c_str(), &before), 0);

    EXPECT_EQ(Rename(file, folder.PathOf("b.txt"), kCollisionFlags), 0);

    EXPECT_EQ(folder.Entries(), (Entries{{"b.txt", "staying"}, {"b (2).txt", "moving"}}));
    struct stat after;
    ASSERT_EQ(lstat(folder.PathOf("b (2).txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
}

// The private names beside an item, where its old name goes, are ones nobody can guess; one that someone took
// all the same (in a shared folder, say) is passed over for another, and when none can be had the move fails
// with a code of its own, the item where it was with the one name it had.
TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameATakenPrivateNameIsNeverTheItemsOrTheTargets) {
    constexpr std::uint64_t kGuessed = 7;
    const struct {
        const char* name;
        int guessedTimes;  // how many names in a row are the guessed one (-1: every name)
        int code;
        const char* itemAt;
    } cases[] = {
        {"guessed once", 1, 0, "b.txt"},
        {"guessed several times", 5, 0, "b.txt"},
        {"every name guessed", -1, static_cast<int>(ERROR_CANNOT_MAKE), "a.txt"},
    };
    posix_testing::PretendNoReplaceRenameMissing(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder where;
        const std::string file = where.MakeFile("a.txt", "moving");
        const std::string guessed = posix_testing::PrivateNameOf(kGuessed);
        where.MakeFile(guessed, "someone else's");
        int given = 0;
        posix_testing::ChoosePrivateNames([&given, &c]() -> std::uint64_t {
            const int number = given++;
            return c.guessedTimes < 0 || number < c.guessedTimes ? kGuessed : kGuessed + number;
        });

        LPVOID handle = nullptr;
        EXPECT_EQ(ShellRename(file, where.PathOf("b.txt"), kMappingFlags, &handle), c.code);
        EXPECT_EQ(handle, nullptr) << "a free target: no collision name";
        SHFreeNameMappings(handle);

        EXPECT_EQ(where.Entries(), (Entries{{c.itemAt, "moving"}, {guessed, "someone else's"}}));
        EXPECT_EQ(NamesOf(where.PathOf(c.itemAt)), 1u);
        posix_testing::ChoosePrivateNames(nullptr);
    }
}

// A name near the file system's limit moves: the private names do not grow with it.
TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameANameNearTheLimitMoves) {
    posix_testing::PretendNoReplaceRenameMissing(true);
    const std::string longName = std::string(NAME_MAX - 4, 'a') + ".txt";
    const std::string otherName = std::string(NAME_MAX - 4, 'b') + ".txt";
    const std::string file = folder.MakeFile(longName, "moving");
    EXPECT_EQ(Rename(file, folder.PathOf(otherName), kMappingFlags), 0);
    EXPECT_EQ(folder.Entries(), (Entries{{otherName, "moving"}}));
    EXPECT_EQ(NamesOf(folder.PathOf(otherName)), 1u);
}

TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameAFolderThatCannotMoveLeavesNoReservedName) {
    posix_testing::PretendNoReplaceRenameMissing(true);
    folder.MakeFolder("one");
    folder.MakeFile("one/inside.txt", "first");
    // A folder cannot move into itself: the name reserved for it there is taken back.
    EXPECT_EQ(Rename(folder.PathOf("one"), folder.PathOf("one/sub"), kMappingFlags), 87);
    EXPECT_EQ(TemporaryFolder::EntriesOf(folder.PathOf("one")), (Entries{{"inside.txt", "first"}}));
    EXPECT_EQ(folder.Entries(), (Entries{{"one", "<folder>"}}));
}

// A file the system refuses to link (append-only here) cannot move without a no-replace rename: it stays.
TEST_F(Win32ShellServicesTest, WithoutANoReplaceRenameAFileThatCannotBeLinkedStaysWhereItIs) {
    const std::string file = folder.MakeFile("a.txt", "first");
    const int descriptor = open(file.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    int flags = 0;
    const bool appendOnly = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                            (flags |= FS_APPEND_FL, ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
    if (!appendOnly) {
        close(descriptor);
        GTEST_SKIP() << "the file system or the user cannot make a file append-only";
    }
    posix_testing::PretendNoReplaceRenameMissing(true);
    const int code = Rename(file, folder.PathOf("b.txt"), kMappingFlags);
    flags &= ~FS_APPEND_FL;
    ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    close(descriptor);

    EXPECT_EQ(code, 5);
    EXPECT_EQ(folder.Entries(), (Entries{{"a.txt", "first"}}));
}

}  // namespace
