#include "tools/Paths.h"

#include <filesystem>
#include <system_error>

#include "standin/StandInHost.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {

namespace {

[[noreturn]] void PathFailed(const std::string& operand, const std::string& why) {
    throw ToolError(kExitFailed, operand + ": " + why);
}

}  // namespace

std::string ExistingItemPath(const std::string& operand, bool followLink) {
    if (operand.empty()) PathFailed("''", "an empty path names nothing");
    // The host hands the plugin its paths as UTF-8 text; bytes that are not UTF-8 would not reach it intact.
    if (!standin::ConvertText(operand, standin::kEncodingUTF8, standin::kEncodingUTF16))
        PathFailed(operand, "the path is not UTF-8 text");
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(operand), error);
    if (error) PathFailed(operand, "cannot make an absolute path of it: " + error.message());
    path = path.lexically_normal().make_preferred();
    if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    // On Linux the absolute path begins with '/', which the plugin takes as the system's own path as it
    // stands: a backslash in it is a character of a name there, as for the system.
    const std::string absolute = path.u8string();
    if (const std::string why = WhyNotExamined(absolute, followLink); !why.empty()) PathFailed(operand, why);
    return absolute;
}

}  // namespace filetime_tool
