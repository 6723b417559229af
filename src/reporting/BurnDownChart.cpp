// Burn-down charts of the planned risk reduction on the pages of a product risk or problem:
// the waterfall chart over twelve time columns, or the step chart of level symbols with a small
// risk matrix in perspective below each step.
#include <algorithm>

#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/StatusHistory.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "reporting/RiskDetailForm.h"

namespace korva {

namespace {

// The three leading dashes put January at offset 3, so each name starts at 4 * month - 1: offset 3
// for month 1, 47 for month 12.
constexpr const char* kMonthNames = "---Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";

std::string MonthName(int32_t month) {
    // A month outside 1 to 12 gives an empty string instead of a read outside the name table.
    if (month < 1 || month > 12) return {};
    return std::string(kMonthNames + 4 * month - 1, 3);
}

int32_t initialImpact(const TItem& item, int32_t impactType) {
    return SelectImpact(packImpacts(item.origPerfImpact, item.origSafeImpact, item.origCostImpact,
                                    item.origSchdImpact),
                        impactType);
}

// The number with a leading zero below 10.
std::string TwoDigits(int32_t number) {
    return (number < 10 ? "0" : "") + std::to_string(number);
}

} // namespace

// Sizes twelve equal columns from the two dates. Twelve columns of s months cover s years, which
// is why chartEnd is `sy + s`. March 2024 to August 2025 counts 18 months, both end months
// included, so v is 2, each column holds two months and the chart runs from 1 March 2024 to 1
// March 2026.
WaterfallSpan computeWaterfallSpan(int32_t start, int32_t end) {
    WaterfallSpan span;
    int32_t sy = 0, sm = 0, sd = 0, ey = 0, em = 0, ed = 0;
    DecodeJulian(start, sy, sm, sd);
    DecodeJulian(end, ey, em, ed);
    const int32_t months = (ey - sy) * 12 + em - sm + 1;
    const int32_t v = months / 12 + 1;
    int32_t s = 0;
    // A v of 5 is raised to 6, and from 7 on the width is a whole number of years: v 7 gives 12
    // months, v 12 gives 24. The widths below 12 all divide a year evenly, so no column crosses a
    // year end.
    if (v < 5) {
        s = std::max(1, v);
    } else if (v <= 6) {
        s = 6;
    } else {
        s = (v / 12 + 1) * 12;
    }
    span.monthsPerColumn = s;
    // Steps back to the month where a column of this width starts when counted from January: with
    // s 3, May becomes April. Columns of a year or more start in January.
    const int32_t month = s >= 12 ? 1 : sm - (sm - 1) % s;
    span.chartStart = EncodeJulian(sy, month, 1);
    span.chartEnd = EncodeJulian(sy + s, month, 1);
    int32_t m = month;
    int32_t y = sy;
    for (int32_t k = 0; k < 12; ++k) {
        WaterfallSegment seg;
        seg.month = m;
        seg.year = y;
        // A column of several years carries the year after its last one, so 24 months from 2024
        // are labelled "2024/26". A column of exactly twelve months ends in December and shows one
        // year.
        if (s > 12) {
            seg.endMonth = 1;
            seg.endYear = y + s / 12;
        } else {
            seg.endMonth = m + s - 1;
            seg.endYear = y;
            while (seg.endMonth > 12) {
                seg.endMonth -= 12;
                ++seg.endYear;
            }
        }
        if (s >= 12) {
            seg.label1 = std::to_string(seg.year);
            if (seg.endYear != seg.year) seg.label1 += "/" + TwoDigits(seg.endYear % 100);
        } else {
            seg.label1 = MonthName(seg.month);
            if (seg.endMonth != seg.month) seg.label1 += "-" + MonthName(seg.endMonth);
            seg.label2 = std::to_string(seg.year);
        }
        span.segments.push_back(seg);
        m += s;
        while (m > 12) {
            m -= 12;
            ++y;
        }
    }
    return span;
}

// Moves all four edges by the same amount, so the heights of the chart and of the small matrices
// stay as they were.
void RiskDetailForm::moveChartArea(int32_t top) {
    const int32_t shift = top - chartAreaTop;
    chartAreaTop += shift;
    chartAreaBottom += shift;
    miniTop += shift;
    miniBase += shift;
}

// Later sources overrule earlier ones: today, then the first history entry, then the first
// action's begin date. That action's due date wins only when it is earlier still. The result is
// the first point and the start of the axis in drawTraditionalWaterfall.
void RiskDetailForm::computeWaterfallStart(TItem& item) {
    waterfallStart = TodayJulian();
    if (item.history.count > 0 && !item.history.entries.empty()) {
        int32_t date = 0;
        uint8_t level = 0;
        std::array<uint8_t, 4> impacts{};
        DecodeHistoryEntry(item.history.entries[0], date, level, impacts);
        waterfallStart = date;
    }
    const TProdRisk* risk = asProdRisk(&item);
    if (risk != nullptr && risk->actions.count > 0 && !risk->actions.items.empty() &&
        risk->actions.items[0] != nullptr) {
        const TActionItem& first = *risk->actions.items[0];
        if (first.beginDate != 0) waterfallStart = first.beginDate;
        if (first.dueDate != 0 && first.dueDate < waterfallStart) waterfallStart = first.dueDate;
    }
}

// Draws what fits in one call and keeps its place in `cursors.step`: 0 is the initial state, 1 to
// n are the actions, and n + 1 means finished. The step chart takes twelve steps a call, so 20
// actions need two calls, of 12 and 9 steps.
void RiskDetailForm::placeBurnDowns(TProdRisk& item, DetailCursors& cursors) {
    const int32_t n = item.actions.count;
    if (TraditionalWaterfall) {
        if (cursors.step == 0) {
            drawTraditionalWaterfall(tableLeft, chartAreaTop, tableRight, chartAreaBottom, item);
            // The waterfall shows all actions at once, so the cursor jumps straight to finished
            // and a further call draws nothing.
            cursors.step = n + 1;
        }
        return;
    }
    if (SyncBurnDowns) return;
    report.setBrush(report.brush().color, BrushStyle::Solid);
    report.setPenWidth(report.ScaleX(thinPen));
    int32_t drawn = 0;
    while (cursors.step <= n && drawn < 12) {
        const int32_t j = cursors.step;
        int32_t likelihood = 0, impact = 0;
        bool done = true;
        std::string label = "i";
        if (j == 0) {
            likelihood = item.origProbability;
            impact = initialImpact(item, opts.impactType);
        } else {
            const TActionItem* action = j <= static_cast<int32_t>(item.actions.items.size())
                                            ? item.actions.items[static_cast<size_t>(j - 1)].get()
                                            : nullptr;
            if (action != nullptr) {
                likelihood = action->probability;
                impact = ActionImpact(*action, opts.impactType);
                done = action->completed != 0;
            }
            label = std::to_string(j);
        }
        // A value that is not set, or a step without an action object, is drawn as 5.
        if (likelihood == 0) likelihood = 5;
        if (impact == 0) impact = 5;
        // `j - 1` names the step before this one: -1 for the initial state, which has none, 0 when
        // the initial state comes before, otherwise the number of the earlier action.
        drawWaterfallStep(label, drawn, impact, j - 1, done, likelihood);
        ++drawn;
        ++cursors.step;
    }
}

// Draws the level symbol at once but only queues the matrix below it in params3D;
// DrawColorBarsAtBottom draws the queue later. Steps are 158 units apart.
void RiskDetailForm::drawWaterfallStep(const std::string& label, int32_t column, int32_t impact,
                                       int32_t prevIndex, bool done, int32_t likelihood) {
    const int32_t x1 = tableLeft + column * 158 + 108;
    const int32_t x2 = x1 + 70;
    const int32_t y1 = chartAreaTop + 20;
    const int32_t y2 = chartAreaTop + 80;
    TColor fill = 0, text = 0;
    char level = 0;
    getLevelColors(groupIndex, impact, likelihood, done, fill, text, level);
    TColor pen = 0;
    if (opts.color) pen = AvoidLevelColor(pen);
    if (done) pen = shadeColor(pen);
    report.setPen(pen, report.pen().width, PenStyle::Solid);
    report.setTextColor(text);
    DrawDiamondBox(x1, y1, x2, y2, label, level, fill);
    report.setTextColor(0);
    report.setPenColor(0);

    MatrixParams3D p;
    p.x = tableLeft + column * 158 + 50;
    p.y = miniTop;
    // The matrix has five rows, so a cell is a fifth of the height between miniTop and miniBase.
    p.cell = (miniBase - miniTop) / 5;
    p.dimmed = done;
    p.level = level;
    p.likelihood = likelihood;
    p.impact = impact;
    // Finds the position the risk held before this step, so that the matrix can show both. Values
    // below 1 become 5, as in placeBurnDowns, and a pair with a value above 5 is left out.
    if (prevIndex >= 0 && currentItem_ != nullptr) {
        const TProdRisk* risk = asProdRisk(&currentItem());
        int32_t a = -1, b = -1;
        if (prevIndex == 0) {
            a = currentItem().origProbability;
            b = initialImpact(currentItem(), opts.impactType);
        } else if (risk != nullptr &&
                   prevIndex <= static_cast<int32_t>(risk->actions.items.size()) &&
                   risk->actions.items[static_cast<size_t>(prevIndex - 1)] != nullptr) {
            const TActionItem& before = *risk->actions.items[static_cast<size_t>(prevIndex - 1)];
            a = before.probability;
            b = ActionImpact(before, opts.impactType);
        }
        if (a < 1) a = 5;
        if (b < 1) b = 5;
        if (a < 6 && b < 6) {
            p.prevLikelihood = a;
            p.prevImpact = b;
        }
    }
    params3D.push_back(p);
}

// Plots the initial state and each action as numbered circles, by date across and by risk level
// down, and joins them with lines. It reads waterfallStart, so computeWaterfallStart has to run
// first.
void RiskDetailForm::drawTraditionalWaterfall(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                              TProdRisk& item) {
    const int32_t count = item.actions.count;
    // Takes the action number counted from 1 and gives nullptr outside the list, because `count`
    // and the size of `items` are separate values.
    const auto actionAt = [&](int32_t k) -> const TActionItem* {
        return k >= 1 && k <= static_cast<int32_t>(item.actions.items.size())
                   ? item.actions.items[static_cast<size_t>(k - 1)].get()
                   : nullptr;
    };
    std::vector<WaterfallPoint> points(static_cast<size_t>(count) + 1);
    points[0].date = waterfallStart;
    points[0].level = RiskLevelFromMatrix(*element, groupIndex, item.origProbability,
                                          initialImpact(item, opts.impactType));
    points[0].done = true;
    points[0].label = "i";
    int32_t end = waterfallStart;
    for (int32_t k = 1; k <= count; ++k) {
        WaterfallPoint& p = points[static_cast<size_t>(k)];
        p.label = std::to_string(k);
        const TActionItem* action = actionAt(k);
        if (action == nullptr) continue;
        p.date = action->dueDate;
        p.level = RiskLevelFromMatrix(*element, groupIndex, action->probability,
                                      ActionImpact(*action, opts.impactType));
        p.done = action->completed != 0;
        // Only the last action's due date sets the end of the axis.
        if (k == count) end = action->dueDate;
    }
    // The larger date is used so that the axis does not end before it starts.
    const WaterfallSpan span = computeWaterfallSpan(waterfallStart, std::max(end, waterfallStart));
    const int32_t days = span.chartEnd - span.chartStart;

    // Three bands of 76 units each stand for high, medium and low; the space from h3 to y2 holds
    // the two label rows.
    const int32_t h1 = y1 + 76, h2 = h1 + 76, h3 = h2 + 76;
    report.setPenStyle(PenStyle::Clear);
    report.setBrush(opts.color ? hiColor : 0x999999, BrushStyle::Solid);
    rptRectangle(x1, y1, x2, h1);
    report.setBrush(opts.color ? medColor : 0xCCCCCC, BrushStyle::Solid);
    rptRectangle(x1, h1, x2, h2);
    report.setBrush(opts.color ? lowColor : 0xFFFFFF, BrushStyle::Solid);
    rptRectangle(x1, h2, x2, h3);

    report.setPen(0, report.ScaleX(thinPen), PenStyle::Solid);
    for (int32_t y : {h1, h2, h3, y2}) report.DrawLine(x1, y, x2, y);
    const int32_t w = (x2 - x1) / 12;
    for (int32_t k = 1; k <= 11; ++k) report.DrawLine(x1 + k * w, y1, x1 + k * w, y2);

    formFont(false, false, bodySize);
    report.setTextColor(0);
    report.setBrushStyle(BrushStyle::Clear);
    for (int32_t k = 0; k < 12 && k < static_cast<int32_t>(span.segments.size()); ++k) {
        const WaterfallSegment& seg = span.segments[static_cast<size_t>(k)];
        const int32_t cx = x1 + w / 2 + k * w;
        report.TextOutCenter(cx, h3 + 4, seg.label1);
        report.TextOutCenter(cx, h3 + 4 + report.LineHeight, seg.label2);
    }

    for (WaterfallPoint& p : points) {
        switch (p.level) {
        case kLevelHigh:
            p.y = (y1 + h1) / 2;
            break;
        case kLevelMedium:
            p.y = (h1 + h2) / 2;
            break;
        case kLevelLow:
            p.y = (h2 + h3) / 2;
            break;
        default:
            // A negative y marks a level without a band; both drawing loops below skip such a
            // point.
            p.y = -1;
            break;
        }
        // A span of no days has no time axis to place a point on.
        const int32_t offset = days > 0 ? MulDiv(p.date - span.chartStart, x2 - x1, days) : 35;
        // Keeps the centre 35 units away from either edge, so the circle of radius 28 stays inside
        // the chart. A date on the chart's first day has offset 0 and lands at x1 + 35.
        p.x = x1 + std::min(x2 - x1 - 35, std::max(35, offset));
    }

    report.setPen(0, report.ScaleX(MulDiv(thinPen, 17, 10)), PenStyle::Solid);
    const WaterfallPoint* previous = nullptr;
    for (const WaterfallPoint& p : points) {
        // `previous` is left alone for a skipped point, so the line runs from the last plotted
        // point directly to the next plotted one.
        if (p.y < 0) continue;
        if (previous != nullptr) report.DrawLine(previous->x, previous->y, p.x, p.y);
        previous = &p;
    }
    report.setPenWidth(report.ScaleX(thinPen));
    // The circles need a second pass: their fill has to cover the line ends, which would cross the
    // numbers otherwise.
    for (const WaterfallPoint& p : points) {
        if (p.y < 0) continue;
        report.setBrush(p.done ? shadeColor(0xFFFFFF) : 0xFFFFFF, BrushStyle::Solid);
        rptEllipse(p.x - 28, p.y - 28, p.x + 28, p.y + 28);
        report.setBrushStyle(BrushStyle::Clear);
        CenterRectTextOut(p.x - 30, p.y - 30, p.x + 30, p.y + 30, p.label);
    }
    report.setPenWidth(report.ScaleX(thickPen));
    report.DrawLine(tableLeft, y1, tableRight, y1);
    report.setPenWidth(report.ScaleX(thinPen));
}

// Draws the matrices queued by drawWaterfallStep and empties the queue. It runs after the steps of
// a page are placed and leaves the thick pen selected.
void RiskDetailForm::DrawColorBarsAtBottom() {
    // Kept in a variable because the queue is already empty when the line at the table top is
    // decided below.
    const bool any = !params3D.empty();
    if (any) {
        report.setPen(0xC0C0C0, report.ScaleX(2), PenStyle::Solid);
        report.DrawLine(tableLeft, miniBase, tableRight, miniBase);
    }
    const MatrixChartStyle style = chartStyle();
    // Goes from the last queued matrix to the first, so where neighbours overlap the earlier step
    // lies on top.
    for (auto it = params3D.rbegin(); it != params3D.rend(); ++it) {
        MatrixChartSpec spec;
        spec.x = it->x;
        spec.y = it->y;
        spec.cell = it->cell;
        spec.perspective = true;
        spec.dimmed = it->dimmed;
        spec.level = it->level;
        spec.likelihood = it->likelihood;
        spec.impact = it->impact;
        spec.a = it->prevLikelihood;
        spec.b = it->prevImpact;
        draw3DMatrixChart(report, style, spec);
    }
    // Without this the same matrices would be drawn again at the next call.
    params3D.clear();
    report.setBrushStyle(BrushStyle::Clear);
    report.setPen(0, report.pen().width, PenStyle::Solid);
    if (any && WaterfallFirst && !TraditionalWaterfall)
        report.DrawLine(tableLeft, tableTop, tableRight, tableTop);
    report.setPenWidth(report.ScaleX(thickPen));
}

} // namespace korva
