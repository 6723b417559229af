#include "shell/SplashRegion.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korva;

namespace {

// Rows of a picture: '.' the transparent colour, anything else opaque.
std::vector<RegionRect> regionOf(const std::vector<std::string>& rows, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom) {
    const int32_t width = static_cast<int32_t>(rows[0].size());
    const int32_t height = static_cast<int32_t>(rows.size());
    return RegionFromBitmap(
        width, height,
        [&rows](int32_t x, int32_t y) {
            return static_cast<uint32_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
        },
        left, top, right, bottom);
}

} // namespace

TEST(SplashRegion, EqualRowsMergeAndSinglePixelRowsAddNothing) {
    const std::vector<std::string> rows = {
        ".ooo..", //
        ".ooo..", //
        "..o...", // one opaque pixel: nothing
        "......", // none: nothing
        "..oooo", // the bottom row counts like any other
        "......", // the bottom-left pixel gives the transparent colour
    };
    EXPECT_EQ(regionOf(rows, 0, 0, 5, 5), (std::vector<RegionRect>{{1, 0, 4, 2}, {2, 4, 6, 5}}));
}

TEST(SplashRegion, SpanRunsFromFirstToLastOpaquePixelWithGapsInside) {
    const std::vector<std::string> rows = {
        "o..o..", //
        "......", //
    };
    EXPECT_EQ(regionOf(rows, 0, 0, 5, 1), (std::vector<RegionRect>{{0, 0, 4, 1}}));
    // A rectangle inside the picture limits the scan.
    EXPECT_EQ(regionOf(rows, 1, 0, 5, 1), (std::vector<RegionRect>{}));
}

TEST(SplashRegion, TransparentColourIsTakenFromBottomLeft) {
    const std::vector<std::string> rows = {
        "xxxx", //
        "x..x", //
        "oooo", //
    };
    EXPECT_EQ(regionOf(rows, 0, 0, 3, 2), (std::vector<RegionRect>{{0, 0, 4, 2}}));
}
