// Host strings to UTF-16: the road of each encoding on older and newer hosts, byte order and marks, odd and
// unterminated host data, the rebuild of text with no declared encoding, and the owned copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "support/CaseNames.h"
#include "support/PluginFixture.h"
#include "text/HostTextView.h"

namespace {

using namespace std::string_literals;
using Units = std::vector<std::uint16_t>;

using case_names::operator<<;  // cases print as their names in test reports

// Takes exactly length units, without stopping at a zero, so a text cut short or carrying an extra
// unit compares as unequal. The pointer has to be valid for length units, which is why the caller
// checks it for null first.
Units UnitsOf(const WCHAR* data, std::int32_t length) {
    return Units(data, data + length);
}

// One host version and the conversion service expected there.
struct VersionBand {
    const char* name;
    double version;
    bool stringData;  // PluginGetStringData; older hosts convert with REALConvertString
};

// 2012.0 is the edge itself: the first band that must already use PluginGetStringData, while
// 2011.04 must still use REALConvertString.
const VersionBand kBands[] = {
    {"Host2011", 2011.04, false}, {"Host2012", 2012.0, true}, {"Host2020", 2020.02, true}};

struct ViewCase {
    const char* name;
    TextEncoding encoding;
    // A std::string built with the s suffix where the data hold zero bytes; a plain literal would
    // end at the first one.
    std::string bytes;
    Units units;
    // Whether exactly one conversion call to the host is expected. It is false where the plugin
    // can widen the bytes itself, which it does for ASCII bytes in the one-byte encodings and
    // UTF-8.
    bool hostConverts;
};

// Pairs of ASCII and high bytes show where each encoding changes from widening to the host. UTF-16
// and UTF-32 go to the host whatever they hold. In Utf32 the bytes 00 F6 01 00 are 0x1F600; less
// 0x10000 that is 0xF600, whose upper ten bits 0x3D give 0xD83D and whose lower ten bits 0x200
// give 0xDE00. The unknown code still costs one host call, yet ends in empty text.
const ViewCase kViewCases[] = {
    {"Utf8Ascii", kTextEncodingUTF8, "abc", {'a', 'b', 'c'}, false},
    {"Utf8Accent", kTextEncodingUTF8, "a\xC3\xA9", {'a', 0xE9}, true},
    {"Utf8Empty", kTextEncodingUTF8, "", {}, false},
    {"MacRomanAscii", kTextEncodingMacRoman, "abc", {'a', 'b', 'c'}, false},
    {"MacRomanHigh", kTextEncodingMacRoman, "\x8E", {0xE9}, true},
    {"ISOLatin1Ascii", kTextEncodingISOLatin1, "abc", {'a', 'b', 'c'}, false},
    {"ISOLatin1High", kTextEncodingISOLatin1, "\xE9", {0xE9}, true},
    {"WindowsLatin1Ascii", kTextEncodingWindowsLatin1, "abc", {'a', 'b', 'c'}, false},
    {"WindowsLatin1Euro", kTextEncodingWindowsLatin1, "\x80", {0x20AC}, true},
    {"AsciiAscii", kTextEncodingASCII, "a~\x7F", {'a', '~', 0x7F}, false},
    {"UndeclaredAscii", kTextEncodingUndeclared, "abc", {'a', 'b', 'c'}, false},
    {"UndeclaredHigh", kTextEncodingUndeclared, "\xE9", {0xE9}, true},
    {"UndeclaredEuro", kTextEncodingUndeclared, "1\x80", {'1', 0x20AC}, true},
    {"Utf16EvenWhenAscii", kREALTextEncodingUTF16, "a\0b\0"s, {'a', 'b'}, true},
    {"Utf32", kREALTextEncodingUTF32, "a\0\0\0\x00\xF6\x01\x00"s, {'a', 0xD83D, 0xDE00}, true},
    {"UnknownCodeGoesToTheHost", 0x00000A01, "abc", {}, true},  // which cannot convert it
};

class HostTextViewRoadTest : public PluginFixture,
                             public ::testing::WithParamInterface<std::tuple<ViewCase, VersionBand>> {};

// Follows one view from Attach to Release and counts the host calls on the way, so that a right
// text reached by the wrong road also fails.
TEST_P(HostTextViewRoadTest, YieldsTheUnitsOnTheRoadOfTheEncoding) {
    const auto& [c, band] = GetParam();
    ReconnectHost(band.version);
    void* string = host().makeRawString(c.bytes, c.encoding);

    HostTextView view;
    view.Attach(PluginString(string));
    const WCHAR* data = view.UTF16Data();
    const std::int32_t length = view.UTF16Length();
    // Stops here on null, because the next lines read through the pointer. Empty text and the
    // unknown code must yield a readable pointer too.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(UnitsOf(data, length), c.units);
    EXPECT_EQ(data[length], 0) << "terminated";

    // The two services are added up because the version decides which one is used; the sum shows
    // that no conversion happens twice or on both roads.
    const int conversions = host().calls("PluginGetStringData") + host().calls("REALConvertString");
    EXPECT_EQ(conversions, c.hostConverts ? 1 : 0);
    if (c.hostConverts) {
        // With the sum already known to be 1, this also proves that the service of the other band
        // was not called.
        EXPECT_EQ(host().calls(band.stringData ? "PluginGetStringData" : "REALConvertString"), 1);
    }

    // Computed once.
    EXPECT_EQ(view.UTF16Data(), data);
    EXPECT_EQ(view.UTF16Length(), length);
    // Asking again must answer from what the view keeps: same pointer, same length and no further
    // call to the host.
    EXPECT_EQ(host().calls("PluginGetStringData") + host().calls("REALConvertString"), conversions);

    // Released by hand before the counts are read, since the hold on the string and the string
    // data are given back at this point.
    view.Release();
    EXPECT_EQ(host().refs(string).pluginHolds, 0);
    // String data are handed back only where they were obtained: Utf8Accent gives 1 on Host2012
    // and 0 on Host2011, which has no such service. The unknown code gives 0 on every band,
    // because its conversion yields nothing to dispose of.
    EXPECT_EQ(host().calls("PluginDisposeStringData"),
              band.stringData && c.hostConverts && !c.units.empty() ? 1 : 0);
    EXPECT_EQ(view.UTF16Length(), 0) << "a released view is empty";
    host().release(string);
}

// 16 cases on 3 bands make 48 tests.
INSTANTIATE_TEST_SUITE_P(Encodings, HostTextViewRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kViewCases), ::testing::ValuesIn(kBands)),
                         [](const auto& c) {
                             // Both names are joined, as in Utf8Accent_Host2012, because
                             // GoogleTest wants each parameter name to be unique within the suite.
                             return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
                         });

struct ByteOrderCase {
    const char* name;
    std::string bytes;  // UTF-16 host data as stored
    Units units;
};

// The marks stand in a literal of their own before "A" because A is a hex digit and would be drawn
// into the escape \xFE. In SwappedThroughout the units are read as 0xFFFE, 0x4100 and 0x4200;
// exchanged they are the mark, which is dropped, then 0x41 and 0x42. Without a mark 00 41 stays
// 0x4100. A mark is kept once text has come before it. OddLength has 3 bytes, so one whole unit,
// and the last byte is ignored.
const ByteOrderCase kByteOrderCases[] = {
    {"Plain", "A\0B\0"s, {'A', 'B'}},
    {"Empty", "", {}},
    {"MarkDropped",
     "\xFF\xFE"
     "A\0"s,
     {'A'}},
    {"SwappedThroughout", "\xFE\xFF\0A\0B"s, {'A', 'B'}},
    {"SwappedNonAscii", "\xFE\xFF\x20\xAC\x00\xE9"s, {0x20AC, 0xE9}},
    {"MarkThenSwappedMark",
     "\xFF\xFE\xFE\xFF"
     "A\0"s,
     {'A'}},
    {"OnlyMark", "\xFF\xFE", {}},
    {"OnlySwappedMark", "\xFE\xFF", {}},
    {"NoMarkIsNotSwapped", "\0A"s, {0x4100}},
    {"MarkLaterIsKept", "A\0\xFF\xFE"s, {'A', 0xFEFF}},
    {"OddLength", "A\0B"s, {'A'}},
    {"OneByte", "A", {}},
};

// Whether the host's data end in a zero unit, independent of their content.
struct Shape {
    const char* name;
    bool zeroTerminated;
};

const Shape kShapes[] = {{"Terminated", true}, {"Unterminated", false}};

class HostTextViewByteOrderTest
    : public PluginFixture,
      public ::testing::WithParamInterface<std::tuple<ByteOrderCase, Shape, VersionBand>> {};

// Runs each byte order on both shapes and on the three bands, 12 x 2 x 3 = 72 tests, since
// dropping a mark, exchanging bytes and adding a terminator can meet in one string.
TEST_P(HostTextViewByteOrderTest, UnitsAreNativeTerminatedAndWithoutMark) {
    const auto& [c, shape, band] = GetParam();
    ReconnectHost(band.version);
    void* string =
        host().makeRawString(c.bytes, kREALTextEncodingUTF16, standin::StringShape{shape.zeroTerminated});
    {
        // Release is not called here: the inner scope ends the view, so its destructor has to give
        // the string back.
        HostTextView view;
        view.Attach(PluginString(string));
        const WCHAR* data = view.UTF16Data();
        const std::int32_t length = view.UTF16Length();
        EXPECT_EQ(UnitsOf(data, length), c.units);
        // For unterminated host data this zero cannot come from the host, so the view must have
        // put the units into memory of its own.
        EXPECT_EQ(data[length], 0) << "the units handed out are terminated";
    }  // released by its end
    EXPECT_EQ(host().refs(string).pluginHolds, 0);
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Data, HostTextViewByteOrderTest,
                         ::testing::Combine(::testing::ValuesIn(kByteOrderCases),
                                            ::testing::ValuesIn(kShapes), ::testing::ValuesIn(kBands)),
                         [](const auto& c) {
                             return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name +
                                    "_" + std::get<2>(c.param).name;
                         });

// Text with no declared encoding and a byte above 0x7F is rebuilt as Windows Latin 1 and the original given
// back at once, whether or not the rebuild succeeds.
struct RebuildCase {
    const char* name;
    double version;
    // The service has to fit the version, as 2012 and later build in one call and older hosts with
    // REALBuildString; otherwise the call count below would be 0.
    const char* buildService;
    bool rebuildFails;
};

const RebuildCase kRebuildCases[] = {
    {"NewHost", 2020.02, "REALBuildStringWithEncoding", false},
    {"OldHost", 2011.04, "REALBuildString", false},
    {"NewHostRebuildFails", 2020.02, "REALBuildStringWithEncoding", true},
    {"OldHostRebuildFails", 2011.04, "REALBuildString", true},
};

class HostTextViewRebuildTest : public PluginFixture, public ::testing::WithParamInterface<RebuildCase> {};

// The byte 0xE9 is what sets off the rebuild; plain ASCII text with no declared encoding would
// keep its original string.
TEST_P(HostTextViewRebuildTest, OriginalIsGivenBackAtAttach) {
    const RebuildCase& c = GetParam();
    ReconnectHost(c.version);
    void* original = host().makeRawString("caf\xE9", kTextEncodingUndeclared);
    // Set before Attach, because the rebuild happens there and not when the units are first asked
    // for.
    if (c.rebuildFails) host().failNext(c.buildService);

    HostTextView view;
    view.Attach(PluginString(original));
    EXPECT_EQ(host().calls(c.buildService), 1);
    // Checked before any units are read, which shows that the view does not hold on to the
    // original until Release.
    EXPECT_EQ(host().refs(original).pluginHolds, 0) << "the original is given back right away";

    // The list is in the order of making, so the original is at index 0 and a rebuilt string at
    // index 1.
    const std::vector<void*> made = host().strings();
    if (c.rebuildFails) {
        EXPECT_EQ(made.size(), 1u) << "only the original";
        EXPECT_EQ(view.UTF16Length(), 0);
        // Even with no string behind it the view hands out a pointer to a zero unit, never null.
        EXPECT_EQ(view.UTF16Data()[0], 0);
        // After a failed rebuild the view has no string left, so there is nothing it could ask the
        // host to convert.
        EXPECT_EQ(host().calls("PluginGetStringData") + host().calls("REALConvertString"), 0);
    } else {
        ASSERT_EQ(made.size(), 2u);
        void* rebuilt = made[1];
        EXPECT_EQ(host().encoding(rebuilt), kTextEncodingWindowsLatin1);
        EXPECT_EQ(host().bytes(rebuilt), "caf\xE9");
        EXPECT_EQ(host().refs(rebuilt).pluginHolds, 1) << "held by the view";
        EXPECT_EQ(UnitsOf(view.UTF16Data(), view.UTF16Length()), (Units{'c', 'a', 'f', 0xE9}));
        view.Release();
        // The view had the one reference to the rebuilt string, so releasing the view must end the
        // string as well.
        EXPECT_FALSE(host().refs(rebuilt).alive);
    }
    host().release(original);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTextViewRebuildTest, ::testing::ValuesIn(kRebuildCases),
                         case_names::ByName());

struct HostFailureCase {
    const char* name;
    double version;
    // The service made to fail must be the one the view uses at this version, or the failure would
    // never be met.
    const char* failing;
};

const HostFailureCase kHostFailureCases[] = {
    {"NoStringData", 2020.02, "PluginGetStringData"},
    {"NoConvertedString", 2011.04, "REALConvertString"},
};

class HostTextViewHostFailureTest : public PluginFixture,
                                    public ::testing::WithParamInterface<HostFailureCase> {};

// A host that cannot convert leaves the view empty but usable, with no conversion result to give
// back.
TEST_P(HostTextViewHostFailureTest, EndsInEmptyText) {
    const HostFailureCase& c = GetParam();
    ReconnectHost(c.version);
    // The accent matters: ASCII text would be widened by the plugin and the failing service would
    // not be called at all.
    void* string = host().makeString("caf\xC3\xA9", kTextEncodingUTF8);
    host().failNext(c.failing);
    HostTextView view;
    view.Attach(PluginString(string));
    EXPECT_EQ(view.UTF16Length(), 0);
    EXPECT_EQ(view.UTF16Data()[0], 0);
    // Length and data were both asked for, yet there is one call: the failure is remembered like a
    // result and not tried again.
    EXPECT_EQ(host().calls(c.failing), 1);
    view.Release();
    EXPECT_EQ(host().calls("PluginDisposeStringData"), 0) << "nothing to hand back";
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTextViewHostFailureTest, ::testing::ValuesIn(kHostFailureCases),
                         case_names::ByName());

class HostTextViewTest : public PluginFixture {};

TEST_F(HostTextViewTest, NullStringLeavesAnEmptyViewWithoutAskingTheHost) {
    HostTextView view;
    view.Attach(nullptr);
    EXPECT_EQ(view.UTF16Length(), 0);
    ASSERT_NE(view.UTF16Data(), nullptr);
    EXPECT_EQ(view.UTF16Data()[0], 0);
    view.Release();
    EXPECT_EQ(host().calls("REALLockString") + host().calls("REALGetStringEncoding"), 0);
    // Null in gives null out, unlike an empty string, for which a block of zero units is returned.
    EXPECT_EQ(HostStringToUTF16(nullptr), nullptr);
}

// The first text needs a conversion by the host, so the view holds both the string and its string
// data when the second Attach comes.
TEST_F(HostTextViewTest, AttachingAgainGivesBackWhatTheViewHeld) {
    void* first = host().makeString("\xC3\xA9", kTextEncodingUTF8);
    void* second = host().makeString("b", kTextEncodingUTF8);
    HostTextView view;
    view.Attach(PluginString(first));
    EXPECT_EQ(UnitsOf(view.UTF16Data(), view.UTF16Length()), Units{0xE9});
    view.Attach(PluginString(second));
    EXPECT_EQ(host().refs(first).pluginHolds, 0);
    // The single disposal belongs to the first string; the second is plain ASCII and gets no
    // string data.
    EXPECT_EQ(host().calls("PluginDisposeStringData"), 1);
    // Shows that units computed for the first string are forgotten on Attach and not handed out
    // for the second.
    EXPECT_EQ(UnitsOf(view.UTF16Data(), view.UTF16Length()), Units{'b'});
    view.Release();
    host().release(first);
    host().release(second);
}

// 0x7F is the last byte that counts as ASCII and 0x80 the first that does not. Control bytes such
// as 0x01 pass, and so do empty and null strings, having no byte that could fail.
TEST_F(HostTextViewTest, IsAsciiOnlyLooksAtEveryByte) {
    void* ascii = host().makeRawString("a\x01\x7F", kTextEncodingWindowsLatin1);
    void* high = host().makeRawString("abc\x80", kTextEncodingWindowsLatin1);
    void* empty = host().makeRawString("", kTextEncodingWindowsLatin1);
    EXPECT_TRUE(IsAsciiOnly(PluginString(ascii)));
    EXPECT_FALSE(IsAsciiOnly(PluginString(high)));
    EXPECT_TRUE(IsAsciiOnly(PluginString(empty)));
    EXPECT_TRUE(IsAsciiOnly(nullptr));
    for (void* string : {ascii, high, empty}) {
        // One lock and one unlock for every string, also when the scan ends early at a high byte.
        EXPECT_EQ(host().refs(string).locks, 1);
        EXPECT_EQ(host().refs(string).unlocks, 1);
        host().release(string);
    }
}

// The scan goes by blocks of bytes: a high byte is found in every block and in the tail after the last one.
TEST_F(HostTextViewTest, IsAsciiOnlyFindsAHighByteAtEveryPlaceOfALongText) {
    // Lengths at and next to multiples of 16, so that texts with and without a tail are scanned;
    // 47 is 32 and a tail of 15.
    for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 47u}) {
        void* ascii = host().makeRawString(std::string(length, 'a'), kTextEncodingWindowsLatin1);
        EXPECT_TRUE(IsAsciiOnly(PluginString(ascii))) << length;
        host().release(ascii);
        for (std::size_t at = 0; at < length; ++at) {
            // Filled with 0x7F, the highest byte allowed, so that the neighbours of 0x80 cannot
            // set off the answer unless the limit is off by one.
            std::string bytes(length, '\x7F');
            bytes[at] = '\x80';
            void* high = host().makeRawString(bytes, kTextEncodingWindowsLatin1);
            EXPECT_FALSE(IsAsciiOnly(PluginString(high))) << "length " << length << ", high byte at " << at;
            host().release(high);
        }
    }
}

// The same scan serves the text with no declared encoding: it is rebuilt exactly when one of its bytes, in
// any block or in the tail, is above 0x7F.
TEST_F(HostTextViewTest, UndeclaredTextIsRebuiltForAHighByteAtEveryPlaceOfALongText) {
    // Returns how many rebuilds one Attach causes. The call counter keeps growing through the
    // test, hence the difference.
    auto rebuilds = [this](const std::string& bytes) {
        void* string = host().makeRawString(bytes, kTextEncodingUndeclared);
        const auto before = host().calls("REALBuildStringWithEncoding");
        HostTextView view;
        view.Attach(PluginString(string));
        view.Release();
        host().release(string);
        return host().calls("REALBuildStringWithEncoding") - before;
    };
    for (std::size_t length : {15u, 16u, 17u, 32u, 47u}) {
        // With nothing above 0x7F the original string is used as it is.
        EXPECT_EQ(rebuilds(std::string(length, '\x7F')), 0) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string bytes(length, '\x7F');
            bytes[at] = '\x80';
            EXPECT_EQ(rebuilds(bytes), 1) << "length " << length << ", high byte at " << at;
        }
    }
}

// The bytes of a host string, its shape and the units expected in the block owned by the caller.
struct CopyCase {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    bool zeroTerminated;
    Units units;
};

const CopyCase kCopyCases[] = {
    {"Empty", kTextEncodingUTF8, "", true, {}},
    {"Ascii", kTextEncodingUTF8, "C:\\a.txt", true, {'C', ':', '\\', 'a', '.', 't', 'x', 't'}},
    {"HostConverted", kTextEncodingWindowsLatin1, "\xE9\x80", true, {0xE9, 0x20AC}},
    {"UnterminatedUtf16", kREALTextEncodingUTF16, "x\0y\0"s, false, {'x', 'y'}},
    {"SwappedUtf16", kREALTextEncodingUTF16, "\xFE\xFF\0x"s, true, {'x'}},
};

class HostStringToUTF16Test : public PluginFixture, public ::testing::WithParamInterface<CopyCase> {};

// The block is four units longer than the text, all zero: the 8 units of "C:\\a.txt" are followed
// by zeros at 8 to 11.
TEST_P(HostStringToUTF16Test, CopyIsFollowedByFourZeroUnits) {
    const CopyCase& c = GetParam();
    void* string = host().makeRawString(c.bytes, c.encoding, standin::StringShape{c.zeroTerminated});
    WCHAR* block = HostStringToUTF16(PluginString(string));
    // Null is left for a null string or a block that could not be had, so callers can tell these
    // from empty text.
    ASSERT_NE(block, nullptr) << "a block also for empty text";
    const auto n = static_cast<std::int32_t>(c.units.size());
    EXPECT_EQ(UnitsOf(block, n), c.units);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block[n + i], 0) << "zero unit " << i << " after the text";
    EXPECT_EQ(host().refs(string).pluginHolds, 0) << "the view is released";
    // Holds for every road: 1 and 1 where the host converts, 0 and 0 where the plugin widens by
    // itself.
    EXPECT_EQ(host().calls("PluginGetStringData"), host().calls("PluginDisposeStringData"));
    // The block belongs to the caller and outlives the view it was copied from, so it must be
    // freed here.
    ZeroedFree(block);
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Strings, HostStringToUTF16Test, ::testing::ValuesIn(kCopyCases),
                         case_names::ByName());

}  // namespace
