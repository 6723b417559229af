// The Print Report dialog's rules: tags, layout files, format box texts, font fallbacks and
// the output file's extension.
#include "reporting/ReportDialogRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// A tag is ten times the report kind plus the destination, so 21 splits into 2 and 1, and 50 into
// 5 and 0.
TEST(ReportDialogRules, TagsCarryKindAndDestination) {
    EXPECT_EQ(reportTagKind(21), 2);
    EXPECT_EQ(reportTagDestination(21), 1);
    EXPECT_EQ(reportTagKind(50), 5);
    EXPECT_EQ(reportTagDestination(50), 0);
    EXPECT_EQ(reportTag(1, 0), 10);
}

// A layout is listed if a header line names its format and more text follows. The header need not
// be the first line, since summary.rml starts with a blank one. A file that ends with its header
// and a file without one are left out, and the extension matches in any letter case.
TEST(ReportDialogRules, LayoutFilesAreListedByTheirHeaderLine) {
    const std::string folder = testenv::makeScratchFolder();
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    };
    write("summary.rml", "\r\n#HTML: Risk summary\r\nbody\r\n");
    write("full.RML", "#QMKRTF: 2) Full report\nbody\n");
    write("header-only.rml", "#HTML: Nothing follows");
    write("no-header.rml", "plain\ntext\n");
    write("classified.cxl", "#HTML: Marked\nbody\n");
    const std::vector<std::string> list = scanReportLayouts(platform::NativePath(folder), ".rml");
    // An entry is the header's text, then # with the format, a colon and the file name, so one
    // string both shows the layout and leads back to its file.
    EXPECT_EQ(list, (std::vector<std::string>{"2) Full report#QMKRTF:full.RML",
                                              "Risk summary#HTML:summary.rml"}));
    // The display text ends at the format mark and loses a leading number such as "2) ". In
    // "(draft) 1) x" the number is not at the start, so it stays.
    EXPECT_EQ(layoutDisplayText(list[0]), "Full report");
    EXPECT_EQ(layoutDisplayText(list[1]), "Risk summary");
    EXPECT_EQ(layoutDisplayText("(draft) 1) x#HTML:a.rml"), "(draft) 1) x");
    EXPECT_EQ(scanReportLayouts(platform::NativePath(folder), ".cxl").size(), 1u);
}

TEST(ReportDialogRules, FontChoicesFallBack) {
    EXPECT_EQ(fontSizePosition(8, 0), 2);
    EXPECT_EQ(fontSizePosition(15, 4), 4); // not offered: the stored position
    const std::vector<std::string> fonts = {"Arial", "Courier", "Zeta"};
    EXPECT_EQ(fontPosition(fonts, "Zeta"), 2);
    // A font that is not installed falls back to position 0 if the list has entries, and to -1,
    // meaning no selection, if it is empty.
    EXPECT_EQ(fontPosition(fonts, "Missing"), 0);
    EXPECT_EQ(fontPosition({"Courier", "Zeta"}, "Missing"), 0);
    EXPECT_EQ(fontPosition({}, "Missing"), -1);
}

TEST(ReportDialogRules, OutputExtensionMustMatch) {
    EXPECT_TRUE(hasExpectedExtension("/tmp/report.PPTX", ".pptx"));
    EXPECT_FALSE(hasExpectedExtension("/tmp/report.doc", ".pptx"));
    // The dot belongs to a folder's name here, so the file has no extension at all.
    EXPECT_FALSE(hasExpectedExtension("/tmp.d/report", ".rtf"));
}

// The save dialog is passed in as a function, so the test can play the user. The chooser calls it
// again until it gets a usable name or a cancel; the table counts both the dialogs and the
// overwrite questions.
TEST(ReportDialogRules, OutputFileChoiceReopensAndAsksBeforeOverwriting) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string existing = folder + "/old.pptx";
    std::ofstream(existing) << "x";
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    struct Case {
        std::vector<std::string> picks; // the save dialog's answers in turn ("" cancels)
        std::vector<int> answers;       // answers to the overwrite question
        std::string chosen;
        size_t dialogs;
        size_t questions;
    };
    // No such file exists, so choosing it raises no question, and its upper-case extension is
    // accepted as it is.
    const std::string fresh = folder + "/new.PPTX";
    const Case cases[] = {
        {{""}, {}, "", 1, 0},                                             // cancelled
        {{folder + "/a.ppt", folder + "/b.doc", fresh}, {}, fresh, 3, 0}, // wrong ones reopen
        {{existing}, {platform::idYes}, existing, 1, 1},
        {{existing, fresh}, {platform::idNo}, fresh, 2, 1}, // No asks for another file
        {{existing, fresh}, {platform::idCancel}, "", 1, 1},
    };
    // One ScriptedUi serves the whole table, so the calls and answers of the case before are
    // cleared first.
    for (const Case& c : cases) {
        ui.clear();
        for (int answer : c.answers) ui.queueAnswer(answer);
        size_t shown = 0;
        std::vector<std::string> offered;
        // Once the picks run out the function answers with an empty name, which cancels; a chooser
        // that asks too often then ends with a wrong count instead of looping.
        const std::string chosen =
            chooseReportOutputFile("/x/y/last report.ppt", ".pptx", [&](const std::string& name) {
                offered.push_back(name);
                return shown < c.picks.size() ? c.picks[shown++] : std::string();
            });
        EXPECT_EQ(chosen, c.chosen) << c.picks.back();
        EXPECT_EQ(offered.size(), c.dialogs);
        // The dialog is offered the last name without its folder and with the extension of the
        // format now chosen: .ppt becomes .pptx.
        EXPECT_EQ(offered[0], "last report.pptx");
        ASSERT_EQ(ui.calls().size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(ui.calls()[0].text, kOverwriteQuestion);
        }
    }
    EXPECT_EQ(offeredOutputName("", ".rtf"), "");

    // A link at the chosen name (another user's file, say) or a folder is said for what it
    // is, with no overwrite question, and the dialog comes again.
    const std::string link = folder + "/link.pptx", inner = folder + "/inner.pptx";
    // The call does not need the link's target to exist, so the chooser has to look at the link
    // itself and not at what it leads to.
    ASSERT_EQ(::symlink("/elsewhere/victim.pptx", link.c_str()), 0);
    // The folder's name ends in .pptx, so it gets past the extension check and is turned down for
    // not being a file.
    ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
    ui.clear();
    std::vector<std::string> picks = {link, inner, fresh};
    size_t dialogs = 0;
    EXPECT_EQ(
        chooseReportOutputFile("", ".pptx", [&](const std::string&) { return picks[dialogs++]; }),
        fresh);
    EXPECT_EQ(dialogs, 3u);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_NE(ui.calls()[0].text.find("is a link to \"/elsewhere/victim.pptx\""), std::string::npos)
        << ui.calls()[0].text;
    EXPECT_NE(ui.calls()[1].text.find("is not a file"), std::string::npos);
    platform::setUi(nullptr);
}

// Sizes are in tenths of an inch: 85 by 110 is 8.5 by 11 inches, accepted in both orientations.
// The warning takes the dialog's title and drops the leading "Print " to name the report.
TEST(ReportDialogRules, OnlyLetterPaperPassesTheLetterSizeCheck) {
    EXPECT_TRUE(isLetterSizePage(85, 110));
    EXPECT_TRUE(isLetterSizePage(110, 85));
    EXPECT_FALSE(isLetterSizePage(82, 116)); // A4
    EXPECT_EQ(letterSizeWarning("Print Risk Detail Report"),
              "The Risk Detail Report is not resizeable, and is\r"
              "only defined for Letter-size (8.5\" x 11\") paper!\r\r"
              "The paper size will be reset to \"Letter\".");
}

} // namespace
} // namespace korva
