// The paths a command is given, checked before anything is loaded or changed.
#pragma once

#include <string>

namespace filetime_tool {

// The operand as the absolute path a FolderItem holds (UTF-8, the platform's separators, no trailing
// separator). ToolError: usage when the text is not UTF-8; failed when nothing is there.
std::string ExistingItemPath(const std::string& operand);

}  // namespace filetime_tool
