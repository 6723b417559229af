/*
 * Replaces the wall clock and seeds the random generator, both shared by the whole process, to get
 * repeatable values.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FixedTimeSourceReplacesWallClockUntilReset) {
    platform::setTimeSource([] { return platform::LocalDateTime{2024, 2, 29, 13, 5, 7, 250}; });
    auto t = platform::currentLocalTime();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.millisecond, 250);
    // Without this the fixed time would stay in force for later tests.
    platform::resetClockAndRandom();
    EXPECT_GE(platform::currentLocalTime().year, 2024);
}

TEST(Clock, SeededRandomRepeatsAndStaysInRange) {
    platform::seedRandom(42);
    uint32_t a[8];
    for (auto& v : a) v = platform::randomBelow(14);
    platform::seedRandom(42);
    for (auto v : a) {
        EXPECT_EQ(platform::randomBelow(14), v);
        EXPECT_LT(v, 14u);
    }
    EXPECT_EQ(platform::randomBelow(0), 0u);
}
