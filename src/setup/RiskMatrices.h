#pragma once
// The rules of the risk matrices editor: fifteen columns of cells (one per item group and
// impact 1 to 5) holding the low, medium and high regions of the group's matrix, how a click
// paints a column, and how the columns map to and from the thresholds maxLvlLow and maxLvlMed.
//
// A column's cell 0 is the lowest likelihood (process risks: the risk number 1). Every column
// keeps the order low, medium, high from cell 0 upwards; the painting rules preserve it.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/Element.h"

namespace korva {

// Cell states, as the LED columns show them (off, on and idle colours).
enum RiskCell : uint8_t { kCellLow = 1, kCellMedium = 2, kCellHigh = 3 };
// Paint levels, as the radio buttons carry them in their tag.
enum PaintLevel : int32_t { kPaintLow = 0, kPaintMedium = 1, kPaintHigh = 2 };

inline constexpr int32_t kRiskMatrixImpacts = 5;
inline constexpr int32_t kRiskMatrixColumns = kGroupCount * kRiskMatrixImpacts;

// 20 cells for process risks (risk numbers 1 to 20), 5 for the other groups (likelihoods).
int32_t riskColumnCellCount(int32_t group);

using RiskColumn = std::vector<uint8_t>;

// The column of thresholds (low, medium): cell k is low when k < low, else medium when
// k < medium, else high. -1 leaves a region empty.
RiskColumn columnFromThresholds(int32_t cellCount, int16_t low, int16_t medium);
// Back: the 1-based numbers of the last low and the last medium cell, -1 each when the column
// has no such cell.
std::pair<int16_t, int16_t> thresholdsFromColumn(const RiskColumn& column);

// Paints cell `cell` with the level; true when any cell changed.
//  Low: from the cell downwards to the first cell already low.
//  Medium: a low cell, upwards to the top or the first high cell; a high cell, downwards to the
//  bottom or the first low cell; a medium cell changes nothing.
//  High: from the cell upwards to the first cell already high.
bool paintRiskColumn(RiskColumn& column, int32_t cell, PaintLevel level);

// The level a picked cell stands for (right click or Ctrl+click).
PaintLevel levelOfCell(uint8_t state);

// All fifteen columns, index group * 5 + impact - 1.
class RiskMatrixColumns {
public:
    RiskMatrixColumns();

    RiskColumn& column(int32_t group, int32_t impact);
    const RiskColumn& column(int32_t group, int32_t impact) const;

    // Fills every column from the element's thresholds.
    void setLevelsFromElement(const TElement& element);
    // Fills every column from the default thresholds: through a scratch element that gets them,
    // so the element being edited is not touched.
    void setDefaultLevels();
    // Writes every column's thresholds into the element, each through an assign-if-changed
    // setter; a change marks the element modified. True when anything changed.
    bool applyChangesToElement(TElement& element) const;

private:
    std::array<RiskColumn, kRiskMatrixColumns> columns_;
};

} // namespace korva
