// ExchangeFilesXKZ on the real shell, through FileTime.dll. The first rename gives the first item a free name
// beside the second one. The Windows shell picks it (FOF_RENAMEONCOLLISION); Wine's (8.0) does not, it
// answers 183 (ERROR_ALREADY_EXISTS), and the plugin picks the first free "stem (k).ext" itself, k up to
// 1000. Either way the two items trade places and nothing else in the folder changes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "LoadedPlugin.h"
#include "Win32Files.h"
#include "support/CaseNames.h"

namespace {

using wintest::Exists;
using wintest::ScratchFolder;

// callFunction is given this whole declaration, so the text has to agree with the one the plugin
// registers.
constexpr char kExchangeFiles[] = "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";
constexpr int kErrorAlreadyExists = 183;
// The highest k of "stem (k).ext" the plugin tries where the shell refuses a taken name.
constexpr int kLastCollisionNumber = 1000;

// The names in a folder.
std::set<std::wstring> Names(const std::wstring& folder) {
    // A set makes two listings comparable whatever order the file system enumerates the names in.
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((wintest::ExtendedLength(folder) + L"\\*").c_str(), &entry);
    // A folder that cannot be listed looks like an empty one, so each test that compares listings
    // first asserts the size of the one taken before the exchange.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled the entry, so the body must run once before FindNextFileW
    // overwrites it.
    do {
        const std::wstring name = entry.cFileName;
        // Directory listings include these two pseudo-entries; counted, they would turn the
        // expected 2 names into 4.
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

std::string Contents(const std::wstring& file) {
    // An unreadable or missing file becomes a text that no test expects, so the comparison fails
    // with a readable message.
    return wintest::Contents(file).value_or("(none)");
}

// Two items and what tells each from the other: a file's contents, or the file inside a folder.
struct Pair {
    const char* name;
    // Creates both items in the scratch folder and hands their paths back through the two
    // references.
    std::function<void(ScratchFolder&, std::wstring& first, std::wstring& second)> make;
    // Looks at whatever is at the path now and answers "the first" or "the second", so one test
    // body serves files and folders alike.
    std::function<std::string(const std::wstring& item)> identity;
};

const Pair kPairs[] = {
    {"TwoFiles",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         first = scratch.File(L"first.txt", "the first");
         second = scratch.File(L"second.txt", "the second");
     },
     [](const std::wstring& item) { return Contents(item); }},
    {"NamesWithoutExtension",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         // With no dot in the name, a free name of the form "stem (k).ext" has no extension to put
         // after the number.
         first = scratch.File(L"first", "the first");
         second = scratch.File(L"second", "the second");
     },
     [](const std::wstring& item) { return Contents(item); }},
    {"NonAsciiNames",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         // The hex escapes keep this source in ASCII, so the names do not depend on the character
         // set the compiler assumes.
         first = scratch.File(wintest::Wide("\xC3\xA9t\xC3\xA9.txt"), "the first");
         second = scratch.File(wintest::Wide("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt"), "the second");
     },
     [](const std::wstring& item) { return Contents(item); }},
    {"TwoFolders",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         // The folder has to exist before the file inside it is made.
         first = scratch.Folder(L"first");
         scratch.File(L"first\\inside-first.txt");
         second = scratch.Folder(L"second");
         scratch.File(L"second\\inside-second.txt");
     },
     [](const std::wstring& item) {
         // A folder has no contents of its own to compare, so the marker file that travels inside
         // it tells which folder this is.
         return Exists(item + L"\\inside-first.txt")    ? std::string("the first")
                : Exists(item + L"\\inside-second.txt") ? std::string("the second")
                                                        : std::string("(none)");
     }},
};

// Kept apart from the parameterized fixture so that tests needing particular file names can use it
// through TEST_F without running once per pair.
class ExchangeTest : public LoadedPluginTest {
  protected:
    std::int32_t Exchange(const std::wstring& first, const std::wstring& second) {
        // The result is 0 on success and an error code otherwise. Both paths go through Item, so a
        // path with nothing behind it can be passed as well.
        return members().callFunction(kExchangeFiles, Item(first), Item(second));
    }

    ScratchFolder scratch_;
};

class ExchangeFilesTest : public ExchangeTest, public ::testing::WithParamInterface<Pair> {
  protected:
    void SetUp() override {
        // GoogleTest does not call an overridden SetUp by itself; without this call there would be
        // no host or registered members for Exchange to use.
        ExchangeTest::SetUp();
        GetParam().make(scratch_, first_, second_);
    }
    std::string Identity(const std::wstring& item) { return GetParam().identity(item); }

    // These are places, not items: after a successful exchange first_ still names the same path,
    // but the second item is there.
    std::wstring first_;
    std::wstring second_;
};

TEST_P(ExchangeFilesTest, TwoItemsTradePlaces) {
    const std::set<std::wstring> names = Names(scratch_.path());
    ASSERT_EQ(names.size(), 2u);

    EXPECT_EQ(Exchange(first_, second_), 0);

    EXPECT_EQ(Identity(first_), "the second");
    EXPECT_EQ(Identity(second_), "the first");
    // Nothing is left behind under an intermediate name.
    EXPECT_EQ(Names(scratch_.path()), names);
}

TEST_P(ExchangeFilesTest, NothingAtTheSecondPathLeavesTheFirstItemWhereItWas) {
    const std::wstring absent = scratch_.path() + L"\\absent";
    // Wherever the exchange stops, the first item must end under its own name, and the caller must
    // get the Win32 code for a missing file.
    EXPECT_EQ(Exchange(first_, absent), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Identity(first_), "the first");
    EXPECT_FALSE(Exists(absent));
}

TEST_P(ExchangeFilesTest, AMissingFirstItemIsReportedAndNothingMoves) {
    const std::wstring absent = scratch_.path() + L"\\absent";
    const std::int32_t result = Exchange(absent, second_);
    // Only failure is required in general; the exact code is pinned down under Wine alone.
    EXPECT_NE(result, 0);
    if (wintest::RunningUnderWine()) {
        EXPECT_EQ(result, 0x402);  // Wine's code for a missing source
    }
    EXPECT_EQ(Identity(second_), "the second");
    EXPECT_FALSE(Exists(absent));
}

INSTANTIATE_TEST_SUITE_P(Items, ExchangeFilesTest, ::testing::ValuesIn(kPairs), case_names::ByName());

TEST_F(ExchangeTest, ANameOfTheIntermediateFormAlreadyThereIsLeftAlone) {
    const std::wstring first = scratch_.File(L"first.txt", "the first");
    const std::wstring second = scratch_.File(L"second.txt", "the second");
    // This is the lowest numbered name the plugin would try for second.txt, so where it picks the
    // name itself it has to go on to a higher number and must not overwrite this file.
    const std::wstring present = scratch_.File(L"second (2).txt", "present");
    const std::set<std::wstring> names = Names(scratch_.path());
    ASSERT_EQ(names.size(), 3u);

    EXPECT_EQ(Exchange(first, second), 0);

    EXPECT_EQ(Contents(first), "the second");
    EXPECT_EQ(Contents(second), "the first");
    EXPECT_EQ(Contents(present), "present");
    EXPECT_EQ(Names(scratch_.path()), names);
}

TEST_F(ExchangeTest, UnderWineEveryNameUpToTheBoundTakenMovesNothing) {
    if (!wintest::RunningUnderWine()) GTEST_SKIP() << "the Windows shell picks the name itself";
    const std::wstring first = scratch_.File(L"first.txt", "the first");
    const std::wstring second = scratch_.File(L"second.txt", "the second");
    // Numbers 2 to 1000 make 999 files; with first.txt and second.txt that is 1001 names, which is
    // the bound plus one asserted below.
    for (int number = 2; number <= kLastCollisionNumber; ++number)
        scratch_.File(L"second (" + std::to_wstring(number) + L").txt", "present");
    const std::set<std::wstring> names = Names(scratch_.path());
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kLastCollisionNumber + 1));

    // With no free name left, the exchange has to end at its first rename and report the
    // collision, leaving both items untouched.
    EXPECT_EQ(Exchange(first, second), kErrorAlreadyExists);

    EXPECT_EQ(Contents(first), "the first");
    EXPECT_EQ(Contents(second), "the second");
    EXPECT_EQ(Contents(scratch_.path() + L"\\second (1000).txt"), "present");
    EXPECT_EQ(Names(scratch_.path()), names);
}

}  // namespace
