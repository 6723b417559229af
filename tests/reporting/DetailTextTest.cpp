// Text routines of the risk worksheet: wrapping with break characters, paragraph ends, long
// words and a width nothing fits in; the continued paragraph's portion mark.
#include "reporting/DetailText.h"

#include <gtest/gtest.h>

#include "model/Settings.h"

namespace korva {
namespace {

// One pixel per character.
int32_t charCount(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

// The first four values after the name are the arguments of one call: the text, the limit as a
// width in pixels (characters here) and the least number of lines wanted.
struct WrapCase {
    const char* name;
    std::string text;
    int32_t limit;
    int32_t minLines;
    std::vector<std::string> lines;
};

TEST(DetailTextTest, WrapsAtBreakCharactersParagraphEndsAndLongWords) {
    // With a limit of 11, "hello world" fills the line and the blank at the cut stays on it, so
    // the line holds 12 characters. In "a-bcdef" with a limit of 6 the hyphen is character 2, too
    // early to be used, so the cut falls at 6. A line that ends a paragraph gets \x04 at its end.
    const std::vector<WrapCase> cases = {
        {"blank kept at the cut", "hello world foo", 11, 1, {"hello world ", "foo"}},
        {"long word one line each", "abcdefghij", 3, 1, {"abc", "def", "ghi", "j"}},
        {"nothing fits: one character a line", "abc", 0, 1, {"a", "b", "c"}},
        {"break in the first half unused", "a-bcdef", 6, 1, {"a-bcde", "f"}},
        {"two returns give an empty paragraph",
         "one\r\rtwo  \r\n  ",
         20,
         3,
         {"one\x04", "\x04", "two"}},
        {"padded to the minimum", "x", 20, 3, {"x", "", ""}},
        {"blanks then a return after a cut", "abcd  \rxy", 4, 1, {"abcd \x04", "xy"}},
        {"a break character that did not fit stays", "ab-cd?ef", 5, 1, {"ab-cd?", "ef"}},
        {"empty text", "", 10, 0, {}},
    };
    for (const WrapCase& c : cases) {
        // The old entry must be gone afterwards, since the routine replaces the list and does not
        // append to it.
        std::vector<std::string> lines{"stale"};
        FormatWrappedText(c.text, lines, c.limit, c.minLines, charCount);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(DetailTextTest, AWordWiderThanAnyLineStillEnds) {
    const std::string word(5000, 'W');
    std::vector<std::string> lines;
    // No character fits a negative limit, so progress depends on taking one character a line: 5000
    // characters give 5000 lines.
    FormatWrappedText(word, lines, -10, 0, charCount);
    EXPECT_EQ(lines.size(), 5000u);
}

TEST(DetailTextTest, ContinuedParagraphTakesItsPortionMark) {
    TElement element;
    const std::string text = "(S) aaa\r(C) bbbbb ccccc ddddd";
    classifiedProcessing = false;
    EXPECT_EQ(ContinuationText(element, text, 2, 10, charCount), text);

    classifiedProcessing = true;
    // "(C) bbbbb" has 9 characters and fills the second line, so the rest moves down and needs its
    // own "(C)".
    const std::string rebuilt = ContinuationText(element, text, 2, 10, charCount);
    EXPECT_EQ(rebuilt, "(S) aaa\r\n(C) bbbbb\r\n(C) ccccc ddddd");
    std::vector<std::string> lines;
    FormatWrappedText(rebuilt, lines, 10, 3, charCount);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "(C) bbbbb\x04");
    EXPECT_EQ(lines[2].rfind("(C) ccccc", 0), 0u) << lines[2];
    classifiedProcessing = false;
}

} // namespace
} // namespace korva
