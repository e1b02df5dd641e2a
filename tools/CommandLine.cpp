/*
 * Reads an argument list in two passes, since an option may come before the command it belongs to.
 * The first pass knows the options of every command and finds which argument is the command; the
 * second goes through the arguments again with that command's options alone and sorts them into
 * operands and option values. Both passes cut arguments up with OptionWords, so they agree on what
 * is a value. The first problem throws a ToolError, which ParseCommandLine turns into a help
 * request when the line asks for help. Host versions are converted between text and number
 * separately.
 */
#include "tools/CommandLine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

std::string SeeHelp(const CommandEntry* command) {
    return command ? std::string(" (see filetime ") + command->name + " --help)" : " (see filetime --help)";
}

[[noreturn]] void UsageError(const std::string& message, const CommandEntry* command) {
    throw ToolError(kExitUsage, message + SeeHelp(command));
}

// The options that may stand on a line: the global ones and those of the command (of every command while the
// command is not known).
class OptionSet {
  public:
    // Keeps the address, not a copy: the list must outlive the set.
    void add(const std::vector<OptionRule>& options) { lists_.push_back(&options); }
    // The first match in the order added wins. With every command's options in the set, --json is
    // found in whichever command comes first, so commands that share a name must agree on whether
    // it takes a value; otherwise CommandPosition would skip the wrong arguments.
    const OptionRule* byName(const std::string& name) const {
        for (const std::vector<OptionRule>* list : lists_) {
            for (const OptionRule& option : *list) {
                if (name == option.name) return &option;
            }
        }
        return nullptr;
    }
    const OptionRule* byShortName(char shortName) const {
        for (const std::vector<OptionRule>* list : lists_) {
            for (const OptionRule& option : *list) {
                // '\0' marks a rule without a short name; without the first test a null character
                // in an argument would match such a rule.
                if (option.shortName != '\0' && option.shortName == shortName) return &option;
            }
        }
        return nullptr;
    }

  private:
    std::vector<const std::vector<OptionRule>*> lists_;
};

// One option of an argument: "--utc", "--library=PATH", or one letter of "-hV" or "-rFILE".
struct OptionWord {
    const OptionRule* option = nullptr;  // null: not an option of the set
    std::string shown;                   // as the messages name it: "--utc", "-r"
    std::optional<std::string> joinedValue;
};

bool IsOption(const std::string& argument) {
    // A lone "-" and the empty string count as operands.
    return argument.size() > 1 && argument[0] == '-';
}

// Expects an argument that IsOption accepts and then returns at least one word, which
// CommandPosition relies on when it takes the last. With -r in the set, "-hrFILE" gives -h, then
// -r with the value FILE.
std::vector<OptionWord> OptionWords(const std::string& argument, const OptionSet& set) {
    if (argument.compare(0, 2, "--") == 0) {
        OptionWord word;
        word.shown = argument;
        // The first '=' divides, so "--library=a=b" has the value a=b. "--library=" has an empty
        // value that is still present, so the next argument is not taken for it.
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            word.joinedValue = argument.substr(equals + 1);
            word.shown.resize(equals);
        }
        word.option = set.byName(word.shown);
        return {word};
    }
    std::vector<OptionWord> words;
    for (std::size_t at = 1; at < argument.size(); ++at) {
        OptionWord word;
        word.shown = std::string("-") + argument[at];
        word.option = set.byShortName(argument[at]);
        // What follows the letter of an option with a value is the value; an unknown letter ends the group.
        const bool restIsValue = !word.option || word.option->takesValue;
        if (restIsValue && at + 1 < argument.size()) word.joinedValue = argument.substr(at + 1);
        words.push_back(word);
        if (restIsValue) break;
    }
    return words;
}

// Where the command stands: the first argument that is neither an option nor an option's value; none when
// there is no such argument.
std::optional<std::size_t> CommandPosition(const std::vector<std::string>& arguments,
                                           const OptionSet& every) {
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !IsOption(argument)) return at;
        const std::vector<OptionWord> words = OptionWords(argument, every);
        const OptionWord& last = words.back();
        // Steps over a value that stands as its own argument: in "--library x.dll get a", at goes
        // from 0 past 1 to 2, which is get. An unknown option is taken to have no value. Only the
        // last word matters, since a letter that takes a value ends its group.
        if (last.option && last.option->takesValue && !last.joinedValue) ++at;
    }
    return std::nullopt;
}

bool AsksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

// Fills parsed step by step. What was stored before a throw stays there, and ParseCommandLine uses
// it: for "get --bogus --help" the command is already known to be get.
void Parse(const std::vector<std::string>& arguments, const std::vector<CommandEntry>& commands,
           ParsedCommandLine& parsed) {
    OptionSet every;
    every.add(kGlobalOptions);
    for (const CommandEntry& command : commands) every.add(command.options);
    const std::optional<std::size_t> commandAt = CommandPosition(arguments, every);
    if (commandAt) {
        for (const CommandEntry& command : commands) {
            if (arguments[*commandAt] == command.name) parsed.command = &command;
        }
        if (!parsed.command) UsageError("unknown command '" + arguments[*commandAt] + "'", nullptr);
    }
    // Without a command, an option of any command is let through, so that the message says what is missing.
    OptionSet allowed;
    allowed.add(kGlobalOptions);
    // From here an option of another command is unknown: "--member X set P" finds set in the first
    // pass and is then refused for 'set'.
    if (parsed.command) allowed.add(parsed.command->options);
    const OptionSet& lookup = parsed.command ? allowed : every;

    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // Skipped by position, not by text, so in "get get" the second one is an operand.
        if (commandAt && at == *commandAt) continue;
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !IsOption(argument)) {
            parsed.operands.push_back(argument);
            continue;
        }
        for (const OptionWord& word : OptionWords(argument, lookup)) {
            if (!word.option) {
                UsageError("unknown option '" + word.shown + "'" +
                               (parsed.command ? std::string(" for '") + parsed.command->name + "'" : ""),
                           parsed.command);
            }
            std::string value;
            if (word.option->takesValue) {
                if (word.joinedValue) {
                    value = *word.joinedValue;
                } else if (at + 1 < arguments.size()) {
                    // The next argument is the value whatever it looks like, even with a dash in
                    // front; moving at keeps the loop from reading it again.
                    value = arguments[++at];
                } else {
                    UsageError("option " + word.shown + " needs a value", parsed.command);
                }
            } else if (word.joinedValue) {
                UsageError("option " + word.shown + " takes no value", parsed.command);
            }
            // The long name is the key, so -r and --reference count as the same option.
            const std::string name = word.option->name;
            if (name == "--help") {
                parsed.help = true;
            } else if (name == "--version") {
                parsed.version = true;
            } else {
                std::vector<std::string>& values = parsed.options[name];
                if (!values.empty() && !word.option->repeatable)
                    UsageError("option " + name + " is given twice", parsed.command);
                // A switch stores "", which makes has() true and lets the check above refuse a
                // second --utc.
                values.push_back(value);
            }
        }
    }
    // Has to come before the checks below: --version needs no command, and "get --help" needs no
    // path.
    if (parsed.help || parsed.version) return;
    if (!parsed.command) UsageError("no command given", nullptr);

    const CommandEntry& command = *parsed.command;
    if (parsed.operands.size() < command.minOperands) {
        UsageError(std::string("'") + command.name + "' needs " + command.operandNames, &command);
    }
    if (parsed.operands.size() > command.maxOperands) {
        // The index maxOperands is the first operand too many: "exchange A B C" has a maximum of 2
        // and names C.
        UsageError(std::string("unexpected argument '") + parsed.operands[command.maxOperands] + "' for '" +
                       command.name + "'",
                   &command);
    }
}

}  // namespace

// Parse picks out --help and --version by these names and sets flags for them; the other three go
// into the options map.
const std::vector<OptionRule> kGlobalOptions = {
    {"--library", true},    {"--host-version", true},  {"--trace", false},
    {"--help", false, 'h'}, {"--version", false, 'V'},
};

std::optional<std::string> ParsedCommandLine::value(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedCommandLine::values(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::vector<std::string>() : found->second;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandEntry>& commands) {
    // Declared outside the try, so that the command found before an error survives it. Operands
    // and options may then be incomplete: look at help before using them.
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
    // False when the scan stopped early, as at the b of "2019.02b". "2019." passes this test but
    // is refused below, having a point and no release digits.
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
        // Starts after the point: for "2019.2", yearDigits is 4 and the text from 5 on is "2", so
        // the hint offers 2019.02 and 2019.20.
        const std::string release = text.substr(yearDigits + 1);
        hint = "the release takes two digits: " + year + ".0" + release + " or " + year + "." + release + "0";
    }
    throw ToolError(kExitUsage, "not a host version: '" + text + "' (" + hint + ")");
}

std::string HostVersionText(double version) {
    char text[32];
    // A whole number survives the trip through an integer: 2011 prints as "2011", while 2019.2
    // prints as "2019.20".
    const bool yearAlone = static_cast<double>(static_cast<long long>(version)) == version;
    std::snprintf(text, sizeof text, yearAlone ? "%.0f" : "%.2f", version);
    return text;
}

}  // namespace filetime_tool
