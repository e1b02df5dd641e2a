// What the members make of a Windows-form path before any file service sees it: patterns and device names
// refused, paths longer than the shell takes refused for the exchange, trailing separators dropped but a
// root's, and the extended-length form of a whole path. The paths are in Windows form on every target.
#include <gtest/gtest.h>

#include <string>

#include "files/LongPath.h"
#include "files/PathRules.h"
#include "platform/Win32.h"
#include "platform/ZeroedAlloc.h"

namespace {

using Units = std::basic_string<WCHAR>;

// ASCII text as path units.
Units U(const std::string& ascii) {
    // Each byte widens to one unit with no decoding, so only ASCII comes out right; a unit beyond
    // it has to be appended by value, as the superscript case does.
    return Units(ascii.begin(), ascii.end());
}

// Text instead of the enumerator, so that a failed EXPECT_STREQ prints words. A value outside the
// listed enumerators gives "?".
const char* NameOf(PathRefusal refusal) {
    switch (refusal) {
        case PathRefusal::kNone:
            return "none";
        case PathRefusal::kPattern:
            return "pattern";
        case PathRefusal::kDevice:
            return "device";
        case PathRefusal::kTooLongForShell:
            return "too long for the shell";
    }
    return "?";
}

// One expected refusal serves both FileNameRefusal and ShellPathRefusal, so a path in this table
// must stay within kShellPathLimit; a longer one would make the two answers differ.
struct RefusalCase {
    const char* name;
    Units path;
    PathRefusal refusal;
};

TEST(PathRulesTest, PatternsAndDevicesNameNoFile) {
    const WCHAR superscriptTwo = 0x00B2;
    // Patterns count anywhere in the path, devices only in its last name: C:\NUL\a.txt passes,
    // C:\data\NUL does not. The part before the first dot or colon decides, without trailing
    // blanks but with leading ones: "AUX  .txt" is refused as AUX, while " nul" passes.
    const RefusalCase cases[] = {
        {"a plain file", U("C:\\data\\a.txt"), PathRefusal::kNone},
        {"? matching one", U("C:\\data\\g?txt"), PathRefusal::kPattern},
        {"* matching several", U("C:\\data\\*.txt"), PathRefusal::kPattern},
        {"a pattern in a folder's name", U("C:\\d*\\a.txt"), PathRefusal::kPattern},
        {"the old wildcards", U("C:\\data\\a.tx>"), PathRefusal::kPattern},
        {"<", U("C:\\data\\<.txt"), PathRefusal::kPattern},
        {"a quote", U("C:\\data\\\"a\""), PathRefusal::kPattern},
        {"the prefix's own ?", U("\\\\?\\C:\\data\\a.txt"), PathRefusal::kNone},
        {"? after the prefix", U("\\\\?\\C:\\data\\a?.txt"), PathRefusal::kPattern},
        {"NUL", U("C:\\data\\NUL"), PathRefusal::kDevice},
        {"nul with an extension", U("C:\\data\\nul.txt"), PathRefusal::kDevice},
        {"two extensions", U("C:\\data\\PRN.tar.gz"), PathRefusal::kDevice},
        {"CON", U("C:\\data\\CON"), PathRefusal::kDevice},
        {"mixed case", U("C:\\data\\Com1"), PathRefusal::kDevice},
        {"LPT9 with an extension", U("C:\\data\\lpt9.log"), PathRefusal::kDevice},
        {"trailing blanks", U("C:\\data\\AUX  .txt"), PathRefusal::kDevice},
        {"a stream of a device", U("C:\\data\\aux:x"), PathRefusal::kDevice},
        {"a superscript port", U("C:\\data\\COM") + superscriptTwo, PathRefusal::kDevice},
        {"the console", U("C:\\data\\CONOUT$"), PathRefusal::kDevice},
        {"with a trailing separator", U("C:\\data\\NUL\\"), PathRefusal::kDevice},
        {"after a drive", U("C:NUL"), PathRefusal::kDevice},
        {"alone", U("nul"), PathRefusal::kDevice},
        {"after the prefix", U("\\\\?\\C:\\data\\COM1"), PathRefusal::kDevice},
        {"COM0", U("C:\\data\\COM0"), PathRefusal::kNone},
        {"COM10", U("C:\\data\\COM10"), PathRefusal::kNone},
        {"NULL", U("C:\\data\\NULL.txt"), PathRefusal::kNone},
        {"CONSOLE", U("C:\\data\\CONSOLE.txt"), PathRefusal::kNone},
        {"nul inside a name", U("C:\\data\\xnul.txt"), PathRefusal::kNone},
        {"a leading blank", U("C:\\data\\ nul"), PathRefusal::kNone},
        {"a device name as a folder", U("C:\\NUL\\a.txt"), PathRefusal::kNone},
        {"empty", U(""), PathRefusal::kNone},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(NameOf(FileNameRefusal(c.path.c_str())), NameOf(c.refusal));
        EXPECT_STREQ(NameOf(ShellPathRefusal(c.path.c_str())), NameOf(c.refusal));
    }
    // A null path is answered like an empty one: nothing to refuse.
    EXPECT_EQ(FileNameRefusal(nullptr), PathRefusal::kNone);
}

TEST(PathRulesTest, TheShellTakesMaxPathUnitsAtMost) {
    // The drive and its separator take 3 units, so 257 letters bring the path to exactly 260, the
    // last length the shell check accepts.
    const Units atLimit = U("C:\\") + Units(kShellPathLimit - 3, 'a');
    const Units pastLimit = atLimit + U("a");
    // The prefix counts towards the limit: 4 + 260 = 264 units are refused although the path
    // behind the prefix would fit.
    const Units prefixedPastLimit = U("\\\\?\\") + atLimit;
    // Pins the constant itself; the cases above are built from it and would follow a changed limit
    // unnoticed.
    ASSERT_EQ(atLimit.size(), 260u);
    EXPECT_EQ(ShellPathRefusal(atLimit.c_str()), PathRefusal::kNone);
    EXPECT_EQ(ShellPathRefusal(pastLimit.c_str()), PathRefusal::kTooLongForShell);
    EXPECT_EQ(ShellPathRefusal(prefixedPastLimit.c_str()), PathRefusal::kTooLongForShell);
    EXPECT_EQ(FileNameRefusal(pastLimit.c_str()), PathRefusal::kNone) << "the file services take long paths";
    // This path breaks both rules, being 262 units long and holding a wildcard, so it fixes the
    // order of the checks.
    EXPECT_EQ(ShellPathRefusal((pastLimit + U("*")).c_str()), PathRefusal::kPattern) << "a pattern first";

    // Patterns and devices share one code, so the number alone does not tell them apart; only the
    // length refusal has its own.
    EXPECT_EQ(ExchangeCodeOf(PathRefusal::kPattern), 123);
    EXPECT_EQ(ExchangeCodeOf(PathRefusal::kDevice), 123);
    EXPECT_EQ(ExchangeCodeOf(PathRefusal::kTooLongForShell), 206);
}

TEST(PathRulesTest, TrailingSeparatorsAreDroppedButARootsOne) {
    // A drive's root keeps one separator, since C: without it means the current folder of that
    // drive. Text made up of separators only stays whole: "//" is not cut to "/".
    const struct {
        const char* name;
        Units path;
        Units kept;
    } cases[] = {
        {"a backslash", U("C:\\dir\\"), U("C:\\dir")},
        {"a slash", U("C:\\dir/"), U("C:\\dir")},
        {"several", U("C:\\dir\\/\\"), U("C:\\dir")},
        {"none", U("C:\\dir"), U("C:\\dir")},
        {"a drive's root", U("C:\\"), U("C:\\")},
        {"a drive's root, twice", U("C:\\\\"), U("C:\\")},
        {"the root", U("\\"), U("\\")},
        {"separators only", U("//"), U("//")},
        {"with the prefix", U("\\\\?\\C:\\dir\\"), U("\\\\?\\C:\\dir")},
        {"the prefix's root", U("\\\\?\\C:\\"), U("\\\\?\\C:\\")},
        {"the prefix alone", U("\\\\?\\"), U("\\\\?\\")},
        {"empty", U(""), U("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function cuts in place, so it gets a copy and the case stays intact for the
        // comparison. For the empty path, &path[0] is the terminator.
        Units path = c.path;
        // The return value says whether anything was cut, which is so exactly when the two columns
        // differ.
        EXPECT_EQ(DropTrailingSeparators(&path[0]), c.kept != c.path);
        EXPECT_EQ(Units(path.c_str()), c.kept);
    }
    EXPECT_FALSE(DropTrailingSeparators(nullptr));
}

TEST(PathRulesTest, AWholePathTakesTheExtendedLengthFormThatNamesIt) {
    // A network path swaps its two leading separators for the UNC form, and the device namespace
    // swaps its dot for the question mark. An extended path is copied unchanged, and a system path
    // gets the prefix with its slashes left as they are.
    const struct {
        const char* name;
        Units whole;
        Units extended;
    } cases[] = {
        {"a drive's path", U("C:\\data\\a.txt"), U("\\\\?\\C:\\data\\a.txt")},
        {"a network path", U("\\\\server\\share\\a.txt"), U("\\\\?\\UNC\\server\\share\\a.txt")},
        {"the device namespace", U("\\\\.\\C:\\a.txt"), U("\\\\?\\C:\\a.txt")},
        {"already extended", U("\\\\?\\C:\\a.txt"), U("\\\\?\\C:\\a.txt")},
        {"a system path", U("/tmp/a.txt"), U("\\\\?\\/tmp/a.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy belongs to the caller even when the path was already extended, so each round
        // has to give it back.
        WCHAR* copy = ExtendedLengthCopyOfWholePath(c.whole.c_str());
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Units(copy), c.extended);
        // Zero units behind the text: terminated, and a list of paths too.
        for (std::size_t at = c.extended.size(); at < c.extended.size() + 4; ++at) EXPECT_EQ(copy[at], 0);
        ZeroedFree(copy);
    }
}

}  // namespace
