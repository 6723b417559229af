// The Risk Detail Report over the demonstration element: one or more pages per item with their
// page attributes, the worksheet's parts, the question and action tables, rows kept whole over
// page breaks, long texts continued, oversize rows and huge fonts that must not loop; the
// risk-matrix chart's cells and the waterfall chart's time columns.
#include "reporting/RiskDetailReport.h"
#include "reporting/ReportingState.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeReportHost.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "reporting/ReportingState.h"
#include "reporting/RiskDetailForm.h"
#include "reporting/RiskMatrixChart.h"

namespace korva {
namespace {

// The search resumes one character after each match, so overlapping matches count as well.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Prints the report through the fake host, in the same way as the matrix report's fixture. A test
// changes the demonstration element, opts or the global switches, calls run, and reads the drawn
// pages from pages and their attributes from entries.
class RiskDetailReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        auto demo = makeDemoProgrammeElement(TodayJulian());
        element = appendOpenElement(demo);
        ASSERT_NE(element, nullptr);
        SetFilterElementCount(128);
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        setResetFilterValues(gPrimaryFilter);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
        host.workspace.currentElementIndex = 0;
        host.viewerResult = 2;
        // Copies the result out of the report while the viewer is open, so that the tests can read
        // it after the run.
        host.onViewer = [this](TWmfReport& r) {
            pages = r.Pages;
            entries = r.PageList;
        };
        opts = defaultReportOpts(rkRiskDetail);
        opts.impactType = 5;
        opts.color = true;
    }
    void TearDown() override { platform::setUi(nullptr); }

    void run() {
        bool printed = false;
        // If no item is printed the callback does not run. Clearing first makes empty lists mean
        // that nothing was printed, and not that an earlier run's pages are still there.
        pages.clear();
        entries.clear();
        PrintRiskDetailReport(host, pdScreen, opts, printed);
        EXPECT_FALSE(printed);
    }
    std::string allText() const {
        std::string out;
        for (const ReportPage& p : pages) out += describePage(p);
        return out;
    }
    // Only the one item of the group passes the filter.
    void keepOnly(int32_t group, int32_t index) {
        // Clears every group first, so nothing the filter let through in SetUp remains beside the
        // chosen item.
        for (TRiskType& g : element->riskTypes) g.filterBits[fmPrimary].fill(0);
        TRiskType& g = element->riskTypes[static_cast<size_t>(group)];
        // The bits count from the high end of each byte. Item 10 is byte 1 with 0x80 >> 2 = 0x20,
        // and item 0 is byte 0 with 0x80.
        g.filterBits[fmPrimary][static_cast<size_t>(index / 8)] =
            static_cast<uint8_t>(0x80u >> (index % 8));
    }

    platform::ScriptedUi ui;
    testing::FakeReportHost host;
    TElement* element = nullptr;
    TReportOpts opts;
    std::vector<ReportPage> pages;
    std::vector<std::string> entries;
};

TEST_F(RiskDetailReportTest, PrintsAWorksheetPageForEveryItemThatPasses) {
    run();
    int32_t items = 0;
    for (const TRiskType& g : element->riskTypes) items += g.itemCount;
    // An item may run over several pages, so the number of items is a lower limit.
    ASSERT_GE(static_cast<int32_t>(pages.size()), items);
    EXPECT_EQ(entries.size(), pages.size());
    EXPECT_EQ(opts.fontSize, 80);
    const std::string text = allText();
    for (const char* part :
         {"\"Element:\"", "\"Impacts:\"", "\"Last Updated:\"", "\"Additional Data:\"",
          "\"Risk View:\"", "\"Category:\"", "\"Description:\"", "\"Notes:\"", "\"Question #\"",
          "\"Compliance Questions\"", "\"(Initial Risk Level)\"", "\"Due Date\"", "\"Impact\"",
          "\"Printed:  "})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Every item's identifier is in its page attributes, with its group number.
    for (int32_t g = 0; g < 3; ++g) {
        const TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        for (int32_t k = 0; k < group.itemCount; ++k) {
            // The separator after the title ends the match, so an identifier that is the start of
            // a longer one does not find the wrong page.
            const std::string id = "riskid=" + FormatItemTitle(*group.items[k], false) + "\x04";
            const auto it = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
                return e.find(id) != std::string::npos;
            });
            ASSERT_NE(it, entries.end()) << id;
            EXPECT_NE(it->find("rx=" + std::to_string(g)), std::string::npos);
            EXPECT_EQ(it->rfind("riskgrp=", 0), 0u);
            EXPECT_NE(it->find("\x04SecClass="), std::string::npos);
        }
    }
    // An action's text in its table row.
    const TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
    // asProdRisk gives null for an item of another kind, so the pointer is checked before use.
    ASSERT_NE(risk, nullptr);
    ASSERT_GT(risk->actions.count, 0);
    // The quote stands in front only: the row may break a long text or add to it, but it has to
    // begin a drawn text.
    EXPECT_NE(text.find("\"" + risk->actions.items[0]->text), std::string::npos);
    // The caption from pageCaption: the item's identifier, the subcaption the group.
    EXPECT_NE(entries.back().find("\x04subcaption=[" + Pluralize(problem) + "]"), std::string::npos)
        << entries.back();
    // No cover page without a title; a title gives one, chr(23) does not.
    EXPECT_EQ(entries[0].find("element=KORVA v4"), std::string::npos);
    // Starting over also drops the impact type and colour set in SetUp, so the cover page is
    // tested with the report's defaults and a title.
    opts = defaultReportOpts(rkRiskDetail);
    opts.title = "Owner Review";
    run();
    EXPECT_EQ(entries[0], "riskgrp=Risk Detail Report\x04"
                          "element=KORVA v4");
    opts.title = "\x17";
    run();
    EXPECT_EQ(entries[0].find("element=KORVA v4"), std::string::npos);
}

// A description of 120 paragraphs cannot fit on one page. Each page that has a successor must
// announce it in its attributes, and each later page that goes on with the description must carry
// the heading with the continued mark.
TEST_F(RiskDetailReportTest, LongDescriptionContinuesWithTheNoteOnEarlierPagesOnly) {
    keepOnly(1, 0);
    TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
    std::string description;
    for (int32_t i = 0; i < 120; ++i)
        description += "Paragraph " + std::to_string(i) + " of the risk.\r\n";
    risk->desc = description;
    run();
    ASSERT_GE(pages.size(), 3u);
    size_t continued = 0;
    // The last page is left out of the loop because it has no page after it; it is checked
    // separately below.
    for (size_t p = 0; p + 1 < pages.size(); ++p) {
        // The separator stands apart from "Continued=" because C is a hex digit and would be read
        // as part of the escape.
        EXPECT_NE(entries[p].find("\x04"
                                  "Continued=" +
                                  ContinuedNextPage),
                  std::string::npos);
        const std::string next = describePage(pages[p + 1]);
        // Pages that no longer hold the description are passed over; the count of at least 2 below
        // makes sure that the loop did not skip them all.
        if (next.find("\"Description:\"") == std::string::npos) continue;
        EXPECT_NE(next.find("\"(continued)\""), std::string::npos) << p + 1;
        ++continued;
    }
    EXPECT_GE(continued, 2u);
    // The attribute itself is present on the last page as well; what is missing there is the
    // note's text.
    EXPECT_NE(entries.back().find("\x04"
                                  "Continued="),
              std::string::npos);
    EXPECT_EQ(entries.back().find(ContinuedNextPage), std::string::npos);
    // Every paragraph printed exactly once.
    const std::string text = allText();
    // The first, a middle and the last paragraph stand for all of them. A count of 0 would mean
    // text lost at a page break, and 2 text printed on both sides of it.
    for (int32_t i : {0, 59, 119})
        EXPECT_EQ(Count(text, "\"Paragraph " + std::to_string(i) + " of"), 1u) << i;
}

TEST_F(RiskDetailReportTest, ActionRowsAreKeptWholeAcrossPageBreaks) {
    keepOnly(1, 0);
    TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
    // Thirty more rows push the action table past the end of a page. Their due dates run from
    // today to 290 days ahead.
    for (int32_t i = 0; i < 30; ++i) {
        auto action = std::make_unique<TActionItem>();
        action->text = "Extra action " + std::to_string(i);
        action->dueDate = TodayJulian() + 10 * i;
        action->probability = 3;
        action->perfImpact = action->safeImpact = action->costImpact = action->schdImpact = 3;
        appendActionItem(risk->actions, action);
    }
    run();
    ASSERT_GE(pages.size(), 2u);
    const std::string text = allText();
    // The closing quote is needed: without it "Extra action 1" would also be found in "Extra
    // action 10" to "Extra action 19".
    for (int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(Count(text, "\"Extra action " + std::to_string(i) + "\""), 1u) << i;
    // The page numbers count the item's pages; the last has no continued note.
    EXPECT_NE(describePage(pages[1]).find("\"Page:  2\""), std::string::npos);
    EXPECT_EQ(entries.back().find(ContinuedNextPage), std::string::npos);
}

// A row that cannot fit even on an empty page must not be moved on to the next page for ever. The
// three runs reach this with a very long question, with large type and long action notes, and with
// a narrow page; the main result is that each of them returns.
TEST_F(RiskDetailReportTest, OversizeRowsAndHugeFontsStillFinish) {
    // A question longer than a page, and action rows taller than a page (72-point notes).
    keepOnly(0, 0);
    TTemplate* templ = asTemplate(element->riskTypes[0].items[0].get());
    ASSERT_NE(templ, nullptr);
    TQuestion* question = templateQuestion(element->riskTypes[0], *templ, 0);
    ASSERT_NE(question, nullptr);
    std::string longText;
    for (int32_t i = 0; i < 400; ++i) longText += "word" + std::to_string(i) + " ";
    // Both wordings of the question are replaced, so the long text is printed whichever of them
    // the report chooses.
    question->currentForm = longText;
    question->futureForm = longText;
    run();
    EXPECT_FALSE(pages.empty());

    keepOnly(1, 0);
    // A global switch that brings the actions' descriptions into the table; without it the long
    // texts set below would not make the rows taller.
    includeActionDesc = true;
    TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
    for (auto& action : risk->actions.items)
        if (action) action->description = longText;
    opts.fontSize = 72;
    run();
    ASSERT_FALSE(pages.empty());
    // Each action row stands on its own page, drawn once.
    const std::string text = allText();
    for (uint16_t a = 0; a < risk->actions.count; ++a)
        EXPECT_EQ(Count(text, "\"" + risk->actions.items[a]->text + "\""), 1u);
    // Switched back so that the portrait run and later tests print without the descriptions.
    includeActionDesc = false;
    // A portrait page, narrower than the layout is made for, still ends.
    opts = defaultReportOpts(rkRiskDetail);
    opts.orientation = kOrientationPortrait;
    // Undoes keepOnly: every item of every group passes, so the narrow page is tried with all
    // kinds of items.
    for (TRiskType& g : element->riskTypes) g.filterBits[fmPrimary].fill(0xFF);
    run();
    EXPECT_FALSE(pages.empty());
}

TEST_F(RiskDetailReportTest, ItemsRatedNotApplicableBeyondTheScaleAreLeftOut) {
    keepOnly(1, 0);
    TItem& item = *element->riskTypes[1].items[0];
    // All four impacts get the same value, so it does not matter which of them the report looks
    // at.
    item.perfImpact = item.safeImpact = item.costImpact = item.schdImpact = 8;
    opts.impactType = 1;
    // keepOnly lets the item through the filter, so it is the report's own check that drops it.
    // With nothing else to print there is no page at all.
    run();
    EXPECT_TRUE(pages.empty());
}

TEST_F(RiskDetailReportTest, WaterfallChartAndSyncedStepsDraw) {
    keepOnly(1, 0);
    // These switches are globals read during the run. Each is put back right after the run or the
    // copying of its text, before an ASSERT could leave the test early.
    TraditionalWaterfall = true;
    run();
    std::string text = allText();
    TraditionalWaterfall = false;
    ASSERT_FALSE(pages.empty());
    // Month or year labels of the time columns.
    const bool months = text.find("\"Jan") != std::string::npos ||
                        text.find("\"Jul") != std::string::npos ||
                        text.find("\"" + std::to_string(2000)) != std::string::npos;
    EXPECT_TRUE(months || text.find("\"20") != std::string::npos);
    SyncBurnDowns = true;
    WaterfallFirst = true;
    run();
    SyncBurnDowns = false;
    WaterfallFirst = false;
    EXPECT_FALSE(pages.empty());
    EXPECT_NE(allText().find("polygon "), std::string::npos);
}

// The chart has 12 columns for any span, and the months in a column grow with it: 29 months need 3
// per column, since 12 * 2 = 24 is too few. Columns start on a natural border, so a start in
// February gives a first quarter of Jan-Mar, and a two-year column is labelled 2025/27.
TEST(WaterfallSpanTest, ColumnsFollowTheSpan) {
    struct Case {
        int32_t months; // from 15 Feb 2025
        int32_t perColumn;
        const char* first;
        const char* second;
    };
    const int32_t start = EncodeJulian(2025, 2, 15);
    const Case cases[] = {
        {2, 1, "Feb", "Mar"},
        {29, 3, "Jan-Mar", "Apr-Jun"},
        {71, 12, "2025", "2026"},
        {155, 24, "2025/27", "2027/29"},
    };
    for (const Case& c : cases) {
        // Finds the end month by carrying whole years. For 29 months, m is 2 + 29 = 31, then 19,
        // then 7, while y goes to 2027: the span ends on 1 July 2027.
        int32_t y = 2025, m = 2 + c.months;
        while (m > 12) {
            m -= 12;
            ++y;
        }
        const WaterfallSpan span = computeWaterfallSpan(start, EncodeJulian(y, m, 1));
        EXPECT_EQ(span.monthsPerColumn, c.perColumn) << c.months;
        // Asserted, since the lines below index into the list.
        ASSERT_EQ(span.segments.size(), 12u);
        EXPECT_EQ(span.segments[0].label1, c.first) << c.months;
        EXPECT_EQ(span.segments[1].label1, c.second) << c.months;
        EXPECT_GT(span.chartEnd, span.chartStart);
    }
}

// Draws the chart straight onto a report page, without an element or the rest of the worksheet, so
// that the shapes on the page can be counted.
class MatrixChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 6000 pixels for ten inches is 600 per inch. The scale is set before BeginPage, and the
        // page has to be open before anything is drawn on it.
        report.XPixelsPer10In = 6000;
        report.YPixelsPer10In = 6000;
        report.BeginPage();
        // The upper limits of the low and medium regions, one per column. Column 1 is low up to 2,
        // medium up to 4 and high above that; in column 5 both limits are 0, so the high region
        // fills it.
        group.maxLvlLow = {2, 2, 1, 1, 0};
        group.maxLvlMed = {4, 3, 3, 2, 0};
    }

    testing::FakeReportHost host;
    // Built from host, so it has to be declared after it: members are constructed in the order of
    // their declaration.
    TWmfReport report{host};
    TRiskType group;
};

TEST_F(MatrixChartTest, RegionsMarkerAndArrowByThresholds) {
    MatrixChartStyle style;
    style.group = &group;
    style.groupIndex = 1;
    style.color = true;
    MatrixChartSpec spec;
    spec.x = 45;
    spec.y = 1275;
    spec.cell = 91;
    spec.level = 'H';
    spec.likelihood = 4;
    spec.impact = 5;
    spec.a = 2;
    spec.b = 3;
    draw3DMatrixChart(report, style, spec);
    report.EndPage();
    ASSERT_EQ(report.Pages.size(), 1u);
    const std::string page = describePage(report.Pages[0]);
    // Columns 1..4 have three regions each, column 5 (all thresholds 0) the high one alone,
    // plus the border: 4 * 3 + 1 + 1 quadrilaterals; the marker and the arrow's head.
    EXPECT_EQ(Count(page, "polygon "), 15u) << page;
    EXPECT_EQ(Count(page, "ellipse "), 1u);
    EXPECT_EQ(Count(page, "line "), 9u); // eight grid lines and the arrow's shaft
}

// Draws three times onto one page, each time with something missing. The single ellipse count at
// the end therefore covers all three: none of them may place a marker.
TEST_F(MatrixChartTest, NothingToDivideByDrawsNothingOrNoMarker) {
    MatrixChartStyle style;
    style.group = &group;
    style.groupIndex = 0;
    MatrixChartSpec spec;
    // A cell size of 0 leaves the chart without any extent to scale by.
    spec.cell = 0;
    spec.level = 'H';
    spec.impact = 3;
    draw3DMatrixChart(report, style, spec);
    spec.cell = 91;
    spec.a = 10;
    spec.b = 0; // no maximum weight
    draw3DMatrixChart(report, style, spec);
    spec.level = 'T'; // grey regions and no marker
    // b gets a usable value again, so the missing marker is due to the level and not to the
    // division.
    spec.b = 20;
    draw3DMatrixChart(report, style, spec);
    report.EndPage();
    const std::string page = describePage(report.Pages[0]);
    EXPECT_EQ(Count(page, "ellipse "), 0u) << page;
    EXPECT_GT(Count(page, "polygon "), 0u);
}

} // namespace
} // namespace korva

namespace korva {
namespace {

// Needs both the global switch and the element's flag. The marks and their names are paired by
// line: (S) is SECRET and (C) is CONFIDENTIAL, and definitionCount and the codes follow the same
// order.
TEST_F(RiskDetailReportTest, ClassifiedElementMarksEachPageAndRestartsPageNumbers) {
    classifiedProcessing = true;
    element->flags |= kElementFlagClassified;
    element->secClassInfo.definitionCount = 2;
    element->secClassInfo.markerTexts = "(S)\r\n(C)";
    element->secClassInfo.definitionTexts = "SECRET\r\nCONFIDENTIAL";
    element->secClassInfo.definitionCodes = {TextToCode("S"), TextToCode("C")};
    keepOnly(1, 0);
    TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
    // One marked paragraph long enough to run onto the next page.
    std::string notes = "(C) First paragraph of the notes.\r\n(S)";
    // The 900 words are added without a line break, so they stay one paragraph and the page break
    // has to fall inside it.
    for (int32_t i = 0; i < 900; ++i) notes += " secretword" + std::to_string(i);
    risk->notes = notes;
    risk->desc = "(C) A confidential description.";
    run();
    // Reset before the first ASSERT, which could leave the test early with the switch still on.
    classifiedProcessing = false;
    ASSERT_GE(pages.size(), 3u);
    // Cover sheets come first; the item's first page is page 1 again.
    size_t first = 0;
    while (first < entries.size() && entries[first].find("riskid=") == std::string::npos) ++first;
    ASSERT_LT(first, pages.size());
    // Cover sheets are pages without a riskid attribute, so a first item page at position 0 would
    // mean that there were none.
    EXPECT_GT(first, 0u);
    EXPECT_NE(describePage(pages[first]).find("\"Page:  1\""), std::string::npos);
    // The item mixes (C) and (S) texts, and its page is marked with the higher of the two.
    EXPECT_NE(entries[first].find("\x04SecClass=SECRET"), std::string::npos) << entries[first];
    // The continued page repeats the paragraph's mark on its first line.
    const std::string second = describePage(pages[first + 1]);
    EXPECT_NE(second.find("\"(continued)\""), std::string::npos);
    // The notes hold (S) once, at the paragraph's start on the page before, so this mark can only
    // come from the code that continues the text.
    EXPECT_NE(second.find("\"(S) secretword"), std::string::npos) << second;
}

} // namespace
} // namespace korva
