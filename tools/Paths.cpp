#include "tools/Paths.h"

#include <filesystem>
#include <system_error>

#include "standin/StandInHost.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {

std::string ExistingItemPath(const std::string& operand) {
    if (operand.empty()) throw ToolError(kExitUsage, "an empty path names nothing");
    // The host hands the plugin its paths as UTF-8 text; bytes that are not UTF-8 would not reach it intact.
    if (!standin::ConvertText(operand, standin::kEncodingUTF8, standin::kEncodingUTF16)) {
        throw ToolError(kExitUsage, "the path is not UTF-8 text: " + operand);
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(operand), error);
    if (error)
        throw ToolError(kExitFailed, "cannot make an absolute path of " + operand + ": " + error.message());
    path = path.lexically_normal().make_preferred();
    if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    const std::string absolute = path.u8string();
    if (const std::string problem = PathProblemForPlugin(absolute); !problem.empty())
        throw ToolError(kExitUsage, "cannot pass " + operand + " to the plugin: " + problem);
    if (!IdentityOf(absolute)) throw ToolError(kExitFailed, "no such file or folder: " + operand);
    return absolute;
}

}  // namespace filetime_tool
