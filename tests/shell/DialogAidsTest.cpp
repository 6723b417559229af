// The rules behind the main window's small windows: tips, help graphics, display options, the
// dialog commands' follow-ups and the version panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "shell/DialogCommands.h"
#include "shell/DisplayData.h"
#include "shell/DisplayOptions.h"
#include "shell/Expansion.h"
#include "shell/GridControl.h"
#include "shell/HelpGraphics.h"
#include "shell/Tips.h"
#include "shell/Workspace.h"

using namespace korva;

// Most of these tests hand short texts, sizes or option records to free functions and compare what
// comes back. The display option and report tests also go through global settings, so they set the
// values they depend on before calling the code. The last test joins the parts: it opens a
// demonstration element, refreshes a workspace, puts the grid cursor on one item cell after
// another and reads the primary filter bits from inside the worksheet preview callback. That works
// only in this order, because the preview's filter results are gone once the call returns.
TEST(TipsTest, EveryNonEmptyLineIsATipAndTheyWrapAround) {
    const TTips file =
        splitTips("First <a href=\"https://x.example\">tip</a>\r\n\r\nSecond\n\nThird");
    ASSERT_EQ(file.tips.size(), 3u);
    EXPECT_EQ(file.tips[2], "Third");
    EXPECT_FALSE(file.clamped);
    int32_t next = 5; // beyond the three tips: back to the first
    EXPECT_EQ(nextTipPage(file.tips, next),
              "<body><B><I>First <a href=\"https://x.example\">tip</a></I></B></body>");
    // The position counts from one and is moved on after the page is built: 5 falls back to tip 1,
    // which is shown, and 2 is left for the next call.
    EXPECT_EQ(next, 2);
    EXPECT_NE(nextTipPage(file.tips, next).find("Second"), std::string::npos);
    EXPECT_NE(nextTipPage(file.tips, next).find("Third"), std::string::npos);
    EXPECT_NE(nextTipPage(file.tips, next).find("First"), std::string::npos);
    EXPECT_EQ(next, 2);
    // With no tips there is nothing to index, so the page names the tips file instead.
    int32_t none = 1;
    EXPECT_NE(nextTipPage({}, none).find("TIPS.TXT"), std::string::npos);
}

TEST(TipsTest, LongFilesAreClampedToTheBufferAndTheTipTable) {
    std::string many;
    // More lines than the tip table takes; the surplus is dropped and clamped reports it.
    for (int i = 0; i < 130; ++i) many += "tip " + std::to_string(i) + "\r\n";
    TTips file = splitTips(many);
    EXPECT_EQ(file.tips.size(), kMaxTips);
    EXPECT_TRUE(file.clamped);
    // A single line without a break, ten characters too long for the buffer: it is cut at the
    // buffer size and still counts as a tip.
    file = splitTips(std::string(kTipsBufferSize + 10, 'x'));
    ASSERT_EQ(file.tips.size(), 1u);
    EXPECT_EQ(file.tips[0].size(), kTipsBufferSize);
    EXPECT_TRUE(file.clamped);
}

TEST(HelpGraphicsTest, ListLinesGiveFileAndCaption) {
    // Four lines give three entries, as the line of blanks is skipped. Blanks around the semicolon
    // are trimmed, and a line without a semicolon is taken as a caption with no file. File names
    // are cut to 12 characters, so the last one loses its extension too.
    const auto list = parseHelpGraphicsList(
        "chart1.wmf ; Process flow\r\n   \r\nNo file here\nverylongname_graphic.svg;Long\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].fileName, "chart1.wmf");
    EXPECT_EQ(list[0].caption, "Process flow");
    EXPECT_EQ(list[1].fileName, "");
    EXPECT_EQ(list[1].caption, "No file here");
    EXPECT_EQ(list[2].fileName, "verylongname");
    std::string many;
    for (int i = 0; i < 300; ++i) many += "g.png;G\n";
    EXPECT_EQ(parseHelpGraphicsList(many).size(), kMaxHelpGraphics);
}

TEST(HelpGraphicsTest, KindsByName) {
    EXPECT_EQ(graphicKindOf("chart.bmp"), GraphicKind::Bitmap);
    // The extension decides, whatever its case.
    EXPECT_EQ(graphicKindOf("CHART.WMF"), GraphicKind::Metafile);
    EXPECT_EQ(graphicKindOf("c.emf"), GraphicKind::Metafile);
    EXPECT_EQ(graphicKindOf("grid.svg"), GraphicKind::Svg);
    EXPECT_EQ(graphicKindOf("grid.PNG"), GraphicKind::Picture);
    EXPECT_EQ(graphicKindOf("notes.txt"), GraphicKind::Unsupported);
}

TEST(HelpGraphicsTest, ZoomToFitAndItsLimits) {
    EXPECT_NEAR(helpGraphicScale(10), 2.718281828, 1e-6);
    // More than e^2 times smaller than the box: the largest step.
    EXPECT_EQ(FitZoomStep(50, 60, 600, 800), kMaxZoomStep);
    // Too large even at the smallest step.
    EXPECT_EQ(FitZoomStep(100000, 100000, 600, 800), kMinZoomStep);
    // The graphic is square, so the shorter side of the box, 600, is the limit. With a scale of e
    // to the power of step / 10, step -6 gives about 549 and step -5 about 607, so -6 is the
    // answer.
    const int32_t step = FitZoomStep(1000, 1000, 600, 800);
    EXPECT_LT(scaledExtent(1000, step), 600);
    // One step more would reach the box, which shows that the step found is the largest that fits.
    EXPECT_GE(scaledExtent(1000, step + 1), 600);
}

TEST(HelpGraphicsTest, PrintsCentredInLandscapeOrPortrait) {
    // 800 x 600 prints in landscape at 9.3 by 7.0 inches.
    const THelpGraphicPrint wide = helpGraphicPrintLayout(800, 600);
    EXPECT_TRUE(wide.landscape);
    // The height takes its limit of 70 and the width follows: 70 * 800 / 600 = 93.3, rounded to
    // 93.
    EXPECT_EQ(wide.printWidth, 93);
    EXPECT_EQ(wide.printHeight, 70);
    // The unused width of 2 plus 15 makes 17 tenths of an inch; times 5 halves that and turns it
    // into hundredths, 85.
    EXPECT_EQ(wide.left, (95 - 93 + 15) * 5);
    EXPECT_EQ(wide.top, 15 * 5);
    const THelpGraphicPrint tall = helpGraphicPrintLayout(300, 1000);
    EXPECT_FALSE(tall.landscape);
    EXPECT_EQ(tall.printHeight, 95);
    // 95 * 300 / 1000 = 28.5, and the half is rounded up.
    EXPECT_EQ(tall.printWidth, 29);
    const THelpGraphicPrint flat = helpGraphicPrintLayout(1000, 100);
    // Here the width is the limit: 95 * 100 / 1000 = 9.5 gives a height of 10.
    EXPECT_EQ(flat.printWidth, 95);
    EXPECT_EQ(flat.printHeight, 10);
}

TEST(DisplayOptionsTest, AGroupStandsInOneColumnOnly) {
    TDisplayOptions options;
    // The first index is the column, the second the group. Group 2 starts in columns 0 and 2, and
    // checking it in column 1 must take it out of both.
    options.columnGroups = {{{true, false, true}, {false, true, false}, {false, false, true}}};
    checkColumnGroup(options, 1, 2, true);
    EXPECT_FALSE(options.columnGroups[0][2]);
    EXPECT_TRUE(options.columnGroups[1][2]);
    EXPECT_FALSE(options.columnGroups[2][2]);
    EXPECT_TRUE(options.columnGroups[0][0]);
    checkColumnGroup(options, 1, 2, false);
    EXPECT_FALSE(options.columnGroups[1][2]);
    EXPECT_FALSE(validColumnCount(0));
    EXPECT_FALSE(validColumnCount(4));
    EXPECT_TRUE(validColumnCount(2));
}

TEST(DisplayOptionsTest, SchemesAndSwatches) {
    TDisplayOptions options;
    applyGtbScheme(options);
    EXPECT_FALSE(options.orgColors);
    EXPECT_EQ(options.background[ckHigh], 0x00FF6633);
    applySwatch(options, "shpHiWhite");
    EXPECT_EQ(options.text[ckHigh], 0x00FFFFFF);
    // White goes first so that the 0 expected below can only come from the black swatch, not from
    // a value that was already there.
    applySwatch(options, "shpCtWhite");
    applySwatch(options, "shpCtBlack");
    EXPECT_EQ(options.text[ckCategory], 0);
    // A scheme also resets the text colours: the white that a swatch gave the high level goes back
    // to 0.
    applyRygScheme(options);
    EXPECT_TRUE(options.orgColors);
    EXPECT_EQ(options.text[ckHigh], 0);
    EXPECT_EQ(options.background[ckLow], 0x0033C033);
}

TEST(DisplayOptionsTest, StoringWritesTheSettingsAndTheFontText) {
    mainDisplayFont = "Arial;15";
    TDisplayOptions options = loadDisplayOptions();
    // Size 15 is not in the list: the size box shows nothing and the font text has no size.
    EXPECT_EQ(options.sizeText, "");
    EXPECT_EQ(displayFontText(options), "Arial;");
    options.bold = true;
    options.sizeText = "12";
    applyGtbScheme(options);
    options.columns = 2;
    options.columnGroups = {{{true, false, false}, {false, true, false}, {false, false, true}}};
    options.impactType = 3;
    options.triangles = true;
    // The flag is set first, so that finding it cleared after storing proves that reenableWarnings
    // took effect.
    gWarningFlags[4] = true;
    options.reenableWarnings = true;
    EXPECT_TRUE(storeDisplayOptions(options, displayFontText(options)));
    // The parts are name, optional style and size, separated by semicolons.
    EXPECT_EQ(mainDisplayFont, "Arial;Bold;12");
    EXPECT_FALSE(orgColors);
    EXPECT_EQ(numDisplayColumns, 2);
    EXPECT_EQ(ColumnContent[2], 32); // problems stand in column 3, which is not shown
    EXPECT_EQ(activeImpactFactor, 3);
    EXPECT_EQ(reportArrowStyle, "T");
    EXPECT_FALSE(gWarningFlags[4]);
    // Nothing new: nothing changes.
    options.reenableWarnings = false;
    EXPECT_FALSE(storeDisplayOptions(options, displayFontText(options)));
    // Custom colours must survive the trip through their text form with order and count unchanged.
    EXPECT_EQ(parseCustomColours(customColoursText({1, 0x00FFFFFF})),
              (std::vector<int32_t>{1, 0x00FFFFFF}));
}

TEST(DialogCommandsTest, ImpactTypeMovesOnlyTheReportsThatFollowedIt) {
    reportOptions(rkRiskMatrix).impactType = 2;
    reportOptions(rkRiskDetail).impactType = 4;
    reportOptions(rkSummary).impactType = 2;
    // A report follows only if it is of a kind that does so and still holds the old type. The
    // matrix moves from 2 to 5, the detail report keeps its own 4, and the summary stays at 2
    // although it matches.
    followImpactTypeChange(2, 5);
    EXPECT_EQ(reportOptions(rkRiskMatrix).impactType, 5);
    EXPECT_EQ(reportOptions(rkRiskDetail).impactType, 4);
    EXPECT_EQ(reportOptions(rkSummary).impactType, 2);
}

TEST(DialogCommandsTest, RecentFilesKeepTheNewestWhileElementsAreOpen) {
    std::array<std::string, 5> recent = {"a", "b", "c", "d", "e"};
    // The newest file is in the last slot. With elements open it alone survives; without, it is
    // cleared as well.
    ClearRecentFiles(recent, true);
    EXPECT_EQ(recent, (std::array<std::string, 5>{"", "", "", "", "e"}));
    ClearRecentFiles(recent, false);
    EXPECT_EQ(recent[4], "");
}

TEST(DialogCommandsTest, WorksheetOptionsComeFromTheRiskDetailRecord) {
    TReportOpts detail;
    detail.title = "Risks";
    detail.titleFlag = true;
    detail.includeAll = true;
    detail.fitToPage = true;
    detail.individualObjects = true;
    detail.fontName = "Arial";
    detail.impactType = 1;
    const TReportOpts sheet = riskWorksheetOptions(detail, 4);
    // The title is replaced by a single control character, not by an empty string.
    EXPECT_EQ(sheet.title, std::string(1, '\x17'));
    EXPECT_FALSE(sheet.titleFlag || sheet.includeAll || sheet.fitToPage || sheet.individualObjects);
    EXPECT_EQ(sheet.fontName, "Arial");
    // The impact type comes from the second argument and overrides the record's 1.
    EXPECT_EQ(sheet.impactType, 4);
}

TEST(DialogCommandsTest, VersionPanelIdentifiesTheBuildOnlyOverTheLabel) {
    EXPECT_EQ(versionTestIdMessage(), "Test ID: v4.2.9  (DV3)");
    EXPECT_TRUE(pointOnLabel(10, 5, 10, 5, 40, 12));
    // The label covers x from 10 up to but not including 10 + 40, so 50 is already outside.
    EXPECT_FALSE(pointOnLabel(50, 5, 10, 5, 40, 12));
    EXPECT_FALSE(pointOnLabel(9, 5, 10, 5, 40, 12));
}

namespace {

// Holds copies, so a list taken during the preview can still be compared after the filter bits
// have changed back.
struct ShownItem {
    int32_t group;
    std::string id;
};

// The items that pass the primary filter while the worksheet preview runs.
std::vector<ShownItem> passingItems(const TElement& element) {
    std::vector<ShownItem> shown;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const TItem* item = group.items.Get(i);
            // Filter bits are indexed by the item's position, not by its index in the list.
            if (item != nullptr && TestBit(group.filterBits[fmPrimary], item->position)) {
                shown.push_back({g, FormatRiskId(*item)});
            }
        }
    }
    return shown;
}

} // namespace

// Every item row of the demonstration element: the worksheet shows that item and no other,
// the first and last item of every category and group included, and the grid's filter
// results come back afterwards.
TEST(DialogCommandsTest, WorksheetShowsExactlyTheItemUnderTheCursor) {
    resetModelState();
    auto demo = makeDemoProgrammeElement(TodayJulian());
    ExpandElement(*demo, true);
    // Every item in the extract scope, as reading the element from its file gives it.
    for (TRiskType& group : demo->riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            SetBit(group.filterBits[fmExtractScope], group.items[i]->position);
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            // Question bits go by the question's number, where item bits go by position.
            SetBit(group.questionFilterBits[fmExtractScope], group.questions[q]->number);
        }
    }
    TElement* element = appendOpenElement(demo);
    ASSERT_NE(element, nullptr);
    MainWorkspace workspace;
    workspace.setCurrentElementIndex(0);
    // The refresh must come before the snapshot and the loop, which read the filter bits and
    // display rows it leaves.
    workspace.refresh(true);
    const std::vector<ShownItem> before = passingItems(*element);

    int32_t checked = 0;
    std::vector<std::string> lastOfGroup(kGroupCount);
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        for (int32_t column = 0; column < gDisplayData.numDisplayColumns; ++column) {
            const TDisplayCell* cell = displayCellAt(gDisplayData, row, column);
            if (cell == nullptr || cell->kind < kCellTemplate || cell->kind > kCellProblem) {
                continue;
            }
            // The item cell kinds follow one another in group order, so the distance from
            // kCellTemplate is the group index.
            const int32_t g = cell->kind - kCellTemplate;
            const TItem* underCursor =
                element->riskTypes[static_cast<size_t>(g)].items.Get(cell->value - 1);
            ASSERT_NE(underCursor, nullptr);
            workspace.grid().Select(row, column);
            std::vector<ShownItem> shown;
            // The callback takes the place of the preview window. The bits have to be read in
            // here, since the call puts the grid's own results back before it returns.
            const bool ran = showRiskWorksheet(
                workspace, [&](TReportOpts&, bool&) { shown = passingItems(*element); });
            ASSERT_TRUE(ran) << FormatRiskId(*underCursor);
            ASSERT_EQ(shown.size(), 1u) << FormatRiskId(*underCursor);
            EXPECT_EQ(shown[0].group, g);
            EXPECT_EQ(shown[0].id, FormatRiskId(*underCursor));
            // Overwritten at each item, so the last one met in the group remains; an empty string
            // means that no cell of the group was visited.
            lastOfGroup[static_cast<size_t>(g)] = shown[0].id;
            ++checked;
        }
    }
    int32_t items = 0;
    for (const TRiskType& group : element->riskTypes) items += group.itemCount;
    // An item without a cell in the grid would make the count fall short.
    EXPECT_EQ(checked, items);
    for (const std::string& id : lastOfGroup) EXPECT_FALSE(id.empty());
    const std::vector<ShownItem> after = passingItems(*element);
    // Checked with ASSERT because the loop below indexes both lists by the same number.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].id, before[i].id);
    // The open element is global state and would otherwise still be there for tests that run
    // later.
    resetModelState();
}
