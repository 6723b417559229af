// The text layer of automated data entry: RTF to plain text, control words, the position
// classifier, outline numbers and the parenthesis stripper.
#include <gtest/gtest.h>

#include <string>

#include "setup/RtfOutline.h"

namespace korva {
namespace {

// The name becomes the suffix of the generated test name through the lambda that closes the
// instantiation, so it must be unique and hold letters, digits or underscores alone.
struct ConversionCase {
    const char* name;
    std::string rtf;
    std::string text;
};

// Every document ends with a character the converter never looks at.
class RtfConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(RtfConversion, GivesThePlainText) {
    EXPECT_EQ(RtfToPlainText(GetParam().rtf), GetParam().text);
}

// The head ends with \pard because text counts from there: WithoutPardNothing has a colour table
// but no \pard and gives an empty string. The blank belongs to the control word and does not show.
const std::string kHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                          "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "\\pard ";

INSTANTIATE_TEST_SUITE_P(
    Converter, RtfConversion,
    testing::Values(
        ConversionCase{"ParagraphsAndTabs", kHead + "a\\par b\\tab c\\par}", "a\r\nb  c\r\n"},
        ConversionCase{"EscapedCharacters", kHead + "\\\\ \\{x\\}}", "\\ {x}"},
        ConversionCase{"OtherWordsGiveNothing", kHead + "\\b bold\\b0  \\fs24 x\\pard y}",
                       "bold xy"},
        ConversionCase{"TheColourTableNeverShows", kHead + "z}", "z"},
        ConversionCase{"WithoutColourTableFromFirstPard",
                       "{\\rtf1{\\fonttbl{\\f0 Arial;}}junk\\pard text\\par}", "text\r\n"},
        ConversionCase{"WithoutPardNothing", "{\\rtf1{\\colortbl;\\red1;}hello\\par}", ""},
        ConversionCase{"BreaksAndBracesOfTheSourceStepOver", kHead + "a\r\nb{\\i c}d}", "abcd"},
        ConversionCase{"PlainGroupsKeepTheirText", kHead + "{\\fldrslt shown} x}", "shown x"},
        ConversionCase{"ABraceAfterAWordOpensAGroup", kHead + "\\b{bold}\\b0{\\*\\x y}z}", "boldz"},
        ConversionCase{"LastCharacterNeverRead", kHead + "ab", "a"},
        ConversionCase{"HexEscape", kHead + "caf\\'e9 \\'E9t\\'e9}", "caf\xe9 \xe9t\xe9"},
        ConversionCase{"UnicodeSkipsItsFallback", kHead + "caf\\u233?s \\u8364\\'80!}",
                       "caf\xe9s \x80!"},
        ConversionCase{"UnicodeNegativeAndUnmapped", kHead + "\\u-3913?x\\u1234?y}", "?x?y"},
        ConversionCase{"BinaryDataSkipped", kHead + "a\\bin5 {}\\}{b}", "ab"},
        ConversionCase{"IgnorableDestinationsSkipped",
                       kHead + "a{\\*\\fldinst HYPERLINK \"http://x\"}b{\\pict\\pngblip 89504e}c}",
                       "abc"},
        ConversionCase{"FieldGivesItsResult",
                       kHead + "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}} z}", "link z"},
        ConversionCase{"UnbalancedClosingBraces", kHead + "a}}}}b\\par}", "ab\r\n"},
        ConversionCase{"UnclosedSkippedGroupEndsTheText", kHead + "a{\\*\\x b\\par}", "a"},
        ConversionCase{"DeepGroups",
                       kHead + std::string(20000, '{') + "deep" + std::string(20000, '}') + "!",
                       "deep"},
        ConversionCase{"LongControlWordIsSkipped", kHead + "a\\" + std::string(300, 'x') + " b}",
                       "ab"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(RtfControlWord, StopsAtEachDelimiterAndLowersTheCase) {
    // The length 7 is given because the list begins with a zero byte, which would otherwise end
    // the string at once.
    for (const char delimiter : std::string("\0\n\r ;\\}", 7)) {
        const std::string text = std::string("\\PAR") + delimiter + "x";
        // Positions count from 1: the backslash is at 1 and the delimiter at 5, where the position
        // is left, so the caller still sees the delimiter.
        int32_t pos = 1;
        EXPECT_EQ(ReadRtfControlWord(text, pos), "\\par") << int(delimiter);
        EXPECT_EQ(pos, 5);
    }
    // The first character is taken whatever it is; "{" and bytes above 127 never delimit.
    const std::string text = ";\\x {a\xe9}";
    int32_t pos = 1;
    EXPECT_EQ(ReadRtfControlWord(text, pos), ";");
    pos = 4;
    EXPECT_EQ(ReadRtfControlWord(text, pos), " {a\xe9");
    EXPECT_EQ(pos, 8);
    pos = 42;
    EXPECT_EQ(ReadRtfControlWord(text, pos), "");
}

// The backslash and 300 letters fill places 1 to 301, so the position must come to 302. Stopping
// at the cut would turn the rest of the word into text.
TEST(RtfControlWord, ALongWordIsCutAndReadToItsEnd) {
    const std::string text = "\\" + std::string(300, 'a') + " rest";
    int32_t pos = 1;
    const std::string word = ReadRtfControlWord(text, pos);
    EXPECT_EQ(word.size(), kRtfControlWordCapacity);
    EXPECT_EQ(pos, 302);
}

struct ClassifyCase {
    std::string text;
    int32_t pos;
    uint8_t expected;
    int32_t row;
};

TEST(AdeClassifier, LevelsKeywordsAndWhereTheyCount) {
    // A last component of "0" does not count as a level but "00" does, and longer numbers stop at
    // 10. Keywords count after a blank or a lone \r, not at place 1, after \r\n or inside a word.
    // NEXT ACTION must be told from ACTION, which it contains.
    const ClassifyCase cases[] = {
        {"1 Cat", 1, 1, 0},
        {"1. Cat", 1, 1, 0},
        {"1.2 Risk", 1, 2, 0},
        {"1.2.3 Q", 1, 3, 0},
        {"1.2.0 Q", 1, 2, 0},
        {"1.2.00 Q", 1, 3, 0},
        {"0 Q", 1, 0, 0},
        {"1.2.3.4 Q", 1, 4, 0},
        {"1.1.1.1.1.1.1.1.1.1.1.1 deep", 1, 10, 0},
        {"x\r\n1.2 Risk", 4, 2, 0},
        {"1.2a Risk", 1, 0, 0},
        {"12", 1, 1, 0}, // the walk also ends at the end of the text
        {"NOTES: [x]", 1, 0, 0},
        {"x\r\nNOTES: [x]", 4, 0, 0},
        {"  NOTES: [x]", 3, kAdeNotes, 1},
        {"  notes: [x]", 3, kAdeNotes, 1},
        {"x\rAPPROVE:", 3, kAdeApprove, 4},
        {"  NEXT ACTION: [x]", 3, kAdeNextAction, 10},
        {"  ACTION: [x]", 3, kAdeAction, 12},
        {" xACTION: [x]", 3, 0, 0},
        {"  SEARCH", 3, 0, 0},
        {"  NOTES:", 9, 0, 0},
    };
    for (const ClassifyCase& c : cases) {
        int32_t row = -1;
        const uint8_t got = ClassifyTextPosition(c.text, c.pos, row);
        EXPECT_EQ(got, c.expected) << c.text << " @" << c.pos;
        EXPECT_EQ(row, c.row) << c.text;
    }
}

TEST(AdeOutlineNumber, ComponentsAndRest) {
    struct Case {
        std::string line;
        bool ok;
        int32_t c, t, q;
        std::string rest;
    };
    // A component counts when a dot or blank follows it: in "1.2" the 2 ends the line and is
    // dropped, giving 1, 0, 0. An empty second component reads as 1, an empty first one as 0. A
    // fourth is passed over, and a value too large for int32_t becomes INT32_MAX.
    const Case cases[] = {
        {"1.2.3 Is it so?\r", true, 1, 2, 3, "Is it so?"},
        {"1. Name", true, 1, 1, 0, "Name"},
        {"1..3 Q", true, 1, 1, 3, "Q"},
        {".2 Q", true, 0, 2, 0, "Q"},
        {"1.2.3.4 Deep", true, 1, 2, 3, "Deep"},
        {"7 ", true, 7, 0, 0, ""},
        {"1.2", true, 1, 0, 0, ""},
        {"1.x Name", false, 1, 0, 0, ""},
        {"99999999999.1 Huge", true, INT32_MAX, 1, 0, "Huge"},
    };
    for (const Case& c : cases) {
        // The odd starting values show that the outputs are set even when "1.x Name" is refused:
        // its category is 1 and its rest is empty.
        int32_t category = -1, templ = -1, question = -1;
        std::string rest = "old";
        EXPECT_EQ(ParseOutlineNumber(c.line, category, templ, question, rest), c.ok) << c.line;
        EXPECT_EQ(category, c.c) << c.line;
        EXPECT_EQ(templ, c.t) << c.line;
        EXPECT_EQ(question, c.q) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

TEST(AdeParenthesis, OnlyTheLastRemarkGoes) {
    EXPECT_EQ(StripLastParenthesis("1.2 Risk name (draft)"), "1.2 Risk name");
    EXPECT_EQ(StripLastParenthesis("A (one) B (two) "), "A (one) B");
    EXPECT_EQ(StripLastParenthesis("A (one) tail"), "A  tail");
    EXPECT_EQ(StripLastParenthesis("  open ( only"), "open ( only");
    EXPECT_EQ(StripLastParenthesis("close ) only\r\n"), "close ) only");
    // The last opening parenthesis has no closing one after it, so nothing goes; the earlier
    // complete pair is not taken in its place.
    EXPECT_EQ(StripLastParenthesis("(a) (b"), "(a) (b");
    EXPECT_EQ(StripLastParenthesis(""), "");
}

} // namespace
} // namespace korva
