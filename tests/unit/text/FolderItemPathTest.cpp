// The FolderItem path holder and the scope guards: one request to the host per holder, the path block, and
// everything given back on every way out, unwinding included.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapi/HostRefGuard.h"
#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "support/CaseNames.h"
#include "support/PluginFixture.h"
#include "text/FolderItemPath.h"
#include "text/HostTextView.h"

namespace {

using namespace std::string_literals;
using Units = std::vector<std::uint16_t>;

using case_names::operator<<;  // cases print as their names in test reports

// Stops at the first zero unit, so the text must be terminated and not null. Tests assert the
// pointer before they call this.
Units UnitsOf(const WCHAR* text) {
    Units units;
    while (*text) units.push_back(*text++);
    return units;
}

struct PathCase {
    const char* name;
    TextEncoding pathEncoding;
};

// The same path, handed out by the host in each encoding.
const PathCase kPathCases[] = {
    {"Utf8", kTextEncodingUTF8},         {"Utf16", kREALTextEncodingUTF16},
    {"Utf32", kREALTextEncodingUTF32},   {"WindowsLatin1", kTextEncodingWindowsLatin1},
    {"MacRoman", kTextEncodingMacRoman},
};

// 13 units. The two UTF-8 bytes C3 A9 given to the host become the single unit 0xE9, whichever
// encoding the path is handed out in.
const Units kCafePath = {'C', ':', '\\', 'c', 'a', 'f', 0xE9, '\\', 'a', '.', 't', 'x', 't'};

class FolderItemPathEncodingTest : public PluginFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FolderItemPathEncodingTest, TwoCallsAskTheHostOnce) {
    void* item = host().makeFolderItem("C:\\caf\xC3\xA9\\a.txt", GetParam().pathEncoding);
    {
        // The inner scope ends the holder before the lock counts are checked, so the unlock seen
        // afterwards is the one its destructor made.
        FolderItemPath holder(PluginObject(item));
        EXPECT_EQ(host().refs(item).pluginHolds, 1) << "locked while the holder lives";
        WCHAR* path = holder.Path();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(UnitsOf(path), kCafePath);
        // Units 13 to 16 must be zero: the block ends in four zero units, not one, which leaves
        // room for a length search that reads four units at a time.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(path[kCafePath.size() + i], 0);
        EXPECT_EQ(holder.Path(), path);
        EXPECT_EQ(host().pathRequests(item), 1);
        // The path string is needed only while it is converted, so it must not stay locked for as
        // long as the holder lives.
        for (void* string : host().strings()) EXPECT_EQ(host().refs(string).pluginHolds, 0) << "path string";
    }
    EXPECT_EQ(host().refs(item).pluginHolds, 0);
    EXPECT_EQ(host().refs(item).unlocks, 1);
    host().release(item);
}

INSTANTIATE_TEST_SUITE_P(Encodings, FolderItemPathEncodingTest, ::testing::ValuesIn(kPathCases),
                         case_names::ByName());

class FolderItemPathTest : public PluginFixture {};

// Covers the holder and the free function. Call counts cannot be negative, so a sum of zero means
// that none of the three services was called.
TEST_F(FolderItemPathTest, HolderOnNullNeverCallsTheHost) {
    {
        FolderItemPath holder(nullptr);
        EXPECT_EQ(holder.Path(), nullptr);
        holder.Release();
    }
    EXPECT_EQ(UTF16PathOfFolderItem(nullptr), nullptr);
    EXPECT_EQ(host().calls("REALLockObject") + host().calls("REALUnlockObject") +
                  host().calls("REALpathFromFolderItem"),
              0);
}

TEST_F(FolderItemPathTest, ReleaseGivesBackOnceAlsoAfterThePathWasShortened) {
    void* item = host().makeFolderItem("C:\\dir\\");
    {
        FolderItemPath holder(PluginObject(item));
        WCHAR* path = holder.Path();
        ASSERT_NE(path, nullptr);
        path[6] = 0;  // the trailing backslash cut, as the date members do
        EXPECT_EQ(UnitsOf(path), (Units{'C', ':', '\\', 'd', 'i', 'r'}));
        holder.Release();
        EXPECT_EQ(host().refs(item).unlocks, 1);
        // A second release must not unlock again, and neither may the destructor at the end of the
        // scope: the count is still 1 after it.
        holder.Release();
        EXPECT_EQ(holder.Path(), nullptr) << "a released holder has no item to ask";
    }
    EXPECT_EQ(host().refs(item).unlocks, 1);
    EXPECT_EQ(host().pathRequests(item), 1);
    host().release(item);
}

TEST_F(FolderItemPathTest, NoPathIsAskedForAgain) {
    void* item = host().makeFolderItem("C:\\a");
    // Fails one request only. A failed result is not remembered, so the next Path() asks again and
    // succeeds, which makes two requests; a path once obtained is kept instead.
    host().failNext("REALpathFromFolderItem");
    FolderItemPath holder(PluginObject(item));
    EXPECT_EQ(holder.Path(), nullptr);
    WCHAR* path = holder.Path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(UnitsOf(path), (Units{'C', ':', '\\', 'a'}));
    EXPECT_EQ(host().calls("REALpathFromFolderItem"), 2);
    // Released by hand because the holder would otherwise live to the end of the test and unlock
    // the item after it was given back to the host.
    holder.Release();
    host().release(item);
}

TEST_F(FolderItemPathTest, EmptyPathIsABlockOfZeros) {
    void* item = host().makeFolderItem("");
    FolderItemPath holder(PluginObject(item));
    WCHAR* path = holder.Path();
    // An empty path differs from a missing one: it yields a real block, whereas a null item or a
    // failed request yields null.
    ASSERT_NE(path, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(path[i], 0);
    holder.Release();
    host().release(item);
}

// The length of a path block, read four units at a time: a terminator in each place of a word, after units
// whose bits could pass for a zero (a unit of one, of the top bit, of all bits) in every other place, also
// where the path was shortened in place.
TEST_F(FolderItemPathTest, PathBlockLengthIsTheUnitsBeforeTheFirstZero) {
    const WCHAR kTricky[] = {0x0001, 0x8000, 0xFFFF, 0x7FFF, 0x0100, 0x00FF, 'a'};
    for (std::size_t units = 0; units <= 20; ++units) {
        // Two bytes per unit and 8 more for four zero units. With 5 units that is 18 bytes, so
        // reading the word at units 4 to 7 stays inside the block.
        auto* block = static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(units) + 8));
        ASSERT_NE(block, nullptr);
        // Seven values against four units a word shift their place from word to word: 0x0001
        // stands at units 0, 7 and 14, which are places 0, 3 and 2 of their words.
        for (std::size_t at = 0; at < units; ++at) block[at] = kTricky[at % 7];
        EXPECT_EQ(PathBlockLength(block), units);
        // Clears one unit per pass from the end, so the length falls by one each time down to 0.
        // The decrement inside the condition lets the unsigned counter reach 0 and stop; with no
        // units the body is skipped.
        for (std::size_t cut = units; cut-- > 0;) {
            block[cut] = 0;
            EXPECT_EQ(PathBlockLength(block), cut) << units;
        }
        ZeroedFree(block);
    }
}

// Services that throw once while the path is fetched; the host string and the view are given back on the
// way out, and the holder by its own end.
void* hostLockString = nullptr;
void* hostGetEncoding = nullptr;
void* hostGetStringData = nullptr;
bool throwPending = false;

void ThrowOnce() {
    if (throwPending) {
        // Cleared before the throw, so that services called while the stack unwinds work normally.
        // A second exception out of a destructor at that point would end the program.
        throwPending = false;
        throw std::runtime_error("thrown by the host service");
    }
}

void ThrowingLockString(HostString string) {
    // Throws before the real service runs, so in this case the string was never locked and
    // clean-up must not count on a lock.
    ThrowOnce();
    reinterpret_cast<void (*)(HostString)>(hostLockString)(string);
}

TextEncoding ThrowingGetEncoding(HostString string) {
    ThrowOnce();
    return reinterpret_cast<TextEncoding (*)(HostString)>(hostGetEncoding)(string);
}

HostBoolean ThrowingGetStringData(HostString string, TextEncoding encoding, void* record) {
    ThrowOnce();
    return reinterpret_cast<HostBoolean (*)(HostString, TextEncoding, void*)>(hostGetStringData)(
        string, encoding, record);
}

struct UnwindCase {
    const char* name;
    const char* service;
    void* entry;
};

const UnwindCase kUnwindCases[] = {
    {"LockString", "REALLockString", reinterpret_cast<void*>(&ThrowingLockString)},
    {"GetStringEncoding", "REALGetStringEncoding", reinterpret_cast<void*>(&ThrowingGetEncoding)},
    {"GetStringData", "PluginGetStringData", reinterpret_cast<void*>(&ThrowingGetStringData)},
};

class FolderItemPathUnwindTest : public PluginFixture, public ::testing::WithParamInterface<UnwindCase> {};

TEST_P(FolderItemPathUnwindTest, EverythingIsGivenBack) {
    // The host's own entries are fetched before the override is installed, so that the throwing
    // versions have the real services to pass calls on to.
    hostLockString = HostEntry("REALLockString");
    hostGetEncoding = HostEntry("REALGetStringEncoding");
    hostGetStringData = HostEntry("PluginGetStringData");
    OverrideService(GetParam().service, GetParam().entry);
    void* item = host().makeFolderItem("C:\\caf\xC3\xA9");  // not ASCII: the host converts it
    // Set only once the item exists, so that the exception comes from fetching the path and not
    // from the preparation.
    throwPending = true;
    try {
        FolderItemPath holder(PluginObject(item));
        holder.Path();
        ADD_FAILURE() << "the exception did not come through";
    } catch (const std::runtime_error&) {
    }
    // A cleared flag proves that the replaced service was really reached and threw.
    EXPECT_FALSE(throwPending);
    EXPECT_EQ(host().refs(item).pluginHolds, 0);
    ASSERT_EQ(host().strings().size(), 1u);
    EXPECT_FALSE(host().refs(host().strings()[0]).alive) << "the path string is given back";
    host().release(item);
}

INSTANTIATE_TEST_SUITE_P(Services, FolderItemPathUnwindTest, ::testing::ValuesIn(kUnwindCases),
                         case_names::ByName());

// The first two flags choose which slots the guard is given; the third adds a Release() by hand
// before the guard's destructor runs.
struct GuardCase {
    const char* name;
    bool guardObject;
    bool guardString;
    bool releaseEarly;
};

const GuardCase kGuardCases[] = {
    {"Object", true, false, false},
    {"String", false, true, false},
    {"Both", true, true, false},
    {"BothReleasedEarly", true, true, true},
    {"StringReleasedEarly", false, true, true},
};

class HostRefGuardTest : public PluginFixture, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(HostRefGuardTest, GivesBackOnceAndClearsTheSlot) {
    const GuardCase& c = GetParam();
    void* object = host().makeObject("TimeZone");
    void* string = host().makeString("s", kTextEncodingUTF8);
    HostObject objectSlot = PluginObject(object);
    HostString stringSlot = PluginString(string);
    // Both are locked in every case, so that a slot the guard was not given can be shown to keep
    // its lock.
    REALLockObject(objectSlot);
    REALLockString(stringSlot);
    try {
        HostRefGuard guard(c.guardObject ? &objectSlot : nullptr, c.guardString ? &stringSlot : nullptr);
        if (c.releaseEarly) guard.Release();
        // Thrown in every case, so the guard always ends by unwinding. After an early release its
        // destructor must find nothing left to do, or the unlock count would be 2.
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(objectSlot, c.guardObject ? nullptr : PluginObject(object));
    EXPECT_EQ(stringSlot, c.guardString ? nullptr : PluginString(string));
    EXPECT_EQ(host().refs(object).unlocks, c.guardObject ? 1 : 0);
    EXPECT_EQ(host().refs(string).unlocks, c.guardString ? 1 : 0);
    // A guarded slot is null by now and is skipped; one left out of the guard still holds its
    // lock, which is given back here before the object itself is released.
    if (objectSlot) REALUnlockObject(objectSlot);
    if (stringSlot) REALUnlockString(stringSlot);
    host().release(object);
    host().release(string);
}

INSTANTIATE_TEST_SUITE_P(Slots, HostRefGuardTest, ::testing::ValuesIn(kGuardCases), case_names::ByName());

// Here the guard is given both slots but each holds null, unlike the cases above, where a slot
// left out is passed as a null pointer.
TEST_F(FolderItemPathTest, HostRefGuardOnNullSlotsDoesNothing) {
    HostObject objectSlot = nullptr;
    HostString stringSlot = nullptr;
    { HostRefGuard guard(&objectSlot, &stringSlot); }
    EXPECT_EQ(host().calls("REALUnlockObject") + host().calls("REALUnlockString"), 0);
}

}  // namespace
