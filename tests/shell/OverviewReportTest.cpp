// The Overview Report over elements built for the test: rows as a one-column display shows
// them, page breaks per group, tree lines, bars and the key; and the main display left as it
// was after a run, a failed run and a cancelled one.
#include "reporting/OverviewReport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../reporting/FakeReportHost.h"
#include "fixtures/TreeElement.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"
#include "shell/ReportRows.h"

namespace korva {
namespace {

// Everything of the main display a report run could disturb.
struct DisplaySnapshot {
    std::vector<std::tuple<int32_t, uint8_t, uint8_t, int32_t>> rows;
    std::vector<int32_t> marks;
    std::vector<std::string> banners;
    bool operator==(const DisplaySnapshot&) const = default;
};

DisplaySnapshot takeSnapshot() {
    DisplaySnapshot s;
    for (int32_t r = 0; r < gDisplayData.rowCount; ++r) {
        for (const TDisplayCell& cell : gDisplayData.rows[static_cast<size_t>(r)].cells)
            s.rows.emplace_back(r, cell.kind, cell.group, cell.value);
    }
    for (const auto& element : gElements) {
        if (element == nullptr) continue;
        s.marks.insert(s.marks.end(), {element->firstRow, element->rowCount, element->highestClass,
                                       element->classState});
        s.banners.push_back(element->classBanner);
        for (const TRiskType& group : element->riskTypes) {
            s.marks.push_back(group.shownDepth);
            for (int32_t c = 0; c < group.categoryCount; ++c) {
                const TCategory& category = *group.categories[c];
                s.marks.push_back(category.displayFlags);
                s.marks.insert(s.marks.end(), category.counts[2].begin(), category.counts[2].end());
            }
        }
    }
    return s;
}

// A measurer that fails after a number of measurements (a report that breaks half-way).
class FailingMeasurer : public testing::FixedMeasurer {
public:
    int32_t left = 1 << 30;
    int32_t textWidth(const FontSpec& font, std::string_view text) override {
        if (--left < 0) throw std::runtime_error("measuring failed");
        return FixedMeasurer::textWidth(font, text);
    }
};

class OverviewHost : public testing::FakeReportHost {
public:
    FailingMeasurer failing;
    bool cancelAtStart = false;
    TextMeasurer& measurer() override { return failing; }
    void runProgress(const std::string& caption, bool allow, bool printing,
                     const std::function<void()>& generate,
                     const std::function<void()>& cancel) override {
        if (cancelAtStart) cancel();
        FakeReportHost::runProgress(caption, allow, printing, generate, cancel);
    }
};

class OverviewReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        // Process risks: a category with two items and a sub-category with one, then a
        // second top-level category; no product risks; one problem.
        element = &addTreeElement(
            "Pump Station", {TreeGroup{{0, 2}, {1, 1}, {0, 1}}, TreeGroup{}, TreeGroup{{0, 1}}});
        uint8_t flags = 0;
        RecomputeAllElements(flags);
        RollUpLevels();
        host.workspace.overviewRows = buildOverviewRows;
        host.workspace.currentElementIndex = 0;
        host.viewerResult = 2;
        host.onViewer = [this](TWmfReport& r) {
            pages = r.Pages;
            entries = r.PageList;
        };
        // The main display: three columns, the first category collapsed.
        element->riskTypes[0].categories[0]->expanded = 0;
        resetDisplayData();
        gDisplayData.numDisplayColumns = 3;
        BuildDisplayRows(-1, false, gDisplayData);
    }
    void TearDown() override { platform::setUi(nullptr); }

    std::string pageText(size_t i) const { return describePage(pages.at(i)); }

    platform::ScriptedUi ui;
    OverviewHost host;
    TElement* element = nullptr;
    std::vector<ReportPage> pages;
    std::vector<std::string> entries;
};

TEST_F(OverviewReportTest, EachGroupStartsAPageWithTheTreeUnderIt) {
    const DisplaySnapshot before = takeSnapshot();
    TReportOpts opts = defaultReportOpts(rkOverview);
    opts.includeAll = true; // every group, expanded
    bool printed = false;
    PrintOverviewReport(host, pdScreen, opts, printed);
    // Process risks, product risks (a group without items still has its header) and problems.
    ASSERT_EQ(pages.size(), 3u);
    const std::string first = pageText(0);
    EXPECT_NE(first.find("\"Pump Station\""), std::string::npos);
    EXPECT_NE(first.find("\"(A) " + Pluralize(process_risk) + "\""), std::string::npos) << first;
    const TRiskType& risks = element->riskTypes[0];
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_NE(first.find("\"" + CategoryCaption(0, *risks.categories[c]) + "\""),
                  std::string::npos)
            << c;
    }
    EXPECT_NE(first.find("\"" + FormatItemTitle(*risks.items[0], false) + "\""), std::string::npos);
    EXPECT_NE(first.find("pen 808080"), std::string::npos); // grey tree lines
    EXPECT_NE(first.find("\"Key:\""), std::string::npos);   // the key on the first page only
    EXPECT_EQ(pageText(1).find("\"Key:\""), std::string::npos);
    EXPECT_NE(pageText(1).find("\"Page:  2\""), std::string::npos);
    EXPECT_NE(pageText(2).find("\"(C) " + Pluralize(problem) + "\""), std::string::npos);
    EXPECT_EQ(
        entries[0].rfind("riskgrp=" + Pluralize(process_risk) + "\x04" + "element=Pump Station", 0),
        0u);
    EXPECT_EQ(takeSnapshot(), before);
}

TEST_F(OverviewReportTest, ACollapsedElementPrintsItsBoxAloneAndATitleAddsTheCover) {
    element->expanded = 0;
    BuildDisplayRows(-1, false, gDisplayData);
    TReportOpts opts = defaultReportOpts(rkOverview);
    opts.expandAll = false;
    opts.title = "Overview";
    bool printed = false;
    PrintOverviewReport(host, pdScreen, opts, printed);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(entries[0], "riskgrp=Overview Report\x04"
                          "element=KORVA v4");
    EXPECT_NE(pageText(1).find("\"Pump Station\""), std::string::npos);
    EXPECT_EQ(pageText(1).find("\"(A) "), std::string::npos);
    EXPECT_NE(entries[1].find("riskgrp=Overview\x04"), std::string::npos) << entries[1];
}

TEST_F(OverviewReportTest, ALongTreeContinuesOnTheNextPage) {
    TElement& big = addTreeElement("Big", {TreeGroup{{0, 80}}, TreeGroup{}, TreeGroup{}});
    (void)big;
    uint8_t flags = 0;
    RecomputeAllElements(flags);
    host.workspace.currentElementIndex = 1;
    ColumnContent = {128, 0, 0};
    numDisplayColumns = 1;
    TReportOpts opts = defaultReportOpts(rkOverview);
    bool printed = false;
    PrintOverviewReport(host, pdScreen, opts, printed);
    ASSERT_GE(pages.size(), 2u);
    // The continuation carries the caption but not the element and group boxes again.
    EXPECT_EQ(pageText(1).find("\"(A) "), std::string::npos);
    EXPECT_NE(pageText(1).find("\"Big  [" + Pluralize(process_risk) + "]\""), std::string::npos);
}

TEST_F(OverviewReportTest, MainDisplayIsLeftAsItWasAfterAFailedOrCancelledRun) {
    const DisplaySnapshot before = takeSnapshot();
    TReportOpts opts = defaultReportOpts(rkOverview);
    opts.includeAll = true;
    bool printed = false;
    host.failing.left = 5; // fails on the first page
    PrintOverviewReport(host, pdPrinter, opts, printed);
    EXPECT_FALSE(printed);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_NE(ui.calls().back().text.find("measuring failed"), std::string::npos);
    EXPECT_EQ(takeSnapshot(), before);

    host.failing.left = 1 << 30;
    host.cancelAtStart = true;
    PrintOverviewReport(host, pdPrinter, opts, printed);
    EXPECT_EQ(takeSnapshot(), before);
}

} // namespace
} // namespace korva
