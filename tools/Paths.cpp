#include "tools/Paths.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "standin/StandInHost.h"
#include "tools/SystemServices.h"
#include "tools/ToolError.h"

namespace filetime_tool {

namespace {

[[noreturn]] void PathFailed(const std::string& operand, const std::string& why) {
    throw ToolError(kExitFailed, operand + ": " + why);
}

bool IsAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// An absolute path already in the form the steps below give it, on a system whose separator is '/': no
// empty, "." or ".." name, no separator at the end. Most paths given are, and are taken as they are.
bool IsNormalAbsolute(const std::string& path) {
    if (std::filesystem::path::preferred_separator != '/' || path.empty() || path[0] != '/') return false;
    if (path.size() == 1) return true;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view name(path.data() + start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string ItemPathOf(const std::string& operand) {
    if (operand.empty()) PathFailed("''", "an empty path names nothing");
    // The host hands the plugin its paths as UTF-8 text; bytes that are not UTF-8 would not reach it intact.
    if (!IsAscii(operand) && !standin::ConvertText(operand, standin::kEncodingUTF8, standin::kEncodingUTF16))
        PathFailed(operand, "the path is not UTF-8 text");
    std::string absolute = operand;
    if (!IsNormalAbsolute(operand)) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(operand), error);
        if (error) PathFailed(operand, "cannot make an absolute path of it: " + error.message());
        path = path.lexically_normal().make_preferred();
        if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
        absolute = path.u8string();
    }
    // On Linux the absolute path begins with '/', which the plugin takes as the system's own path as it
    // stands: a backslash in it is a character of a name there, as for the system.
    return absolute;
}

void ExamineItemPath(const std::string& operand, const std::string& absolute, bool followLink) {
    if (const std::string why = WhyNotExamined(absolute, followLink); !why.empty()) PathFailed(operand, why);
}

std::string ExistingItemPath(const std::string& operand, bool followLink) {
    std::string absolute = ItemPathOf(operand);
    ExamineItemPath(operand, absolute, followLink);
    return absolute;
}

}  // namespace filetime_tool
