/*
 * Samples single pixels to check prepared symbol images and directly painted symbols. The images
 * live in shared state: they are built for one cell size, looked up by slot and gone after the
 * release, so preparation has to come before the lookups.
 */
#include "model/qt/LevelSymbolsQt.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "model/Settings.h"

using namespace korva;

TEST(LevelSymbolsQt, PreparedImagesCarryTheCellColours) {
    prepareSymbolImages(12);
    const QImage& high = symbolImage(symbolSlot('H', false));
    ASSERT_EQ(high.size(), QSize(12, 12));
    EXPECT_EQ(high.pixelColor(0, 0), QColor(0xFF, 0x00, 0x00)); // hiColor $000000FF is red
    EXPECT_EQ(high.pixelColor(6, 6), QColor(Qt::black));
    const QImage& dimmedTbd = symbolImage(symbolSlot('T', true));
    EXPECT_EQ(dimmedTbd.pixelColor(0, 0), QColor(0xBF, 0xBF, 0xBF));
    const QImage& low = symbolImage(symbolSlot('L', false));
    // Red and blue are both 33 here, so this colour reads the same in either byte order; the red H
    // cell is what settles which end holds red.
    EXPECT_EQ(low.pixelColor(0, 0), QColor(0x33, 0xC0, 0x33)); // lowColor $0033C033
    EXPECT_TRUE(symbolImage(-1).isNull());
    EXPECT_TRUE(symbolImage(10).isNull());
    releaseSymbolImages();
    EXPECT_TRUE(symbolImage(0).isNull());
}

TEST(LevelSymbolsQt, VectorSymbolsUseThePaintersBrushAndRestoreItsPen) {
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // No pen is set first, so that a pen left behind by drawing N would show in the style check
    // below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    DrawLevelSymbol('M', painter, 0, 0, 48);
    EXPECT_EQ(image.pixelColor(24, 24), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));

    image.fill(Qt::white);
    DrawLevelSymbol('N', painter, 0, 0, 48);
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::black));
    EXPECT_EQ(painter.pen().style(), Qt::NoPen);

    image.fill(Qt::white);
    DrawLevelSymbol('X', painter, 0, 0, 48);
    painter.end();
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::white));
}
