#pragma once
// Level symbols: besides its colour every risk level has a shape, H a diamond, M a square, L a
// circle, T a pair of facing brackets and N a diagonal cross. This module says where each
// shape lies in a square of any size (for any drawing surface), rasterises the shapes into
// plain pixel buffers, and keeps the ten small ready-made symbol cells the main grid copies
// for every visible item: one smoothed cell per level and a dimmed copy of each.
//
// Pixel buffers hold four bytes per pixel in the order blue, green, red, unused, the memory
// layout of a 32-bit device-independent bitmap; colours are stored colour values
// ($00BBGGRR). The Qt wrapping of the cells is in model/qt/LevelSymbolsQt.h.
#include <array>
#include <cstdint>
#include <vector>

namespace korva {

using TColor = int32_t;

struct TSymbolPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TSymbolPoint&) const = default;
};

// Where one symbol lies. Coordinates are pixel positions; a filled rectangle or ellipse covers
// the pixels from (left, top) up to, not including, (right, bottom).
struct TSymbolShape {
    enum Kind : uint8_t { None, Polygon, Rectangle, Ellipse, Strokes };
    Kind kind = None;
    std::vector<TSymbolPoint> polygon;                // H: its four corners
    int32_t left = 0, top = 0, right = 0, bottom = 0; // M and L
    std::vector<std::vector<TSymbolPoint>> strokes;   // T and N: lines drawn with a pen
    int32_t penWidth = 0;
};

// The shapes in the square of side `size` whose top-left corner is (x, y).
TSymbolShape highSymbolShape(int32_t x, int32_t y, int32_t size);
TSymbolShape mediumSymbolShape(int32_t x, int32_t y, int32_t size);
TSymbolShape lowSymbolShape(int32_t x, int32_t y, int32_t size);
TSymbolShape tbdSymbolShape(int32_t x, int32_t y, int32_t size);
TSymbolShape naSymbolShape(int32_t x, int32_t y, int32_t size);
// By level letter 'H', 'M', 'L', 'T', 'N'; any other letter gives a shape of kind None.
TSymbolShape levelSymbolShape(char level, int32_t x, int32_t y, int32_t size);

// A 32-bit pixel buffer. Pixels outside it are never written and read as 0.
class TSymbolBitmap {
public:
    TSymbolBitmap() = default;
    TSymbolBitmap(int32_t width, int32_t height);

    // Resizes to width x height (negative sizes count as 0); every pixel becomes black.
    void SetSize(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

    TColor PixelColor(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, TColor color);
    // Fills the pixels from (left, top) up to, not including, (right, bottom), clipped.
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TColor color);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> bytes_;
};

// Rasterises a shape: polygons, rectangles and ellipses filled with `color` (no outline),
// strokes with a round pen of the shape's width (at least 1) in `color`.
void fillSymbolShape(TSymbolBitmap& bitmap, const TSymbolShape& shape, TColor color);

// Draws the level's symbol into the square (x, y, size): H, M and L filled in `fillColor`,
// T and N in black lines; any other letter draws nothing.
void DrawLevelSymbol(char level, TSymbolBitmap& bitmap, int32_t x, int32_t y, int32_t size,
                     TColor fillColor);

// Background and symbol colour of a level's cell (levels outside H, M, L, T, N: white, black).
TColor symbolCellBackground(char level);
TColor symbolCellColor(char level);

// The symbol cells: slots 0 to 4 hold H, M, L, T, N; slots 5 to 9 the dimmed cells in the
// same order. Square, of the grid's cell size, once PrepareSymbolBitmaps has run.
inline constexpr int32_t kSymbolSlotCount = 10;
inline constexpr int32_t kDimmedSymbolOffset = 5;
extern std::array<TSymbolBitmap, kSymbolSlotCount> gSymbolBitmaps;

// Cell sizes above this are prepared at this size (the work buffer is 25 times the cell).
inline constexpr int32_t kMaxSymbolCellSize = 256;

// Redraws the ten cells for a cell size: each level's cell is drawn at five times the size
// and every 5 x 5 block of it averaged, byte by byte, into one pixel, which smooths the edges;
// the dimmed cells follow. A size of 0 or less leaves all ten empty.
void PrepareSymbolBitmaps(int32_t cellSize);

// Empties the ten cells.
void releaseSymbolBitmaps();

// The slot of a level's cell (dimmed or not); -1 for letters without a symbol (X among them).
int32_t symbolSlot(char level, bool dimmed);

// Reduces `source` into `dest` by averaging every factor x factor block byte by byte (integer
// division); dest gets source's size divided by the factor.
void reduceBitmap(const TSymbolBitmap& source, int32_t factor, TSymbolBitmap& dest);

// Every pixel's three colour bytes b become b div 2 + 64; the fourth byte stays.
void dimBitmap(TSymbolBitmap& bitmap);

} // namespace korva
