#include "../LocalTime.h"

#include <ctime>

namespace standin {

std::int32_t LocalOffsetSecondsAt(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                  std::int32_t minute, std::int32_t second) {
    tzset();  // TZ as it is now, not as it was when the process started
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;  // let the zone's rules decide
    if (mktime(&fields) == static_cast<std::time_t>(-1)) return 0;
    return static_cast<std::int32_t>(fields.tm_gmtoff);
}

}  // namespace standin
