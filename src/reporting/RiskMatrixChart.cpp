/*
 * Paints the matrix in layers, later ones over earlier ones: shadow, column regions, grid lines,
 * frame, then marker and arrow. draw3DMatrixChart builds a short-lived painter that only refers to
 * the caller's report, style and spec, and draw() does the rest. Points are scaled from report
 * units to device points and then passed through project(), which leaves them alone in a flat
 * chart, so one set of steps serves both forms apart from the shadow and the marker's shape. The
 * report's pen and brush are shared state: a layer sets what it needs before it draws.
 */
#include "reporting/RiskMatrixChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/NumUtils.h"

namespace korva {

// The top byte is taken from `color` unchanged; a shade byte of 0xFF keeps its colour byte and 0
// turns it to 0.
TColor ShadeColor(TColor color, TColor shade) {
    TColor out = color & static_cast<TColor>(0xFF000000);
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t c = (color >> shift) & 0xFF;
        const int32_t s = (shade >> shift) & 0xFF;
        out |= (MulDiv(c, s, 255) & 0xFF) << shift;
    }
    return out;
}

namespace {

class ChartPainter {
public:
    ChartPainter(TWmfReport& report, const MatrixChartStyle& style, const MatrixChartSpec& spec)
        : r(report), st(style), sp(spec), ox(report.ScaleX(spec.x)), oy(report.ScaleY(spec.y)) {}

    void draw();

private:
    // A device point, projected when the chart is in perspective.
    void project(int32_t& X, int32_t& Y) const {
        // dx and dy are taken before X is overwritten, because the new Y needs the old distances
        // too. The chart's top left corner stays fixed, widths shrink to about 84 percent and
        // points sink by about a quarter of their distance to the right: dx = 1000, dy = 0 lands
        // near (840, 256).
        if (!sp.perspective) return;
        const int32_t dx = X - ox;
        const int32_t dy = Y - oy;
        X = ox + MulDiv(MulDiv(dx, 10000 - MulDiv(dy, 606, 10000), 10000), 8400, 10000);
        Y = oy + MulDiv(dy, MulDiv(dx, 513, 10000) + 10000, 10000) + MulDiv(dx, 2557, 10000);
    }
    void add(std::vector<int32_t>& pts, int32_t X, int32_t Y) const {
        project(X, Y);
        pts.push_back(X);
        pts.push_back(Y);
    }
    void chartLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        int32_t X1 = r.ScaleX(x1), Y1 = r.ScaleY(y1), X2 = r.ScaleX(x2), Y2 = r.ScaleY(y2);
        project(X1, Y1);
        project(X2, Y2);
        r.lineTo(X1, Y1, X2, Y2);
    }
    // The four corners are projected one by one, since a rectangle is no longer one in
    // perspective.
    void chartQuad(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        std::vector<int32_t> pts;
        add(pts, r.ScaleX(x1), r.ScaleY(y1));
        add(pts, r.ScaleX(x2), r.ScaleY(y1));
        add(pts, r.ScaleX(x2), r.ScaleY(y2));
        add(pts, r.ScaleX(x1), r.ScaleY(y2));
        r.polygon(pts);
    }
    // Twelve points stand in for an ellipse, which could not be projected as such. With a radius
    // of 80 the second point lies 40 across and 70 up from the centre, where a true circle has 69.
    void chartStar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const int32_t f = r.ScaleX(x1), g = r.ScaleY(y1), h = r.ScaleX(x2), l = r.ScaleY(y2);
        const int32_t m = (h - f) / 4, o = (l - g) / 4, rr = (h - f) / 16, t = (l - g) / 16;
        const int32_t u = (f + h) / 2, w = (g + l) / 2;
        std::vector<int32_t> pts;
        add(pts, u, g);
        add(pts, u + m, g + t);
        add(pts, h - rr, w - o);
        add(pts, h, w);
        add(pts, h - rr, w + o);
        add(pts, u + m, l - t);
        add(pts, u, l);
        add(pts, u - m, l - t);
        add(pts, f + rr, w + o);
        add(pts, f, w);
        add(pts, f + rr, w - o);
        add(pts, u - m, g + t);
        r.polygon(pts);
    }
    void chartArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor fill);
    TColor fillOf(TColor c) const { return sp.dimmed ? ShadeColor(c, st.shadeDark) : c; }

    TWmfReport& r;
    const MatrixChartStyle& st;
    const MatrixChartSpec& sp;
    int32_t ox, oy;
};

void ChartPainter::chartArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor fill) {
    const int32_t X1 = r.ScaleX(x1), Y1 = r.ScaleY(y1), X2 = r.ScaleX(x2), Y2 = r.ScaleY(y2);
    const int32_t k = r.ScaleX(15);
    const int32_t dx = X2 - X1;
    const int32_t dy = Y2 - Y1;
    int32_t length = 0;
    if (dx == 0) {
        length = std::abs(dy);
    } else if (dy == 0) {
        length = std::abs(dx);
    } else {
        // The squares are formed as doubles, so long distances on a fine device can't overflow 32
        // bits.
        length = static_cast<int32_t>(
            std::lround(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy))));
    }
    if (length <= 0) return; // two positions on one device point: no direction to show
    // (g, h) is the arrow's direction with the head's length k. The tip stops k short of the
    // target, leaving the marker visible, and the base lies another k back: for a level arrow with
    // k = 30 the tip is 30 and the base 60 before X2, with corners 10 above and below.
    const int32_t g = MulDiv(dx, k, length);
    const int32_t h = MulDiv(dy, k, length);
    const int32_t tx = X2 - g, ty = Y2 - h;
    const int32_t bx = tx - g, by = ty - h;
    TColor pen = st.color ? AvoidLevelColor(0) : 0;
    r.setPen(fillOf(pen), r.ScaleX(st.thinPen) / 2, PenStyle::Solid);
    int32_t a1 = X1, b1 = Y1, a2 = bx, b2 = by;
    project(a1, b1);
    project(a2, b2);
    r.lineTo(a1, b1, a2, b2);
    r.setPenStyle(PenStyle::Clear);
    // `fill` comes already dimmed from draw(), unlike the pen colour above.
    r.setBrush(fill, BrushStyle::Solid);
    std::vector<int32_t> pts;
    add(pts, tx, ty);
    add(pts, bx - h / 3, by + g / 3);
    add(pts, bx + h / 3, by - g / 3);
    r.polygon(pts);
}

void ChartPainter::draw() {
    const int32_t cell = sp.cell;
    if (cell <= 0) return;
    int32_t X[6], Y[6];
    for (int32_t k = 0; k <= 5; ++k) {
        // Grid lines in report units: column i lies between X[i - 1] and X[i].
        X[k] = sp.x + k * cell;
        Y[k] = sp.y + k * cell;
    }
    const int32_t H = Y[5] - Y[0];

    r.setPen(0xC0C0C0, r.pen().width, PenStyle::Solid);
    r.setBrush(0xC0C0C0, BrushStyle::Solid);
    if (sp.perspective) {
        const int32_t YB = r.ScaleY(st.chartAreaBottom);
        const int32_t dX0 = r.ScaleX(X[0]), dX3 = r.ScaleX(X[3]), dX5 = r.ScaleX(X[5]);
        const int32_t dY5 = r.ScaleY(Y[5]);
        std::vector<int32_t> pts;
        add(pts, dX0, dY5);
        add(pts, dX5, dY5);
        add(pts, dX5 + (YB - dY5) / 2, YB);
        add(pts, dX3, YB);
        r.polygon(pts);
    }
    r.setPenStyle(PenStyle::Clear);
    // Thresholds count upwards from the chart's bottom on a scale of 20 or 5. With v = 5, low = 2
    // and med = 4, the bottom two cells are low, the next two medium and the top one high. Without
    // a group both are 0 and the whole column is high.
    const int32_t v = st.groupIndex == 0 ? 20 : 5;
    const bool grey = sp.level == kLevelNotApplicable || sp.level == kLevelTbd;
    for (int32_t i = 1; i <= 5; ++i) {
        const int32_t low =
            st.group != nullptr ? st.group->maxLvlLow[static_cast<size_t>(i - 1)] : 0;
        const int32_t med =
            st.group != nullptr ? st.group->maxLvlMed[static_cast<size_t>(i - 1)] : 0;
        // B is the top of what is still unfilled and moves down with the regions. The extra unit
        // on each quad makes neighbours overlap, so no gap shows between them.
        int32_t B = Y[0];
        TColor high = st.color ? hiColor : 0x999999;
        if (grey) high = 0xCCCCCC;
        r.setBrush(fillOf(high), BrushStyle::Solid);
        if (med < v && low < v) {
            const int32_t D = Y[5] - MulDiv(H, std::max({0, low, med}), v);
            chartQuad(X[i - 1], B, X[i] + 1, D + 1);
            B = D;
        }
        TColor medium = st.color ? medColor : 0xCCCCCC;
        if (grey) medium = 0xE8E8E8;
        r.setBrush(fillOf(medium), BrushStyle::Solid);
        if (med > 0) {
            const int32_t D = Y[5] - MulDiv(H, std::max(0, low), v);
            chartQuad(X[i - 1], B, X[i] + 1, D + 1);
            B = D;
        }
        TColor lowFill = st.color ? lowColor : 0xFFFFFF;
        if (grey) lowFill = 0xFFFFFF;
        r.setBrush(fillOf(lowFill), BrushStyle::Solid);
        if (low > 0) chartQuad(X[i - 1], B, X[i] + 1, Y[5] + 1);
    }

    r.setPen(fillOf(0x808080), r.ScaleX(2), PenStyle::Solid);
    for (int32_t k = 1; k <= 4; ++k) {
        chartLine(X[k], Y[0], X[k], Y[5] - 1);
        chartLine(X[0], Y[k], X[5] - 1, Y[k]);
    }
    r.setPen(fillOf(0), r.ScaleX(st.thickPen), PenStyle::Solid);
    r.setBrushStyle(BrushStyle::Clear);
    chartQuad(X[0], Y[0], X[5], Y[5]);
    r.setPenStyle(PenStyle::Clear);

    int32_t my = 0;
    bool haveMarker = true;
    if (st.groupIndex == 0) {
        if (sp.b > 0) {
            // The ratio a / b is squeezed into the middle 90 percent of the height: with H = 500,
            // a score of 0 sits at 25 and a full score at 475.
            my = Y[0] + MulDiv(MulDiv(H, sp.a, sp.b), 9, 10) + MulDiv(H, 1, 20);
        } else {
            haveMarker = false; // no maximum weight: no compliance to place
        }
    } else {
        int32_t L = sp.likelihood;
        // A likelihood outside 1..5 counts as 5, the top row. The formula below hits the row's
        // middle: 5 gives H / 10, 1 gives 9 * H / 10.
        if (L < 1 || L > 5) L = 5;
        my = Y[0] + MulDiv(H, 11 - 2 * L, 10);
    }
    const bool ranked = sp.level == kLevelHigh || sp.level == kLevelMedium || sp.level == kLevelLow;
    // This must come before X[sp.impact] is read, as it keeps the index within the array.
    if (sp.impact < 1 || sp.impact > 5) haveMarker = false;
    if (ranked && haveMarker) {
        const int32_t mx = X[sp.impact] - cell / 2;
        const TColor marker = fillOf(st.color ? AvoidLevelColor(0) : 0);
        r.setBrush(marker, BrushStyle::Solid);
        const int32_t rr = MulDiv(cell, 100, 566);
        if (sp.perspective) {
            chartStar(mx - rr, my - rr, mx + rr, my + rr);
        } else {
            r.ellipse(r.ScaleX(mx - rr), r.ScaleY(my - rr), r.ScaleX(mx + rr), r.ScaleY(my + rr));
        }
        // In group 0 a and b hold a score and a weight, not a position, so no arrow is drawn
        // there. An earlier impact outside 1..5 is moved to the nearest column, whereas the marker
        // itself would be dropped.
        if (st.groupIndex != 0 && sp.a >= 0 && sp.b >= 0) {
            int32_t L = sp.a;
            if (L < 1 || L > 5) L = 5;
            const int32_t py = Y[0] + MulDiv(H, 11 - 2 * L, 10);
            const int32_t pb = std::clamp(sp.b, 1, 5);
            const int32_t px = X[pb] - cell / 2;
            if (px != mx || py != my) chartArrow(px, py, mx, my, marker);
        }
    }
    r.setBrushStyle(BrushStyle::Clear);
}

} // namespace

void draw3DMatrixChart(TWmfReport& report, const MatrixChartStyle& style,
                       const MatrixChartSpec& spec) {
    ChartPainter(report, style, spec).draw();
}

} // namespace korva
