#include "platform/PlainText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

using Lines = std::vector<std::string>;

} // namespace

TEST(PlainText, TrimsBytesUpToBlankOrTheGivenSet) {
    EXPECT_EQ(trimmed("\t\x01 a b \r\n"), "a b");
    EXPECT_EQ(trimmed(" \t "), "");
    EXPECT_EQ(trimmedView(" \ta\t ", kBlanks), "\ta\t");
    EXPECT_EQ(trimmedView(" \ta\t\r", kBlanksAndTabs), "a\t\r");
    EXPECT_EQ(trimmedView("\r\n a \t\n", kBlanksTabsAndLineEnds), "a");
    EXPECT_EQ(trimmedView("   ", kBlanks), "");
    EXPECT_EQ(trimmedView("", kBlanks), "");
}

// Only the 52 ASCII letters change; the bytes beside their ranges ('@', '[', '`', '{') and every
// byte above 127 (accented letters of the code page) stay as they are.
TEST(PlainText, AsciiCaseChangesTheAsciiLettersOnly) {
    EXPECT_EQ(toAsciiUpper("az@[`{AZ\xe9\xc9\xff 0_.hb4"), "AZ@[`{AZ\xe9\xc9\xff 0_.HB4");
    EXPECT_EQ(toAsciiLower("AZ@[`{az\xc9\xe9\xdf 0_.HB4"), "az@[`{az\xc9\xe9\xdf 0_.hb4");
    EXPECT_EQ(asciiUpper('q'), 'Q');
    EXPECT_EQ(asciiLower('\xc0'), '\xc0');
    EXPECT_TRUE(equalsIgnoringAsciiCase("Help.HB4", "hELP.hb4"));
    EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(equalsIgnoringAsciiCase("help", "help "));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xe9t\xe9", "\xc9T\xc9"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));
}

TEST(PlainText, StartsEndsAndExtensionsIgnoreAsciiCaseOnly) {
    EXPECT_TRUE(startsWithIgnoringAsciiCase("<font color=red>", "<FONT"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("abc", ""));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("<fon", "<FONT"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("\xe9t\xe9", "\xc9T"));
    EXPECT_TRUE(endsWithIgnoringAsciiCase("Plant.XmL", ".xml"));
    EXPECT_FALSE(endsWithIgnoringAsciiCase("ml", ".xml"));
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"folder/Plant.k4m", ".K4M"},
        {"Plant", ""},
        {"fol.der/Plant", ""},
        {"a.b.zip", ".ZIP"},
        {"x/.hidden", ".HIDDEN"},
        {"na\xefve.\xe9xe", ".\xe9XE"},
        {"Plant.", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(upperExtension(c.path), c.extension) << c.path;
}

TEST(PlainText, CutsLinesTheWayEachTextNeeds) {
    struct Case {
        const char* text;
        LineSplit how;
        Lines lines;
    };
    const Case cases[] = {
        // CR LF, CR and LF each end one line (LF CR is two).
        {"\n\ra", {}, {"", "", "a"}},
        // LF only: a CR ends no line, and one at the end of a line goes with the line end.
        {"a\rb\r\nc\r", {.lfOnly = true}, {"a\rb", "c"}},
        {"a\n", {.lfOnly = true}, {"a"}},
        // Every line end starts a line: a final one and an empty text give an empty line.
        {"a\r\n", {.lfOnly = true, .endStartsLine = true}, {"a", ""}},
        {"", {.lfOnly = true, .endStartsLine = true}, {""}},
        // Empty lines left out.
        {"\r\na\r\n\r\nb\n\n", {.skipEmpty = true}, {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.text, c.how), c.lines) << c.text;
}

TEST(PlainText, WritesTheFourMarkupCharactersAsEntities) {
    EXPECT_EQ(escapeMarkup("a \"b\" & <c>'"), "a &quot;b&quot; &amp; &lt;c&gt;'");
    EXPECT_EQ(markupEntity('x'), "");
}
