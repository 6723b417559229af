/*
 * Turns a group's level thresholds and one item's ratings into pixel geometry, without drawing
 * anything. makeRiskMatrixLayout first sets the cell edges, which the labels, the pointer, the
 * zones and the marker are all measured from. Zones are then stacked top down in each column,
 * overlapping on purpose, so they must be painted in the order they are stored.
 */
#include "assessment/RiskMatrix.h"

#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/NumUtils.h"

namespace korva {

namespace {

constexpr int32_t kGreyHigh = 0xCCCCCC;
constexpr int32_t kGreyMedium = 0xE8E8E8;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0x000000;

bool greyed(char level) {
    return level == 'N' || level == 'T';
}

// The black pointer beside the top edge, in the margin left of the matrix.
std::vector<MatrixPoint> axisPointer(int32_t left, int32_t topEdge, int32_t textHeight,
                                     bool triangle) {
    const int32_t g = MulDiv(textHeight, 3, 13);
    const int32_t a = 0;
    // Rounding c up to an even number puts the tip exactly midway: left = 22 gives c = 12 and m =
    // 6.
    int32_t c = left / 2;
    if (c % 2 != 0) ++c;
    const int32_t m = (a + c) / 2;
    const int32_t e = c - a > 3 ? (c - a) / 4 : 1;
    const int32_t top = topEdge - g;
    const int32_t tip = topEdge + g;
    const int32_t s = MulDiv(tip - top, 3, 8);
    if (triangle) return {{a, top}, {c, top}, {m, tip}};
    return {{a + e, top}, {c - e, top}, {c - e, top + s}, {c, top + s},
            {m, tip},     {a, top + s}, {a + e, top + s}};
}

} // namespace

MatrixZoneColors riskMatrixZoneColors(char level) {
    // Only the zones turn grey for 'N' and 'T'; the thresholds still decide where they lie.
    if (greyed(level)) return {kGreyHigh, kGreyMedium, kWhite};
    return {hiColor, medColor, lowColor};
}

RiskMatrixLayout makeRiskMatrixLayout(const TRiskType& group, int32_t kind, int32_t left,
                                      int32_t bottom, int32_t cellSize, int32_t textHeight,
                                      int32_t likelihoodOrCompliance, int32_t impact, char level,
                                      bool triangleArrow) {
    RiskMatrixLayout layout;
    for (int32_t k = 0; k <= 5; ++k) {
        layout.x[static_cast<size_t>(k)] = left + k * cellSize;
        layout.y[static_cast<size_t>(k)] = bottom - (5 - k) * cellSize;
    }
    const int32_t top = layout.y[0];
    const int32_t h = bottom - top;
    const int32_t D = kind == 0 ? 20 : 5;
    layout.scaleTop = D;

    const int32_t th2 = MulDiv(textHeight, 100, 200);
    for (int32_t k = 1; k <= 5; ++k) {
        layout.likelihoodLabels[static_cast<size_t>(k - 1)] = {
            static_cast<char>('0' + 6 - k), left / 3,
            layout.y[static_cast<size_t>(k - 1)] + cellSize / 2 - th2};
        layout.impactLabels[static_cast<size_t>(k - 1)] = {
            static_cast<char>('0' + k), layout.x[static_cast<size_t>(k)] - cellSize / 2,
            bottom + th2};
    }
    layout.pointer = axisPointer(left, top, textHeight, triangleArrow);
    // Another kind still gets its edges, labels and pointer.
    if (kind < 0 || kind > 2) return layout;

    const MatrixZoneColors colors = riskMatrixZoneColors(level);
    for (int32_t j = 1; j <= 5; ++j) {
        const int32_t med = group.maxLvlMed[static_cast<size_t>(j - 1)];
        const int32_t low = group.maxLvlLow[static_cast<size_t>(j - 1)];
        const int32_t x0 = layout.x[static_cast<size_t>(j - 1)];
        // The 3 extra pixels are covered by the next column's zones; in the last column they reach
        // the outer edge of the frame.
        const int32_t x1 = layout.x[static_cast<size_t>(j)] + 3;
        int32_t y = top;
        // Thresholds count up from the bottom in units of D. With D = 5, med = 3, low = 1 and h =
        // 100, high ends 60 above the bottom, medium 20 above it, and low fills the rest. A
        // threshold equal to D leaves no room for high.
        if (med < D && low < D) {
            int32_t n = low >= 1 ? low : 0;
            if (n < med) n = med;
            const int32_t yH = bottom - MulDiv(h, n, D);
            layout.zones.push_back({x0, y, x1, yH + 3, colors.high});
            y = yH;
        }
        if (med > 0) {
            const int32_t n = low >= 1 ? low : 0;
            const int32_t yM = bottom - MulDiv(h, n, D);
            layout.zones.push_back({x0, y, x1, yM + 3, colors.medium});
            y = yM;
        }
        if (low > 0) layout.zones.push_back({x0, y, x1, bottom + 3, colors.low});
    }

    if (level == 'H' || level == 'L' || level == 'M') {
        const int32_t i = impact <= 0 ? 5 : impact;
        // 2 * i - 1 tenths of the width is the centre of column i: impact 3 gives 5/10, the
        // middle.
        const int32_t mx = left + MulDiv(layout.x[5] - layout.x[0], 2 * i - 1, 10);
        int32_t my = 0;
        if (kind == 0) {
            // Compliance runs downwards from 5% to 95% of the height, keeping the marker's centre
            // off the edges: 50 scales to 45, plus 5 is the middle.
            const auto scaled = static_cast<int32_t>(RoundHalfEven(0.9 * likelihoodOrCompliance));
            my = top + MulDiv(h, 1, 20) + MulDiv(h, scaled, 100);
        } else {
            const int32_t l = likelihoodOrCompliance < 1 || likelihoodOrCompliance > 5
                                  ? 5
                                  : likelihoodOrCompliance;
            // Centre of the likelihood's row: 5 gives 1/10 of the height (top row), 1 gives 9/10.
            my = top + MulDiv(h, 11 - 2 * l, 10);
        }
        layout.marker = MatrixPoint{mx, my};
        layout.markerColor = AvoidLevelColor(kBlack);
    }
    return layout;
}

} // namespace korva
