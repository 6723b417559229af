/*
 * Checks how report options are stored as one line of text, read back, and set from an INI
 * section. SerializeReportOpts writes the fields in a fixed order, each closed by a separator, and
 * ParseReportOpts finds them again by position alone, so both have to agree on order and count.
 * The two readers treat gaps differently: a field missing from the text form is reset, while a key
 * missing from the INI section keeps its value. The options and page switches are global, so the
 * fixture resets them before each test.
 */
#include "reporting/ReportOptions.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

constexpr char N = kReportOptsSeparator;

class ReportOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { resetReportOptions(); }
    // Parses the INI text from memory, so no test here depends on a file.
    static platform::IniFile Ini(std::string_view text) {
        platform::IniFile ini;
        ini.loadFromText(text);
        return ini;
    }
};

TEST_F(ReportOptionsTest, TextFormHasTwentyFourFieldsInOrder) {
    TReportOpts o = defaultReportOpts(rkOverview);
    o.title = "Weekly";
    o.fontSize = 12;
    o.fileName = "out.ppt";
    o.extraWord1 = 7;
    o.layoutIndex = 3;
    o.categoryBreakLevel = 9;
    o.impactType = 5;
    o.extraInt2 = -4;
    o.fitToPage = true;
    o.individualObjects = true;
    const std::string text = SerializeReportOpts(o);
    // A false flag is an empty field and a true one a word with a plus sign, so the two separators
    // after "Weekly" enclose the unset title flag. Counting from 0, extraWord1 is field 11, the
    // orientation 15 and the layout 16; the short-text test uses the same positions.
    const std::string expected = std::string("Weekly") + N + N + "Arial" + N + "12" + N + "Bold" +
                                 N + N + "." + N + "out.ppt" + N + N + "+Color" + N + N + "7" + N +
                                 "0" + N + "0" + N + "+Expand" + N + "+Portrait" + N + "3" + N +
                                 "+TOC" + N + "+Tmpls" + N + "9" + N + "5" + N + "-4" + N +
                                 "+FitPage" + N + "+IndvObj" + N;
    EXPECT_EQ(text, expected);
    // The last field has its separator too, so 24 fields make 24 of them.
    EXPECT_EQ(std::count(text.begin(), text.end(), N), 24);
}

TEST_F(ReportOptionsTest, RoundTripKeepsEveryStoredField) {
    // The loop needs the report kinds to be consecutive numbers from rkDetailed to rkOverview.
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        TReportOpts o = defaultReportOpts(static_cast<ReportKind>(kind));
        o.title = "T";
        o.titleFlag = true;
        o.fontStyle = kFontStyleBold | kFontStyleItalic;
        o.treeLines = true;
        // 65535 and INT32_MIN are limits of their fields' ranges, where a wrong width or sign on
        // the way back would show.
        o.extraWord2 = 65535;
        o.extraInt1 = INT32_MIN;
        TReportOpts back;
        back.fontSizeIndex = 17; // not stored, not touched
        ParseReportOpts(SerializeReportOpts(o), back);
        // The text form leaves this field out, so it is set by hand to what back started with; the
        // comparison can then cover the whole struct.
        o.fontSizeIndex = 17;
        EXPECT_EQ(back, o) << kind;
    }
}

// A separator that reached a text field another way than the dialog (which refuses it: an INI
// file's title, a folder) is stored as a hyphen: the fields after it read back as they were,
// not one field off (the title cut, the colour flipped, the folder where the file should be).
TEST_F(ReportOptionsTest, SeparatorInATextFieldDoesNotShiftTheFieldsAfterIt) {
    struct Case {
        const char* what;
        // A pointer to a member lets one loop put the separator into each text field in turn;
        // o.*c.field means o.*(c.field).
        std::string TReportOpts::*field;
    };
    for (const Case& c :
         {Case{"title", &TReportOpts::title}, Case{"directory", &TReportOpts::directory},
          Case{"fileName", &TReportOpts::fileName}}) {
        TReportOpts o = defaultReportOpts(rkDetailed);
        o.title = "Risks";
        o.fontSize = 12;
        o.directory = "/home/u/reports";
        o.fileName = "/home/u/reports/detailed.rtf";
        o.color = true;
        o.fitToPage = true;
        o.*c.field = "Q" + std::string(1, N) + "1";
        // Starts from another kind's defaults, so a field the parser fails to set shows up:
        // Summary is landscape, and the last check expects the portrait of Detailed.
        TReportOpts back = defaultReportOpts(rkSummary);
        ParseReportOpts(SerializeReportOpts(o), back);
        TReportOpts expected = o;
        expected.*c.field = "Q-1";
        EXPECT_EQ(back.title, expected.title) << c.what;
        EXPECT_EQ(back.fontName, "Times New Roman") << c.what;
        EXPECT_EQ(back.fontSize, 12) << c.what;
        EXPECT_EQ(back.directory, expected.directory) << c.what;
        EXPECT_EQ(back.fileName, expected.fileName) << c.what;
        EXPECT_TRUE(back.color) << c.what;
        EXPECT_TRUE(back.fitToPage) << c.what;
        EXPECT_EQ(back.orientation, kOrientationPortrait) << c.what;
    }
}

TEST_F(ReportOptionsTest, ShortOrBadTextsFillWithEmptyFalseZeroAndLandscape) {
    TReportOpts o = defaultReportOpts(rkOverview);
    // Four fields are given and the fourth is not a number. Missing fields read as empty, which
    // overwrites the Overview defaults: the orientation turns from portrait to landscape, because
    // portrait alone has a word in the text form.
    ParseReportOpts(std::string("Title") + N + "+Title" + N + "Arial" + N + "x12" + N, o);
    EXPECT_EQ(o.title, "Title");
    EXPECT_TRUE(o.titleFlag);
    EXPECT_EQ(o.fontSize, 0);
    EXPECT_EQ(o.fontStyle, 0);
    EXPECT_EQ(o.directory, "");
    EXPECT_FALSE(o.color);
    EXPECT_FALSE(o.printTOC);
    EXPECT_EQ(o.orientation, kOrientationLandscape);
    EXPECT_EQ(o.fontSizeIndex, 4); // kept

    // Numbers outside their field's range read as 0; a token must match exactly.
    std::string fields[24];
    // 70000 is above 65535, the limit of this field, and 256 is just past what a byte holds;
    // neither is cut down to fit. The word "+all" fails on its lower-case a.
    fields[11] = "70000";
    fields[16] = "256";
    fields[8] = "+all";
    fields[15] = "+Portrait";
    std::string text;
    for (const auto& f : fields) text += f + N;
    ParseReportOpts(text, o);
    EXPECT_EQ(o.extraWord1, 0);
    EXPECT_EQ(o.layoutIndex, 0);
    EXPECT_FALSE(o.includeAll);
    EXPECT_EQ(o.orientation, kOrientationPortrait);
}

// After a reset and with no INI file read, each report kind has its own compiled values. The
// button tags follow the dialog's rule of ten times the kind plus the destination: 2 and 1 give
// 21.
TEST_F(ReportOptionsTest, CompiledDefaultsAndPageSwitches) {
    const TReportOpts& detailed = reportOptions(rkDetailed);
    EXPECT_EQ(detailed.fontName, "Times New Roman");
    EXPECT_EQ(detailed.fontSizeIndex, 6);
    EXPECT_TRUE(detailed.includeAll);
    EXPECT_EQ(detailed.directory, ".");
    EXPECT_EQ(reportOptions(rkRiskDetail).fontName, "Arial Narrow");
    EXPECT_EQ(reportOptions(rkRiskMatrix).impactType, 1);
    EXPECT_EQ(reportOptions(rkSummary).orientation, kOrientationLandscape);
    EXPECT_EQ(reportOptions(rkOverview).orientation, kOrientationPortrait);
    EXPECT_TRUE(gIncludePrintDate && gIncludePageHeaders && gIncludePageNumbers);
    EXPECT_FALSE(gIncludeSecurityMarkings || gIncludeContinued || gPptTemplateUsed);
    EXPECT_EQ(ReportButtonTag(rkRiskMatrix, 1), 21);
    EXPECT_EQ(ReportButtonTag(rkOverview, 0), 50);
    EXPECT_EQ(reportOptsValueName(rkRiskMatrix), "defQuadOpts");
    EXPECT_EQ(reportSectionName(rkRiskDetail), "RiskDetailReport");
}

TEST_F(ReportOptionsTest, IniSectionReadsSizesOrientationAndImpactType) {
    struct Case {
        const char* lines;
        int32_t sizeIndex;
        uint8_t orientation;
        int32_t impact;
    };
    // Font sizes are looked up in the list of offered sizes and stored as a position: 16 is the
    // tenth entry, so 9, while 15 is not offered and leaves the default of 2. The impact type is
    // compared by four letters in any case, so "costs" is cut to COST and matches, but "cos" is
    // too short.
    const Case cases[] = {
        {"FontSize=15", 2, kOrientationLandscape, 1}, // not in the list
        {"FontSize=16", 9, kOrientationLandscape, 1}, // tenth entry
        {"Orientation=portrait\nImpactType=safety", 2, kOrientationPortrait, 2},
        {"Orientation=x\nImpactType=sched", 2, kOrientationLandscape, 4},
        {"ImpactType=cos", 2, kOrientationLandscape, 1}, // "COS " matches nothing
        {"ImpactType=costs", 2, kOrientationLandscape, 3},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh defaults, so a value set by one row cannot pass for the
        // result of the next.
        TReportOpts o = defaultReportOpts(rkRiskMatrix);
        ReadReportSection(Ini(std::string("[RiskMatrixReport]\n") + c.lines), "RiskMatrixReport",
                          o);
        EXPECT_EQ(o.fontSizeIndex, c.sizeIndex) << c.lines;
        EXPECT_EQ(o.orientation, c.orientation) << c.lines;
        EXPECT_EQ(o.impactType, c.impact) << c.lines;
    }
    TReportOpts o = defaultReportOpts(rkDetailed);
    // Switches are written as 1 and 0 here, unlike the words of the text form.
    ReadReportSection(Ini("[DetailedReport]\nTitle=Plan\nColor=1\nIncludeAll=0\nDirectory=/d"),
                      "DetailedReport", o);
    EXPECT_EQ(o.title, "Plan");
    EXPECT_TRUE(o.color);
    EXPECT_FALSE(o.includeAll);
    EXPECT_EQ(o.directory, "/d");
    EXPECT_TRUE(o.printTOC); // missing key: kept
}

} // namespace
} // namespace korva
