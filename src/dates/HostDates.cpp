#include "dates/HostDates.h"

#include <cmath>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostRefGuard.h"

namespace {

// The host's constructors, called with the new object first, then the declared arguments.
using DateConstructorWithOffset = void (*)(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, double);
using DateConstructorLocal = void (*)(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t);
using TimeZoneConstructor = void (*)(HostObject, std::int32_t);
using DateTimeConstructor = void (*)(HostObject, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, std::int32_t, HostObject);

// The last resort for a Date without a usable constructor: the six fields one by one. Callers first set "Day"
// to 3, a day every month has, so that no date in between runs past the end of its month. The setters'
// answers are not looked at.
void SetDateFields(HostObject date, std::int32_t year, std::int32_t month, std::int32_t day,
                   std::int32_t hour, std::int32_t minute, std::int32_t second) {
    REALSetPropValueInteger(date, "Year", year);
    REALSetPropValueInteger(date, "Month", month);
    REALSetPropValueInteger(date, "Day", day);
    REALSetPropValueInteger(date, "Hour", hour);
    REALSetPropValueInteger(date, "Minute", minute);
    REALSetPropValueInteger(date, "Second", second);
}

// A TimeZone of the given offset with the caller's reference, or null. The first zero-offset one made
// under a connection fills ZeroOffsetTimeZone.
HostObject NewTimeZone(std::int32_t offsetSeconds) {
    HostObject timeZone = PluginNewInstance("TimeZone");
    if (!timeZone) {
        if (DebugFlag) DebugLogMessage("Failed to create TimeZone object.");
        return nullptr;
    }
    auto constructor =
        reinterpret_cast<TimeZoneConstructor>(REALLoadObjectMethod(timeZone, kTimeZoneConstructor));
    if (!constructor) {
        if (DebugFlag) DebugLogMessage("Failed to get constructor for TimeZone.");
        REALUnlockObject(timeZone);
        return nullptr;
    }
    constructor(timeZone, offsetSeconds);
    // The slot keeps its own reference; without one to take, the TimeZone is not kept for later calls.
    if (offsetSeconds == 0 && LockHostObject(timeZone)) {
        ZeroOffsetTimeZone = timeZone;
        ZeroOffsetTimeZoneConnection = HostConnectionCount;
    }
    return timeZone;
}

}  // namespace

HostObject ZeroOffsetTimeZone = nullptr;
std::uint32_t ZeroOffsetTimeZoneConnection = 0;

HostObject CurrentZeroOffsetTimeZone() {
    return ZeroOffsetTimeZoneConnection == HostConnectionCount ? ZeroOffsetTimeZone : nullptr;
}

HostObject NewDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second) {
    if (DebugFlag) DebugLogInts6("NewDate", year, month, day, hour, minute, second);
    HostObject date = PluginNewInstance("Date");
    if (!date) return nullptr;

    void* withOffset = REALLoadObjectMethod(date, kDateConstructorWithOffset);
    if (DebugFlag) DebugLogPointer("f1", withOffset);
    if (withOffset) {
        reinterpret_cast<DateConstructorWithOffset>(withOffset)(date, year, month, day, hour, minute, second,
                                                                kNoGMTOffset);
        return date;
    }

    void* local = REALLoadObjectMethod(date, kDateConstructorLocal);
    if (DebugFlag) DebugLogPointer("f2", local);
    if (local) {
        reinterpret_cast<DateConstructorLocal>(local)(date, year, month, day, hour, minute, second);
        return date;
    }

    // This line and "Date Constructor 2 missing!?" are kept letter for letter, "!?" included.
    if (DebugFlag) DebugLogMessage("Date Constructor 3 missing!?");
    REALSetPropValueInteger(date, "Day", 3);
    SetDateFields(date, year, month, day, hour, minute, second);
    return date;
}

HostObject NewDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second, double gmtOffsetHours) {
    if (DebugFlag) DebugLogInts6("NewDate", year, month, day, hour, minute, second);
    if (DebugFlag) DebugLogDouble("GMTOffsetHours", gmtOffsetHours);
    HostObject date = PluginNewInstance("Date");
    if (!date) return nullptr;

    if (auto constructor = reinterpret_cast<DateConstructorWithOffset>(
            REALLoadObjectMethod(date, kDateConstructorWithOffset))) {
        constructor(date, year, month, day, hour, minute, second, gmtOffsetHours);
        return date;
    }

    // The 6-argument constructor would lose the offset, so it is not tried here.
    if (DebugFlag) DebugLogMessage("Date Constructor 2 missing!?");
    REALSetPropValueInteger(date, "Day", 3);
    REALSetPropValueDouble(date, "GMTOffset", gmtOffsetHours);
    SetDateFields(date, year, month, day, hour, minute, second);
    return date;
}

HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds) {
    if (DebugFlag) DebugLogInts6("NewDateTime", year, month, day, hour, minute, second);
    return NewDateTime(year, month, day, hour, minute, second, nanoseconds, static_cast<HostObject>(nullptr));
}

HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds,
                       double gmtOffsetHours) {
    if (DebugFlag) DebugLogInts7("NewDateTime", year, month, day, hour, minute, second, nanoseconds);
    if (DebugFlag) DebugLogDouble("GMTOffsetHours", gmtOffsetHours);
    const auto offsetSeconds = static_cast<std::int32_t>(std::floor(gmtOffsetHours * 3600.0 + 0.5));

    HostObject timeZone = offsetSeconds == 0 ? CurrentZeroOffsetTimeZone() : nullptr;
    if (timeZone)
        REALLockObject(timeZone);
    else
        timeZone = NewTimeZone(offsetSeconds);

    const HostRefGuard timeZoneGuard(&timeZone);
    return NewDateTime(year, month, day, hour, minute, second, nanoseconds, timeZone);
}

HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds,
                       HostObject timeZone) {
    if (DebugFlag) DebugLogInts7("NewDateTime", year, month, day, hour, minute, second, nanoseconds);
    if (DebugFlag) DebugLogPointer("timezone", timeZone);
    HostObject dateTime = PluginNewInstance("DateTime");
    if (!dateTime) return nullptr;

    auto constructor =
        reinterpret_cast<DateTimeConstructor>(REALLoadObjectMethod(dateTime, kDateTimeConstructor));
    if (!constructor) {
        if (DebugFlag) DebugLogMessage("Failed to get constructor for DateTime.");
        REALUnlockObject(dateTime);
        return nullptr;
    }
    // The host takes its own reference on the TimeZone if the DateTime keeps it.
    constructor(dateTime, year, month, day, hour, minute, second, nanoseconds, timeZone);
    return dateTime;
}
