/*
 * Checks level symbols at successive stages: the outline as plain coordinates, the outline painted
 * into a bitmap, and the finished cells that PrepareSymbolBitmaps leaves in the global
 * gSymbolBitmaps. Finished cells are painted at five times their size and averaged down, so a
 * coordinate in the 60-pixel work cell divided by 5 gives the place in a 12-pixel cell. symbolSlot
 * turns a level letter into an index of that array, which holds normal and dimmed cells. The tests
 * that read the array prepare it first, since its contents depend on the size and colours last
 * used.
 */
#include "model/LevelSymbols.h"

#include <gtest/gtest.h>

#include "model/Settings.h"

using namespace korva;

namespace {

class LevelSymbolsTest : public ::testing::Test {};

// Only exact colour matches count: each comparison adds 0 or 1, so blended edge pixels are left
// out.
int32_t countPixels(const TSymbolBitmap& bitmap, TColor color) {
    int32_t n = 0;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        for (int32_t x = 0; x < bitmap.Width(); ++x) n += bitmap.PixelColor(x, y) == color;
    }
    return n;
}

} // namespace

TEST_F(LevelSymbolsTest, ShapeGeometryInTheWorkCellOfSize12) {
    // The 60-pixel work cell of a 12-pixel symbol: the diamond's half-diagonal is 28, the
    // square and the circle are inset by 10.
    const TSymbolShape high = highSymbolShape(0, 0, 60);
    ASSERT_EQ(high.kind, TSymbolShape::Polygon);
    // Centre 30 with half-diagonal 28 gives the extremes 2 and 58. Vector equality also fixes the
    // order of the points: top, right, bottom, left.
    EXPECT_EQ(high.polygon, (std::vector<TSymbolPoint>{{30, 2}, {58, 30}, {30, 58}, {2, 30}}));

    const TSymbolShape medium = mediumSymbolShape(0, 0, 60);
    EXPECT_EQ(medium.kind, TSymbolShape::Rectangle);
    EXPECT_EQ(medium.left, 10);
    EXPECT_EQ(medium.top, 10);
    EXPECT_EQ(medium.right, 50);
    EXPECT_EQ(medium.bottom, 50);
    const TSymbolShape low = lowSymbolShape(0, 0, 60);
    EXPECT_EQ(low.kind, TSymbolShape::Ellipse);
    EXPECT_EQ(low.left, 10);

    const TSymbolShape tbd = tbdSymbolShape(0, 0, 60);
    // Has to be fatal: the strokes are indexed below, and a shorter vector would be read out of
    // bounds.
    ASSERT_EQ(tbd.strokes.size(), 2u);
    EXPECT_EQ(tbd.penWidth, 5);
    EXPECT_EQ(tbd.strokes[0], (std::vector<TSymbolPoint>{{20, 10}, {10, 20}, {10, 40}, {21, 51}}));
    EXPECT_EQ(tbd.strokes[1], (std::vector<TSymbolPoint>{{40, 10}, {50, 20}, {50, 40}, {39, 51}}));

    const TSymbolShape na = naSymbolShape(0, 0, 60);
    ASSERT_EQ(na.strokes.size(), 2u);
    EXPECT_EQ(na.strokes[0], (std::vector<TSymbolPoint>{{20, 20}, {41, 41}}));
    EXPECT_EQ(na.strokes[1], (std::vector<TSymbolPoint>{{20, 40}, {41, 19}}));

    // The square follows its corner.
    const TSymbolShape moved = mediumSymbolShape(7, 3, 24);
    // The inset scales with the cell: 24 * 10 / 60 = 4. So left is 7 + 4 = 11 and top 3 + 4 = 7,
    // while right is 7 + 24 - 4 = 27 and bottom 3 + 24 - 4 = 23.
    EXPECT_EQ(moved.left, 11);
    EXPECT_EQ(moved.top, 7);
    EXPECT_EQ(moved.right, 27);
    EXPECT_EQ(moved.bottom, 23);
}

TEST_F(LevelSymbolsTest, OtherLettersDrawNothing) {
    for (char level : {'X', ' ', '*', 'h', '\0'}) {
        EXPECT_EQ(levelSymbolShape(level, 0, 0, 24).kind, TSymbolShape::None);
        TSymbolBitmap bitmap(24, 24);
        // The background differs from both the drawing colour and the zero of a fresh bitmap, so a
        // single touched pixel would lower the count.
        bitmap.FillRect(0, 0, 24, 24, 0x123456);
        DrawLevelSymbol(level, bitmap, 0, 0, 24, 0x000000);
        EXPECT_EQ(countPixels(bitmap, 0x123456), 24 * 24) << level;
    }
}

TEST_F(LevelSymbolsTest, FilledShapesStayInsideTheirOutline) {
    TSymbolBitmap bitmap(60, 60);
    DrawLevelSymbol('M', bitmap, 0, 0, 60, 0x0000FF);
    // Right and bottom are exclusive: the edges 10 and 50 cover pixels 10 to 49, which is 40 each
    // way, and column 50 stays untouched.
    EXPECT_EQ(countPixels(bitmap, 0x0000FF), 40 * 40);
    EXPECT_EQ(bitmap.PixelColor(10, 10), 0x0000FF);
    EXPECT_EQ(bitmap.PixelColor(49, 49), 0x0000FF);
    EXPECT_EQ(bitmap.PixelColor(50, 49), 0);

    TSymbolBitmap circle(60, 60);
    DrawLevelSymbol('L', circle, 0, 0, 60, 0x0000FF);
    EXPECT_EQ(circle.PixelColor(30, 30), 0x0000FF);
    EXPECT_EQ(circle.PixelColor(11, 11), 0); // the corner of the square lies outside the circle
    EXPECT_EQ(circle.PixelColor(10, 30), 0x0000FF);

    TSymbolBitmap diamond(60, 60);
    DrawLevelSymbol('H', diamond, 0, 0, 60, 0x0000FF);
    EXPECT_EQ(diamond.PixelColor(30, 30), 0x0000FF);
    EXPECT_EQ(diamond.PixelColor(30, 3), 0x0000FF);
    EXPECT_EQ(diamond.PixelColor(30, 1), 0);
    // Outside the diamond: the distances from the centre add up to 20 + 20 = 40, more than the
    // half-diagonal of 28.
    EXPECT_EQ(diamond.PixelColor(10, 10), 0);

    // T and N are black lines whatever the fill colour.
    TSymbolBitmap cross(60, 60);
    // Black lines have the value 0, the same as an unpainted pixel, so the background must be
    // white for them to show.
    cross.FillRect(0, 0, 60, 60, 0xFFFFFF);
    DrawLevelSymbol('N', cross, 0, 0, 60, 0x0000FF);
    EXPECT_EQ(cross.PixelColor(30, 30), 0);
    EXPECT_EQ(cross.PixelColor(5, 30), 0xFFFFFF);
    EXPECT_EQ(countPixels(cross, 0x0000FF), 0);
}

TEST_F(LevelSymbolsTest, PreparedCellsAreSmoothedFromFiveTimesTheSize) {
    PrepareSymbolBitmaps(12);
    for (const auto& bitmap : gSymbolBitmaps) {
        EXPECT_EQ(bitmap.Width(), 12);
        EXPECT_EQ(bitmap.Height(), 12);
    }
    const TSymbolBitmap& medium = gSymbolBitmaps[symbolSlot('M', false)];
    // The square is inset by exactly 2 cell pixels: its edge pixels are pure symbol colour,
    // the ones outside pure background.
    EXPECT_EQ(medium.PixelColor(2, 2), FMedColor);
    EXPECT_EQ(medium.PixelColor(9, 9), FMedColor);
    EXPECT_EQ(medium.PixelColor(1, 1), medColor);
    EXPECT_EQ(medium.PixelColor(10, 5), medColor);

    const TSymbolBitmap& high = gSymbolBitmaps[symbolSlot('H', false)];
    EXPECT_EQ(high.PixelColor(6, 6), FHiColor);
    EXPECT_EQ(high.PixelColor(0, 0), hiColor);
    // An edge pixel of the diamond is a mixture: neither the background nor the symbol.
    bool mixed = false;
    // Row 3 averages work rows 15 to 19, where the slanted left edge moves from about x = 17 to x
    // = 13. It crosses the block of columns 15 to 19, so cell pixel 3 takes in both colours.
    for (int32_t x = 0; x < 12 && !mixed; ++x) {
        const TColor c = high.PixelColor(x, 3);
        mixed = c != hiColor && c != FHiColor;
    }
    EXPECT_TRUE(mixed);

    EXPECT_EQ(gSymbolBitmaps[symbolSlot('T', false)].PixelColor(0, 0), 0xFFFFFF);
    EXPECT_EQ(gSymbolBitmaps[symbolSlot('N', false)].PixelColor(0, 0), 0x808080);
    EXPECT_EQ(gSymbolBitmaps[symbolSlot('L', false)].PixelColor(0, 0), lowColor);
}

TEST_F(LevelSymbolsTest, ReductionAveragesEachByteByIntegerDivision) {
    // One block of 5 by 5 source pixels shrinks to a single pixel, so the result is one average
    // that can be worked out by hand; 122 is 0x7A.
    TSymbolBitmap source(5, 5);
    source.FillRect(0, 0, 5, 5, 0x000000);
    // 12 of 25 pixels white: 255 * 12 / 25 = 122.4, truncated to 122 in every byte.
    for (int32_t k = 0; k < 12; ++k) source.SetPixelColor(k % 5, k / 5, 0xFFFFFF);
    TSymbolBitmap dest;
    reduceBitmap(source, 5, dest);
    ASSERT_EQ(dest.Width(), 1);
    EXPECT_EQ(dest.PixelColor(0, 0), 0x7A7A7A);
}

TEST_F(LevelSymbolsTest, DimmedCellsHalveEveryColourByteAndAdd64) {
    PrepareSymbolBitmaps(12);
    const TSymbolBitmap& tbd = gSymbolBitmaps[symbolSlot('T', true)];
    // 255 / 2 = 127, and 127 + 64 = 191 = 0xBF. A zero byte becomes 64 = 0x40, which is why black
    // turns grey below.
    EXPECT_EQ(tbd.PixelColor(0, 0), 0xBFBFBF); // white
    const TSymbolBitmap& high = gSymbolBitmaps[symbolSlot('H', true)];
    EXPECT_EQ(high.PixelColor(6, 6), 0x404040); // the black diamond
    EXPECT_EQ(high.PixelColor(0, 0), 0x4040BF); // red $0000FF
    // Every dimmed pixel is its normal pixel dimmed.
    for (int32_t slot = 0; slot < kDimmedSymbolOffset; ++slot) {
        // A copy is needed because dimBitmap works in place and would otherwise alter the shared
        // normal cell.
        TSymbolBitmap copy = gSymbolBitmaps[slot];
        dimBitmap(copy);
        EXPECT_EQ(copy.Bytes(), gSymbolBitmaps[slot + kDimmedSymbolOffset].Bytes());
    }
}

TEST_F(LevelSymbolsTest, CellsFollowTheLevelColourSettings) {
    hiColor = 0x00123456;
    FHiColor = 0x00FFFFFF;
    // Must follow the colour changes: cells take their colours when they are prepared. Pixel (0,
    // 0) then shows the background and (5, 5) the inside of the diamond.
    PrepareSymbolBitmaps(10);
    EXPECT_EQ(gSymbolBitmaps[0].PixelColor(0, 0), 0x123456);
    EXPECT_EQ(gSymbolBitmaps[0].PixelColor(5, 5), 0xFFFFFF);
}

TEST_F(LevelSymbolsTest, SlotsAndUnusableSizes) {
    EXPECT_EQ(symbolSlot('H', false), 0);
    EXPECT_EQ(symbolSlot('N', false), 4);
    EXPECT_EQ(symbolSlot('M', true), 6);
    EXPECT_EQ(symbolSlot('X', false), -1);
    EXPECT_EQ(symbolSlot('*', true), -1);

    // Zero and negative sizes leave the cells empty, an oversized request is cut to
    // kMaxSymbolCellSize, and 1 is the smallest size that still yields a cell.
    PrepareSymbolBitmaps(0);
    EXPECT_TRUE(gSymbolBitmaps[0].Empty());
    PrepareSymbolBitmaps(-5);
    EXPECT_TRUE(gSymbolBitmaps[9].Empty());
    PrepareSymbolBitmaps(100000);
    EXPECT_EQ(gSymbolBitmaps[0].Width(), kMaxSymbolCellSize);
    PrepareSymbolBitmaps(1);
    EXPECT_EQ(gSymbolBitmaps[3].Width(), 1);
}
