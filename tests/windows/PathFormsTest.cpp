// Paths of every form the host may hand over, on the real file system: a folder with a trailing backslash,
// paths longer than MAX_PATH (with and without the extended-length prefix) and names beyond ASCII, in UTF-16
// and in UTF-8. Each item is written through the modification setter (whose open goes through
// CreateFileLongPath), checked through Win32, and read back through the getter. A path with a NUL inside the
// length the host gave names no item at all.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"
#include "support/CaseNames.h"

namespace {

using wintest::ScratchFolder;
using wintest::Ticks;
using wintest::UtcTime;

// The item made in the scratch folder (its real path) and the path the host hands out for it.
struct MadeItem {
    std::wstring path;
    std::wstring hostPath;
};

struct PathForm {
    const char* name;
    std::function<MadeItem(ScratchFolder&)> make;
    standin::TextEncoding encoding;
    bool longerThanMaxPath = false;
};

// Folders of 100 units, nested until the file's path is longer than MAX_PATH.
std::wstring LongFolder(ScratchFolder& scratch) {
    const std::wstring part(100, L'd');
    std::wstring relative = part;
    scratch.Folder(relative);
    while ((scratch.path() + L"\\" + relative).size() < 300) {
        relative += L"\\" + part;
        scratch.Folder(relative);
    }
    return relative;
}

const std::wstring kNonAscii = L"caf\u00e9 \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c\u8a9e \U0001F600";

const PathForm kPathForms[] = {
    {"FolderWithTrailingBackslash",
     [](ScratchFolder& scratch) {
         const std::wstring folder = scratch.Folder(L"Reports");
         return MadeItem{folder, folder + L"\\"};
     },
     standin::kEncodingUTF16},
    {"LongFilePath",
     [](ScratchFolder& scratch) {
         const std::wstring file = scratch.File(LongFolder(scratch) + L"\\file.txt");
         return MadeItem{file, file};
     },
     standin::kEncodingUTF16, true},
    {"LongFilePathWithPrefix",
     [](ScratchFolder& scratch) {
         const std::wstring file = scratch.File(LongFolder(scratch) + L"\\file.txt");
         return MadeItem{file, L"\\\\?\\" + file};
     },
     standin::kEncodingUTF16, true},
    {"LongFolderPath",
     [](ScratchFolder& scratch) {
         const std::wstring folder = scratch.path() + L"\\" + LongFolder(scratch);
         return MadeItem{folder, folder};
     },
     standin::kEncodingUTF16, true},
    {"NonAsciiFileInUtf16",
     [](ScratchFolder& scratch) {
         const std::wstring file = scratch.File(kNonAscii + L".txt");
         return MadeItem{file, file};
     },
     standin::kEncodingUTF16},
    {"NonAsciiFileInUtf8",
     [](ScratchFolder& scratch) {
         const std::wstring file = scratch.File(kNonAscii + L".txt");
         return MadeItem{file, file};
     },
     standin::kEncodingUTF8},
    {"NonAsciiFolderInUtf8",
     [](ScratchFolder& scratch) {
         const std::wstring folder = scratch.Folder(L"Ordner \u00e4\u00f6\u00fc \u6587\u4ef6\u5939");
         return MadeItem{folder, folder};
     },
     standin::kEncodingUTF8},
};

class PathFormsTest : public LoadedPluginTest, public ::testing::WithParamInterface<PathForm> {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        item_ = GetParam().make(scratch_);
        if (GetParam().longerThanMaxPath) {
            ASSERT_GT(item_.path.size(), MAX_PATH);
        }
    }
    HostObject HostItem() { return Item(item_.hostPath, GetParam().encoding); }

    ScratchFolder scratch_;
    MadeItem item_;
};

TEST_P(PathFormsTest, GetterFindsTheItem) {
    const FILETIME access = UtcTime(2020, 2, 3, 4, 5, 6);
    ASSERT_TRUE(wintest::SetTimes(item_.path, nullptr, &access, nullptr));
    HostObject value = Adopt(members().callGetter(kAccessDate.getter, HostItem(), 1));
    EXPECT_EQ(Fields(value), "2020-02-03 04:05:06");
}

TEST_P(PathFormsTest, SetterWritesTheItemAndTheGetterReadsItBack) {
    members().callSetter(kModificationDate.setter, HostItem(), 1,
                         host().makeDate(2022, 11, 12, 13, 14, 15, 0.0));
    EXPECT_EQ(Ticks(wintest::TimesOf(item_.path)->write), Ticks(UtcTime(2022, 11, 12, 13, 14, 15)));
    HostObject value = Adopt(members().callGetter(kModificationDate.getter, HostItem(), 1));
    EXPECT_EQ(Fields(value), "2022-11-12 13:14:15");
}

INSTANTIATE_TEST_SUITE_P(Paths, PathFormsTest, ::testing::ValuesIn(kPathForms), case_names::ByName());

class NulInPathTest : public LoadedPluginTest {};

// The host's length counts every unit: a path that holds a NUL is not read as the shorter path before it,
// whichever road its text takes to UTF-16.
TEST_F(NulInPathTest, APathWithANulInsideTheHostsLengthNamesNothing) {
    constexpr char kExchangeFiles[] =
        "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";
    ScratchFolder scratch;
    const std::wstring shorter = scratch.File(L"b", "shorter");
    const std::wstring other = scratch.File(L"other.txt", "other");
    const FILETIME before = UtcTime(2010, 1, 2, 3, 4, 5);
    ASSERT_TRUE(wintest::SetTimes(shorter, nullptr, &before, &before));
    const std::wstring paths[] = {shorter + std::wstring(L"\0.txt", 5), shorter + std::wstring(1, L'\0')};
    for (const std::wstring& path : paths) {
        for (const standin::TextEncoding encoding : {standin::kEncodingUTF16, standin::kEncodingUTF8}) {
            SCOPED_TRACE(std::to_string(path.size()) + " units, encoding " + std::to_string(encoding));
            EXPECT_EQ(Adopt(members().callGetter(kModificationDate.getter, Item(path, encoding), 1)),
                      nullptr);
            members().callSetter(kModificationDate.setter, Item(path, encoding), 1,
                                 host().makeDate(2022, 11, 12, 13, 14, 15, 0.0));
            EXPECT_EQ(members().callFunction(kExchangeFiles, Item(path, encoding), Item(other)), -1);
        }
    }
    EXPECT_EQ(Ticks(wintest::TimesOf(shorter)->write), Ticks(before));
    EXPECT_EQ(wintest::Contents(shorter), std::optional<std::string>("shorter"));
    EXPECT_EQ(wintest::Contents(other), std::optional<std::string>("other"));
}

}  // namespace
