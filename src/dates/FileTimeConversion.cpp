#include "dates/FileTimeConversion.h"

#include "dates/HostDates.h"
#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"

namespace {

bool IsUTC(std::uint32_t utc) {
    return (utc & 0xFFu) != 0;
}

struct SystemTimeTags {
    const char* names[8];
};

constexpr SystemTimeTags kUTCTags = {{"stUTC.wYear", "stUTC.wMonth", "stUTC.wDayOfWeek", "stUTC.wDay",
                                      "stUTC.wHour", "stUTC.wMinute", "stUTC.wSecond",
                                      "stUTC.wMilliseconds"}};
constexpr SystemTimeTags kLocalTags = {{"stLocal.wYear", "stLocal.wMonth", "stLocal.wDayOfWeek",
                                        "stLocal.wDay", "stLocal.wHour", "stLocal.wMinute", "stLocal.wSecond",
                                        "stLocal.wMilliseconds"}};

// One line per field, in the record's order. The flag is tested before each line; once it is found cleared,
// the rest of the group is skipped.
void TraceSystemTime(const SystemTimeTags& tags, const SYSTEMTIME& time) {
    const WORD fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (int i = 0; i < 8; ++i) {
        if (!DebugFlag) return;
        DebugLogInt(tags.names[i], fields[i]);
    }
}

// The calendar fields of a file time, traced; in local time unless utc. False when the platform has none.
bool SplitFileTime(const FILETIME& fileTime, bool utc, SYSTEMTIME* fields) {
    SYSTEMTIME universal{};
    if (!FileTimeToSystemTime(&fileTime, &universal)) return false;
    if (DebugFlag) TraceSystemTime(kUTCTags, universal);
    if (utc) {
        *fields = universal;
        return true;
    }
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, fields)) return false;
    if (DebugFlag) TraceSystemTime(kLocalTags, *fields);
    return true;
}

}  // namespace

HostObject FileTimeToHostDate(FILETIME fileTime, std::uint32_t utc) {
    const bool inUTC = IsUTC(utc);
    SYSTEMTIME t{};
    if (!SplitFileTime(fileTime, inUTC, &t)) return nullptr;
    if (inUTC) return NewDate(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0.0);
    return NewDate(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

HostObject FileTimeToHostDateTime(FILETIME fileTime, std::uint32_t utc) {
    const bool inUTC = IsUTC(utc);
    SYSTEMTIME t{};
    if (!SplitFileTime(fileTime, inUTC, &t)) return nullptr;
    if (inUTC) return NewDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0, 0.0);
    return NewDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0);
}

bool HostDateToFileTime(HostObject date, FILETIME* fileTime, std::uint32_t utc) {
    // A nil object has no properties to read; the host is not asked.
    if (!date) return false;

    static constexpr const char* kProperties[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    std::int32_t values[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (!REALGetPropValueInteger(date, kProperties[i], &values[i])) return false;
    }
    // A value the 16-bit fields cannot hold would otherwise be cut down to one that may well be valid (the
    // year 67137 to 1601), and the wrong time written.
    for (std::int32_t value : values) {
        if (value < 0 || value > 0xFFFF) return false;
    }

    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(values[0]);
    fields.wMonth = static_cast<WORD>(values[1]);
    fields.wDay = static_cast<WORD>(values[2]);
    fields.wHour = static_cast<WORD>(values[3]);
    fields.wMinute = static_cast<WORD>(values[4]);
    fields.wSecond = static_cast<WORD>(values[5]);
    if (DebugFlag) TraceSystemTime(kLocalTags, fields);

    // Joined first also in local time, so that fields that are no date and time fail as such.
    FILETIME joined{0, 0};
    if (!SystemTimeToFileTime(&fields, &joined)) {
        if (DebugFlag) DebugLogMessage("SystemTimeToFileTime failed");
        return false;
    }
    if (IsUTC(utc)) {
        *fileTime = joined;
        return true;
    }
    // The fields are read with the offset in force at the instant they name, as the getters apply the offset
    // of the date they read (the hour a change repeats or skips is read as the platform reads it).
    SYSTEMTIME universal{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &fields, &universal)) {
        if (DebugFlag) DebugLogMessage("TzSpecificLocalTimeToSystemTime failed");
        return false;
    }
    if (!SystemTimeToFileTime(&universal, fileTime)) {
        if (DebugFlag) DebugLogMessage("SystemTimeToFileTime failed");
        return false;
    }
    return true;
}
