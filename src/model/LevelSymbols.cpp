/*
 * Turns a level letter into pixels in two stages: the geometry functions return a TSymbolShape in
 * integer coordinates, and fillSymbolShape rasterises that shape into a TSymbolBitmap.
 * PrepareSymbolBitmaps chains these stages for the five levels on an enlarged work buffer, shrinks
 * each result and stores it with a dimmed copy in the shared gSymbolBitmaps. symbolSlot then maps
 * a letter to its place in that array. The cells are plain stored pixels, so a change of cell size
 * or level colours shows only after PrepareSymbolBitmaps runs again.
 */
#include "model/LevelSymbols.h"

#include <algorithm>
#include <cmath>

#include "model/Settings.h"
#include "platform/NumUtils.h"

namespace korva {

std::array<TSymbolBitmap, kSymbolSlotCount> gSymbolBitmaps;

namespace {

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kNaGrey = 0x00808080;
constexpr int32_t kSupersampling = 5;
// The position in this list is the slot number, for drawing as well as for lookup. Its length has
// to equal kDimmedSymbolOffset, or plain and dimmed cells would overlap or leave gaps.
constexpr std::array<char, 5> kSlotLevels = {'H', 'M', 'L', 'T', 'N'};

struct Centre {
    int32_t cx;
    int32_t cy;
};

// Integer halves: in a square of odd side 5 the centre is offset by 2, the middle pixel.
Centre centreOf(int32_t x, int32_t y, int32_t size) {
    return {x + size / 2, y + size / 2};
}

// Distance from (px, py) to the segment a-b.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    // A segment whose ends coincide keeps t = 0, which avoids dividing by zero and measures the
    // distance to that one point. Otherwise t is where the perpendicular from the point meets the
    // line, and clamping it to 0..1 makes the nearer end count beyond the segment.
    if (lengthSquared > 0.0)
        t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
    const double nx = ax + t * dx - px;
    const double ny = ay + t * dy - py;
    return std::sqrt(nx * nx + ny * ny);
}

// Pixel (x, y) has its centre at (x + 0.5, y + 0.5); a point of a shape names a pixel, so it
// stands at that pixel's centre too.
void fillPolygon(TSymbolBitmap& bitmap, const std::vector<TSymbolPoint>& points, TColor color) {
    // Fewer than three points enclose no area, and the next line needs at least one point to
    // exist.
    if (points.size() < 3) return;
    int32_t top = points[0].y, bottom = points[0].y;
    for (const auto& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, bitmap.Height() - 1);
    std::vector<double> crossings;
    for (int32_t y = top; y <= bottom; ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            const double ay = a.y + 0.5, by = b.y + 0.5;
            // One end is tested inclusively and the other strictly, so a corner lying exactly on
            // the scan line is counted once where the outline passes through it. Horizontal edges
            // never qualify, which keeps by - ay nonzero in the division, and a closed outline
            // yields an even number of crossings.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) {
                const double t = (sy - ay) / (by - ay);
                crossings.push_back(a.x + 0.5 + t * (b.x - a.x));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // Once sorted, the crossings pair up as entry and exit, so a concave outline can give
        // several spans in a row. Crossings at 3.2 and 6.9 give from = ceil(2.7) = 3 and to =
        // floor(6.4) = 6: pixels 3 to 6, with centres 3.5 to 6.5.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centre lies between the two crossings.
            const auto from = static_cast<int32_t>(std::ceil(crossings[i] - 0.5));
            const auto to = static_cast<int32_t>(std::floor(crossings[i + 1] - 0.5));
            // The + 1 turns the inclusive last pixel into FillRect's exclusive edge. FillRect also
            // clips the span sideways; only the rows were clipped above.
            if (to >= from) bitmap.FillRect(from, y, to + 1, y + 1, color);
        }
    }
}

void fillEllipse(TSymbolBitmap& bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 TColor color) {
    // An empty box also has to stop here because rx or ry would be zero and is divided by below.
    if (right <= left || bottom <= top) return;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0;
    const double ry = (bottom - top) / 2.0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, bitmap.Height()); ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        for (int32_t x = std::max(left, 0); x < std::min(right, bitmap.Width()); ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            // Offsets are scaled by the radii, so the ellipse becomes a unit circle. In a 4 x 4
            // box, pixel (0, 0) has dx = dy = -0.75 and a sum of 1.125, so the corner stays
            // untouched; pixel (0, 1) gives 0.625 and is painted.
            if (dx * dx + dy * dy <= 1.0) bitmap.SetPixelColor(x, y, color);
        }
    }
}

void strokeSegment(TSymbolBitmap& bitmap, TSymbolPoint a, TSymbolPoint b, int32_t penWidth,
                   TColor color) {
    const double radius = std::max(penWidth, 1) / 2.0;
    // Bounds the pixels tested to the segment's box widened by the pen radius. Too small a reach
    // would cut off the round ends.
    const auto reach = static_cast<int32_t>(std::ceil(radius)) + 1;
    const int32_t left = std::max(std::min(a.x, b.x) - reach, 0);
    const int32_t right = std::min(std::max(a.x, b.x) + reach, bitmap.Width() - 1);
    const int32_t top = std::max(std::min(a.y, b.y) - reach, 0);
    const int32_t bottom = std::min(std::max(a.y, b.y) + reach, bitmap.Height() - 1);
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            // Pixel centres and end points are both half a pixel off their integer coordinates, so
            // the halves cancel and plain integers will do. Testing the distance to the segment
            // rounds the ends, which also closes the joints between consecutive segments.
            if (segmentDistance(x, y, a.x, a.y, b.x, b.y) <= radius) {
                bitmap.SetPixelColor(x, y, color);
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

TSymbolShape highSymbolShape(int32_t x, int32_t y, int32_t size) {
    const auto [cx, cy] = centreOf(x, y, size);
    // With size 24 at (0, 0) the centre is (12, 12) and d is 11, giving the corners (12, 1), (23,
    // 12), (12, 23) and (1, 12).
    const int32_t d = MulDiv(size, 11, 24);
    TSymbolShape shape;
    shape.kind = TSymbolShape::Polygon;
    shape.polygon = {{cx, cy - d}, {cx + d, cy}, {cx, cy + d}, {cx - d, cy}};
    return shape;
}

TSymbolShape mediumSymbolShape(int32_t x, int32_t y, int32_t size) {
    // The margin is a sixth of the side: size 24 gives 4, so the square runs from 4 up to, not
    // including, 20.
    const int32_t d = MulDiv(size, 4, 24);
    TSymbolShape shape;
    shape.kind = TSymbolShape::Rectangle;
    shape.left = x + d;
    shape.top = y + d;
    shape.right = x + size - d;
    shape.bottom = y + size - d;
    return shape;
}

TSymbolShape lowSymbolShape(int32_t x, int32_t y, int32_t size) {
    // Borrows the square's box, so the circle has the same extent and any change to the square's
    // margin moves both.
    TSymbolShape shape = mediumSymbolShape(x, y, size);
    shape.kind = TSymbolShape::Ellipse;
    return shape;
}

TSymbolShape tbdSymbolShape(int32_t x, int32_t y, int32_t size) {
    const auto [cx, cy] = centreOf(x, y, size);
    const int32_t a = MulDiv(size, 2, 12);
    const int32_t b = MulDiv(size, 4, 12);
    TSymbolShape shape;
    shape.kind = TSymbolShape::Strokes;
    shape.penWidth = MulDiv(size, 1, 12);
    // For size 24 at (0, 0), a = 4 and b = 8: the left stroke runs (8, 4), (4, 8), (4, 16), (9,
    // 21). The last point goes one pixel further along its diagonal than the mirror image of the
    // first, (8, 20).
    shape.strokes = {
        {{cx - a, cy - b}, {cx - b, cy - a}, {cx - b, cy + a}, {cx - a + 1, cy + b + 1}},
        {{cx + a, cy - b}, {cx + b, cy - a}, {cx + b, cy + a}, {cx + a - 1, cy + b + 1}},
    };
    return shape;
}

TSymbolShape naSymbolShape(int32_t x, int32_t y, int32_t size) {
    const auto [cx, cy] = centreOf(x, y, size);
    const int32_t a = MulDiv(size, 2, 12);
    TSymbolShape shape;
    shape.kind = TSymbolShape::Strokes;
    shape.penWidth = MulDiv(size, 1, 12);
    // The far ends also reach one pixel further: size 24 at (0, 0) gives (8, 8) to (17, 17) and
    // (8, 16) to (17, 7).
    shape.strokes = {
        {{cx - a, cy - a}, {cx + a + 1, cy + a + 1}},
        {{cx - a, cy + a}, {cx + a + 1, cy - a - 1}},
    };
    return shape;
}

TSymbolShape levelSymbolShape(char level, int32_t x, int32_t y, int32_t size) {
    switch (level) {
    case 'H':
        return highSymbolShape(x, y, size);
    case 'M':
        return mediumSymbolShape(x, y, size);
    case 'L':
        return lowSymbolShape(x, y, size);
    case 'T':
        return tbdSymbolShape(x, y, size);
    case 'N':
        return naSymbolShape(x, y, size);
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Pixel buffers

TSymbolBitmap::TSymbolBitmap(int32_t width, int32_t height) {
    SetSize(width, height);
}

void TSymbolBitmap::SetSize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // assign overwrites every byte even when the size is unchanged, so no old pixels survive. The
    // factors are widened before multiplying, so the product is not formed in 32-bit signed
    // arithmetic.
    bytes_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

TColor TSymbolBitmap::PixelColor(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + x) * 4;
    // Blue, green, red in memory; the colour value keeps red in its lowest byte.
    return static_cast<TColor>(uint32_t{bytes_[at + 2]} | uint32_t{bytes_[at + 1]} << 8 |
                               uint32_t{bytes_[at]} << 16 | uint32_t{bytes_[at + 3]} << 24);
}

void TSymbolBitmap::SetPixelColor(int32_t x, int32_t y, TColor color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + x) * 4;
    const auto value = static_cast<uint32_t>(color);
    // The exact inverse of PixelColor: 0x00102030 is stored as the bytes 10, 20, 30, 00 (hex).
    bytes_[at] = static_cast<uint8_t>(value >> 16);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
    bytes_[at + 2] = static_cast<uint8_t>(value);
    bytes_[at + 3] = static_cast<uint8_t>(value >> 24);
}

void TSymbolBitmap::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             TColor color) {
    // Callers may pass edges outside the buffer. If clipping leaves left >= right or top >=
    // bottom, the loops simply do not run.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) SetPixelColor(x, y, color);
    }
}

void fillSymbolShape(TSymbolBitmap& bitmap, const TSymbolShape& shape, TColor color) {
    switch (shape.kind) {
    case TSymbolShape::Polygon:
        fillPolygon(bitmap, shape.polygon, color);
        break;
    case TSymbolShape::Rectangle:
        bitmap.FillRect(shape.left, shape.top, shape.right, shape.bottom, color);
        break;
    case TSymbolShape::Ellipse:
        fillEllipse(bitmap, shape.left, shape.top, shape.right, shape.bottom, color);
        break;
    case TSymbolShape::Strokes:
        for (const auto& stroke : shape.strokes) {
            // Written as i + 1 < size() because size() - 1 would wrap around for an empty stroke.
            // A stroke of a single point draws nothing.
            for (size_t i = 0; i + 1 < stroke.size(); ++i) {
                strokeSegment(bitmap, stroke[i], stroke[i + 1], shape.penWidth, color);
            }
        }
        break;
    case TSymbolShape::None:
        break;
    }
}

void DrawLevelSymbol(char level, TSymbolBitmap& bitmap, int32_t x, int32_t y, int32_t size,
                     TColor fillColor) {
    const TSymbolShape shape = levelSymbolShape(level, x, y, size);
    fillSymbolShape(bitmap, shape, shape.kind == TSymbolShape::Strokes ? kBlack : fillColor);
}

// T has no case of its own and takes the white default.
TColor symbolCellBackground(char level) {
    switch (level) {
    case 'H':
        return hiColor;
    case 'M':
        return medColor;
    case 'L':
        return lowColor;
    case 'N':
        return kNaGrey;
    default:
        return kWhite;
    }
}

TColor symbolCellColor(char level) {
    switch (level) {
    case 'H':
        return FHiColor;
    case 'M':
        return FMedColor;
    case 'L':
        return FLoColor;
    default:
        return kBlack;
    }
}

// ---------------------------------------------------------------------------------------------
// The prepared cells

void reduceBitmap(const TSymbolBitmap& source, int32_t factor, TSymbolBitmap& dest) {
    // A factor below 1 acts as 1, a plain copy, and keeps the divisions defined.
    if (factor < 1) factor = 1;
    const int32_t width = source.Width() / factor;
    const int32_t height = source.Height() / factor;
    // dest must be a different bitmap from source: SetSize zeroes its pixels before any are read.
    dest.SetSize(width, height);
    const auto& in = source.Bytes();
    auto& out = dest.Bytes();
    const auto sourceWidth = static_cast<size_t>(source.Width());
    const auto blockSize = static_cast<uint32_t>(factor * factor);
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            std::array<uint32_t, 4> sums{};
            for (int32_t v = 0; v < factor; ++v) {
                const size_t row = static_cast<size_t>(j * factor + v) * sourceWidth;
                for (int32_t u = 0; u < factor; ++u) {
                    const size_t at = (row + static_cast<size_t>(i * factor + u)) * 4;
                    for (size_t k = 0; k < 4; ++k) sums[k] += in[at + k];
                }
            }
            const size_t at = (static_cast<size_t>(j) * static_cast<size_t>(width) + i) * 4;
            // Each of the four bytes is averaged on its own. In a 5 x 5 block with ten bytes of
            // 255 and fifteen of 0, the sum 2550 divided by 25 gives 102.
            for (size_t k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(sums[k] / blockSize);
        }
    }
}

void dimBitmap(TSymbolBitmap& bitmap) {
    auto& bytes = bitmap.Bytes();
    for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
        // Results stay within 64 (from 0) and 191 (from 255), so the cast loses nothing. Dimming
        // twice changes the pixels again, 191 becoming 159, so it must be applied to a fresh copy.
        for (size_t k = 0; k < 3; ++k) bytes[at + k] = static_cast<uint8_t>(bytes[at + k] / 2 + 64);
    }
}

void PrepareSymbolBitmaps(int32_t cellSize) {
    if (cellSize <= 0) {
        releaseSymbolBitmaps();
        return;
    }
    // The cap limits the work buffer to 1280 x 1280 pixels, about 6.5 million bytes.
    cellSize = std::min(cellSize, kMaxSymbolCellSize);
    const int32_t side = kSupersampling * cellSize;
    TSymbolBitmap work(side, side);
    // One work buffer serves all five levels. The background fill has to come first in each round,
    // since it wipes the previous level's symbol; its extra pixel is clipped by FillRect.
    for (size_t k = 0; k < kSlotLevels.size(); ++k) {
        const char level = kSlotLevels[k];
        // The cell: its background over the square and one pixel more, then the symbol.
        work.FillRect(0, 0, side + 1, side + 1, symbolCellBackground(level));
        DrawLevelSymbol(level, work, 0, 0, side, symbolCellColor(level));
        reduceBitmap(work, kSupersampling, gSymbolBitmaps[k]);
        // The copy is taken after the reduction and only the copy is dimmed, leaving the plain
        // cell intact.
        gSymbolBitmaps[k + kDimmedSymbolOffset] = gSymbolBitmaps[k];
        dimBitmap(gSymbolBitmaps[k + kDimmedSymbolOffset]);
    }
}

void releaseSymbolBitmaps() {
    for (auto& bitmap : gSymbolBitmaps) bitmap.SetSize(0, 0);
}

// 'L' is found at index 2, so it gives slot 2, or 7 when dimmed. Callers have to check for -1
// before indexing gSymbolBitmaps, and a valid slot can still hold an empty cell if none have been
// prepared.
int32_t symbolSlot(char level, bool dimmed) {
    for (size_t k = 0; k < kSlotLevels.size(); ++k) {
        if (kSlotLevels[k] == level) {
            return static_cast<int32_t>(k) + (dimmed ? kDimmedSymbolOffset : 0);
        }
    }
    return -1;
}

} // namespace korva
