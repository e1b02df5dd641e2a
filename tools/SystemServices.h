// What the command line needs from the operating system beyond the standard library, one source file per
// platform (posix/, win32/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filetime_tool {

// The program's arguments after the program name, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The folder that holds the running program, as UTF-8; empty when the system cannot tell.
std::string ExecutableFolder();

// The offset from UTC that the local zone applies now, in seconds east.
std::int32_t LocalOffsetSecondsNow();
// The offset from UTC that the local zone applies at an instant (seconds since 1970 in UTC), in seconds east;
// 0 where the platform has none for it.
std::int32_t LocalOffsetSecondsAtInstant(std::int64_t seconds);

// Local time in this process from now on follows the zone rule (POSIX TZ form, e.g.
// "CET-1CEST,M3.5.0,M10.5.0/3"); false where a process cannot choose its zone (Windows takes it from the
// system's settings).
bool UseLocalZoneRule(const char* rule);

// What the program runs on, for notes where the platforms differ.
enum class Platform { Linux, Windows, Wine };
Platform RunningPlatform();

// Why the item at this path cannot be examined, in the system's own words ("No such file or directory",
// "Permission denied"); empty when it can. `followLink`: a symbolic link stands for what it points to.
std::string WhyNotExamined(const std::string& utf8Path, bool followLink);

// Why a setter that changed nothing could not write the time (seconds since 1970 in UTC), as far as the
// platform lets one tell.
std::string WhyTimeWasNotWritten(bool creationTime, const std::string& utf8Path, std::int64_t seconds);

// A note on a time the file system may not hold (ext4 keeps 1901 to 2446, say): it stores the nearest one
// it can. Empty when nothing is known against it.
std::string FileSystemRangeNote(std::int64_t seconds);

// What tells one file or folder from every other on the machine, whatever its name.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};
// None when the path names nothing (or cannot be examined). `followLink`: the identity of what a symbolic
// link points to, instead of the link's own.
std::optional<FileIdentity> IdentityOf(const std::string& utf8Path, bool followLink = false);

}  // namespace filetime_tool
