// The trace on the real debugger output: each writer call is one OutputDebugStringA line, prefixed (all but
// the raw writer), with no terminator added.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "diagnostics/DebugLog.h"
#include "support/win32/DebuggerOutputMonitor.h"

using ::testing::ElementsAre;

namespace {

class DebuggerOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { DebugFlag = 1; }
    void TearDown() override { DebugFlag = 0; }
    DebuggerOutputMonitor monitor_;
};

TEST_F(DebuggerOutputTest, EachWriterCallIsOneLine) {
    DebugLogMessage("Rename1");
    DebugLogInt("SHFileOperationW", 183);
    DebugLogWide("f1", L"C:\\Data\\a.txt");
    DebugWriteLine("Error: %s called with wrong parameters: %p %d", "FixMethods", nullptr, 3);
    EXPECT_THAT(monitor_.Lines(), ElementsAre("XKZ Debug: Rename1", "XKZ Debug: SHFileOperationW 183",
                                              "XKZ Debug: f1 C:\\Data\\a.txt",
                                              "Error: FixMethods called with wrong parameters: 00000000 3"));
}

}  // namespace
