// The table of path edges (support/PathEdgeCases.h) on Linux: the members given paths in Windows form, which
// follow the Windows rules here too, through the POSIX stand-in on the scratch folder's real items.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/ExchangeFiles.h"
#include "files/FolderItemDates.h"
#include "support/CaseNames.h"
#include "support/DebugCapture.h"
#include "support/FileFeatureFixture.h"
#include "support/PathEdgeCases.h"
#include "support/SystemFileTimes.h"

namespace {

using path_edges::Case;

// The system's path of an item named below the scratch folder ('\' between its names).
std::string SystemName(const std::string& name) {
    std::string system = name;
    // A name such as "a\b.txt" becomes "a/b.txt", so in this world a backslash separates names and
    // cannot be a character of one.
    for (char& c : system) {
        if (c == '\\') c = '/';
    }
    return system;
}

// One object is both the gtest fixture and the world that the shared case runner drives: the test
// body hands *this to RunPathEdgeCase, which prepares and inspects items through the PathEdgeWorld
// overrides. Item names arrive relative to the scratch folder with '\' between them, while Get,
// Set and Exchange pass their paths to the plugin members unchanged, because the form of the path
// is what is under test.
class PathEdgesTest : public FileFeatureFixture,
                      public path_edges::PathEdgeWorld,
                      public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        FileFeatureFixture::SetUp();
        char current[PATH_MAX];
        ASSERT_NE(getcwd(current, sizeof current), nullptr);
        started_ = current;
        // A root of at most 199 bytes plus a separator leaves at least 60 units for a name before
        // the whole path reaches 260.
        ASSERT_LT(Root().size(), 200u) << "a scratch folder short enough for names that reach 260 units";
        // Tracing has to be on before the case runs, or TakeTrace would have no lines to return.
        DebugFlag = 1;
    }
    void TearDown() override {
        DebugFlag = 0;
        // The working directory belongs to the whole process, so it goes back to the one saved in
        // SetUp, whether or not the case entered the scratch folder.
        EnterScratchFolder(false);
        FileFeatureFixture::TearDown();
    }

    // --- PathEdgeWorld
    std::string Root() override { return WithBackslashes(folder.path()); }
    std::string NetworkRoot() override { return ""; }
    void MakeFile(const std::string& name, const std::string& contents) override {
        folder.MakeFile(SystemName(name), contents);
    }
    void MakeFolder(const std::string& name) override { folder.MakeFolder(SystemName(name)); }
    std::map<std::string, std::string> Items() override {
        std::map<std::string, std::string> items;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            // Keys are relative and in Windows form, so "one/two.txt" on disk is listed as
            // "one\two.txt".
            const std::string name =
                WithBackslashes(std::filesystem::relative(entry.path(), folder.path()).string());
            if (entry.is_directory()) {
                items[name] = path_edges::kFolder;
            } else {
                // Stream buffer iterators copy each byte, whitespace included, where formatted
                // reading would skip it.
                std::ifstream in(entry.path(), std::ios::binary);
                items[name] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return items;
    }
    void SetWriteTime(const std::string& name, std::int64_t seconds) override {
        const std::string path = folder.PathOf(SystemName(name));
        // The call sets both times, so the present access time is read and passed back, and only
        // the modification time changes.
        SetSystemTimes(path, SystemFileTimesOf(path).access, {seconds, 0});
    }
    std::optional<std::int64_t> WriteTime(const std::string& name) override {
        return SystemFileTimesOf(folder.PathOf(SystemName(name))).modification.seconds;
    }
    void EnterScratchFolder(bool enter) override {
        ASSERT_EQ(chdir(enter ? folder.path().c_str() : started_.c_str()), 0);
    }
    std::optional<std::string> Get(const std::string& path) override {
        void* date = Returned(getModificationDateXKZ(Item(path), 1));
        if (!date) return std::nullopt;
        const auto f = FieldsOf(date);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f[0], f[1], f[2], f[3], f[4], f[5]);
        return std::string(text);
    }
    void Set(const std::string& path, int year, int month, int day, int hour, int minute,
             int second) override {
        setModificationDateXKZ(Item(path), 1,
                               PluginObject(host().makeDate(year, month, day, hour, minute, second, 0.0)));
    }
    std::int32_t Exchange(const std::string& first, const std::string& second) override {
        return ExchangeFilesXKZ(Item(first), Item(second));
    }
    std::vector<std::string> TakeTrace() override {
        std::vector<std::string> lines;
        // The sizeof of the prefix array counts its terminating NUL, hence the 1 taken off; substr
        // would throw on a line shorter than the prefix.
        for (const std::string& line : capture_.lines())
            lines.push_back(line.substr(sizeof kDebugLinePrefix - 1));
        // Emptying the capture makes each call return only the lines written since the one before.
        capture_.clear();
        return lines;
    }

  private:
    std::string started_;
    DebugCapture capture_;
};

TEST_P(PathEdgesTest, TheMemberActsOnTheItemNamedOrOnNone) {
    // The same false goes to RunsHere in CasesHere, so that cases are chosen and run under one
    // setting; change both together.
    path_edges::RunPathEdgeCase(GetParam(), *this, false);
}

std::vector<Case> CasesHere() {
    std::vector<Case> cases;
    // Cases that do not run here are left out before the suite is instantiated, so they do not
    // appear as skipped tests.
    for (const Case& c : path_edges::kCases) {
        if (path_edges::RunsHere(c, false)) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WindowsForm, PathEdgesTest, ::testing::ValuesIn(CasesHere()), case_names::ByName());

}  // namespace
