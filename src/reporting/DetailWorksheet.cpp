// The risk worksheet page up to its table: the caption and page attributes, the left column
// (element, impact ratings, last update, responsible person, additional data, the axes of the
// risk-matrix chart), the header box (category, impact view, risk level), the description and
// the notes.
#include <algorithm>

#include "filtering/FilterBits.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "reporting/DetailText.h"
#include "reporting/ReportParts.h"
#include "reporting/RiskDetailForm.h"

namespace korva {

namespace {

// Looks up the risk rank by likelihood and impact, both 1 to 5. A value outside that range, such
// as the 0 that ratingText shows as "?", counts as 5: likelihood 0 with impact 3 reads [4][2].
// This also keeps both indexes within 0 to 4.
int32_t rankOf(int32_t likelihood, int32_t impact) {
    if (likelihood < 1 || likelihood > 5) likelihood = 5;
    if (impact < 1 || impact > 5) impact = 5;
    return gRiskLevelMatrix[static_cast<size_t>(likelihood - 1)][static_cast<size_t>(impact - 1)];
}

std::string LevelText(char level) {
    switch (level) {
    case kLevelHigh:
        return HighRiskAbrv;
    case kLevelMedium:
        return MedRiskAbrv;
    case kLevelLow:
        return LowRiskAbrv;
    case kLevelTbd:
        return "TBD";
    case kLevelNotApplicable:
        return "N/A";
    default:
        return {};
    }
}

std::string ratingText(int32_t value) {
    return value == 0 ? std::string("?") : std::to_string(value);
}

} // namespace

// Gives the score for the header box and the page attributes. A not-applicable level wins over
// everything else. Groups other than 0 show the matrix rank for the chosen impact type; group 0
// shows the template's score as a share of its weight, so 45 of 60 gives "75%". Testing
// weightTotal first avoids a division by zero, and such an item shows "--".
std::string RiskDetailForm::scoreText(TItem& item) {
    if (item.level == kLevelNotApplicable) return "n/a";
    if (groupIndex != 0)
        return std::to_string(rankOf(item.probability, ItemImpact(item, opts.impactType)));
    const TTemplate* templ = asTemplate(&item);
    if (templ != nullptr && templ->weightTotal > 0)
        return std::to_string(
                   RoundHalfEven(double(templ->scoreTotal) / templ->weightTotal * 100.0)) +
               "%";
    return "--";
}

// Gives the mark with a trailing blank, ready to stand directly before the level text. An index
// that markList does not hold falls back to the unclassified mark, and without classified
// processing the prefix is empty.
std::string RiskDetailForm::markPrefix(TItem& item) {
    if (!classifiedProcessing) return {};
    const int32_t m = FindSecMarkIndex(*element, item.classified);
    if (m >= 0 && m < static_cast<int32_t>(markList.size()))
        return markList[static_cast<size_t>(m)] + " ";
    return std::string(kUnclassifiedMark) + " ";
}

// Draws one page and moves the cursors on for the next. A text cursor holds the next line to print
// and becomes -1 once its text is finished, so a later page skips it. The left column and header
// come first, then description, notes and table follow below the header. If drawText reports too
// little room left, the page ends there without its table.
void RiskDetailForm::drawPage(TItem& item, DetailCursors& cursors) {
    thinPen = 3;
    thickPen = 5;
    // The chart area in its place at the page bottom (a waterfall-first page moves it).
    chartAreaBottom = pageBottom;
    chartAreaTop = pageBottom - 330;
    miniTop = pageBottom - 260;
    miniBase = pageBottom - 65;
    tableLimit = chartAreaTop;
    const char level = levelOf(item, opts.impactType);
    const std::string levelText = LevelText(level);
    const std::string score = scoreText(item);
    const std::string* labels[] = {&process_risk, &product_risk, &problem};
    std::string impactName;
    ImpactAreaName(opts.impactType, impactName);
    const std::string categoryText =
        category != nullptr ? CategoryCaption(groupIndex, *category) : std::string();
    // These attributes must be complete before the captions are expanded, because ExpandDateMacros
    // receives them; the expanded captions are then appended to the stored entry.
    std::string attributes = "riskgrp=" + Pluralize(*labels[groupIndex]) + kPageAttrSep +
                             "element=" + element->name + kPageAttrSep + "impact=" + impactName +
                             kPageAttrSep + "category=" + categoryText + kPageAttrSep +
                             "title=" + opts.title + kPageAttrSep +
                             "riskid=" + FormatItemTitle(item, false) + kPageAttrSep +
                             "risklevel=" + score + kPageAttrSep + "riskrating=" + levelText +
                             kPageAttrSep + "rx=" + std::to_string(groupIndex);
    std::string caption = RiskDetailPageCaption;
    std::string subcaption;
    // Splits at the first "||": "A||B" gives caption "A" and subcaption "B". Without bars the
    // whole text is the caption.
    if (const size_t bars = caption.find("||"); bars != std::string::npos) {
        subcaption = caption.substr(bars + 2);
        caption.erase(bars);
    }
    ExpandDateMacros(caption, attributes);
    ExpandDateMacros(subcaption, attributes);
    report.currentPageEntry() = attributes + kPageAttrSep + "caption=" + caption + kPageAttrSep +
                                "subcaption=" + subcaption;
    const std::string prefix = markPrefix(item);
    const bool dimmed = !filterbits::Test(
        element->riskTypes[static_cast<size_t>(groupIndex)].filterBits[fmHighlight], item.position);

    // Caption.
    report.SetFont("Arial", true, false, captionSize);
    report.setTextColor(0);
    if (classifiedProcessing) {
        if (gIncludePageHeaders) {
            report.SetFont("Arial", true, false, subcaptionSize);
            report.TextOutAt(tableLeft + 5, 90, caption);
            report.SetFont("Arial", true, true, subcaptionSize);
            report.TextOutRight(tableRight - 5, 90, subcaption);
        }
        const int32_t m = FindSecMarkIndex(*element, item.classified);
        // Keeps the smallest index of at least 1 seen so far, with 0 meaning none yet: after 3 and
        // then 2 it is 2, and a later 5 leaves it.
        if (m >= 1 && (m < highestMark || highestMark == 0)) highestMark = m;
    } else if (gIncludePageHeaders) {
        report.TextOutCenter(report.MaximumX / 2, 0, caption);
        report.SetFont("Arial", true, false, subcaptionSize);
        report.TextOutCenter(report.MaximumX / 2, 75, subcaption);
    }

    drawLeftColumn(item);
    drawHeaderBox(item, level, levelText, prefix, dimmed);

    // Description and notes.
    int32_t n = (pageBottom - headerBottom) / kDetailLineStep - 2;
    // The line budget n is shared by both texts: a height of 1240 gives 31 steps less 2, so 29
    // lines. drawText lowers it, so a long description leaves fewer lines for the notes.
    curY = headerBottom;
    // Group 0 prints no description; -1 marks it as finished so that the page goes straight to the
    // notes.
    if (groupIndex == 0) cursors.descLine = -1;
    if (cursors.descLine >= 0) {
        const TProdRisk* risk = asProdRisk(&item);
        if (!drawText("Description:", risk != nullptr ? risk->desc.str() : std::string(),
                      cursors.descLine, n, false)) {
            tableTop = 0;
            return;
        }
    }
    if (cursors.notesLine >= 0) {
        if (!drawText("Notes:", item.notes, cursors.notesLine, n, true)) {
            tableTop = 0;
            if (groupIndex == 0) HandleProcessPageBreak(-1);
            return;
        }
    }
    if (groupIndex == 0) {
        if (TTemplate* templ = asTemplate(&item)) drawQuestionTable(*templ, cursors);
    } else if (TProdRisk* risk = asProdRisk(&item)) {
        drawActionTable(*risk, cursors);
    } else {
        cursors.row = -1;
    }
}

// Prints a label and its text from line `cursor`, and returns whether enough lines are left for
// the next part of the page. Both cursor and n belong to the caller: cursor ends at the first line
// not printed, or at -1, and n falls with each line used. False does not always mean unfinished
// text: notes that end with 19 lines left return false with cursor -1.
bool RiskDetailForm::drawText(const char* label, const std::string& text, int32_t& cursor,
                              int32_t& n, bool notes) {
    formFont(false, false, labelSize);
    curY += 10;
    report.setTextColor(kLabelColor);
    report.TextOutAt(tableLeft + pad, curY, label);
    report.setTextColor(0);
    // Both labels use the width of "Description:", so the two texts start in the same column. It
    // is measured while the label font is still set.
    const int32_t x = tableLeft + GetCurrentTextWidth("Description:") + 40;
    const int32_t right = tableRight - pad;
    formFont(false, false, bodySize);
    std::string source = text;
    // A cursor of 1 or more means that earlier lines are already printed. The "(continued)" line
    // takes 80 units, two line steps, hence the 2 taken off n.
    if (cursor >= 1) {
        formFont(false, true, bodySize);
        report.TextOutAt(x, curY, "(continued)");
        curY += 80;
        n -= 2;
        formFont(false, false, bodySize);
        // The text is rebuilt at the same width that the wrap below uses; a different width could
        // make cursor point to other words.
        source = continuation(text, cursor, right - x - 10);
    }
    PortionMarkText(*element, source, "(u) ");
    formatWrappedText(source, right - x - 10, 3);
    const int32_t count = static_cast<int32_t>(wrapList.size());
    while (cursor < count && n >= 1) {
        rptTextOutEx(x, curY, wrapList[static_cast<size_t>(cursor)]);
        curY += kDetailLineStep;
        ++cursor;
        --n;
        textOnPage = true;
    }
    if (cursor >= count) cursor = -1;
    // Notes need 20 lines left below them and a description 5; with fewer, the caller ends the
    // page here.
    if (n < (notes ? 20 : 5)) return false;
    curY += 30;
    report.setPen(0, report.ScaleX(thinPen), PenStyle::Solid);
    report.DrawLine(tableLeft, curY, tableRight, curY);
    --n;
    return true;
}

// Draws from the background up: stripes, then frame and dividing lines, then labels, chart axes
// and values, because a filled stripe drawn later would cover them. Fonts, pens and colours are
// shared state of the report, so a block has to set what it needs before it draws or measures.
void RiskDetailForm::drawLeftColumn(TItem& item) {
    // Stripes behind every other row of the selections.
    report.setPenStyle(PenStyle::Clear);
    report.setBrush(0xFFF0F0, BrushStyle::Solid);
    // Divides the area into eight rows after 8 units of margin: 648 units give rows of 80. The
    // loop steps by two rows, so it paints rows 1, 3, 5 and 7, and the same h later spaces the
    // selections over them.
    const int32_t h = (leftColBottom - udsTop - 8) / 8;
    int32_t y = udsTop + 4;
    for (int32_t k = 1; k <= 4; ++k) {
        rptRectangle(leftColLeft, k == 1 ? udsTop : y, leftColRight, y + h);
        y += 2 * h;
    }
    report.setPen(0, report.ScaleX(thickPen), PenStyle::Solid);
    // With a solid brush the frame would be filled and hide the stripes.
    report.setBrushStyle(BrushStyle::Clear);
    rptRectangle(leftColLeft, elementTop, leftColRight, leftColBottom);
    report.setPenWidth(report.ScaleX(thinPen));
    report.DrawLine(leftColLeft, personTop, leftColRight - 3, personTop);
    report.DrawLine(leftColLeft, udsTop, leftColRight - 3, udsTop);
    report.setPenWidth(report.ScaleX(thickPen));
    for (int32_t row : {impactsTop, updatedTop, udfTop})
        report.DrawLine(leftColLeft, row, leftColRight - 3, row);

    formFont(false, false, bodySize);
    report.setTextColor(kLabelColor);
    report.TextOutAt(leftColLeft + 20, elementTop + 10, "Element:");
    report.TextOutAt(leftColLeft + 20, impactsTop + 10, "Impacts:");
    report.TextOutAt(leftColLeft + 20, updatedTop + 10, "Last Updated:");
    report.TextOutAt(leftColLeft + 20, udfTop + 10, "Additional Data:");
    const int32_t elementLabelWidth = GetCurrentTextWidth("Element:");

    // Axes of the risk-matrix chart.
    formFont(true, false, bodySize);
    report.setTextColor(0);
    for (int32_t i = 0; i < 5; ++i)
        CenterRectTextOut(leftColLeft, chartY[i], chartX[0] - 15, chartY[i + 1],
                          std::to_string(5 - i));
    rptDrawDownArrow(leftColLeft, chartY[0] - 10, chartX[0] - 15, chartY[0] + 10);
    report.TextOutAt(leftColLeft, chartY[0] - 65, LofOccurrence);
    for (int32_t i = 1; i <= 5; ++i)
        CenterRectTextOut(chartX[i - 1], chartY[5], chartX[i], axisNumbersBottom,
                          std::to_string(i));
    CenterRectTextOut(chartX[0], axisNumbersBottom, chartX[5], pageBottom - 20, "Impact");

    // Element name, last update.
    std::string name = element->name;
    EllipsizeText([this](std::string_view t) { return report.textWidth(t); }, name,
                  report.ScaleX(MulDiv(leftColRight - leftColLeft, 2, 3)));
    report.TextOutAt(leftColLeft + elementLabelWidth + 30, elementTop + 10, name);
    report.TextOutRight(leftColRight - 20, updatedTop + 10, JulianToText(item.lastUpdate));

    // Impact boxes.
    const int32_t y1 = impactsTop + 20;
    const int32_t y2 = impactsTop + 75;
    int32_t cx = (leftColLeft + leftColRight) / 2;
    report.setPenWidth(report.ScaleX(2));
    const std::string* abbreviations[] = {&PerfImpactAbrv, &SafeImpactAbrv, &CostImpactAbrv,
                                          &SchdImpactAbrv};
    // The order must match areas 1 to 4 and the abbreviations above, as both arrays are indexed by
    // area - 1.
    const uint8_t ratings[] = {item.perfImpact, item.safeImpact, item.costImpact, item.schdImpact};
    static const char kRatingCharacters[] = "?12345-\xD7\xD7\xD7\xD7\xD7";
    for (int32_t area = 1; area <= 4; ++area) {
        const char areaLevel = levelOf(item, area);
        report.setTextColor(LevelTextColor(areaLevel, opts.color, 0));
        report.setBrush(LevelColor(areaLevel, opts.color, 0xFFFFFF), BrushStyle::Solid);
        report.setPenStyle(PenStyle::Solid);
        rptRectangle(cx - 45, y1, cx + 1, y2);
        report.setBrushStyle(BrushStyle::Clear);
        formFont(false, false, bodySize);
        // The rating is the index into the characters: 0 shows "?", 1 to 5 the digit, 6 a dash and
        // 7 to 11 the same sign. Index 11 is the last one before the terminator.
        const uint8_t v = ratings[area - 1];
        // A rating outside the stored range has no character: the box shows "¿".
        const std::string shown = v <= 11 ? std::string(1, kRatingCharacters[v]) : "\xBF";
        CenterRectTextOut(cx - 45, y1, cx + 1, y2, shown);
        formFont(false, false, 10);
        report.setTextColor(0);
        CenterRectTextOut(cx - 45, y2, cx + 1, y2 + 40, *abbreviations[area - 1]);
        if (area <= 3) CenterRectTextOut(cx - 22, y2, cx + 23, y2 + 36, "|");
        cx += 45;
    }

    // Responsible person.
    const std::string label = withoutAmpersands(groupIndex == 0 ? Monitor : Perform, false) + ":";
    const uint32_t person = groupIndex == 0 ? item.monitor : item.perform;
    formFont(false, false, bodySize);
    report.setTextColor(kLabelColor);
    report.TextOutAt(leftColLeft + 20, personTop + 10, label);
    report.setTextColor(0);
    std::string personName = person != 0 ? PersonName(*element, person) : std::string();
    if (person != 0 && !personName.empty()) {
        formFont(true, false, bodySize);
    } else {
        personName = "(none)";
        formFont(true, true, bodySize);
    }
    report.TextOutRight(leftColRight - 20, personTop + 10, personName);

    // Check boxes of the user-defined fields.
    SetUdfNames(element->udfNames);
    y = udfTop + 68;
    report.setBrushStyle(BrushStyle::Clear);
    report.setPen(0, report.ScaleX(thickPen) / 2, PenStyle::Solid);
    // At most six boxes are drawn, and a field uses one up only if it is active and chosen for
    // printing. Further fields are left out.
    int32_t boxes = 6;
    for (int32_t k = 0; k < kUdfCount && boxes > 0; ++k) {
        const bool active = hasUdf(element->udfActive, k);
        const bool chosen =
            static_cast<size_t>(k) < PrintUDFs.size() && PrintUDFs[static_cast<size_t>(k)] == '1';
        if (!active || !chosen) continue;
        --boxes;
        report.setPenStyle(PenStyle::Solid);
        report.setBrushStyle(BrushStyle::Clear);
        rptRectangle(leftColLeft + 20, y + 8, leftColLeft + 44, y + 32);
        const bool set = hasUdf(item.udf, k);
        if (set)
            drawCrossMark(report.ScaleX(leftColLeft + 24), report.ScaleY(y + 12),
                          report.ScaleY(16));
        formFont(set, false, dataSize);
        if (k < static_cast<int32_t>(gUdfNames.size()))
            report.TextOutAt(leftColLeft + 65, y, gUdfNames[static_cast<size_t>(k)]);
        y += 40;
    }

    // User-defined selections.
    y = udsTop + 6;
    // Eight matches the rows counted in h, so the last selection still ends above leftColBottom.
    int32_t rows = 8;
    for (int32_t k = 0; k < kUserVarDefCount && rows > 0; ++k) {
        const TUserVarDef& def = element->userVarDefs[static_cast<size_t>(k)];
        const bool chosen =
            static_cast<size_t>(k) < PrintUDSs.size() && PrintUDSs[static_cast<size_t>(k)] == '1';
        if (!def.active || !chosen) continue;
        --rows;
        formFont(false, false, dataSize);
        report.setTextColor(kLabelColor);
        report.TextOutAt(leftColLeft + 20, y, def.name + ":");
        report.setTextColor(0);
        // Entry 0 is the text for an unknown value, which puts the first option at index 1. The
        // list is global, so its former content is lost here.
        gMarkList = {"(Unknown)"};
        for (const std::string& option : splitTextLines(def.optionTexts))
            gMarkList.push_back(option);
        const int32_t i = FindUdsOptionIndex(*element, k, item.udv[static_cast<size_t>(k)]);
        const bool known = i > 0 && i < static_cast<int32_t>(gMarkList.size());
        formFont(known, !known, dataSize);
        report.TextOutRight(leftColRight - 20, y,
                            known ? gMarkList[static_cast<size_t>(i)] : "(Unknown)");
        y += h;
    }
}

// Draws an X from two crossing slanted bars, in device units already scaled by the caller. With
// size 16 each bar is 5 wide: the first runs from x to x + 5 at the top down to x + 11 to x + 16
// at the bottom, and the second mirrors it. The caller's pen and brush are put back at the end.
void RiskDetailForm::drawCrossMark(int32_t x, int32_t y, int32_t size) {
    const PenSpec pen = report.pen();
    const BrushSpec brush = report.brush();
    report.setPenStyle(PenStyle::Clear);
    report.setBrush(0, BrushStyle::Solid);
    const int32_t d = MulDiv(size, 5, 16);
    report.polygon({x, y, x + d, y, x + size, y + size, x + size - d, y + size});
    report.polygon({x + size - d, y, x + size, y, x + d, y + size, x, y + size});
    report.setPen(pen.color, pen.width, pen.style);
    report.setBrush(brush.color, brush.style);
}

// Draws a filled downward arrow in a box given in report units, and restores the brush and pen
// style it changed. For a box that scales to 40 by 40, the shaft runs from 10 to 30 across and
// ends 15 down, where the head begins; its tip is at 20.
void RiskDetailForm::rptDrawDownArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t L = report.ScaleX(x1);
    int32_t R = report.ScaleX(x2);
    // Left and right must be both even or both odd for an exact middle: 10 and 21 become 10 and
    // 22, with the tip at 16.
    if ((L % 2) != (R % 2)) ++R;
    const int32_t T = report.ScaleY(y1);
    const int32_t B = report.ScaleY(y2);
    const int32_t m = (L + R) / 2;
    const int32_t q = R - L <= 3 ? 1 : std::max(1, (R - L) / 4);
    const int32_t S = T + MulDiv(B - T, 3, 8);
    const BrushSpec savedBrush = report.brush();
    const PenStyle savedPen = report.pen().style;
    report.setBrush(0, BrushStyle::Solid);
    report.setPenStyle(PenStyle::Clear);
    // A style starting with "T" gives a plain triangle; anything else, including an empty style,
    // gives shaft and head.
    if (!reportArrowStyle.empty() && reportArrowStyle[0] == 'T') {
        report.polygon({L, T, R, T, m, B});
    } else {
        report.polygon({L + q, T, R - q, T, R - q, S, R, S, m, B, L, S, L + q, S});
    }
    report.setBrush(savedBrush.color, savedBrush.style);
    report.setPenStyle(savedPen);
}

// Draws the band above the texts: category at the left, impact view in the middle, level with
// score and position at the right. The level's colours are worked out first, since the fill,
// symbol and text at the right all use them, shaded if the item is dimmed.
void RiskDetailForm::drawHeaderBox(TItem& item, char level, const std::string& levelText,
                                   const std::string& prefix, bool dimmed) {
    TColor fill = LevelColor(level, opts.color, 0xFFFFFF);
    TColor text = LevelTextColor(level, opts.color, 0);
    if (dimmed) {
        fill = shadeColor(fill);
        text = shadeTextColor(text);
    }
    report.setPenStyle(PenStyle::Clear);
    report.setBrush(fill, BrushStyle::Solid);
    rptRectangle(viewBoxLeft, headerTop, tableRight, headerBottom);
    report.setBrush(text, BrushStyle::Solid);
    report.levelSymbol(level, report.ScaleX(viewBoxLeft + 30), report.ScaleY(headerTop + 20),
                       report.ScaleX(50));
    report.setPen(0, report.ScaleX(thickPen), PenStyle::Solid);
    report.setBrushStyle(BrushStyle::Clear);
    report.DrawLine(tableLeft, headerTop, tableRight, headerTop);
    report.DrawLine(tableLeft, headerBottom, tableRight, headerBottom);
    report.DrawLine(viewBoxLeft, headerTop, viewBoxLeft, headerBottom - 2);
    report.DrawLine(viewLabelLeft, headerTop, viewLabelLeft, headerBottom - 2);

    formFont(false, false, labelSize);
    report.setTextColor(kLabelColor);
    report.TextOutAt(viewLabelLeft + pad, headerTop + 10, "Risk View:");
    formFont(true, false, bodySize);
    report.setTextColor(0);
    std::string impactName;
    ImpactAreaName(opts.impactType, impactName);
    report.TextOutCenter((viewLabelLeft + viewBoxLeft) / 2, (headerTop + headerBottom) / 2,
                         impactName);

    formFont(false, false, labelSize);
    report.setTextColor(kLabelColor);
    report.TextOutAt(tableLeft + pad, headerTop + 10, "Category:");
    const int32_t categoryLeft = tableLeft + pad + GetCurrentTextWidth("Category:") + 30;
    formFont(true, false, levelSize);
    report.setTextColor(0);
    LeftRectTextOut(categoryLeft, headerTop, viewBoxLeft, headerBottom - 50,
                    category != nullptr ? CategoryCaption(groupIndex, *category) : std::string());

    // Risk line and position.
    report.setTextColor(text);
    formFont(false, false, labelSize);
    std::string riskLine = "Risk Level: ";
    const TTemplate* templ = groupIndex == 0 ? asTemplate(&item) : nullptr;
    if (groupIndex == 0 && PrintCompliance) {
        riskLine =
            "Compliance: " +
            (templ != nullptr && templ->weightTotal > 0 ? scoreText(item) : std::string("--"));
    } else if (groupIndex != 0 && PrintRiskLevel) {
        riskLine = "Risk Level: " + scoreText(item);
    }
    std::string position;
    if (PrintRiskLevel) {
        if (groupIndex != 0) {
            position = ratingText(item.probability) + ",";
        } else if (templ != nullptr && templ->weightTotal > 0) {
            // Turns the score into a likelihood, where a higher score gives a lower one. Half the
            // weight gives c = 45 and (94 - 45) / 20 + 1 = 3, as the division drops the remainder;
            // a full score gives c = 90 and 1, a zero score c = 0 and 5.
            const int64_t c = RoundHalfEven(double(templ->scoreTotal) / templ->weightTotal * 90.0);
            position = std::to_string((94 - c) / 20 + 1) + ",";
        } else {
            position = ",";
        }
    }
    position += ratingText(ItemImpact(item, opts.impactType));
    // For these levels the whole pair is replaced, whatever ratings are stored.
    if (item.level == kLevelNotApplicable || item.level == kLevelTbd) position = "-";
    const int32_t y = headerBottom - 40 - 10;
    report.TextOutAt(viewBoxLeft + pad, y, riskLine);
    report.TextOutRight(tableRight - pad, y, position);

    formFont(true, false, levelSize);
    // Classified pages centre over a wider span, which makes room for the portion mark: in a box
    // 500 wide the text area starts at 100 instead of 150.
    const int32_t left =
        viewBoxLeft + MulDiv(tableRight - viewBoxLeft, classifiedProcessing ? 2 : 3, 10);
    CenterRectTextOut(left, headerTop, tableRight, headerBottom - 50, prefix + levelText);
    report.setTextColor(0);
}

} // namespace korva
