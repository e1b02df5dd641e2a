// The offset of local calendar fields, worked out from the zone's offsets at instants (localtime_r) instead
// of mktime, whose answer in a repeated or skipped hour depends on what it was asked before.
#include "../LocalTime.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <optional>

namespace standin {
namespace {

constexpr std::time_t kSecondsPerDay = 86'400;

// --- The C library's zone, brought up to date with TZ ----------------------------------------------------
// A copy of the POSIX stand-in's RefreshLocalZone (src/platform/posix/LocalZone.cpp), on purpose: the
// stand-in host includes nothing of src/, as a host built apart from the plugin would not, and src/ includes
// only its own layer folders, so no file lies below both for them to share. A change here belongs there too.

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

// The environment as it was at this thread's last look, kept as far as TZ depends on it. setenv, putenv and
// unsetenv change the environment in place or give it a new array: a new entry goes at the end, a removed one
// takes the entries after it down by one, and a new value is a new entry string where the old one was, so
// that TZ is the same when the array, its end, its last entry and TZ's entry are (or TZ is still absent). A
// string given to putenv is the environment's own, and TZ's text is compared too.
class EnvironmentLook {
  public:
    void Take() {
        taken_ = true;
        environment_ = environ;
        count_ = 0;
        tzEntry_ = nullptr;
        if (environment_) {
            for (; environment_[count_]; ++count_) {
                const char* entry = environment_[count_];
                if (!tzEntry_ && entry[0] == 'T' && entry[1] == 'Z' && entry[2] == '=') {
                    tzEntry_ = entry;
                    tzAt_ = count_;
                }
            }
        }
        last_ = count_ > 0 ? environment_[count_ - 1] : nullptr;
        // A value too long for the copy cannot be told unchanged: it is looked at again each time.
        const std::size_t length = tzEntry_ ? std::strlen(tzEntry_) : 0;
        tzCopied_ = length < sizeof tzText_;
        if (tzCopied_ && tzEntry_) std::memcpy(tzText_, tzEntry_, length + 1);
    }

    // The array is read at the places it had: setenv, putenv and unsetenv never make the array they change
    // shorter (unsetenv moves the entries after a removed one down within it).
    bool Unchanged() const {
        if (!taken_ || environ != environment_) return false;
        if (!environment_) return true;
        if (environment_[count_] != nullptr || (count_ > 0 && environment_[count_ - 1] != last_))
            return false;
        if (!tzEntry_) return true;
        return tzCopied_ && environment_[tzAt_] == tzEntry_ && std::strcmp(tzEntry_, tzText_) == 0;
    }

    bool Taken() const { return taken_; }
    bool TZWasSet() const { return tzEntry_ != nullptr; }

  private:
    bool taken_ = false;
    char** environment_ = nullptr;
    std::size_t count_ = 0;
    const char* last_ = nullptr;
    const char* tzEntry_ = nullptr;  // "TZ=...", the first such entry, as getenv finds it
    std::size_t tzAt_ = 0;
    bool tzCopied_ = false;
    char tzText_[256] = {};
};

thread_local EnvironmentLook lastLook;
thread_local VisibleZone lastZone;

// tzset unless it can have nothing to do: the environment and the zone the C library holds are as this
// thread left them. With TZ unset tzset looks at /etc/localtime with a system call each time, so that is
// also left out when TZ was unset at the last look too and the zone held is the one read then.
void RefreshLocalZone() {
    const bool zoneKept = HeldZone() == lastZone;
    if (zoneKept && lastLook.Unchanged()) return;
    const bool looked = lastLook.Taken();
    const bool tzWasSet = lastLook.TZWasSet();
    lastLook.Take();
    if (!looked || tzWasSet || lastLook.TZWasSet() || !zoneKept) tzset();
    lastZone = HeldZone();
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

// What the offsets of the zone make of a local time: the offset, and whether the offsets a day before and a
// day after are that one too (no change of the offset lies near, so that no other instant has that local
// time).
struct LocalReading {
    std::optional<long> offset;
    bool settled = false;
};

// The local time `local` read with the offsets of the zone: the one offset that gives it; in a repeated hour
// the earlier instant's (the offset in force before the change); in a skipped hour the offset in force
// before the change. One change at most lies within a day of nearly every local time, so that the offsets a
// day before and a day after are the candidates; what is left is two changes close together.
LocalReading ReadLocal(std::time_t local) {
    const std::optional<long> before = OffsetAt(local - kSecondsPerDay);
    const std::optional<long> after = OffsetAt(local + kSecondsPerDay);
    if (!before || !after) return {};
    std::optional<long> atBefore;
    const bool beforeGives = Gives(local, *before, atBefore);
    if (*after != *before) {
        std::optional<long> atAfter;
        const bool afterGives = Gives(local, *after, atAfter);
        // Both: a repeated hour; the larger offset is the earlier instant.
        if (beforeGives && afterGives) return {*before > *after ? *before : *after};
        if (afterGives) return {after};
    }
    if (beforeGives) return {before, *after == *before};
    // No offset of a day around gives it: skipped, or a change lies between the candidate and the local
    // time. The offset found there is tried in turn; when it does not give the local time either, the two
    // point at each other across a change that skipped it, the smaller being the one before (the clock went
    // forward).
    if (!atBefore) return {};
    std::optional<long> atFound;
    if (Gives(local, *atBefore, atFound)) return {atBefore};
    if (!atFound) return {};
    return {*atBefore < *atFound ? *atBefore : *atFound};
}

// The fields counted as if UTC; none for fields timegm does not take.
std::optional<std::time_t> LocalAsIfUTC(std::int32_t year, std::int32_t month, std::int32_t day,
                                        std::int32_t hour, std::int32_t minute, std::int32_t second) {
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
    if (fields.tm_wday < 0) return std::nullopt;
    return local;
}

}  // namespace

LocalOffset LocalOffsetOf(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                          std::int32_t minute, std::int32_t second) {
    const std::optional<std::time_t> local = LocalAsIfUTC(year, month, day, hour, minute, second);
    if (!local) return {};
    const LocalReading reading = ReadLocal(*local);
    return LocalOffset{static_cast<std::int32_t>(reading.offset.value_or(0)), !reading.settled};
}

std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second) {
    return LocalOffsetOf(year, month, day, hour, minute, second).seconds;
}

}  // namespace standin
