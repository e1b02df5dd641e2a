/*
 * Ties each command name to the options and operand counts the parser enforces, the function that
 * runs it and its help. A run function turns the parsed line into what the command's own code
 * takes, gets the session from StartPlugin and passes both on; help needs no session. For get and
 * set the request is built first, because building it checks the option values and may throw. The
 * commands run in one process share one session, made on first use.
 */
#include "tools/CommandTable.h"

#include <cstdint>
#include <ctime>
#include <ostream>

#include "tools/Commands.h"
#include "tools/LocalInstants.h"
#include "tools/ToolError.h"
#include "tools/Usage.h"

namespace filetime_tool {
namespace {

// The demo's steps run in this process with its options; they are shown with them, the library by the
// absolute path it was loaded from, since the steps run in the scratch folder.
DemoOptions DemoOptionsOf(const ParsedCommandLine& commandLine, const PluginSession& session) {
    // Needs a session that is already started, since the library path is read from it.
    DemoOptions demo;
    demo.keep = commandLine.has("--keep");
    if (commandLine.has("--library"))
        demo.echoed.insert(demo.echoed.end(), {"--library", session.libraryPath()});
    // Echoed as it was typed, "none" included, not as the number read from it.
    if (std::optional<std::string> version = commandLine.value("--host-version"))
        demo.echoed.insert(demo.echoed.end(), {"--host-version", *version});
    if (commandLine.has("--trace")) demo.echoed.push_back("--trace");
    return demo;
}

// It must not return: TimeOf reads through its optional input right after the check that calls
// this.
[[noreturn]] void SetUsageError(const std::string& message) {
    throw ToolError(kExitUsage, message + " (see filetime set --help)");
}

// The value of --modified, --accessed or --created as the time to write.
TimeToSet TimeOf(TimeKind kind, const std::string& text, bool utc, bool quiet, std::ostream& err) {
    std::string problem;
    const std::optional<DateInput> input =
        ParseDateText(text, static_cast<std::int64_t>(std::time(nullptr)), problem);
    if (!input) SetUsageError(problem);
    if (input->fractionDropped && !quiet) {
        err << "filetime: note: the fraction of a second in '" << text
            << "' is dropped (the plugin's times are whole seconds)\n";
    }
    // A text that names an instant by itself goes on as UTC fields whether or not --utc is given,
    // so the local time lookup below is not needed.
    if (input->instant) return TimeToSet{kind, input->fields, true};
    // Calendar fields in local time name the instant of their date's offset (the earlier of two).
    const std::int64_t seconds =
        utc ? SecondsOfUtcFields(input->fields) : LocalInstantsOf(input->fields).earlier;
    // Names the date in a range message, and says when it was read as local time, because the same
    // fields can be in range under --utc and out of it otherwise.
    const std::string what = "'" + text + "'" + (utc ? "" : " (local time)");
    // An empty text means that the instant is in range. The seconds serve this check only; the
    // result carries the calendar fields and the utc flag.
    if (const std::string rangeProblem = InstantProblem(seconds, what); !rangeProblem.empty())
        SetUsageError(rangeProblem);
    return TimeToSet{kind, input->fields, utc};
}

SetRequest SetRequestOf(const ParsedCommandLine& commandLine, std::ostream& err) {
    struct KindOption {
        const char* option;
        TimeKind kind;
    };
    // Sets the order of request.times: modified, accessed, created, however the options stand on
    // the line.
    const KindOption kinds[] = {{"--modified", TimeKind::Modified},
                                {"--accessed", TimeKind::Accessed},
                                {"--created", TimeKind::Created}};
    SetRequest request;
    request.dateTime = commandLine.has("--datetime");
    request.utc = commandLine.has("--utc");
    request.quiet = commandLine.has("--quiet");
    request.json = commandLine.has("--json");
    if (request.quiet && request.json) SetUsageError("--quiet and --json cannot be given together");
    // From here on an empty reference means that none was given. The next check therefore has to
    // refuse "--reference=", which is present but empty and would otherwise pass for an absent
    // option.
    request.reference = commandLine.value("--reference").value_or("");
    if (commandLine.has("--reference") && request.reference.empty())
        SetUsageError("option --reference needs a path");
    const bool utc = commandLine.has("--utc");
    for (const KindOption& kind : kinds) {
        const std::optional<std::string> text = commandLine.value(kind.option);
        if (!text) continue;
        // Only --created can go with --reference, as it is the one time the reference does not
        // supply.
        if (!request.reference.empty() && kind.kind != TimeKind::Created) {
            SetUsageError(std::string("--reference gives the modification and access times; ") + kind.option +
                          " cannot be given with it");
        }
        // Reads request.quiet, so the switches have to be stored before this loop.
        request.times.push_back(TimeOf(kind.kind, *text, utc, request.quiet, err));
    }
    // Switches alone are not enough: "set P --utc" gives no time to write and ends here.
    if (request.times.empty() && request.reference.empty())
        SetUsageError("'set' needs --modified, --accessed, --created or --reference");
    request.operands = commandLine.operands;
    return request;
}

// Checks nothing itself: the parser has already made sure of at least one path, and GetSelectionOf
// refuses the options that exclude each other.
GetRequest GetRequestOf(const ParsedCommandLine& commandLine) {
    GetRequest request;
    request.operands = commandLine.operands;
    request.utc = commandLine.has("--utc");
    request.dateTime = commandLine.has("--datetime");
    request.json = commandLine.has("--json");
    return request;
}

[[noreturn]] void GetUsageError(const std::string& message) {
    throw ToolError(kExitUsage, message + " (see filetime get --help)");
}

GetSelection GetSelectionOf(const ParsedCommandLine& commandLine) {
    GetSelection selection;
    // Stays empty when --member is not given; otherwise the names keep the order of the line.
    selection.members = commandLine.values("--member");
    selection.valuesOnly = commandLine.has("--values");
    if (selection.valuesOnly && commandLine.has("--json"))
        GetUsageError("--values and --json cannot be given together");
    for (std::size_t at = 0; at < selection.members.size(); ++at) {
        // "--member=" gets past the parser, since an empty value is still a value.
        if (selection.members[at].empty()) GetUsageError("option --member needs a name");
        // Compares each name with those before it: for A, B, A the third (at 2) meets the first
        // (before 0) and is refused. The comparison is exact, so names that differ in case are two
        // members.
        for (std::size_t before = 0; before < at; ++before) {
            if (selection.members[before] == selection.members[at])
                GetUsageError("member '" + selection.members[at] + "' is named twice");
        }
    }
    return selection;
}

// Start-up, once for the process. Like a host, this program keeps the plugin loaded and the records it
// registered in reach until the process ends: the plugin never frees them, since the host keeps pointing
// at them.
PluginSession& StartPlugin(const SessionOptions& options) {
    // Later calls return this session and ignore their options, so the first call decides library,
    // host version and trace for the whole process. The pointer is deliberately never deleted.
    static PluginSession* session = nullptr;
    if (!session) {
        // If the constructor throws, session stays null and a later call tries again.
        session = new PluginSession(options);
        if (options.trace) session->switchTraceOn();
    }
    return *session;
}

// Everything the command line says is checked before the library is loaded, so that bad input changes
// nothing; the paths are looked at one by one as each is done.

int RunMembersCommand(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
                      std::ostream&) {
    PluginSession& session = StartPlugin(options);
    RunMembers(session, commandLine.has("--json"), out);
    return kExitSuccess;
}

int RunGetCommand(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
                  std::ostream& err) {
    const GetRequest request = GetRequestOf(commandLine);
    // Also before StartPlugin, since a bad --member or --values with --json throws here.
    const GetSelection selection = GetSelectionOf(commandLine);
    PluginSession& session = StartPlugin(options);
    return RunGet(session, request, out, err, selection);
}

int RunSetCommand(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
                  std::ostream& err) {
    // May already write the note about a dropped fraction to err, before the plugin is loaded.
    const SetRequest request = SetRequestOf(commandLine, err);
    PluginSession& session = StartPlugin(options);
    return RunSet(session, request, out, err);
}

int RunExchangeCommand(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
                       std::ostream&) {
    PluginSession& session = StartPlugin(options);
    // Both indexes exist because the table sets the minimum and maximum for exchange to 2; a
    // change there has to be matched here.
    RunExchange(session, commandLine.operands[0], commandLine.operands[1], out, commandLine.has("--json"));
    return kExitSuccess;
}

int RunDemoCommand(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
                   std::ostream& err) {
    PluginSession& session = StartPlugin(options);
    // The session comes first, as DemoOptionsOf asks it for the library path.
    return RunDemo(session, DemoOptionsOf(commandLine, session), out, err);
}

int RunHelpCommand(const ParsedCommandLine& commandLine, const SessionOptions&, std::ostream& out,
                   std::ostream&) {
    // An empty topic stands for the general text, so 'help ""' does the same as help alone.
    const std::string topic = commandLine.operands.empty() ? "" : commandLine.operands.front();
    // Checked before any output, so an unknown name leaves out untouched and ends as a usage
    // error.
    if (!topic.empty() && !FindToolCommand(topic))
        throw ToolError(kExitUsage, "unknown command '" + topic + "' (see filetime --help)");
    out << UsageText(topic);
    return kExitSuccess;
}

}  // namespace

const std::vector<CommandEntry>& ToolCommands() {
    // Built on the first call and kept until the process ends, so pointers to its entries, as in
    // ParsedCommandLine::command, stay valid. The values are positional and follow CommandEntry
    // and OptionRule: --member spells out '\0' for no short name only to reach repeatable after
    // it. SIZE_MAX means no upper limit on paths.
    static const std::vector<CommandEntry> commands = {
        {"members",
         {{"--json", false}},
         0,
         0,
         "",
         RunMembersCommand,
         MembersUsage,
         "  members [--json]                          what the plugin registers with the host\n"},
        {"get",
         {{"--utc", false},
          {"--datetime", false},
          {"--json", false},
          {"--member", true, '\0', true},
          {"--values", false}},
         1,
         SIZE_MAX,
         "at least one PATH",
         RunGetCommand,
         GetUsage,
         "  get PATH... [--utc] [--datetime] [--member NAME]... [--values | --json]\n"
         "                                            the date members of each path\n"},
        {"set",
         {{"--modified", true},
          {"--accessed", true},
          {"--created", true},
          {"--reference", true, 'r'},
          {"--utc", false},
          {"--datetime", false},
          {"--quiet", false},
          {"--json", false}},
         1,
         SIZE_MAX,
         "at least one PATH",
         RunSetCommand,
         SetUsage,
         "  set PATH... [--modified DATE] [--accessed DATE] [--created DATE] [--reference FILE]\n"
         "      [--utc] [--datetime] [--quiet | --json]\n"
         "                                            write times through the setters and read them back\n"},
        {"exchange",
         {{"--json", false}},
         2,
         2,
         "two paths, A and B",
         RunExchangeCommand,
         ExchangeUsage,
         "  exchange A B [--json]                     swap the names of A and B with ExchangeFilesXKZ\n"},
        {"demo",
         {{"--keep", false}},
         0,
         0,
         "",
         RunDemoCommand,
         DemoUsage,
         "  demo [--keep]                             get, set and exchange on a scratch folder\n"},
        {"help",
         {},
         0,
         1,
         "at most one COMMAND",
         RunHelpCommand,
         HelpUsage,
         "  help [COMMAND]                            this text, or the details of a command\n"},
    };
    return commands;
}

// Returns null for an unknown name, which RunHelpCommand turns into its error; the match is exact,
// case included.
const CommandEntry* FindToolCommand(const std::string& name) {
    for (const CommandEntry& command : ToolCommands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace filetime_tool
