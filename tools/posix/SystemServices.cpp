#include "tools/SystemServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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

std::optional<std::int64_t> UtcSecondsOf(const CalendarFields& fields) {
    std::tm wanted{};
    wanted.tm_year = fields.year - 1900;
    wanted.tm_mon = fields.month - 1;
    wanted.tm_mday = fields.day;
    wanted.tm_hour = fields.hour;
    wanted.tm_min = fields.minute;
    wanted.tm_sec = fields.second;
    std::tm normalised = wanted;
    const std::time_t seconds = timegm(&normalised);
    if (normalised.tm_year != wanted.tm_year || normalised.tm_mon != wanted.tm_mon ||
        normalised.tm_mday != wanted.tm_mday || normalised.tm_hour != wanted.tm_hour ||
        normalised.tm_min != wanted.tm_min || normalised.tm_sec != wanted.tm_sec) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds);
}

std::int32_t LocalOffsetSecondsNow() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::string PathProblemForPlugin(const std::string& utf8Path) {
    // The stand-in for the Windows services reads every backslash as a folder separator.
    if (utf8Path.find('\\') != std::string::npos)
        return "a backslash in a name reads as a folder separator to the plugin";
    return {};
}

std::string WhyTimeWasNotWritten(bool creationTime, const std::string& utf8Path) {
    if (creationTime) return "Linux cannot set the creation time of a file or folder";
    struct stat entry {};
    if (stat(utf8Path.c_str(), &entry) == 0 && (entry.st_mode & 0222) == 0) return "the item is read-only";
    if (access(utf8Path.c_str(), W_OK) != 0) return "the item is not writable by this user";
    return "the setter could not write it";
}

std::optional<FileIdentity> IdentityOf(const std::string& utf8Path) {
    struct stat entry {};
    if (lstat(utf8Path.c_str(), &entry) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino)};
}

}  // namespace filetime_tool
