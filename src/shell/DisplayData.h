#pragma once
// The row model of the main grid: what each grid row shows, one cell per grid column. The
// grid keeps nothing itself; it is drawn from this model, which every refresh rebuilds from the
// open elements. One program-wide instance, gDisplayData.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// Cell kinds.
inline constexpr uint8_t kCellEmpty = 0;
inline constexpr uint8_t kCellElement = 1;
inline constexpr uint8_t kCellElementDetails = 12;
inline constexpr uint8_t kCellGroupHeader = 2;
inline constexpr uint8_t kCellSpacer = 30;
inline constexpr uint8_t kCellCategory = 3;
inline constexpr uint8_t kCellTemplate = 41;
inline constexpr uint8_t kCellProdRisk = 42;
inline constexpr uint8_t kCellProblem = 43;
inline constexpr uint8_t kCellEnd = 99;

// Classification states of the display.
inline constexpr uint8_t kClassNone = 0;         // no classified element shown
inline constexpr uint8_t kClassUnclassified = 1; // classified elements, all unclassified so far
inline constexpr uint8_t kClassAbove = 2;        // a classification above unclassified shown
inline constexpr uint8_t kClassUndetermined = 3; // definitions differ: no highest level

struct TDisplayCell {
    uint8_t kind = kCellEmpty;
    uint8_t group = 0;     // 0 process risks, 1 product risks, 2 problems
    int32_t value = -1;    // by kind: category or item index (1-based), 0, or -1
    uint8_t drawFlags = 0; // bit 0 (mask $80): the text was shortened when last drawn
};

struct TDisplayRow {
    int32_t elementIndex = 0;
    bool startsElement = false;
    std::array<TDisplayCell, 3> cells{};
};

struct TDisplayData {
    std::vector<TDisplayRow> rows;
    int32_t rowCount = 0;
    std::vector<int32_t> elementScratch;
    int32_t numDisplayColumns = 3;
    std::array<uint8_t, 3> columnContent{}; // groups per column, bits from the most significant
    std::string bannerText;
    int32_t highestMark = 0; // index of the highest marking shown, 0 none
    uint8_t classState = kClassNone;
};

extern TDisplayData gDisplayData;

// Puts gDisplayData back to its start state (no rows).
void ResetDisplayData();

} // namespace korva
