// The paths a command is given, checked one by one before the plugin is asked about them.
#pragma once

#include <string>

namespace filetime_tool {

// The operand as the absolute path a FolderItem holds (UTF-8, the platform's separators, no trailing
// separator). ToolError (failed), "OPERAND: why", when the path cannot reach the plugin intact or nothing
// can be examined there (the system's reason: "No such file or directory", "Permission denied", ...).
// `followLink`: a symbolic link stands for what it points to, as for the getters and setters; the names
// themselves, as for an exchange, otherwise.
std::string ExistingItemPath(const std::string& operand, bool followLink);

// The two steps of ExistingItemPath, for a command that asks the system about a path only where the plugin's
// answers leave it open. ItemPathOf: the absolute path, or ToolError (failed) when it cannot reach the
// plugin intact; nothing is asked of the file system but the current folder. ExamineItemPath: ToolError
// (failed), "OPERAND: why", when nothing can be examined at that absolute path.
std::string ItemPathOf(const std::string& operand);
void ExamineItemPath(const std::string& operand, const std::string& absolute, bool followLink);

}  // namespace filetime_tool
