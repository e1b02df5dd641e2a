// The registered members at work on real files, called only through what the host was handed, by their
// declarations and as the host calls them: on every band of host versions a modification time is set and
// read back in UTC and two files are exchanged; where the modules carry Debugging, it switches the trace,
// which shows a traced name's control characters escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "e2e/E2ePlatform.h"
#include "e2e/FreshProcess.h"
#include "e2e/HostBands.h"
#include "e2e/StartPlugin.h"
#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"
#include "support/DateFields.h"
#include "support/TemporaryFolder.h"

namespace {

using e2e::HostBand;
using e2e::RegistrationPath;
using standin::HostObject;

// 2021-03-04 05:06:07 UTC.
constexpr std::int64_t kSetTime = 1614834367;

struct Declarations {
    std::string dateSetter;
    std::string dateGetter;
    std::string dateTimeGetter;
};

// The declarations by which a host of the band finds the modification members.
Declarations ModificationDeclarations(RegistrationPath path) {
    if (path == RegistrationPath::Modules) {
        return {
            "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)",
            "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date",
            "ModificationDateTimeXKZ(extends ref as FolderItem, UTC as boolean = false) as DateTime"};
    }
    return {"ModificationDateXKZ(UTC as boolean = false) as date",
            "ModificationDateXKZ(UTC as boolean = false) as date",
            "ModificationDateTimeXKZ(UTC as boolean = false) as DateTime"};
}
const char kExchangeDeclaration[] = "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer";

bool HasTraceLine(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.rfind("XKZ Debug: ", 0) == 0; });
}

class RegisteredMembersOnFilesTest : public ::testing::TestWithParam<HostBand> {};

TEST_P(RegisteredMembersOnFilesTest, SetReadExchangeAndTraceThroughTheRegisteredRecords) {
    if (!e2e::ClaimFreshProcess()) return;
    const HostBand& band = GetParam();
    standin::StandInHost host{band.version};
    ASSERT_NO_FATAL_FAILURE(e2e::StartPlugin(host, host.resolver()));
    const standin::RegisteredMembers members(host);
    const Declarations modification = ModificationDeclarations(band.path);

    TemporaryFolder files;
    files.MakeFile("first.txt", "one");
    files.MakeFile("second.txt", "two");
    HostObject first = host.makeFolderItem(files.PathOf("first.txt"));
    HostObject second = host.makeFolderItem(files.PathOf("second.txt"));
    e2e::TraceCapture trace;

    // Set in UTC, read back in UTC.
    HostObject value = host.makeDate(2021, 3, 4, 5, 6, 7, 0.0);
    members.callSetter(modification.dateSetter, first, 1, value);
    EXPECT_EQ(e2e::ModificationTimeUtc(files.PathOf("first.txt")), kSetTime);
    HostObject date = host.adopt(members.callGetter(modification.dateGetter, first, 1));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(host.className(date), "Date");
    EXPECT_EQ(DateFieldsOf(host, date), (std::vector<std::int32_t>{2021, 3, 4, 5, 6, 7}));
    EXPECT_EQ(host.doubleProperty(date, "GMTOffset"), 0.0);
    host.release(date);
    host.release(value);

    if (band.dateTimeMembers) {
        HostObject dateTime = host.adopt(members.callGetter(modification.dateTimeGetter, first, 1));
        ASSERT_NE(dateTime, nullptr);
        EXPECT_EQ(host.className(dateTime), "DateTime");
        EXPECT_EQ(host.integerProperty(dateTime, "Hour"), 5);
        HostObject zone = host.objectProperty(dateTime, "TimeZone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(host.integerProperty(zone, "SecondsFromGMT"), 0);
        host.allowPluginHold(zone, 1);  // the plugin keeps its zero-offset TimeZone for the process
        host.release(dateTime);
    }

    // Exchange: each name now holds the other's content, and nothing else is left in the folder, also where
    // the shell refuses a taken name instead of picking a free one (Wine's) and the plugin picks it.
    EXPECT_EQ(members.callFunction(kExchangeDeclaration, first, second), 0);
    EXPECT_EQ(files.Entries(),
              (std::map<std::string, std::string>{{"first.txt", "two"}, {"second.txt", "one"}}));
    EXPECT_FALSE(HasTraceLine(trace.takeLines())) << "the trace is off after start-up";

    if (band.path == RegistrationPath::Modules) {
        EXPECT_EQ(members.getBoolean("Debugging"), 0);
        members.setBoolean("Debugging", 2);
        EXPECT_EQ(members.getBoolean("Debugging"), 1);
        host.release(host.adopt(members.callGetter(modification.dateGetter, first, 1)));
        const std::vector<std::string> on = trace.takeLines();
        EXPECT_NE(std::find(on.begin(), on.end(), "XKZ Debug: getModificationDateXKZ"), on.end())
            << ::testing::PrintToString(on);
        // A name cannot make a line of its own: its control characters are traced escaped.
        HostObject forging = host.makeFolderItem(files.PathOf("nl\nXKZ Debug: result 0"));
        EXPECT_EQ(members.callGetter(modification.dateGetter, forging, 1), nullptr) << "no such file";
        host.release(forging);
        const std::vector<std::string> forged = trace.takeLines();
        EXPECT_NE(std::find(forged.begin(), forged.end(),
                            "XKZ Debug: path " + files.PathOf("nl") + "\\nXKZ Debug: result 0"),
                  forged.end())
            << ::testing::PrintToString(forged);
        EXPECT_EQ(std::find(forged.begin(), forged.end(), "XKZ Debug: result 0"), forged.end());
        members.setBoolean("Debugging", 0);
        EXPECT_EQ(members.getBoolean("Debugging"), 0);
        host.release(host.adopt(members.callGetter(modification.dateGetter, first, 1)));
        EXPECT_FALSE(HasTraceLine(trace.takeLines())) << "switched off again";
    }

    host.release(first);
    host.release(second);
    EXPECT_TRUE(host.audit().clean()) << host.audit();
}

INSTANTIATE_TEST_SUITE_P(Bands, RegisteredMembersOnFilesTest, ::testing::ValuesIn(e2e::kHostBands),
                         e2e::HostBandName);

}  // namespace
