// A file's times as the system keeps them, read and set around the Windows services under test (POSIX only).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

struct SystemTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const SystemTime& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
    bool operator!=(const SystemTime& other) const { return !(*this == other); }
    // 100-nanosecond ticks since 1601, as the Windows services count them.
    std::uint64_t Ticks() const {
        return static_cast<std::uint64_t>(seconds + 11644473600) * 10000000 + nanoseconds / 100;
    }
};

inline std::ostream& operator<<(std::ostream& out, const SystemTime& time) {
    return out << time.seconds << "." << time.nanoseconds;
}

// Modification times on either side of a file's status change, made a moment ago: for the creation time a
// file system without birth times reports, the earlier of the two.
struct ModificationAroundChange {
    const char* name;
    SystemTime modification;
    bool changeFirst;  // the status change comes before the modification
};
inline constexpr ModificationAroundChange kModificationsAroundChange[] = {
    {"modified in the future", {4102444800, 123456700}, true},
    {"modified in the past", {1510000000, 222222200}, false},
};

struct SystemFileTimes {
    SystemTime access;
    SystemTime modification;
    SystemTime change;
    SystemTime birth;
    bool hasBirth = false;
};

inline SystemTime SystemTimeOf(const struct statx_timestamp& stamp) {
    return SystemTime{stamp.tv_sec, stamp.tv_nsec};
}

inline SystemFileTimes SystemFileTimesOf(const std::string& path) {
    struct statx entry;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &entry) != 0)
        throw std::runtime_error("statx failed for " + path);
    SystemFileTimes times;
    times.access = SystemTimeOf(entry.stx_atime);
    times.modification = SystemTimeOf(entry.stx_mtime);
    times.change = SystemTimeOf(entry.stx_ctime);
    times.hasBirth = (entry.stx_mask & STATX_BTIME) != 0;
    if (times.hasBirth) times.birth = SystemTimeOf(entry.stx_btime);
    return times;
}

// What the file search reports as creation time: the birth time, or else the earlier of change and write.
inline SystemTime ExpectedCreationTime(const SystemFileTimes& times) {
    if (times.hasBirth) return times.birth;
    const bool changeFirst = times.change.seconds < times.modification.seconds ||
                             (times.change.seconds == times.modification.seconds &&
                              times.change.nanoseconds < times.modification.nanoseconds);
    return changeFirst ? times.change : times.modification;
}

inline void SetSystemTimes(const std::string& path, SystemTime access, SystemTime modification) {
    const struct timespec times[2] = {
        {static_cast<time_t>(access.seconds), static_cast<long>(access.nanoseconds)},
        {static_cast<time_t>(modification.seconds), static_cast<long>(modification.nanoseconds)}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed for " + path);
}
