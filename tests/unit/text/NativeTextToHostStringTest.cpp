// Native text to host strings: the road of each encoding code on every band of host versions, the byte-count
// limits, and the plugin's own UTF-32 to UTF-16 conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "hostapi/TextEncodings.h"
#include "support/CaseNames.h"
#include "support/PluginFixture.h"
#include "text/NativeTextToHostString.h"

namespace {

using namespace std::string_literals;

using case_names::operator<<;  // cases print as their names in test reports

// One input with its encoding code, and the string expected from it on every host band.
struct RoadCase {
    const char* name;
    std::string bytes;
    TextEncoding code;
    TextEncoding builtAs;  // the encoding of the string handed back
    std::string content;   // its bytes
};

// Older hosts build in two steps; hosts before 2013 get UTF-32 from the plugin already as UTF-16.
struct HostBand {
    const char* name;
    // No value means a host without a version, which is treated like the oldest one.
    std::optional<double> version;
    // True from 2012 on, where one call takes both bytes and encoding; before that the encoding is
    // set in a second call.
    bool oneStepBuild;
    bool hostConvertsUTF32;
};

// ASCII bytes in the one-byte encodings are built as ASCII, while UTF-8 keeps its code even for
// "abc". Undeclared text with a high byte stays undeclared; it is not rebuilt as Windows Latin 1
// as in a text view. UTF-16 and UTF-32 end as UTF-8: 3D D8 00 DE are the units 0xD83D and 0xDE00,
// a pair for U+1F600, in UTF-8 F0 9F 98 80.
const RoadCase kRoadCases[] = {
    {"MacRomanAscii", "abc", kTextEncodingMacRoman, kTextEncodingASCII, "abc"},
    {"MacRomanHigh", "ab\x8E", kTextEncodingMacRoman, kTextEncodingMacRoman, "ab\x8E"},
    {"ISOLatin1Ascii", "abc", kTextEncodingISOLatin1, kTextEncodingASCII, "abc"},
    {"ISOLatin1High", "\xE9t\xE9", kTextEncodingISOLatin1, kTextEncodingISOLatin1, "\xE9t\xE9"},
    {"WindowsLatin1Ascii", "abc", kTextEncodingWindowsLatin1, kTextEncodingASCII, "abc"},
    {"WindowsLatin1High", "ab\xE9", kTextEncodingWindowsLatin1, kTextEncodingWindowsLatin1, "ab\xE9"},
    {"UndeclaredAscii", "abc", kTextEncodingUndeclared, kTextEncodingASCII, "abc"},
    {"UndeclaredHigh", "a\xE9", kTextEncodingUndeclared, kTextEncodingUndeclared, "a\xE9"},
    {"AsciiKeepsItsCode", "abc", kTextEncodingASCII, kTextEncodingASCII, "abc"},
    {"Utf8AsciiIsNotDemoted", "abc", kTextEncodingUTF8, kTextEncodingUTF8, "abc"},
    {"Utf8", "\xC3\xA9t\xC3\xA9", kTextEncodingUTF8, kTextEncodingUTF8, "\xC3\xA9t\xC3\xA9"},
    {"Utf16", "a\0\xE9\0"s, kREALTextEncodingUTF16, kTextEncodingUTF8, "a\xC3\xA9"},
    {"Utf16Pair", "\x3D\xD8\x00\xDE"s, kREALTextEncodingUTF16, kTextEncodingUTF8, "\xF0\x9F\x98\x80"},
    {"Utf32", "A\0\0\0\x00\xF6\x01\x00"s, kREALTextEncodingUTF32, kTextEncodingUTF8, "A\xF0\x9F\x98\x80"},
    {"UnknownCodeIsKept", "abc", 0x00000A01, 0x00000A01, "abc"},
};

// 2012.0 and 2013.0 are the first versions on their roads, so a comparison that leaves out the
// edge fails here.
const HostBand kHostBands[] = {
    {"NoVersion", std::nullopt, false, false}, {"Host2011", 2011.04, false, false},
    {"Host2012", 2012.0, true, false},         {"Host2013", 2013.0, true, true},
    {"Host2020", 2020.02, true, true},
};

class NativeTextRoadTest : public PluginFixture,
                           public ::testing::WithParamInterface<std::tuple<RoadCase, HostBand>> {};

// Checks the string handed back first, then from the host's counts which steps led to it; the
// content alone is the same on every band.
TEST_P(NativeTextRoadTest, BuildsWithTheCodeOfItsRoad) {
    const auto& [c, band] = GetParam();
    ReconnectHost(band.version);

    HostString result =
        REALBuildUnicodeString(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()), c.code);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(host().encoding(result), c.builtAs);
    EXPECT_EQ(host().bytes(result), c.content);

    // Strings already given back stay in this list, which is how the temporary can still be
    // examined below.
    const std::vector<void*> made = host().strings();
    if (band.oneStepBuild) {
        EXPECT_EQ(host().calls("REALBuildString"), 0);
        EXPECT_EQ(host().calls("REALSetStringEncoding"), 0);
    } else {
        EXPECT_EQ(host().calls("REALBuildStringWithEncoding"), 0);
        // One call also for UTF-16 and UTF-32: the temporary gets its encoding this way, and the
        // converted string needs no second call.
        EXPECT_EQ(host().calls("REALSetStringEncoding"), 1);
    }
    const bool unicode = c.code == kREALTextEncodingUTF16 || c.code == kREALTextEncodingUTF32;
    if (unicode) {
        // A temporary in UTF-16 (UTF-32 only where the host converts it), converted, then given back.
        ASSERT_EQ(made.size(), 2u);
        // For UTF-32 input the temporary is UTF-16 on Host2012, where the plugin has converted it,
        // and UTF-32 on Host2013.
        const TextEncoding temporary = c.code == kREALTextEncodingUTF32 && band.hostConvertsUTF32
                                           ? kREALTextEncodingUTF32
                                           : kREALTextEncodingUTF16;
        EXPECT_EQ(host().encoding(made[0]), temporary);
        // The temporary must be gone as soon as the function returns, leaving the result as the
        // one string alive.
        EXPECT_FALSE(host().refs(made[0]).alive);
        EXPECT_EQ(host().calls("REALConvertString"), 1);
    } else {
        EXPECT_EQ(made.size(), 1u);
        EXPECT_EQ(host().calls("REALConvertString"), 0);
    }

    const standin::RefCounts refs = host().refs(result);
    EXPECT_EQ(refs.pluginHolds, 1) << "the result's one reference belongs to the caller";
    // Unlocking gives back the caller's reference; without it the string would stay held after the
    // test.
    REALUnlockString(result);
}

// 15 cases on 5 bands make 75 tests.
INSTANTIATE_TEST_SUITE_P(Codes, NativeTextRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kRoadCases), ::testing::ValuesIn(kHostBands)),
                         [](const auto& c) {
                             return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
                         });

// The host builds nothing for a count the plugin refuses; a count it accepts reaches the host unchanged.
struct CountCase {
    const char* name;
    bool nullData;
    // Wider than the 32-bit count the host takes, so that values beyond its range can be given at
    // all.
    std::int64_t count;
    // No value means the host must not be called.
    std::optional<std::int32_t> passedToHost;
};

// The limit has to be checked before the count is narrowed: 0x100000003 cut to 32 bits would be 3
// and look like a good count. 2147483647 is the largest that fits; one more would turn negative
// when cut.
const CountCase kCountCases[] = {
    {"One", false, 1, 1},
    {"Largest", false, 2147483647, 2147483647},
    {"OneTooMany", false, 2147483648LL, std::nullopt},
    {"FarTooMany", false, 0x100000003LL, std::nullopt},
    {"Zero", false, 0, std::nullopt},
    {"Negative", false, -1, std::nullopt},
    {"Lowest", false, INT64_MIN, std::nullopt},
    {"NullData", true, 3, std::nullopt},
};

// Kept outside the fixture because the host service is a plain function pointer and cannot carry
// state.
std::vector<std::int32_t> recordedCounts;

// Records the count and builds nothing, so that no large buffer is needed (UTF-8 text is not scanned).
HostString RecordingBuild(const char*, std::int32_t count, TextEncoding) {
    recordedCounts.push_back(count);
    return nullptr;
}

class ByteCountTest : public PluginFixture, public ::testing::WithParamInterface<CountCase> {};

// Every case yields null, accepted or not, since the recorder builds nothing; the recorded count
// is what tells them apart.
TEST_P(ByteCountTest, OnlyOneTo2147483647BytesAreBuilt) {
    const CountCase& c = GetParam();
    // Shared by all cases of the suite, so counts left by an earlier one must go first.
    recordedCounts.clear();
    // Replaces the one-step service, which the default host version of the fixture uses.
    OverrideService("REALBuildStringWithEncoding", reinterpret_cast<void*>(&RecordingBuild));
    // Holds four bytes only. The case with 2147483647 stays within them because neither the
    // function, for UTF-8, nor the recorder reads the text.
    static const char text[] = "abc";
    EXPECT_EQ(REALBuildUnicodeString(c.nullData ? nullptr : text, c.count, kTextEncodingUTF8), nullptr);
    if (c.passedToHost) {
        EXPECT_EQ(recordedCounts, std::vector<std::int32_t>{*c.passedToHost});
    } else {
        EXPECT_TRUE(recordedCounts.empty());
    }
    EXPECT_TRUE(host().strings().empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, ByteCountTest, ::testing::ValuesIn(kCountCases), case_names::ByName());

struct UTF32Case {
    const char* name;
    std::vector<std::uint32_t> codePoints;
    // The units expected before the terminator.
    std::vector<std::uint16_t> units;
};

// Code points below 0x10000 pass as they are, except 0xD800 to 0xDFFF, which are dropped without a
// replacement; values above 0x10FFFF become 0xFFFD. For 0x10FFFF, less 0x10000 is 0xFFFFF, both
// halves are 0x3FF, hence 0xDBFF and 0xDFFF. A code point of zero is text: it counts as one
// written unit and does not end the input.
const UTF32Case kUTF32Cases[] = {
    {"MixedExample", {0x41, 0x1F600, 0xD800, 0x110000}, {0x0041, 0xD83D, 0xDE00, 0xFFFD}},
    {"Empty", {}, {}},
    {"LastBelowSurrogates", {0xD7FF}, {0xD7FF}},
    {"LoneSurrogatesDropped", {0xD800, 0xDBFF, 0xDC00, 0xDFFF}, {}},
    {"FirstAfterSurrogates", {0xE000, 0xFFFF}, {0xE000, 0xFFFF}},
    {"FirstPair", {0x10000}, {0xD800, 0xDC00}},
    {"LastPair", {0x10FFFF}, {0xDBFF, 0xDFFF}},
    {"AboveTheRange", {0x110000, 0xFFFFFFFF}, {0xFFFD, 0xFFFD}},
    {"Zero", {0}, {0}},
};

class UTF32ToUTF16Test : public PluginFixture, public ::testing::WithParamInterface<UTF32Case> {};

// The count returned leaves out the terminator, so an empty input returns 0 and still writes one
// zero unit.
TEST_P(UTF32ToUTF16Test, WritesUnitsAndOneZero) {
    const UTF32Case& c = GetParam();
    // Room for two units per code point, the terminator and one unit more. The filler 0x5A5A shows
    // whether that last one was touched.
    std::vector<WCHAR> output(2 * c.codePoints.size() + 2, static_cast<WCHAR>(0x5A5A));
    const std::int64_t written =
        UTF32ToUTF16(c.codePoints.data(), static_cast<std::int64_t>(c.codePoints.size()), output.data());
    // Stops on a wrong count, as the reads below rely on it to find the terminator.
    ASSERT_EQ(written, static_cast<std::int64_t>(c.units.size()));
    for (std::size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(output[i], c.units[i]) << "unit " << i;
    EXPECT_EQ(output[c.units.size()], 0) << "terminating zero unit";
    EXPECT_EQ(output[c.units.size() + 1], 0x5A5A) << "nothing written after the terminator";
}

INSTANTIATE_TEST_SUITE_P(Values, UTF32ToUTF16Test, ::testing::ValuesIn(kUTF32Cases), case_names::ByName());

class NativeTextTest : public PluginFixture {};

// Below 2013 the plugin converts by itself and takes whole code points only: 5 / 4 = 1, so the B
// is left out.
TEST_F(NativeTextTest, OlderHostIgnoresTrailingUTF32Bytes) {
    ReconnectHost(2012.5);
    const std::string fiveBytes = "A\0\0\0B"s;
    HostString result = REALBuildUnicodeString(fiveBytes.data(), 5, kREALTextEncodingUTF32);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(host().text(result), "A");
    REALUnlockString(result);
}

TEST_F(NativeTextTest, OlderHostPassesAnEmptyUTF16TextOn) {
    // Fewer than four bytes make no code point; the host still gets the empty UTF-16 text.
    ReconnectHost(2011.04);
    const std::string threeBytes = "ABC";
    HostString result = REALBuildUnicodeString(threeBytes.data(), 3, kREALTextEncodingUTF32);
    // Three bytes pass the count check, so the result is an empty string, whereas a count of 0
    // gives null.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(host().text(result), "");
    REALUnlockString(result);
}

// No length is given, so the text ends at the first zero: of the five bytes in the string two are
// taken.
TEST_F(NativeTextTest, CString2RBTakesTheBytesBeforeTheFirstZero) {
    const std::string text = "ab\0cd"s;
    HostString result = CString2RB(text.c_str(), kTextEncodingUTF8);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(host().bytes(result), "ab");
    REALUnlockString(result);
}

// Empty text is a count of 0, which is not built, so it cannot be told from null text by the
// result.
TEST_F(NativeTextTest, CString2RBOfEmptyOrNullTextIsNull) {
    EXPECT_EQ(CString2RB("", kTextEncodingUTF8), nullptr);
    EXPECT_EQ(CString2RB(nullptr, kTextEncodingUTF8), nullptr);
    EXPECT_EQ(host().calls("REALBuildStringWithEncoding"), 0);
}

// A failed step leaves no temporary behind.
struct FailureCase {
    const char* name;
    double version;
    TextEncoding code;
    const char* failing;
};

// The version selects the road and so the services that can fail on it. At 2012.0 UTF-32 is
// converted by the plugin but built in one step, and the host still turns that UTF-16 temporary
// into UTF-8.
const FailureCase kFailureCases[] = {
    {"NewHostBuild", 2020.02, kTextEncodingWindowsLatin1, "REALBuildStringWithEncoding"},
    {"OldHostBuild", 2011.04, kTextEncodingWindowsLatin1, "REALBuildString"},
    {"NewHostUTF16Build", 2020.02, kREALTextEncodingUTF16, "REALBuildStringWithEncoding"},
    {"NewHostUTF16Convert", 2020.02, kREALTextEncodingUTF16, "REALConvertString"},
    {"OldHostUTF16Build", 2011.04, kREALTextEncodingUTF16, "REALBuildString"},
    {"OldHostUTF16Convert", 2011.04, kREALTextEncodingUTF16, "REALConvertString"},
    {"NewHostUTF32Convert", 2020.02, kREALTextEncodingUTF32, "REALConvertString"},
    {"OldHostUTF32Convert", 2012.0, kREALTextEncodingUTF32, "REALConvertString"},
};

class NativeTextFailureTest : public PluginFixture, public ::testing::WithParamInterface<FailureCase> {};

// Each step of each road fails once; the function must return null and not leave a string held.
TEST_P(NativeTextFailureTest, YieldsNullAndGivesBackTheTemporary) {
    const FailureCase& c = GetParam();
    ReconnectHost(c.version);
    host().failNext(c.failing);
    // Four bytes that suit every code in the cases: one code point in UTF-32, two units in UTF-16,
    // four ASCII bytes in Windows Latin 1.
    const std::string bytes = "A\0\0\0"s;
    EXPECT_EQ(REALBuildUnicodeString(bytes.data(), 4, c.code), nullptr);
    // The failing service must have been reached, and must not be tried a second time.
    EXPECT_EQ(host().calls(c.failing), 1);
    // After a failed conversion the temporary is in this list and must be dead; after a failed
    // build there is no string to look at.
    for (void* made : host().strings()) EXPECT_FALSE(host().refs(made).alive);
}

INSTANTIATE_TEST_SUITE_P(Steps, NativeTextFailureTest, ::testing::ValuesIn(kFailureCases),
                         case_names::ByName());

}  // namespace
