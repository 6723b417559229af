/*
 * Works out button positions with integer arithmetic on plain sizes, touching no widget. The
 * layout is reduced to one axis, width for left and right or height for top and bottom; margin and
 * spacing are settled along it, and the other axis is centred.
 */
#include "controls/ButtonLayout.h"

namespace korva {

int32_t numGlyphsForBitmap(int32_t width, int32_t height, int32_t current) {
    // The sign tests come first, so the modulo cannot divide by zero. A 64 x 16 bitmap gives 4; 80
    // x 16 gives 5 and falls back to 1.
    if (width <= 0 || height <= 0 || width % height != 0) return current;
    const int32_t n = width / height;
    return n > 4 ? 1 : n;
}

ButtonContentLayout layoutButtonContent(int32_t clientW, int32_t clientH, int32_t glyphW,
                                        int32_t glyphH, int32_t textW, int32_t textH,
                                        TButtonLayout layout, int32_t margin, int32_t spacing,
                                        bool rightToLeft, int32_t offset) {
    if (rightToLeft) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const bool hasText = textW > 0 || textH > 0;
    const bool hasGlyph = glyphW > 0 && glyphH > 0;
    ButtonContentLayout out;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // Across the layout axis both are centred.
    if (horizontal) {
        out.glyph.y = (clientH - glyphH + 1) / 2;
        out.text.y = (clientH - textH + 1) / 2;
    } else {
        out.glyph.x = (clientW - glyphW + 1) / 2;
        out.text.x = (clientW - textW + 1) / 2;
    }
    // A lone glyph or caption has no gap, and clearing a spacing of -1 here lets a margin of -1
    // centre it.
    if (!hasText || !hasGlyph) spacing = 0;
    const int32_t client = horizontal ? clientW : clientH;
    const int32_t glyph = horizontal ? glyphW : glyphH;
    const int32_t text = horizontal ? textW : textH;
    if (margin == -1) {
        if (spacing == -1) {
            // With client 100, glyph 16 and text 40, both become 44 / 3 = 14, and the remaining 16
            // pixels fall at the far edge.
            margin = spacing = (client - glyph - text) / 3;
        } else {
            margin = (client - glyph - spacing - text + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (client - margin - glyph - text) / 2;
    }
    int32_t glyphPos = 0;
    int32_t textPos = 0;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        glyphPos = margin;
        textPos = margin + glyph + spacing;
    } else {
        // Here the margin counts from the far edge, and the caption is placed back from the glyph.
        glyphPos = client - margin - glyph;
        textPos = glyphPos - spacing - text;
    }
    if (horizontal) {
        out.glyph.x = glyphPos;
        out.text.x = textPos;
    } else {
        out.glyph.y = glyphPos;
        out.text.y = textPos;
    }
    out.glyph.x += offset;
    out.glyph.y += offset;
    out.text.x += offset;
    out.text.y += offset;
    return out;
}

} // namespace korva
