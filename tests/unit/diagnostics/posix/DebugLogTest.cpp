// The trace switch and the line writers, observed through the stand-in's debugger output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "support/DebugCapture.h"

namespace {

// DebugFlag is a global shared by all tests, so it is cleared on both sides of each one. The
// capture is a member and GoogleTest builds a new fixture object per test, so lines do not carry
// over from one test to the next.
class DebugLogTest : public ::testing::Test {
  protected:
    void SetUp() override { DebugFlag = 0; }
    void TearDown() override { DebugFlag = 0; }
    DebugCapture capture;
};

TEST_F(DebugLogTest, DebuggingStartsOffAndReadsBackExactlyOneForAnyTrueByte) {
    EXPECT_EQ(getDebugging(), 0);
    // The values go beyond bit 0: 2 and 0x80 have it clear, so keeping only the lowest bit would
    // give 0, and keeping the byte as it is would give 2 or 128 instead of 1.
    for (std::uint8_t value : {1, 2, 0x80, 0xFF}) {
        setDebugging(value);
        EXPECT_EQ(getDebugging(), 1) << "set with " << int(value);
        // The stored flag itself must be 1, not just the value the getter returns.
        EXPECT_EQ(DebugFlag, 1);
        setDebugging(0);
        EXPECT_EQ(getDebugging(), 0);
    }
}

// The fixture has set DebugFlag to 0, yet each line is expected: these writers put out their text
// whatever the switch says.
TEST_F(DebugLogTest, PrefixedWritersFormatTheirValues) {
    // A list of units needs its closing 0 written out, unlike a string literal.
    const WCHAR path[] = {u'C', u':', u'\\', u'a', 0};
    DebugLogMessage("Rename1");
    DebugLogText("file1", "is nil");
    DebugLogInt("SHFileOperationW", 2);
    DebugLogInt("negative", -7);
    // 0x0A01 is 10 * 256 + 1, so it shows as 2561: the number is written in decimal.
    DebugLogUnsigned("Unknown encoding in REALBuildUnicodeString", 0x00000A01u);
    // Read as signed, this value would show as -1.
    DebugLogUnsigned("max", 0xFFFFFFFFu);
    DebugLogDouble("GMTOffsetHours", 1.5);
    DebugLogDouble("GMTOffsetHours", -5.0);
    DebugLogWide("path", path);
    DebugLogInts6("NewDate", 2021, 3, 4, 5, 6, 7);
    DebugLogInts7("NewDateTime", 2021, 3, 4, 5, 6, 7, 0);
    const std::vector<std::string> expected = {
        "XKZ Debug: Rename1",
        "XKZ Debug: file1 is nil",
        "XKZ Debug: SHFileOperationW 2",
        "XKZ Debug: negative -7",
        "XKZ Debug: Unknown encoding in REALBuildUnicodeString 2561",
        "XKZ Debug: max 4294967295",
        "XKZ Debug: GMTOffsetHours 1.500000",
        "XKZ Debug: GMTOffsetHours -5.000000",
        "XKZ Debug: path C:\\a",
        "XKZ Debug: NewDate 2021, 3, 4, 5, 6, 7",
        "XKZ Debug: NewDateTime 2021, 3, 4, 5, 6, 7, 0",
    };
    // Comparing the whole list also checks the order and that no call wrote an extra line.
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(DebugLogTest, PointerIsRenderedByTheCLibrary) {
    int object = 0;
    char expected[64];
    // The text for %p is left to the C library, and for null it differs between libraries, so the
    // expected line is made with the same library instead of being spelled out.
    std::snprintf(expected, sizeof expected, "XKZ Debug: f1 %p", static_cast<void*>(&object));
    DebugLogPointer("f1", &object);
    DebugLogPointer("f2", nullptr);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], expected);
    std::snprintf(expected, sizeof expected, "XKZ Debug: f2 %p", static_cast<void*>(nullptr));
    EXPECT_EQ(capture.lines()[1], expected);
}

TEST_F(DebugLogTest, RawWriterAddsNoPrefix) {
    DebugWriteLine("Error: %s called with wrong parameters: %p %d", "FixMethods", static_cast<void*>(nullptr),
                   3);
    ASSERT_EQ(capture.lines().size(), 1u);
    // The text for %p in the middle is left unchecked; the last character shows that the argument
    // after it was still read correctly.
    EXPECT_EQ(capture.lines()[0].rfind("Error: FixMethods called with wrong parameters: ", 0), 0u);
    EXPECT_EQ(capture.lines()[0].back(), '3');
}

// The limit covers the whole line, prefix included. "XKZ Debug: " takes 11 characters, so 4084 of
// the 5000 remain in the first line, while the raw writer keeps 4095.
TEST_F(DebugLogTest, LongLinesAreCutTo4095Characters) {
    const std::string message(5000, 'x');
    DebugLogMessage(message.c_str());
    DebugWriteLine("%s", message.c_str());
    DebugLogText("tag", message.c_str());
    ASSERT_EQ(capture.lines().size(), 3u);
    for (const std::string& line : capture.lines()) EXPECT_EQ(line.size(), 4095u);
    EXPECT_EQ(capture.lines()[0].rfind("XKZ Debug: xxx", 0), 0u);
}

TEST_F(DebugLogTest, WideTextIsRenderedAsUTF8AndCutOnACharacterBoundary) {
    // Covers a two-byte letter, a surrogate pair that must become one four-byte character (D83D
    // DE00 is U+1F600), and a lone surrogate, which is shown as the replacement character EF BF
    // BD.
    const WCHAR name[] = {u'M', 0x00FC, u'l', u'l', u' ', 0xD83D, 0xDE00, u' ', 0xD800, 0};
    DebugLogWide("w->pszNewPath", name);
    DebugLogWide("ft", nullptr);
    std::u16string long_text(3000, 0x00E9);  // two UTF-8 bytes each
    DebugLogWide("path", reinterpret_cast<const WCHAR*>(long_text.c_str()));
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0], "XKZ Debug: w->pszNewPath M\xC3\xBCll \xF0\x9F\x98\x80 \xEF\xBF\xBD");
    EXPECT_EQ(capture.lines()[1], "XKZ Debug: ft (null)");
    const std::string& cut = capture.lines()[2];
    EXPECT_LE(cut.size(), 4095u);
    EXPECT_GE(cut.size(), 4094u);
    // The prefix takes 16 bytes and leaves 4079, an odd number. So 2039 letters fit in 4078 bytes
    // and the line ends at 4094, one byte under the limit.
    EXPECT_EQ((cut.size() - std::string("XKZ Debug: path ").size()) % 2, 0u) << "no half character";
}

// A traced name never makes a line of its own: control characters show escaped, everything else as it is
// (backslashes, non-ASCII letters, the bytes of UTF-8 text).
TEST_F(DebugLogTest, ControlCharactersOfTracedNamesAreEscaped) {
    const struct {
        const char* name;
        // A hex escape takes in every hex digit that follows, so the literals are split after \x1F
        // and \x85; otherwise the "b" or "e" behind them would become part of the number.
        std::u16string traced;
        std::string shown;
    } wide[] = {
        {"newline", u"nl\nXKZ Debug: result 0", "nl\\nXKZ Debug: result 0"},
        {"unit separator",
         u"a\x1F"
         u"b",
         "a\\x1Fb"},
        {"tab, carriage return, escape, DEL", u"\t\r\x1B\x7F", "\\t\\r\\x1B\\x7F"},
        {"C1 control",
         u"\x85"
         u"end",
         "\\x85end"},
        {"nothing to escape", u"C:\\caf\u00E9 \U0001F600", "C:\\caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(c.name);
        capture.clear();
        DebugLogWide("path", reinterpret_cast<const WCHAR*>(c.traced.c_str()));
        // A one-element list is the point of the newline row: unescaped, its second half would
        // read as a trace line of its own.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"XKZ Debug: path " + c.shown});
    }
    // The narrow writer works on bytes and leaves those from 0x80 on alone. C2 85 is U+0085 in
    // UTF-8 and passes through here, while the wide writer shows the same character as \x85.
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } narrow[] = {
        {"newline", "nl\nXKZ Debug: result 0", "nl\\nXKZ Debug: result 0"},
        {"unit separator and DEL", "a\x1F\x7F", "a\\x1F\\x7F"},
        {"UTF-8 bytes from 0x80 on", "\xE2\x80\xA6 \xC2\x85", "\xE2\x80\xA6 \xC2\x85"},
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.name);
        capture.clear();
        DebugLogText("name", c.text.c_str());
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"XKZ Debug: name " + c.shown});
    }
}

TEST_F(DebugLogTest, AnEscapedNameIsCutBeforeAnEscapeThatWouldPassTheLine) {
    // Each newline becomes two characters. After the 16 of the prefix, 2039 escapes fit and the
    // line ends at 4094.
    const std::u16string name(3000, u'\n');
    DebugLogWide("path", reinterpret_cast<const WCHAR*>(name.c_str()));
    // Each of these becomes four characters: 1019 escapes take 4076, so the line ends at 4092,
    // which is the lower bound checked below.
    const std::string text(3000, '\x1F');
    DebugLogText("name", text.c_str());
    ASSERT_EQ(capture.lines().size(), 2u);
    for (const std::string& line : capture.lines()) {
        EXPECT_LE(line.size(), 4095u);
        EXPECT_GE(line.size(), 4095u - 3);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\x1F'), std::string::npos);
    }
    EXPECT_EQ(capture.lines()[0].substr(capture.lines()[0].size() - 2), "\\n") << "a whole escape last";
    EXPECT_EQ(capture.lines()[1].substr(capture.lines()[1].size() - 4), "\\x1F");
}

}  // namespace
