#include "controls/ButtonLayout.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(ButtonLayout, NumGlyphsFromTheBitmapSize) {
    struct {
        int32_t w, h, current, expected;
    } cases[] = {{64, 16, 1, 4}, {80, 16, 1, 1}, {20, 16, 3, 3},
                 {32, 16, 1, 2}, {16, 16, 4, 1}, {0, 16, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(numGlyphsForBitmap(c.w, c.h, c.current), c.expected) << c.w << "x" << c.h;
}

TEST(ButtonLayout, GlyphAboveCaptionAndPressedOffset) {
    // A places-bar button: 94 x 53 inside its frame, a 32 x 33 glyph over a 50 x 13 caption.
    const ButtonContentLayout up =
        layoutButtonContent(94, 53, 32, 33, 50, 13, blGlyphTop, -1, 4, false, 0);
    EXPECT_EQ(up.glyph.x, (94 - 32 + 1) / 2);
    EXPECT_EQ(up.glyph.y, (53 - 33 - 4 - 13 + 1) / 2); // the margins share the rest
    EXPECT_EQ(up.text.y, up.glyph.y + 33 + 4);
    const ButtonContentLayout down =
        layoutButtonContent(94, 53, 32, 33, 50, 13, blGlyphTop, -1, 4, false, 1);
    EXPECT_EQ(down.glyph.x, up.glyph.x + 1);
    EXPECT_EQ(down.text.y, up.text.y + 1);
    // Right-to-left swaps left and right; no caption means no spacing.
    const ButtonContentLayout rtl =
        layoutButtonContent(40, 20, 16, 16, 0, 0, blGlyphLeft, 2, 4, true, 0);
    EXPECT_EQ(rtl.glyph.x, 40 - 2 - 16);
    const ButtonContentLayout both =
        layoutButtonContent(90, 20, 16, 16, 20, 10, blGlyphLeft, -1, -1, false, 0);
    EXPECT_EQ(both.glyph.x, (90 - 16 - 20) / 3);
    EXPECT_EQ(both.text.x, both.glyph.x + 16 + (90 - 16 - 20) / 3);
}
