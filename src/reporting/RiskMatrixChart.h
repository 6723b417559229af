#pragma once
// The five-by-five risk matrix of the risk worksheet: impact 1..5 across, likelihood 5..1 down,
// each impact column filled with the element group's high, medium and low regions, and the
// item's (or a planned step's) position marked in it. Drawn flat and large once per page, or
// small and in an oblique perspective for the steps of the burn-down chart, with an arrow from
// the previous step's position.
#include <cstdint>

#include "model/Element.h"
#include "reporting/WmfReport.h"

namespace korva {

// Each colour byte scaled by the matching byte of `shade` (the dimmed form of a colour).
TColor ShadeColor(TColor color, TColor shade);

struct MatrixChartStyle {
    const TRiskType* group = nullptr; // thresholds of the item's group
    int32_t groupIndex = 1;           // 0 process risks, 1 product risks, 2 problems
    bool color = true;                // colour output, else black and white
    TColor shadeDark = 0xBCB8A6;      // the dimming factors
    int32_t chartAreaBottom = 0;      // bottom of the perspective chart's shadow
    int32_t thinPen = 3;
    int32_t thickPen = 5;
};

struct MatrixChartSpec {
    int32_t x = 0, y = 0; // top left corner, report units
    int32_t cell = 0;     // one cell's size; the chart is 5 cells square
    bool perspective = false;
    bool dimmed = false;
    char level = 0;
    int32_t likelihood = 0;
    int32_t impact = 0;
    // Groups 1 and 2: the previous position (likelihood a, impact b), -1 for none. Group 0:
    // the compliance score a and the maximum weight b.
    int32_t a = -1;
    int32_t b = -1;
};

// Draws the chart. A cell of no size draws nothing; a process risk without a maximum weight
// and a marker whose impact lies outside 1..5 get no marker; an arrow of no length is left out.
void draw3DMatrixChart(TWmfReport& report, const MatrixChartStyle& style,
                       const MatrixChartSpec& spec);

} // namespace korva
