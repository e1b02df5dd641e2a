// The program: the command line checked, every input checked, then one start-up and the command.
#include <cstdint>
#include <ctime>
#include <ostream>

#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/LocalInstants.h"
#include "tools/ToolError.h"
#include "tools/Usage.h"

#ifndef FILETIME_VERSION
#error "the build passes the project's version in FILETIME_VERSION"
#endif

namespace filetime_tool {
namespace {

const std::vector<CommandSpec> kCommands = {
    {"members", {{"--json", false}}, 0, 0, ""},
    {"get",
     {{"--utc", false},
      {"--datetime", false},
      {"--json", false},
      {"--member", true, '\0', true},
      {"--values", false}},
     1,
     SIZE_MAX,
     "at least one PATH"},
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
     "at least one PATH"},
    {"exchange", {{"--json", false}}, 2, 2, "two paths, A and B"},
    {"demo", {{"--keep", false}}, 0, 0, ""},
    {"help", {}, 0, 1, "at most one COMMAND"},
};

SessionOptions SessionOptionsOf(const ParsedCommandLine& commandLine) {
    SessionOptions options;
    if (std::optional<std::string> library = commandLine.value("--library")) {
        if (library->empty()) throw ToolError(kExitUsage, "option --library needs a path");
        options.library = *library;
    }
    options.hostVersion = kDefaultHostVersion;
    if (std::optional<std::string> version = commandLine.value("--host-version"))
        options.hostVersion = ParseHostVersion(*version);
    options.trace = commandLine.has("--trace");
    return options;
}

// The demo's steps run in this process with its options; they are shown with them, the library by the
// absolute path it was loaded from, since the steps run in the scratch folder.
DemoOptions DemoOptionsOf(const ParsedCommandLine& commandLine, const PluginSession& session) {
    DemoOptions demo;
    demo.keep = commandLine.has("--keep");
    if (commandLine.has("--library"))
        demo.echoed.insert(demo.echoed.end(), {"--library", session.libraryPath()});
    if (std::optional<std::string> version = commandLine.value("--host-version"))
        demo.echoed.insert(demo.echoed.end(), {"--host-version", *version});
    if (commandLine.has("--trace")) demo.echoed.push_back("--trace");
    return demo;
}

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
    if (input->instant) return TimeToSet{kind, input->fields, true};
    // Calendar fields in local time name the instant of their date's offset (the earlier of two).
    const std::int64_t seconds =
        utc ? SecondsOfUtcFields(input->fields) : LocalInstantsOf(input->fields).earlier;
    const std::string what = "'" + text + "'" + (utc ? "" : " (local time)");
    if (const std::string rangeProblem = InstantProblem(seconds, what); !rangeProblem.empty())
        SetUsageError(rangeProblem);
    return TimeToSet{kind, input->fields, utc};
}

SetRequest SetRequestOf(const ParsedCommandLine& commandLine, std::ostream& err) {
    struct KindOption {
        const char* option;
        TimeKind kind;
    };
    const KindOption kinds[] = {{"--modified", TimeKind::Modified},
                                {"--accessed", TimeKind::Accessed},
                                {"--created", TimeKind::Created}};
    SetRequest request;
    request.dateTime = commandLine.has("--datetime");
    request.utc = commandLine.has("--utc");
    request.quiet = commandLine.has("--quiet");
    request.json = commandLine.has("--json");
    if (request.quiet && request.json) SetUsageError("--quiet and --json cannot be given together");
    request.reference = commandLine.value("--reference").value_or("");
    if (commandLine.has("--reference") && request.reference.empty())
        SetUsageError("option --reference needs a path");
    const bool utc = commandLine.has("--utc");
    for (const KindOption& kind : kinds) {
        const std::optional<std::string> text = commandLine.value(kind.option);
        if (!text) continue;
        if (!request.reference.empty() && kind.kind != TimeKind::Created) {
            SetUsageError(std::string("--reference gives the modification and access times; ") + kind.option +
                          " cannot be given with it");
        }
        request.times.push_back(TimeOf(kind.kind, *text, utc, request.quiet, err));
    }
    if (request.times.empty() && request.reference.empty())
        SetUsageError("'set' needs --modified, --accessed, --created or --reference");
    request.operands = commandLine.operands;
    return request;
}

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
    selection.members = commandLine.values("--member");
    selection.valuesOnly = commandLine.has("--values");
    if (selection.valuesOnly && commandLine.has("--json"))
        GetUsageError("--values and --json cannot be given together");
    for (std::size_t at = 0; at < selection.members.size(); ++at) {
        if (selection.members[at].empty()) GetUsageError("option --member needs a name");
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
    static PluginSession* session = nullptr;
    if (!session) {
        session = new PluginSession(options);
        if (options.trace) session->switchTraceOn();
    }
    return *session;
}

const CommandSpec* FindCommand(const std::string& name) {
    for (const CommandSpec& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ParsedCommandLine commandLine = ParseCommandLine(arguments, kCommands);
    if (commandLine.help) {
        out << UsageText(commandLine.command ? commandLine.command->name : "");
        return kExitSuccess;
    }
    // As GNU programs do, --version answers whatever else the line holds and does not fail: where there
    // is no library to load, it says so.
    if (commandLine.version) {
        out << "filetime " << FILETIME_VERSION << '\n'
            << LibraryReport(commandLine.value("--library").value_or("")) << '\n';
        return kExitSuccess;
    }
    const SessionOptions options = SessionOptionsOf(commandLine);
    const std::string command = commandLine.command->name;

    // Everything the command line says is checked before the library is loaded, so that bad input changes
    // nothing; the paths are looked at one by one as each is done.
    if (command == "help") {
        const std::string topic = commandLine.operands.empty() ? "" : commandLine.operands.front();
        if (!topic.empty() && !FindCommand(topic))
            throw ToolError(kExitUsage, "unknown command '" + topic + "' (see filetime --help)");
        out << UsageText(topic);
    } else if (command == "members") {
        PluginSession& session = StartPlugin(options);
        RunMembers(session, commandLine.has("--json"), out);
    } else if (command == "get") {
        const GetRequest request = GetRequestOf(commandLine);
        const GetSelection selection = GetSelectionOf(commandLine);
        PluginSession& session = StartPlugin(options);
        return RunGet(session, request, out, err, selection);
    } else if (command == "set") {
        const SetRequest request = SetRequestOf(commandLine, err);
        PluginSession& session = StartPlugin(options);
        return RunSet(session, request, out, err);
    } else if (command == "exchange") {
        PluginSession& session = StartPlugin(options);
        RunExchange(session, commandLine.operands[0], commandLine.operands[1], out,
                    commandLine.has("--json"));
    } else if (command == "demo") {
        PluginSession& session = StartPlugin(options);
        return RunDemo(session, DemoOptionsOf(commandLine, session), out, err);
    }
    return kExitSuccess;
}

}  // namespace

int RunFileTime(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        return Run(arguments, out, err);
    } catch (const ToolError& error) {
        out.flush();
        err << "filetime: " << error.what() << '\n';
        return error.status();
    } catch (const std::exception& error) {
        out.flush();
        err << "filetime: internal error: " << error.what() << '\n';
        return kExitInternal;
    }
}

}  // namespace filetime_tool
