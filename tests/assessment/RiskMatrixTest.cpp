// The geometry of the item editors' risk matrix: edges, labels, pointer, zones and marker.
#include <gtest/gtest.h>

#include "assessment/RiskMatrix.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"

namespace korva {
namespace {

// The editors' placement.
constexpr int32_t kLeft = 20;
constexpr int32_t kBottom = 219;
constexpr int32_t kCell = 41;
constexpr int32_t kTextHeight = 16;

class RiskMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default thresholds of product risks and process risks.
        group.maxLvlMed = {5, 5, 4, 3, 2};
        group.maxLvlLow = {4, 3, 2, 1, -1};
    }

    RiskMatrixLayout Layout(int32_t kind, int32_t value, int32_t impact, char level,
                            bool triangle = true) const {
        return makeRiskMatrixLayout(group, kind, kLeft, kBottom, kCell, kTextHeight, value, impact,
                                    level, triangle);
    }

    // The zones of one column (1 to 5), top to bottom.
    static std::vector<MatrixZone> Column(const RiskMatrixLayout& layout, int32_t j) {
        std::vector<MatrixZone> zones;
        for (const MatrixZone& zone : layout.zones)
            if (zone.left == layout.x[static_cast<size_t>(j - 1)]) zones.push_back(zone);
        return zones;
    }

    TRiskType group;
};

TEST_F(RiskMatrixTest, EdgesAndLabelsLieOnTheCells) {
    const RiskMatrixLayout layout = Layout(1, 3, 2, 'M');
    EXPECT_EQ(layout.x, (std::array<int32_t, 6>{20, 61, 102, 143, 184, 225}));
    EXPECT_EQ(layout.y, (std::array<int32_t, 6>{14, 55, 96, 137, 178, 219}));
    // "5" in the top row, its top half the text height above the row's middle.
    EXPECT_EQ(layout.likelihoodLabels[0].text, '5');
    EXPECT_EQ(layout.likelihoodLabels[0].centreX, 6);
    EXPECT_EQ(layout.likelihoodLabels[0].top, 14 + 20 - 8);
    EXPECT_EQ(layout.likelihoodLabels[4].text, '1');
    EXPECT_EQ(layout.impactLabels[0].text, '1');
    EXPECT_EQ(layout.impactLabels[0].centreX, 61 - 20);
    EXPECT_EQ(layout.impactLabels[4].top, 219 + 8);
}

TEST_F(RiskMatrixTest, AxisPointerIsATriangleOrASevenPointArrow) {
    // g = MulDiv(16, 3, 13) = 4, c = 10, m = 5, e = 2, s = MulDiv(8, 3, 8) = 3.
    EXPECT_EQ(Layout(1, 3, 2, 'M', true).pointer,
              (std::vector<MatrixPoint>{{0, 10}, {10, 10}, {5, 18}}));
    EXPECT_EQ(
        Layout(1, 3, 2, 'M', false).pointer,
        (std::vector<MatrixPoint>{{2, 10}, {8, 10}, {8, 13}, {10, 13}, {5, 18}, {0, 13}, {2, 13}}));
}

TEST_F(RiskMatrixTest, MarkerPositions) {
    const struct {
        int32_t kind, value, impact;
        MatrixPoint centre;
    } cases[] = {
        {1, 5, 1, {41, 35}},   // MulDiv rounds halves away from zero
        {2, 1, 5, {205, 199}}, // likelihood 1 in the bottom row
        {1, 0, 3, {123, 35}},  // likelihood outside 1..5 counts as 5
        {1, 3, 0, {205, 117}}, // impact 0 counts as 5
        {0, 100, 1, {41, 209}},    {0, 0, 1, {41, 24}},
        {0, 50, 2, {82, 24 + 92}}, // round(45) = 45, MulDiv(205, 45, 100) = 92
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value << " " << c.impact);
        const RiskMatrixLayout layout = Layout(c.kind, c.value, c.impact, 'H');
        ASSERT_TRUE(layout.marker.has_value());
        EXPECT_EQ(*layout.marker, c.centre);
        EXPECT_EQ(layout.markerColor, AvoidLevelColor(0));
    }
}

TEST_F(RiskMatrixTest, ComplianceIsRoundedHalfToEven) {
    // 0.9 x 5 = 4.5 rounds to 4 (MulDiv(205, 4, 100) = 8), 0.9 x 15 = 13.5 to 14 (29).
    EXPECT_EQ(Layout(0, 5, 1, 'L').marker->y, 14 + 10 + 8);
    EXPECT_EQ(Layout(0, 15, 1, 'L').marker->y, 14 + 10 + 29);
}

TEST_F(RiskMatrixTest, OnlyHighMediumAndLowItemsGetAMarker) {
    for (char level : {'T', 'N', 'X', '*', '\0'})
        EXPECT_FALSE(Layout(1, 3, 3, level).marker.has_value()) << level;
}

TEST_F(RiskMatrixTest, ZonesFollowTheThresholdsOfEachColumn) {
    const RiskMatrixLayout layout = Layout(1, 3, 3, 'M');
    // Column 3 (med 4, low 2): H above 4, M from 4 down to 2, L below.
    EXPECT_EQ(Column(layout, 3), (std::vector<MatrixZone>{{102, 14, 146, 55 + 3, hiColor},
                                                          {102, 55, 146, 137 + 3, medColor},
                                                          {102, 137, 146, 222, lowColor}}));
    // Column 5 (med 2, low -1): H above 2, M to the bottom edge, no L.
    EXPECT_EQ(Column(layout, 5), (std::vector<MatrixZone>{{184, 14, 228, 137 + 3, hiColor},
                                                          {184, 137, 228, 219 + 3, medColor}}));
}

TEST_F(RiskMatrixTest, ColumnWithMediumAtTheScaleTopHasNoHighZone) {
    group.maxLvlMed[0] = 5;
    group.maxLvlLow[0] = 2;
    const auto column = Column(Layout(1, 3, 3, 'M'), 1);
    ASSERT_EQ(column.size(), 2u);
    EXPECT_EQ(column[0].color, medColor);
    EXPECT_EQ(column[0].top, 14);
    EXPECT_EQ(column[1].color, lowColor);
    // Process risks: the scale top is 20.
    group.maxLvlMed[0] = 20;
    const auto process = Column(Layout(0, 50, 3, 'M'), 1);
    ASSERT_EQ(process.size(), 2u);
    EXPECT_EQ(process[0].color, medColor);
}

TEST_F(RiskMatrixTest, ColumnWithBothThresholdsZeroIsAllHigh) {
    group.maxLvlMed[1] = 0;
    group.maxLvlLow[1] = 0;
    EXPECT_EQ(Column(Layout(1, 3, 3, 'M'), 2),
              (std::vector<MatrixZone>{{61, 14, 105, 222, hiColor}}));
}

TEST_F(RiskMatrixTest, NotApplicableAndTbdItemsShowGreyZones) {
    for (char level : {'N', 'T'}) {
        const RiskMatrixLayout layout = Layout(1, 3, 3, level);
        const auto column = Column(layout, 3);
        ASSERT_EQ(column.size(), 3u);
        EXPECT_EQ(column[0].color, 0xCCCCCC);
        EXPECT_EQ(column[1].color, 0xE8E8E8);
        EXPECT_EQ(column[2].color, 0xFFFFFF);
    }
}

TEST_F(RiskMatrixTest, AnotherKindLaysOutNoZonesAndNoMarker) {
    const RiskMatrixLayout layout = Layout(3, 3, 3, 'H');
    EXPECT_TRUE(layout.zones.empty());
    EXPECT_FALSE(layout.marker.has_value());
}

} // namespace
} // namespace korva
