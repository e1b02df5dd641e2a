// The program: the command line checked, every input checked, then one start-up and the command.
#include <ostream>

#include "tools/CommandLine.h"
#include "tools/CommandTable.h"
#include "tools/Commands.h"
#include "tools/PluginSession.h"
#include "tools/ToolError.h"
#include "tools/Usage.h"

#ifndef FILETIME_VERSION
#error "the build passes the project's version in FILETIME_VERSION"
#endif

namespace filetime_tool {
namespace {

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

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ParsedCommandLine commandLine = ParseCommandLine(arguments, ToolCommands());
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
    return commandLine.command->run(commandLine, SessionOptionsOf(commandLine), out, err);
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
