// Start-up with faults, on every registration path: each GlobalAlloc failing in turn (n = 1, 2, ... until
// start-up asks for fewer blocks), and each host service withdrawn in turn. Start-up runs once per process
// and adapts the plugin's tables in place, so every run forks a child of this (still untouched) process,
// starts the plugin there as REALPluginMain does, and reports back what the host was handed.
//
// Every run: no crash; each registration the host received is exactly the one a fault-free start-up hands
// it, and a generated module that could not be made is told by its warning line; nothing but the records the
// host keeps is left (the child gives those back and counts the blocks; under LeakSanitizer it also asks for
// a leak check, which covers the heap copies of names and declarations); no host reference is held.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "platform/ZeroedAlloc.h"
#include "platform/posix/Testing.h"
#include "plugin/PluginInit.h"
#include "plugin/PluginTables.h"
#include "registration/Definitions.h"
#include "standin/RegisteredMembers.h"
#include "standin/StandInHost.h"
#include "support/DefinitionRecords.h"

// Defined when the program runs under LeakSanitizer (AddressSanitizer includes it); null otherwise.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

const char* const kWarnings[] = {
    "XKZ Debug: Warning: Failed to allocate memory for module definition.",
    "XKZ Debug: Warning: Failed to allocate memory for method definitions.",
};

const char* const kRegistrationServices[] = {"PluginRegisterClassExtension", "PluginRegisterMethod",
                                             "PluginRegisterModule"};

// Every service a host offers, the two that only start-up asks for included.
std::vector<std::string> AllServiceNames() {
    std::vector<std::string> names = {"REALGetRBVersion", "RegisterPluginVersion"};
    for (std::size_t s = 0; s < kHostServiceCount; ++s) {
        names.push_back(HostServiceName(static_cast<HostService>(s)));
        if (const char* fallback = HostServiceFallbackName(static_cast<HostService>(s)))
            names.push_back(fallback);
    }
    return names;
}

struct StartupFault {
    long failAllocation = 0;  // the n-th GlobalAlloc of start-up fails; 0: none
    std::string withdrawn;    // a service the host does not offer; empty: none
};

// What a child reports.
struct StartupReport {
    std::vector<std::string> registrations;  // one line per record the host received, in order
    std::vector<std::string> lines;          // trace lines
    std::vector<std::string> problems;
    bool reached = true;  // the allocation fault was met
    long moduleRegistrations = 0;
};

// --- In the child
// -------------------------------------------------------------------------------------------

std::string Describe(const standin::RegisteredMethod& method) {
    std::ostringstream text;
    text << "[" << method.declaration << " flags=" << method.flags << " function=" << method.function
         << " setter=" << method.setter << " attributes=" << method.attributes.size() << "]";
    return text.str();
}

std::string Describe(const standin::RegisteredProperty& property) {
    std::ostringstream text;
    text << "[" << property.name << " as " << property.type << " flags=" << property.flags
         << " getter=" << property.getter << " setter=" << property.setter << "]";
    return text.str();
}

const char* LayoutName(standin::RecordLayout layout) {
    return layout == standin::RecordLayout::Old ? "old" : "current";
}

void CollectLine(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

// Gives back what the host was handed, as only a test may: generated modules with their names, entries and
// rewritten declarations, and the lists an old-layout copy made.
void GiveBack(const standin::RegisteredMembers& members) {
    for (const standin::RegisteredModule& registered : members.modules()) {
        auto* module = static_cast<ModuleDefinition*>(const_cast<void*>(registered.record));
        const std::string name = module->name;
        const bool rewritten = name.size() >= 12 && name.compare(name.size() - 12, 12, "ExtensionXKZ") == 0;
        FreeGeneratedModule(module, rewritten);
    }
    for (const standin::RegisteredClass& registered : members.classes()) {
        if (registered.layout != standin::RecordLayout::Old) continue;
        if (registered.methodList != StartupRecords.folderItemMethods)
            ZeroedFree(const_cast<void*>(registered.methodList));
        for (const auto* list : {&registered.properties, &registered.sharedProperties}) {
            if (!list->empty()) ZeroedFree(const_cast<void*>(list->front().record));
        }
        if (!registered.sharedMethods.empty())
            ZeroedFree(const_cast<void*>(registered.sharedMethods.front().record));
    }
}

StartupReport StartInThisProcess(std::optional<double> version, const StartupFault& fault) {
    StartupReport report;
    auto host = std::make_unique<standin::StandInHost>(version);
    if (!fault.withdrawn.empty()) host->withdraw(fault.withdrawn);
    posix_testing::SetDebugOutputSink(&CollectLine, &report.lines);
    const long blocks = posix_testing::LiveGlobalBlocks();
    const long allocations = posix_testing::GlobalAllocCalls();
    posix_testing::FailNthGlobalAlloc(fault.failAllocation);

    // What REALPluginMain does; the entry point itself lives only in the shared library.
    const HostResolver resolver = host->resolver();
    ConnectHost(resolver);
    using Announce = void (*)(std::int32_t);
    if (auto announce = reinterpret_cast<Announce>(resolver("RegisterPluginVersion")))
        announce(static_cast<std::int32_t>(ApiLevel));
    PluginInit();

    report.reached =
        fault.failAllocation == 0 || posix_testing::GlobalAllocCalls() - allocations >= fault.failAllocation;
    posix_testing::FailNthGlobalAlloc(0);
    posix_testing::SetDebugOutputSink(nullptr, nullptr);

    const standin::RegisteredMembers members(*host);
    for (const std::string& problem : members.problems()) report.problems.push_back("record: " + problem);
    for (const standin::RegisteredClass& c : members.classes()) {
        std::ostringstream text;
        text << "class " << c.name << " " << LayoutName(c.layout) << " version=" << c.version
             << " flags=" << c.flags;
        for (const auto& method : c.methods) text << " " << Describe(method);
        for (const auto& property : c.properties) text << " " << Describe(property);
        for (const auto& method : c.sharedMethods) text << " shared " << Describe(method);
        for (const auto& property : c.sharedProperties) text << " shared " << Describe(property);
        report.registrations.push_back(text.str());
    }
    for (const standin::RegisteredMethod& method : members.globalMethods())
        report.registrations.push_back("method " + Describe(method));
    for (const standin::RegisteredModule& m : members.modules()) {
        std::ostringstream text;
        text << "module " << m.name << " " << LayoutName(m.layout) << " version=" << m.version
             << " flags=" << m.flags;
        for (const auto& method : m.methods) text << " " << Describe(method);
        for (const auto& property : m.properties) text << " " << Describe(property);
        report.registrations.push_back(text.str());
    }
    report.moduleRegistrations = static_cast<long>(members.modules().size());

    const standin::AuditReport audit = host->audit();
    if (!audit.clean()) {
        std::ostringstream text;
        text << audit;
        report.problems.push_back(text.str());
    }
    // A record built for a registration service the host does not offer stays with the plugin, which cannot
    // tell that the host took nothing (the service returns nothing): it is not counted as left behind.
    bool recordsUntaken = false;
    for (const char* service : kRegistrationServices)
        recordsUntaken = recordsUntaken || fault.withdrawn == service;
    GiveBack(members);
    host.reset();
    ConnectHost(nullptr);
    if (!recordsUntaken) {
        if (posix_testing::LiveGlobalBlocks() != blocks)
            report.problems.push_back(std::to_string(posix_testing::LiveGlobalBlocks() - blocks) +
                                      " GlobalAlloc blocks left beyond the records the host keeps");
        if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0)
            report.problems.push_back("LeakSanitizer found heap blocks left behind (its report is above)");
    }
    return report;
}

// --- Across the fork
// ----------------------------------------------------------------------------------------

std::string Serialise(const StartupReport& report) {
    std::string text = report.reached ? "I 1\n" : "I 0\n";
    text += "M " + std::to_string(report.moduleRegistrations) + "\n";
    for (const std::string& line : report.registrations) text += "R " + line + "\n";
    for (const std::string& line : report.lines) text += "L " + line + "\n";
    for (const std::string& line : report.problems) {
        std::string flat = line;
        for (char& c : flat) {
            if (c == '\n') c = ' ';
        }
        text += "P " + flat + "\n";
    }
    return text;
}

StartupReport Parse(const std::string& text) {
    StartupReport report;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        switch (line[0]) {
            case 'I':
                report.reached = rest == "1";
                break;
            case 'M':
                report.moduleRegistrations = std::stol(rest);
                break;
            case 'R':
                report.registrations.push_back(rest);
                break;
            case 'L':
                report.lines.push_back(rest);
                break;
            default:
                report.problems.push_back(rest);
                break;
        }
    }
    return report;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Starts the plugin in a child process, after start-ups for the earlier hosts there (their reports dropped);
// the report, or none (with a test failure) when the child did not end normally.
std::optional<StartupReport> StartInChild(std::optional<double> version, const StartupFault& fault,
                                          const std::vector<std::optional<double>>& earlierHosts = {}) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        for (const std::optional<double>& earlier : earlierHosts) StartInThisProcess(earlier, {});
        const bool sent = WriteAll(channel[1], Serialise(StartInThisProcess(version, fault)));
        close(channel[1]);
        _exit(sent ? 0 : 3);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "start-up crashed with signal " << WTERMSIG(status) << " (its output is above)";
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "start-up ended with exit code " << WEXITSTATUS(status) << " (its output is above)";
        return std::nullopt;
    }
    return Parse(text);
}

// --- The sweep
// ----------------------------------------------------------------------------------------------

struct Band {
    const char* label;
    std::optional<double> version;
};

// One host per registration path: none reported and old layout, direct current layout, the modules with and
// without the DateTime members, and direct again from 3000 on.
const Band kBands[] = {
    {"no_version", std::nullopt}, {"v2011_04", 2011.04}, {"v2012_0", 2012.0},
    {"v2015_0", 2015.0},          {"v2020_02", 2020.02}, {"v3000_0", 3000.0},
};

void PrintTo(const Band& band, std::ostream* out) {
    *out << band.label;
}

class StartupSweepTest : public ::testing::TestWithParam<Band> {
  protected:
    void SetUp() override {
        const std::optional<StartupReport> baseline = StartInChild(GetParam().version, {});
        ASSERT_TRUE(baseline.has_value());
        ASSERT_TRUE(baseline->problems.empty()) << ::testing::PrintToString(baseline->problems);
        ASSERT_TRUE(baseline->lines.empty()) << ::testing::PrintToString(baseline->lines);
        ASSERT_EQ(baseline->registrations.size(), 2u) << "the class extension and the global method";
        baseline_ = *baseline;
    }

    // Each registration the host received is the fault-free one, in the same order; a missing module is
    // told by a warning line, and only such lines are written.
    void ExpectPartOf(const StartupReport& report, const StartupReport& full) {
        EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(report.problems);
        std::size_t at = 0;
        for (const std::string& registration : report.registrations) {
            while (at < full.registrations.size() && full.registrations[at] != registration) ++at;
            EXPECT_LT(at, full.registrations.size())
                << "a registration that a fault-free start-up does not make: " << registration;
        }
        for (const std::string& line : report.lines) {
            EXPECT_TRUE(line == kWarnings[0] || line == kWarnings[1]) << "unexpected line: " << line;
        }
        EXPECT_EQ(static_cast<long>(report.lines.size()),
                  full.moduleRegistrations - report.moduleRegistrations)
            << "one warning line for each module that could not be made";
    }

    StartupReport baseline_;
};

TEST_P(StartupSweepTest, EachAllocationFailsInTurn) {
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 100) << "the sweep does not end";
        SCOPED_TRACE("GlobalAlloc " + std::to_string(n) + " fails");
        StartupFault fault;
        fault.failAllocation = n;
        const std::optional<StartupReport> report = StartInChild(GetParam().version, fault);
        ASSERT_TRUE(report.has_value());
        if (!report->reached) {
            EXPECT_EQ(report->registrations, baseline_.registrations) << "start-up without a fault differs";
            break;
        }
        ExpectPartOf(*report, baseline_);
        EXPECT_LT(report->registrations.size(), baseline_.registrations.size())
            << "a block start-up asked for failed, yet everything was registered";
    }
}

TEST_P(StartupSweepTest, EachHostServiceIsWithdrawnInTurn) {
    // A host without a version is a host of the oldest band.
    const std::optional<StartupReport> unversioned = StartInChild(std::nullopt, {});
    ASSERT_TRUE(unversioned.has_value());
    for (const std::string& service : AllServiceNames()) {
        SCOPED_TRACE(service + " withdrawn");
        StartupFault fault;
        fault.withdrawn = service;
        const std::optional<StartupReport> report = StartInChild(GetParam().version, fault);
        ASSERT_TRUE(report.has_value());
        const StartupReport& full = service == "REALGetRBVersion" ? *unversioned : baseline_;
        EXPECT_TRUE(report->problems.empty()) << ::testing::PrintToString(report->problems);
        EXPECT_TRUE(report->lines.empty()) << ::testing::PrintToString(report->lines);
        std::vector<std::string> expected;
        for (const std::string& registration : full.registrations) {
            const bool module = registration.rfind("module ", 0) == 0;
            const bool viaService =
                (registration.rfind("class ", 0) == 0 && service == kRegistrationServices[0]) ||
                (registration.rfind("method ", 0) == 0 && service == kRegistrationServices[1]) ||
                (module && service == kRegistrationServices[2]);
            if (!viaService) expected.push_back(registration);
        }
        EXPECT_EQ(report->registrations, expected);
    }
}

// Start-up registers copies of its constant tables, so that one run after another in the same process, for
// any host before, registers what a run in a fresh process registers.
TEST_P(StartupSweepTest, RunsAgainInOneProcessAsInAFreshOne) {
    for (const Band& before : kBands) {
        SCOPED_TRACE(std::string("after a start-up for ") + before.label);
        const std::optional<StartupReport> report = StartInChild(GetParam().version, {}, {before.version});
        ASSERT_TRUE(report.has_value());
        EXPECT_TRUE(report->problems.empty()) << ::testing::PrintToString(report->problems);
        EXPECT_TRUE(report->lines.empty()) << ::testing::PrintToString(report->lines);
        EXPECT_EQ(report->registrations, baseline_.registrations);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRegistrationPath, StartupSweepTest, ::testing::ValuesIn(kBands),
                         [](const ::testing::TestParamInfo<Band>& param) {
                             return std::string(param.param.label);
                         });

}  // namespace
