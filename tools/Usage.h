// The help texts, for filetime --help and filetime COMMAND --help.
#pragma once

#include <string>

namespace filetime_tool {

// The text for one command ("get", ...); for an empty name, the overview.
std::string UsageText(const std::string& command);

}  // namespace filetime_tool
