// The plugin's trace on the real debugger output, through FileTime.dll: nothing while Debugging is off (its
// load state), the lines of a traced call once a program has switched it on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DateMembers.h"
#include "LoadedPlugin.h"
#include "Win32Files.h"
#include "support/win32/DebuggerOutputMonitor.h"

namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class TraceTest : public LoadedPluginTest {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        path_ = scratch_.File(L"traced.txt");
        const FILETIME write = wintest::UtcTime(2021, 3, 4, 5, 6, 7);
        ASSERT_TRUE(wintest::SetTimes(path_, nullptr, nullptr, &write));
    }
    DebuggerOutputMonitor monitor_;
    wintest::ScratchFolder scratch_;
    std::wstring path_;
};

TEST_F(TraceTest, NothingIsWrittenWhileDebuggingIsOff) {
    EXPECT_EQ(members().getBoolean("Debugging"), 0);
    Adopt(members().callGetter(kModificationDate.getter, Item(path_), 1));
    EXPECT_THAT(monitor_.Lines(), IsEmpty());
}

TEST_F(TraceTest, TracedGetterWritesItsStepsToTheDebuggerOutput) {
    members().setBoolean("Debugging", 1);
    EXPECT_EQ(members().getBoolean("Debugging"), 1);
    Adopt(members().callGetter(kModificationDate.getter, Item(path_), 1));

    const std::vector<std::string> lines = monitor_.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "XKZ Debug: getModificationDateXKZ");
    EXPECT_THAT(lines, Contains("XKZ Debug: path " + wintest::Utf8(path_)));
    EXPECT_THAT(lines, Contains(StartsWith("XKZ Debug: FindFirstFile ")));
    EXPECT_THAT(lines, Contains("XKZ Debug: stUTC.wYear 2021"));
    EXPECT_THAT(lines, Contains("XKZ Debug: stUTC.wSecond 7"));
}

}  // namespace
