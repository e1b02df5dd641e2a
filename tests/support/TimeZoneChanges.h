// The changes of TZ a local-time service must follow between two of its calls, with no tzset of the caller's
// (POSIX only): TZ set, changed, removed and set again. Another part of the program may call tzset (directly,
// or through mktime) with a TZ of its own and put TZ back: the C library then holds that other zone, and the
// next call must not take it for the one it saw last.
//
//   const ZonesApart zones = ZonesApartFrom({systemOffsetAtTheDate, systemOffsetNow});
//   for (const TimeZoneChange& change : TimeZoneChanges(zones)) {
//       SCOPED_TRACE(change.description);
//       MakeChange(change);
//       EXPECT_EQ(OffsetSeenByTheService(), change.tz ? zones.OffsetOf(change.tz) : systemOffset);
//   }
#pragma once

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <vector>

struct TimeZoneChange {
    const char* description;
    const char* tz;        // nullptr: TZ removed, the system's zone
    const char* othersTZ;  // if not nullptr: someone else's tzset with this TZ first
};

// Two fixed zones whose offsets differ from each other and from the system zone's.
struct ZonesApart {
    const char* away;
    long awayOffset;  // seconds east of UTC
    const char* elsewhere;
    long elsewhereOffset;

    // The offset of `away` or `elsewhere`.
    long OffsetOf(const char* tz) const { return tz == away ? awayOffset : elsewhereOffset; }
};

// EST5 and XST-3, each replaced (by IST-5:30, YST-4) where the system zone has its offset at one of the
// instants whose offsets are given (seconds east).
inline ZonesApart ZonesApartFrom(std::initializer_list<long> systemOffsets) {
    constexpr long kEST = -18'000;
    constexpr long kXST = 10'800;
    bool estTaken = false;
    bool xstTaken = false;
    for (long offset : systemOffsets) {
        estTaken = estTaken || offset == kEST;
        xstTaken = xstTaken || offset == kXST;
    }
    return ZonesApart{estTaken ? "IST-5:30" : "EST5", estTaken ? 19'800 : kEST, xstTaken ? "YST-4" : "XST-3",
                      xstTaken ? 14'400 : kXST};
}

// Each kind of change, from the system's zone on; "someone else's tzset in between" comes after a set, a
// change to another set and a removal.
inline std::vector<TimeZoneChange> TimeZoneChanges(const ZonesApart& zones) {
    const char* away = zones.away;
    const char* elsewhere = zones.elsewhere;
    return {
        {"unset", nullptr, nullptr},
        {"unset again", nullptr, nullptr},
        {"unset -> set", away, nullptr},
        {"set -> other set", elsewhere, nullptr},
        {"set -> unset", nullptr, nullptr},
        {"unset -> set again", away, nullptr},
        {"set, someone else's tzset in between", away, elsewhere},
        {"set -> other set again", elsewhere, nullptr},
        {"other set, someone else's tzset in between", elsewhere, away},
        {"set -> unset, someone else's tzset in between", nullptr, elsewhere},
        {"unset, someone else's tzset in between", nullptr, away},
    };
}

// Makes the change as a program does: someone else's tzset first where there is one, then TZ set or removed
// without a tzset.
inline void MakeChange(const TimeZoneChange& change) {
    if (change.othersTZ) {
        setenv("TZ", change.othersTZ, 1);
        tzset();
    }
    if (change.tz)
        setenv("TZ", change.tz, 1);
    else
        unsetenv("TZ");
}
