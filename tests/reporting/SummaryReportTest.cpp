// The Summary Report over elements built for the test: category columns, item boxes and their
// page rows and columns, the title split, the bars and the footer.
#include "reporting/SummaryReport.h"

#include <gtest/gtest.h>

#include <map>

#include "FakeReportHost.h"
#include "fixtures/TreeElement.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "reporting/ReportParts.h"

namespace korva {
namespace {

TEST(SummaryReportParts, TitlesSplitIntoThreeLines) {
    // Each character is 10 pixels wide.
    const auto measure = [](std::string_view t) { return static_cast<int32_t>(t.size()) * 10; };
    struct Case {
        const char* name;
        int32_t width;
        const char* first;
        const char* second;
        const char* third;
    } cases[] = {
        {"Valve~seal~wear", 1000, "Valve", "seal", "wear"},  // two "~" split regardless of width
        {"Pump", 1000, "", "Pump", ""},                      // one short word: the middle line
        {"Main pump fails", 1000, "", "Main", "pump fails"}, // split near the middle
        {"Loss of cooling water supply", 150, "", "Loss of cooling", "water supply"},
        {"Power~supply", 1000, "", "Power", "supply"},
    };
    for (const Case& c : cases) {
        const TitleLines t = SplitTitle(c.name, c.width, measure);
        EXPECT_EQ(t.first, c.first) << c.name;
        EXPECT_EQ(t.second, c.second) << c.name;
        EXPECT_EQ(t.third, c.third) << c.name;
    }
}

TEST(SummaryReportParts, StackedBarsGiveEveryCountASegmentAndFillTheWidth) {
    LevelCounts counts{};                                // T, N, X, H, M, L
    counts[3] = 199;                                     // H
    counts[5] = 1;                                       // L
    const auto w = stackedBarWidths(counts, 100, false); // T, L, M, H, X, N
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[3], 99);
    const auto even = stackedBarWidths({0, 0, 0, 1, 0, 1}, 5, true); // 2.5 each: 2 and 2, + 1
    EXPECT_EQ(even[2], 0);
    EXPECT_EQ(even[1] + even[3], 5);
    EXPECT_EQ(stackedBarWidths({}, 100, true), (std::array<int32_t, 6>{}));
}

class SummaryReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        host.workspace.currentElementIndex = 0;
        host.onViewer = [this](TWmfReport& r) {
            pages = r.Pages;
            entries = r.PageList;
        };
    }
    void TearDown() override { platform::setUi(nullptr); }

    // The left edges of the item boxes (their fill rectangles are 410 units wide) per page.
    std::map<int32_t, int32_t> boxColumns(size_t page) const {
        std::map<int32_t, int32_t> columns;
        for (const DrawOp& op : pages.at(page).ops) {
            if (op.kind == DrawOp::Kind::Rect && op.x2 - op.x1 == boxWidth) ++columns[op.x1];
        }
        return columns;
    }

    platform::ScriptedUi ui;
    testing::FakeReportHost host;
    std::vector<ReportPage> pages;
    std::vector<std::string> entries;
    int32_t boxWidth = 0;
};

TEST_F(SummaryReportTest, SixteenItemsKeepOneColumnSeventeenMakeTwo) {
    addTreeElement("Sixteen", {TreeGroup{{0, 16}}, TreeGroup{}, TreeGroup{}});
    addTreeElement("Seventeen", {TreeGroup{{0, 17}}, TreeGroup{}, TreeGroup{}});
    TReportOpts opts = defaultReportOpts(rkSummary);
    opts.includeAll = true;
    opts.fontSize = 6; // small enough for 16 rows down one portrait page
    opts.orientation = kOrientationPortrait;
    bool printed = false;
    PrintSummaryReport(host, pdScreen, opts, printed);
    ASSERT_EQ(pages.size(), 2u);
    // U(410) at 6 points (60 tenths) is 246 units: 581 pixels at 600 dpi.
    boxWidth = 581;
    EXPECT_EQ(boxColumns(0).size(), 1u);
    const auto two = boxColumns(1);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.begin()->second, 9);
    EXPECT_EQ(two.rbegin()->second, 8);
    const std::string text = describePage(pages[0]);
    EXPECT_NE(text.find("\"Sixteen  [" + Pluralize(process_risk) + "]\""), std::string::npos);
    EXPECT_NE(describePage(pages[1]).find("\"Seventeen  [" + Pluralize(process_risk) + "]\""),
              std::string::npos);
    EXPECT_NE(
        text.find("\"" + CategoryCaption(0, *gElements[0]->riskTypes[0].categories[0]) + "\""),
        std::string::npos);
    EXPECT_NE(text.find("\"Summary:\""), std::string::npos);
    EXPECT_NE(text.find("\"Key:\""), std::string::npos);
    EXPECT_NE(text.find("\" Item \""), std::string::npos); // "Item 1" on two lines
}

TEST_F(SummaryReportTest, ManyItemsBreakDownThePageAndAnEmptyGroupPrintsNothing) {
    addTreeElement("Tall", {TreeGroup{{0, 40}}, TreeGroup{}, TreeGroup{}});
    TReportOpts opts = defaultReportOpts(rkSummary);
    opts.fontSize = 10;
    bool printed = false;
    PrintSummaryReport(host, pdScreen, opts, printed);
    ASSERT_EQ(pages.size(), 3u); // 20 rows take three page rows; no page for the empty groups
    EXPECT_NE(describePage(pages[0]).find("\"Summary:\""), std::string::npos);
    const std::string second = describePage(pages[1]);
    EXPECT_EQ(second.find("\"Summary:\""), std::string::npos);
    EXPECT_NE(second.find("\"Page:  2\""), std::string::npos);
    EXPECT_EQ(second.find("\"Tall  ["), std::string::npos); // the same caption is not repeated
}

// The segments of the "Summary:" bar are outlined with the black pen: a white TBD share and
// a white N/A share still show against the page.
TEST_F(SummaryReportTest, SummaryBarSegmentsHaveABlackOutline) {
    addTreeElement("Outlined", {TreeGroup{{0, 6}}, TreeGroup{}, TreeGroup{}});
    TReportOpts opts = defaultReportOpts(rkSummary);
    opts.fontSize = 10;
    bool printed = false;
    PrintSummaryReport(host, pdScreen, opts, printed);
    ASSERT_FALSE(pages.empty());
    PenSpec pen;
    bool inBar = false;
    int32_t segments = 0;
    for (const DrawOp& op : pages[0].ops) {
        if (op.kind == DrawOp::Kind::Pen) pen = op.pen;
        if (op.kind == DrawOp::Kind::Text && op.text == "Summary:") inBar = true;
        if (!inBar) continue;
        if (op.kind == DrawOp::Kind::Font && segments > 0) break; // the percent cells follow
        if (op.kind != DrawOp::Kind::Rect) continue;
        ++segments;
        EXPECT_EQ(pen.style, PenStyle::Solid);
        EXPECT_EQ(pen.color, 0);
        EXPECT_GT(pen.width, 0);
    }
    EXPECT_GT(segments, 0);
}

TEST_F(SummaryReportTest, CategoriesWrapAcrossPagesUnlessFittedToOnePage) {
    TreeGroup wide;
    for (int32_t i = 0; i < 12; ++i) wide.push_back({0, 2});
    addTreeElement("Wide", {wide, TreeGroup{}, TreeGroup{}});
    TReportOpts opts = defaultReportOpts(rkSummary);
    opts.fontSize = 10;
    bool printed = false;
    PrintSummaryReport(host, pdScreen, opts, printed);
    EXPECT_GE(pages.size(), 2u);

    pages.clear();
    opts = defaultReportOpts(rkSummary);
    opts.fitToPage = true;
    PrintSummaryReport(host, pdScreen, opts, printed);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LT(opts.fontSize, 100);
    EXPECT_GE(opts.fontSize, 10); // never below one point
}

TEST_F(SummaryReportTest, AnOversizeCategoryIsClippedOnItsOwnPageColumn) {
    addTreeElement("Huge font", {TreeGroup{{0, 1}, {0, 1}}, TreeGroup{}, TreeGroup{}});
    TReportOpts opts = defaultReportOpts(rkSummary);
    opts.fontSize = 72; // a category column far wider than the page
    bool printed = false;
    PrintSummaryReport(host, pdScreen, opts, printed);
    // Two page columns (one per category, none left empty) and a second page row for the
    // items that fit under no category box; every box is drawn, clipped where it must be.
    EXPECT_EQ(pages.size(), 4u);
}

} // namespace
} // namespace korva
