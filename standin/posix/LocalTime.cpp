// The offset of local calendar fields, worked out from the zone's offsets at instants (localtime_r) instead
// of mktime, whose answer in a repeated or skipped hour depends on what it was asked before.
#include "../LocalTime.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace standin {
namespace {

constexpr std::time_t kSecondsPerDay = 86'400;

// --- The C library's zone, brought up to date with TZ ----------------------------------------------------
// A copy of the POSIX stand-in's RefreshLocalZone (src/platform/posix/LocalZone.cpp), on purpose: the stand-in
// host includes nothing of src/, as a host built apart from the plugin would not, and src/ includes only its
// own layer folders, so no file lies below both for them to share. A change here belongs there too.

// What tzset leaves visible of the zone it read; a tzset by another caller to another zone changes it.
struct VisibleZone {
    const char* standardName = nullptr;
    const char* summerName = nullptr;
    long secondsWest = 0;
    int hasSummerTime = 0;

    bool operator==(const VisibleZone& other) const {
        return standardName == other.standardName && summerName == other.summerName &&
               secondsWest == other.secondsWest && hasSummerTime == other.hasSummerTime;
    }
};

VisibleZone HeldZone() {
    return VisibleZone{tzname[0], tzname[1], timezone, daylight};
}

std::mutex systemZoneLock;
// The last tzset here was made with TZ unset and left systemZone; cleared by any call with TZ set.
std::atomic<bool> systemZoneRead{false};
VisibleZone systemZone;

// tzset unless it can have nothing to do. With TZ set the C library compares the text with the one it read
// last, which is cheap; with TZ unset it looks at /etc/localtime with a system call each time, so that is
// done again only when TZ was set at the last call or the zone held is no longer the one read then.
void RefreshLocalZone() {
    if (std::getenv("TZ")) {
        tzset();
        systemZoneRead.store(false, std::memory_order_relaxed);
        return;
    }
    const std::lock_guard<std::mutex> lock(systemZoneLock);
    if (systemZoneRead.load(std::memory_order_relaxed) && HeldZone() == systemZone) return;
    tzset();
    systemZone = HeldZone();
    systemZoneRead.store(true, std::memory_order_relaxed);
}

// --- Offsets ---------------------------------------------------------------------------------------------

// Seconds east of UTC in force at an instant.
std::optional<long> OffsetAt(std::time_t instant) {
    std::tm fields{};
    if (!localtime_r(&instant, &fields)) return std::nullopt;
    return fields.tm_gmtoff;
}

// Whether `offset` gives the local time `local` (the fields counted as if UTC): whether the instant
// local - offset has that offset. offsetThere is the one it has.
bool Gives(std::time_t local, long offset, std::optional<long>& offsetThere) {
    offsetThere = OffsetAt(local - offset);
    return offsetThere == offset;
}

// The local time `local` read with the offsets of the zone: the one offset that gives it; in a repeated hour
// the earlier instant's (the offset in force before the change); in a skipped hour the offset in force
// before the change. One change at most lies within a day of nearly every local time, so that the offsets a
// day before and a day after are the candidates; what is left is two changes close together.
std::optional<long> OffsetOfLocal(std::time_t local) {
    const std::optional<long> before = OffsetAt(local - kSecondsPerDay);
    const std::optional<long> after = OffsetAt(local + kSecondsPerDay);
    if (!before || !after) return std::nullopt;
    std::optional<long> atBefore;
    const bool beforeGives = Gives(local, *before, atBefore);
    if (*after != *before) {
        std::optional<long> atAfter;
        const bool afterGives = Gives(local, *after, atAfter);
        // Both: a repeated hour; the larger offset is the earlier instant.
        if (beforeGives && afterGives) return *before > *after ? *before : *after;
        if (afterGives) return after;
    }
    if (beforeGives) return before;
    // No offset of a day around gives it: skipped, or a change lies between the candidate and the local
    // time. The offset found there is tried in turn; when it does not give the local time either, the two
    // point at each other across a change that skipped it, the smaller being the one before (the clock went
    // forward).
    if (!atBefore) return std::nullopt;
    std::optional<long> atFound;
    if (Gives(local, *atBefore, atFound)) return atBefore;
    if (!atFound) return std::nullopt;
    return *atBefore < *atFound ? *atBefore : *atFound;
}

}  // namespace

std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second) {
    RefreshLocalZone();  // TZ as it is now, not as it was when the process started
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_wday = -1;  // set by timegm when it succeeds; -1 is also a valid result
    const std::time_t local = timegm(&fields);
    if (fields.tm_wday < 0) return 0;
    return static_cast<std::int32_t>(OffsetOfLocal(local).value_or(0));
}

}  // namespace standin
