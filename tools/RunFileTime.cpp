// The program: the command line checked, every input checked, then one start-up and the command.
#include <cstdint>
#include <ostream>

#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/Paths.h"
#include "tools/ToolError.h"
#include "tools/Usage.h"

namespace filetime_tool {
namespace {

const std::vector<CommandSpec> kCommands = {
    {"members", {{"--json", false}}, 0, 0, ""},
    {"get", {{"--utc", false}, {"--datetime", false}, {"--json", false}}, 1, SIZE_MAX, "at least one PATH"},
    {"set",
     {{"--modified", true},
      {"--accessed", true},
      {"--created", true},
      {"--utc", false},
      {"--datetime", false}},
     1,
     1,
     "a PATH"},
    {"exchange", {}, 2, 2, "two paths, A and B"},
    {"demo", {{"--keep", false}}, 0, 0, ""},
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

SetRequest SetRequestOf(const ParsedCommandLine& commandLine) {
    struct KindOption {
        const char* option;
        TimeKind kind;
    };
    const KindOption kinds[] = {{"--modified", TimeKind::Modified},
                                {"--accessed", TimeKind::Accessed},
                                {"--created", TimeKind::Created}};
    SetRequest request;
    const KindOption* chosen = nullptr;
    for (const KindOption& kind : kinds) {
        if (!commandLine.has(kind.option)) continue;
        if (chosen) {
            throw ToolError(kExitUsage, std::string("set one time at a time: ") + chosen->option + " and " +
                                            kind.option + " were both given (see filetime set --help)");
        }
        chosen = &kind;
    }
    if (!chosen) {
        throw ToolError(
            kExitUsage,
            "'set' needs --modified, --accessed or --created with a date (see filetime set --help)");
    }
    request.kind = chosen->kind;
    std::string problem;
    const std::optional<CalendarFields> value = ParseDateText(*commandLine.value(chosen->option), problem);
    if (!value) throw ToolError(kExitUsage, problem + " (see filetime set --help)");
    request.value = *value;
    request.utc = commandLine.has("--utc");
    request.dateTime = commandLine.has("--datetime");
    request.path = ExistingItemPath(commandLine.operands.front());
    return request;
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

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ParsedCommandLine commandLine = ParseCommandLine(arguments, kCommands);
    if (commandLine.help) {
        out << UsageText(commandLine.command ? commandLine.command->name : "");
        return kExitSuccess;
    }
    const SessionOptions options = SessionOptionsOf(commandLine);
    const std::string command = commandLine.command->name;

    // Everything the command line says is checked before the library is loaded, so that bad input changes
    // nothing.
    if (command == "members") {
        PluginSession& session = StartPlugin(options);
        RunMembers(session, commandLine.has("--json"), out);
    } else if (command == "get") {
        GetRequest request;
        for (const std::string& operand : commandLine.operands)
            request.paths.push_back(ExistingItemPath(operand));
        request.utc = commandLine.has("--utc");
        request.dateTime = commandLine.has("--datetime");
        request.json = commandLine.has("--json");
        PluginSession& session = StartPlugin(options);
        RunGet(session, request, out);
    } else if (command == "set") {
        const SetRequest request = SetRequestOf(commandLine);
        PluginSession& session = StartPlugin(options);
        RunSet(session, request, out);
    } else if (command == "exchange") {
        const std::string first = ExistingItemPath(commandLine.operands[0]);
        const std::string second = ExistingItemPath(commandLine.operands[1]);
        PluginSession& session = StartPlugin(options);
        RunExchange(session, first, second, out);
    } else if (command == "demo") {
        PluginSession& session = StartPlugin(options);
        return RunDemo(session, commandLine.has("--keep"), out, err);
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
