// filetime demo: the plugin at work on a scratch folder, told as a shell session: each step is shown as the
// command that does the same, with the options the demo was given, and under it the line of a host program
// that does the same; notes say where platforms differ.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <system_error>

#include "standin/LocalTime.h"
#include "tools/Commands.h"
#include "tools/PluginMembers.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

namespace fs = std::filesystem;

// Where local time is UTC, a local reading is the UTC one; the demo then reads local time in Central
// European time, which has daylight saving. The POSIX rule form needs no time zone database.
constexpr char kZoneRule[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// The times set in UTC: a modification time in summer, so that a zone with daylight saving reads it with its
// summer offset, and a creation time, which Linux cannot set.
const CalendarFields kModified{2021, 7, 4, 5, 6, 7};
const CalendarFields kCreated{2020, 1, 1, 0, 0, 0};

// The local times one of which is set: the one whose offset from UTC is not today's, so that a
// daylight-saving change lies between the day it names and the day it is written, whenever the demo runs.
const CalendarFields kLocalInJuly{2021, 7, 4, 12, 0, 0};
const CalendarFields kLocalInJanuary{2022, 1, 2, 12, 0, 0};

constexpr char kFirst[] = "first.txt";
constexpr char kSecond[] = "second.txt";

fs::path MakeScratchFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) throw ToolError(kExitFailed, "no folder for temporary files: " + error.message());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "filetime-demo-" << std::hex << (random() & 0xFFFFFFu);
        const fs::path folder = base / name.str();
        if (fs::create_directory(folder, error)) return folder;
        if (error)
            throw ToolError(kExitFailed,
                            "cannot make a scratch folder in " + base.u8string() + ": " + error.message());
    }
    throw ToolError(kExitFailed, "cannot find a free name for a scratch folder in " + base.u8string());
}

// The scratch folder is the working folder while the demo runs (its commands name the files as a user in
// that folder would); afterwards the working folder is the one before, and the scratch folder is removed
// unless it is to be kept.
class ScratchFolder {
  public:
    explicit ScratchFolder(bool keep) : keep_(keep), before_(fs::current_path()), path_(MakeScratchFolder()) {
        std::error_code error;
        fs::current_path(path_, error);
        if (error) {
            fs::remove_all(path_, error);
            throw ToolError(kExitFailed, "cannot work in the scratch folder " + path_.u8string());
        }
    }
    ~ScratchFolder() {
        std::error_code error;
        fs::current_path(before_, error);
        if (!keep_) fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    bool keep_;
    fs::path before_;
    fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) throw ToolError(kExitFailed, "cannot write " + path.u8string());
}

std::string ContentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string Quoted(const std::string& text) {
    return text.find_first_of(" \"'\\$") == std::string::npos ? text : "\"" + text + "\"";
}

// "2021-07-04 05:06:07", as typed after --modified.
std::string TypedDate(const CalendarFields& f) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(f.year),
                  static_cast<int>(f.month), static_cast<int>(f.day), static_cast<int>(f.hour),
                  static_cast<int>(f.minute), static_cast<int>(f.second));
    return text;
}

// The host language's Date made from these fields: in UTC with the offset 0, else in local time.
std::string NewDateText(const CalendarFields& f, bool utc) {
    char text[64];
    std::snprintf(text, sizeof text, "New Date(%d, %d, %d, %d, %d, %d%s)", static_cast<int>(f.year),
                  static_cast<int>(f.month), static_cast<int>(f.day), static_cast<int>(f.hour),
                  static_cast<int>(f.minute), static_cast<int>(f.second), utc ? ", 0.0" : "");
    return text;
}

std::string VersionText(std::optional<double> version) {
    if (!version) return "a host that reports no version";
    // As the host reports it: the year alone, or the year and two digits for the release.
    char text[48];
    std::snprintf(text, sizeof text,
                  *version == std::floor(*version) ? "a host of version %.0f" : "a host of version %.2f",
                  *version);
    return text;
}

// Begins the line of a host program shown under each command.
constexpr char kProgramLabel[] = "  in a program: ";

class Demo {
  public:
    Demo(const DemoOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    // The command line of a step: filetime, the arguments, then the demo's own options.
    std::string commandLine(const std::vector<std::string>& arguments) const {
        std::string line = "filetime";
        for (const std::string& argument : arguments) line += " " + Quoted(argument);
        for (const std::string& option : options_.echoed) line += " " + Quoted(option);
        return line;
    }
    // Shows the command and the host program's line that does the same, then runs it; the status it ended
    // with.
    int step(const std::vector<std::string>& arguments, const std::string& programLine,
             const std::function<int()>& run) {
        out_ << "\n$ " << commandLine(arguments) << '\n';
        inProgram(programLine);
        try {
            return run();
        } catch (const ToolError& error) {
            out_.flush();
            err_ << "filetime: " << error.what() << '\n';
            err_.flush();
            return error.status();
        }
    }
    // A step's status when it failed, with why where that is expected; whether it succeeded.
    bool outcome(int status, const std::string& why = "") {
        if (status != kExitSuccess)
            note("exit status " + std::to_string(status) + (why.empty() ? "" : ", " + why));
        return status == kExitSuccess;
    }
    // A command for the shell, with what it is for, and what a host program does instead.
    void shell(const std::string& command, const std::string& comment, const std::string& programLine) {
        out_ << "\n$ " << command << "    # " << comment << '\n';
        inProgram(programLine);
    }
    void inProgram(const std::string& programLine) { out_ << kProgramLabel << programLine << '\n'; }
    void note(const std::string& text) { out_ << "# " << text << '\n'; }
    void say(const std::string& line) { out_ << line << '\n'; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

  private:
    const DemoOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
};

// "6 Date members (ModificationDateXKZ, ...)"; for none, why.
std::string MembersInShort(const std::vector<FolderItemDateMember>& members, bool dateTime) {
    std::vector<std::string> names;
    for (const FolderItemDateMember& member : members) {
        if (member.isDateTime() == dateTime) names.push_back(member.name);
    }
    const std::string kind = dateTime ? "DateTime" : "Date";
    if (names.empty())
        return "no " + kind + " members" + (dateTime ? " (they come with hosts from 2019.02 on)" : "");
    return std::to_string(names.size()) + " " + kind + " members (" + names.front() +
           (names.size() > 1 ? ", ..." : "") + ")";
}

// What a program gets, in a few lines, in the words of the people who write one.
void SayWhatAProgramGets(Demo& demo, PluginSession& session) {
    const standin::RegisteredMembers& registered = session.registered();
    const std::vector<FolderItemDateMember> members = FolderItemDateMembers(registered);
    const bool exchange = !GlobalMethodDeclaration(registered, "ExchangeFilesXKZ").empty();
    const bool debugging = registered.findProperty("Debugging") != nullptr;

    demo.say("What FileTime gives a program on " + VersionText(session.hostVersion()) +
             " (in full: " + demo.commandLine({"members"}) + "):");
    demo.say("  FolderItem: " + MembersInShort(members, false) + ", " + MembersInShort(members, true));
    demo.say(std::string("  ") +
             (exchange ? "ExchangeFilesXKZ, which swaps two files" : "no ExchangeFilesXKZ") +
             (debugging ? "; Debugging, which switches a trace on and off"
                        : "; no Debugging switch (it comes with hosts from 2013 up to 3000)"));
    demo.say("The library: " + session.libraryPath());
    demo.say("Each step is a shell command, and under it the line of a host program that does the same.");
}

bool HasDateTimeMembers(const PluginSession& session) {
    for (const FolderItemDateMember& member : FolderItemDateMembers(session.registered())) {
        if (member.isDateTime() && !member.getterDeclaration.empty()) return true;
    }
    return false;
}

std::int32_t LocalOffsetAt(const CalendarFields& f) {
    return standin::LocalOffsetSecondsAt(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

bool LocalTimeIsUtc() {
    return LocalOffsetSecondsNow() == 0 && LocalOffsetAt(kLocalInJuly) == 0 &&
           LocalOffsetAt(kLocalInJanuary) == 0;
}

// A zone with daylight saving where the machine runs in UTC, so that the local reading differs from the UTC
// one; where a process cannot choose its zone, a note says why they agree.
void ChooseLocalZone(Demo& demo) {
    if (!LocalTimeIsUtc()) return;
    if (UseLocalZoneRule(kZoneRule)) {
        demo.shell(std::string("export TZ=") + kZoneRule, "Central European time, with daylight saving:",
                   "(nothing: a program runs in the time zone Windows is set to)");
        demo.note("this machine runs in UTC, where a local time reads as the UTC one");
        return;
    }
    demo.note("This machine runs in UTC, so its local readings are the UTC ones: Windows takes the zone");
    demo.note("from its settings (Wine from TZ or /etc/localtime where it runs), not from a program.");
}

SetRequest SetOf(const std::string& path, std::vector<TimeToSet> times, bool dateTime,
                 const std::string& reference = "") {
    SetRequest request;
    request.operands = {path};
    request.times = std::move(times);
    request.reference = reference;
    request.dateTime = dateTime;
    return request;
}

// One exchange of the round trip: whether it went as the platform lets it; `exchanged`: the items moved.
bool ShowExchange(Demo& demo, PluginSession& session, const std::string& expectFirst, bool& exchanged) {
    exchanged = false;
    bool refusedByShell = false;
    const int status =
        demo.step({"exchange", kFirst, kSecond}, "Dim r As Integer = ExchangeFilesXKZ(f, g)", [&] {
            try {
                RunExchange(session, kFirst, kSecond, demo.out());
            } catch (const ExchangeFailed& failure) {
                refusedByShell = failure.result() == 183 && failure.untouched();
                throw;
            }
            return kExitSuccess;
        });
    if (refusedByShell) {
        demo.outcome(status, "where the platform's shell does not rename on collision (Wine's does not):");
        demo.note("the exchange answers 183 (the new name is taken) and leaves both items where they were");
        return true;
    }
    const bool succeeded = demo.outcome(status);
    const std::string first = ContentOf(kFirst);
    const std::string second = ContentOf(kSecond);
    demo.note(std::string(kFirst) + " now holds \"" + first + "\", " + kSecond + " holds \"" + second + "\"");
    exchanged = succeeded && first != second && (first == "first" || first == "second");
    return succeeded && first == expectFirst;
}

// A local time set on a day whose offset from UTC is not today's, and read back: unchanged, with the offset
// of its own day. Whether it was set and read back as set.
bool ShowLocalTimeAcrossSeasons(Demo& demo, PluginSession& session) {
    const std::int32_t offsetNow = LocalOffsetSecondsNow();
    const CalendarFields& local = LocalOffsetAt(kLocalInJuly) == offsetNow ? kLocalInJanuary : kLocalInJuly;
    const std::int32_t offsetThere = LocalOffsetAt(local);

    bool set = demo.outcome(demo.step(
        {"set", kFirst, "--modified", TypedDate(local)},
        "f.ModificationDateXKZ = " + NewDateText(local, false), [&] {
            return RunSet(session, SetOf(kFirst, {TimeToSet{TimeKind::Modified, local, false}}, false),
                          demo.out(), demo.err());
        }));
    const FolderItemDateMember member = session.dateMember(MemberNameFor(TimeKind::Modified, false));
    const std::optional<DateReading> back = session.readTime(member, kFirst, false);
    if (!back) {
        demo.note("it cannot be read back (" + member.name + " is nil)");
        return false;
    }
    if (back->fields != local) {
        demo.note("a local time read back as " + FormatIso8601(back->fields, back->offsetSeconds) +
                  ", not as set");
        return false;
    }
    if (offsetThere == offsetNow) {
        demo.note("a local time read back unchanged; this zone keeps " + FormatOffset(offsetNow) +
                  " all year, so no daylight-saving change lies between");
    } else {
        demo.note("a local time read back unchanged, with the offset of its date (" +
                  FormatOffset(offsetThere) + ") where today's is " + FormatOffset(offsetNow));
    }
    return set;
}

}  // namespace

int RunDemo(PluginSession& session, const DemoOptions& options, std::ostream& out, std::ostream& err) {
    const Platform platform = RunningPlatform();
    const ScratchFolder folder(options.keep);
    Demo demo(options, out, err);
    bool allWell = true;

    WriteFile(kFirst, "first\n");
    WriteFile(kSecond, "second\n");
    SayWhatAProgramGets(demo, session);
    demo.shell("cd " + Quoted(folder.path().u8string()),
               std::string("a scratch folder with ") + kFirst + " and " + kSecond,
               "Dim f As FolderItem = ...    ' first.txt; g: second.txt");
    ChooseLocalZone(demo);

    allWell &= demo.outcome(demo.step(
        {"set", kFirst, "--modified", TypedDate(kModified), "--utc"},
        "f.ModificationDateXKZ(True) = " + NewDateText(kModified, true), [&] {
            return RunSet(session, SetOf(kFirst, {TimeToSet{TimeKind::Modified, kModified, true}}, false),
                          demo.out(), demo.err());
        }));
    demo.note("filetime reads each time back after writing it: assigning a time says nothing when it fails");

    allWell &= demo.outcome(
        demo.step({"get", kFirst}, "Dim d As Date = f.ModificationDateXKZ    ' each member alike", [&] {
            return RunGet(session, GetRequest{{kFirst}, false, false, false}, demo.out(), demo.err());
        }));
    demo.note("local time, each date with the offset of its own day; nil: a time that Windows does not keep");
    allWell &= demo.outcome(
        demo.step({"get", kFirst, "--utc", "--json"}, "Dim d As Date = f.ModificationDateXKZ(True)", [&] {
            return RunGet(session, GetRequest{{kFirst}, true, false, true}, demo.out(), demo.err());
        }));
    demo.note("the same times in UTC, as one JSON document for scripts");

    const std::vector<std::string> reference = {"set", kSecond, "--reference", kFirst, "--datetime"};
    const std::string referenceLine =
        "g.ModificationDateTimeXKZ(True) = f.ModificationDateTimeXKZ(True)    ' and AccessDateTimeXKZ";
    if (HasDateTimeMembers(session)) {
        allWell &= demo.outcome(demo.step(reference, referenceLine, [&] {
            return RunSet(session, SetOf(kSecond, {}, true, kFirst), demo.out(), demo.err());
        }));
        demo.note(std::string(kSecond) + " takes the modification and access times of " + kFirst +
                  ", in UTC, through the DateTime members");
    } else {
        demo.say("");
        demo.note("skipped: " + VersionText(session.hostVersion()) +
                  " gets no DateTime members (they come with hosts from 2019.02 on):");
        demo.note("$ " + demo.commandLine(reference));
        demo.note(kProgramLabel + referenceLine);
    }

    allWell &= ShowLocalTimeAcrossSeasons(demo, session);

    // Where the platform cannot keep a creation time, the command says so and fails; the demo goes on.
    const int created = demo.step(
        {"set", kFirst, "--created", TypedDate(kCreated), "--utc"},
        "f.CreationDateXKZ(True) = " + NewDateText(kCreated, true), [&] {
            return RunSet(session, SetOf(kFirst, {TimeToSet{TimeKind::Created, kCreated, true}}, false),
                          demo.out(), demo.err());
        });
    if (created != kExitSuccess && platform == Platform::Linux) {
        demo.outcome(created, "as expected: Linux keeps a creation time, but no program can set it");
    } else if (created != kExitSuccess && platform == Platform::Wine) {
        demo.outcome(created, "as expected: Wine does not keep a creation time written with SetFileTime");
        demo.note("(it reports the earlier of the change and write times); Windows does");
    } else {
        allWell &= demo.outcome(created);
    }

    // There and back: each item under the other's name, then under its own again.
    bool exchanged = false;
    allWell &= ShowExchange(demo, session, "second", exchanged);
    if (exchanged) allWell &= ShowExchange(demo, session, "first", exchanged);

    if (options.keep) demo.say("\nThe scratch folder stays: " + folder.path().u8string());
    demo.say(allWell ? "\nDemo done." : "\nDemo done, with failures (see above).");
    return allWell ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool
