/*
 * Turns the low and medium thresholds of a risk matrix into columns of cells, lets a click repaint
 * a column, and turns the cells back into thresholds. RiskMatrixColumns is the working copy: it is
 * filled from an element or the defaults, painted through column(), and reaches the edited element
 * in applyChangesToElement().
 */
#include "setup/RiskMatrices.h"

#include <algorithm>
#include <memory>

#include "model/ElementStorage.h"
#include "model/RiskLevels.h"
#include "model/UteqBits.h"

namespace korva {

int32_t riskColumnCellCount(int32_t group) {
    return group == 0 ? 20 : 5;
}

RiskColumn columnFromThresholds(int32_t cellCount, int16_t low, int16_t medium) {
    // Starting from all high, the loop lowers the cells under a threshold: 5 cells with low 2 and
    // medium 4 become low, low, medium, medium, high. A negative count gives an empty column.
    RiskColumn column(static_cast<size_t>(std::max(cellCount, 0)), kCellHigh);
    for (int32_t k = 0; k < cellCount; ++k) {
        if (k < low)
            column[static_cast<size_t>(k)] = kCellLow;
        else if (k < medium)
            column[static_cast<size_t>(k)] = kCellMedium;
    }
    return column;
}

std::pair<int16_t, int16_t> thresholdsFromColumn(const RiskColumn& column) {
    // The last match wins, and k + 1 makes it a threshold again: low, low, medium, medium, high
    // gives 2 and 4.
    int16_t low = -1;
    int16_t medium = -1;
    for (size_t k = 0; k < column.size(); ++k) {
        if (column[k] == kCellLow) low = static_cast<int16_t>(k + 1);
        if (column[k] == kCellMedium) medium = static_cast<int16_t>(k + 1);
    }
    return {low, medium};
}

bool paintRiskColumn(RiskColumn& column, int32_t cell, PaintLevel level) {
    const int32_t count = static_cast<int32_t>(column.size());
    if (cell < 0 || cell >= count) return false;
    bool changed = false;
    auto set = [&](int32_t k, RiskCell state) {
        column[static_cast<size_t>(k)] = state;
        changed = true;
    };
    auto at = [&](int32_t k) { return column[static_cast<size_t>(k)]; };
    switch (level) {
    case kPaintLow:
        // Painting cell 3 of low, medium, medium, high, high sets cells 3, 2 and 1 and stops at
        // cell 0, so no higher level is left below a low cell.
        for (int32_t k = cell; k >= 0 && at(k) != kCellLow; --k) set(k, kCellLow);
        break;
    case kPaintMedium:
        if (at(cell) == kCellLow) {
            // Painting cell 1 of low, low, low, high, high gives low, medium, medium, high, high:
            // the low cells above must follow or they would stand over a medium one.
            for (int32_t k = cell; k < count && at(k) != kCellHigh; ++k)
                if (at(k) != kCellMedium) set(k, kCellMedium);
        } else if (at(cell) == kCellHigh) {
            for (int32_t k = cell; k >= 0 && at(k) != kCellLow; --k)
                if (at(k) != kCellMedium) set(k, kCellMedium);
        }
        break;
    case kPaintHigh:
        for (int32_t k = cell; k < count && at(k) != kCellHigh; ++k) set(k, kCellHigh);
        break;
    }
    return changed;
}

PaintLevel levelOfCell(uint8_t state) {
    // A state that is neither medium nor high counts as low.
    if (state == kCellMedium) return kPaintMedium;
    if (state == kCellHigh) return kPaintHigh;
    return kPaintLow;
}

RiskMatrixColumns::RiskMatrixColumns() {
    for (int32_t g = 0; g < kGroupCount; ++g)
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i)
            column(g, i) = RiskColumn(static_cast<size_t>(riskColumnCellCount(g)), kCellLow);
}

RiskColumn& RiskMatrixColumns::column(int32_t group, int32_t impact) {
    // Impacts count from 1, so group 1, impact 3 is index 7. Keep impact within 1 to 5: at()
    // throws just outside the whole array, and impact 6 of group 0 would reach group 1.
    return columns_.at(static_cast<size_t>(group * kRiskMatrixImpacts + impact - 1));
}

const RiskColumn& RiskMatrixColumns::column(int32_t group, int32_t impact) const {
    return columns_.at(static_cast<size_t>(group * kRiskMatrixImpacts + impact - 1));
}

void RiskMatrixColumns::setLevelsFromElement(const TElement& element) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i) {
            const auto slot = static_cast<size_t>(i - 1);
            column(g, i) = columnFromThresholds(riskColumnCellCount(g), group.maxLvlLow[slot],
                                                group.maxLvlMed[slot]);
        }
    }
}

void RiskMatrixColumns::setDefaultLevels() {
    std::unique_ptr<TElement> scratch = CreateElement();
    SetDefaultLevelThresholds(*scratch);
    setLevelsFromElement(*scratch);
}

bool RiskMatrixColumns::applyChangesToElement(TElement& element) const {
    bool changed = false;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i) {
            const auto slot = static_cast<size_t>(i - 1);
            const auto [low, medium] = thresholdsFromColumn(column(g, i));
            // Two separate tests, so that the medium threshold is written even when the low one
            // has already changed.
            if (AssignIfChangedSmallInt(group.maxLvlLow[slot], low)) changed = true;
            if (AssignIfChangedSmallInt(group.maxLvlMed[slot], medium)) changed = true;
        }
    }
    if (changed) element.modified = 1;
    return changed;
}

} // namespace korva
