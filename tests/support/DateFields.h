// The calendar fields of a Date or DateTime as the stand-in host reads them: Year, Month, Day, Hour, Minute,
// Second, -1 for a field that cannot be read.
//
//   EXPECT_EQ(DateFieldsOf(host, date), (std::vector<std::int32_t>{2021, 3, 4, 5, 6, 7}));
#pragma once

#include <cstdint>
#include <vector>

#include "standin/StandInHost.h"

// The names of the fields, in that order.
inline constexpr const char* kDateFieldNames[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

inline std::vector<std::int32_t> DateFieldsOf(const standin::StandInHost& host, void* date) {
    std::vector<std::int32_t> fields;
    for (const char* name : kDateFieldNames) fields.push_back(host.integerProperty(date, name).value_or(-1));
    return fields;
}
