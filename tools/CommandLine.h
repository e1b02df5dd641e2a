// The command line taken apart: the command, its operands and its options, checked against what the
// command accepts. Options, the global ones and the command's own, may stand before or after the command;
// "--" ends the options; a long option takes its value as the next argument or after "=" (--library=PATH),
// a short one as the next argument or joined to it (-r FILE, -rFILE), and short switches may be grouped.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace filetime_tool {

struct ParsedCommandLine;
struct SessionOptions;

struct OptionRule {
    const char* name;  // "--utc"
    bool takesValue;
    char shortName = '\0';    // 'r' for -r; none when '\0'
    bool repeatable = false;  // may be given more than once, each value kept in order
};

// A command as the tool's table lists it (tools/CommandTable.h): what the parser checks, what runs it and
// what its help says.
struct CommandEntry {
    const char* name;
    std::vector<OptionRule> options;  // beside the global ones
    std::size_t minOperands;
    std::size_t maxOperands;
    const char* operandNames;  // for the messages: "PATH..."
    // Runs the command once the line is parsed, with the session options it gives; the status to exit with.
    int (*run)(const ParsedCommandLine& commandLine, const SessionOptions& options, std::ostream& out,
               std::ostream& err);
    std::string (*usage)();  // the command's help text, before the options of every command
    const char* overview;    // its lines in the overview's list of commands
};

// Accepted by every command: --library PATH, --host-version V, --trace, --help (-h), --version (-V).
extern const std::vector<OptionRule> kGlobalOptions;

struct ParsedCommandLine {
    const CommandEntry* command = nullptr;  // null: none given
    std::vector<std::string> operands;
    std::map<std::string, std::vector<std::string>> options;  // long name to its values ("" for a switch)
    bool help = false;
    bool version = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    // The value of an option that is given once at most.
    std::optional<std::string> value(const std::string& name) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> values(const std::string& name) const;
};

// Throws ToolError (usage) for an unknown command or option, a missing or unwanted value, an option given
// twice that is not repeatable, or the wrong number of operands (not checked with --help or --version).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandEntry>& commands);

// --host-version: a version as hosts report it, the year and two digits for the release ("2019.02") or
// the year alone ("2011"), or "none" (the host reports no version). ToolError (usage) with a hint
// otherwise: "2019.2" could mean 2019.02 or 2019.20.
std::optional<double> ParseHostVersion(const std::string& text);

// A version as hosts report it, what ParseHostVersion reads: "2020.02", "2011".
std::string HostVersionText(double version);

}  // namespace filetime_tool
