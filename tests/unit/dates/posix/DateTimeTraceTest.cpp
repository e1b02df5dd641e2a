// The trace of the Date bridge: the lines of every path, and every line under its own test of DebugFlag.
// The second is shown by a sink that clears the flag after the n-th line: for every n exactly n lines come,
// the first n of the full trace, and the result is the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dates/FileTimeConversion.h"
#include "dates/HostDates.h"
#include "diagnostics/DebugLog.h"
#include "platform/posix/Testing.h"
#include "support/DateFixture.h"
#include "support/ScopedTimeZone.h"

namespace {

// 2021-03-04 05:06:07.890 UTC, a Thursday.
constexpr std::uint64_t kMarchTicks = 132'593'079'678'900'000;

// Collects the lines; after `limit` of them it clears DebugFlag (no limit: never).
class FlagClearingSink {
  public:
    // The sink is registered with this object's address as context, so the object must stay where
    // it is while registered; copying is deleted for that reason.
    explicit FlagClearingSink(long limit) : limit_(limit) {
        posix_testing::SetDebugOutputSink(&Collect, this);
    }
    // Unregisters before the members are destroyed, so that no later line is appended to a dead
    // vector.
    ~FlagClearingSink() { posix_testing::SetDebugOutputSink(nullptr, nullptr); }
    FlagClearingSink(const FlagClearingSink&) = delete;
    FlagClearingSink& operator=(const FlagClearingSink&) = delete;
    // A reference into the sink: a caller that needs the lines after the sink is gone must copy
    // them.
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    // Static because the hook takes a plain function and a context pointer; the context leads back
    // to the object.
    static void Collect(const char* line, void* context) {
        auto* sink = static_cast<FlagClearingSink*>(context);
        sink->lines_.emplace_back(line);
        // The flag falls while the n-th line is being delivered, so the next line is held back
        // only if its own test reads the flag again. The size is at least 1 here, so a limit of 0
        // or below does not match; for 0 the caller has to turn the flag off itself.
        if (static_cast<long>(sink->lines_.size()) == sink->limit_) DebugFlag = 0;
    }
    long limit_;
    std::vector<std::string> lines_;
};

std::string Line(const std::string& text) {
    return kDebugLinePrefix + text;
}

// Null goes through the same %p as other pointers, so the expected text follows the C library's
// spelling of it.
std::string PointerLine(const char* tag, const void* pointer) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %p", tag, pointer);
    return Line(text);
}

// Expects eight values in the order of SYSTEMTIME's members, where the day of the week comes
// between month and day. A shorter vector would be read past its end.
std::vector<std::string> FieldLines(const char* group, const std::vector<int>& values) {
    static const char* const kNames[] = {"wYear", "wMonth",  "wDayOfWeek", "wDay",
                                         "wHour", "wMinute", "wSecond",    "wMilliseconds"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 8; ++i)
        lines.push_back(Line(std::string(group) + "." + kNames[i] + " " + std::to_string(values[i])));
    return lines;
}

// Appends the groups in the order given, which is the order the trace must have.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using standin::StandInHost;

// What a run hands back, for comparing runs: null or not, and the writer's answer.
struct Outcome {
    // Set by the constructing and reading cases; the writing cases leave it false and use the two
    // fields below.
    bool madeObject = false;
    bool wrote = false;
    // Stays 0 when the writer refuses, so that two refusals compare equal.
    std::uint64_t ticks = 0;
    // The object's address is left out because each run has its own host and gets other addresses.
    bool operator==(const Outcome& o) const {
        return madeObject == o.madeObject && wrote == o.wrote && ticks == o.ticks;
    }
};

// The functions are called in the order prepare, run, expected, all on the same host. The expected
// lines are a function because some hold addresses that exist only once the run has made its
// objects.
struct TraceCase {
    const char* name;
    const char* zone;                                                // TZ while it runs
    std::function<void(StandInHost&)> prepare;                       // withdrawals and the like
    std::function<Outcome(StandInHost&)> run;                        // adopts what it makes
    std::function<std::vector<std::string>(StandInHost&)> expected;  // after the run
};

void Nothing(StandInHost&) {}

// A made object is handed to the host for keeping; null is a valid outcome here and is not
// adopted.
Outcome Made(StandInHost& host, HostObject object) {
    if (object) host.adopt(object);
    return Outcome{object != nullptr, false, 0};
}

// Returns an Outcome where the fixtures of the other date tests return an optional. The high half
// is widened to 64 bits before the shift, which would otherwise exceed the width of a DWORD.
Outcome Written(HostObject date, std::uint32_t utc) {
    FILETIME time{};
    const bool wrote = HostDateToFileTime(date, &time, utc);
    return Outcome{false, wrote, wrote ? (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime : 0};
}

HostObject Plugin(void* object) {
    return static_cast<HostObject>(object);
}

// The entry REALLoadObjectMethod finds on a made object, as the trace shows it.
void* EntryOn(StandInHost& host, const char* className, const char* declaration) {
    // Takes the newest instance, the one the run just made. If there is none the answer is null,
    // and the comparison with the trace then fails instead of crashing.
    const std::vector<void*> made = host.instances(className);
    return made.empty() ? nullptr : REALLoadObjectMethod(Plugin(made.back()), declaration);
}

// Used in two ways: to find the zone a run created, and to hand a run the zone its preparation
// created.
void* LastTimeZone(StandInHost& host) {
    const std::vector<void*> zones = host.instances("TimeZone");
    return zones.empty() ? nullptr : zones.back();
}

const std::string kNewDate = Line("NewDate 2021, 3, 4, 5, 6, 7");
const std::string kNewDateTime6 = Line("NewDateTime 2021, 3, 4, 5, 6, 7");
// The form with nanoseconds, here 8, which differs from the six-value form above so that the trace
// shows which overload was entered.
const std::string kNewDateTime7 = Line("NewDateTime 2021, 3, 4, 5, 6, 7, 8");
// The nanoseconds are 0 although the file time has 890 ms: the fraction is dropped on the way to
// the DateTime.
const std::string kNewDateTimeUTC = Line("NewDateTime 2021, 3, 4, 5, 6, 7, 0");
// The first 4 is Thursday as day of the week, the second the day of the month. The 890 ms still
// show here because the fields are traced before the fraction is dropped.
const std::vector<int> kMarchUTCFields = {2021, 3, 4, 4, 5, 6, 7, 890};

HostObject MakeDate(StandInHost& host, std::int32_t month, std::int32_t day) {
    return Plugin(host.makeDate(2021, month, day, 5, 6, 7, 0.0));
}

// Built once, on the first call, and shared by both tests. The cases keep no state of their own,
// so they can be run any number of times.
const std::vector<TraceCase>& Cases() {
    static const std::vector<TraceCase> cases = {
        {"local Date, 7-argument constructor", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7)); },
         [](StandInHost& h) {
             // The expected address comes from the same lookup on the made object that the bridge
             // does, so the line also proves which declaration was loaded.
             return std::vector<std::string>{
                 kNewDate, PointerLine("f1", EntryOn(h, "Date", kDateConstructorWithOffset))};
         }},
        {"local Date, 6-argument constructor", "UTC0",
         [](StandInHost& h) { h.withdrawConstructor(kDateConstructorWithOffset); },
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7)); },
         [](StandInHost& h) {
             // A null f1 makes the bridge try the constructor without an offset, whose entry is
             // f2; a Date is still made.
             return std::vector<std::string>{kNewDate, PointerLine("f1", nullptr),
                                             PointerLine("f2", EntryOn(h, "Date", kDateConstructorLocal))};
         }},
        {"local Date, no constructor", "UTC0",
         [](StandInHost& h) {
             h.withdrawConstructor(kDateConstructorWithOffset);
             h.withdrawConstructor(kDateConstructorLocal);
         },
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7)); },
         [](StandInHost&) {
             // With both entries null the message ends the trace.
             return std::vector<std::string>{kNewDate, PointerLine("f1", nullptr), PointerLine("f2", nullptr),
                                             Line("Date Constructor 3 missing!?")};
         }},
        {"local Date, no class", "UTC0", [](StandInHost& h) { h.withdrawClass("Date"); },
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7)); },
         [](StandInHost&) { return std::vector<std::string>{kNewDate}; }},
        {"Date with offset", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7, 1.5)); },
         [](StandInHost&) {
             // The offset is printed with six decimals, as %f does. This overload does not trace
             // the constructor's address.
             return std::vector<std::string>{kNewDate, Line("GMTOffsetHours 1.500000")};
         }},
        {"Date with offset, no constructor", "UTC0",
         [](StandInHost& h) { h.withdrawConstructor(kDateConstructorWithOffset); },
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7, 1.5)); },
         [](StandInHost&) {
             // There is no second attempt here, unlike in the local form: the constructor without
             // an offset could not carry the 1.5 hours.
             return std::vector<std::string>{kNewDate, Line("GMTOffsetHours 1.500000"),
                                             Line("Date Constructor 2 missing!?")};
         }},
        {"Date with offset, no class", "UTC0", [](StandInHost& h) { h.withdrawClass("Date"); },
         [](StandInHost& h) { return Made(h, NewDate(2021, 3, 4, 5, 6, 7, 1.5)); },
         [](StandInHost&) {
             return std::vector<std::string>{kNewDate, Line("GMTOffsetHours 1.500000")};
         }},
        {"local DateTime", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8)); },
         [](StandInHost&) {
             // The overloads are chained: the local form writes the line without nanoseconds, then
             // passes on to the form with a time zone, which writes the other two with a null
             // zone.
             return std::vector<std::string>{kNewDateTime6, kNewDateTime7, PointerLine("timezone", nullptr)};
         }},
        {"DateTime with offset", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8, -5.0)); },
         [](StandInHost& h) {
             // The line with the date appears twice because the form with an offset first obtains
             // a TimeZone and then enters the form that takes one.
             return std::vector<std::string>{kNewDateTime7, Line("GMTOffsetHours -5.000000"), kNewDateTime7,
                                             PointerLine("timezone", LastTimeZone(h))};
         }},
        {"DateTime with offset, no TimeZone class", "UTC0",
         [](StandInHost& h) { h.withdrawClass("TimeZone"); },
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8, 0.0)); },
         [](StandInHost&) {
             // A missing zone does not stop the construction: the failure is logged, and the
             // DateTime form is entered with a null zone.
             return std::vector<std::string>{kNewDateTime7, Line("GMTOffsetHours 0.000000"),
                                             Line("Failed to create TimeZone object."), kNewDateTime7,
                                             PointerLine("timezone", nullptr)};
         }},
        {"DateTime with offset, no TimeZone constructor", "UTC0",
         [](StandInHost& h) { h.withdrawConstructor(kTimeZoneConstructor); },
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8, 0.0)); },
         [](StandInHost&) {
             // Differs from the case above only in the message: here the class exists but its
             // constructor cannot be loaded.
             return std::vector<std::string>{kNewDateTime7, Line("GMTOffsetHours 0.000000"),
                                             Line("Failed to get constructor for TimeZone."), kNewDateTime7,
                                             PointerLine("timezone", nullptr)};
         }},
        {"DateTime in a time zone, no constructor", "UTC0",
         [](StandInHost& h) {
             h.withdrawConstructor(kDateTimeConstructor);
             // The run needs a zone to pass in; it is made here so that LastTimeZone finds it both
             // during the run and when the expected line is built.
             h.makeTimeZone(60);
         },
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8, Plugin(LastTimeZone(h)))); },
         [](StandInHost& h) {
             return std::vector<std::string>{kNewDateTime7, PointerLine("timezone", LastTimeZone(h)),
                                             Line("Failed to get constructor for DateTime.")};
         }},
        {"DateTime, no class", "UTC0", [](StandInHost& h) { h.withdrawClass("DateTime"); },
         [](StandInHost& h) { return Made(h, NewDateTime(2021, 3, 4, 5, 6, 7, 8, Plugin(nullptr))); },
         [](StandInHost&) {
             // The arguments are traced before the class is looked up, and a missing class adds no
             // message of its own.
             return std::vector<std::string>{kNewDateTime7, PointerLine("timezone", nullptr)};
         }},
        {"Date read in UTC", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDate(FileTimeOf(kMarchTicks), 1)); },
         [](StandInHost&) {
             // Reading in UTC skips the stLocal group: the fields go straight to the Date with
             // offset 0.
             return Joined(
                 {FieldLines("stUTC", kMarchUTCFields), {kNewDate, Line("GMTOffsetHours 0.000000")}});
         }},
        {"Date read in local time", "XST-1", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDate(FileTimeOf(kMarchTicks), 0)); },
         [](StandInHost& h) {
             // POSIX zone strings count west as positive, so XST-1 lies one hour east and 05:06
             // becomes 06:06. Both groups are traced, and the Date is made from the second.
             return Joined({FieldLines("stUTC", kMarchUTCFields),
                            FieldLines("stLocal", {2021, 3, 4, 4, 6, 6, 7, 890}),
                            {Line("NewDate 2021, 3, 4, 6, 6, 7"),
                             PointerLine("f1", EntryOn(h, "Date", kDateConstructorWithOffset))}});
         }},
        {"DateTime read in UTC", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDateTime(FileTimeOf(kMarchTicks), 1)); },
         [](StandInHost& h) {
             // The zero offset takes the same path as any other: two NewDateTime lines with the
             // offset between them. The zone is the one made in this run, as the host is new.
             return Joined({FieldLines("stUTC", kMarchUTCFields),
                            {kNewDateTimeUTC, Line("GMTOffsetHours 0.000000"), kNewDateTimeUTC,
                             PointerLine("timezone", LastTimeZone(h))}});
         }},
        {"DateTime read in local time", "XST-1", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDateTime(FileTimeOf(kMarchTicks), 0)); },
         [](StandInHost&) {
             return Joined({FieldLines("stUTC", kMarchUTCFields),
                            FieldLines("stLocal", {2021, 3, 4, 4, 6, 6, 7, 890}),
                            {Line("NewDateTime 2021, 3, 4, 6, 6, 7"),
                             Line("NewDateTime 2021, 3, 4, 6, 6, 7, 0"), PointerLine("timezone", nullptr)}});
         }},
        {"read in local time before the first local date", "EST5", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDate(FileTimeOf(0), 0)); },
         [](StandInHost&) {
             // Five hours west, file time 0 would fall on 1600-12-31 19:00, before the first year
             // allowed. The UTC fields are traced, the local conversion fails without a line, and
             // the result is null.
             return FieldLines("stUTC", {1601, 1, 1, 1, 0, 0, 0, 0});
         }},
        {"read of a file time without fields", "UTC0", Nothing,
         [](StandInHost& h) { return Made(h, FileTimeToHostDateTime(FileTimeOf(~std::uint64_t{0}), 1)); },
         [](StandInHost&) { return std::vector<std::string>{}; }},
        {"written in UTC", "XST-1", Nothing, [](StandInHost& h) { return Written(MakeDate(h, 3, 4), 1); },
         [](StandInHost&) {
             // The group is called stLocal even when writing in UTC. The writer leaves the day of
             // the week and the milliseconds at 0.
             return FieldLines("stLocal", {2021, 3, 0, 4, 5, 6, 7, 0});
         }},
        {"written in local time", "XST-1", Nothing,
         [](StandInHost& h) { return Written(MakeDate(h, 3, 4), 0); },
         [](StandInHost&) {
             // The same lines as when writing in UTC, since a successful zone conversion adds
             // none; only the ticks in the Outcome tell the two apart.
             return FieldLines("stLocal", {2021, 3, 0, 4, 5, 6, 7, 0});
         }},
        {"written in local time, before the first file time in UTC", "XST-1", Nothing,
         [](StandInHost& h) {
             const Outcome outcome = Written(Plugin(h.makeDate(1601, 1, 1, 0, 0, 0, 0.0)), 0);
             // One hour east, this midnight is 23:00 on 1600-12-31 in UTC, which no file time can
             // express. The check sits in the run because the trace alone would not show what the
             // writer returned.
             EXPECT_FALSE(outcome.wrote) << "1601-01-01 00:00:00 one hour east of UTC";
             return outcome;
         },
         [](StandInHost&) {
             return Joined({FieldLines("stLocal", {1601, 1, 0, 1, 0, 0, 0, 0}),
                            {Line("TzSpecificLocalTimeToSystemTime failed")}});
         }},
        {"written with month 13", "UTC0", Nothing,
         [](StandInHost& h) { return Written(MakeDate(h, 13, 4), 1); },
         [](StandInHost&) {
             // Month 13 fits in 16 bits, so it gets as far as the traced fields and is refused by
             // the system call after them.
             return Joined({FieldLines("stLocal", {2021, 13, 0, 4, 5, 6, 7, 0}),
                            {Line("SystemTimeToFileTime failed")}});
         }},
        {"written with 31 April", "UTC0", Nothing,
         [](StandInHost& h) { return Written(MakeDate(h, 4, 31), 0); },
         [](StandInHost&) {
             // Although this writes in local time, the message names the file time conversion and
             // not the zone conversion.
             return Joined({FieldLines("stLocal", {2021, 4, 0, 31, 5, 6, 7, 0}),
                            {Line("SystemTimeToFileTime failed")}});
         }},
        {"written with a value outside 16 bits", "UTC0", Nothing,
         [](StandInHost& h) {
             HostObject date = MakeDate(h, 3, 4);
             // 67137 is 65536 + 1601, which would become the valid year 1601 if cut to 16 bits. It
             // is refused before the fields are traced, so there is no line at all.
             h.setIntegerProperty(date, "Year", 67137);
             return Written(date, 1);
         },
         [](StandInHost&) { return std::vector<std::string>{}; }},
        {"written with a property that cannot be read", "UTC0", Nothing,
         [](StandInHost& h) {
             HostObject date = MakeDate(h, 3, 4);
             // The second is the last of the six properties, so five reads have succeeded by then;
             // still nothing is traced, since the fields are written out only once they are
             // complete.
             h.failPropertyRead(date, "Second");
             return Written(date, 1);
         },
         [](StandInHost&) { return std::vector<std::string>{}; }},
        {"written from nil", "UTC0", Nothing, [](StandInHost&) { return Written(nullptr, 1); },
         [](StandInHost&) { return std::vector<std::string>{}; }},
    };
    return cases;
}

class DateTimeTraceTest : public PluginFixture {
  protected:
    struct Run {
        Outcome outcome;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };

    // A fresh host for every run, so that no run sees what another left in the zero-offset slot. With
    // `limit` < 0 the flag is never cleared; 0 runs with the flag off.
    Run RunCase(const TraceCase& c, long limit) {
        ReconnectHost(kDefaultHostVersion);
        // The preparation needs the new host but comes before the flag is set, so that its own
        // work adds no lines.
        c.prepare(host());
        // Stays in force until the function returns, so the expected lines are built under the
        // same TZ as the run.
        ScopedTimeZone zone(c.zone);
        Run run;
        {
            // The sink is in place before the flag is raised and is removed at the end of this
            // block, before anything else is called on the host.
            FlagClearingSink sink(limit);
            // A limit of 0 cannot be left to the sink, which reacts only after a line has come.
            DebugFlag = limit == 0 ? 0 : 1;
            run.outcome = c.run(host());
            // A copy, because the sink and its vector end with the block.
            run.lines = sink.lines();
        }
        // The flag is a global: it is lowered here because a run without a limit leaves it set,
        // and building the expected lines may load methods again.
        DebugFlag = 0;
        // Has to follow the run: it looks up the objects the run made and their entries.
        run.expected = c.expected(host());
        // Runs that needed the zone with offset zero leave it in the slot with one hold, which is
        // declared here; for the others the slot is null.
        if (void* slot = CurrentZeroOffsetTimeZone()) host().allowPluginHold(slot, 1);
        return run;
    }
};

TEST_F(DateTimeTraceTest, EveryPathWritesItsLines) {
    for (const TraceCase& c : Cases()) {
        // A limit of -1 lets the whole trace through.
        const Run run = RunCase(c, -1);
        EXPECT_EQ(run.lines, run.expected) << c.name;
    }
}

TEST_F(DateTimeTraceTest, EveryLineTestsTheFlagItself) {
    for (const TraceCase& c : Cases()) {
        const Run full = RunCase(c, -1);
        // Both ends are included: a trace of three lines is run with limits 0, 1, 2 and 3. A case
        // without lines is run once more with the flag off.
        for (long limit = 0; limit <= static_cast<long>(full.lines.size()); ++limit) {
            const Run cut = RunCase(c, limit);
            // Addresses differ from host to host, so each run is held to its own expected trace.
            ASSERT_EQ(cut.expected.size(), full.lines.size()) << c.name;
            // The length check above keeps this range within the vector, as limit goes up to the
            // number of lines of the full run.
            const std::vector<std::string> wanted(cut.expected.begin(), cut.expected.begin() + limit);
            EXPECT_EQ(cut.lines, wanted) << c.name << ", flag cleared after " << limit << " lines";
            // Tracing must not change the work: the same object or ticks result with the flag on,
            // off, or cleared midway.
            EXPECT_TRUE(cut.outcome == full.outcome)
                << c.name << ", flag cleared after " << limit << " lines";
        }
    }
}

}  // namespace
