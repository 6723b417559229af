/*
 * Checks two rounding helpers against tables of worked inputs: MulDiv multiplies two 32-bit values
 * and divides by a third, and RoundHalfEven turns a double into a 64-bit integer. A loop runs each
 * table, and a failing row prints its inputs.
 */
#include "platform/NumUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace korva;

TEST(NumUtils, MulDivRoundsHalvesAwayFromZeroWithA64BitProduct) {
    struct Case {
        int32_t number, numerator, denominator, expected;
    };
    // The result -1 also stands for failure: INT32_MIN * -1 / 1 is 2147483648, one more than
    // INT32_MAX, so it gives -1.
    const Case cases[] = {
        {3, 5, 10, 2},     // 1.5
        {-3, 5, 10, -2},   // -1.5
        {5, -1, 2, -3},    // -2.5, sign from the numerator
        {5, 1, -2, -3},    // sign from the denominator
        {-5, 1, -2, 3},    // both negative
        {2, 1, 4, 1},      // 0.5
        {1, 1, 4, 0},      // 0.25
        {1000, 1, 3, 333}, // 333.33
        {28, 8, 10, 22},
        {60, 11, 24, 28},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, // product needs 62 bits
        {INT32_MIN, 1, 1, INT32_MIN},
        {1, 1, 0, -1},         // zero divisor
        {INT32_MAX, 4, 2, -1}, // result beyond 32 bits
        {INT32_MIN, -1, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(NumUtils, RoundHalfEvenSendsTiesToTheEvenNeighbour) {
    struct Case {
        double value;
        int64_t expected;
    };
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it gives exactly 1.0, so
    // adding and then flooring would return 1. Values beyond 64 bits clamp to the nearest end.
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.4, 1},
        {1.6, 2},
        {-1.6, -2},
        {-1.4, -1},
        {7.0, 7},
        {0.49999999999999994, 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}
