/*
 * Turns a picture into rectangles by giving each row one span and merging neighbouring rows with
 * equal spans. Rows are read from top to bottom; a change of span closes the open run, and the
 * last run is closed after the loop. Transparent gaps inside a span stay part of the region.
 */
#include "shell/SplashRegion.h"

#include <algorithm>

namespace korva {

std::vector<RegionRect> RegionFromBitmap(int32_t width, int32_t height, const PixelReader& pixel,
                                         int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<RegionRect> rects;
    if (width <= 0 || height <= 0 || !pixel) return rects;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (left > right || top > bottom) return rects;

    const uint32_t transparent = pixel(0, height - 1);
    int32_t runStart = 0, runEnd = 0, runTop = top;
    bool haveRun = false;
    auto closeRun = [&](int32_t lastRow) {
        if (haveRun && runStart != runEnd) {
            // The ends become exclusive here: rows 0 to 2 with the span 2 to 5 give {2, 0, 6, 3}.
            rects.push_back({runStart, runTop, runEnd + 1, lastRow + 1});
        }
    };
    for (int32_t y = top; y <= bottom; ++y) {
        int32_t start = right;
        for (int32_t x = left; x < right; ++x) {
            if (pixel(x, y) != transparent) {
                start = x;
                break;
            }
        }
        int32_t end = start;
        for (int32_t x = right; x > start; --x) {
            if (pixel(x, y) != transparent) {
                end = x;
                break;
            }
        }
        // haveRun keeps the first row from matching the initial zeros.
        if (haveRun && start == runStart && end == runEnd) continue;
        closeRun(y - 1);
        runStart = start;
        runEnd = end;
        runTop = y;
        haveRun = true;
    }
    closeRun(bottom);
    return rects;
}

} // namespace korva
