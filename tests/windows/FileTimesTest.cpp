// The date members of FolderItem on the real file system, through FileTime.dll as the host loads it: each
// time of files and folders read and written, in UTC, with the item's times checked through Win32 itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"
#include "support/CaseNames.h"

namespace {

using wintest::FieldsOf;
using wintest::ItemTimes;
using wintest::Ticks;
using wintest::TimesOf;
using wintest::UtcTime;

enum class ItemKind { File, Folder };

struct MemberOnItem {
    DateMemberForm member;
    ItemKind kind;
};

std::string NameOf(const ::testing::TestParamInfo<MemberOnItem>& param) {
    return std::string(param.param.member.name) +
           (param.param.kind == ItemKind::File ? "OfFile" : "OfFolder");
}

std::vector<MemberOnItem> EveryMemberOnEveryKind() {
    std::vector<MemberOnItem> rows;
    for (const DateMemberForm& member : kDateMembers) {
        rows.push_back({member, ItemKind::File});
        rows.push_back({member, ItemKind::Folder});
    }
    return rows;
}

// Times the tests give an item before the plugin sees it; each one of its own, with milliseconds that the
// plugin drops.
const FILETIME kCreation = UtcTime(2019, 5, 6, 7, 8, 9);
const FILETIME kAccess = UtcTime(2020, 2, 3, 4, 5, 6);
FILETIME WriteWithMilliseconds() {
    FILETIME time = UtcTime(2021, 3, 4, 5, 6, 7);
    const std::uint64_t ticks = static_cast<std::uint64_t>(Ticks(time)) + 8900000;  // 890 ms
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}
const FILETIME kWrite = WriteWithMilliseconds();

class FileTimesTest : public LoadedPluginTest, public ::testing::WithParamInterface<MemberOnItem> {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        path_ = GetParam().kind == ItemKind::File ? scratch_.File(L"item.txt") : scratch_.Folder(L"item");
        ASSERT_TRUE(wintest::SetTimes(path_, &kCreation, &kAccess, &kWrite));
        before_ = *TimesOf(path_);
        ASSERT_EQ(Ticks(before_.access), Ticks(kAccess));
        ASSERT_EQ(Ticks(before_.write), Ticks(kWrite));
    }

    // A value of the member's kind for the setter; the writer reads only its six fields.
    HostObject NewValue(int year, int month, int day, int hour, int minute, int second) {
        if (!GetParam().member.dateTime) return host().makeDate(year, month, day, hour, minute, second, 0.0);
        return host().makeDateTime(year, month, day, hour, minute, second, 0, host().makeTimeZone(0));
    }

    wintest::ScratchFolder scratch_;
    std::wstring path_;
    ItemTimes before_{};
};

TEST_P(FileTimesTest, GetterReadsTheItemsTimeInUtc) {
    const DateMemberForm& member = GetParam().member;
    HostObject value = Adopt(members().callGetter(member.getter, Item(path_), 1));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(host().className(value), member.dateTime ? "DateTime" : "Date");
    // The creation time is what the file system keeps of it (Wine derives one from the change and write
    // times).
    EXPECT_EQ(Fields(value), FieldsOf(TimeOf(before_, member.time)));
    if (member.dateTime) {
        HostObject zone = host().objectProperty(value, "TimeZone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), 0);
    } else {
        EXPECT_EQ(GMTOffset(value), 0.0);
    }
}

TEST_P(FileTimesTest, SetterWritesOnlyItsOwnTime) {
    const DateMemberForm& member = GetParam().member;
    members().callSetter(member.setter, Item(path_), 1, NewValue(2022, 11, 12, 13, 14, 15));
    const ItemTimes after = *TimesOf(path_);

    const FILETIME wanted = UtcTime(2022, 11, 12, 13, 14, 15);
    EXPECT_EQ(Ticks(after.access), Ticks(member.time == ItemTime::Access ? wanted : before_.access));
    EXPECT_EQ(Ticks(after.write), Ticks(member.time == ItemTime::Write ? wanted : before_.write));
    // Every setter opens with backup semantics, so a folder's creation time is written too; Wine accepts a
    // creation time but keeps none.
    if (!wintest::RunningUnderWine() && member.time == ItemTime::Creation) {
        EXPECT_EQ(Ticks(after.creation), Ticks(wanted));
    }
    if (member.time != ItemTime::Creation) {
        HostObject value = Adopt(members().callGetter(member.getter, Item(path_), 1));
        EXPECT_EQ(Fields(value), "2022-11-12 13:14:15");
    }
}

INSTANTIATE_TEST_SUITE_P(Members, FileTimesTest, ::testing::ValuesIn(EveryMemberOnEveryKind()), NameOf);

// A setter shares write access only, so a file that another handle holds open for reading (sharing reading
// alone) cannot be opened for the write, and its times stay as they were.
class FileOpenElsewhereTest : public LoadedPluginTest,
                              public ::testing::WithParamInterface<DateMemberForm> {};

TEST_P(FileOpenElsewhereTest, SetterLeavesTheTimesAlone) {
    wintest::ScratchFolder scratch;
    const std::wstring path = scratch.File(L"held.txt");
    ASSERT_TRUE(wintest::SetTimes(path, &kCreation, &kAccess, &kWrite));
    const ItemTimes before = *TimesOf(path);
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    const DateMemberForm& member = GetParam();
    HostObject value = member.dateTime
                           ? host().makeDateTime(2022, 11, 12, 13, 14, 15, 0, host().makeTimeZone(0))
                           : host().makeDate(2022, 11, 12, 13, 14, 15, 0.0);
    members().callSetter(member.setter, Item(path), 1, value);
    CloseHandle(reader);

    const ItemTimes after = *TimesOf(path);
    EXPECT_EQ(Ticks(after.creation), Ticks(before.creation));
    EXPECT_EQ(Ticks(after.access), Ticks(before.access));
    EXPECT_EQ(Ticks(after.write), Ticks(before.write));
}

INSTANTIATE_TEST_SUITE_P(Members, FileOpenElsewhereTest, ::testing::ValuesIn(kDateMembers),
                         case_names::ByName());

}  // namespace
