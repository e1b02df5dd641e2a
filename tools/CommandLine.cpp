#include "tools/CommandLine.h"

#include <cctype>
#include <cstdlib>

#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
    for (const OptionSpec& option : options) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::string SeeHelp(const CommandSpec* command) {
    return command ? std::string(" (see filetime ") + command->name + " --help)" : " (see filetime --help)";
}

[[noreturn]] void UsageError(const std::string& message, const CommandSpec* command) {
    throw ToolError(kExitUsage, message + SeeHelp(command));
}

}  // namespace

const std::vector<OptionSpec> kGlobalOptions = {
    {"--library", true}, {"--host-version", true}, {"--trace", false},
    {"--help", false},   {"--version", false},
};

std::optional<std::string> ParsedCommandLine::value(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
}

namespace {

bool AsksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

void Parse(const std::vector<std::string>& arguments, const std::vector<CommandSpec>& commands,
           ParsedCommandLine& parsed) {
    // One pass from the left: before the command only the global options, after it the command's too.
    bool optionsEnded = false;
    bool commandSeen = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (commandSeen) {
                parsed.operands.push_back(argument);
                continue;
            }
            commandSeen = true;
            for (const CommandSpec& command : commands) {
                if (argument == command.name) parsed.command = &command;
            }
            if (!parsed.command) UsageError("unknown command '" + argument + "'", nullptr);
            continue;
        }

        std::string name = argument == "-h" ? "--help" : argument;
        std::optional<std::string> inlineValue;
        const std::size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        const OptionSpec* option = FindOption(kGlobalOptions, name);
        if (!option && parsed.command) option = FindOption(parsed.command->options, name);
        if (!option) {
            UsageError("unknown option '" + name + "'" +
                           (parsed.command ? std::string(" for '") + parsed.command->name + "'" : ""),
                       parsed.command);
        }
        std::string value;
        if (option->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (at + 1 < arguments.size()) {
                value = arguments[++at];
            } else {
                UsageError("option " + name + " needs a value", parsed.command);
            }
        } else if (inlineValue) {
            UsageError("option " + name + " takes no value", parsed.command);
        }
        if (name == "--help") {
            parsed.help = true;
            continue;
        }
        if (name == "--version") {
            parsed.version = true;
            continue;
        }
        if (!parsed.options.emplace(name, value).second)
            UsageError("option " + name + " is given twice", parsed.command);
    }
    if (parsed.help || parsed.version) return;
    if (!parsed.command) UsageError("no command given", nullptr);

    const CommandSpec& command = *parsed.command;
    if (parsed.operands.size() < command.minOperands) {
        UsageError(std::string("'") + command.name + "' needs " + command.operandNames, &command);
    }
    if (parsed.operands.size() > command.maxOperands) {
        UsageError(std::string("unexpected argument '") + parsed.operands[command.maxOperands] + "' for '" +
                       command.name + "'",
                   &command);
    }
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandSpec>& commands) {
    ParsedCommandLine parsed;
    try {
        Parse(arguments, commands, parsed);
    } catch (const ToolError&) {
        // Asked for help, the reader gets it, whatever else the line holds (as far as the command is known).
        if (!AsksForHelp(arguments)) throw;
        parsed.help = true;
    }
    return parsed;
}

std::optional<double> ParseHostVersion(const std::string& text) {
    if (text == "none") return std::nullopt;
    constexpr std::size_t kMostYearDigits = 4;
    constexpr std::size_t kReleaseDigits = 2;
    std::size_t at = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t yearDigits = at;
    std::size_t releaseDigits = 0;
    bool point = at < text.size() && text[at] == '.';
    if (point) {
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
            ++releaseDigits;
    }
    const bool digitsOnly = at == text.size();
    if (digitsOnly && yearDigits >= 1 && yearDigits <= kMostYearDigits &&
        (!point || releaseDigits == kReleaseDigits)) {
        return std::strtod(text.c_str(), nullptr);
    }
    std::string hint =
        "a version as hosts report it: the year and two digits for the release, as in 2019.02, "
        "the year alone, as in 2011, or none";
    if (digitsOnly && point && releaseDigits == 1 && yearDigits >= 1 && yearDigits <= kMostYearDigits) {
        const std::string year = text.substr(0, yearDigits);
        const std::string release = text.substr(yearDigits + 1);
        hint = "the release takes two digits: " + year + ".0" + release + " or " + year + "." + release + "0";
    }
    throw ToolError(kExitUsage, "not a host version: '" + text + "' (" + hint + ")");
}

}  // namespace filetime_tool
