// Sets TZ for the life of a scope and puts back what was there before (POSIX only). The C library reads the
// new value on its next tzset.
//
//   ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const std::string& rule) {
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        Set(rule);
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Changes TZ without calling tzset, as a program may do between two calls of the time services.
    void Set(const std::string& rule) { setenv("TZ", rule.c_str(), 1); }
    // Removes TZ without calling tzset: the system's zone (/etc/localtime) is the local zone from then on.
    void Unset() { unsetenv("TZ"); }

  private:
    std::optional<std::string> previous_;
};

// POSIX rules whose summer time (one hour ahead of "XST-1") is in force on today's date, or not, whatever
// today is. Rule days are counted as in the "Jn" form: 1 to 365, February 29 never counted.
inline int JulianDayOf(const std::tm& date) {
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return kDaysBefore[date.tm_mon] + (date.tm_mon == 1 && date.tm_mday == 29 ? 28 : date.tm_mday);
}

inline int WrapJulianDay(int day) {
    return (day - 1 + 365 * 2) % 365 + 1;
}

// Summer time from the start of `first` to the start of `last` (rule days; may wrap over the new year).
inline std::string SummerTimeRule(int first, int last) {
    return "XST-1XDT,J" + std::to_string(WrapJulianDay(first)) + "/0,J" +
           std::to_string(WrapJulianDay(last)) + "/0";
}

inline int TodaysJulianDay() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    return JulianDayOf(today);
}

// Summer time now (from two days before today to three days after, which covers today in every zone).
inline std::string RuleWithSummerTimeNow() {
    const int today = TodaysJulianDay();
    return SummerTimeRule(today - 2, today + 3);
}
