// The Risk Matrix Report over the demonstration element: pages per group, page attributes,
// the cover page, the filter, identifiers in the callouts and the profile list.
#include "reporting/MatrixReport.h"

#include <gtest/gtest.h>

#include "FakeReportHost.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"

namespace korva {
namespace {

// Prints the report through a fake host instead of a window. SetUp builds the demonstration
// element and runs the primary filter over it; a test then calls PrintMatrixReport, and the viewer
// callback leaves the result in pages and entries, one entry per page.
class MatrixReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        auto demo = makeDemoProgrammeElement(TodayJulian());
        element = appendOpenElement(demo);
        ASSERT_NE(element, nullptr);
        SetFilterElementCount(128);
        // An element opened from its file has every item in its extract scope.
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        setResetFilterValues(gPrimaryFilter);
        // The report takes its records from the fmPrimary bits this call sets, so it has to run
        // before a test prints.
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
        host.workspace.currentElementIndex = 0;
        host.viewerResult = 2;
        // The callback copies the pages and their entries, so a test can still read them after
        // PrintMatrixReport has returned.
        host.onViewer = [this](TWmfReport& r) {
            pages = r.Pages;
            entries = r.PageList;
        };
    }
    // The platform layer holds a plain pointer to the ui member, which dies with the fixture, so
    // it is taken back here.
    void TearDown() override { platform::setUi(nullptr); }

    std::string allText() const {
        std::string out;
        for (const ReportPage& p : pages) out += describePage(p);
        return out;
    }

    platform::ScriptedUi ui;
    testing::FakeReportHost host;
    TElement* element = nullptr;
    std::vector<ReportPage> pages;
    std::vector<std::string> entries;
};

TEST_F(MatrixReportTest, ScreenRunDrawsEachGroupOnItsOwnPages) {
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    bool printed = false;
    PrintMatrixReport(host, pdScreen, opts, printed);
    EXPECT_FALSE(printed);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(opts.fontSize, 80); // tenths of a point
    EXPECT_EQ(entries.size(), pages.size());
    // rfind with position 0 tests for a prefix: the entry must start with these pairs in this
    // order, with \x04 between one name=value pair and the next.
    EXPECT_EQ(entries[0].rfind("riskgrp=" + Pluralize(process_risk) + "\x04" + "element=" +
                                   std::string(kDemoProgrammeName) + "\x04" + "impact=",
                               0),
              0u)
        << entries[0];
    // The separator is a literal of its own because a hex escape takes in every hex digit that
    // follows it. Written together, the "ca" of "caption" would become part of the escape.
    EXPECT_NE(entries[0].find("\x04"
                              "caption=" +
                              std::string(kDemoProgrammeName) + "  [" + Pluralize(process_risk) +
                              "]"),
              std::string::npos)
        << entries[0];
    EXPECT_NE(entries.back().find("\x04SecClass="), std::string::npos);
    const std::string text = allText();
    EXPECT_NE(text.find("\"Impact/Risk Profile\""), std::string::npos);
    EXPECT_NE(text.find("\"Printed:  "), std::string::npos);
    // Every product risk at H, M or L has its identifier in a callout.
    const TRiskType& risks = element->riskTypes[1];
    int32_t shown = 0;
    for (int32_t i = 0; i < risks.itemCount; ++i) {
        const TItem& item = *risks.items[i];
        const std::string id = FormatRiskId(item);
        if (item.level == 'H' || item.level == 'M' || item.level == 'L') {
            // The quotes on both sides make the identifier match as a whole text, so a longer one
            // that merely starts the same way does not count.
            EXPECT_NE(text.find("\"" + id + "\""), std::string::npos) << id;
            ++shown;
        }
    }
    // Without this check the loop would also pass if no risk had one of the three levels.
    EXPECT_GT(shown, 0);
    EXPECT_NE(text.find("symbol "), std::string::npos);
    EXPECT_NE(text.find("ellipse "), std::string::npos);
}

TEST_F(MatrixReportTest, TitleGivesACoverPageAndAnEmptyFilterResultGivesNoRecords) {
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "Quarterly Risks";
    bool printed = false;
    PrintMatrixReport(host, pdScreen, opts, printed);
    ASSERT_FALSE(pages.empty());
    // With a title set, the first page is the cover. Its entry carries a fixed group and product
    // name; the title itself is found on the page.
    EXPECT_EQ(entries[0], "riskgrp=Risk Matrix Report\x04"
                          "element=KORVA v4");
    EXPECT_NE(describePage(pages[0]).find("\"Quarterly Risks\""), std::string::npos);

    for (TRiskType& group : element->riskTypes) group.filterBits[fmPrimary].fill(0);
    // A run without records never reaches the viewer callback, so pages would still hold the first
    // run's result and the check below would fail.
    pages.clear();
    opts.title.clear();
    ui.calls();
    PrintMatrixReport(host, pdScreen, opts, printed);
    EXPECT_TRUE(pages.empty());
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text, "No records found!");
}

TEST_F(MatrixReportTest, PrinterRunReportsPrinted) {
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.fileName = "kept";
    bool printed = false;
    PrintMatrixReport(host, pdPrinter, opts, printed);
    EXPECT_TRUE(printed);
    // A printer run delivers its pages to host.printed, so the count is taken there and not from
    // pages.
    EXPECT_GE(host.printed.size(), 3u);
}

} // namespace
} // namespace korva
