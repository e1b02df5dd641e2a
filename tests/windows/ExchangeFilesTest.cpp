// ExchangeFilesXKZ on the real shell, through FileTime.dll. The exchange relies on the shell giving an item a
// free name when its rename targets a taken one (FOF_RENAMEONCOLLISION). The Windows shell does; Wine's (8.0)
// does not: it answers the first rename with 183 (ERROR_ALREADY_EXISTS), which the method reports, and both
// items stay where they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LoadedPlugin.h"
#include "Win32Files.h"

namespace {

using wintest::Contents;
using wintest::Exists;
using wintest::ScratchFolder;

constexpr char kExchangeFiles[] = "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";
constexpr int kErrorAlreadyExists = 183;

// Two items and what tells each from the other: a file's contents, or the file inside a folder.
struct Pair {
    const char* name;
    std::function<void(ScratchFolder&, std::wstring& first, std::wstring& second)> make;
    std::function<std::string(const std::wstring& item)> identity;
};

const Pair kPairs[] = {
    {"TwoFiles",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         first = scratch.File(L"first.txt", "the first");
         second = scratch.File(L"second.txt", "the second");
     },
     [](const std::wstring& item) { return Contents(item).value_or("(none)"); }},
    {"TwoFolders",
     [](ScratchFolder& scratch, std::wstring& first, std::wstring& second) {
         first = scratch.Folder(L"first");
         scratch.File(L"first\\inside-first.txt");
         second = scratch.Folder(L"second");
         scratch.File(L"second\\inside-second.txt");
     },
     [](const std::wstring& item) {
         return Exists(item + L"\\inside-first.txt")    ? std::string("the first")
                : Exists(item + L"\\inside-second.txt") ? std::string("the second")
                                                        : std::string("(none)");
     }},
};

class ExchangeFilesTest : public LoadedPluginTest, public ::testing::WithParamInterface<Pair> {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        GetParam().make(scratch_, first_, second_);
    }
    std::int32_t Exchange(const std::wstring& first, const std::wstring& second) {
        return members().callFunction(kExchangeFiles, Item(first), Item(second));
    }
    std::string Identity(const std::wstring& item) { return GetParam().identity(item); }

    ScratchFolder scratch_;
    std::wstring first_;
    std::wstring second_;
};

TEST_P(ExchangeFilesTest, TwoItemsTradePlacesWhereTheShellRenamesOnCollision) {
    const std::int32_t result = Exchange(first_, second_);
    if (wintest::RunningUnderWine()) {
        EXPECT_EQ(result, kErrorAlreadyExists);
        EXPECT_EQ(Identity(first_), "the first");
        EXPECT_EQ(Identity(second_), "the second");
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Identity(first_), "the second");
        EXPECT_EQ(Identity(second_), "the first");
    }
    // Nothing is left behind under an intermediate name.
    EXPECT_FALSE(Exists(scratch_.path() + L"\\second (2).txt"));
    EXPECT_FALSE(Exists(scratch_.path() + L"\\second (2)"));
}

TEST_P(ExchangeFilesTest, NothingAtTheSecondPathLeavesTheFirstItemWhereItWas) {
    const std::wstring absent = scratch_.path() + L"\\absent";
    EXPECT_EQ(Exchange(first_, absent), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Identity(first_), "the first");
    EXPECT_FALSE(Exists(absent));
}

TEST_P(ExchangeFilesTest, AMissingFirstItemIsReportedAndNothingMoves) {
    const std::wstring absent = scratch_.path() + L"\\absent";
    const std::int32_t result = Exchange(absent, second_);
    EXPECT_NE(result, 0);
    if (wintest::RunningUnderWine()) {
        EXPECT_EQ(result, 0x402);  // Wine's code for a missing source
    }
    EXPECT_EQ(Identity(second_), "the second");
    EXPECT_FALSE(Exists(absent));
}

INSTANTIATE_TEST_SUITE_P(Items, ExchangeFilesTest, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& param) { return param.param.name; });

}  // namespace
