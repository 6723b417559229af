// The risk matrices editor's rules: how a click paints a column at each level, how columns map
// to and from the thresholds, and writing them into an element only where they changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ElementStorage.h"
#include "model/RiskLevels.h"
#include "setup/RiskMatrices.h"

namespace korva {
namespace {

// A column as text from cell 0 upwards: L, M, H.
RiskColumn Column(const std::string& text) {
    RiskColumn column;
    for (const char c : text)
        column.push_back(c == 'L' ? kCellLow : c == 'M' ? kCellMedium : kCellHigh);
    return column;
}

std::string Text(const RiskColumn& column) {
    std::string text;
    for (const uint8_t cell : column)
        text += cell == kCellLow ? 'L' : cell == kCellMedium ? 'M' : 'H';
    return text;
}

struct PaintCase {
    const char* before;
    int32_t cell;
    PaintLevel level;
    const char* after;
};

TEST(RiskMatrixPainting, EachLevelPaintsItsRegionAndKeepsTheColumnOrdered) {
    const PaintCase cases[] = {
        // Low: downwards to the first cell already low.
        {"LLMMHH", 4, kPaintLow, "LLLLLH"},
        {"MMMHHH", 5, kPaintLow, "LLLLLL"},
        {"LLMMHH", 1, kPaintLow, "LLMMHH"},
        {"HHHHH", 0, kPaintLow, "LHHHH"},
        // Medium on a low cell: upwards to the first high cell.
        {"LLLLHH", 1, kPaintMedium, "LMMMHH"},
        {"LLLLL", 0, kPaintMedium, "MMMMM"},
        // Medium on a high cell: downwards to the first low cell.
        {"LLMHHH", 4, kPaintMedium, "LLMMMH"},
        {"HHHHH", 2, kPaintMedium, "MMMHH"},
        // Medium on a medium cell changes nothing.
        {"LMMMH", 2, kPaintMedium, "LMMMH"},
        // High: upwards to the first cell already high.
        {"LLMMHH", 1, kPaintHigh, "LHHHHH"},
        {"LLLLL", 4, kPaintHigh, "LLLLH"},
        {"LLMMHH", 5, kPaintHigh, "LLMMHH"},
        // Outside the column: nothing.
        {"LMH", 3, kPaintHigh, "LMH"},
        {"LMH", -1, kPaintLow, "LMH"},
    };
    for (const PaintCase& c : cases) {
        RiskColumn column = Column(c.before);
        const bool changed = paintRiskColumn(column, c.cell, c.level);
        EXPECT_EQ(Text(column), c.after) << c.before << " cell " << c.cell << " level " << c.level;
        EXPECT_EQ(changed, std::string(c.before) != c.after) << c.before << " cell " << c.cell;
    }
}

TEST(RiskMatrixPainting, PickingGivesTheCellsLevel) {
    EXPECT_EQ(levelOfCell(kCellLow), kPaintLow);
    EXPECT_EQ(levelOfCell(kCellMedium), kPaintMedium);
    EXPECT_EQ(levelOfCell(kCellHigh), kPaintHigh);
}

TEST(RiskMatrixMapping, ThresholdsAndColumnsMapBothWays) {
    // A column all high: no low and no medium cell.
    EXPECT_EQ(thresholdsFromColumn(Column("HHHHH")), std::make_pair(int16_t{-1}, int16_t{-1}));
    // Process-risk cells 1 to 6 low and 7 to 14 medium.
    EXPECT_EQ(thresholdsFromColumn(Column("LLLLLLMMMMMMMMHHHHHH")),
              std::make_pair(int16_t{6}, int16_t{14}));
    // A column all low, and one without low cells.
    EXPECT_EQ(thresholdsFromColumn(Column("LLLLL")), std::make_pair(int16_t{5}, int16_t{-1}));
    EXPECT_EQ(thresholdsFromColumn(Column("MMHHH")), std::make_pair(int16_t{-1}, int16_t{2}));

    EXPECT_EQ(Text(columnFromThresholds(5, -1, -1)), "HHHHH");
    EXPECT_EQ(Text(columnFromThresholds(5, 4, 5)), "LLLLM");
    EXPECT_EQ(Text(columnFromThresholds(5, -1, 2)), "MMHHH");
    EXPECT_EQ(Text(columnFromThresholds(20, 10, 20)), "LLLLLLLLLLMMMMMMMMMM");

    // Every default threshold survives the trip through the columns.
    std::unique_ptr<TElement> element = CreateElement();
    SetDefaultLevelThresholds(*element);
    for (int32_t g = 0; g < kGroupCount; ++g) {
        for (int32_t i = 0; i < 5; ++i) {
            const TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
            const RiskColumn column = columnFromThresholds(riskColumnCellCount(g),
                                                           group.maxLvlLow[static_cast<size_t>(i)],
                                                           group.maxLvlMed[static_cast<size_t>(i)]);
            EXPECT_EQ(thresholdsFromColumn(column),
                      std::make_pair(group.maxLvlLow[static_cast<size_t>(i)],
                                     group.maxLvlMed[static_cast<size_t>(i)]))
                << "group " << g << " impact " << i + 1;
        }
    }
}

TEST(RiskMatrixColumns, ApplyingMarksTheElementModifiedOnlyWhenAThresholdChanged) {
    std::unique_ptr<TElement> element = CreateElement();
    SetDefaultLevelThresholds(*element);
    RiskMatrixColumns columns;
    columns.setLevelsFromElement(*element);
    EXPECT_FALSE(columns.applyChangesToElement(*element));
    EXPECT_EQ(element->modified, 0);

    // Product risks, impact 3: paint everything high.
    paintRiskColumn(columns.column(1, 3), 0, kPaintHigh);
    EXPECT_TRUE(columns.applyChangesToElement(*element));
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(element->riskTypes[1].maxLvlLow[2], -1);
    EXPECT_EQ(element->riskTypes[1].maxLvlMed[2], -1);
    // The other columns stayed as they were.
    EXPECT_EQ(element->riskTypes[1].maxLvlMed[1], 5);
    EXPECT_EQ(element->riskTypes[0].maxLvlLow[0], 10);
}

TEST(RiskMatrixColumns, DefaultLevelsComeFromAScratchElement) {
    std::unique_ptr<TElement> element = CreateElement();
    SetDefaultLevelThresholds(*element);
    element->riskTypes[2].maxLvlLow = {1, 1, 1, 1, 1};
    element->riskTypes[2].maxLvlMed = {2, 2, 2, 2, 2};
    RiskMatrixColumns columns;
    columns.setLevelsFromElement(*element);
    columns.setDefaultLevels();
    // The element itself is untouched until the columns are applied.
    EXPECT_EQ(element->riskTypes[2].maxLvlLow[0], 1);
    EXPECT_EQ(Text(columns.column(2, 1)), "LLLLM");
    EXPECT_EQ(Text(columns.column(2, 5)), "MHHHH");
    EXPECT_EQ(Text(columns.column(0, 5)), "LLLLMMMMMMMMHHHHHHHH");
    EXPECT_TRUE(columns.applyChangesToElement(*element));
    EXPECT_EQ(element->riskTypes[2].maxLvlLow[1], 1);
    EXPECT_EQ(element->riskTypes[2].maxLvlMed[1], 5);
}

} // namespace
} // namespace korva
