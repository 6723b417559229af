#pragma once
// The level symbols for Qt: the prepared symbol cells as images the grid and the colour key
// copy, and the symbols drawn as vector shapes with a QPainter at any size.
#include <QImage>

#include <cstdint>

#include "model/LevelSymbols.h"

class QPainter;

namespace korva {

// A pixel buffer as an opaque 32-bit image.
QImage SymbolBitmapImage(const TSymbolBitmap& bitmap);

// Prepares the ten symbol cells for a cell size (PrepareSymbolBitmaps) and wraps them.
void PrepareSymbolImages(int32_t cellSize);
// The wrapped cell of a slot (0 to 9, SymbolSlot); a null image for any other slot or before
// the cells are prepared.
const QImage& SymbolImage(int32_t slot);
// Releases the cells and their images (program end).
void ReleaseSymbolImages();

// Draws the level's symbol into the square (x, y, size): 'H', 'M', 'L' with the painter's
// current pen and brush, 'T' and 'N' in black lines (the painter's pen is restored after);
// any other letter draws nothing.
void DrawLevelSymbol(char level, QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawHighSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawMediumSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawLowSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawTbdSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);
void DrawNaSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size);

} // namespace korva
