/*
 * Finds the offset of a local time from UTC by having Windows convert the fields to UTC and
 * subtracting the two as tick counts. Fields out of range and conversions that fail give an offset
 * of 0, the same value as for UTC itself.
 */
#include "../LocalTime.h"

#include <windows.h>

namespace standin {
namespace {

// Ticks are FILETIME's units of 100 nanoseconds, joined from its two 32-bit halves.
bool ToTicks(const SYSTEMTIME& time, LONGLONG& ticks) {
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&time, &fileTime)) return false;
    ticks = static_cast<LONGLONG>((static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) |
                                  fileTime.dwLowDateTime);
    return true;
}

}  // namespace

// Windows tells the offset of a local time but not whether it names a second instant.
LocalOffset LocalOffsetOf(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                          std::int32_t minute, std::int32_t second) {
    return LocalOffset{LocalOffsetSecondsAt(year, month, day, hour, minute, second), true};
}

std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second) {
    // Checked before the casts to WORD, which would wrap: a month of 65537 would become 1. A date
    // such as April 31 passes here and is left to the Windows calls.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return 0;
    }
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    SYSTEMTIME utc{};
    LONGLONG localTicks = 0;
    LONGLONG utcTicks = 0;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !ToTicks(local, localTicks) ||
        !ToTicks(utc, utcTicks)) {
        return 0;
    }
    // Positive east of UTC: 12:00 local for 10:00 UTC is 72,000,000,000 ticks, or 7200 seconds.
    return static_cast<std::int32_t>((localTicks - utcTicks) / 10000000);
}

}  // namespace standin
