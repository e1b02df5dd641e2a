// Bounded formatting, with which registration composes module names and rewritten declarations: the text fits
// with its terminator, or the result is -1 with an empty buffer, and nothing is written past the capacity.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "registration/FormatBounded.h"

namespace {

struct BoundedCase {
    std::size_t textLength;
    std::size_t capacity;
    int result;
};

void PrintTo(const BoundedCase& c, std::ostream* out) {
    *out << c.textLength << " characters into " << c.capacity << " bytes";
}

class FormatBoundedTest : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(FormatBoundedTest, FitsOrReportsMinusOneWithAnEmptyBuffer) {
    const BoundedCase& c = GetParam();
    const std::string text(c.textLength, 'a');
    std::string buffer(c.capacity + 8, '#');  // guard bytes behind the capacity
    const int result = FormatBounded(buffer.data(), c.capacity, "%s", text.c_str());
    EXPECT_EQ(result, c.result);
    if (c.result >= 0) {
        EXPECT_EQ(std::string(buffer.c_str()), text);
    } else if (c.capacity > 0) {
        EXPECT_EQ(buffer[0], '\0');
    }
    EXPECT_EQ(buffer.substr(c.capacity), std::string(8, '#')) << "wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Capacities, FormatBoundedTest,
                         ::testing::Values(BoundedCase{99, 100, 99}, BoundedCase{100, 100, -1},
                                           BoundedCase{150, 100, -1}, BoundedCase{0, 1, 0},
                                           BoundedCase{1, 1, -1}, BoundedCase{5, 0, -1}));

}  // namespace
