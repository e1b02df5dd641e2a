// Time conversion. The checks are the ones Windows makes; the calendar arithmetic is our own (Calendar.h) for
// UTC and the C library's localtime_r for the machine's zone, which follows TZ as it is at each call
// (RefreshLocalZone: the system's zone file is read once, not looked at on every call).
#include <cstdint>
#include <ctime>
#include <optional>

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

constexpr std::time_t kSecondsPerDay = 86'400;

// Seconds east of UTC in force at an instant.
std::optional<long> OffsetAt(std::time_t instant) {
    std::tm fields{};
    if (!localtime_r(&instant, &fields)) return std::nullopt;
    return fields.tm_gmtoff;
}

// Whether the local time `local` (its fields counted as if UTC) names the instant local - offset: whether
// that instant has this offset.
bool Names(std::time_t local, long offset) {
    return OffsetAt(local - offset) == offset;
}

// The offset that the local time `local` (its fields counted as if UTC) is read with: the one in force at
// the first instant at which the clock shows it or a later time. Where the fields name one instant, that is
// its offset. Where the clock is put back they name two, and where it is put forward none; then it is the
// larger of the offsets before and after the change, the one Windows reads both with (the daylight offset,
// in either hemisphere): in the repeated hour the earlier instant, in the skipped hour an instant before the
// change, as far before it as the fields are before the end of the skipped hour.
//
// No offset is a day or more from zero, so the instant lies within a day of `local`, and the offsets a day
// before and a day after are those of the one change that lies there, if any. Where two changes lie within
// those two days (in the history of a few zones), the offset in force at the instant a candidate names is
// tried as well.
std::optional<long> OffsetOfLocalTime(std::time_t local) {
    std::optional<long> largest;
    auto consider = [&](long candidate) {
        if ((!largest || candidate > *largest) && Names(local, candidate)) largest = candidate;
    };
    const std::optional<long> before = OffsetAt(local - kSecondsPerDay);
    const std::optional<long> after = OffsetAt(local + kSecondsPerDay);
    if (!before || !after) return std::nullopt;
    consider(*before);
    if (*after != *before) consider(*after);
    if (largest) return largest;

    const std::optional<long> atBefore = OffsetAt(local - *before);
    const std::optional<long> atAfter = OffsetAt(local - *after);
    if (!atBefore || !atAfter) return std::nullopt;
    consider(*atBefore);
    consider(*atAfter);
    if (largest) return largest;
    // Skipped: read with one offset the fields name an instant after the change, with the other one before
    // it, and each instant has the other offset. The larger one is the offset after the change.
    return *atBefore > *atAfter ? *atBefore : *atAfter;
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

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime) {
    if (timeZone) return FALSE;
    if (!IsValidSystemTime(*localTime)) return FALSE;
    const std::uint64_t localTicks = TicksOfFields(*localTime);
    RefreshLocalZone();
    const std::optional<long> offset = OffsetOfLocalTime(UnixSecondsOf(localTicks));
    if (!offset) return FALSE;
    // As on Windows, the UTC time must itself be a file time with calendar fields.
    const std::int64_t ticks = static_cast<std::int64_t>(localTicks) - *offset * kTicksPerSecond;
    if (ticks < 0 || static_cast<std::uint64_t>(ticks) >= kFirstInvalidTicks) return FALSE;
    StoreFieldsOfTicks(static_cast<std::uint64_t>(ticks), universalTime);
    return TRUE;
}
