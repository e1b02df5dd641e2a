#include "tools/SystemServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace filetime_tool {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    // The system hands out bytes; paths in them are taken as UTF-8, as the plugin's stand-in reads them.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::int32_t LocalOffsetSecondsNow() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::int32_t LocalOffsetSecondsAtInstant(std::int64_t seconds) {
    tzset();
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&instant, &local)) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

bool UseLocalZoneRule(const char* rule) {
    if (setenv("TZ", rule, 1) != 0) return false;
    tzset();
    return true;
}

Platform RunningPlatform() {
    return Platform::Linux;
}

std::string WhyNotExamined(const std::string& utf8Path, bool followLink) {
    struct stat entry {};
    const int result = followLink ? stat(utf8Path.c_str(), &entry) : lstat(utf8Path.c_str(), &entry);
    return result == 0 ? std::string() : std::strerror(errno);
}

std::string WhyTimeWasNotWritten(bool creationTime, const std::string& utf8Path, std::int64_t seconds) {
    if (creationTime) return "Linux cannot set the creation time of a file or folder";
    struct stat entry {};
    if (stat(utf8Path.c_str(), &entry) != 0) return std::strerror(errno);
    // The plugin refuses an item without write permission, as Windows refuses a read-only file.
    if ((entry.st_mode & 0222) == 0) return "the item is read-only";
    if (access(utf8Path.c_str(), W_OK) != 0) return std::strerror(errno);
    // Writing the item is not enough: only its owner (or a privileged user) may set its times.
    if (geteuid() != 0 && geteuid() != entry.st_uid)
        return std::string(std::strerror(EPERM)) + " (only the owner of an item may set its times)";
    const std::string range = FileSystemRangeNote(seconds);
    return range.empty() ? "the setter could not write it" : "the setter could not write it; " + range;
}

std::string FileSystemRangeNote(std::int64_t seconds) {
    // The narrowest range common Linux file systems keep: ext4 (and XFS without bigtime) from 1901-12-13
    // 20:45:52 to 2446-05-10 22:38:55 UTC; beyond it the system stores the nearest time it can.
    constexpr std::int64_t kFirst = -2'147'483'648;
    constexpr std::int64_t kLast = 15'032'385'535;
    if (seconds >= kFirst && seconds <= kLast) return {};
    return "the file system may not hold a time this far from 1970 (ext4 keeps 1901-12-13 to 2446-05-10)";
}

std::optional<FileIdentity> IdentityOf(const std::string& utf8Path, bool followLink) {
    struct stat entry {};
    const int result = followLink ? stat(utf8Path.c_str(), &entry) : lstat(utf8Path.c_str(), &entry);
    if (result != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino)};
}

}  // namespace filetime_tool
