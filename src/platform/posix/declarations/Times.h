// Time conversion: file times and calendar fields, in UTC and in the machine's local time.
#pragma once

#include "platform/posix/declarations/BaseTypes.h"

// 100-nanosecond ticks since 1601-01-01 00:00:00, in two halves, low half first.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 is Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// A time zone given by its rules. The stand-in offers only the machine's own zone (a null zone), the only one
// the plugin asks for; a given zone makes the conversion fail.
struct TIME_ZONE_INFORMATION;

// Fails for a file time of 0x8000000000000000 or more.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// wDayOfWeek is ignored. Fails unless the fields form a valid date and time in the years 1601 to 30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// With a null zone: the machine's zone, with the offset from UTC in force at the converted date.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime);
// With a null zone: the machine's zone, with the offset from UTC in force at the instant the local fields
// name; the exact inverse of SystemTimeToTzSpecificLocalTime on every local time that names one instant. A
// local time that the clock shows twice (put back) or never (put forward) is read, as Windows reads it, with
// the larger of the two offsets: in the repeated hour the earlier instant, in the skipped hour the instant
// before the change that is as far from it as the fields are from the end of the skipped hour. Fails, leaving
// the output as it was, for fields that are no valid date and time or a UTC time before 1601.
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime);
