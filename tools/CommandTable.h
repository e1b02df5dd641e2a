// The commands of filetime, one row each (name, options, operands, run function, help): the parser checks
// a command line against it, the program runs a command through it, and the help lists it.
#pragma once

#include <string>
#include <vector>

#include "tools/CommandLine.h"

namespace filetime_tool {

const std::vector<CommandEntry>& ToolCommands();
// The row of the command of that name; null for none.
const CommandEntry* FindToolCommand(const std::string& name);

}  // namespace filetime_tool
