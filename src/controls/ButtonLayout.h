#pragma once
// The arithmetic of the flat speed button (TSpeedButtonEx): how many images a glyph bitmap
// holds, and where glyph and caption go inside the button.
#include <cstdint>

namespace korva {

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The number of images a glyph of this size holds: width / height when the width is a
// multiple of the height (1 when that exceeds 4), else `current`.
int32_t numGlyphsForBitmap(int32_t width, int32_t height, int32_t current);

struct ButtonPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct ButtonContentLayout {
    ButtonPoint glyph; // top-left of the glyph image
    ButtonPoint text;  // top-left of the caption's bounds
};

// Places a glyph of glyphW x glyphH and a caption of textW x textH (0 x 0 for none) in a
// client area of clientW x clientH. Margin and spacing of -1 share the free space; the
// content offset (1 in the pressed states) moves both.
ButtonContentLayout layoutButtonContent(int32_t clientW, int32_t clientH, int32_t glyphW,
                                        int32_t glyphH, int32_t textW, int32_t textH,
                                        TButtonLayout layout, int32_t margin, int32_t spacing,
                                        bool rightToLeft, int32_t offset);

} // namespace korva
