// The viewer's page index, zoom steps and page-range checks.
#include "reporting/ViewerRules.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(ViewerRules, PageIndexLeds) {
    const LedBarLayout one = LayoutPageLeds(1, 600);
    EXPECT_EQ(one.ledCount, 1);
    EXPECT_EQ(one.ledWidth, 20);
    const LedBarLayout twelve = LayoutPageLeds(12, 100); // 12 * 8 - 1 = 95 fits
    EXPECT_EQ(twelve.ledWidth, 7);
    EXPECT_EQ(twelve.spacing, 1);
    const LedBarLayout tight = LayoutPageLeds(100, 520); // 100 * 5 + 1 fits with overlap
    EXPECT_EQ(tight.ledWidth, 6);
    EXPECT_EQ(tight.spacing, -1);

    const LedBarLayout many = LayoutPageLeds(300, 1100);
    EXPECT_EQ(many.ledCount, 255);
    EXPECT_EQ(many.ledWidth, 3);
    EXPECT_EQ(many.spacing, 0);
    EXPECT_EQ(PageOfLed(128, 255, 300), 152);
    EXPECT_EQ(LedOfPage(152, 255, 300), 128);
    EXPECT_EQ(LayoutPageLeds(300, 300).ledCount, 100);
}

TEST(ViewerRules, ZoomFitsThePaper) {
    EXPECT_DOUBLE_EQ(ZoomScale(10), 2.0);
    EXPECT_DOUBLE_EQ(ZoomScale(-40), 1.0 / 16);
    EXPECT_EQ(FitZoomStep(100, 100, 101, 101), 0);
    EXPECT_EQ(FitZoomStep(100, 100, 100, 800), -1);
    EXPECT_EQ(FitZoomStep(1, 1, 1000, 1000), 30);
    EXPECT_EQ(FitZoomStep(100000, 100000, 10, 10), -41);
}

TEST(ViewerRules, PageRangeChecks) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"0", "3", "The 'From' value cannot be empty and must be a positive value."},
        {"", "3", "The 'From' value cannot be empty and must be a positive value."},
        {"9", "9", "This value is not with the page range.\rEnter a number between 1 and 5"},
        {"2", "x", "The 'To' value cannot be empty and must be a positive value."},
        {"4", "2", "The 'From' value cannot be greater than the 'To' value."},
        {"2", "", ""},
        {"2", "4", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckExportRange(RangeEditValue(c.from, -1), RangeEditValue(c.to, 99999), 5),
                  c.message)
            << c.from << ".." << c.to;
    }
}

} // namespace
} // namespace korva
