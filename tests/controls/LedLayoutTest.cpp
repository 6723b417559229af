/*
 * Checks the LED block's geometry and states on the model alone, without painting. Sizes,
 * rectangles and hit tests must agree, since they all follow from the same orientation, margin and
 * spacing.
 */
#include "controls/LedLayout.h"

#include <gtest/gtest.h>

using namespace korva;

// Four LEDs of 12 by 5 with gaps of 1: 2 + 4 * 12 + 3 + 2 = 55 wide and 2 + 5 + 2 = 9 high.
TEST(LedBlockModel, NewBlockSizeAndOrientation) {
    LedBlockModel led;
    EXPECT_EQ(led.width(), 55);
    EXPECT_EQ(led.height(), 9);
    led.orientation = loVertical;
    EXPECT_EQ(led.width(), 2 + 12 + 2);
    EXPECT_EQ(led.height(), 2 + 4 * 5 + 3 + 2);
    led.framePenClear = true;
    led.margin = 3;
    EXPECT_EQ(led.width(), 6 + 12);
}

TEST(LedBlockModel, MeterStatesAndRangeChecks) {
    LedBlockModel led;
    // A reading above the LED count is cut to 4.
    EXPECT_TRUE(led.setMeter(10));
    EXPECT_EQ(led.meter(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(led.ledState(i), lsOn);
    led.setMeter(2);
    EXPECT_EQ(led.ledState(1), lsOn);
    EXPECT_EQ(led.ledState(2), lsIdle);
    led.setMeter(-1);
    EXPECT_EQ(led.meter(), -1);
    EXPECT_EQ(led.ledState(1), lsOn);
    // The same reading again does not reset an LED changed since.
    led.setMeter(2);
    led.setLedState(0, lsError);
    EXPECT_FALSE(led.setMeter(2));
    EXPECT_EQ(led.ledState(0), lsError);

    EXPECT_EQ(led.ledState(-1), lsUnknown);
    EXPECT_EQ(led.ledState(4), lsUnknown);
    EXPECT_FALSE(led.switchLed(4, true));
    // Switching off twice cannot report a change both times.
    EXPECT_FALSE(led.switchLed(0, false) && led.switchLed(0, false));
    led.allLedsOff();
    EXPECT_EQ(led.ledState(3), lsOff);
}

TEST(LedBlockModel, LedAtPosFollowsThePaintedLayout) {
    LedBlockModel led;
    EXPECT_EQ(led.ledAtPos(2, 2), 0);
    EXPECT_EQ(led.ledAtPos(14, 2), -1); // the gap between LEDs 0 and 1
    EXPECT_EQ(led.ledAtPos(15, 2), 1);
    EXPECT_EQ(led.ledAtPos(0, 0), -1); // the frame
    led.orientation = loVertical;
    // LED 0 sits at the bottom.
    EXPECT_EQ(led.ledAtPos(5, led.height() - 3), 0);
    EXPECT_EQ(led.ledAtPos(5, 2), 3);
    // The height is 27, so LED 0 covers rows 20 to 24 and row 19 is the gap above it.
    EXPECT_EQ(led.ledAtPos(5, led.height() - 2 - 5 - 1), -1);
}

TEST(LedBlockModel, Spacing255SharesTheBorder) {
    LedBlockModel led;
    // 255 is taken as the signed byte -1, so neighbours overlap by one column.
    led.setSpacing(255);
    EXPECT_EQ(led.spacing(), -1);
    EXPECT_EQ(led.width(), 2 + 4 * 12 - 3 + 2);
    // The shared border column belongs to the first LED that holds it.
    EXPECT_EQ(led.ledRect(1).x, led.ledRect(0).x + 11);
    EXPECT_EQ(led.ledAtPos(led.ledRect(1).x, 3), 0);
    EXPECT_EQ(led.ledAtPos(led.ledRect(1).x + 1, 3), 1);
}
