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
    EXPECT_TRUE(startsWithIgnoringAsciiCase("<a></A>", 3, "</a"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("<a></A>", 5, "</a"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("<a>", 4, ""));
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

TEST(PlainText, HexDigitsReadAndWriteInEitherCase) {
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xff'})
        EXPECT_EQ(hexDigitValue(c), -1) << c;
    EXPECT_EQ(hexText(0x2A, 2), "2A");
    EXPECT_EQ(hexText(0xBEEF, 8), "0000BEEF");
    EXPECT_EQ(hexText(0x1234ABCD, 4, HexLetters::lower), "abcd"); // the lowest digits only
    EXPECT_EQ(hexText(0xFEDCBA9876543210ULL, 16), "FEDCBA9876543210");
    std::string out = "$";
    const uint8_t bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
    appendHexBytes(out, bytes, 4, HexLetters::lower);
    EXPECT_EQ(out, "$007fa5ff");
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
