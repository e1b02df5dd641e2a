// The stand-in's GetFullPathNameW: a Windows-form name made whole as Windows makes it (from the current
// folder, both separators, "." and "..", never above the root), the system's own name left to the system,
// and the buffer conventions of the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/Win32.h"
#include "support/ScopedCurrentFolder.h"
#include "support/TemporaryFolder.h"

namespace {

constexpr DWORD kRoom = 1024;

// The whole path of the name, or "error N" when there is none.
std::u16string Whole(const std::u16string& name) {
    WCHAR buffer[kRoom];
    const DWORD length = GetFullPathNameW(name.c_str(), kRoom, buffer, nullptr);
    if (length == 0) return u"error " + WideOf(std::to_string(GetLastError()));
    EXPECT_LT(length, kRoom);
    EXPECT_EQ(buffer[length], 0) << "terminated";
    return std::u16string(buffer, length);
}

TEST(Win32FullPathNameTest, AWindowsFormNameIsMadeWholeAsWindowsDoes) {
    const TemporaryFolder folder;
    const ScopedCurrentFolder current(folder.path());
    const std::u16string here = WideOf(folder.path());
    const std::u16string parent = here.substr(0, here.rfind(u'/'));
    const struct {
        const char* name;
        std::u16string path;
        std::u16string whole;
    } cases[] = {
        {"relative", u"a\\b.txt", here + u"/a/b.txt"},
        {"relative with a drive, an ordinary name here", u"C:\\a", here + u"/C:/a"},
        {"both separators, . and ..", u"a/b\\..\\.\\c", here + u"/a/c"},
        {"the current folder", u".", here},
        {"its parent", u"..", parent},
        {"from the root", u"\\x\\y", u"/x/y"},
        {"never above the root", u"\\..\\..\\x", u"/x"},
        {"runs of separators, a trailing one kept", u"\\x\\\\\\y/", u"/x/y/"},
        {"a network path, from the root", u"\\\\server\\share\\a\\..\\b", u"/server/share/b"},
        {"the system's own, as it is", u"/a/./b/../c//d", u"/a/./b/../c//d"},
        {"with the extended-length prefix, as it is", u"\\\\?\\C:\\x\\..\\y", u"\\\\?\\C:\\x\\..\\y"},
        {"the system's own with the prefix", u"\\\\?\\/tmp/./x", u"\\\\?\\/tmp/./x"},
        {"empty", u"", u"error 123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Whole(c.path), c.whole);
    }
}

// The current folder is the system's path: a backslash in one of its names is a character of that name.
TEST(Win32FullPathNameTest, TheCurrentFolderKeepsItsOwnNames) {
    const TemporaryFolder folder;
    const std::string inner = folder.MakeFolder("x\\y");
    const ScopedCurrentFolder current(inner);
    EXPECT_EQ(Whole(u"z"), WideOf(inner) + u"/z");
    EXPECT_EQ(Whole(u".."), WideOf(folder.path()));
}

TEST(Win32FullPathNameTest, ACurrentFolderThatIsNoUtf8HasNoWholePath) {
    const TemporaryFolder folder;
    const ScopedCurrentFolder current(folder.MakeFolder("\xFF"));
    EXPECT_EQ(Whole(u"a"), u"error 123");
    EXPECT_EQ(Whole(u"/a"), u"/a") << "the system's own needs no current folder";
}

TEST(Win32FullPathNameTest, TheBufferTheLengthAndTheLastName) {
    const std::u16string name = u"\\dir\\file.txt";  // whole: /dir/file.txt, 13 units
    EXPECT_EQ(GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), 14u) << "the units needed, terminator too";

    WCHAR buffer[14];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetFullPathNameW(name.c_str(), 13, buffer, nullptr), 14u) << "no room for the terminator";
    EXPECT_EQ(buffer[0], u'#') << "nothing written";

    LPWSTR lastName = nullptr;
    EXPECT_EQ(GetFullPathNameW(name.c_str(), 14, buffer, &lastName), 13u);
    EXPECT_EQ(std::u16string(buffer), u"/dir/file.txt");
    EXPECT_EQ(lastName, buffer + 5);
    EXPECT_EQ(GetFullPathNameW(u"\\dir\\", 14, buffer, &lastName), 5u);
    EXPECT_EQ(lastName, nullptr) << "a path ending in a separator has no last name";
    EXPECT_EQ(GetFullPathNameW(u"\\\\?\\C:\\a\\b", 14, buffer, &lastName), 10u);
    EXPECT_EQ(lastName, buffer + 9) << "a Windows-form name given back separates at '\\'";

    SetLastError(0);
    EXPECT_EQ(GetFullPathNameW(nullptr, 14, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
