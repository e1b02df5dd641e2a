// The help texts, for filetime --help and filetime COMMAND --help.
#pragma once

#include <string>

namespace filetime_tool {

// The text for one command ("get", ...), followed by the options of every command and the exit status; for
// an empty name, the overview of the commands in the table.
std::string UsageText(const std::string& command);

// Each command's own help text, as its row in the table names it.
std::string MembersUsage();
std::string GetUsage();
std::string SetUsage();
std::string ExchangeUsage();
std::string DemoUsage();
std::string HelpUsage();

}  // namespace filetime_tool
