// What the text bridge writes to the trace and which GlobalAlloc blocks it takes: the lines of each failure
// and odd input (only while tracing is on), the stack buffer for short UTF-32 text on older hosts, the blocks
// of a text view, the 2n + 8 copy, and running out of blocks at each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "platform/ZeroedBlock.h"
#include "platform/posix/Testing.h"
#include "support/CaseNames.h"
#include "support/DebugCapture.h"
#include "support/PluginFixture.h"
#include "text/FolderItemPath.h"
#include "text/HostTextView.h"
#include "text/NativeTextToHostString.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

using case_names::operator<<;  // cases print as their names in test reports

// Zero times gives an empty string.
std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string kGrinningUTF32 = "\x00\xF6\x01\x00"s;  // U+1F600, little-endian
const std::string kGrinningUTF8 = "\xF0\x9F\x98\x80";

// Throws once from REALBuildStringWithEncoding, then lets the host build (the exception's message included).
void* hostBuildWithEncoding = nullptr;
// Set by the test and cleared by the throw itself, so one setting causes one exception.
bool throwPending = false;

// The flag is cleared before the throw because the exception's message is itself a host string and
// is built through this same service; a second throw there would escape the handling of the first.
// The value thrown is an int, so no handler for std::exception can take it.
HostString ThrowingBuild(const char* bytes, std::int32_t count, TextEncoding encoding) {
    if (std::exchange(throwPending, false)) throw 7;
    return reinterpret_cast<HostString (*)(const char*, std::int32_t, TextEncoding)>(hostBuildWithEncoding)(
        bytes, count, encoding);
}

// Declared ahead because the cases take the fixture by reference while the fixture takes the case
// as its parameter type.
class TextTraceTest;

struct TraceCase {
    const char* name;
    double version;
    // Receives the fixture, since some cases must prepare a failure in the host before they call.
    std::function<HostString(TextTraceTest&)> run;
    Lines lines;                        // written while tracing is on
    std::optional<std::string> result;  // the bytes of the string built; none: null
    // Whether the host must be left with a raised exception.
    bool raises;
};

class TextTraceTest : public PluginFixture,
                      public ::testing::WithParamInterface<std::tuple<TraceCase, bool>> {
  public:
    // The cases are lambdas outside the class, so they reach the host through this public method.
    standin::StandInHost& Host() { return host(); }
    void ThrowFromBuildOnce() {
        // The host's own entry must be fetched before it is replaced; afterwards the replacement
        // could pass its calls to itself without end.
        hostBuildWithEncoding = HostEntry("REALBuildStringWithEncoding");
        OverrideService("REALBuildStringWithEncoding", reinterpret_cast<void*>(&ThrowingBuild));
        throwPending = true;
    }
};

// 200 code points of 4 bytes, 800 bytes in all: just enough for the conversion to need a block
// that can be refused.
const std::string kTwoHundredGrinning = Repeated(kGrinningUTF32, 200);

// A line does not always mean failure. CString2RB warns about UTF-16 and then still builds: the
// bytes 61 62 are the unit 0x6261, in UTF-8 E6 89 A1. "abcd" as UTF-32 is 0x64636261, beyond the
// last code point, so it becomes U+FFFD, EF BF BD. The unknown code 0xA01 is written in decimal,
// 10 x 256 + 1 = 2561.
const TraceCase kTraceCases[] = {
    {"CountTooBig",
     2020.02,
     [](TextTraceTest&) { return REALBuildUnicodeString("abc", 2147483648LL, kTextEncodingUTF8); },
     {"XKZ Debug: Count too big for REALBuildUnicodeString."},
     std::nullopt,
     false},
    {"UnknownCodeInDecimal",
     2020.02,
     [](TextTraceTest&) { return REALBuildUnicodeString("abc", 3, 0x00000A01); },
     {"XKZ Debug: Unknown encoding in REALBuildUnicodeString 2561"},
     "abc",
     false},
    {"CString2RBWithUTF16",
     2020.02,
     [](TextTraceTest&) { return CString2RB("ab", kREALTextEncodingUTF16); },
     {"XKZ Debug: Error: kREALTextEncodingUTF16 not useful for CString2RB!"},
     "\xE6\x89\xA1",
     false},
    {"CString2RBWithUTF32",
     2011.04,
     [](TextTraceTest&) { return CString2RB("abcd", kREALTextEncodingUTF32); },
     {"XKZ Debug: Error: kREALTextEncodingUTF32 not useful for CString2RB!"},
     "\xEF\xBF\xBD",
     false},
    {"CString2RBNotAscii",
     2020.02,
     [](TextTraceTest&) { return CString2RB("caf\xE9", kTextEncodingASCII); },
     {"XKZ Debug: Error: text is not ascii caf\xE9"},
     "caf\xE9",
     false},
    {"CString2RBAscii",
     2020.02,
     [](TextTraceTest&) { return CString2RB("cafe", kTextEncodingASCII); },
     {},
     "cafe",
     false},
    {"OldHostUTF16BuildFails",
     2011.04,
     [](TextTraceTest& test) {
         // Prepared inside the case, which runs after the reconnect, so that the failure is set on
         // the host the call will use.
         test.Host().failNext("REALBuildString");
         // The temporary string lives until the whole call expression ends, so its data stay valid
         // while the host string is built.
         return REALBuildUnicodeString("a\0"s.data(), 2, kREALTextEncodingUTF16);
     },
     {"XKZ Debug: Out of memory in REALBuildUnicodeStringUTF16."},
     std::nullopt,
     false},
    {"NewHostUTF16BuildFailsQuietly",
     2020.02,
     [](TextTraceTest& test) {
         // The same failure as on the older host, but the one-step road writes no line for it; the
         // null result is the one sign.
         test.Host().failNext("REALBuildStringWithEncoding");
         return REALBuildUnicodeString("a\0"s.data(), 2, kREALTextEncodingUTF16);
     },
     {},
     std::nullopt,
     false},
    {"OldHostUTF32NoBlock",
     2012.0,
     [](TextTraceTest&) {
         // The first block asked for is the buffer for the converted units, so nothing has been
         // built when it fails.
         posix_testing::FailNthGlobalAlloc(1);
         return REALBuildUnicodeString(kTwoHundredGrinning.data(), 800, kREALTextEncodingUTF32);
     },
     {"XKZ Debug: Out of memory in REALBuildUnicodeStringUTF32."},
     std::nullopt,
     false},
    {"UnnamedException",
     2020.02,
     [](TextTraceTest& test) {
         test.ThrowFromBuildOnce();
         return REALBuildUnicodeString("abc", 3, kTextEncodingUTF8);
     },
     {"XKZ Debug: Unnamed C++ Exception."},
     std::nullopt,
     true},
};

// Runs each case with tracing on and off: the lines must differ, while result and raised exception
// must be the same.
TEST_P(TextTraceTest, LinesOnlyWhileTracing) {
    const auto& [c, tracing] = GetParam();
    ReconnectHost(c.version);
    DebugCapture capture;
    // Switched on just before the call and off right after it, so that lines from the setup or the
    // checks are not captured and a failing ASSERT cannot leave it on for later tests.
    DebugFlag = tracing ? 1 : 0;
    HostString result = c.run(*this);
    DebugFlag = 0;
    EXPECT_EQ(capture.lines(), tracing ? c.lines : Lines{});
    if (c.result) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(host().bytes(result), *c.result);
        REALUnlockString(result);
    } else {
        EXPECT_EQ(result, nullptr);
    }
    if (c.raises) {
        // Stops unless there is exactly one, because the next lines read the first entry.
        ASSERT_EQ(host().raised().size(), 1u) << "raised whether tracing or not";
        EXPECT_EQ(host().raised()[0].className, "RuntimeException");
        EXPECT_EQ(host().raised()[0].message, "Sorry, but there was an unnamed C++ Exception.");
    } else {
        EXPECT_TRUE(host().raised().empty());
    }
}

// 10 cases, each traced and quiet, make 20 tests.
INSTANTIATE_TEST_SUITE_P(Cases, TextTraceTest,
                         ::testing::Combine(::testing::ValuesIn(kTraceCases), ::testing::Bool()),
                         [](const auto& c) {
                             return std::string(std::get<0>(c.param).name) +
                                    (std::get<1>(c.param) ? "_Tracing" : "_Quiet");
                         });

// Older hosts convert UTF-32 themselves: on the stack below 200 code points, in a block from 200 on.
struct UTF32BufferCase {
    int codePoints;
    // Whether a block is expected in place of the stack buffer.
    bool block;
};

class UTF32BufferTest : public PluginFixture, public ::testing::WithParamInterface<UTF32BufferCase> {};

// 2012.99 is still below 2013, so the plugin does the conversion. The chosen character takes two
// units, the most a code point can need, so 199 of them fill 398 units and a terminator.
TEST_P(UTF32BufferTest, BlockOnlyFrom200CodePoints) {
    const UTF32BufferCase& c = GetParam();
    ReconnectHost(2012.99);
    const std::string data = Repeated(kGrinningUTF32, c.codePoints);
    // The counter runs on across tests, so only the difference belongs to this call.
    const long callsBefore = posix_testing::GlobalAllocCalls();
    HostString result =
        REALBuildUnicodeString(data.data(), static_cast<std::int64_t>(data.size()), kREALTextEncodingUTF32);
    EXPECT_EQ(posix_testing::GlobalAllocCalls() - callsBefore, c.block ? 1 : 0);
    if (c.block) {
        // Two units per code point and the terminator.
        EXPECT_EQ(posix_testing::LastGlobalAllocBytes(),
                  static_cast<std::size_t>((2 * c.codePoints + 1) * 2));
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(host().text(result), Repeated(kGrinningUTF8, c.codePoints));
    REALUnlockString(result);
}

// 199 and 200 are the two sides of the limit; 1 and 1000 lie well away from it.
INSTANTIATE_TEST_SUITE_P(Sizes, UTF32BufferTest,
                         ::testing::Values(UTF32BufferCase{1, false}, UTF32BufferCase{199, false},
                                           UTF32BufferCase{200, true}, UTF32BufferCase{1000, true}),
                         [](const auto& c) { return std::to_string(c.param.codePoints) + "CodePoints"; });

// The blocks a view takes, and what it still owns while attached: never more than one.
struct ViewBlocksCase {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    bool zeroTerminated;
    // How many blocks are asked for in all, including one that is freed again on the way.
    int allocations;
    std::size_t lastBytes;  // size of the last block asked for
    // How many are still allocated once the units have been read.
    int owned;
};

// Sizes are two bytes per unit and 4 more: 10 bytes for "abc", 8 for two units. In the swapped
// cases the mark is counted as a unit although it is dropped from the text. Terminated UTF-16 in
// native order is used in place, with no block. UnterminatedSwapped takes a block for the copy and
// another for the exchange, and must free the first.
const ViewBlocksCase kViewBlocksCases[] = {
    {"Widened", kTextEncodingUTF8, "abc", true, 1, 2 * 3 + 4, 1},
    {"HostDataAsTheyAre", kREALTextEncodingUTF16, "a\0b\0"s, true, 0, 0, 0},
    {"UnterminatedCopied", kREALTextEncodingUTF16, "a\0b\0"s, false, 1, 2 * 2 + 4, 1},
    {"Swapped", kREALTextEncodingUTF16, "\xFE\xFF\0a"s, true, 1, 2 * 2 + 4, 1},
    {"UnterminatedSwapped", kREALTextEncodingUTF16, "\xFE\xFF\0a"s, false, 2, 2 * 2 + 4, 1},
};

class ViewBlocksTest : public PluginFixture, public ::testing::WithParamInterface<ViewBlocksCase> {};

// Compares blocks asked for with blocks still alive, which shows a first block that was replaced
// but not freed.
TEST_P(ViewBlocksTest, OwnsAtMostOneBlock) {
    const ViewBlocksCase& c = GetParam();
    void* string = host().makeRawString(c.bytes, c.encoding, standin::StringShape{c.zeroTerminated});
    const long callsBefore = posix_testing::GlobalAllocCalls();
    const long liveBefore = posix_testing::LiveGlobalBlocks();
    HostTextView view;
    view.Attach(PluginString(string));
    // Asking for the length makes the view do its work, so the counts are read after it.
    ASSERT_GT(view.UTF16Length(), 0);
    EXPECT_EQ(posix_testing::GlobalAllocCalls() - callsBefore, c.allocations);
    if (c.allocations > 0) {
        EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), c.lastBytes);
    }
    EXPECT_EQ(posix_testing::LiveGlobalBlocks() - liveBefore, c.owned);
    view.Release();
    // Release must free the view's block at once, without waiting for the destructor.
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore);
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Roads, ViewBlocksTest, ::testing::ValuesIn(kViewBlocksCases), case_names::ByName());

// Without a block at some step the text is empty and nothing stays allocated.
struct NoBlockCase {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    bool zeroTerminated;
    // Which allocation fails, counted from 1 after Attach.
    long failingAllocation;
};

// ExchangeAfterCopy lets the copy succeed and refuses the second block, so the copy already owned
// has to be freed on the failing path.
const NoBlockCase kNoBlockCases[] = {
    {"Widening", kTextEncodingUTF8, "abc", true, 1},
    {"Copy", kREALTextEncodingUTF16, "a\0b\0"s, false, 1},
    {"Exchange", kREALTextEncodingUTF16, "\xFE\xFF\0a"s, true, 1},
    {"ExchangeAfterCopy", kREALTextEncodingUTF16, "\xFE\xFF\0a"s, false, 2},
};

class NoBlockTest : public PluginFixture, public ::testing::WithParamInterface<NoBlockCase> {};

TEST_P(NoBlockTest, TextIsEmptyAndNothingIsLeft) {
    const NoBlockCase& c = GetParam();
    void* string = host().makeRawString(c.bytes, c.encoding, standin::StringShape{c.zeroTerminated});
    const long liveBefore = posix_testing::LiveGlobalBlocks();
    HostTextView view;
    view.Attach(PluginString(string));
    // Set after Attach and before the first question, as the blocks are taken when the units are
    // asked for.
    posix_testing::FailNthGlobalAlloc(c.failingAllocation);
    EXPECT_EQ(view.UTF16Length(), 0);
    // The pointer must still be readable and lead to a zero unit, although no block could be had.
    EXPECT_EQ(view.UTF16Data()[0], 0);
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore) << "a block owned before is freed";
    view.Release();
    // Release after a failure must not free again what is already gone.
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore);
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Steps, NoBlockTest, ::testing::ValuesIn(kNoBlockCases), case_names::ByName());

// HostStringToUTF16 of "abc": the view widens it into one block, the copy is the second.
struct CopyBlockCase {
    const char* name;
    long failingAllocation;            // 0: none
    std::optional<std::size_t> units;  // none: no copy at all
};

class CopyBlockTest : public PluginFixture, public ::testing::WithParamInterface<CopyBlockCase> {};

// Tells a failure in the view from one in the copy: without the first block the text counts as
// empty and is still copied, without the second there is nothing to return.
TEST_P(CopyBlockTest, CopyIs2nPlus8Bytes) {
    const CopyBlockCase& c = GetParam();
    void* string = host().makeString("abc", kTextEncodingUTF8);
    posix_testing::FailNthGlobalAlloc(c.failingAllocation);
    WCHAR* block = HostStringToUTF16(PluginString(string));
    if (!c.units) {
        EXPECT_EQ(block, nullptr);
    } else {
        ASSERT_NE(block, nullptr);
        // For three units 2 x 3 + 8 = 14 bytes; for the empty text 8, the four zero units alone.
        EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 2 * *c.units + 8);
        // Runs four units past the text, to the very end of the block.
        for (std::size_t i = 0; i < *c.units + 4; ++i) EXPECT_EQ(block[i], i < *c.units ? "abc"[i] : 0) << i;
        ZeroedFree(block);
    }
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Failures, CopyBlockTest,
                         ::testing::Values(CopyBlockCase{"AllBlocks", 0, 3},
                                           CopyBlockCase{"NoBlockToWiden", 1,
                                                         0},  // empty text, still a block
                                           CopyBlockCase{"NoBlockToCopy", 2, std::nullopt}),
                         case_names::ByName());

class PathBlockTest : public PluginFixture {};

// A path that could not be copied must not be remembered as missing: the next call asks the host
// again.
TEST_F(PathBlockTest, PathBlockIs2nPlus8BytesAndIsFetchedAgainAfterFailing) {
    void* item = host().makeFolderItem("C:\\a.txt", kREALTextEncodingUTF16);  // no widening block
    FolderItemPath holder(PluginObject(item));
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(holder.Path(), nullptr);
    // Taken after the failed call, so the one block counted below is the path's own.
    const long liveBefore = posix_testing::LiveGlobalBlocks();
    ASSERT_NE(holder.Path(), nullptr);
    // The path has 8 units, so 2 x 8 + 8 = 24 bytes.
    EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 2u * 8 + 8);
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore + 1);
    // The failed attempt counts too: the host had given the path before the block was refused.
    EXPECT_EQ(host().pathRequests(item), 2);
    holder.Release();
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore);
    host().release(item);
}

struct BlockGuardCase {
    const char* name;
    bool detach;
    bool releaseEarly;
};

class ZeroedBlockTest : public PluginFixture, public ::testing::WithParamInterface<BlockGuardCase> {};

// An exception leaves the scope in all three cases, so the guard's destructor runs while the stack
// unwinds, with its block still there, already freed or handed over.
TEST_P(ZeroedBlockTest, FreesItsBlockOnceOnEveryWayOut) {
    const BlockGuardCase& c = GetParam();
    const long liveBefore = posix_testing::LiveGlobalBlocks();
    // Declared outside the try block so that a detached block can still be freed after the guard
    // is gone.
    void* detached = nullptr;
    try {
        ZeroedBlock<unsigned char> guard(static_cast<unsigned char*>(ZeroedAlloc(16)));
        ASSERT_NE(guard.get(), nullptr);
        // The guard gives up ownership here, and its destructor must leave the block alone.
        if (c.detach) detached = guard.Detach();
        if (c.releaseEarly) {
            guard.FreeNow();
            // The pointer is cleared along with the free, which keeps the destructor from freeing
            // the block a second time.
            EXPECT_EQ(guard.get(), nullptr);
        }
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    // Just the detached block may be alive now; in the other two cases the count is back where it
    // began.
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore + (c.detach ? 1 : 0));
    // Null in the two cases without Detach, where the count below shows that nothing changes.
    ZeroedFree(detached);
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore);
    { ZeroedBlock<unsigned char> empty; }  // an empty guard frees nothing
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, ZeroedBlockTest,
                         ::testing::Values(BlockGuardCase{"Unwound", false, false},
                                           BlockGuardCase{"ReleasedEarly", false, true},
                                           BlockGuardCase{"Detached", true, false}),
                         case_names::ByName());

}  // namespace
