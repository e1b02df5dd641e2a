#include "platform/posix/LocalZone.h"

#include <unistd.h>

#include <cstring>
#include <ctime>

// The stand-in host keeps a copy of these lines (standin/posix/LocalTime.cpp), on purpose: it includes
// nothing of src/, as a host built apart from the plugin would not, and src/ includes only its own layer
// folders, so no file lies below both for them to share. A change here belongs there too.
namespace {

// What tzset leaves visible of the zone it read; a tzset by another caller to another zone changes it. (The
// C library's conversions may change it too, e.g. for a date before the zone's first rule: that only costs
// one more tzset.)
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

// The environment as it was at the last look, kept as far as TZ depends on it. setenv, putenv and unsetenv
// change the environment in place or give it a new array: a new entry goes at the end, a removed one takes
// the entries after it down by one, and a new value is a new entry string where the old one was, so that TZ
// is the same when the array, its end, its last entry and TZ's entry are (or TZ is still absent). A string
// given to putenv is the environment's own, and TZ's text is compared too.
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

// The environment and the zone the C library held after this thread's last tzset here (or after the look
// that found it needless). Each thread keeps its own, so that no lock is taken: a thread that finds the
// environment or the zone changed calls tzset itself, which the C library serialises.
thread_local EnvironmentLook lastLook;
thread_local VisibleZone lastZone;

}  // namespace

void RefreshLocalZone() {
    const bool zoneKept = HeldZone() == lastZone;
    if (zoneKept && lastLook.Unchanged()) return;
    const bool looked = lastLook.Taken();
    const bool tzWasSet = lastLook.TZWasSet();
    lastLook.Take();
    // With TZ unset, tzset looks at /etc/localtime with a system call each time: it is left out when TZ was
    // unset at the last look too and the C library still holds the zone read then.
    if (!looked || tzWasSet || lastLook.TZWasSet() || !zoneKept) tzset();
    lastZone = HeldZone();
}
