/*
 * Checks the password dialog's layout, which is computed from the average character width and
 * height so that it scales with the font.
 */
#include "controls/PwdQueryLayout.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(PwdQueryLayout, AverageCharWidthIsTheSampleWidthDividedBy52) {
    EXPECT_EQ(AverageCharWidth(311), 5); // 5.98 truncates
    EXPECT_EQ(AverageCharWidth(312), 6);
    EXPECT_EQ(AverageCharWidth(0), 0);
}

// Horizontal units are multiplied by X / 4 and vertical ones by Y / 8, each rounded separately.
// Rounding also absorbs floating-point error, as with the edit width just under 287.
TEST(PwdQueryLayout, PlacesEveryPartInDialogUnitsRoundedToTheNearestPixel) {
    // X = 7, Y = 13: 38 * 7 / 4 = 66.5 rounds up, 63 * 13 / 8 = 102.375 rounds down.
    const TPasswordQueryLayout l = computePasswordQueryLayout(7, 13);
    EXPECT_EQ(l.clientWidth, 315);
    EXPECT_EQ(l.clientHeight, 102);
    EXPECT_EQ(l.label.left, 14);
    EXPECT_EQ(l.label.top, 13);
    EXPECT_EQ(l.edit.left, 14);
    EXPECT_EQ(l.edit.top, 31);    // 30.875
    EXPECT_EQ(l.edit.width, 287); // 286.999..
    EXPECT_EQ(l.okButton.left, 67);
    EXPECT_EQ(l.okButton.top, 67); // 66.625
    EXPECT_EQ(l.okButton.width, 88);
    EXPECT_EQ(l.okButton.height, 23); // 22.75
    EXPECT_EQ(l.cancelButton.left, 161);
    EXPECT_EQ(l.cancelButton.top, l.okButton.top);
    EXPECT_EQ(l.cancelButton.width, l.okButton.width);
}

// A 6 by 16 font gives whole pixels for the values compared, such as 38 * 6 / 4 = 57, so exact
// doubling holds. With fractions, rounding could break it: 66.5 becomes 67, but its double is 133.
TEST(PwdQueryLayout, GrowsInProportionWithTheFont) {
    const TPasswordQueryLayout small = computePasswordQueryLayout(6, 16);
    const TPasswordQueryLayout large = computePasswordQueryLayout(12, 32);
    EXPECT_EQ(large.clientWidth, 2 * small.clientWidth);
    EXPECT_EQ(large.clientHeight, 2 * small.clientHeight);
    EXPECT_EQ(large.edit.width, 2 * small.edit.width);
    EXPECT_EQ(large.cancelButton.left, 2 * small.cancelButton.left);
    EXPECT_EQ(large.okButton.height, 2 * small.okButton.height);
}
