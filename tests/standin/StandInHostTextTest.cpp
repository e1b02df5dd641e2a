// The stand-in host's text conversion, which every host string service relies on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "standin/StandInHost.h"

namespace {

using standin::ConvertText;
using standin::TextEncoding;

// Checks ConvertText with two tables and a byte-order mark. Each row of kConversions is converted
// from UTF-8 and, where it has a form in the target encoding, back again, so one row pins both
// directions. The rows of kRefused must yield no result at all. The tests share only the constant
// tables and the Bytes helper, so they can run in any order.
struct ConversionCase {
    const char* utf8;
    TextEncoding encoding;
    std::optional<std::string> bytes;  // none: the text has no form in that encoding
};

// Appends value by value, so a 0x00 inside UTF-16 or UTF-32 text is kept rather than ending the
// string.
std::string Bytes(std::initializer_list<unsigned> values) {
    std::string bytes;
    for (unsigned value : values) bytes += static_cast<char>(value);
    return bytes;
}

// UTF-16 and UTF-32 in the little-endian order of both targets.
const ConversionCase kConversions[] = {
    {"A", standin::kEncodingASCII, Bytes({0x41})},
    {"A", standin::kEncodingUTF16, Bytes({0x41, 0x00})},
    {"A", standin::kEncodingUTF32, Bytes({0x41, 0x00, 0x00, 0x00})},
    {"\xC3\xA9", standin::kEncodingUTF16, Bytes({0xE9, 0x00})},
    {"\xC3\xA9", standin::kEncodingUTF32, Bytes({0xE9, 0x00, 0x00, 0x00})},
    {"\xC3\xA9", standin::kEncodingISOLatin1, Bytes({0xE9})},
    {"\xC3\xA9", standin::kEncodingWindowsLatin1, Bytes({0xE9})},
    {"\xC3\xA9", standin::kEncodingMacRoman, Bytes({0x8E})},
    {"\xC3\xA9", standin::kEncodingUnknown, Bytes({0xE9})},
    {"\xC3\xA9", standin::kEncodingASCII, std::nullopt},
    {"\xE2\x82\xAC", standin::kEncodingWindowsLatin1, Bytes({0x80})},
    {"\xE2\x82\xAC", standin::kEncodingUnknown, Bytes({0x80})},
    {"\xE2\x82\xAC", standin::kEncodingMacRoman, Bytes({0xDB})},
    {"\xE2\x82\xAC", standin::kEncodingISOLatin1, std::nullopt},
    {"\xE2\x82\xAC", standin::kEncodingUTF16, Bytes({0xAC, 0x20})},
    {"\xF0\x9F\x98\x80", standin::kEncodingUTF16, Bytes({0x3D, 0xD8, 0x00, 0xDE})},
    {"\xF0\x9F\x98\x80", standin::kEncodingUTF32, Bytes({0x00, 0xF6, 0x01, 0x00})},
    {"\xF0\x9F\x98\x80", standin::kEncodingWindowsLatin1, std::nullopt},
    {"\xF0\x9F\x98\x80", standin::kEncodingMacRoman, std::nullopt},
    {"", standin::kEncodingUTF16, std::string()},
};

TEST(StandInHostText, ConvertsFromAndToUTF8) {
    for (const ConversionCase& row : kConversions) {
        SCOPED_TRACE(testing::Message()
                     << "\"" << row.utf8 << "\" in encoding 0x" << std::hex << row.encoding);
        // U+1F600, for example, leaves 0xF600 after subtracting 0x10000, which gives the
        // surrogates 0xD83D and 0xDE00, stored as 3D D8 00 DE.
        EXPECT_EQ(ConvertText(row.utf8, standin::kEncodingUTF8, row.encoding), row.bytes);
        // A row without bytes has nothing to convert back; an empty string is still a value, so
        // the empty row is checked both ways.
        if (row.bytes) {
            EXPECT_EQ(ConvertText(*row.bytes, row.encoding, standin::kEncodingUTF8), row.utf8);
        }
    }
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    TextEncoding from;
    TextEncoding to;
};

// Several rows start with a valid 0x41, so a converter that returned the part before the error
// would fail here. The UTF-32 row holds 0x00110000, one past the last code point.
const RefusedCase kRefused[] = {
    {"cut-off UTF-8 sequence", Bytes({0x41, 0xC3}), standin::kEncodingUTF8, standin::kEncodingUTF16},
    {"UTF-16 of odd byte length", Bytes({0x41, 0x00, 0x42}), standin::kEncodingUTF16, standin::kEncodingUTF8},
    {"lone UTF-16 surrogate", Bytes({0x00, 0xD8, 0x41, 0x00}), standin::kEncodingUTF16,
     standin::kEncodingUTF8},
    {"UTF-32 above U+10FFFF", Bytes({0x00, 0x00, 0x11, 0x00}), standin::kEncodingUTF32,
     standin::kEncodingUTF8},
    {"ASCII byte above 0x7F", Bytes({0x41, 0xE9}), standin::kEncodingASCII, standin::kEncodingUTF8},
    {"unknown source encoding", Bytes({0x41}), 0x00000A01, standin::kEncodingUTF8},
    {"unknown target encoding", Bytes({0x41}), standin::kEncodingUTF8, 0x00000A01},
};

TEST(StandInHostText, RefusesTextThatDoesNotConvert) {
    for (const RefusedCase& row : kRefused) {
        EXPECT_EQ(ConvertText(row.bytes, row.from, row.to), std::nullopt) << row.name;
    }
}

// The plugin relies on seeing a byte-order mark as a unit of the text; the converter must not consume it.
TEST(StandInHostText, KeepsAByteOrderMarkAsACharacter) {
    // FF FE is U+FEFF in little-endian order, EF BB BF in UTF-8. The expected literal is split
    // because a hex escape takes every hex digit that follows, and "A" is one.
    EXPECT_EQ(ConvertText(Bytes({0xFF, 0xFE, 0x41, 0x00}), standin::kEncodingUTF16, standin::kEncodingUTF8),
              "\xEF\xBB\xBF"
              "A");
    // The way back must neither drop the mark nor add a second one.
    EXPECT_EQ(ConvertText("\xEF\xBB\xBF"
                          "A",
                          standin::kEncodingUTF8, standin::kEncodingUTF16),
              Bytes({0xFF, 0xFE, 0x41, 0x00}));
}

}  // namespace
