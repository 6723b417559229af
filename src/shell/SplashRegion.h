#pragma once
// The shape of the splash window: the part of its picture that is not the transparent colour,
// the colour of the picture's bottom-left pixel, as a union of rectangles.
#include <cstdint>
#include <functional>
#include <vector>

namespace korva {

// A rectangle from (left, top) to (right, bottom), right and bottom exclusive.
struct RegionRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RegionRect&) const = default;
};

// The colour of the pixel at (x, y); only called inside the picture.
using PixelReader = std::function<uint32_t(int32_t x, int32_t y)>;

// The rectangles of the picture (width x height) between the columns left .. right and the rows
// top .. bottom (both inclusive; clipped to the picture). Each row's span runs from its first
// pixel, scanning from left up to right - 1, that differs from the transparent colour (right
// when there is none) to its last such pixel, scanning down from right to that start (the start
// when there is none). Consecutive rows with the same span form one rectangle; a span whose
// start and end are equal adds nothing.
std::vector<RegionRect> RegionFromBitmap(int32_t width, int32_t height, const PixelReader& pixel,
                                         int32_t left, int32_t top, int32_t right, int32_t bottom);

} // namespace korva
