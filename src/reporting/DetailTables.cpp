// The question table of a process risk and the action table of a product risk or problem, with
// the column lines and the frame of the right-hand area drawn at the page end. Rows are never
// split across pages; a row too tall for a page of its own is drawn there clipped.
#include <algorithm>

#include "filtering/FilterBits.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "reporting/DetailText.h"
#include "reporting/RiskDetailForm.h"

namespace korva {

namespace {

// The %g format keeps up to six significant digits and drops trailing zeros, so 2.0 prints as "2"
// and 0.25 as "0.25".
std::string formatWeight(double w) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", w);
    return buffer;
}

// Anything outside 1 to 5 counts as 5, so an unset 0 and the not-applicable impact 6 both become
// 5. Callers subtract 1 and index five-step tables with the result, which therefore stays within 0
// to 4.
int32_t asRank(int32_t value) {
    return value < 1 || value > 5 ? 5 : value;
}

} // namespace

// ---- Question table ----

void RiskDetailForm::drawQuestionTable(TTemplate& item, DetailCursors& cursors) {
    // A negative row means the questions were finished on an earlier page. Passing -1 as the top
    // suppresses the column lines, so this page gets the outer frame alone.
    if (cursors.row < 0) {
        HandleProcessPageBreak(-1);
        return;
    }
    const TRiskType& group = element->riskTypes[0];
    tableTop = curY;
    const int32_t hb = curY + 120;
    formFont(true, false, labelSize);
    report.setTextColor(kLabelColor);
    CenterRectTextOut(tableLeft, curY, qNumRight, hb, "Question #");
    // The heading is centred in the left two thirds of the text column, leaving the rest for the
    // right-aligned activity date. With edges at 100 and 1000 it is centred between 100 and 700.
    CenterRectTextOut(qNumRight, curY, (qNumRight + 2 * qTextRight) / 3, hb,
                      "Compliance Questions");
    CenterRectTextOut(qTextRight, curY, qRespRight, hb, "Response");
    CenterRectTextOut(qRespRight, curY, tableRight, hb, "Weight");
    formFont(false, true, labelSize);
    report.TextOutRight(qTextRight - pad, hb - 50,
                        "Begin Activity: " + JulianToText(item.begActivityDate));
    report.setTextColor(0);
    curY = hb;
    report.setPen(0, report.ScaleX(thinPen), PenStyle::Solid);
    report.DrawLine(tableLeft, curY, tableRight, curY);
    // The column lines drawn at the page end stop at this value, so it has to be set even when no
    // question follows the heading.
    lastRowBottom = curY;
    formFont(false, false, bodySize);

    // The cursor is the resume point: a return inside the loop leaves it on the question that did
    // not fit, and the next call starts there under a new heading.
    for (; cursors.row < item.questionCount; ++cursors.row) {
        const TQuestion* question = templateQuestion(group, item, cursors.row);
        // A question without a template entry or hidden by the primary filter takes no space on
        // the page, but the cursor still moves past it.
        if (question == nullptr ||
            !filterbits::Test(group.questionFilterBits[fmPrimary], question->number))
            continue;
        const std::string text = QuestionText(item, *question);
        const int32_t rowTop = curY + 3;
        // This fills wrapList, which gives both the row height and the text drawn further down.
        // Nothing in between may wrap other text.
        formatWrappedText(text, qTextRight - qNumRight - 2 * pad, 1);
        int32_t lines = static_cast<int32_t>(wrapList.size());
        // A single line gets a fixed height of 80 units, while several lines take one step each,
        // measured from curY.
        int32_t rowBottom = lines == 1 ? curY + 80 : lines * kDetailLineStep + curY;
        // The last 80 units of the page stay free. When something already stands on the page, the
        // row is left for the next one, and the columns are closed at the rows drawn so far.
        if (pageBottom - 80 < rowBottom) {
            if (rowsOnPage > 0 || textOnPage) {
                HandleProcessPageBreak(tableTop);
                return;
            }
            // Taller than a page of its own: drawn with the lines that fit.
            rowBottom = std::max(curY + 80, pageBottom - 80);
            // The 5 is the offset at which the first text line starts, so only whole lines below
            // it are counted. At least one line is printed however little room there is.
            lines = std::max(1, (rowBottom - curY - 5) / kDetailLineStep);
        }
        // The shade is painted before the texts of the row, since painting it later would cover
        // them. It reaches 20 units below the row's text area, to where the closing rule is drawn.
        if (question->answer == kAnswerYes) {
            report.setPenStyle(PenStyle::Clear);
            report.setBrush(shadeLight, BrushStyle::Solid);
            const int32_t bottom = rowBottom + 20 > pageBottom - 50 ? pageBottom : rowBottom + 20;
            rptRectangle(tableLeft, rowTop, tableRight, bottom);
            report.setBrushStyle(BrushStyle::Clear);
            report.setPenStyle(PenStyle::Solid);
        }
        // The number comes from the question's stored position, not from a count of printed rows,
        // so filtered questions leave gaps. With a first number of 101, position 3 prints as 103.
        const int32_t number = firstQuestionNum + question->position - 1;
        CenterRectTextOut(tableLeft, curY, qNumRight, rowBottom, std::to_string(number));
        if (wrapList.size() == 1) {
            LeftRectTextOut(qNumRight + pad, curY, qTextRight - pad, rowBottom, wrapList[0]);
        } else {
            // Both bounds are needed: a clipped row allows fewer lines than were wrapped, while
            // the space computed for it may also hold more lines than exist.
            for (int32_t i = 0; i < lines && i < static_cast<int32_t>(wrapList.size()); ++i)
                rptTextOutEx(qNumRight + pad, curY + 5 + kDetailLineStep * i,
                             wrapList[static_cast<size_t>(i)]);
        }
        // The flag swaps only the printed word. The shading and the drawn mark go on following the
        // stored answer.
        const bool swapped = (question->flags & kQuestionFlagInvertYesNo) != 0;
        std::string response;
        switch (question->answer) {
        case kAnswerYes:
            response = swapped ? " No" : "Yes";
            break;
        case kAnswerNo:
            response = swapped ? "Yes" : " No";
            break;
        case kAnswerPartial:
            response = "Pa." + std::to_string(question->partial);
            break;
        case kAnswerUnknown:
            response = "Unk";
            break;
        default:
            response = "n/a";
            break;
        }
        CenterRectTextOut(qTextRight + 10, curY, qRespRight - 80, rowBottom, response);
        if (question->answer == kAnswerYes || question->answer == kAnswerNo) {
            CenterRectTextOut(qRespRight - 80, curY, qRespRight - 10, rowBottom, "(    )");
            // The check mark (green) of a Yes and the cross (dark red) of a No, drawn as lines.
            const int32_t cx = (qRespRight - 80 + qRespRight - 15) / 2;
            // The centre is placed slightly below the middle of the row to sit between the printed
            // parentheses.
            const int32_t cy = (curY + rowBottom + 10) / 2 - 4;
            // The pen is saved because the marks change its colour and width, and the rule under
            // the row is drawn with whatever pen is current.
            const PenSpec pen = report.pen();
            if (question->answer == kAnswerYes) {
                report.setPen(0x008000, report.ScaleX(5), PenStyle::Solid);
                report.DrawLine(cx - 14, cy, cx - 4, cy + 12);
                report.DrawLine(cx - 4, cy + 12, cx + 14, cy - 14);
            } else {
                report.setPen(0x000080, report.ScaleX(5), PenStyle::Solid);
                report.DrawLine(cx - 11, cy - 11, cx + 11, cy + 11);
                report.DrawLine(cx - 11, cy + 11, cx + 11, cy - 11);
            }
            report.setPen(pen.color, pen.width, pen.style);
            report.setTextColor(0);
            formFont(false, false, bodySize);
        }
        std::string weight;
        const double w = question->maxWeight;
        if (question->answer == kAnswerNotApplicable) {
            weight = "-";
        } else if (item.weightTotal >= 1 && w > 0) {
            // The share is taken from the item's total: a weight of 2 out of 40 prints as "2
            // (5.0%)". The test for a total of at least 1 also keeps the division away from zero.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g (%2.1f%%)", w, w * 100.0 / item.weightTotal);
            weight = buffer;
        } else {
            weight = formatWeight(w);
        }
        CenterRectTextOut(qRespRight, curY, tableRight, rowBottom, weight);
        // The next row starts 20 units below the text area, and lastRowBottom follows so that the
        // column lines end exactly on this rule.
        curY = rowBottom + 20;
        lastRowBottom = curY;
        report.DrawLine(tableLeft, curY, tableRight, curY);
        ++rowsOnPage;
    }
    // Marks the table as finished, so that a further call draws only the page frame.
    cursors.row = -1;
    HandleProcessPageBreak(tableTop);
}

// Closes a page of the question table. The thin column lines run from the given top to the last
// row, while the thick frame runs from the header to the page bottom. A top of zero or less means
// that there is no table on the page. The thick pen stays selected afterwards.
void RiskDetailForm::HandleProcessPageBreak(int32_t top) {
    if (top > 0) {
        report.setPen(0, report.ScaleX(thinPen), PenStyle::Solid);
        for (int32_t x : {qNumRight, qTextRight, qRespRight})
            report.DrawLine(x, top, x, lastRowBottom);
    }
    report.setPen(0, report.ScaleX(thickPen), PenStyle::Solid);
    report.DrawLine(tableLeft, headerTop, tableLeft, pageBottom);
    report.DrawLine(tableRight, headerTop, tableRight, pageBottom);
    report.DrawLine(tableLeft, pageBottom, tableRight, pageBottom);
}

// ---- Action table ----

void RiskDetailForm::getLevelColors(int32_t group, int32_t impact, int32_t likelihood, bool done,
                                    TColor& fill, TColor& text, char& level) {
    // The group picks the set of limits and is clamped to the three that are addressed here, so an
    // out-of-range group uses the nearest one.
    const TRiskType& g = element->riskTypes[static_cast<size_t>(std::clamp(group, 0, 2))];
    // Each impact has its own upper likelihood for low and for medium. If those are 2 and 3 for
    // impact 4, likelihood 2 gives low, 3 medium and 4 high. Impact 6 bypasses the limits, which
    // is why the raw impact is tested and not the rank.
    const int32_t i = asRank(impact);
    if (impact == 6) {
        level = kLevelNotApplicable;
    } else if (likelihood <= g.maxLvlLow[static_cast<size_t>(i - 1)]) {
        level = kLevelLow;
    } else if (likelihood <= g.maxLvlMed[static_cast<size_t>(i - 1)]) {
        level = kLevelMedium;
    } else {
        level = kLevelHigh;
    }
    fill = LevelColor(level, opts.color, 0xFFFFFF);
    text = LevelTextColor(level, opts.color, 0);
    // Finished rows get toned versions of both colours, applied after the level is chosen, so the
    // level itself does not change.
    if (done) {
        fill = shadeColor(fill);
        text = shadeTextColor(text);
    }
}

// Draws the level symbol centred in the box: a diamond for high, a circle for low, a square for
// medium, and no shape for another level. The box comes in report units. The brush is left clear
// and the pen solid, but the pen colour is the caller's to set and restore.
void RiskDetailForm::DrawDiamondBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    const std::string& label, char level, TColor fill) {
    report.setBrush(fill, BrushStyle::Solid);
    const int32_t cx = x1 + (x2 - x1) / 2;
    const int32_t cy = y1 + (y2 - y1) / 2;
    // The radius is half the box height, capped at 50 units before scaling, then reduced for the
    // circle and the square. An 80-unit box gives 40 for the diamond, 30 for the circle and 28 for
    // the square at a scale of one.
    int32_t r = report.ScaleY(std::min(y2 - y1, 100) / 2);
    if (level == kLevelLow) r = MulDiv(r, 15, 20);
    if (level == kLevelMedium) r = MulDiv(r, 14, 20);
    // The shape calls take coordinates that are already scaled, whereas the label below is placed
    // with the unscaled cx and cy.
    const int32_t X = report.ScaleX(cx);
    const int32_t Y = report.ScaleY(cy);
    if (level == kLevelHigh) {
        report.polygon({X - r, Y, X, Y - r, X + r, Y, X, Y + r});
    } else if (level == kLevelLow) {
        report.ellipse(X - r, Y - r, X + r, Y + r);
    } else if (level == kLevelMedium) {
        report.rectangle(X - r, Y - r, X + r, Y + r);
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenStyle(PenStyle::Solid);
    if (!label.empty()) {
        const FontSpec saved = report.font();
        // The "i" of the initial risk level is set in italic Times, matching the font of that row
        // in the action table. The caller's font is put back afterwards.
        if (label == "i") {
            report.SetFont("Times New Roman", false, true, std::max(1, bodySize - 2));
        } else {
            formFont(false, false, bodySize - 2);
        }
        report.TextOutCenter(cx, cy - 20 - 4, label);
        report.selectFontSpec(saved);
    }
}

// Draws the column lines across one band only. The heading uses it when notes are printed, because
// the notes run across the date columns and full-length lines would cut through them. Only the pen
// width is restored.
void RiskDetailForm::plotIndividualTableLines(int32_t top, int32_t bottom) {
    const int32_t width = report.pen().width;
    report.setPenWidth(report.ScaleX(thinPen));
    std::vector<int32_t> xs = {actNumRight};
    if (IncludeAllActionDates) {
        xs.push_back(colBegin);
        xs.push_back(colStarted);
    }
    for (int32_t x : {colDue, colCompleted, colNewRisk}) xs.push_back(x);
    for (int32_t x : xs) report.DrawLine(x, top, x, bottom);
    report.setPenWidth(width);
}

// Draws the page-end lines of the action table. With notes switched on, only the line after the
// number column runs the full length, since the heading has drawn its own. The frame always
// reaches the page bottom, even if the rows stop earlier.
void RiskDetailForm::plotTableLines() {
    report.setPen(0, report.ScaleX(thinPen), PenStyle::Solid);
    if (tableTop > 0) {
        if (!includeActionDesc) {
            std::vector<int32_t> xs;
            if (IncludeAllActionDates) {
                xs.push_back(colBegin);
                xs.push_back(colStarted);
            }
            for (int32_t x : {colDue, colCompleted, colNewRisk}) xs.push_back(x);
            for (int32_t x : xs) report.DrawLine(x, tableTop, x, lastRowBottom);
        }
        report.DrawLine(actNumRight, tableTop, actNumRight, lastRowBottom);
    }
    report.setPenWidth(report.ScaleX(thickPen));
    report.DrawLine(tableLeft, headerTop, tableLeft, pageBottom);
    report.DrawLine(tableRight, headerTop, tableRight, pageBottom);
    report.DrawLine(tableLeft, pageBottom, tableRight, pageBottom);
}

// Draws the heading band at curY and moves curY to its lower edge, where the first row starts. The
// shade goes down first so that rules and captions stay visible on it.
void RiskDetailForm::drawActionTableHeader() {
    const int32_t hb = curY + 100;
    report.setPenStyle(PenStyle::Clear);
    report.setBrush(shadeDark, BrushStyle::Solid);
    rptRectangle(tableLeft, curY, tableRight, hb);
    report.setBrushStyle(BrushStyle::Clear);
    report.setPen(0, report.ScaleX(thickPen), PenStyle::Solid);
    report.DrawLine(tableLeft, curY, tableRight, curY);
    report.setPenWidth(report.ScaleX(thinPen));

    formFont(true, false, labelSize);
    report.setTextColor(kLabelColor);
    // The text column ends at the first date column shown, which is Begin Date when all dates are
    // included and Due Date otherwise.
    const int32_t textRight = IncludeAllActionDates ? colBegin : colDue;
    CenterRectTextOut(tableLeft, curY, actNumRight, hb, "#");
    CenterRectTextOut(actNumRight, curY, textRight, hb, MitigationActions);
    if (IncludeAllActionDates) {
        CenterRectTextOut(colBegin, curY, colStarted, hb, "Begin Date");
        CenterRectTextOut(colStarted, curY, colDue, hb, "Started");
    }
    CenterRectTextOut(colDue, curY, colCompleted, hb, "Due Date");
    CenterRectTextOut(colCompleted, curY, colNewRisk, hb, "Completed");
    // This caption uses two overlapping halves of the band, 0 to 60 and 40 to 100, to fit two
    // lines of text.
    CenterRectTextOut(colNewRisk, curY, tableRight, curY + 60, "New Risk");
    formFont(false, false, bodySize);
    CenterRectTextOut(colNewRisk, curY + 40, tableRight, hb, "Lik, Imp (Lvl)");
    report.setTextColor(0);
    if (includeActionDesc) plotIndividualTableLines(curY, hb);
    curY = hb;
    report.DrawLine(tableLeft, curY, tableRight, curY);
    lastRowBottom = curY;
    report.setPenWidth(report.ScaleX(thinPen));
    formFont(false, false, bodySize);
}

// Collects the texts and values of one row without drawing anything. Row 0 stands for the initial
// risk level, and k from 1 upwards for the actions.
RiskDetailForm::ActionTableRow RiskDetailForm::actionTableRow(TProdRisk& item, int32_t k,
                                                              const TActionItem* action,
                                                              int32_t today) {
    ActionTableRow row;
    const bool fourDigit = !IncludeAllActionDates;
    if (k == 0 || !action) {
        row.text = markPrefix(item) + "(Initial Risk Level)";
        row.dueText = row.beginText = row.completedText = row.startedText = "-- -- --";
        // The initial row takes the original likelihood and impacts, with the impact type of the
        // report options choosing among the four. It is flagged as done and so is shaded like a
        // completed action.
        row.likelihood = item.origProbability;
        row.impact = SelectImpact(packImpacts(item.origPerfImpact, item.origSafeImpact,
                                              item.origCostImpact, item.origSchdImpact),
                                  opts.impactType);
        row.label = "i";
        row.done = true;
        return row;
    }
    row.text = action->text;
    row.dueText = JulianToDayMonthText(action->dueDate, fourDigit);
    row.beginText = platform::trimmed(JulianToDayMonthText(action->beginDate, false));
    if (action->completed != 0) {
        row.completedText = JulianToDayMonthText(action->completed, fourDigit);
        row.late = action->dueDate < action->completed;
    } else if (action->dueDate != 0 && action->dueDate < today) {
        row.completedText = "* Overdue *";
    }
    // Without a begin date the started text stays as it was initialised, even if a start was
    // recorded.
    if (action->beginDate != 0) {
        if (action->started != 0) {
            row.startedText = JulianToDayMonthText(action->started, fourDigit);
            row.lateStart = action->beginDate < action->started;
        } else if (action->beginDate < today) {
            row.startedText = "* Overdue *";
        }
    }
    row.likelihood = action->probability;
    row.impact = ActionImpact(*action, opts.impactType);
    row.label = std::to_string(k);
    row.done = action->completed != 0;
    row.notes = platform::trimmed(action->description);
    return row;
}

// The wrapped notes of a row below its body, "Notes:" in the label colour; lines below the
// row's end are clipped.
void RiskDetailForm::drawActionRowNotes(int32_t noteLines, int32_t bodyBottom, int32_t rowEnd) {
    // The lines come from wrapList as drawActionTable left it when measuring the row, so no other
    // text may be wrapped between the two steps.
    const int32_t x = actNumRight + pad;
    int32_t y = bodyBottom + halfNoteStep;
    for (int32_t i = 0; i < noteLines; ++i, y += noteStep) {
        if (y + noteStep > rowEnd) break; // clipped
        std::string line = withoutParagraphEnds(wrapList[static_cast<size_t>(i)]);
        if (i == 0 && line.rfind("Notes:", 0) == 0) {
            formFont(true, false, bodySize);
            report.setTextColor(kLabelColor);
            report.TextOutAt(x, y, "Notes:");
            const int32_t w = GetCurrentTextWidth("Notes:  ");
            formFont(false, false, bodySize);
            report.setTextColor(0);
            // Skips "Notes:" and its two blanks, eight characters in all. The minimum covers a
            // line where wrapping removed the blanks, for which substr then yields an empty text.
            const size_t start = std::min(line.size(), size_t{8});
            rptTextOutEx(x + w, y, line.substr(start));
        } else {
            rptTextOutEx(x, y, line);
        }
    }
}

// The date columns of a row: an overdue mark in red, a late date in dark red when in colour.
void RiskDetailForm::drawActionRowDates(const ActionTableRow& row) {
    const bool colour = opts.color;
    // The asterisk is tested first, so an overdue text takes the bright red even if the row is
    // also late. Colour values hold red in the low byte. Without colour output everything stays
    // black.
    const auto dateColour = [&](const std::string& t, bool isLate) {
        TColor c = 0;
        if (colour && !t.empty() && t[0] == '*')
            c = 0x0000FF;
        else if (colour && isLate)
            c = 0x0000C0;
        report.setTextColor(c);
    };
    report.TextOutCenter((colDue + colCompleted) / 2, curY + 20, row.dueText);
    dateColour(row.completedText, row.late);
    report.TextOutCenter((colCompleted + colNewRisk) / 2, curY + 20, row.completedText);
    if (IncludeAllActionDates) {
        report.setTextColor(0);
        report.TextOutCenter((colBegin + colStarted) / 2, curY + 20, row.beginText);
        dateColour(row.startedText, row.lateStart);
        report.TextOutCenter((colStarted + colDue) / 2, curY + 20, row.startedText);
    }
    // Back to black, because the New Risk text is drawn next with the current colour.
    report.setTextColor(0);
}

void RiskDetailForm::drawActionTable(TProdRisk& item, DetailCursors& cursors) {
    if (cursors.row < 0) return;
    const int32_t n = item.actions.count;
    // Converts the 1-based action number to an index and yields null beyond the stored items, as
    // the count may be larger than the list.
    const auto actionAt = [&](int32_t k) -> const TActionItem* {
        return k >= 1 && k <= static_cast<int32_t>(item.actions.items.size())
                   ? item.actions.items[static_cast<size_t>(k - 1)].get()
                   : nullptr;
    };
    tableTop = curY;
    // When the burn-downs are not tied to the rows and all their steps are done, the rows may use
    // the page down to its bottom.
    const bool stepsFinished = !SyncBurnDowns && cursors.step > n;
    if (stepsFinished) {
        tableLimit = pageBottom;
    } else if (WaterfallFirst) {
        // With the waterfall first, the chart area moves to where the table would begin and the
        // table starts below it. The top is set again so that the column lines do not run through
        // the chart.
        moveChartArea(tableTop);
        tableLimit = pageBottom;
        curY = chartAreaBottom;
        tableTop = curY;
    }
    drawActionTableHeader();

    computeWaterfallStart(item);
    placeBurnDowns(item, cursors);

    const int32_t today = TodayJulian();
    // The bound includes n because row 0 is the initial level and the actions are numbered 1 to n.
    while (cursors.row <= n) {
        const int32_t k = cursors.row;
        const TActionItem* action = k >= 1 ? actionAt(k) : nullptr;
        // A missing action is stepped over without a row. The cursor has to advance here or the
        // loop would never end.
        if (k >= 1 && action == nullptr) {
            ++cursors.row;
            continue;
        }
        ActionTableRow row = actionTableRow(item, k, action, today);
        std::string& text = row.text;
        const int32_t likelihood = row.likelihood;
        const int32_t impact = row.impact;
        const bool done = row.done;
        const std::string likText = likelihood == 0 ? "?" : std::to_string(likelihood);
        const std::string impText = impact == 0 ? "?" : std::to_string(impact);
        PortionMarkText(*element, text, "(u) ");
        if (k >= 1) {
            formFont(false, false, bodySize);
        } else {
            report.SetFont("Times New Roman", false, true, bodySize);
        }
        int32_t rowBottom = curY + 80;
        int32_t noteLines = 0;
        if (includeActionDesc && k >= 1) {
            PortionMarkText(*element, row.notes, "(u) ");
            formatWrappedText("Notes:  " + row.notes, (tableRight - pad) - (actNumRight + pad), 0);
            const int32_t c = static_cast<int32_t>(wrapList.size());
            if (c >= 1) {
                // At most three note lines are printed, plus one extra step for spacing. Two
                // wrapped lines add three steps to the 80 units of the body, and five lines add
                // four.
                rowBottom += noteStep * (std::min(c, 3) + 1);
                noteLines = std::min(c, 3);
            }
        }
        int32_t limit = tableLimit;
        // In these layouts a row with more to follow must end 60 units above the limit. With a
        // limit of 2000, row 2 of 5 has to end by 1940, while row 5 may reach 2000.
        if (k < n && (WaterfallFirst || !SyncBurnDowns)) limit -= 60;
        int32_t rowEnd = rowBottom; // where the row's frame ends (the notes may be clipped)
        if (rowBottom > limit) {
            // Leaving the loop keeps the cursor on this row, so the next call begins with it.
            if (rowsOnPage > 0 || textOnPage) break;
            // Taller than a page of its own: drawn there, clipped at the limit.
            rowEnd = std::clamp(limit, curY + 80, std::max(curY + 80, pageBottom));
        }
        const int32_t bodyBottom = curY + 80; // the row before its notes
        if (done) {
            report.setPenStyle(PenStyle::Clear);
            report.setBrush(shadeLight, BrushStyle::Solid);
            rptRectangle(tableLeft + 2, curY + 3, tableRight - 1, rowEnd);
            report.setBrushStyle(BrushStyle::Clear);
            report.setPenStyle(PenStyle::Solid);
        }
        report.TextOutCenter((tableLeft + actNumRight) / 2, curY + 20, row.label);
        const int32_t v = IncludeAllActionDates ? colBegin : colDue;
        // For file output with individual objects the text goes out unshortened, in the two-line
        // font and behind a leading 0xFF character. Other output shortens it to the column width.
        if (report.PrintDestination == pdFile && opts.individualObjects && TwoLineFontSize >= 1) {
            const FontSpec saved = report.font();
            formFont(false, false, TwoLineFontSize);
            rptTextOutEx(actNumRight + pad, curY + 3, std::string(1, '\xFF') + text);
            report.selectFontSpec(saved);
            // The marker rectangle is drawn once, guarded by the flag. It takes the width of the
            // text column and the height of the row being drawn at that moment, and pen and brush
            // are restored after it.
            if (!markerRectDone) {
                const PenSpec pen = report.pen();
                const BrushSpec brush = report.brush();
                report.setPenStyle(PenStyle::Clear);
                report.setBrush(0x011001, BrushStyle::Solid);
                rptRectangle(0, 0, v - 2 * pad - actNumRight, rowEnd - curY);
                report.setPen(pen.color, pen.width, pen.style);
                report.setBrush(brush.color, brush.style);
                markerRectDone = true;
            }
        } else {
            EllipsizeText([this](std::string_view t) { return report.textWidth(t); }, text,
                          report.ScaleX(v) - report.ScaleX(actNumRight + 2 * pad));
            rptTextOutEx(actNumRight + pad, curY + 20, text);
        }
        formFont(false, false, bodySize);
        std::string newRisk = likText + ", " + impText;
        if (impact == 6) {
            newRisk = "- - -   (N/A)";
        } else {
            // The matrix is indexed by likelihood, then impact, both less 1. An unknown likelihood
            // prints as "?" but is looked up as 5, so "?, 3" shows the entry at [4][2].
            newRisk += "  (" +
                       std::to_string(gRiskLevelMatrix[static_cast<size_t>(asRank(likelihood) - 1)]
                                                      [static_cast<size_t>(asRank(impact) - 1)]) +
                       ")";
        }
        if (noteLines > 0) drawActionRowNotes(noteLines, bodyBottom, rowEnd);
        TColor fill = 0, textColour = 0;
        char level = 0;
        // Likelihood is passed as a rank to agree with the matrix lookup above, but impact is
        // passed raw so that 6 is still recognised as not applicable.
        getLevelColors(groupIndex, impact, asRank(likelihood), done, fill, textColour, level);
        const PenSpec pen = report.pen();
        if (done) report.setPenColor(shadeColor(pen.color));
        const int32_t w = MulDiv(pad, 2, 3);
        // The symbol is inset by two thirds of the pad and ends at the body's lower edge, so notes
        // neither stretch nor shift it. With a pad of 15 the inset is 10.
        DrawDiamondBox(colLevel + w, curY + w, tableRight - w, bodyBottom - w, "", level, fill);
        report.setPen(pen.color, pen.width, pen.style);
        drawActionRowDates(row);
        report.TextOutCenter((colNewRisk + colLevel) / 2, curY + 20, newRisk);
        curY = rowEnd;
        report.DrawLine(tableLeft, curY, tableRight, curY);
        lastRowBottom = curY;
        // Tied burn-downs draw their step together with the row, before rowsOnPage is raised, so
        // the first row on a page passes 0. The initial level passes -1 as its action index.
        if (SyncBurnDowns && !TraditionalWaterfall)
            drawWaterfallStep(row.label, rowsOnPage, impact, k - 1, done, likelihood);
        ++rowsOnPage;
        ++cursors.row;
    }
    // Only a completed table sets the cursor to -1, which makes later calls return at once. After
    // a break the cursor still names the row to resume with.
    if (cursors.row > n) {
        cursors.row = -1;
        report.DrawLine(tableLeft, curY, tableRight, curY);
    }
}

} // namespace korva
