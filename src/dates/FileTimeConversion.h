// Between the platform's file times and host Date and DateTime objects, in whole seconds. The UTC switch
// (true when its low byte is non-zero) says whether the calendar fields are in UTC or in local time.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"
#include "platform/Win32.h"

// A new Date (the caller owns the reference) for a file time in UTC, or null. In UTC it has offset 0; in
// local time it is a local Date whose fields carry the offset in force at that date.
HostObject FileTimeToHostDate(FILETIME fileTime, std::uint32_t utc);

// As FileTimeToHostDate, for a DateTime: in UTC it carries the shared zero-offset TimeZone, in local time it
// has none.
HostObject FileTimeToHostDateTime(FILETIME fileTime, std::uint32_t utc);

// The file time named by the "Year" to "Second" properties of a Date or DateTime: taken as UTC, or as local
// time with the offset in force at the instant they name (the inverse of the local reading; in an hour a
// change repeats or skips, the platform's choice of the two instants next to them). A Date's own offset and
// a DateTime's own time zone are not read. False when the object is nil, a property cannot be read, a value
// lies outside 0 to 65535, the values are no valid date and time, or their instant is no file time;
// *fileTime is then not to be used.
bool HostDateToFileTime(HostObject date, FILETIME* fileTime, std::uint32_t utc);
