#pragma once
// The small likelihood-by-impact matrix of the item editors, as geometry: where its labels,
// axis pointer, risk zones, grid, frame and marker lie for an item of a group, in canvas
// pixels. The zones follow the element's level thresholds for the group (the same ones the
// item's level is computed from) and the level colours of the settings; an item that is not
// applicable or still to be determined shows the zones in grey and gets no marker.
//
// The Qt painter (assessment/qt/RiskMatrixPainter.h) draws exactly this layout.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/Element.h"

namespace korva {

struct MatrixPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const MatrixPoint&) const = default;
};

// A filled rectangle without outline covering x from left up to, not including, right, and y
// from top up to, not including, bottom; colour $00BBGGRR.
struct MatrixZone {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t color = 0;
    bool operator==(const MatrixZone&) const = default;
};

// A label: its text, the x its centre is on and the y of its top.
struct MatrixLabel {
    char text = '0';
    int32_t centreX = 0;
    int32_t top = 0;
};

struct RiskMatrixLayout {
    std::array<int32_t, 6> x{}; // column edges, x[0] the left edge
    std::array<int32_t, 6> y{}; // row edges, y[5] the bottom
    int32_t scaleTop = 20;      // 20 for process risks, 5 for product risks and problems
    std::array<MatrixLabel, 5> likelihoodLabels{}; // "5" in the top row down to "1"
    std::array<MatrixLabel, 5> impactLabels{};     // "1" to "5" under the columns
    std::vector<MatrixPoint> pointer;              // the black axis pointer beside the top edge
    std::vector<MatrixZone> zones;                 // in painting order, column by column
    // The grid lines in $808080: from (x[k], y[0]) to (x[k], bottom + 1) and from (x[0], y[k])
    // to (x[5] + 1, y[k]) for k = 1 to 4, end points excluded.
    // The black frame, 2 pixels wide: from (x[0], y[0]) to (x[5] + 3, bottom + 3).
    // The marker: a circle of radius 7 around this centre, filled in markerColor.
    std::optional<MatrixPoint> marker;
    int32_t markerColor = 0;
};

// The zone colours of the settings (hiColor, medColor, lowColor), or $CCCCCC, $E8E8E8 and white
// for an item of level 'N' or 'T'.
struct MatrixZoneColors {
    int32_t high = 0;
    int32_t medium = 0;
    int32_t low = 0;
};
MatrixZoneColors riskMatrixZoneColors(char level);

// The layout for an item of group `kind` (0 process risks, 1 product risks, 2 problems; nothing
// is laid out for another kind: no zones, no marker): `left`, `bottom` and `cellSize` place the
// 5 x 5 cells; `textHeight` is the height of the canvas font; likelihoodOrCompliance is the
// likelihood 1 to 5 of a product risk or problem (any other value counts as 5), or the
// compliance of a process risk in percent; `impact` the impact of the active area (0 or less
// counts as 5); `level` the item's level letter (a marker only for H, M and L). The axis
// pointer is a triangle when `triangleArrow`, else an arrow of seven points.
RiskMatrixLayout makeRiskMatrixLayout(const TRiskType& group, int32_t kind, int32_t left,
                                      int32_t bottom, int32_t cellSize, int32_t textHeight,
                                      int32_t likelihoodOrCompliance, int32_t impact, char level,
                                      bool triangleArrow);

} // namespace korva
