#include "platform/posix/LocalZone.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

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

std::mutex systemZoneLock;
// The last tzset here was made with TZ unset and left systemZone; cleared by any call with TZ set.
std::atomic<bool> systemZoneRead{false};
VisibleZone systemZone;

}  // namespace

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
