// The Print Report dialog's rules: tags, layout files, format box texts, font fallbacks and
// the output file's extension.
#include "reporting/ReportDialogRules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TestEnv.h"

namespace korva {
namespace {

TEST(ReportDialogRules, TagsCarryKindAndDestination) {
    EXPECT_EQ(ReportTagKind(21), 2);
    EXPECT_EQ(ReportTagDestination(21), 1);
    EXPECT_EQ(ReportTagKind(50), 5);
    EXPECT_EQ(ReportTagDestination(50), 0);
    EXPECT_EQ(ReportTag(1, 0), 10);
}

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
    const std::vector<std::string> list = ScanReportLayouts(folder, ".rml");
    EXPECT_EQ(list, (std::vector<std::string>{"2) Full report#QMKRTF:full.RML",
                                              "Risk summary#HTML:summary.rml"}));
    EXPECT_EQ(LayoutDisplayText(list[0]), "Full report");
    EXPECT_EQ(LayoutDisplayText(list[1]), "Risk summary");
    EXPECT_EQ(LayoutDisplayText("(draft) 1) x#HTML:a.rml"), "(draft) 1) x");
    EXPECT_EQ(ScanReportLayouts(folder, ".cxl").size(), 1u);
}

TEST(ReportDialogRules, FontChoicesFallBack) {
    EXPECT_EQ(FontSizePosition(8, 0), 2);
    EXPECT_EQ(FontSizePosition(15, 4), 4); // not offered: the stored position
    const std::vector<std::string> fonts = {"Arial", "Courier", "Zeta"};
    EXPECT_EQ(FontPosition(fonts, "Zeta"), 2);
    EXPECT_EQ(FontPosition(fonts, "Missing"), 0);
    EXPECT_EQ(FontPosition({"Courier", "Zeta"}, "Missing"), 0);
    EXPECT_EQ(FontPosition({}, "Missing"), -1);
}

TEST(ReportDialogRules, OutputExtensionMustMatch) {
    EXPECT_TRUE(HasExpectedExtension("/tmp/report.PPTX", ".pptx"));
    EXPECT_FALSE(HasExpectedExtension("/tmp/report.doc", ".pptx"));
    EXPECT_FALSE(HasExpectedExtension("/tmp.d/report", ".rtf"));
}

} // namespace
} // namespace korva
