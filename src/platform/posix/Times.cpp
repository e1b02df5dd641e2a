// Time conversion. The checks are the ones Windows makes; the calendar arithmetic is our own (Calendar.h) for
// UTC and the C library's localtime_r for the machine's zone, which follows TZ as it is at each call
// (RefreshLocalZone: the system's zone file is read once, not looked at on every call).
#include <cstdint>
#include <ctime>

#include "platform/Win32.h"
#include "platform/posix/Calendar.h"
#include "platform/posix/FileTimeTicks.h"
#include "platform/posix/LocalZone.h"

namespace {

static_assert(sizeof(std::time_t) >= 8, "file times from 1601 to 30828 need a 64-bit time_t");

using file_time_ticks::FileTimeOf;
using file_time_ticks::kFirstInvalidTicks;
using file_time_ticks::kTicksPerMillisecond;
using file_time_ticks::kTicksPerSecond;
using file_time_ticks::TicksOf;

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The fields Windows accepts; the day of the week is not looked at.
bool IsValidSystemTime(const SYSTEMTIME& time) {
    if (time.wYear < 1601 || time.wYear > 30827) return false;
    if (time.wMonth < 1 || time.wMonth > 12) return false;
    if (time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth)) return false;
    return time.wHour <= 23 && time.wMinute <= 59 && time.wSecond <= 59 && time.wMilliseconds <= 999;
}

// Ticks of valid fields; the fields name a time in UTC.
std::uint64_t TicksOfFields(const SYSTEMTIME& time) {
    const std::int64_t days = calendar::DaysFromCivil(time.wYear, time.wMonth, time.wDay);
    const std::int64_t seconds =
        days * calendar::kSecondsPerDay + time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
    return file_time_ticks::TicksOfUnixSeconds(seconds) +
           static_cast<std::uint64_t>(time.wMilliseconds * kTicksPerMillisecond);
}

// The UTC fields of ticks below kFirstInvalidTicks.
void StoreFieldsOfTicks(std::uint64_t ticks, SYSTEMTIME* time) {
    // Counted from 1601 the seconds are never negative, and a day is cut from them by one division.
    const std::uint64_t seconds = ticks / kTicksPerSecond;
    const auto secondOfDay = static_cast<unsigned>(seconds % calendar::kSecondsPerDay);
    const std::int64_t days = static_cast<std::int64_t>(seconds / calendar::kSecondsPerDay) -
                              file_time_ticks::kSecondsFrom1601To1970 / calendar::kSecondsPerDay;
    const calendar::Date date = calendar::CivilFromDays(days);
    time->wYear = static_cast<WORD>(date.year);
    time->wMonth = static_cast<WORD>(date.month);
    time->wDayOfWeek = static_cast<WORD>(calendar::WeekdayFromDays(days));
    time->wDay = static_cast<WORD>(date.day);
    time->wHour = static_cast<WORD>(secondOfDay / 3600);
    time->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    time->wSecond = static_cast<WORD>(secondOfDay % 60);
    time->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / kTicksPerMillisecond);
}

void StoreFields(const std::tm& fields, WORD milliseconds, SYSTEMTIME* time) {
    time->wYear = static_cast<WORD>(fields.tm_year + 1900);
    time->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    time->wDay = static_cast<WORD>(fields.tm_mday);
    time->wHour = static_cast<WORD>(fields.tm_hour);
    time->wMinute = static_cast<WORD>(fields.tm_min);
    time->wSecond = static_cast<WORD>(fields.tm_sec);
    time->wMilliseconds = milliseconds;
}

std::time_t UnixSecondsOf(std::uint64_t ticks) {
    return static_cast<std::time_t>(file_time_ticks::UnixSecondsOf(ticks));
}

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    const std::uint64_t ticks = TicksOf(*fileTime);
    if (ticks >= kFirstInvalidTicks) return FALSE;
    StoreFieldsOfTicks(ticks, systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (!IsValidSystemTime(*systemTime)) return FALSE;
    *fileTime = FileTimeOf(TicksOfFields(*systemTime));
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime) {
    if (timeZone) return FALSE;
    if (!IsValidSystemTime(*universalTime)) return FALSE;
    const std::uint64_t ticks = TicksOfFields(*universalTime);
    const std::time_t seconds = UnixSecondsOf(ticks);
    RefreshLocalZone();
    std::tm fields{};
    if (!localtime_r(&seconds, &fields)) return FALSE;
    // As on Windows, the local time must itself be a file time with calendar fields.
    const std::int64_t localTicks = static_cast<std::int64_t>(ticks) + fields.tm_gmtoff * kTicksPerSecond;
    if (localTicks < 0) return FALSE;
    StoreFields(fields, universalTime->wMilliseconds, localTime);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    RefreshLocalZone();
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (!localtime_r(&now, &fields)) return FALSE;
    // Windows refuses a result that is not a file time (before 1601, or from bit 63 on) and leaves the
    // output as it was; Wine 8 lets the sum wrap instead.
    const std::uint64_t local = TicksOf(*localFileTime);
    const std::int64_t shift = static_cast<std::int64_t>(fields.tm_gmtoff) * kTicksPerSecond;
    std::uint64_t utc = 0;
    if (shift >= 0) {
        if (local < static_cast<std::uint64_t>(shift)) return FALSE;
        utc = local - static_cast<std::uint64_t>(shift);
    } else {
        utc = local + static_cast<std::uint64_t>(-shift);
        if (utc < local) return FALSE;  // past the 64 bits
    }
    if (utc >= kFirstInvalidTicks) return FALSE;
    *fileTime = FileTimeOf(utc);
    return TRUE;
}
