// The table of path edges (support/PathEdgeCases.h) on the real Win32 services, through FileTime.dll: the
// file search and the shell take patterns, a device name opens the device, and past MAX_PATH only the
// extended-length form of a whole path is read as the path it stands for. The network rows reach the scratch
// folder through the administrative share \\localhost\C$ (under Wine, scripts/wine-session-start makes it).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"
#include "support/PathEdgeCases.h"
#include "support/win32/DebuggerOutputMonitor.h"

namespace {

using path_edges::Case;
using wintest::Utf8;
using wintest::Wide;

// The declaration text is the key by which the exchange function is called on the loaded plugin.
constexpr char kExchangeFiles[] = "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";
// TakeTrace cuts this off the front of a line, so that lines are handed on without it.
constexpr char kTracePrefix[] = "XKZ Debug: ";
constexpr std::int64_t kTicksPerSecond = 10000000;
// A FILETIME counts 100 ns ticks from 1601, the cases count seconds from 1970: 11644473600 seconds
// lie between the two, times kTicksPerSecond.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;

// One object is both the test with the plugin loaded and the world a case acts on: RunPathEdgeCase
// gets it as a PathEdgeWorld. Files are made, listed and dated through Win32 directly, while Get,
// Set and Exchange go through the plugin, so the one checks the other.
class PathEdgesTest : public LoadedPluginTest,
                      public path_edges::PathEdgeWorld,
                      public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        // The directory is noted before a case can enter the scratch folder, since
        // EnterScratchFolder(false) has to lead back to it.
        wchar_t current[MAX_PATH];
        ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
        started_ = current;
        // A root of 199 units and a backslash leave 60 units for a name that brings the path to
        // 260.
        ASSERT_LT(scratch_.path().size(), 200u) << "a scratch folder short enough for names that reach 260";
        // Without this the plugin writes no trace, and TakeTrace would have nothing to give.
        members().setBoolean("Debugging", 1);
    }
    // The process must leave the scratch folder before scratch_ is destroyed: Windows does not
    // remove a folder that is a process's current directory.
    void TearDown() override {
        EnterScratchFolder(false);
        LoadedPluginTest::TearDown();
    }

    std::wstring PathOf(const std::string& name) { return scratch_.path() + L"\\" + Wide(name); }

    // --- PathEdgeWorld
    std::string Root() override { return Utf8(scratch_.path()); }
    // C:\Temp\x becomes \\localhost\C$\Temp\x: the drive letter, a dollar sign, then the rest from
    // the backslash after the colon. The result is empty when the root has no drive letter or the
    // share cannot be reached.
    std::string NetworkRoot() override {
        const std::wstring& root = scratch_.path();
        if (root.size() < 3 || root[1] != L':') return "";
        const std::wstring share = L"\\\\localhost\\" + root.substr(0, 1) + L"$" + root.substr(2);
        return GetFileAttributesW(share.c_str()) != INVALID_FILE_ATTRIBUTES ? Utf8(share) : "";
    }
    // The name must be new and its parent folders made before, or ScratchFolder::File throws.
    void MakeFile(const std::string& name, const std::string& contents) override {
        scratch_.File(Wide(name), contents);
    }
    void MakeFolder(const std::string& name) override { scratch_.Folder(Wide(name)); }
    std::map<std::string, std::string> Items() override {
        std::map<std::string, std::string> items;
        AddItems(L"", items);
        return items;
    }
    void SetWriteTime(const std::string& name, std::int64_t seconds) override {
        // Second 1 of 1970 gives 116444736010000000 ticks; the first cast below keeps the low 32
        // bits, the shift brings down the high ones.
        const std::int64_t ticks = seconds * kTicksPerSecond + kTicksFrom1601To1970;
        const FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(wintest::SetTimes(PathOf(name), nullptr, nullptr, &time)) << name;
    }
    std::optional<std::int64_t> WriteTime(const std::string& name) override {
        const std::optional<wintest::ItemTimes> times = wintest::TimesOf(PathOf(name));
        if (!times) return std::nullopt;
        // The division drops the part of a second, so a time written by SetWriteTime comes back as
        // the same number.
        return (wintest::Ticks(times->write) - kTicksFrom1601To1970) / kTicksPerSecond;
    }
    void EnterScratchFolder(bool enter) override {
        ASSERT_TRUE(SetCurrentDirectoryW(enter ? scratch_.path().c_str() : started_.c_str()));
    }
    // No date object from the getter becomes nullopt, which keeps "no item" apart from a date that
    // was read.
    std::optional<std::string> Get(const std::string& path) override {
        HostObject date = Adopt(members().callGetter(kModificationDate.getter, Item(Wide(path)), 1));
        if (!date) return std::nullopt;
        return Fields(date);
    }
    void Set(const std::string& path, int year, int month, int day, int hour, int minute,
             int second) override {
        // The offset of 0.0 hours makes the fields UTC, whatever the machine's zone.
        members().callSetter(kModificationDate.setter, Item(Wide(path)), 1,
                             host().makeDate(year, month, day, hour, minute, second, 0.0));
    }
    std::int32_t Exchange(const std::string& first, const std::string& second) override {
        return members().callFunction(kExchangeFiles, Item(Wide(first)), Item(Wide(second)));
    }
    // Gives the lines that came since the last call: the monitor hands out its whole list each
    // time, and taken_ marks how far it has been read. A line without the plugin's prefix is kept
    // whole.
    std::vector<std::string> TakeTrace() override {
        const std::vector<std::string> all = monitor_.Lines();
        std::vector<std::string> lines;
        for (std::size_t at = taken_; at < all.size(); ++at) {
            const std::string& line = all[at];
            // The size of the array counts the closing NUL, hence the minus one: 11 characters are
            // cut.
            lines.push_back(line.rfind(kTracePrefix, 0) == 0 ? line.substr(sizeof kTracePrefix - 1) : line);
        }
        taken_ = all.size();
        return lines;
    }

  private:
    // The items below the folder (relative, '\' between names) with their contents.
    void AddItems(const std::wstring& relative, std::map<std::string, std::string>& items) {
        // PathOf takes UTF-8, so the relative name is converted here and back again there.
        const std::wstring folder = relative.empty() ? scratch_.path() : PathOf(Utf8(relative));
        WIN32_FIND_DATAW entry;
        // The extended-length form lists folders past MAX_PATH too, and takes odd names such as
        // one with a trailing dot as they stand.
        const HANDLE search = FindFirstFileW((wintest::ExtendedLength(folder) + L"\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = entry.cFileName;
            // Following these two entries would lead back into the same folder or its parent
            // without end.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = relative.empty() ? name : relative + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A folder has no contents, so a marker stands in their place; its own items
                // follow under keys such as a\b.
                items[Utf8(child)] = path_edges::kFolder;
                AddItems(child, items);
            } else {
                // A file that cannot be opened still appears in the map, so that it is not
                // mistaken for a missing one.
                items[Utf8(child)] = wintest::Contents(PathOf(Utf8(child))).value_or("(unreadable)");
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }

    DebuggerOutputMonitor monitor_;
    // Number of the monitor's lines already handed out by TakeTrace.
    std::size_t taken_ = 0;
    wintest::ScratchFolder scratch_;
    // Current directory of the process as SetUp found it.
    std::wstring started_;
};

TEST_P(PathEdgesTest, TheMemberActsOnTheItemNamedOrOnNone) {
    path_edges::RunPathEdgeCase(GetParam(), *this, true);
}

INSTANTIATE_TEST_SUITE_P(Win32, PathEdgesTest, ::testing::ValuesIn(path_edges::kCases), case_names::ByName());

}  // namespace
