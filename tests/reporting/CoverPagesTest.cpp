// Cover pages: template choice, anchors and coordinates, commands, images and their
// substitutes, values that cannot add commands, and the classification cover sheets.
#include "reporting/CoverPages.h"

#include <gtest/gtest.h>

#include <fstream>

#include "FakeReportHost.h"
#include "model/Settings.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using testing::FakeReportHost;

// Answers with one fixed size for whichever path it is asked about and keeps the paths in order.
// Tests read asked to see which file a cover chose, so the image files they write need no real
// content.
class CoverHost : public FakeReportHost {
public:
    std::vector<std::string> asked;
    ImageInfo imageInfo(const platform::NativePath& path) override {
        asked.push_back(path.bytes());
        return {true, true, 5080, 2540, {}}; // two inches by one
    }
};

class CoverPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeScratchFolder();
        // Templates and images are looked up in the program folder, so each test sees only the
        // files it writes itself.
        platform::setProgramFolderForTests(folder);
        logged.clear();
        gReportLog = [this](const std::string& text) { logged.push_back(text); };
    }
    void TearDown() override { platform::setProgramFolderForTests({}); }

    void write(const std::string& name, const std::string& text) {
        // Binary mode keeps line ends as given. The temporary stream closes at the end of the
        // statement, so the file is complete before a report reads it.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }

    // Runs one record that draws the cover and returns its first page.
    std::vector<ReportPage> run(TReportOpts opts, TElement* element = nullptr) {
        TWmfReport report(host);
        report.PrintDestination = pdMemory;
        report.Orientation = reportOrientation(opts);
        report.RecordCount = 1;
        // Tenths of a millimetre: 2540 is 10 inches and 1905 is 7.5, which at 600 dpi give the
        // 6000 by 4500 pixels that the expected positions rest on.
        report.MaximumX = 2540;
        report.MaximumY = 1905;
        report.ReportName = "Risk Matrix Report";
        report.OnPrintRecord = [&](TWmfReport& r, int32_t) { PrintCoverPage(r, opts, element); };
        report.Execute("");
        // The report is local, so its page list is copied out for the test; entry n describes page
        // n.
        entries = report.PageList;
        return report.Pages;
    }

    std::string folder;
    CoverHost host;
    std::vector<std::string> logged;
    std::vector<std::string> entries;
};

TEST_F(CoverPagesTest, OrientedTemplateWinsOverThePlainOne) {
    // The path is empty when no file fits. Landscape takes its own file before the plain one,
    // while portrait keeps the plain file even when the landscape one exists. With true as the
    // first argument neither file counts.
    EXPECT_EQ(coverTemplatePath(false, PageOrientation::Landscape), "");
    write("tmpl_report.cvr", "text TL 0%,0% plain");
    EXPECT_EQ(coverTemplatePath(false, PageOrientation::Landscape), folder + "/tmpl_report.cvr");
    write("tmpl_report_l.cvr", "text TL 0%,0% landscape");
    EXPECT_EQ(coverTemplatePath(false, PageOrientation::Landscape), folder + "/tmpl_report_l.cvr");
    EXPECT_EQ(coverTemplatePath(false, PageOrientation::Portrait), folder + "/tmpl_report.cvr");
    EXPECT_EQ(coverTemplatePath(true, PageOrientation::Portrait), "");
}

TEST_F(CoverPagesTest, AnchorsAndCoordinates) {
    // A percentage is taken of the frame's width or height and counted inward from a right or
    // bottom anchor: 5% of 2540 is 127, giving 2413. It is rounded, so 12% of 1905, 228.6, becomes
    // 229. A number without a percent sign gives the frame's 44 whatever its value, as 0, 100 and
    // 200 show. The case and order of the anchor letters do not matter.
    const CoverFrame frame{2540, 1905, 44, 1000};
    struct Case {
        const char* anchor;
        const char* x;
        const char* y;
        int32_t ex, ey;
    } cases[] = {
        {"BR", "5%", "5%", 2540 - 127, 1905 - 95},
        {"RB", "5%", "5%", 2540 - 127, 1905 - 95},
        {"TL", "100", "200", 44, 44},
        {"tl", "0", "0%", 44, 0},
        {"CC", "0%", "0%", 1270, 952},
        {"tc", "0", "12%", 1270 + 44, 229},
        {"MC", "0%", "-10%", 1270, 952 - 191},
    };
    for (const Case& c : cases) {
        int32_t x = 0;
        int32_t y = 0;
        coverPoint(frame, parseCoverAnchor(c.anchor), c.x, c.y, x, y);
        EXPECT_EQ(x, c.ex) << c.anchor << " " << c.x;
        EXPECT_EQ(y, c.ey) << c.anchor << " " << c.y;
    }
}

TEST_F(CoverPagesTest, TemplateLinesDrawWhatTheySay) {
    write("tmpl_report.cvr", "; a comment\r\nbogus TL 0%,0% nothing\r\nfont Arial,12\r\n"
                             "text BR 5%,5% Page\r\ntext TL 100,200 x\r\n");
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "T";
    const auto pages = run(opts);
    ASSERT_EQ(pages.size(), 1u);
    // Letter landscape at 600 dpi: the frame is 6000 x 4500 pixels; 12 points are 100 pixels
    // high and each character 50 wide here; the default margin is 11 units (26 pixels).
    EXPECT_EQ(describePage(pages[0]), "brush FFFFFF clear\n"
                                      "font Arial 100pt 133px bold\n"
                                      "font Arial 75pt 100px\n"
                                      "text 5500,4176 \"Page\"\n"
                                      "text 26,26 \"x\"\n");
}

TEST_F(CoverPagesTest, ValuesNeverBecomeCommands) {
    write("tmpl_report.cvr", "text TL 0%,0% ``title``");
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    // The title holds a line break followed by an image command, and then a bar. The break becomes
    // two spaces and the bar splits the value into two drawn texts, so the command stays plain
    // text.
    opts.title = "Risks\r\nimage TL 0%,0% secret.jpg|second";
    const auto pages = run(opts);
    ASSERT_EQ(pages.size(), 1u);
    const std::string list = describePage(pages[0]);
    EXPECT_EQ(list.find("image"), list.rfind("image TL")) << list; // no image operation
    EXPECT_NE(list.find("\"Risks  image TL 0%,0% secret.jpg\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"second\""), std::string::npos) << list;
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(CoverPagesTest, LogosAreOurOwnFilesAndBlackAndWhiteUsesTheBwVariant) {
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "Title";
    run(opts); // the built-in template names logo.wmf, which has no substitute here
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("logo.wmf"), std::string::npos);

    write("logo.svg", "<svg/>");
    write("logo_bw.png", "png");
    const auto pages = run(opts);
    // Only the second run asked the host, since the first had no file to ask about. logo_bw.png is
    // there too and must not be taken for a colour cover.
    ASSERT_EQ(host.asked, std::vector<std::string>{folder + "/logo.svg"});
    // Two inches by one, centred on the frame's middle moved by the default margin.
    EXPECT_NE(describePage(pages[0]).find("image 2426,1975 3626,2575 " + folder + "/logo.svg"),
              std::string::npos)
        << describePage(pages[0]);
    opts.color = false;
    run(opts);
    EXPECT_EQ(host.asked.back(), folder + "/logo_bw.png");
}

TEST_F(CoverPagesTest, ImageNamesStayInsideTheProgramFolder) {
    // The template names its image through a value, which the user or a file may set.
    write("tmpl_report.cvr", "image TL 0%,0% ``title``");
    struct Case {
        const char* name;
        const char* drawn; // the file asked for, under the program folder; nullptr: none
    };
    // Names that are absolute or climb above the folder are refused in either slash style, even
    // when they first enter a subfolder, as images/../../secret.jpg does.
    const Case cases[] = {
        {"logo.jpg", "/logo.jpg"},
        {"images/logo.jpg", "/images/logo.jpg"},
        {"images\\logo.jpg", "/images/logo.jpg"},
        {"../logo.jpg", nullptr},
        {"../../etc/secret.jpg", nullptr},
        {"..\\..\\secret.jpg", nullptr},
        {"images/../../secret.jpg", nullptr},
        {"/etc/secret.jpg", nullptr},
        {"\\etc\\secret.jpg", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists grow across runs, so without clearing them the count of one log entry would
        // include earlier cases.
        host.asked.clear();
        logged.clear();
        TReportOpts opts = defaultReportOpts(rkRiskMatrix);
        opts.title = c.name;
        run(opts);
        if (c.drawn) {
            // Backslashes come out as slashes. No such image is written to the folder: what is
            // checked is the path handed to the host.
            EXPECT_EQ(host.asked, std::vector<std::string>{folder + c.drawn});
        } else {
            EXPECT_TRUE(host.asked.empty());
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find("not a file of the program folder"), std::string::npos);
        }
    }
}

TEST_F(CoverPagesTest, AnUnclosedTokenIsTheTemplatesErrorAndTheBuiltInCoverIsDrawn) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    write("tmpl_report.cvr", "font Arial,12\r\ntext TL 0%,0% ``title\r\n");
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "The title";
    const auto pages = run(opts);
    // ui is a local object, so the global pointer is reset before the assertions: a failing
    // ASSERT_EQ returns from the test and would leave the pointer behind.
    platform::setUi(nullptr);
    ASSERT_EQ(ui.calls().size(), 1u);
    const std::string& text = ui.calls()[0].text;
    EXPECT_EQ(text.find("Error when IX"), std::string::npos) << text;
    EXPECT_NE(text.find("tmpl_report.cvr\", line 2"), std::string::npos) << text;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(describePage(pages[0]).find("\"The title\""), std::string::npos);
}

TEST_F(CoverPagesTest, ClassificationCoverSheetsPerMark) {
    // Prints one sheet for a mark and returns its description. It needs its own report because run
    // draws the cover page, and it checks with EXPECT_EQ because the ASSERT macros need a function
    // returning void.
    const auto sheet = [&](const char* mark) {
        TWmfReport report(host);
        report.PrintDestination = pdMemory;
        report.Orientation = PageOrientation::Landscape;
        report.RecordCount = 1;
        report.MaximumX = 2540;
        report.MaximumY = 1905;
        report.OnPrintRecord = [&](TWmfReport& r, int32_t) {
            PrintClassificationCoverSheet(r, mark);
        };
        report.Execute("");
        if (report.Pages.empty()) return std::string();
        // The pieces have to stay separate literals: a hex escape takes in every hex digit that
        // follows, so the e of element or the c of classCover would be read as part of the
        // character code.
        EXPECT_EQ(report.PageList.at(0), "riskgrp=\x04"
                                         "element=\x04"
                                         "secclass=\x04"
                                         "classCover=1");
        return describePage(report.Pages.at(0));
    };
    const std::string ts = sheet("(ts)");
    EXPECT_NE(ts.find("\"TOP SECRET\""), std::string::npos);
    EXPECT_NE(ts.find("brush 4850F0"), std::string::npos);
    EXPECT_NE(ts.find("FOR CLASSIFIED INFORMATION"), std::string::npos);
    EXPECT_NE(ts.find("SECURITY OF THE UNITED STATES."), std::string::npos);
    EXPECT_NE(ts.find("(This cover sheet is unclassified.)"), std::string::npos);

    const std::string u = sheet("(u)");
    EXPECT_NE(u.find("\"UNCLASSIFIED\""), std::string::npos);
    EXPECT_NE(u.find("FOR UNCLASSIFIED INFORMATION"), std::string::npos);
    EXPECT_EQ(u.find("ALL INDIVIDUALS"), std::string::npos);
    EXPECT_EQ(sheet("(x)"), ""); // no level text, nothing on the page
}

// Under classification each element opens with three pages: its cover sheet, its cover and
// the marking page. Only an element classified from multiple sources lists them there; any
// other carries the banners alone.
TEST_F(CoverPagesTest, ClassifiedElementOpensWithCoverSheetCoverAndMarkingPage) {
    classifiedProcessing = true;
    gIncludeSecurityMarkings = true;
    TElement element;
    element.name = "Plan";
    element.flags |= kElementFlagClassified;
    element.classBanner = "SECRET";
    element.secClassInfo.sources = {{"Source guide A", "2030"}};
    element.secClassInfo.sourceCount = 1;
    // The source stays on the element for both types, so its absence under D is due to the type
    // and not to missing data.
    for (const char type : {'M', 'D'}) {
        element.secClassInfo.classType = type;
        const std::vector<ReportPage> pages = run(defaultReportOpts(rkSummary), &element);
        ASSERT_EQ(pages.size(), 3u) << type;
        EXPECT_NE(entries.at(0).find("classCover=1"), std::string::npos);
        const std::string marking = describePage(pages[2]);
        EXPECT_NE(entries.at(2).find("secclass=SECRET"), std::string::npos) << entries.at(2);
        EXPECT_NE(marking.find("\"SECRET\""), std::string::npos) << type;
        EXPECT_EQ(marking.find("\"Source guide A\"") != std::string::npos, type == 'M') << type;
        EXPECT_EQ(marking.find("\"Derived from:\"") != std::string::npos, type == 'M') << type;
    }
    classifiedProcessing = false;
}

} // namespace
} // namespace korva
