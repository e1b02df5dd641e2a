// The registration paths on synthetic records, read back by the stand-in host word by word: direct in the
// current and the old layout, the generated modules, and every way a registration can fail. What the host
// was handed is given back at the end of each test, so that the fixture's block count proves that nothing
// else was left behind (the temporary whole-record copies above all).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "plugin/PluginInit.h"
#include "plugin/PluginTables.h"
#include "registration/Definitions.h"
#include "registration/Registration.h"
#include "standin/RegisteredMembers.h"
#include "support/DebugCapture.h"
#include "support/DefinitionRecords.h"
#include "support/PluginFixture.h"

namespace {

using standin::RecordLayout;
using standin::RegisteredMembers;
using standin::RegistrationKind;

// Entry points the host is handed; never called here.
HostObject GetAlpha(HostObject, std::uint32_t) {
    return nullptr;
}
void SetAlpha(HostObject, std::uint32_t, HostObject) {}
// The direct-path test reaches this through the record the host read back and expects the null it
// returns.
HostObject GetBeta(HostObject) {
    return nullptr;
}
// Returns 0 where Other returns 1, so the result of a call through the host's record tells which
// of the two entry points it reached.
std::int32_t Swap(HostObject, HostObject) {
    return 0;
}
std::int32_t Other(HostObject, HostObject) {
    return 1;
}

// Two entries, matching the count of 2 given beside the array in Alpha's definition. The tests
// read the list back through the host, so the two numbers must change together.
AttributeDefinition gAlphaAttributes[] = {{"Hidden", ""}, {"Deprecated", "Use Gamma"}};

// A class extension of the plugin's shape: a member with getter and setter, one with a getter only, and a
// property that only the direct path carries.
struct SyntheticClass {
    // The flag words are chosen for what registration does to them. Alpha's 0x308 reaches a direct
    // host as 0x4, while Beta's 0x200 arrives unchanged; in a generated module each also gains
    // 0x10, giving 0x14 and 0x210.
    MethodDefinition methods[2] = {
        {Entry(GetAlpha), Entry(SetAlpha), "Alpha(UTC as boolean = false) as date", 0x308, 2,
         gAlphaAttributes},
        {Entry(GetBeta), nullptr, "Beta as date", 0x200},
    };
    PropertyDefinition properties[1] = {{0, "Size", "Integer", 0x40000, nullptr, nullptr, {}, 0, nullptr}};
    ClassDefinition record = {};

    // The record points into this same object, so an instance must not be copied and must outlive
    // each read through the host. Registration writes adjusted flags into these records, hence a
    // new instance for each run.
    SyntheticClass() {
        record.name = "Widget";
        record.methods = methods;
        record.methodCount = 2;
        record.properties = properties;
        record.propertyCount = 1;
        record.flags = 0x308;
    }
};

// Both flag words end as 0x4 on a direct host: the first has that value already, the second gets
// it from its 0x40000. Like the class record, the array is changed by registering it and is built
// anew for each run.
struct SyntheticGlobals {
    MethodDefinition methods[2] = {
        {Entry(Swap), nullptr, "Swap(a as folderitem, b as folderitem) as integer", 0x4},
        {Entry(Other), nullptr, "Other(a as folderitem, b as folderitem) as integer", 0x40000},
    };
};

// PluginName is global and takes part in the names of generated modules, so it is set to a known
// value before each test and restored afterwards. Memory the host still holds is queued during the
// test and freed at tear-down.
class RegistrationPathsTest : public PluginFixture {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();
        savedName_ = PluginName;
        SetPluginName("FileTime");
    }
    void TearDown() override {
        // Must run before the base tear-down: its block count would otherwise include the modules
        // and lists queued here.
        for (auto& release : releases_) release();
        PluginName = savedName_;
        PluginFixture::TearDown();
    }

    // Connects to a host of this version and announces the API level, as the entry point does.
    void StartHost(double version) {
        // The reconnect comes first, so that the resolver and the API level used below belong to
        // the new host. The tests expect level 9 for 2011.04, 10 for 2012.0 and 13 for 2015.0.
        ReconnectHost(version);
        using Announce = void (*)(std::int32_t);
        reinterpret_cast<Announce>(host().resolver()("RegisterPluginVersion"))(
            static_cast<std::int32_t>(ApiLevel));
    }

    std::vector<RegistrationKind> Kinds() {
        // Lists the kinds in the order of registration. Comparing the whole list checks number and
        // order at once, and asserting on it first makes the later indexing into registrations()
        // valid.
        std::vector<RegistrationKind> kinds;
        for (const standin::Registration& registration : host().registrations())
            kinds.push_back(registration.kind);
        return kinds;
    }

    // What a generated module holds is the host's; the test gives it back when it ends.
    void ReleaseGeneratedModule(const void* record, bool rewrittenDeclarations) {
        // The flag tells the release whether the module owns its declarations: true for an
        // extension module, whose declarations were rewritten into heap texts, false for a globals
        // module, which carries the plugin's own texts.
        auto* module = static_cast<ModuleDefinition*>(const_cast<void*>(record));
        releases_.push_back(
            [module, rewrittenDeclarations] { FreeGeneratedModule(module, rewrittenDeclarations); });
    }
    void ReleaseBlock(const void* block) {
        // For single blocks, such as the converted lists of the old layout. The pointer is
        // captured by value, so it stays valid after the record it was read from has gone out of
        // scope.
        releases_.push_back([block] { ZeroedFree(const_cast<void*>(block)); });
    }

    DebugCapture capture;
    // The property each generated module carries, as start-up hands it over.
    PropertyDefinition debuggingProperty_ = kDebuggingProperty;

  private:
    const char* savedName_ = nullptr;
    // Deferred frees, run in the order they were queued. Waiting until tear-down keeps the records
    // readable for the checks that follow the queuing.
    std::vector<std::function<void()>> releases_;
};

TEST_F(RegistrationPathsTest, DirectHostsGetTheClassRecordItselfInTheLayoutOfTheirApiLevel) {
    struct Case {
        double version;
        std::uint32_t apiLevel;
        RecordLayout layout;
    };
    // 2012.0 is served at level 10 in the current layout and 2011.04 at level 9 in the old one.
    // Version 0.0 also lies below the 2010.029 bound that decides the property flag checked
    // further down.
    for (const Case& c : {Case{2012.0, 10, RecordLayout::Current}, Case{2012.99, 10, RecordLayout::Current},
                          Case{2011.04, 9, RecordLayout::Old}, Case{0.0, 9, RecordLayout::Old}}) {
        SCOPED_TRACE(c.version);
        StartHost(c.version);
        SyntheticClass synthetic;
        // Taken anew in each round, because the lists converted for 2011.04 stay allocated until
        // tear-down and would upset a count shared with the 0.0 round.
        const long blocks = posix_testing::LiveGlobalBlocks();
        RegisterClassExtension(&synthetic.record, &debuggingProperty_);

        ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::ClassExtension});
        EXPECT_EQ(host().registrations()[0].record, &synthetic.record)
            << "the class record itself is registered";
        const RegisteredMembers members(host());
        EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
        ASSERT_EQ(members.classes().size(), 1u);
        const standin::RegisteredClass& registered = members.classes()[0];
        EXPECT_EQ(registered.layout, c.layout);
        EXPECT_EQ(registered.version, c.apiLevel);
        EXPECT_EQ(registered.name, "Widget");
        EXPECT_EQ(registered.flags, 0x4u);
        ASSERT_EQ(registered.methods.size(), 2u);
        EXPECT_EQ(registered.methods[0].declaration, "Alpha(UTC as boolean = false) as date");
        EXPECT_EQ(registered.methods[0].function, Entry(GetAlpha));
        EXPECT_EQ(registered.methods[0].setter, Entry(SetAlpha));
        EXPECT_EQ(registered.methods[0].flags, 0x4u);
        EXPECT_EQ(registered.methods[1].declaration, "Beta as date");
        EXPECT_EQ(registered.methods[1].setter, nullptr);
        EXPECT_EQ(registered.methods[1].flags, 0x200u);
        ASSERT_EQ(registered.properties.size(), 1u);
        EXPECT_EQ(registered.properties[0].name, "Size");
        // The property starts with 0x40000. At 2011.04, which is above 2010.029, that becomes 0x4;
        // at 0.0 it is dropped and nothing takes its place.
        EXPECT_EQ(registered.properties[0].flags, c.version >= 2010.029 ? 0x4u : 0x0u) << "the 0x40000 rule";

        if (c.layout == RecordLayout::Current) {
            // Same address and same block count: in the current layout the host reads the plugin's
            // own arrays, which therefore have to stay in place after registration.
            EXPECT_EQ(registered.methodList, synthetic.methods);
            EXPECT_EQ(registered.methods[0].attributes.size(), 2u);
            EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks);
        } else {
            // The class record now holds the old layout and leads to converted lists; the copy is gone.
            EXPECT_NE(registered.methodList, synthetic.methods);
            EXPECT_EQ(synthetic.record.version, 9u);
            EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks + 2) << "two converted lists, nothing else";
            // The record's list pointers now lead to the converted heap lists and no longer to the
            // arrays inside the object, so these two blocks are what has to be freed.
            ReleaseBlock(synthetic.record.methods);
            ReleaseBlock(synthetic.record.properties);
        }
        EXPECT_TRUE(capture.lines().empty());
        // Every member of the record can be called through what the host read.
        EXPECT_EQ(members.callGetter("Beta as date", nullptr), nullptr);
    }
}

// A member with getter and setter becomes two module entries, setter first; one with only a getter
// becomes a single entry. Alpha and Beta thus give 2 + 1 = 3 entries, none of which uses its own
// setter field.
TEST_F(RegistrationPathsTest, ModuleHostsGetTheExtensionAsAModuleOfExtensionMethods) {
    StartHost(2015.0);
    SyntheticClass synthetic;
    RegisterClassExtension(&synthetic.record, &debuggingProperty_);

    ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::Module});
    // Queued as soon as the record is known, so that an ASSERT ending the test early still leaves
    // the module to be freed at tear-down.
    ReleaseGeneratedModule(host().registrations()[0].record, true);
    const RegisteredMembers members(host());
    EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
    ASSERT_EQ(members.modules().size(), 1u);
    const standin::RegisteredModule& module = members.modules()[0];
    // Put together from the class name, the plugin name set in SetUp and a fixed ending: Widget +
    // FileTime + ExtensionXKZ.
    EXPECT_EQ(module.name, "WidgetFileTimeExtensionXKZ");
    EXPECT_EQ(module.version, 13u);
    EXPECT_EQ(module.flags, 0x4u);
    ASSERT_EQ(module.methods.size(), 3u);
    const char* const declarations[] = {
        "Alpha(extends ref as Widget, UTC as boolean = false, assigns value as date)",
        "Alpha(extends ref as Widget, UTC as boolean = false) as date",
        "Beta(extends ref as Widget) as date",
    };
    const EntryPoint functions[] = {Entry(SetAlpha), Entry(GetAlpha), Entry(GetBeta)};
    // Worked from the class record: Alpha's 0x308 is first adjusted to 0x4 and then marked with
    // 0x10, giving 0x14 for both of its entries; Beta's 0x200 gives 0x210.
    const std::uint32_t flags[] = {0x14, 0x14, 0x210};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(module.methods[i].declaration, declarations[i]);
        EXPECT_EQ(module.methods[i].function, functions[i]) << i;
        EXPECT_EQ(module.methods[i].setter, nullptr) << i;
        EXPECT_EQ(module.methods[i].flags, flags[i]) << i;
    }
    // Entries 0 and 1 are Alpha's setter and getter; the attributes have to arrive on both halves
    // of the split member.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(module.methods[i].attributes.size(), 2u) << i;
        EXPECT_EQ(module.methods[i].attributes[1].value, "Use Gamma");
    }
    // The one property is the debugging property that was passed in, by address. The class's own
    // Size is not carried over, although its flags are adjusted all the same, as the check on
    // synthetic shows.
    ASSERT_EQ(module.properties.size(), 1u);
    EXPECT_EQ(module.properties[0].record, &debuggingProperty_);
    EXPECT_EQ(module.properties[0].flags, 0x26u);
    EXPECT_EQ(synthetic.record.flags, 0x4u) << "the class record's flags were adjusted first";
    EXPECT_EQ(synthetic.properties[0].flags, 0x4u);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RegistrationPathsTest, AModuleHostGetsNothingForAClassWithoutMethods) {
    StartHost(2015.0);
    SyntheticClass synthetic;
    synthetic.record.methodCount = 0;
    // Counts calls, not live blocks, so a module that was allocated and freed again would show up
    // too. The path has to turn back before its first allocation.
    const long allocations = posix_testing::GlobalAllocCalls();
    RegisterClassExtension(&synthetic.record, &debuggingProperty_);
    EXPECT_TRUE(host().registrations().empty());
    EXPECT_EQ(posix_testing::GlobalAllocCalls(), allocations);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RegistrationPathsTest, GlobalMethodsGoOneByOneInTheCurrentLayoutToDirectHosts) {
    // 2011.04 shows that single methods are not converted even at the level where class records
    // are. 3000.0 is served directly as well, so the module form ends somewhere above 2019.02.
    for (double version : {2011.04, 2012.0, 3000.0}) {
        SCOPED_TRACE(version);
        StartHost(version);
        SyntheticGlobals globals;
        RegisterGlobalMethods(globals.methods, 2, &debuggingProperty_);
        ASSERT_EQ(Kinds(), std::vector<RegistrationKind>(2, RegistrationKind::Method));
        EXPECT_EQ(host().registrations()[0].record, &globals.methods[0]);
        EXPECT_EQ(host().registrations()[1].record, &globals.methods[1]);
        EXPECT_EQ(globals.methods[0].flags, 0x4u);
        EXPECT_EQ(globals.methods[1].flags, 0x4u);
        const RegisteredMembers members(host());
        EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
        EXPECT_EQ(
            members.callFunction("Other(a as folderitem, b as folderitem) as integer", nullptr, nullptr), 1);
    }
}

// The globals take the module route here, yet their declarations stay as written, since no extends
// clause is needed. Flags 0x4 and 0x40000 both become 0x4 and then 0x14 with the module mark.
TEST_F(RegistrationPathsTest, ModuleHostsGetTheGlobalMethodsInAGlobalsModule) {
    StartHost(2019.02);
    SyntheticGlobals globals;
    RegisterGlobalMethods(globals.methods, 2, &debuggingProperty_);
    ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::Module});
    ReleaseGeneratedModule(host().registrations()[0].record, false);
    const RegisteredMembers members(host());
    EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
    const standin::RegisteredModule& module = members.modules().at(0);
    EXPECT_EQ(module.name, "FileTimeGlobalsXKZ");
    ASSERT_EQ(module.methods.size(), 2u);
    EXPECT_EQ(module.methods[0].declaration, globals.methods[0].declaration);
    EXPECT_EQ(module.methods[0].flags, 0x14u);
    EXPECT_EQ(module.methods[1].flags, 0x14u);
    EXPECT_EQ(module.properties.at(0).record, &debuggingProperty_);
    EXPECT_EQ(members.callFunction("Swap(a as folderitem, b as folderitem) as integer", nullptr, nullptr), 0);
}

// Calls RegisterModule with a module built by hand. The old layout is written over the caller's
// own record, so the host gets the same address, while both member lists are replaced by converted
// heap copies.
TEST_F(RegistrationPathsTest, RegisterModuleAtApiLevel9CopiesTheOldLayoutOverTheModule) {
    StartHost(2011.04);
    SyntheticGlobals globals;
    PropertyDefinition property = {0, "Level", "Integer", 0x4, nullptr, nullptr, {}, 0, nullptr};
    ModuleDefinition module = {};
    module.name = "Old";
    AttachList(module.methods, module.methodCount, globals.methods);
    module.properties = &property;
    module.propertyCount = 1;
    module.reserved12[0] = 0x77;  // beyond the old layout: left alone
    const long blocks = posix_testing::LiveGlobalBlocks();
    RegisterModule(&module);

    ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::Module});
    EXPECT_EQ(host().registrations()[0].record, &module);
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks + 2) << "two converted lists, the copy given back";
    // The addresses are taken now but freed at tear-down, because the host's view of the module
    // below still reads through both lists.
    ReleaseBlock(module.methods);
    ReleaseBlock(module.properties);
    EXPECT_EQ(module.version, 9u);
    EXPECT_EQ(module.flags, 4u) << "a zero module flag word becomes 4";
    EXPECT_EQ(module.reserved12[0], 0x77u);
    const RegisteredMembers members(host());
    const standin::RegisteredModule& registered = members.modules().at(0);
    EXPECT_EQ(registered.layout, RecordLayout::Old);
    ASSERT_EQ(registered.methods.size(), 2u);
    EXPECT_EQ(registered.methods[1].declaration, "Other(a as folderitem, b as folderitem) as integer");
    // Worked through: 0x40000 gets the mark 0x40 at this level and its 0x40000 is turned into 0x4,
    // giving 0x44. The property starts at 0x4 and reaches the same value by the mark alone.
    EXPECT_EQ(registered.methods[1].flags, 0x44u) << "marked, then the 0x40000 rule";
    EXPECT_EQ(registered.properties.at(0).name, "Level");
    EXPECT_EQ(registered.properties.at(0).flags, 0x44u);
}

TEST_F(RegistrationPathsTest, RegisterModuleIgnoresANullModule) {
    RegisterModule(nullptr);
    EXPECT_TRUE(host().registrations().empty());
}

// The n-th allocation of a path fails: the warning of its record (none for a whole-record copy), nothing
// registered, and nothing left allocated.
TEST_F(RegistrationPathsTest, NoMemoryMeansNoRegistrationAndNothingLeftBehind) {
    const std::string moduleWarning = "XKZ Debug: Warning: Failed to allocate memory for module definition.";
    const std::string entriesWarning =
        "XKZ Debug: Warning: Failed to allocate memory for method definitions.";
    struct Case {
        const char* path;
        double version;
        long failingAllocation;
        std::vector<std::string> lines;
        bool globals;
    };
    // The number picks the allocation that fails: in both module paths the first is the module
    // record and the second its list of entries. At 2011.04 the first is the temporary copy of the
    // class record.
    const Case cases[] = {
        {"extension module record", 2015.0, 1, {moduleWarning}, false},
        {"extension module entries", 2015.0, 2, {entriesWarning}, false},
        {"globals module record", 2015.0, 1, {moduleWarning}, true},
        {"globals module entries", 2015.0, 2, {entriesWarning}, true},
        {"old-layout class copy", 2011.04, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StartHost(c.version);
        capture.clear();
        SyntheticClass synthetic;
        SyntheticGlobals globals;
        const long blocks = posix_testing::LiveGlobalBlocks();
        // Armed only after the host is connected and the block count is taken, so that the count
        // starts with the registration's own first allocation.
        posix_testing::FailNthGlobalAlloc(c.failingAllocation);
        if (c.globals) {
            RegisterGlobalMethods(globals.methods, 2, &debuggingProperty_);
        } else {
            RegisterClassExtension(&synthetic.record, &debuggingProperty_);
        }
        // Zero switches the failure off again, so that it cannot reach the checks or the next
        // round.
        posix_testing::FailNthGlobalAlloc(0);
        EXPECT_TRUE(host().registrations().empty());
        EXPECT_EQ(capture.lines(), c.lines);
        // When the entries cannot be allocated the module record already exists, so an unchanged
        // count proves it was freed on the way out.
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks);
    }
}

TEST_F(RegistrationPathsTest, NoMemoryForTheOldLayoutModuleCopyRegistersNothing) {
    StartHost(2011.04);
    ModuleDefinition module = {};
    module.name = "Old";
    posix_testing::FailNthGlobalAlloc(1);
    RegisterModule(&module);
    EXPECT_TRUE(host().registrations().empty());
    EXPECT_TRUE(capture.lines().empty());
}

// A declaration or a module name that does not fit its buffer: the module is not registered at all rather
// than with a cut text, and start-up goes on with the global methods.
TEST_F(RegistrationPathsTest, ATextTooLongForItsBufferKeepsTheExtensionModuleFromTheHost) {
    // 6 + 990 + 9 = 1005 characters, more than the 1000-byte buffer holds even before a clause is
    // added.
    const std::string longDeclaration = "Alpha(" + std::string(990, 'x') + ") as date";
    // The ending has 20 characters, so the class name gets 80 and the module name comes to 100,
    // which leaves no room for the terminator in 100 bytes.
    const std::string longClassName(100 - std::string("FileTimeExtensionXKZ").size(), 'W');  // one too many
    struct Case {
        const char* name;
        std::string declaration;
        std::string className;
    };
    const Case cases[] = {
        {"setter declaration", longDeclaration, "Widget"},
        {"module name", "Alpha(UTC as boolean = false) as date", longClassName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartHost(2015.0);
        SyntheticClass synthetic;
        SyntheticGlobals globals;
        synthetic.methods[0].declaration = c.declaration.c_str();
        synthetic.record.name = c.className.c_str();
        const long blocks = posix_testing::LiveGlobalBlocks();
        RegisterClassExtension(&synthetic.record, &debuggingProperty_);
        EXPECT_TRUE(host().registrations().empty());
        EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks);
        // Run on the same host right after the refused extension: the only registration must be
        // the globals module, which shows that the refusal leaves the next step working.
        RegisterGlobalMethods(globals.methods, 2, &debuggingProperty_);
        ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::Module});
        ReleaseGeneratedModule(host().registrations()[0].record, false);
        EXPECT_TRUE(capture.lines().empty());
    }
    // The longest name that fits is used whole.
    StartHost(2015.0);
    SyntheticClass synthetic;
    // One character less: 79 + 20 = 99 characters and the terminator fill the 100 bytes exactly.
    const std::string fitting = longClassName.substr(1);
    synthetic.record.name = fitting.c_str();
    RegisterClassExtension(&synthetic.record, &debuggingProperty_);
    ASSERT_EQ(Kinds(), std::vector<RegistrationKind>{RegistrationKind::Module});
    ReleaseGeneratedModule(host().registrations()[0].record, true);
    EXPECT_EQ(RegisteredMembers(host()).modules().at(0).name, fitting + "FileTimeExtensionXKZ");
}

// The start-up steps into records of the test's own (the plugin's own belong to the real start-up).
TEST_F(RegistrationPathsTest, HostsBefore2019_02GetTheFolderItemExtensionWithoutItsDateTimeMembers) {
    // The two versions on either side of the bound; both use the module form, so only the trimming
    // differs.
    for (double version : {2019.01, 2019.02}) {
        SCOPED_TRACE(version);
        StartHost(version);
        // New records for each round, because registering changes them: the method count itself is
        // cut for the older host.
        PluginRecords records;
        // A different name beforehand, so that finding FileTime afterwards proves the start-up
        // step sets it.
        SetPluginName("Other");

        RegisterPluginMembers(records);

        EXPECT_STREQ(PluginName, "FileTime");
        const bool trimmed = version < 2019.02;
        EXPECT_EQ(records.folderItemClass.methodCount, trimmed ? 6u : 12u);
        ASSERT_EQ(Kinds(), std::vector<RegistrationKind>(2, RegistrationKind::Module));
        ReleaseGeneratedModule(host().registrations()[0].record, true);
        ReleaseGeneratedModule(host().registrations()[1].record, false);
        const RegisteredMembers members(host());
        EXPECT_EQ(members.modules()[0].name, "FolderItemFileTimeExtensionXKZ");
        // Entries are getters plus setters: 6 + 5 = 11 for the trimmed class and 12 + 10 = 22 for
        // the full one.
        EXPECT_EQ(members.modules()[0].methods.size(), trimmed ? 11u : 22u);
        EXPECT_EQ(members.modules()[1].name, "FileTimeGlobalsXKZ");
        EXPECT_EQ(members.modules()[0].methods.back().declaration,
                  trimmed ? "AddedToDirectoryDateXKZ(extends ref as FolderItem) as date"
                          : "AddedToDirectoryDateTimeXKZ(extends ref as FolderItem) as DateTime");
    }
}

}  // namespace
