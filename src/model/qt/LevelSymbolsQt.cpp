/*
 * Turns the level symbols into Qt images and painter calls. The geometry and the cell pixels come
 * from the model; drawShape paints the shapes both for direct drawing and for the list icons. Two
 * static caches hold the results: prepareSymbolImages fills the cell images together, while a list
 * icon is made at its first request. Each cache has its own release function.
 */
#include "model/qt/LevelSymbolsQt.h"

#include "platform/qt/QtText.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <array>

namespace korva {

namespace {

std::array<QImage, kSymbolSlotCount>& Images() {
    static std::array<QImage, kSymbolSlotCount> images;
    return images;
}

void drawShape(QPainter& painter, const TSymbolShape& shape) {
    switch (shape.kind) {
    case TSymbolShape::Polygon: {
        QPolygon polygon;
        for (const auto& p : shape.polygon) polygon << QPoint(p.x, p.y);
        painter.drawPolygon(polygon);
        break;
    }
    case TSymbolShape::Rectangle:
        // QRectF takes width and height, not the far corner: edges 4 and 16 give a width of 12.
        painter.drawRect(
            QRectF(shape.left, shape.top, shape.right - shape.left, shape.bottom - shape.top));
        break;
    case TSymbolShape::Ellipse:
        painter.drawEllipse(
            QRectF(shape.left, shape.top, shape.right - shape.left, shape.bottom - shape.top));
        break;
    case TSymbolShape::Strokes: {
        // Strokes replace the pen, unlike the shapes above, which use the caller's pen and brush;
        // save and restore keep that change from leaking into later drawing.
        painter.save();
        QPen pen(Qt::black);
        pen.setWidth(shape.penWidth);
        pen.setStyle(Qt::SolidLine);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        for (const auto& stroke : shape.strokes) {
            QPolygon line;
            for (const auto& p : stroke) line << QPoint(p.x, p.y);
            painter.drawPolyline(line);
        }
        painter.restore();
        break;
    }
    case TSymbolShape::None:
        break;
    }
}

} // namespace

QImage symbolBitmapImage(const TSymbolBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const auto color = static_cast<uint32_t>(bitmap.PixelColor(x, y));
            line[x] = platform::colorFromStored(color).rgb();
        }
    }
    return image;
}

void prepareSymbolImages(int32_t cellSize) {
    // The bitmaps have to be made first, as the loop copies their pixels; a later call with
    // another size replaces all the images.
    PrepareSymbolBitmaps(cellSize);
    auto& images = Images();
    for (size_t k = 0; k < images.size(); ++k) images[k] = symbolBitmapImage(gSymbolBitmaps[k]);
}

// The reference points into the cache, so a later prepare or release changes the image behind it;
// copy the QImage to keep it.
const QImage& symbolImage(int32_t slot) {
    static const QImage none;
    if (slot < 0 || slot >= kSymbolSlotCount) return none;
    return Images()[static_cast<size_t>(slot)];
}

void releaseSymbolImages() {
    releaseSymbolBitmaps();
    for (auto& image : Images()) image = QImage();
}

void DrawLevelSymbol(char level, QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, levelSymbolShape(level, x, y, size));
}

void DrawHighSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, highSymbolShape(x, y, size));
}

void DrawMediumSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, mediumSymbolShape(x, y, size));
}

void DrawLowSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, lowSymbolShape(x, y, size));
}

void DrawTbdSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, tbdSymbolShape(x, y, size));
}

void DrawNaSymbol(QPainter& painter, int32_t x, int32_t y, int32_t size) {
    drawShape(painter, naSymbolShape(x, y, size));
}

namespace {

std::array<QImage, kLevelIconCount>& Icons() {
    static std::array<QImage, kLevelIconCount> icons;
    return icons;
}

QImage makeLevelIcon(int32_t index) {
    static constexpr std::array<char, 6> kIconLevels = {'L', 'M', 'H', 'T', 'N', '?'};
    // Half the index picks the letter and an odd index the selected background: 5 gives 5 / 2 = 2,
    // so 'H', selected. The letters have to number kLevelIconCount / 2, or the lookup would run
    // past the array.
    const char level = kIconLevels[static_cast<size_t>(index / 2)];
    const bool selected = index % 2 != 0;
    QImage image(kLevelIconSize, kLevelIconSize, QImage::Format_RGB32);
    image.fill(selected ? QGuiApplication::palette().color(QPalette::Highlight) : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (level == '?') {
        // Other items and questions: a small page with a question mark.
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        painter.setBrush(QColor(0xFF, 0xFF, 0xE8));
        // Half-pixel edges centre the one-pixel pen on whole pixels, so the antialiased frame
        // stays sharp.
        painter.drawRect(QRectF(4.5, 2.5, 12, 16));
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x00, 0x00, 0x80));
        painter.drawText(QRect(4, 3, 13, 16), Qt::AlignCenter, QStringLiteral("?"));
        return image;
    }
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    painter.setBrush(platform::colorFromStored(static_cast<uint32_t>(symbolCellBackground(level))));
    // A 19-pixel square from 1 to 20 leaves a one-pixel margin in the 21-pixel icon.
    drawShape(painter, levelSymbolShape(level, 1, 1, 19));
    return image;
}

} // namespace

const QImage& levelIconImage(int32_t index) {
    static const QImage none;
    if (index < 0 || index >= kLevelIconCount) return none;
    QImage& icon = Icons()[static_cast<size_t>(index)];
    // A null image marks an icon not made yet; once made, its colours, the palette's highlight
    // among them, stay fixed until releaseLevelIcons.
    if (icon.isNull()) icon = makeLevelIcon(index);
    return icon;
}

void releaseLevelIcons() {
    for (auto& icon : Icons()) icon = QImage();
}

} // namespace korva
