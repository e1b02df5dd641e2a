// What the command line needs from the operating system beyond the standard library, one source file per
// platform (posix/, win32/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/DateText.h"

namespace filetime_tool {

// The program's arguments after the program name, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The folder that holds the running program, as UTF-8; empty when the system cannot tell.
std::string ExecutableFolder();

// Seconds since 1970-01-01 00:00:00 UTC of the fields read as UTC; none when they do not name a real date
// and time.
std::optional<std::int64_t> UtcSecondsOf(const CalendarFields& fields);

// The offset from UTC that the local zone applies now, in seconds east.
std::int32_t LocalOffsetSecondsNow();

// Why the plugin would not reach the item at this path as named; empty when it would.
std::string PathProblemForPlugin(const std::string& utf8Path);

// Why a setter that changed nothing could not write the time, as far as the platform lets one tell.
std::string WhyTimeWasNotWritten(bool creationTime, const std::string& utf8Path);

// What tells one file or folder from every other on the machine, whatever its name.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};
// None when the path names nothing (or cannot be examined).
std::optional<FileIdentity> IdentityOf(const std::string& utf8Path);

}  // namespace filetime_tool
