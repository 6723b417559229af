#pragma once
// The level symbols for Qt: the prepared symbol cells as images the grid and the colour key
// copy, and the symbols drawn as vector shapes with a QPainter at any size.
#include <QImage>

#include <cstdint>

#include "model/LevelSymbols.h"

class QPainter;

namespace korva {

// A pixel buffer as an opaque 32-bit image.
QImage symbolBitmapImage(const TSymbolBitmap& bitmap);

// Prepares the ten symbol cells for a cell size (PrepareSymbolBitmaps) and wraps them.
void prepareSymbolImages(int32_t cellSize);
// The wrapped cell of a slot (0 to 9, SymbolSlot); a null image for any other slot or before
// the cells are prepared.
const QImage& symbolImage(int32_t slot);
// Releases the cells and their images (program end).
void releaseSymbolImages();

// Draws the level's symbol into the square (x, y, size): 'H', 'M', 'L' with the painter's
// current pen and brush, 'T' and 'N' in black lines (the painter's pen is restored after);
// any other letter draws nothing.
void DrawLevelSymbol(char level, QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawHighSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawMediumSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawLowSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawTbdSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawNaSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);

// The twelve 21 x 21 level icons of the lists, in pairs of a normal and a selected background:
// 0/1 L, 2/3 M, 4/5 H (also X), 6/7 T, 8/9 N, 10/11 other items and questions. The symbols
// take the level colours of the settings as they are at the first call after
// ReleaseLevelIcons. A null image for any other index.
inline constexpr int32_t kLevelIconCount = 12;
inline constexpr int32_t kLevelIconSize = 21;
const QImage& levelIconImage(int32_t index);
void releaseLevelIcons();

} // namespace korva
