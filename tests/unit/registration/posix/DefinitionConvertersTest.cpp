// The converters from the current record layout to the old one, their error lines and their allocations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "registration/DefinitionConverters.h"
#include "registration/Definitions.h"
#include "support/DebugCapture.h"
#include "support/DefinitionRecords.h"
#include "support/DisarmedSeams.h"

namespace {

// Builds the line a converter is expected to write. The text that %p gives differs between C
// libraries, so the address is formatted here and not spelled out in the tests.
std::string WrongParametersLine(const char* converter, const void* list, int count) {
    char line[256];
    std::snprintf(line, sizeof line, "Error: %s called with wrong parameters: %p %d", converter, list, count);
    return line;
}

// Every converted block is given back when the test ends; the stand-in heap must balance.
class DefinitionConvertersTest : public ::testing::Test, DisarmedSeams {
  protected:
    // With DebugFlag at 0, the lines a test captures are those written even without the trace. The
    // block count is taken for each test, so blocks that were live before it do not matter.
    void SetUp() override {
        savedApiLevel_ = ApiLevel;
        DebugFlag = 0;
        liveBlocks_ = posix_testing::LiveGlobalBlocks();
    }
    // The blocks have to be freed before the count is compared. A converted block that a test did
    // not pass to Keep is still live at that point and fails the comparison.
    void TearDown() override {
        for (void* block : blocks_) ZeroedFree(block);
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), liveBlocks_);
        ApiLevel = savedApiLevel_;
        DebugFlag = 0;
    }
    // Notes a block for TearDown and hands the same pointer back, so a call can be wrapped where
    // it stands. Null passes through unnoted, which lets a test keep a result first and assert on
    // it afterwards. Each block may be kept only once, since TearDown frees every entry.
    template <typename T>
    T* Keep(T* block) {
        if (block) blocks_.push_back(const_cast<void*>(static_cast<const void*>(block)));
        return block;
    }

    DebugCapture capture;

  private:
    std::vector<void*> blocks_;
    long liveBlocks_ = 0;
    std::uint32_t savedApiLevel_ = 9;
};

TEST_F(DefinitionConvertersTest, FixMethodsKeepsTheFirstFourWordsOfEachRecord) {
    MethodDefinition methods[12];
    FillWords(methods, 12, 0x1000);
    OldMethodDefinition* converted = Keep(FixMethods(methods, 12));
    ASSERT_NE(converted, nullptr);
    // The size is exact, with no room for the words left out. It is that of the latest
    // GlobalAlloc, so nothing else may allocate between the conversion and this check.
    EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 12 * 4 * sizeof(void*));  // 192 bytes on 32-bit
    for (std::size_t i = 0; i < 12; ++i) {
        for (std::size_t n = 0; n < 4; ++n)
            EXPECT_EQ(WordOf(&converted[i], n), WordOf(&methods[i], n)) << i << n;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(DefinitionConvertersTest, FixPropertiesDropsTheAttributePair) {
    AttributeDefinition hidden = {"Hidden", ""};
    // The first ten words are 7, the two strings, 0x26, the two nulls and the four numbers. The
    // last two, the count 1 and the address of hidden, are the pair that the old layout lacks.
    PropertyDefinition property = {7,       "Debugging",  "Boolean", 0x26,   nullptr,
                                   nullptr, {1, 2, 3, 4}, 1,         &hidden};
    OldPropertyDefinition* converted = Keep(FixProperties(&property, 1));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 10 * sizeof(void*));  // 40 bytes on 32-bit
    // One comparison is enough because the old record is a plain prefix of the current one.
    EXPECT_EQ(std::memcmp(converted, &property, 10 * sizeof(void*)), 0);
}

// Each kind keeps exactly its leading words: the record size less the attribute pair.
TEST_F(DefinitionConvertersTest, EveryListConverterCopiesTheWordsItsOldLayoutKeeps) {
    ConstantDefinition constants[3];
    StructureDefinition structures[3];
    EnumDefinition enums[3];
    EventDefinition events[3];
    FillWords(constants, 3, 0x10000);
    FillWords(structures, 3, 0x20000);
    FillWords(enums, 3, 0x30000);
    FillWords(events, 3, 0x40000);
    // FixEvents writes into the events it is given, so their words are compared with this snapshot
    // and not with the array itself.
    EventDefinition eventsBefore[3];
    std::memcpy(eventsBefore, events, sizeof events);

    struct Case {
        const char* name;
        const void* converted;
        const void* source;
        std::size_t oldWords;
        std::size_t currentWords;
    };
    // The converters run while this table is built, so the snapshot above has to be taken before
    // it.
    const Case cases[] = {
        {"FixConstants", Keep(FixConstants(constants, 3)), constants, 3, 5},
        {"FixStructures", Keep(FixStructures(structures, 3)), structures, 4, 6},
        {"FixEnums", Keep(FixEnums(enums, 3)), enums, 5, 7},
        {"FixEvents", Keep(FixEvents(events, 3)), eventsBefore, 2, 4},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.converted, nullptr) << c.name;
        const auto* to = static_cast<const unsigned char*>(c.converted);
        const auto* from = static_cast<const unsigned char*>(c.source);
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t n = 0; n < c.oldWords; ++n) {
                // Both sides step by their own record size. For FixEnums, word 4 of record 2 is
                // word 2 * 5 + 4 = 14 of the copy and word 2 * 7 + 4 = 18 of the source; a
                // converter that used one size for both would fail from record 1 on.
                EXPECT_EQ(WordOf(to + i * c.oldWords * sizeof(void*), n),
                          WordOf(from + i * c.currentWords * sizeof(void*), n))
                    << c.name << " record " << i << " word " << n;
            }
        }
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(DefinitionConvertersTest, FixEventsPointsEachGivenEventAtItsCopy) {
    // The second word of each event is the one that gets overwritten with the address of its copy.
    // The copy must still hold the earlier value, 0xA1 or 0xB1, so it has to be read before the
    // address goes in.
    EventDefinition events[2] = {{{0xA0, 0xA1}, 0, nullptr}, {{0xB0, 0xB1}, 0, nullptr}};
    OldEventDefinition* converted = Keep(FixEvents(events, 2));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(events[0].words[1], reinterpret_cast<DefinitionWord>(&converted[0]));
    EXPECT_EQ(events[1].words[1], reinterpret_cast<DefinitionWord>(&converted[1]));
    EXPECT_EQ(events[0].words[0], 0xA0u);
    EXPECT_EQ(events[1].words[0], 0xB0u);
    EXPECT_EQ(converted[0].words[0], 0xA0u);
    EXPECT_EQ(converted[0].words[1], 0xA1u);
    EXPECT_EQ(converted[1].words[0], 0xB0u);
    EXPECT_EQ(converted[1].words[1], 0xB1u);
}

// The line has no prefix and is written although the trace is off.
TEST_F(DefinitionConvertersTest, AListWithOnlyOneOfAddressAndCountGivesNullAndTheUnprefixedErrorLine) {
    MethodDefinition method = {};
    PropertyDefinition property = {};
    ConstantDefinition constant = {};
    StructureDefinition structure = {};
    EnumDefinition enumeration = {};
    EventDefinition event = {};
    struct Case {
        const char* name;
        // Returning const void* lets six converters with different record types share one
        // signature. The flag chooses between the real record and null, so that address and count
        // can be combined freely.
        std::function<const void*(bool withList, std::uint32_t count)> convert;
        const void* list;
    };
    const Case cases[] = {
        {"FixMethods", [&](bool l, std::uint32_t n) { return FixMethods(l ? &method : nullptr, n); },
         &method},
        {"FixProperties", [&](bool l, std::uint32_t n) { return FixProperties(l ? &property : nullptr, n); },
         &property},
        {"FixConstants", [&](bool l, std::uint32_t n) { return FixConstants(l ? &constant : nullptr, n); },
         &constant},
        {"FixStructures", [&](bool l, std::uint32_t n) { return FixStructures(l ? &structure : nullptr, n); },
         &structure},
        {"FixEnums", [&](bool l, std::uint32_t n) { return FixEnums(l ? &enumeration : nullptr, n); },
         &enumeration},
        {"FixEvents", [&](bool l, std::uint32_t n) { return FixEvents(l ? &event : nullptr, n); }, &event},
    };
    const long allocations = posix_testing::GlobalAllocCalls();
    for (const Case& c : cases) {
        // Each converter starts with no captured lines, so the comparison below sees its own two
        // and no others.
        capture.clear();
        EXPECT_EQ(c.convert(false, 0), nullptr) << c.name;
        EXPECT_TRUE(capture.lines().empty()) << c.name << ": a null list with count 0 is quiet";

        // The two contradictory forms, a count without an address and an address without a count,
        // each give one line, in the order of these calls.
        EXPECT_EQ(c.convert(false, 3), nullptr) << c.name;
        EXPECT_EQ(c.convert(true, 0), nullptr) << c.name;
        const std::vector<std::string> expected = {WrongParametersLine(c.name, nullptr, 3),
                                                   WrongParametersLine(c.name, c.list, 0)};
        EXPECT_EQ(capture.lines(), expected);
    }
    EXPECT_EQ(posix_testing::GlobalAllocCalls(), allocations) << "nothing is allocated for a wrong list";
    // The event was passed with a count of 0, so no copy address may have been written into it.
    EXPECT_EQ(event.words[1], 0u);
}

TEST_F(DefinitionConvertersTest, NoMemoryForAListGivesNullWithoutALine) {
    MethodDefinition methods[2] = {};
    EventDefinition events[1] = {{{1, 2}, 0, nullptr}};
    // 1 makes the next GlobalAlloc fail, so it is armed anew before each conversion.
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(FixMethods(methods, 2), nullptr);
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(FixEvents(events, 1), nullptr);
    EXPECT_EQ(events[0].words[1], 2u) << "a failed conversion leaves the given events as they were";
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(DefinitionConvertersTest, ConvertClassToOldLayoutConvertsEveryListAndKeepsTheRest) {
    ApiLevel = 9;
    ClassDefinition distinct;
    FillWords(&distinct, 1, 0x100);
    ClassWithEveryList record(distinct);
    ClassDefinition& cls = record.cls;
    // Serves two checks: the words the copy takes over, and that the conversion leaves the given
    // record alone.
    const ClassDefinition before = cls;

    ClassDefinition* old = Keep(ConvertClassToOldLayout(&cls));
    ASSERT_NE(old, nullptr);
    // The copy is itself a ClassDefinition, so its list fields have the current types although
    // they lead to old records; hence the casts. All six lists are kept before the assertions on
    // them, so that a failing one cannot end the test with blocks still live.
    auto* oldMethods = Keep(reinterpret_cast<OldMethodDefinition*>(old->methods));
    auto* oldSharedMethods = Keep(reinterpret_cast<OldMethodDefinition*>(old->sharedMethods));
    auto* oldProperties = Keep(reinterpret_cast<OldPropertyDefinition*>(old->properties));
    auto* oldSharedProperties = Keep(reinterpret_cast<OldPropertyDefinition*>(old->sharedProperties));
    auto* oldEvents = Keep(reinterpret_cast<OldEventDefinition*>(old->events));
    auto* oldConstants = Keep(reinterpret_cast<OldConstantDefinition*>(old->constants));

    EXPECT_EQ(old->version, 9u);
    // These words are carried over by value. The version is checked by name because it becomes
    // ApiLevel, as are the reserved16 entries, which must be 0, and the counts.
    for (std::size_t n : {1, 2, 3, 4, 5, 6, 13, 14, 15, 20})
        EXPECT_EQ(WordOf(old, n), WordOf(&before, n)) << n;
    EXPECT_EQ(old->reserved16[0], 0u);
    EXPECT_EQ(old->reserved16[1], 0u);
    EXPECT_EQ(old->propertyCount, 2u);
    EXPECT_EQ(old->methodCount, 3u);
    EXPECT_EQ(old->eventCount, 2u);
    EXPECT_EQ(old->constantCount, 1u);
    EXPECT_EQ(old->sharedPropertyCount, 1u);
    EXPECT_EQ(old->sharedMethodCount, 2u);
    ASSERT_NE(oldMethods, nullptr);
    ASSERT_NE(oldSharedMethods, nullptr);
    ASSERT_NE(oldProperties, nullptr);
    ASSERT_NE(oldSharedProperties, nullptr);
    ASSERT_NE(oldEvents, nullptr);
    ASSERT_NE(oldConstants, nullptr);
    // Where a list has several records the last one is checked, because a wrong record size shows
    // only after index 0.
    EXPECT_EQ(oldMethods[2].flags, record.methods[2].flags);
    EXPECT_EQ(oldSharedMethods[1].flags, record.sharedMethods[1].flags);
    EXPECT_EQ(oldProperties[1].flags, record.properties[1].flags);
    EXPECT_EQ(oldSharedProperties[0].flags, record.sharedProperties[0].flags);
    EXPECT_EQ(oldConstants[0].words[2], record.constants[0].words[2]);
    EXPECT_EQ(record.events[1].words[1], reinterpret_cast<DefinitionWord>(&oldEvents[1]));
    // This covers the class record alone. The events it leads to do change, as the line above
    // expects.
    EXPECT_EQ(std::memcmp(&cls, &before, sizeof cls), 0) << "the given class itself is not changed";
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(DefinitionConvertersTest, ClassWithoutEventsConstantsOrSecondListsGivesNullListsQuietly) {
    ApiLevel = 9;
    MethodDefinition methods[6] = {};
    ClassDefinition cls = {};
    cls.name = "FolderItem";
    AttachList(cls.methods, cls.methodCount, methods);
    cls.flags = 0x4;
    ClassDefinition* old = Keep(ConvertClassToOldLayout(&cls));
    ASSERT_NE(old, nullptr);
    // Only the methods were given, so besides the class copy this is the one block to give back.
    Keep(old->methods);
    EXPECT_NE(old->methods, nullptr);
    EXPECT_EQ(old->properties, nullptr);
    EXPECT_EQ(old->events, nullptr);
    EXPECT_EQ(old->constants, nullptr);
    EXPECT_EQ(old->sharedProperties, nullptr);
    EXPECT_EQ(old->sharedMethods, nullptr);
    EXPECT_EQ(old->propertyCount, 0u);
    EXPECT_EQ(old->eventCount, 0u);
    EXPECT_EQ(old->constantCount, 0u);
    EXPECT_EQ(old->sharedPropertyCount, 0u);
    EXPECT_EQ(old->sharedMethodCount, 0u);
    EXPECT_STREQ(old->name, "FolderItem");
    EXPECT_EQ(old->flags, 0x4u);
    EXPECT_TRUE(capture.lines().empty());
}

// Counts are copied unchanged when their list cannot be converted; the lines come in the order of the lists.
TEST_F(DefinitionConvertersTest, ClassListsGivenWrongKeepTheirCountsAndReportInListOrder) {
    ApiLevel = 9;
    MethodDefinition method = {};
    ClassDefinition cls = {};
    cls.propertyCount = 2;
    cls.methodCount = 1;
    // Any address that is not null will do here, since a count of 0 is refused before the list is
    // read.
    cls.events = reinterpret_cast<EventDefinition*>(&method);
    cls.constantCount = 4;
    cls.sharedMethodCount = 5;
    cls.sharedPropertyCount = 6;
    ClassDefinition* old = Keep(ConvertClassToOldLayout(&cls));
    // A wrongly given list costs only that list; the class copy is still made. Running out of
    // memory is different and gives no copy at all.
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->properties, nullptr);
    EXPECT_EQ(old->methods, nullptr);
    EXPECT_EQ(old->events, nullptr);
    EXPECT_EQ(old->propertyCount, 2u);
    EXPECT_EQ(old->methodCount, 1u);
    EXPECT_EQ(old->eventCount, 0u);
    EXPECT_EQ(old->constantCount, 4u);
    EXPECT_EQ(old->sharedMethodCount, 5u);
    EXPECT_EQ(old->sharedPropertyCount, 6u);
    // The lines follow the converter's order, not the order of the assignments above. Methods and
    // properties each appear twice under the same name, so the counts tell the lists apart: 1 and
    // 5 for methods, 2 and 6 for properties.
    const std::vector<std::string> expected = {
        WrongParametersLine("FixProperties", nullptr, 2), WrongParametersLine("FixMethods", nullptr, 1),
        WrongParametersLine("FixEvents", &method, 0),     WrongParametersLine("FixConstants", nullptr, 4),
        WrongParametersLine("FixMethods", nullptr, 5),    WrongParametersLine("FixProperties", nullptr, 6),
    };
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(DefinitionConvertersTest, ConvertModuleToOldLayoutGivesTheFirstTwelveWordsWithConvertedLists) {
    ApiLevel = 9;
    ModuleDefinition globals = {};
    // Differs from ApiLevel, so the 9 expected in the copy cannot have come from the given record.
    globals.version = 13;
    globals.name = "Globals";
    globals.flags = 0x4;
    ModuleWithEveryList record(globals);
    ModuleDefinition& module = record.module;
    // Without a list: reported, count kept.
    module.constants = nullptr;
    module.constantCount = 3;
    module.enums = nullptr;
    module.enumCount = 7;

    OldModuleDefinition* old = Keep(ConvertModuleToOldLayout(&module));
    ASSERT_NE(old, nullptr);
    // OldModuleDefinition has list fields of the old types, so no casts are needed. The constants
    // and enums have no list here and leave no block to keep.
    Keep(old->methods);
    Keep(old->properties);
    Keep(old->structures);
    EXPECT_EQ(old->version, 9u);
    EXPECT_STREQ(old->name, "Globals");
    ASSERT_NE(old->methods, nullptr);
    EXPECT_EQ(old->methods[1].flags, record.methods[1].flags);
    EXPECT_EQ(old->methodCount, 2u);
    EXPECT_EQ(old->constants, nullptr);
    EXPECT_EQ(old->constantCount, 3u);
    ASSERT_NE(old->properties, nullptr);
    EXPECT_EQ(old->properties[0].flags, record.properties[0].flags);
    ASSERT_NE(old->structures, nullptr);
    EXPECT_EQ(old->structures[0].words[3], record.structures[0].words[3]);
    EXPECT_EQ(old->enums, nullptr);
    EXPECT_EQ(old->enumCount, 7u);
    const std::vector<std::string> expected = {WrongParametersLine("FixConstants", nullptr, 3),
                                               WrongParametersLine("FixEnums", nullptr, 7)};
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(DefinitionConvertersTest, NoMemoryForAWholeRecordCopyGivesNull) {
    // Both records are empty, so the first allocation, the one made to fail, is that of the record
    // copy itself.
    ClassDefinition cls = {};
    ModuleDefinition module = {};
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(ConvertClassToOldLayout(&cls), nullptr);
    posix_testing::FailNthGlobalAlloc(1);
    EXPECT_EQ(ConvertModuleToOldLayout(&module), nullptr);
    // The size is noted for a failed request too: twelve words, the length of the old module
    // record.
    EXPECT_EQ(posix_testing::LastGlobalAllocBytes(), 12 * sizeof(void*));
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
