// The stand-in host as the plugin sees it: entry points from the resolver, records read by word offset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "standin/StandInHost.h"

namespace {

using standin::HostObject;
using standin::HostString;
using standin::StandInHost;
using testing::HasSubstr;

using BuildString = HostString(const void*, std::int32_t);
using BuildStringWithEncoding = HostString(const void*, std::int32_t, std::uint32_t);
using ConvertString = HostString(HostString, std::uint32_t);
using SetStringEncoding = void(HostString, std::uint32_t);
using GetStringEncoding = std::uint32_t(HostString);
using GetStringData = std::uint8_t(HostString, std::uint32_t, void*);
using DisposeStringData = void(void*);
using StringReference = void(HostString);
using ObjectReference = void(HostObject);
using NewInstance = HostObject(const char*);
using LoadObjectMethod = void*(HostObject, const char*);
using GetInteger = std::uint8_t(HostObject, const char*, std::int32_t*);
using SetInteger = std::uint8_t(HostObject, const char*, std::int32_t);
using SetDouble = std::uint8_t(HostObject, const char*, double);
using SetString = std::uint8_t(HostObject, const char*, HostString);
using PathFromFolderItem = HostString(HostObject);
using Register = void(void*);
using DateConstructor = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, double);
using TimeZoneConstructor = void(HostObject, std::int32_t);
using DateTimeConstructor = void(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, HostObject);

// The lookup test expects a count of exactly 1 after resolving an entry, so a name must not be
// listed twice here. The integer getter and setter appear under two spellings because the host
// offers both and withdraws them separately.
const char* const kServiceNames[] = {
    "REALGetRBVersion",
    "RegisterPluginVersion",
    "REALBuildString",
    "REALBuildStringWithEncoding",
    "REALConvertString",
    "REALSetStringEncoding",
    "REALGetStringEncoding",
    "PluginGetStringData",
    "PluginDisposeStringData",
    "REALLockString",
    "REALUnlockString",
    "REALLockObject",
    "REALUnlockObject",
    "PluginNewInstance",
    "REALLoadObjectMethod",
    "REALGetPropValueInteger",
    "REALGetPropValueInt",
    "REALSetPropValueInteger",
    "REALSetPropValueInt",
    "REALSetPropValueDouble",
    "REALSetPropValueString",
    "RuntimeRaiseException",
    "PluginRegisterClassExtension",
    "PluginRegisterMethod",
    "PluginRegisterModule",
    "REALpathFromFolderItem",
};

// The host string record, read as the plugin reads it.
std::string RecordText(HostString string) {
    // The record is read as machine words: word 1 is an address one byte before the text, word 3
    // the length in bytes. With word 1 at 0x1000 and word 3 at 3, the text lies at 0x1001 to
    // 0x1003. Passing the length keeps embedded zero bytes, which UTF-16 text needs. There is no
    // null check, so the string must be non-null and not yet released.
    const auto* words = static_cast<const std::uintptr_t*>(string);
    return std::string(reinterpret_cast<const char*>(words[1] + 1), words[3]);
}

// Points at the first byte after the text, 0x1004 in a record with word 1 at 0x1000 and length 3.
// The bytes from here on are not counted in the length; tests look at them to tell terminated
// strings from unterminated ones.
const unsigned char* RecordTail(HostString string) {
    const auto* words = static_cast<const std::uintptr_t*>(string);
    return reinterpret_cast<const unsigned char*>(words[1] + 1 + words[3]);
}

// Reads stop at the first non-zero byte, so up to four bytes past the text are touched and must
// belong to the string's buffer.
bool FourZeroBytes(const unsigned char* at) {
    return at[0] == 0 && at[1] == 0 && at[2] == 0 && at[3] == 0;
}

// GoogleTest builds a new fixture for each test, so lookups, planned failures, withdrawals and
// audit errors from one test do not reach the next. The helpers go through the resolver as a
// plugin would, while direct calls on the host arrange a situation or inspect its outcome.
class StandInHostTest : public testing::Test {
  protected:
    // The caller supplies the function type and nothing checks it against the name; a wrong alias
    // would call through a mismatched signature. Take the aliases at the top of the namespace that
    // belong to the service.
    template <typename Function>
    Function* entry(const char* name) {
        // Each use of this helper is a further lookup and adds to the count, so the test of lookup
        // counts calls the resolver directly. A null answer becomes an exception, which fails the
        // test before a null function is called.
        void* found = host.resolver()(name);
        if (!found) throw std::runtime_error(std::string("not offered: ") + name);
        return reinterpret_cast<Function*>(found);
    }

    // The string comes back with one plugin reference, which the test must unlock or hand over.
    // The length comes from strlen, so text with embedded zero bytes would be cut at the first
    // one.
    HostString buildUTF8(const char* text) {
        return entry<BuildStringWithEncoding>("REALBuildStringWithEncoding")(
            text, static_cast<std::int32_t>(std::strlen(text)), standin::kEncodingUTF8);
    }
    void unlockString(HostString string) { entry<StringReference>("REALUnlockString")(string); }
    void lockString(HostString string) { entry<StringReference>("REALLockString")(string); }
    void unlockObject(HostObject object) { entry<ObjectReference>("REALUnlockObject")(object); }
    // A non-null result carries one plugin reference, unlike objects from the host's make
    // functions, which start with a host hold instead. The result is null for a class the host
    // does not offer.
    HostObject newInstance(const char* className) {
        return entry<NewInstance>("PluginNewInstance")(className);
    }
    // Returns an untyped address that the caller casts to the constructor type matching the
    // declaration. It is null when the class lacks that exact declaration, so check it first where
    // that can happen.
    void* method(HostObject object, const char* declaration) {
        return entry<LoadObjectMethod>("REALLoadObjectMethod")(object, declaration);
    }

    // Only one host may be alive at a time: a second one throws std::logic_error. Tests that need
    // a host with another version therefore cannot use this fixture.
    StandInHost host{2020.02};
};

// --- The resolver
// ---------------------------------------------------------------------------------------------

TEST_F(StandInHostTest, OffersEveryServiceAndCountsEveryLookup) {
    for (const char* name : kServiceNames) {
        EXPECT_NE(host.resolver()(name), nullptr) << name;
        EXPECT_EQ(host.lookups(name), 1) << name;
    }
    // Failed lookups count as well: two misses give a count of 2.
    EXPECT_EQ(host.resolver()("REALNoSuchService"), nullptr);
    EXPECT_EQ(host.resolver()("REALNoSuchService"), nullptr);
    EXPECT_EQ(host.lookups("REALNoSuchService"), 2);
}

TEST_F(StandInHostTest, WithdrawsEachNameOnItsOwn) {
    // Withdrawing one spelling of the getter leaves the other spelling and the setter in place,
    // which lets a test force a plugin onto its fallback name.
    host.withdraw("REALGetPropValueInteger");
    EXPECT_EQ(host.resolver()("REALGetPropValueInteger"), nullptr);
    EXPECT_NE(host.resolver()("REALGetPropValueInt"), nullptr);
    EXPECT_NE(host.resolver()("REALSetPropValueInteger"), nullptr);
    // A misspelt name is refused; otherwise a typo in a test would leave the service on offer
    // unnoticed.
    EXPECT_THROW(host.withdraw("REALGetPropValueIntegr"), std::invalid_argument);
}

TEST_F(StandInHostTest, CallOfAWithdrawnServiceIsReported) {
    // The pointer must be fetched before the withdrawal, since entry() throws once the name is
    // gone. It stands for a plugin that kept an address from earlier.
    auto* build = entry<BuildString>("REALBuildString");
    host.withdraw("REALBuildString");
    unlockString(build("a", 1));
    // ElementsAre demands exactly one error, so unlocking whatever the withdrawn service returned
    // must not add a second.
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("REALBuildString")));
}

TEST_F(StandInHostTest, PlannedFailuresHitTheChosenCalls) {
    // With 1, 1 one call passes and then one fails: "a" is built, "b" gives null, and "c" is built
    // again.
    host.failNext("REALBuildString", 1, 1);
    auto* build = entry<BuildString>("REALBuildString");
    HostString first = build("a", 1);
    HostString second = build("b", 1);
    HostString third = build("c", 1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    // The failed call is counted too. It created no reference, so only the first and third strings
    // are unlocked below.
    EXPECT_EQ(host.calls("REALBuildString"), 3);
    unlockString(first);
    unlockString(third);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

// Uses TEST rather than the fixture, whose own host would already be alive and make both hosts
// here throw.
TEST(StandInHostLife, VersionIsOfferedOnlyWhenGiven) {
    {
        // The inner braces end this host's life before the next is built.
        StandInHost host{2019.02};
        auto* version = reinterpret_cast<double (*)()>(host.resolver()("REALGetRBVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version(), 2019.02);
        EXPECT_THROW(StandInHost{2020.02}, std::logic_error);
    }
    // Without a version the service is not offered at all, rather than answering zero; the plugin
    // sees a null entry point, and the lookup is still counted.
    StandInHost host{std::nullopt};
    EXPECT_EQ(host.resolver()("REALGetRBVersion"), nullptr);
    EXPECT_EQ(host.lookups("REALGetRBVersion"), 1);
}

TEST_F(StandInHostTest, RecordsTheAnnouncedLevelAndEveryRegistrationInOrder) {
    // Before the plugin announces itself the level is empty, which keeps "not announced" apart
    // from an announced 0.
    EXPECT_EQ(host.announcedApiLevel(), std::nullopt);
    entry<void(std::int32_t)>("RegisterPluginVersion")(13);
    // The two integers serve as distinct addresses: the assertions compare pointers and not what
    // they point to. The first is registered again as a method to show that the same address under
    // another kind makes a separate, third entry.
    int classRecord = 0;
    int moduleRecord = 0;
    entry<Register>("PluginRegisterClassExtension")(&classRecord);
    entry<Register>("PluginRegisterModule")(&moduleRecord);
    entry<Register>("PluginRegisterMethod")(&classRecord);
    EXPECT_EQ(host.announcedApiLevel(), 13);
    ASSERT_EQ(host.registrations().size(), 3u);
    EXPECT_EQ(host.registrations()[0].kind, standin::RegistrationKind::ClassExtension);
    EXPECT_EQ(host.registrations()[0].record, &classRecord);
    EXPECT_EQ(host.registrations()[1].kind, standin::RegistrationKind::Module);
    EXPECT_EQ(host.registrations()[1].record, &moduleRecord);
    EXPECT_EQ(host.registrations()[2].kind, standin::RegistrationKind::Method);
}

// --- Host strings
// ---------------------------------------------------------------------------------------------

TEST_F(StandInHostTest, StringRecordGivesTextAddressAndLengthFollowedByZeros) {
    // The length excludes the terminator: "abc" has length 3 and the zeros start at the fourth
    // byte.
    HostString string = buildUTF8("abc");
    EXPECT_EQ(RecordText(string), "abc");
    EXPECT_TRUE(FourZeroBytes(RecordTail(string)));
    EXPECT_EQ(entry<GetStringEncoding>("REALGetStringEncoding")(string), standin::kEncodingUTF8);

    // Without a declared encoding the byte reads as Windows Latin 1; tagging changes the reading, not the
    // bytes.
    HostString untagged = entry<BuildString>("REALBuildString")("\xE9", 1);
    // The byte E9 is U+00E9 in Latin 1, which is C3 A9 in UTF-8, and U+00C8 in Mac Roman, which is
    // C3 88. text() decodes by the current tag and answers in UTF-8, while bytes() returns the
    // stored byte, so the two together show that tagging converts nothing.
    EXPECT_EQ(host.encoding(untagged), standin::kEncodingUnknown);
    EXPECT_EQ(host.text(untagged), "\xC3\xA9");
    entry<SetStringEncoding>("REALSetStringEncoding")(untagged, standin::kEncodingMacRoman);
    EXPECT_EQ(host.text(untagged), "\xC3\x88");
    EXPECT_EQ(host.bytes(untagged), "\xE9");
    unlockString(string);
    unlockString(untagged);
}

TEST_F(StandInHostTest, StringDataHoldConvertedTextUntilHandedBack) {
    // A string made by the host starts with a host hold and no plugin hold, so this test has
    // nothing to unlock; only the data record must be handed back.
    HostString string = host.makeString("\xC3\xA9t\xC3\xA9", standin::kEncodingUTF8);
    // On success word 0 holds the address of the data and word 1 its length in bytes.
    std::uintptr_t record[5] = {};
    ASSERT_TRUE(entry<GetStringData>("PluginGetStringData")(string, standin::kEncodingUTF16, record));
    const auto* data = reinterpret_cast<const unsigned char*>(record[0]);
    // Three characters take 5 bytes in UTF-8 and 3 x 2 = 6 in UTF-16, low byte first: E9 00 74 00
    // E9 00. The explicit lengths in the comparison are needed because the zeros would end a C
    // string early.
    ASSERT_EQ(record[1], 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 6), std::string("\xE9\0t\0\xE9\0", 6));
    EXPECT_TRUE(FourZeroBytes(data + 6));
    // Data not yet handed back are listed among the audit's holds, so a plugin that forgets to
    // dispose them fails the audit just as a missing unlock does.
    EXPECT_THAT(host.audit().holds, testing::ElementsAre(HasSubstr("PluginGetStringData")));

    auto* dispose = entry<DisposeStringData>("PluginDisposeStringData");
    dispose(record);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
    // Handing the same record back twice is an error. The pointer in data is not read after the
    // first disposal.
    dispose(record);
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("handed back before")));
}

TEST_F(StandInHostTest, ConvertedStringIsNewAndNullWhenTheTextDoesNotFit) {
    HostString string = host.makeString("\xC3\xA9", standin::kEncodingUTF8);
    auto* convert = entry<ConvertString>("REALConvertString");
    // The result is a separate string with its own plugin reference, so it needs its own unlock,
    // and the source keeps its encoding.
    HostString wide = convert(string, standin::kEncodingUTF16);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(RecordText(wide), std::string("\xE9\0", 2));
    EXPECT_EQ(host.refs(wide).pluginHolds, 1);
    EXPECT_EQ(host.encoding(string), standin::kEncodingUTF8);
    // U+00E9 has no ASCII form, so the conversion gives null instead of a substitute character.
    // With null there is no reference to give back, as the clean audit below confirms.
    EXPECT_EQ(convert(string, standin::kEncodingASCII), nullptr);
    unlockString(wide);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

// Data in the encoding asked for are handed out as they are, so the plugin meets them unterminated, with an
// odd length, or with a byte-order mark.
TEST_F(StandInHostTest, RawStringsKeepTheirShapeWhenHandedOutInTheirOwnEncoding) {
    // The literal is split because a hex escape takes in as many hex digits as follow: written
    // together, \xFEA would be read as one escape. The length 4 counts the mark FF FE, the letter
    // and its zero high byte.
    const std::string marked(
        "\xFF\xFE"
        "A\0",
        4);
    // The {false} leaves the text without its terminating zeros. A UTF-16 terminator is two zero
    // bytes, so the check below needs at least one of the two bytes after the text to be non-zero.
    HostString unterminated = host.makeRawString(marked, standin::kEncodingUTF16, {false});
    EXPECT_EQ(RecordText(unterminated), marked);
    EXPECT_NE(RecordTail(unterminated)[0] | RecordTail(unterminated)[1], 0);

    std::uintptr_t record[5] = {};
    ASSERT_TRUE(entry<GetStringData>("PluginGetStringData")(unterminated, standin::kEncodingUTF16, record));
    const auto* data = reinterpret_cast<const unsigned char*>(record[0]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), record[1]), marked);
    // Bytes 4 and 5 lie just past the reported length of 4. Code that searches for a terminator
    // instead of using record[1] would run past the text here.
    EXPECT_NE(data[4] | data[5], 0);
    entry<DisposeStringData>("PluginDisposeStringData")(record);

    // Converting to the encoding a string already has still returns a new reference to unlock, but
    // it neither strips the byte-order mark nor adds a terminator.
    HostString copy = entry<ConvertString>("REALConvertString")(unterminated, standin::kEncodingUTF16);
    EXPECT_EQ(RecordText(copy), marked);
    EXPECT_NE(RecordTail(copy)[0] | RecordTail(copy)[1], 0);
    unlockString(copy);

    // Three bytes make one and a half UTF-16 units. Asked for in UTF-16 they come out unchanged
    // with length 3; asked for in UTF-8 they would have to be decoded, so that call fails.
    HostString odd = host.makeRawString(std::string("A\0B", 3), standin::kEncodingUTF16);
    ASSERT_TRUE(entry<GetStringData>("PluginGetStringData")(odd, standin::kEncodingUTF16, record));
    EXPECT_EQ(record[1], 3u);
    entry<DisposeStringData>("PluginDisposeStringData")(record);
    // A failed call leaves nothing to dispose: the record is not handed back afterwards and the
    // audit is still clean.
    EXPECT_FALSE(entry<GetStringData>("PluginGetStringData")(odd, standin::kEncodingUTF8, record));
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

// --- References and the audit
// ---------------------------------------------------------------------------------

TEST_F(StandInHostTest, CountsLocksAndUnlocksApartFromTheHostsHolds) {
    // makeString gives one host hold. Two locks and one unlock then leave 2 - 1 = 1 plugin hold,
    // and the host's own hold stays 1 throughout.
    HostString string = host.makeString("abc", standin::kEncodingUTF8);
    lockString(string);
    lockString(string);
    unlockString(string);
    standin::RefCounts counts = host.refs(string);
    EXPECT_EQ(counts.pluginHolds, 1);
    EXPECT_EQ(counts.hostHolds, 1);
    EXPECT_EQ(counts.locks, 2);
    EXPECT_EQ(counts.unlocks, 1);
    EXPECT_THAT(host.audit().holds, testing::ElementsAre(HasSubstr("\"abc\"")));
    unlockString(string);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
    // The plugin's count is back at zero, yet the string lives on through the host's hold.
    EXPECT_TRUE(host.refs(string).alive);
}

TEST_F(StandInHostTest, UnlockBelowZeroIsAnErrorAndTakesNothingFromTheHost) {
    HostObject item = host.makeFolderItem("C:\\a.txt");
    // The plugin holds nothing here, so the unlock is refused: it is reported, but neither lowers
    // the host's hold nor counts in unlocks. Otherwise one unlock too many could release an object
    // the host still uses.
    unlockObject(item);
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("below zero")));
    EXPECT_TRUE(host.refs(item).alive);
    EXPECT_EQ(host.refs(item).hostHolds, 1);
    EXPECT_EQ(host.refs(item).unlocks, 0);
}

TEST_F(StandInHostTest, LastUnlockReleasesAndLaterUseIsReported) {
    HostString string = buildUTF8("gone");
    unlockString(string);
    // The single reference from buildUTF8 was the last one, so the string is released, though its
    // counts can still be asked for.
    EXPECT_FALSE(host.refs(string).alive);
    // A late use by the plugin goes into the audit and the test carries on, while a late use by
    // the test itself, as with text() below, throws.
    lockString(string);
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("after its release")));
    EXPECT_THROW(host.text(string), std::logic_error);
}

TEST_F(StandInHostTest, AdoptMovesTheReferenceAValueCameBackWith) {
    HostObject date = newInstance("Date");
    EXPECT_FALSE(host.audit().clean());
    // Adopting turns the plugin's reference into a host hold: the counts go from 1 plugin and 0
    // host to 0 and 1. Use it for values the plugin returns to the host, which would otherwise
    // look like leaks.
    EXPECT_EQ(host.adopt(date), date);
    EXPECT_EQ(host.refs(date).pluginHolds, 0);
    EXPECT_EQ(host.refs(date).hostHolds, 1);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
    host.adopt(date);  // a value returned twice on one reference
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("without a reference")));
    EXPECT_EQ(host.adopt(nullptr), nullptr);
}

TEST_F(StandInHostTest, AllowedHoldsPassUpToTheirCount) {
    HostObject zone = newInstance("TimeZone");
    // One permitted hold covers the reference from newInstance. The lock below makes two, which
    // exceeds the allowance and puts the object on the list as one entry.
    host.allowPluginHold(zone, 1);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
    entry<ObjectReference>("REALLockObject")(zone);
    EXPECT_EQ(host.audit().holds.size(), 1u);
}

TEST_F(StandInHostTest, AuditNamesWhatIsHeldWithItsCounts) {
    HostObject date = newInstance("Date");
    // Running the constructor gives the date a Year, so the report has a property value to show
    // beside the count and the service that made the object.
    reinterpret_cast<DateConstructor*>(method(date, standin::kDateConstructorWithOffset))(date, 2021, 3, 4, 5,
                                                                                          6, 7, 0.0);
    std::ostringstream report;
    report << host.audit();
    EXPECT_THAT(report.str(), HasSubstr("holds 1 reference(s) to Date #"));
    EXPECT_THAT(report.str(), HasSubstr("Year=2021"));
    EXPECT_THAT(report.str(), HasSubstr("made by PluginNewInstance"));
    unlockObject(date);
    // Empties the stream; without this the earlier report would precede the clean one and the
    // exact comparison would fail.
    report.str("");
    report << host.audit();
    EXPECT_EQ(report.str(), "reference audit: clean\n");
}

TEST_F(StandInHostTest, HostKeepsAStoredStringAndARaisedException) {
    HostObject exception = newInstance("NilObjectException");
    HostString message = buildUTF8("folderitem is nil");
    auto* setString = entry<SetString>("REALSetPropValueString");
    EXPECT_TRUE(setString(exception, "Message", message));
    // The property took a host hold of its own, so the plugin can give up its reference straight
    // after setting it.
    unlockString(message);
    EXPECT_TRUE(host.refs(message).alive);
    EXPECT_TRUE(entry<SetInteger>("REALSetPropValueInteger")(exception, "ErrorNumber", 0));
    entry<ObjectReference>("RuntimeRaiseException")(exception);
    // Raising also gives the host a hold, and the plugin still has to unlock the reference it got
    // from newInstance.
    unlockObject(exception);

    EXPECT_TRUE(host.refs(exception).alive);
    ASSERT_EQ(host.raised().size(), 1u);
    EXPECT_EQ(host.raised()[0].instance, exception);
    EXPECT_EQ(host.raised()[0].className, "NilObjectException");
    EXPECT_EQ(host.raised()[0].message, "folderitem is nil");
    EXPECT_EQ(host.raised()[0].errorNumber, 0);
    EXPECT_EQ(host.stringProperty(exception, "Message"), "folderitem is nil");
    EXPECT_TRUE(host.audit().clean()) << host.audit();

    // A new value replaces the old one, whose hold the host then gives up.
    HostString other = buildUTF8("other");
    // The old message had the property's hold as its last one, so replacing the value releases it.
    // The new message survives its unlock through the hold it gained here.
    EXPECT_TRUE(setString(exception, "Message", other));
    unlockString(other);
    EXPECT_FALSE(host.refs(message).alive);
    EXPECT_TRUE(host.refs(other).alive);
}

TEST_F(StandInHostTest, DateTimeHoldsItsTimeZoneUntilItGoes) {
    HostObject zone = newInstance("TimeZone");
    // -18000 seconds is five hours behind GMT: 5 x 3600, negated.
    reinterpret_cast<TimeZoneConstructor*>(method(zone, standin::kTimeZoneConstructor))(zone, -18000);
    HostObject dateTime = newInstance("DateTime");
    reinterpret_cast<DateTimeConstructor*>(method(dateTime, standin::kDateTimeConstructor))(
        dateTime, 2021, 3, 4, 5, 6, 7, 8, zone);
    // The plugin's reference to the zone goes first, so from here the zone lives through the
    // DateTime alone. Releasing the DateTime below drops that hold, and both objects go together.
    unlockObject(zone);
    EXPECT_TRUE(host.refs(zone).alive);
    EXPECT_EQ(host.objectProperty(dateTime, "TimeZone"), zone);
    EXPECT_EQ(host.integerProperty(zone, "SecondsFromGMT"), -18000);
    EXPECT_EQ(host.integerProperty(dateTime, "Nanosecond"), 8);
    unlockObject(dateTime);
    EXPECT_FALSE(host.refs(dateTime).alive);
    EXPECT_FALSE(host.refs(zone).alive);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

// --- Objects, constructors, properties
// ------------------------------------------------------------------------

TEST_F(StandInHostTest, FindsConstructorsOnlyByTheirExactDeclaration) {
    // Lookup depends on the class as well as the exact text. The rejected rows use another class's
    // declaration, "as" in lower case, and a trailing space.
    struct Row {
        const char* className;
        const char* declaration;
        bool found;
    };
    const Row rows[] = {
        {"Date", standin::kDateConstructorWithOffset, true},
        {"Date", standin::kDateConstructorLocal, true},
        {"TimeZone", standin::kTimeZoneConstructor, true},
        {"DateTime", standin::kDateTimeConstructor, true},
        {"Date", standin::kTimeZoneConstructor, false},
        {"DateTime", standin::kDateConstructorWithOffset, false},
        {"Date",
         "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, Minute as Integer, "
         "Second as Integer)",
         false},
        {"TimeZone", "Constructor(gmtOffsetInSeconds As Integer) ", false},
    };
    for (const Row& row : rows) {
        HostObject object = host.makeObject(row.className);
        EXPECT_EQ(method(object, row.declaration) != nullptr, row.found)
            << row.className << " " << row.declaration;
    }
    // Withdrawal works on one declaration: the local Date constructor is still found. A
    // declaration the host does not know throws, as withdraw() does for an unknown service.
    host.withdrawConstructor(standin::kDateConstructorWithOffset);
    HostObject date = host.makeObject("Date");
    EXPECT_EQ(method(date, standin::kDateConstructorWithOffset), nullptr);
    EXPECT_NE(method(date, standin::kDateConstructorLocal), nullptr);
    EXPECT_THROW(host.withdrawConstructor("Constructor()"), std::invalid_argument);
}

TEST_F(StandInHostTest, DateConstructorTakesFieldsAndOffsetAsPassed) {
    HostObject date = host.makeObject("Date");
    // Month 13 and second 60 are out of range on purpose. The host stores them without carrying
    // into the next year or minute, so a test sees exactly what the plugin passed.
    reinterpret_cast<DateConstructor*>(method(date, standin::kDateConstructorWithOffset))(date, 2021, 13, 4,
                                                                                          5, 6, 60, 5.5);
    EXPECT_EQ(host.integerProperty(date, "Month"), 13);
    EXPECT_EQ(host.integerProperty(date, "Second"), 60);
    EXPECT_EQ(host.doubleProperty(date, "GMTOffset"), 5.5);
    std::optional<standin::ConstructorCall> call = host.constructorCall(date);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->declaration, standin::kDateConstructorWithOffset);
    EXPECT_EQ(call->integers, (std::vector<std::int32_t>{2021, 13, 4, 5, 6, 60}));
    EXPECT_EQ(call->gmtOffset, 5.5);
    // Values set by a constructor are kept in the constructor call and not listed as property
    // writes, so a test can tell the two ways of filling a date apart.
    EXPECT_TRUE(host.writes(date).empty());
}

TEST_F(StandInHostTest, IntegerReadsAnswerUnderBothNamesAndThroughTheSeams) {
    HostObject date = host.makeDate(2021, 3, 4, 5, 6, 7);
    HostObject dateTime = host.makeDateTime(2022, 1, 2, 3, 4, 5, 0, nullptr);
    std::int32_t value = 0;
    for (const char* name : {"REALGetPropValueInteger", "REALGetPropValueInt"}) {
        auto* read = entry<GetInteger>(name);
        EXPECT_TRUE(read(date, "Year", &value));
        EXPECT_EQ(value, 2021);
        EXPECT_TRUE(read(dateTime, "Second", &value));
        EXPECT_EQ(value, 5);
        // The sentinel shows that failed reads leave the output untouched. It is set again on each
        // pass because the successful reads have overwritten it.
        value = -1;
        // GMTOffset exists but is a double, Week is no property of a Date, and the null object has
        // none at all. All three merely answer false; the clean audit at the end shows that none
        // counts as an error.
        EXPECT_FALSE(read(date, "GMTOffset", &value));
        EXPECT_FALSE(read(date, "Week", &value));
        EXPECT_FALSE(read(nullptr, "Year", &value));
        EXPECT_EQ(value, -1);
    }
    auto* read = entry<GetInteger>("REALGetPropValueInteger");
    // Both calls act from the host's side, so they change what the plugin reads without appearing
    // in the list of writes.
    host.setIntegerProperty(date, "Year", -5);
    host.failPropertyRead(date, "Day");
    EXPECT_TRUE(read(date, "Year", &value));
    EXPECT_EQ(value, -5);
    EXPECT_FALSE(read(date, "Day", &value));
    EXPECT_TRUE(host.writes(date).empty());
    EXPECT_THROW(host.failPropertyRead(date, "Dya"), std::invalid_argument);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

TEST_F(StandInHostTest, RecordsEveryPropertyWriteInOrder) {
    HostObject date = newInstance("Date");
    EXPECT_TRUE(entry<SetInteger>("REALSetPropValueInt")(date, "Day", 3));
    EXPECT_TRUE(entry<SetDouble>("REALSetPropValueDouble")(date, "GMTOffset", -5.0));
    // An integer cannot be stored in the double property. The attempt is refused but still
    // recorded, so the list has four entries while GMTOffset stays at -5.0.
    EXPECT_FALSE(entry<SetInteger>("REALSetPropValueInteger")(date, "GMTOffset", 1));
    EXPECT_TRUE(entry<SetInteger>("REALSetPropValueInteger")(date, "Day", 31));

    const std::vector<standin::PropertyWrite>& writes = host.writes(date);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].name, "Day");
    EXPECT_EQ(std::get<std::int32_t>(writes[0].value), 3);
    EXPECT_EQ(writes[1].name, "GMTOffset");
    EXPECT_EQ(std::get<double>(writes[1].value), -5.0);
    EXPECT_FALSE(writes[2].accepted);
    EXPECT_TRUE(writes[3].accepted);
    EXPECT_EQ(host.integerProperty(date, "Day"), 31);
    EXPECT_EQ(host.doubleProperty(date, "GMTOffset"), -5.0);
    unlockObject(date);
}

TEST_F(StandInHostTest, NewInstanceOnlyOfOfferedClasses) {
    // A withdrawn class and one the host never offered look the same to the plugin: both give
    // null.
    host.withdrawClass("TimeZone");
    EXPECT_EQ(newInstance("TimeZone"), nullptr);
    EXPECT_EQ(newInstance("Window"), nullptr);
    HostObject exception = newInstance("OutOfBoundsException");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(host.className(exception), "OutOfBoundsException");
    EXPECT_EQ(host.instances("OutOfBoundsException"), std::vector<HostObject>{exception});
    // Class names are matched with their case, so "Timezone" is unknown and throws.
    EXPECT_THROW(host.withdrawClass("Timezone"), std::invalid_argument);
    unlockObject(exception);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

TEST_F(StandInHostTest, FolderItemHandsOutItsPathInTheChosenEncoding) {
    HostObject item = host.makeFolderItem("C:\\D\xC3\xA9j\xC3\xA0", standin::kEncodingUTF16);
    auto* path = entry<PathFromFolderItem>("REALpathFromFolderItem");
    // Each request builds a new string with its own plugin reference, so two calls need two
    // unlocks even though the text is the same.
    HostString first = path(item);
    HostString second = path(item);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(host.encoding(first), standin::kEncodingUTF16);
    // The path was given in UTF-8 but is handed out in UTF-16, so the expected bytes are converted
    // before the comparison.
    EXPECT_EQ(RecordText(first), standin::ConvertText("C:\\D\xC3\xA9j\xC3\xA0", standin::kEncodingUTF8,
                                                      standin::kEncodingUTF16));
    EXPECT_TRUE(FourZeroBytes(RecordTail(first)));
    EXPECT_EQ(host.refs(first).pluginHolds, 1);
    EXPECT_EQ(host.pathRequests(item), 2);
    unlockString(first);
    unlockString(second);
    EXPECT_TRUE(host.audit().clean()) << host.audit();

    // A null item gives null and also an audit error, unlike a property read on null. That is why
    // the clean audit is checked first.
    EXPECT_EQ(path(nullptr), nullptr);
    EXPECT_THAT(host.audit().errors, testing::ElementsAre(HasSubstr("nil")));
}

TEST_F(StandInHostTest, CalendarFieldsAreTheSixNamedIntegers) {
    HostObject zone = host.makeTimeZone(3600);
    // Field values differ within each date, so two swapped fields would show up.
    const HostObject dates[] = {host.makeDate(2021, 12, 31, 23, 58, 59, 1.0),
                                host.makeDateTime(1999, 2, 3, 4, 5, 6, 7, zone)};
    // The order must match the array from calendarFields, since the loop pairs them by index.
    const char* const names[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    for (HostObject date : dates) {
        const std::optional<std::array<std::int32_t, 6>> fields = host.calendarFields(date);
        ASSERT_TRUE(fields) << host.className(date);
        for (std::size_t at = 0; at < 6; ++at)
            EXPECT_EQ((*fields)[at], host.integerProperty(date, names[at]))
                << host.className(date) << names[at];
    }
    // Objects that are not dates give an empty result instead of six zeros.
    EXPECT_FALSE(host.calendarFields(zone));
    EXPECT_FALSE(host.calendarFields(host.makeFolderItem("/a")));
}

// Far more objects and strings than the host remembers after their release: the ones made late (in the
// places of forgotten ones) start as new, with nothing of what was done to those.
TEST_F(StandInHostTest, ObjectsMadeAfterManyReleasesStartAsNew) {
    constexpr int kMany = 2000;
    for (int round = 0; round < kMany; ++round) {
        HostObject date = newInstance("Date");
        // Each round leaves traces that a reused place could betray: a constructor call, a
        // property write, an offset of 2.0, a UTF-16 path and a path request.
        reinterpret_cast<DateConstructor*>(method(date, standin::kDateConstructorWithOffset))(
            date, 2021, 1, 2, 3, 4, 5, 2.0);
        entry<SetInteger>("REALSetPropValueInteger")(date, "Year", 1999);
        unlockObject(date);
        HostObject item = host.makeFolderItem("/made/earlier", standin::kEncodingUTF16);
        unlockString(entry<PathFromFolderItem>("REALpathFromFolderItem")(item));
        // The item was made with a host hold, which the plugin's unlock cannot drop, so the host
        // has to release it itself.
        host.release(item);
    }
    HostObject date = newInstance("Date");
    // No constructor has run on this date, so 0 is its starting value; 2021 or 1999 would be left
    // over from an earlier one.
    EXPECT_EQ(host.integerProperty(date, "Year"), 0);
    EXPECT_EQ(host.doubleProperty(date, "GMTOffset"), 0.0);
    EXPECT_FALSE(host.constructorCall(date));
    EXPECT_TRUE(host.writes(date).empty());
    EXPECT_TRUE(host.offsetIsCertain(date));
    HostObject item = host.makeFolderItem("/made/late");
    EXPECT_EQ(host.pathRequests(item), 0);
    HostString path = entry<PathFromFolderItem>("REALpathFromFolderItem")(item);
    EXPECT_EQ(host.text(path), "/made/late");
    EXPECT_EQ(host.encoding(path), standin::kEncodingUTF8);
    EXPECT_EQ(host.refs(path).pluginHolds, 1);
    unlockString(path);
    unlockObject(date);
    host.release(item);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

TEST_F(StandInHostTest, StringsKeptAmongManyReleasedInScatteredOrderStayKnown) {
    // Enough strings that the released ones are forgotten by the thousand, each kept one among them.
    constexpr int kMany = 6000;
    constexpr int kKeptEvery = 7;
    constexpr int kStride = 2411;  // coprime with kMany: the releases visit every string once, out of order
    std::vector<HostString> made;
    // The temporary std::string ends with this statement, so the later text checks also show that
    // the host copied the bytes.
    for (int n = 0; n < kMany; ++n) made.push_back(buildUTF8(("s" + std::to_string(n)).c_str()));
    HostString lastReleased = nullptr;
    // The walk begins 0, 2411, 4822, then 7233 - 6000 = 1233. Multiples of 7 are skipped, so 858
    // strings are kept and 5142 released. Changing either constant must keep them coprime, or some
    // strings would not be visited.
    for (int step = 0, n = 0; step < kMany; ++step, n = (n + kStride) % kMany) {
        if (n % kKeptEvery == 0) continue;
        unlockString(made[n]);
        lastReleased = made[n];
    }
    for (int n = 0; n < kMany; n += kKeptEvery) {
        EXPECT_EQ(host.text(made[n]), "s" + std::to_string(n));
        // The pair brings the count back to where it was, so each kept string still has its one
        // reference from buildUTF8, given up after the loop.
        lockString(made[n]);
        unlockString(made[n]);
    }
    // The walk ends at n = 3589, which is not a multiple of 7, so this is the string released
    // last. Locking it must cause the single error expected below, while the thousands of correct
    // releases add none.
    lockString(lastReleased);
    for (int n = 0; n < kMany; n += kKeptEvery) unlockString(made[n]);
    const standin::AuditReport audit = host.audit();
    EXPECT_TRUE(audit.holds.empty()) << audit;
    ASSERT_EQ(audit.errors.size(), 1u) << audit;
    EXPECT_THAT(audit.errors[0], HasSubstr("used after its release"));
}

}  // namespace
