// New host Date and DateTime objects from calendar fields, made through the host's constructors. Where a
// host's Date lacks the wanted constructor, the Date builders fall back to an older one and then to setting
// its properties. The fields are passed on as they are: what the host makes of month 13 is the host's
// business.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"

// Declarations by which the host's constructors are found, exactly as the host spells them.
inline constexpr char kDateConstructorWithOffset[] =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, Minute as Integer, "
    "Second as Integer, GMTOffset as Double)";
inline constexpr char kDateConstructorLocal[] =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, hour as Integer, minute as Integer, "
    "second as Integer)";
inline constexpr char kTimeZoneConstructor[] = "Constructor(gmtOffsetInSeconds As Integer)";
inline constexpr char kDateTimeConstructor[] =
    "Constructor(year As integer, month As integer, day As integer, hour As integer = 0, minute As integer = "
    "0, second As integer = 0, nanoseconds As Integer = 0, timezone As TimeZone = Nil)";

// The GMT offset by which the 7-argument Date constructor is told that no offset is given: the Date is then
// in the local time zone.
inline constexpr double kNoGMTOffset = -10000.0;

// The zero-offset TimeZone that every UTC DateTime shares, made on first use and kept with one reference of
// its own. It belongs to the host connection it was made under (ZeroOffsetTimeZoneConnection); after a new
// ConnectHost the slot counts as empty.
extern HostObject ZeroOffsetTimeZone;
extern std::uint32_t ZeroOffsetTimeZoneConnection;

// The slot's TimeZone if it was made under the current connection, else null.
HostObject CurrentZeroOffsetTimeZone();

// Each builder returns the new object with the one reference the caller owns, or null.

// A Date in the local time zone.
HostObject NewDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second);
// A Date with the given offset from GMT, in hours.
HostObject NewDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second, double gmtOffsetHours);

// A DateTime without a time zone, that is in local time.
HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds);
// A DateTime in a TimeZone of the given offset from GMT, in hours, taken to the nearest second; offset zero
// uses the shared ZeroOffsetTimeZone. Without a TimeZone the DateTime is made in local time.
HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds,
                       double gmtOffsetHours);
// A DateTime in the given TimeZone (null: local time). No reference is added for the host's constructor.
HostObject NewDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, std::int32_t nanoseconds,
                       HostObject timeZone);
