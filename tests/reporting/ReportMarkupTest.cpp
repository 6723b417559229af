// The parts of the text reports that need no document: tab stops and colours read from
// directives, the escape of element texts, the report targets and the viewer's clean-up.
#include <gtest/gtest.h>

#include "reporting/ReportMarkup.h"

namespace korva {
namespace {

TEST(ReportMarkupTest, TabStopsSkipBadPartsAndStopAtThirtyTwo) {
    EXPECT_EQ(parseTabStops("100, x ,200"), (std::vector<int32_t>{100, 200}));
    // 0 and 65535 are the ends of the accepted range; 65536 and -5 are skipped without ending the
    // list, so the 0 after them is still read.
    EXPECT_EQ(parseTabStops("65535,65536,-5,0"), (std::vector<int32_t>{65535, 0}));
    std::string many;
    // Forty stops, 10 to 400, with a comma after the last. The first 32 are kept, so the list ends
    // at 32 * 10 = 320.
    for (int i = 1; i <= 40; ++i) many += std::to_string(i * 10) + ",";
    const std::vector<int32_t> stops = parseTabStops(many);
    ASSERT_EQ(stops.size(), 32u);
    EXPECT_EQ(stops.back(), 320);
}

TEST(ReportMarkupTest, ColorsAreDecimalOrDollarHexAndNothingElse) {
    uint32_t color = 0;
    EXPECT_TRUE(parseMarkupColor("255", color));
    EXPECT_EQ(color, 255u);
    EXPECT_TRUE(parseMarkupColor(" $FF0000 ", color));
    EXPECT_EQ(color, 0xFF0000u);
    // A bare dollar sign has no digits, and "12x" starts as a number but does not end as one; the
    // whole text has to parse.
    for (const char* bad : {"", "red", "$", "$GG", "12x"}) {
        EXPECT_FALSE(parseMarkupColor(bad, color)) << bad;
    }
}

// In markup a bar becomes \V and a backslash is doubled, so an element's text cannot start a
// directive. The HTML form uses character entities for the same signs, and the ampersand of an
// entity just written is not escaped a second time.
TEST(ReportMarkupTest, EscapeKeepsCodesAndBarsFromActing) {
    EXPECT_EQ(escapeMarkupText("|WMF:/any/file| \\B"), "\\VWMF:/any/file\\V \\\\B");
    EXPECT_EQ(escapeHtmlText("<script>a&b\\*|FONT:x|</script>"),
              "&lt;script&gt;a&amp;b&#92;*&#124;FONT:x&#124;&lt;/script&gt;");
}

// The two words in angle brackets match in any letter case, but the PREVIEW: prefix has to be
// upper case; in lower case the whole text is taken for a file name. Nothing after the prefix is
// allowed and gives an empty proposed name.
TEST(ReportMarkupTest, TargetsAreClassifiedByTheirSpelling) {
    const struct {
        const char* target;
        ReportTargetKind kind;
        const char* proposed;
    } cases[] = {
        {"<SCREEN>", ReportTargetKind::Screen, ""},
        {"<screen>", ReportTargetKind::Screen, ""},
        {"<Printer>", ReportTargetKind::Printer, ""},
        {"PREVIEW:/tmp/r.rtf", ReportTargetKind::Preview, "/tmp/r.rtf"},
        {"PREVIEW:", ReportTargetKind::Preview, ""},
        {"preview:/tmp/r.rtf", ReportTargetKind::File, ""},
        {"/tmp/out.rtf", ReportTargetKind::File, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyReportTarget(c.target), c.kind) << c.target;
        EXPECT_EQ(previewFileName(c.target), c.proposed) << c.target;
    }
}

TEST(ReportMarkupTest, PageAdvancesStandOnTheirOwnLines) {
    // The line-break code and the blank line before the directive shrink to a single \r\n, so the
    // page does not end in empty lines.
    EXPECT_EQ(normalisePageAdvances("a\\*\r\n\r\n|ADVPAGE|b"), "a\r\n|ADVPAGE|b");
    // Two directives in a row stay two page advances, each moved to a line of its own.
    EXPECT_EQ(normalisePageAdvances("a|ADVPAGE||ADVPAGE|"), "a\r\n|ADVPAGE|\r\n|ADVPAGE|");
}

// The directive is cut out from its first bar to its closing bar and put in front; the text around
// it closes up.
TEST(ReportMarkupTest, CoverMovesToTheFront) {
    EXPECT_EQ(moveCoverToFront("text|COVER:x.wmf;Title|more"), "|COVER:x.wmf;Title|textmore");
    EXPECT_EQ(moveCoverToFront("|COVER:x.wmf|rest"), "|COVER:x.wmf|rest");
}

TEST(ReportMarkupTest, FullSizeViewOnlyNearTheStart) {
    EXPECT_TRUE(opensAtFullSize("abc|view 100%|"));
    EXPECT_FALSE(opensAtFullSize(std::string(200, 'x') + "|VIEW 100%|"));
}

// From 100, zooming in adds 20 but zooming out takes 10. The range ends at 30 and 400: 35 stays
// when zooming out because 25 would be too small. Odd values such as 57 move by the step and are
// not rounded.
TEST(ReportMarkupTest, ZoomStepsAreTensBelowAHundredAndTwentiesAbove) {
    const struct {
        int32_t from, in, out;
    } cases[] = {{100, 120, 90}, {90, 100, 80},   {40, 50, 30},    {35, 45, 35},
                 {30, 40, 30},   {380, 400, 360}, {400, 400, 380}, {57, 67, 47}};
    for (const auto& c : cases) {
        EXPECT_EQ(zoomedIn(c.from), c.in) << c.from;
        EXPECT_EQ(zoomedOut(c.from), c.out) << c.from;
    }
}

// The extension is compared in any letter case, and a name that has it keeps the user's spelling.
TEST(ReportMarkupTest, SavedNamesGetTheExtensionOnce) {
    EXPECT_EQ(withReportExtension("/t/report.RtF", ".rtf"), "/t/report.RtF");
    EXPECT_EQ(withReportExtension("/t/report", ".rtf"), "/t/report.rtf");
    EXPECT_EQ(withReportExtension("/t/r.HTML", ".html"), "/t/r.HTML");
}

} // namespace
} // namespace korva
