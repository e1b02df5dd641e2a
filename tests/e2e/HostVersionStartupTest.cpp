// Start-up of the built library on hosts of every band of versions, seen only through what the host was
// handed: the API level announced, the records registered (read by word offset in the announced layout)
// and their final flag words. Each case runs in a process of its own, because start-up runs once per
// process.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/FreshProcess.h"
#include "e2e/HostBands.h"
#include "e2e/StartPlugin.h"
#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"

namespace {

using e2e::HostBand;
using e2e::RegistrationPath;
using standin::RecordLayout;
using standin::RegisteredMembers;
using standin::RegistrationKind;

// The twelve FolderItem members as declared, and the module entries made of them: for each member with a
// setter its setter entry, then its getter entry.
const char* const kDeclarations[12] = {
    "ModificationDateXKZ(UTC as boolean = false) as date",
    "CreationDateXKZ(UTC as boolean = false) as date",
    "BackupDateXKZ(UTC as boolean = false) as date",
    "AttributeModificationDateXKZ(UTC as boolean = false) as date",
    "AccessDateXKZ(UTC as boolean = false) as date",
    "AddedToDirectoryDateXKZ as date",
    "ModificationDateTimeXKZ(UTC as boolean = false) as DateTime",
    "CreationDateTimeXKZ(UTC as boolean = false) as DateTime",
    "BackupDateTimeXKZ(UTC as boolean = false) as DateTime",
    "AttributeModificationDateTimeXKZ(UTC as boolean = false) as DateTime",
    "AccessDateTimeXKZ(UTC as boolean = false) as DateTime",
    "AddedToDirectoryDateTimeXKZ as DateTime",
};
// The order is fixed: entries 0 to 9 are the setter and getter pairs of the five settable Date
// members, 10 is the getter without a setter, and 11 to 21 repeat this for DateTime. A host
// without the DateTime members is compared with the first 11 alone, so the Date half has to stay
// in front.
const char* const kEntryDeclarations[22] = {
    "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
    "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "CreationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
    "CreationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "BackupDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
    "BackupDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "AttributeModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
    "AttributeModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "AccessDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
    "AccessDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
    "AddedToDirectoryDateXKZ(extends ref as FolderItem) as date",
    "ModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)",
    "ModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "CreationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)",
    "CreationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "BackupDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)",
    "BackupDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "AttributeModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as "
    "DateTime)",
    "AttributeModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as DateTime)",
    "AccessDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime",
    "AddedToDirectoryDateTimeXKZ(extends ref as FolderItem) as DateTime",
};
// The one global method, declared alike whether it comes in the globals module or is registered
// directly.
const char kExchangeDeclaration[] = "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";

// The flag word a band gives a member (index into kDeclarations).
std::uint32_t MemberFlags(const HostBand& band, std::size_t member) {
    // Members 5 and 11 have no setter and flags of their own. They are tested first because 5
    // would otherwise count as a Date member: on Host2020_02 member 0 gets 0x318, member 5 gets
    // 0x210 and member 6 gets 0x14.
    if (member == 5 || member == 11) return band.addedToDirectoryFlags;
    return member < 6 ? band.dateFlags : band.dateTimeFlags;
}

// The member behind an entry of the extension module (index into kEntryDeclarations).
std::size_t MemberOfEntry(std::size_t entry) {
    // Each half has 11 entries for 6 members: five pairs and a single getter.
    const std::size_t inHalf = entry % 11;
    // Entry 13 is in the second half at place 2, so it belongs to member 6 + 1 = 7,
    // CreationDateTimeXKZ. Entry 21 is at place 10, the single getter, and gives 6 + 5 = 11.
    return (entry / 11) * 6 + (inHalf == 10 ? 5 : inHalf / 2);
}

// Called for both modules; the trace adds the module's name to a failure, which would otherwise
// not tell which of them it came from.
void ExpectDebuggingProperty(const standin::RegisteredModule& module) {
    SCOPED_TRACE(module.name);
    // Has to stop the helper when it fails, because the next line reads the first element.
    ASSERT_EQ(module.properties.size(), 1u);
    const standin::RegisteredProperty& debugging = module.properties[0];
    EXPECT_EQ(debugging.name, "Debugging");
    EXPECT_EQ(debugging.type, "Boolean");
    EXPECT_EQ(debugging.flags, 0x26u);
    EXPECT_NE(debugging.getter, nullptr);
    EXPECT_NE(debugging.setter, nullptr);
    ASSERT_EQ(debugging.attributes.size(), 1u);
    EXPECT_EQ(debugging.attributes[0].name, "Hidden");
    EXPECT_EQ(debugging.attributes[0].value, "");
}

// Adds nothing to the base class: the band is the parameter, and each test body makes its own
// claim to a fresh process.
class HostVersionStartupTest : public ::testing::TestWithParam<HostBand> {};

TEST_P(HostVersionStartupTest, RegistersTheFormItsVersionCallsFor) {
    // Before anything else: when this process has already started the plugin, the child has run
    // the test and the rest must be left out.
    if (!e2e::ClaimFreshProcess()) return;
    const HostBand& band = GetParam();
    // A band without a version makes a host that does not offer REALGetRBVersion.
    standin::StandInHost host{band.version};
    // A fatal failure inside StartPlugin ends only that function; the wrapper makes it end the
    // test too, before the checks below read a host that was never filled.
    ASSERT_NO_FATAL_FAILURE(e2e::StartPlugin(host, host.resolver()));

    EXPECT_EQ(host.announcedApiLevel(), std::optional<std::int32_t>(band.apiLevel));
    // A lookup counts whether or not the host offers the service: the NotReported band expects 1
    // here as well.
    EXPECT_EQ(host.lookups("REALGetRBVersion"), 1);
    EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1);
    // Built after the start, because it reads the records out of what the host has been handed by
    // then.
    const RegisteredMembers members(host);
    EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
    const std::size_t memberCount = band.dateTimeMembers ? 12 : 6;

    // The kinds alone, in the order of registration, so that one comparison covers both the number
    // and the order.
    std::vector<RegistrationKind> kinds;
    for (const standin::Registration& registration : host.registrations()) kinds.push_back(registration.kind);

    if (band.path == RegistrationPath::Modules) {
        // The class extension's module first, the globals module second.
        ASSERT_EQ(kinds, std::vector<RegistrationKind>(2, RegistrationKind::Module));
        // Both modules are read by index below, so a wrong count has to end the test here.
        ASSERT_EQ(members.modules().size(), 2u);
        EXPECT_TRUE(members.classes().empty());
        EXPECT_TRUE(members.globalMethods().empty());
        const standin::RegisteredModule& extension = members.modules()[0];
        const standin::RegisteredModule& globals = members.modules()[1];
        EXPECT_EQ(extension.name, "FolderItemFileTimeExtensionXKZ");
        EXPECT_EQ(globals.name, "FileTimeGlobalsXKZ");
        for (const standin::RegisteredModule* module : {&extension, &globals}) {
            EXPECT_EQ(module->layout, RecordLayout::Current);
            // A module carries the API level as its version word; on Host2013_0 both say 11.
            EXPECT_EQ(module->version, static_cast<std::uint32_t>(band.apiLevel));
            EXPECT_EQ(module->flags, 0x4u);
            EXPECT_EQ(module->constantCount + module->structureCount + module->enumCount, 0u);
            ExpectDebuggingProperty(*module);
        }
        // A failed ASSERT in ExpectDebuggingProperty ends only that helper, so the list is checked
        // again before its first element is read.
        ASSERT_FALSE(globals.properties.empty());
        EXPECT_EQ(extension.properties[0].record, globals.properties[0].record)
            << "both modules carry the one Debugging record";

        // Five settable members give two entries each and the sixth gives one, so 6 members make
        // 11 entries and 12 make 22.
        const std::size_t entryCount = band.dateTimeMembers ? 22 : 11;
        ASSERT_EQ(extension.methods.size(), entryCount);
        // A set of addresses: two entries that shared a function would leave it smaller than the
        // number of entries.
        std::set<void*> functions;
        for (std::size_t i = 0; i < entryCount; ++i) {
            const standin::RegisteredMethod& entry = extension.methods[i];
            EXPECT_EQ(entry.declaration, kEntryDeclarations[i]) << "entry " << i;
            EXPECT_EQ(entry.flags, MemberFlags(band, MemberOfEntry(i))) << entry.declaration;
            EXPECT_NE(entry.function, nullptr) << entry.declaration;
            // In a module a setter is an entry of its own, with its function in the same place as
            // a getter's, so the setter field stays empty.
            EXPECT_EQ(entry.setter, nullptr) << entry.declaration;
            EXPECT_TRUE(entry.attributes.empty()) << entry.declaration;
            functions.insert(entry.function);
        }
        EXPECT_EQ(functions.size(), entryCount) << "every entry has a function of its own";
        ASSERT_EQ(globals.methods.size(), 1u);
        EXPECT_EQ(globals.methods[0].declaration, kExchangeDeclaration);
        EXPECT_EQ(globals.methods[0].flags, band.globalFlags);
        EXPECT_NE(globals.methods[0].function, nullptr);
        // The module bands end here; what follows holds for the OldLayout and Direct bands only.
        return;
    }

    // Directly: the class extension first, then the global method.
    ASSERT_EQ(kinds,
              (std::vector<RegistrationKind>{RegistrationKind::ClassExtension, RegistrationKind::Method}));
    EXPECT_TRUE(members.modules().empty());
    EXPECT_EQ(members.findProperty("Debugging"), nullptr) << "no Debugging property without modules";
    ASSERT_EQ(members.classes().size(), 1u);
    const standin::RegisteredClass& folderItem = members.classes()[0];
    // Both remaining paths register the same two records, and only the layout they are read in
    // differs: Old on Host2011_04, Current on Host2012_0.
    EXPECT_EQ(folderItem.layout,
              band.path == RegistrationPath::OldLayout ? RecordLayout::Old : RecordLayout::Current);
    EXPECT_EQ(folderItem.version, static_cast<std::uint32_t>(band.apiLevel));
    EXPECT_EQ(folderItem.name, "FolderItem");
    // Only these bands have a class record to check, which is why classFlags is 0 for the module
    // bands.
    EXPECT_EQ(folderItem.flags, band.classFlags);
    EXPECT_TRUE(folderItem.properties.empty());
    EXPECT_TRUE(folderItem.sharedMethods.empty());
    EXPECT_TRUE(folderItem.sharedProperties.empty());
    EXPECT_EQ(folderItem.eventCount + folderItem.constantCount, 0u);
    // At API level 9 the methods are read as 4-word records: every declaration in place proves the stride.
    ASSERT_EQ(folderItem.methods.size(), memberCount);
    std::set<void*> functions;
    for (std::size_t i = 0; i < memberCount; ++i) {
        const standin::RegisteredMethod& method = folderItem.methods[i];
        EXPECT_EQ(method.declaration, kDeclarations[i]) << "member " << i + 1;
        EXPECT_EQ(method.flags, MemberFlags(band, i)) << method.declaration;
        EXPECT_NE(method.function, nullptr) << method.declaration;
        // The two AddedToDirectory members can only be read; the other members carry getter and
        // setter in one record here, unlike the module entries.
        const bool hasSetter = i != 5 && i != 11;
        EXPECT_EQ(method.setter != nullptr, hasSetter) << method.declaration;
        functions.insert(method.function);
        // A missing setter is left out, since a null in the set would count as one more function.
        if (hasSetter) functions.insert(method.setter);
    }
    // Twelve getters and ten setters make 22; six getters and five setters make 11. These equal
    // the entry counts of the module form.
    EXPECT_EQ(functions.size(), band.dateTimeMembers ? 22u : 11u) << "every function is a different one";
    ASSERT_EQ(members.globalMethods().size(), 1u);
    const standin::RegisteredMethod& exchange = members.globalMethods()[0];
    EXPECT_EQ(exchange.declaration, kExchangeDeclaration);
    EXPECT_EQ(exchange.flags, band.globalFlags);
    EXPECT_NE(exchange.function, nullptr);
    EXPECT_EQ(exchange.setter, nullptr);
    EXPECT_TRUE(exchange.attributes.empty());
}

// The band's name becomes part of the test's name, and so of the filter a child process is started
// with. GoogleTest allows only letters, digits and underscores there, hence Host2020_02 without a
// point.
INSTANTIATE_TEST_SUITE_P(Bands, HostVersionStartupTest, ::testing::ValuesIn(e2e::kHostBands),
                         e2e::HostBandName);

// A null resolver: nothing is asked for, nothing announced, nothing registered, and the call returns.
TEST(StartupWithoutHost, ANullResolverAsksNothingAndRegistersNothing) {
    if (!e2e::ClaimFreshProcess()) return;
    // With its own resolver a host of this version is handed two modules, so an empty list here
    // comes from the null resolver and not from the version.
    standin::StandInHost host{2020.02};
    ASSERT_NO_FATAL_FAILURE(e2e::StartPlugin(host, nullptr));
    EXPECT_EQ(host.announcedApiLevel(), std::nullopt);
    EXPECT_TRUE(host.registrations().empty());
    // The list holds the version query, the announcement and the three ways to register, so a
    // lookup of one of these shows up even when nothing came of it.
    for (const char* service : {"REALGetRBVersion", "RegisterPluginVersion", "PluginRegisterModule",
                                "PluginRegisterClassExtension", "PluginRegisterMethod"})
        EXPECT_EQ(host.lookups(service), 0) << service;
}

// Without the announcement the members still come, in the form the host's version calls for; the host reads
// the modules at their own version word.
TEST(StartupWithoutAnnouncement, AHostWithoutRegisterPluginVersionStillGetsTheMembers) {
    if (!e2e::ClaimFreshProcess()) return;
    standin::StandInHost host{2020.02};
    // Withdrawn before the start, since the plugin looks services up while it starts.
    host.withdraw("RegisterPluginVersion");
    ASSERT_NO_FATAL_FAILURE(e2e::StartPlugin(host, host.resolver()));
    EXPECT_EQ(host.announcedApiLevel(), std::nullopt);
    // The lookup is still expected once: the plugin asks and has to go on without the service.
    EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1);
    const RegisteredMembers members(host);
    EXPECT_TRUE(members.problems().empty()) << ::testing::PrintToString(members.problems());
    ASSERT_EQ(members.modules().size(), 2u);
    // The numbers here and below are those of the Host2020_02 band: API level 13, 22 entries for
    // twelve members, and 0x318 for a Date member with a setter.
    EXPECT_EQ(members.modules()[0].version, 13u);
    EXPECT_EQ(members.modules()[0].methods.size(), 22u);
    EXPECT_EQ(members.modules()[0].methods[0].flags, 0x318u);
    // The size of this list has not been checked, so at is used: on an empty list it throws, which
    // GoogleTest reports as a failure.
    EXPECT_EQ(members.modules()[1].methods.at(0).declaration, kExchangeDeclaration);
}

}  // namespace
