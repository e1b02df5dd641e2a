// The flag rules that adapt member flag words to the host's version.
#include <gtest/gtest.h>

#include <cstdint>

#include "hostapi/HostFunctions.h"
#include "registration/Definitions.h"
#include "registration/FlagRules.h"
#include "support/DefinitionRecords.h"

namespace {

// The rules read HostVersion; each test sets it and gets the previous one back.
class FlagRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { savedVersion_ = HostVersion; }
    void TearDown() override { HostVersion = savedVersion_; }

  private:
    double savedVersion_ = 0.0;
};

// One row of the table: with HostVersion at hostVersion, the word before has to come out as after.
struct FlagCase {
    double hostVersion;
    DefinitionWord before;
    DefinitionWord after;
};

TEST_F(FlagRulesTest, AdjustFlagsForHostAppliesThe0x308RuleBelow2020_02AndThe0x40000RuleEverywhere) {
    // Traced for 0x40308: on 2019.02 the first rule swaps 0x308 for 0x4 and the second swaps
    // 0x40000 for 0x4, which leaves 0x4; on 2020.02 only the second applies and gives 0x30C. Other
    // bits can survive the first rule, as 0x318 gives 0x14, but 0x708 is no match for it, nor are
    // the partial words 0x108 and 0x200. The second rule takes 0x40000 out on old hosts too, but
    // puts 0x4 in its place at 2010.029 and not yet at 2010.0289.
    const FlagCase cases[] = {
        {2019.02, 0x308, 0x4},     {2019.02, 0x318, 0x14},  {2019.02, 0x708, 0x708},
        {2019.02, 0x200, 0x200},   {2019.02, 0x40308, 0x4}, {2019.02, 0x108, 0x108},
        {2020.019, 0x308, 0x4},    {0.0, 0x308, 0x4},       {2020.02, 0x308, 0x308},
        {2020.02, 0x40308, 0x30C}, {3000.0, 0x318, 0x318},  {2010.029, 0x40000, 0x4},
        {2010.0289, 0x40000, 0x0}, {0.0, 0x40000, 0x0},     {2010.0, 0x40200, 0x200},
        {2013.0, 0x40010, 0x14},   {2013.0, 0x4, 0x4},      {2013.0, 0x0, 0x0},
    };
    for (const FlagCase& c : cases) {
        HostVersion = c.hostVersion;
        // AdjustFlagsForHost changes its argument in place, so it gets a copy; the table is const
        // and the failure message still needs the word as it was.
        DefinitionWord flags = c.before;
        AdjustFlagsForHost(flags);
        EXPECT_EQ(flags, c.after) << std::hex << "0x" << c.before << " on " << std::dec << c.hostVersion;
    }
}

TEST_F(FlagRulesTest, MarkModuleMembersSetsBit0x40WhereNoneOfTheBits0xF0IsSet) {
    // 0x200, 0x4 and 0x0 have nothing in 0xF0 and gain 0x40. 0x14, 0x26 and 0x80 already carry
    // 0x10, 0x20 and 0x80 there and must stay as they are.
    MethodDefinition methods[] = {
        {nullptr, nullptr, "a", 0x200}, {nullptr, nullptr, "b", 0x4},  {nullptr, nullptr, "c", 0x14},
        {nullptr, nullptr, "d", 0x26},  {nullptr, nullptr, "e", 0x80}, {nullptr, nullptr, "f", 0x0},
    };
    PropertyDefinition properties[2] = {};
    properties[0].flags = 0x4;
    properties[1].flags = 0x26;
    EnumDefinition enums[2] = {};
    enums[0].flags = 0x200;
    enums[1].flags = 0x10;
    ModuleDefinition module = {};
    AttachList(module.methods, module.methodCount, methods);
    AttachList(module.properties, module.propertyCount, properties);
    AttachList(module.enums, module.enumCount, enums);

    MarkModuleMembers(&module);

    const DefinitionWord expected[] = {0x240, 0x44, 0x14, 0x26, 0x80, 0x40};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(methods[i].flags, expected[i]) << methods[i].declaration;
    EXPECT_EQ(properties[0].flags, 0x44u);
    EXPECT_EQ(properties[1].flags, 0x26u);
    EXPECT_EQ(enums[0].flags, 0x240u);
    EXPECT_EQ(enums[1].flags, 0x10u);
    EXPECT_EQ(module.flags, 0u) << "the module's own word is not marked";
}

TEST_F(FlagRulesTest, AdjustClassFlagsWalksTheClassAndItsFourMemberListsOnly) {
    // This version lies below 2020.02 and above 2010.029, so both rules apply and both put in 0x4.
    HostVersion = 2019.02;
    MethodDefinition methods[] = {{nullptr, nullptr, "m1", 0x308}, {nullptr, nullptr, "m2", 0x40000}};
    MethodDefinition sharedMethods[] = {{nullptr, nullptr, "s1", 0x308}};
    PropertyDefinition properties[1] = {};
    properties[0].flags = 0x308;
    PropertyDefinition sharedProperties[1] = {};
    // 0x40000 is replaced by 0x4 while 0x200 stays, hence 0x204 below.
    sharedProperties[0].flags = 0x40200;
    ClassDefinition cls = {};
    cls.flags = 0x308;
    AttachList(cls.methods, cls.methodCount, methods);
    AttachList(cls.sharedMethods, cls.sharedMethodCount, sharedMethods);
    AttachList(cls.properties, cls.propertyCount, properties);
    AttachList(cls.sharedProperties, cls.sharedPropertyCount, sharedProperties);

    AdjustClassFlags(&cls);

    EXPECT_EQ(cls.flags, 0x4u);
    EXPECT_EQ(methods[0].flags, 0x4u);
    EXPECT_EQ(methods[1].flags, 0x4u);
    EXPECT_EQ(sharedMethods[0].flags, 0x4u);
    EXPECT_EQ(properties[0].flags, 0x4u);
    EXPECT_EQ(sharedProperties[0].flags, 0x204u);
}

TEST_F(FlagRulesTest, ListsWithoutAnAddressOrWithACountNotAboveZeroAreNotWalked) {
    // On this version a walked 0x308 would turn into 0x4, so a word that is still 0x308 proves
    // that its list was skipped.
    HostVersion = 2019.02;
    MethodDefinition methods[] = {{nullptr, nullptr, "m", 0x308}};
    PropertyDefinition properties[1] = {};
    properties[0].flags = 0x308;
    ClassDefinition cls = {};
    cls.methods = methods;
    cls.methodCount = 0xFFFFFFFFu;  // -1 as a signed 32-bit count
    cls.properties = properties;
    cls.propertyCount = 0;
    cls.sharedMethods = nullptr;
    // Here the count alone would allow a walk; only the check of the address keeps the null list
    // from being read.
    cls.sharedMethodCount = 3;
    AdjustClassFlags(&cls);
    EXPECT_EQ(methods[0].flags, 0x308u);
    EXPECT_EQ(properties[0].flags, 0x308u);

    ModuleDefinition module = {};
    module.methods = methods;
    // The lowest signed 32-bit value. The method still holds 0x308 from the class half, so the
    // same array serves for the module.
    module.methodCount = 0x80000000u;
    module.properties = nullptr;
    module.propertyCount = 2;
    AdjustModuleFlags(&module);
    EXPECT_EQ(methods[0].flags, 0x308u);
}

TEST_F(FlagRulesTest, AdjustModuleFlagsTouchesMethodsAndPropertiesButNotEnumsOrTheModuleWord) {
    HostVersion = 2015.0;
    MethodDefinition methods[] = {{nullptr, nullptr, "m", 0x318}};
    PropertyDefinition properties[1] = {};
    // 0x26 already contains 0x4, so taking out 0x40000 and putting in 0x4 gives 0x26 again.
    properties[0].flags = 0x40026;
    EnumDefinition enums[1] = {};
    // The first rule would change this word on 2015.0, as it does 0x318 in the method, so an
    // unchanged value shows that enums are left out.
    enums[0].flags = 0x308;
    ModuleDefinition module = {};
    AttachList(module.methods, module.methodCount, methods);
    AttachList(module.properties, module.propertyCount, properties);
    AttachList(module.enums, module.enumCount, enums);
    module.flags = 0x308;

    AdjustModuleFlags(&module);

    EXPECT_EQ(methods[0].flags, 0x14u);
    EXPECT_EQ(properties[0].flags, 0x26u);
    EXPECT_EQ(enums[0].flags, 0x308u);
    EXPECT_EQ(module.flags, 0x308u);
}

}  // namespace
