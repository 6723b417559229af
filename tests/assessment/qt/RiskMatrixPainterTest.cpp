// The risk matrix painted into an image: zone colours, grid, frame and marker by their pixels.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "assessment/qt/RiskMatrixPainter.h"
#include "model/Element.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

namespace korva {
namespace {

// Paints one matrix into a white image, and the tests read single pixels from it. The left edge is
// x = 20, the bottom edge y = 219 and a cell is 41 pixels wide and high, so five cells reach up to
// y = 14 and right to x = 225. Impact chooses the column and value the height of the marker.
QImage Paint(const TElement& element, int kind, int value, int impact, char level) {
    QImage image(260, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawRiskMatrix(painter, element, kind, 20, 219, 41, value, impact, level);
    // Drawing must leave the painter with a black pen of width 1.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
    EXPECT_EQ(painter.pen().width(), 1);
    return image;
}

QColor Stored(int32_t color) {
    return platform::colorFromStored(static_cast<uint32_t>(color));
}

class RiskMatrixPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TRiskType& risks = element.riskTypes[1];
        // One limit per impact column: in column 3 a value above 4 is high, above 2 medium and
        // otherwise low.
        risks.maxLvlMed = {5, 5, 4, 3, 2};
        risks.maxLvlLow = {4, 3, 2, 1, -1};
    }
    TElement element;
};

TEST_F(RiskMatrixPainterTest, ZonesGridFrameAndMarkerLandOnTheirPixels) {
    const QImage image = Paint(element, 1, 5, 1, 'H');
    // Value 5 and impact 1 mean the top left cell, from x = 20 and y = 14; its middle is near 41,
    // 35.
    EXPECT_EQ(image.pixelColor(41, 35), QColor(Qt::black));         // the marker's centre
    // x = 120 is 100 pixels from the left edge, so in the third column; y = 30 is about 4.6 cells
    // above the bottom, over the limit of 4.
    EXPECT_EQ(image.pixelColor(120, 30), Stored(hiColor));          // column 3, above 4
    EXPECT_EQ(image.pixelColor(120, 100), Stored(medColor));        // column 3, between 2 and 4
    EXPECT_EQ(image.pixelColor(120, 180), Stored(lowColor));        // column 3, below 2
    EXPECT_EQ(image.pixelColor(61, 100), QColor(0x80, 0x80, 0x80)); // a grid line
    EXPECT_EQ(image.pixelColor(20, 100), QColor(Qt::black));        // the frame
    EXPECT_EQ(image.pixelColor(240, 100), QColor(Qt::white));       // outside
}

TEST_F(RiskMatrixPainterTest, NotApplicableItemsAreGreyWithoutMarker) {
    const QImage image = Paint(element, 1, 5, 1, 'N');
    EXPECT_EQ(image.pixelColor(120, 30), QColor(0xCC, 0xCC, 0xCC));
    // The marker would have been here. This spot lies in column 1 between the limits 4 and 5, so
    // the lighter grey of the middle zone shows.
    EXPECT_EQ(image.pixelColor(41, 35), QColor(0xE8, 0xE8, 0xE8));
    EXPECT_EQ(image.pixelColor(120, 180), QColor(Qt::white));
}

TEST_F(RiskMatrixPainterTest, ProcessRiskMarkerFollowsCompliance) {
    element.riskTypes[0].maxLvlMed = {20, 18, 16, 14, 12};
    element.riskTypes[0].maxLvlLow = {10, 8, 6, 5, 4};
    const QImage full = Paint(element, 0, 100, 1, 'L');
    // For process risks the value is a percentage, and the marker sinks as it rises: 100 puts it
    // 10 pixels above the bottom edge, 0 puts it 10 below the top.
    EXPECT_EQ(full.pixelColor(41, 209), QColor(Qt::black));
    const QImage none = Paint(element, 0, 0, 1, 'L');
    EXPECT_EQ(none.pixelColor(41, 24), QColor(Qt::black));
    // The lower spot is free again, so the black pixel above belongs to a marker that moved.
    EXPECT_NE(none.pixelColor(41, 209), QColor(Qt::black));
}

} // namespace
} // namespace korva
