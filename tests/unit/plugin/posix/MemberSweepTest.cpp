// Faults injected into every member call, one at a time: the n-th GlobalAlloc failing (n = 1, 2, ... until a
// call asks for fewer blocks), each host service withdrawn, each Date, DateTime and TimeZone constructor and
// each class the plugin makes withdrawn. The members are taken from the plugin's own tables, so a member
// added there is swept too. Every call runs on four hosts (paths widened by the plugin, converted by a new
// host, converted by an old one, longer than 260 units), with tracing off and on.
//
// After every run the host holds no reference of the plugin's (the shared zero-offset TimeZone aside), no
// block, handle or name mapping is left, and the outcome is one that the member's failure rules allow: nil
// or the right date, the file unchanged or changed as asked, 0 with the items exchanged or a non-zero code
// with both where they were; a nil FolderItem raises a NilObjectException, or nothing when the host cannot
// make one. Where a fault does not touch what a call needs, the call must succeed as if nothing failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dates/HostDates.h"
#include "diagnostics/DebugLog.h"
#include "files/FolderItemDates.h"
#include "hostapi/HostFunctions.h"
#include "platform/posix/Testing.h"
#include "plugin/PluginTables.h"
#include "registration/Definitions.h"
#include "standin/StandInHost.h"
#include "support/DebugCapture.h"
#include "support/FileFeatureFixture.h"
#include "support/ScopedTimeZone.h"
#include "support/SystemFileTimes.h"
#include "support/TemporaryFolder.h"

namespace {

using Fields = std::vector<std::int32_t>;

// Three hours east of UTC all year, so that local and UTC fields differ and no daylight saving intervenes.
constexpr char kZoneRule[] = "XKZ-3";
constexpr std::int64_t kZoneOffsetSeconds = 3 * 3600;

constexpr SystemTime kAccessBefore = {1500000000, 123456789};
constexpr SystemTime kWriteBefore = {1510000000, 987654321};
constexpr std::int64_t kNewSeconds = 1614834367;  // 2021-03-04 05:06:07 UTC

// --- The members, from the plugin's tables ----------------------------------------------------------------

enum class Time { None, Modification, Creation, Access };

struct Member {
    std::string name;
    EntryPoint getter = nullptr;
    EntryPoint setter = nullptr;
    bool withUtc = false;
    bool dateTime = false;
    Time time = Time::None;
};

bool StartsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

Member MemberOf(const MethodDefinition& method) {
    const std::string declaration = method.declaration;
    Member member;
    member.name = declaration.substr(0, declaration.find_first_of("( "));
    member.getter = method.function;
    member.setter = method.setter;
    member.withUtc = declaration.find("(UTC as boolean") != std::string::npos;
    const std::string dateTimeEnd = " as DateTime";
    member.dateTime =
        declaration.size() > dateTimeEnd.size() &&
        declaration.compare(declaration.size() - dateTimeEnd.size(), dateTimeEnd.size(), dateTimeEnd) == 0;
    if (StartsWith(member.name, "Modification")) member.time = Time::Modification;
    if (StartsWith(member.name, "Creation")) member.time = Time::Creation;
    if (StartsWith(member.name, "Access")) member.time = Time::Access;
    return member;
}

enum class Call { Get, Set, Exchange };
enum class Nil { None, First, Second };

struct MemberCall {
    Call call = Call::Get;
    Member member;  // getters and setters
    bool utc = false;
    Nil nil = Nil::None;
    std::string label;
};

void PrintTo(const MemberCall& call, std::ostream* out) {
    *out << call.label;
}

std::vector<MemberCall> AllMemberCalls() {
    std::vector<MemberCall> calls;
    for (const MethodDefinition& method : kFolderItemMethods) {
        const Member member = MemberOf(method);
        calls.push_back(
            {Call::Get, member, false, Nil::None, "get" + member.name + (member.withUtc ? "_local" : "")});
        if (member.withUtc)
            calls.push_back({Call::Get, member, true, Nil::None, "get" + member.name + "_UTC"});
        calls.push_back({Call::Get, member, false, Nil::First, "get" + member.name + "_nil"});
        if (!member.setter) continue;
        calls.push_back({Call::Set, member, false, Nil::None, "set" + member.name + "_local"});
        calls.push_back({Call::Set, member, true, Nil::None, "set" + member.name + "_UTC"});
        calls.push_back({Call::Set, member, true, Nil::First, "set" + member.name + "_nil"});
    }
    for (const auto& [nil, label] :
         {std::pair{Nil::None, "ExchangeFilesXKZ"}, std::pair{Nil::First, "ExchangeFilesXKZ_nil_first"},
          std::pair{Nil::Second, "ExchangeFilesXKZ_nil_second"}}) {
        MemberCall exchange;
        exchange.call = Call::Exchange;
        exchange.nil = nil;
        exchange.label = label;
        calls.push_back(exchange);
    }
    return calls;
}

// --- Faults -----------------------------------------------------------------------------------------------

enum class FaultKind { None, Allocation, Service, Constructors, Class };

struct Fault {
    FaultKind kind = FaultKind::None;
    long n = 0;                      // Allocation: the n-th GlobalAlloc of the call fails
    std::vector<std::string> names;  // services (with the fallback name), constructors or a class
    // What the rules then allow, beyond the fault-free outcome.
    bool datesMayBeNil = false;
    bool dateTimesMayBeNil = false;
    bool zoneMayBeMissing = false;  // a UTC DateTime without its TimeZone: the builders' documented fallback
    bool anyOutcome = false;        // the fault touches what the call needs: any outcome the rules allow
    std::string nilExceptionClass = "NilObjectException";
    bool hostKeepsWhatItIsGiven = false;  // see ServiceFault

    std::string describe() const {
        std::ostringstream text;
        switch (kind) {
            case FaultKind::None:
                return "no fault";
            case FaultKind::Allocation:
                text << "GlobalAlloc " << n << " fails";
                break;
            case FaultKind::Service:
                text << "service withdrawn:";
                break;
            case FaultKind::Constructors:
                text << "constructor withdrawn:";
                break;
            case FaultKind::Class:
                text << "class withdrawn:";
                break;
        }
        for (const std::string& name : names) text << " " << name;
        return text.str();
    }
};

Fault AllocationFault(long n) {
    Fault fault;
    fault.kind = FaultKind::Allocation;
    fault.n = n;
    fault.anyOutcome = true;
    return fault;
}

Fault ServiceFault(HostService service) {
    Fault fault;
    fault.kind = FaultKind::Service;
    fault.names.push_back(HostServiceName(service));
    if (const char* fallback = HostServiceFallbackName(service)) fault.names.push_back(fallback);
    fault.anyOutcome = true;  // narrowed to the fault-free outcome when the call never asks for the service
    // A host without the service that takes back a reference or handed-out data keeps them: the plugin has
    // no other way to give them back, so the audit's holds are the host's own doing. (Without a lock service
    // the plugin takes no lock and gives none back: that audit must be clean.)
    switch (service) {
        case HostService::UnlockString:
        case HostService::UnlockObject:
        case HostService::DisposeStringData:
            fault.hostKeepsWhatItIsGiven = true;
            break;
        default:
            break;
    }
    return fault;
}

std::vector<Fault> ObjectFaults() {
    std::vector<Fault> faults;
    auto constructors = [&](std::vector<std::string> declarations) {
        Fault fault;
        fault.kind = FaultKind::Constructors;
        fault.names = std::move(declarations);
        faults.push_back(fault);
        return &faults.back();
    };
    auto hostClass = [&](const char* name) {
        Fault fault;
        fault.kind = FaultKind::Class;
        fault.names = {name};
        faults.push_back(fault);
        return &faults.back();
    };
    // The Date builders fall back to the other constructor, then to the properties: dates still come.
    constructors({kDateConstructorWithOffset});
    constructors({kDateConstructorLocal});
    constructors({kDateConstructorWithOffset, kDateConstructorLocal});
    constructors({kTimeZoneConstructor})->zoneMayBeMissing = true;
    constructors({kDateTimeConstructor})->dateTimesMayBeNil = true;
    hostClass("Date")->datesMayBeNil = true;
    hostClass("DateTime")->dateTimesMayBeNil = true;
    hostClass("TimeZone")->zoneMayBeMissing = true;
    hostClass("NilObjectException")->nilExceptionClass = "RuntimeException";
    hostClass("RuntimeException");
    return faults;
}

// --- The sweep --------------------------------------------------------------------------------------------

struct HostSetup {
    const char* label;
    double version;
    bool asciiPath;  // ASCII paths are widened by the plugin, others converted by the host
    bool longPath;   // beyond 260 units: the search and the open take an extended-length copy, and the
                     // exchange refuses the paths as longer than the shell takes
};

const HostSetup kHosts[] = {
    {"2020.02, ASCII path", 2020.02, true, false},
    {"2020.02, non-ASCII path", 2020.02, false, false},
    {"2011.04, non-ASCII path", 2011.04, false, false},
    {"2020.02, long path", 2020.02, true, true},
};

class MemberSweepTest : public ::testing::TestWithParam<MemberCall> {
  protected:
    void SetUp() override {
        posix_testing::FailNthGlobalAlloc(0);
        posix_testing::FailNthShellOperation(0, 0);
        DebugFlag = 0;
    }
    void TearDown() override {
        posix_testing::FailNthGlobalAlloc(0);
        DebugFlag = 0;
        host_.reset();
        ConnectHost(nullptr);
    }

    // Runs the call once on a fresh host and fresh files with the fault in place and checks everything the
    // sweep promises. Returns false when the fault was never reached (an allocation fault beyond the blocks
    // the call takes), in which case the call must have succeeded as if nothing failed.
    bool RunOnce(const HostSetup& setup, const Fault& fault, bool tracing);

    // Each fault on each host, with tracing off and on.
    template <typename Sweep>
    void OnEveryHost(Sweep sweep) {
        for (const HostSetup& setup : kHosts) {
            for (bool tracing : {false, true}) {
                SCOPED_TRACE(std::string(setup.label) + (tracing ? ", tracing" : ""));
                sweep(setup, tracing);
                if (HasFatalFailure()) return;
            }
        }
    }

  private:
    void NewHost(double version) {
        host_.reset();
        host_ = std::make_unique<standin::StandInHost>(version);
        ConnectHost(host_->resolver());
    }
    HostObject Item(const std::string& path) {
        return static_cast<HostObject>(host_->makeFolderItem(WithBackslashes(path)));
    }
    Fields FieldsOf(void* date) { return DateFieldsOf(*host_, date); }

    void CheckDate(void* date, const Member& member, bool utc, SystemTime expected, const Fault& fault);
    void CheckNilException(const Fault& fault, bool strict);

    ScopedTimeZone zone_{kZoneRule};
    std::unique_ptr<standin::StandInHost> host_;
};

void MemberSweepTest::CheckDate(void* date, const Member& member, bool utc, SystemTime expected,
                                const Fault& fault) {
    ASSERT_EQ(host_->className(date), member.dateTime ? "DateTime" : "Date");
    EXPECT_EQ(FieldsOf(date), UTCFieldsOf(expected.seconds + (utc ? 0 : kZoneOffsetSeconds)))
        << "a date with other fields than the file's";
    if (member.dateTime) {
        void* zone = host_->objectProperty(date, "TimeZone");
        if (!utc) {
            EXPECT_EQ(zone, nullptr) << "a local DateTime has no TimeZone";
        } else if (zone) {
            EXPECT_EQ(host_->integerProperty(zone, "SecondsFromGMT"), 0);
        } else {
            EXPECT_TRUE(fault.zoneMayBeMissing) << "a UTC DateTime without its zero-offset TimeZone";
        }
    } else if (utc) {
        EXPECT_EQ(host_->doubleProperty(date, "GMTOffset"), 0.0);
    }
}

void MemberSweepTest::CheckNilException(const Fault& fault, bool strict) {
    const std::vector<standin::RaisedException>& raised = host_->raised();
    if (!strict && raised.empty()) return;  // the host could not make or raise one
    ASSERT_EQ(raised.size(), 1u) << "one exception for a nil FolderItem";
    EXPECT_EQ(raised[0].errorNumber, 0);
    if (strict) {
        EXPECT_EQ(raised[0].className, fault.nilExceptionClass);
        EXPECT_EQ(raised[0].message, std::optional<std::string>("folderitem is nil"));
    } else {
        EXPECT_TRUE(raised[0].className == "NilObjectException" || raised[0].className == "RuntimeException")
            << raised[0].className;
        // A message the host could not build is passed as null.
        EXPECT_TRUE(!raised[0].message || *raised[0].message == "folderitem is nil") << *raised[0].message;
    }
}

bool MemberSweepTest::RunOnce(const HostSetup& setup, const Fault& fault, bool tracing) {
    const MemberCall& call = GetParam();
    SCOPED_TRACE(fault.describe());
    NewHost(setup.version);
    TemporaryFolder folder;
    std::string place;  // the folder of the items, below the temporary one
    if (setup.longPath) {
        for (char level = 'a'; level < 'f'; ++level) place += std::string(60, level) + "/";
        folder.MakeFolder(place);
    }
    const std::string stem = place + (setup.asciiPath ? "item" : "\xC3\xA9l\xC3\xA9ment");
    const std::string firstPath = folder.MakeFile(stem + "-1.txt", "first");
    const std::string secondPath = folder.MakeFile(stem + "-2.txt", "second");
    auto items = [&] { return TemporaryFolder::EntriesOf(folder.PathOf(place)); };
    // Reading the entries may touch the access time, so they are read before the times are set and after
    // the times are taken.
    const auto entriesBefore = items();
    SetSystemTimes(firstPath, kAccessBefore, kWriteBefore);
    const SystemFileTimes before = SystemFileTimesOf(firstPath);

    // The test's own values, made before any fault is in place.
    HostObject first = call.nil == Nil::First ? nullptr : Item(firstPath);
    HostObject second = call.nil == Nil::Second ? nullptr : Item(secondPath);
    HostObject value = nullptr;
    if (call.call == Call::Set) {
        const Fields f = UTCFieldsOf(kNewSeconds + (call.utc ? 0 : kZoneOffsetSeconds));
        value = static_cast<HostObject>(
            call.member.dateTime
                ? host_->makeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], 0, host_->makeTimeZone(0))
                : host_->makeDate(f[0], f[1], f[2], f[3], f[4], f[5], 0.0));
    }

    for (const std::string& name : fault.names) {
        if (fault.kind == FaultKind::Service) host_->withdraw(name);
        if (fault.kind == FaultKind::Constructors) host_->withdrawConstructor(name);
        if (fault.kind == FaultKind::Class) host_->withdrawClass(name);
    }
    const long blocks = posix_testing::LiveGlobalBlocks();
    const long handles = posix_testing::OpenHandles();
    const long mappings = posix_testing::LiveNameMappings();
    const long allocations = posix_testing::GlobalAllocCalls();
    if (fault.kind == FaultKind::Allocation) posix_testing::FailNthGlobalAlloc(fault.n);
    DebugCapture capture;
    DebugFlag = tracing ? 1 : 0;

    HostObject result = nullptr;
    std::int32_t code = 0;
    const std::uint32_t utc = call.utc ? 1 : 0;
    switch (call.call) {
        case Call::Get:
            if (call.member.withUtc)
                result = reinterpret_cast<HostObject (*)(HostObject, std::uint32_t)>(call.member.getter)(
                    first, utc);
            else
                result = reinterpret_cast<HostObject (*)(HostObject)>(call.member.getter)(first);
            break;
        case Call::Set:
            reinterpret_cast<void (*)(HostObject, std::uint32_t, HostObject)>(call.member.setter)(first, utc,
                                                                                                  value);
            break;
        case Call::Exchange:
            code = reinterpret_cast<std::int32_t (*)(HostObject, HostObject)>(kGlobalMethods[0].function)(
                first, second);
            break;
    }

    DebugFlag = 0;
    const SystemFileTimes after = SystemFileTimesOf(firstPath);
    const bool reached =
        fault.kind != FaultKind::Allocation || posix_testing::GlobalAllocCalls() - allocations >= fault.n;
    posix_testing::FailNthGlobalAlloc(0);
    bool asked = reached;
    if (fault.kind == FaultKind::Service) {
        asked = false;
        for (const std::string& name : fault.names) asked = asked || host_->lookups(name) > 0;
    }
    // Where the fault touches nothing the call needs, the call must succeed in full.
    const bool strict = !fault.anyOutcome || !reached || !asked;

    // --- The outcome.
    void* returned = result ? host_->adopt(result) : nullptr;
    if (call.nil != Nil::None) {
        EXPECT_EQ(returned, nullptr);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(items(), entriesBefore);
        CheckNilException(fault, strict);
    } else {
        EXPECT_TRUE(host_->raised().empty()) << "an exception for a call with a FolderItem";
    }
    if (call.nil == Nil::None && call.call == Call::Get) {
        const Member& member = call.member;
        SystemTime expected = before.modification;
        if (member.time == Time::Access) expected = before.access;
        if (member.time == Time::Creation) expected = ExpectedCreationTime(before);
        const bool mayBeNil = !strict || (member.dateTime ? fault.dateTimesMayBeNil : fault.datesMayBeNil);
        if (member.time == Time::None) {
            EXPECT_EQ(returned, nullptr) << "a date for a time that Windows does not keep";
        } else if (returned) {
            CheckDate(returned, member, call.utc, expected, fault);
        } else {
            EXPECT_TRUE(mayBeNil) << "nil where the call must succeed";
        }
    }
    if (call.call == Call::Set) {
        const SystemTime written = {kNewSeconds, 0};
        // The system cannot write a creation time: those setters change nothing here.
        const bool changes = call.nil == Nil::None &&
                             (call.member.time == Time::Modification || call.member.time == Time::Access);
        const Time time = call.member.time;
        for (Time which : {Time::Modification, Time::Access}) {
            const SystemTime was = which == Time::Modification ? before.modification : before.access;
            const SystemTime now = which == Time::Modification ? after.modification : after.access;
            if (changes && which == time && strict) {
                EXPECT_EQ(now, written) << "the time was not written";
            } else if (changes && which == time) {
                EXPECT_TRUE(now == was || now == written) << "the time became " << now;
            } else {
                EXPECT_EQ(now, was) << "another time changed";
            }
        }
        EXPECT_EQ(ExpectedCreationTime(after), ExpectedCreationTime(before));
    }
    if (call.call == Call::Exchange && call.nil == Nil::None) {
        auto exchanged = entriesBefore;
        std::swap(exchanged.begin()->second, std::next(exchanged.begin())->second);
        if (strict) {
            EXPECT_EQ(code, setup.longPath ? static_cast<std::int32_t>(ERROR_FILENAME_EXCED_RANGE) : 0);
        }
        // No item lost: both where they were, or exchanged when the result says so.
        EXPECT_EQ(items(), code == 0 ? exchanged : entriesBefore) << "result " << code;
    }

    // --- Nothing left behind.
    if (!tracing) {
        EXPECT_TRUE(capture.lines().empty()) << "a trace line with tracing off";
    }
    for (const std::string& line : capture.lines()) EXPECT_TRUE(StartsWith(line, kDebugLinePrefix)) << line;
    EXPECT_EQ(posix_testing::LiveGlobalBlocks(), blocks) << "GlobalAlloc blocks left behind";
    EXPECT_EQ(posix_testing::OpenHandles(), handles) << "search or file handles left open";
    EXPECT_EQ(posix_testing::LiveNameMappings(), mappings) << "name mappings not given back";
    if (HostObject zone = CurrentZeroOffsetTimeZone()) host_->allowPluginHold(zone, 1);
    if (!fault.hostKeepsWhatItIsGiven) {
        const standin::AuditReport report = host_->audit();
        EXPECT_TRUE(report.clean()) << report;
    }
    return reached;
}

TEST_P(MemberSweepTest, EachAllocationFailsInTurn) {
    OnEveryHost([this](const HostSetup& setup, bool tracing) {
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 100) << "the sweep does not end";
            if (!RunOnce(setup, AllocationFault(n), tracing) || HasFatalFailure()) break;
        }
    });
}

TEST_P(MemberSweepTest, EachHostServiceIsWithdrawnInTurn) {
    OnEveryHost([this](const HostSetup& setup, bool tracing) {
        RunOnce(setup, Fault{}, tracing);
        for (std::size_t s = 0; s < kHostServiceCount && !HasFatalFailure(); ++s)
            RunOnce(setup, ServiceFault(static_cast<HostService>(s)), tracing);
    });
}

TEST_P(MemberSweepTest, EachConstructorAndClassIsWithdrawnInTurn) {
    OnEveryHost([this](const HostSetup& setup, bool tracing) {
        for (const Fault& fault : ObjectFaults()) {
            RunOnce(setup, fault, tracing);
            if (HasFatalFailure()) return;
        }
    });
}

// Withdrawn services as a program meets them, over more than one call: the shared zero-offset TimeZone is
// kept with a reference of the plugin's own, which a host without a lock service cannot give. No TimeZone is
// kept then, so a later UTC DateTime never gets one that is gone.
class WithoutLockServiceTest : public FileFeatureFixture {};

TEST_F(WithoutLockServiceTest, NoTimeZoneIsKeptForLaterCalls) {
    host().withdraw("REALLockObject");
    const std::string path = folder.MakeFile("a.txt", "data");
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        void* dateTime = Returned(getModificationDateTimeXKZ(Item(path), 1));
        ASSERT_NE(dateTime, nullptr);
        void* zone = host().objectProperty(dateTime, "TimeZone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(host().integerProperty(zone, "SecondsFromGMT"), 0);
        host().release(dateTime);  // and with it the TimeZone, which nobody else holds
        EXPECT_EQ(CurrentZeroOffsetTimeZone(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMember, MemberSweepTest, ::testing::ValuesIn(AllMemberCalls()),
                         [](const ::testing::TestParamInfo<MemberCall>& param) { return param.param.label; });

}  // namespace
