/*
 * Checks the text helpers mostly through tables of input and expected output: cutting and
 * searching, replacing, case mapping, number, hexadecimal and bit texts, file name cleaning, font
 * descriptions, mail addresses and program start errors. The cases sit at the limits, such as
 * empty texts, negative widths and values that do not fit. The tests share no state, so they can
 * run in any order. Texts are treated as single bytes, which is why letters above 7F appear as one
 * escape.
 */
#include "model/UteqText.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(UteqTextCutting, PadTakeAndSearchAtTheirLimits) {
    // The width is exact, so longer texts are cut as well as short ones padded. Negative widths
    // act like 0.
    EXPECT_EQ(PadToWidth("abc", 5), "abc  ");
    EXPECT_EQ(PadToWidth("abc", 2), "ab");
    EXPECT_EQ(PadToWidth("abc", 0), "");
    EXPECT_EQ(PadToWidth("abc", -3), "");

    EXPECT_EQ(TakeLeft("abc", 2), "ab");
    EXPECT_EQ(TakeLeft("abc", 5), "abc");
    EXPECT_EQ(TakeLeft("abc", -1), "");
    EXPECT_EQ(TakeRight("abc", 2), "bc");
    EXPECT_EQ(TakeRight("abc", 5), "abc");
    EXPECT_EQ(TakeRight("abc", 0), "");
    // Positions count from 1, and 0 acts like 1. A start past the end, even INT32_MAX, gives an
    // empty text.
    EXPECT_EQ(TakeFrom("abc", 0), "abc");
    EXPECT_EQ(TakeFrom("abc", 2), "bc");
    EXPECT_EQ(TakeFrom("abc", 3), "c");
    EXPECT_EQ(TakeFrom("abc", 4), "");
    EXPECT_EQ(TakeFrom("abc", INT32_MAX), "");

    // The result counts from 1, which leaves 0 to mean "not found"; an empty search text is never
    // found.
    EXPECT_EQ(LastPos("/", "03/15/2024"), 6);
    EXPECT_EQ(LastPos("aa", "aaa"), 2); // overlapping occurrences
    EXPECT_EQ(LastPos("", "abc"), 0);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    EXPECT_EQ(LastPos("abcd", "abc"), 0);
}

TEST(UteqTextReplaceAll, NeverRescansWhatItInserted) {
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        const char* expected;
    };
    // The search goes on behind each replacement. In "aaa" the first two letters become b and the
    // single a left over no longer matches, giving "ba". In "baba" the "ab" that arises in the
    // middle stays.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"a;b;;c;", ";", "", "abc"},
        {"x-y-x", "x", "xx", "xx-y-xx"}, // the new text holds the old: no loop
        {"abc", "", "z", "abc"},         // empty old text: unchanged
        {"", "a", "b", ""},
        {"Abc abc", "abc", "X", "Abc X"}, // case-sensitive
        {"abab", "ab", "ba", "baba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.oldText, c.newText), c.expected) << c.text;
}

TEST(UteqTextReplaceAll, LongTextWithManyReplacements) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "ab";
    std::string result = ReplaceAll(text, "b", "xyz");
    // Each pair "ab" becomes the four characters "axyz".
    EXPECT_EQ(result.size(), 50000u * 4);
    EXPECT_EQ(result.substr(0, 8), "axyzaxyz");
}

TEST(UteqTextCase, UsesTheCodePageCaseMapping) {
    // Case pairs come from a mapping, not from a fixed distance of 0x20: that would turn FF into
    // DF and, in the next check, 8A into AA.
    EXPECT_EQ(ToUpper("abc \xE9\xFF"), "ABC \xC9\x9F");
    EXPECT_EQ(ToLower("ABC \xC9\x8A"), "abc \xE9\x9A");
}

TEST(UteqTextNumbers, DecimalAndOrdinalTexts) {
    // The width is a minimum: longer numbers are not cut, and zero still prints one digit.
    EXPECT_EQ(ZeroPad(7, 3), "007");
    EXPECT_EQ(ZeroPad(1234, 2), "1234");
    EXPECT_EQ(ZeroPad(0, 0), "0");

    struct Case {
        int32_t number;
        const char* expected;
    };
    // The last two digits decide before the last one, so 11, 12, 13 and 111 take "th" while 21 and
    // 101 take "st". A minus sign does not change the ending.
    const Case cases[] = {{0, "0th"},     {1, "1st"},     {2, "2nd"},     {3, "3rd"},
                          {4, "4th"},     {11, "11th"},   {12, "12th"},   {13, "13th"},
                          {21, "21st"},   {101, "101st"}, {102, "102nd"}, {103, "103rd"},
                          {111, "111th"}, {112, "112th"}, {-1, "-1st"},   {-11, "-11th"}};
    for (const Case& c : cases) EXPECT_EQ(OrdinalText(c.number), c.expected);
}

TEST(UteqTextNumbers, HexadecimalTexts) {
    EXPECT_EQ(ByteToHex(15), "0F");
    EXPECT_EQ(ByteToHex(255), "FF");
    EXPECT_EQ(WordToHex(0xBEEF), "BEEF");
    EXPECT_EQ(WordToHex(10), "000A");
    EXPECT_EQ(LongToHex(0x1234ABCDU), "1234ABCD");
    EXPECT_EQ(LongToHex(0), "00000000");
    // Negative numbers show their two's complement bits, so -1 is all F.
    EXPECT_EQ(IntToHex8(-1), "FFFFFFFF");
    EXPECT_EQ(IntToHex8(INT32_MIN), "80000000");
}

TEST(UteqTextNumbers, BitTextsRoundTrip) {
    // The highest bit comes first: 5 is 4 + 1, which marks the sixth and the eighth place.
    EXPECT_EQ(ByteToBitText(5), ".....!.!");
    EXPECT_EQ(ByteToBitText(0x80), "!.......");
    EXPECT_EQ(WordToBitText(0x8001), "!..............!");
    EXPECT_EQ(BitTextToInt("!..!"), 9u);
    EXPECT_EQ(BitTextToInt("1001"), 9u);
    EXPECT_EQ(BitTextToInt("x1?!"), 5u); // anything but "!" and "1" is clear
    EXPECT_EQ(BitTextToInt(""), 0u);
    EXPECT_EQ(BitTextToInt(WordToBitText(0xA5C3)), 0xA5C3u);
    // Only the last 32 characters count.
    EXPECT_EQ(BitTextToInt(std::string(8, '!') + std::string(31, '.') + "!"), 1u);
    // The first eight marks are pushed out at the top, leaving 32 set bits.
    EXPECT_EQ(BitTextToInt(std::string(40, '!')), 0xFFFFFFFFu);

    EXPECT_EQ(SwapBytes32(0x11223344), 0x44332211);
    // The top bit is set on both sides here, so a sign carried along while shifting would show up
    // as extra set bits.
    EXPECT_EQ(SwapBytes32(static_cast<int32_t>(0xFF000080U)), static_cast<int32_t>(0x800000FFU));
}

TEST(UteqTextChoices, IfThen) {
    EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
    EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

TEST(UteqTextCleanFileName, TrimsAndReplacesSpecialCharacters) {
    // Double quotes become single ones, angle brackets become round ones, and the separators and
    // operators become hyphens. The question mark leaves nothing behind, and blanks and control
    // characters are trimmed at both ends.
    EXPECT_EQ(CleanFileName("  \t Risk \"A\": a/b\\c;d*e+f|g <x> why? \r\n"),
              "Risk 'A'- a-b-c-d-e-f-g (x) why");
    EXPECT_EQ(CleanFileName(""), "");
    EXPECT_EQ(CleanFileName(" \x01 "), "");
    EXPECT_EQ(CleanFileName("caf\xE9.txt"), "caf\xE9.txt");
}

TEST(UteqTextFonts, TextFormRoundTripsNameStyleAndSize) {
    TFontDesc font;
    font.name = "Arial";
    font.bold = true;
    font.size = 8;
    font.underline = true;
    font.color = 0xFF;
    // Only name, bold, italic and size have a place in the text. Underline is set above to show
    // that it gets lost.
    EXPECT_EQ(FontToText(font), "Arial;Bold;8");

    TFontDesc plain{"Courier New", 12, false, true};
    EXPECT_EQ(FontToText(plain), "Courier New;Italic;12");

    TFontDesc back;
    // A colour set beforehand shows whether TextToFont leaves it alone.
    back.color = 0x123456;
    TextToFont(FontToText(font), back);
    EXPECT_EQ(back.name, "Arial");
    EXPECT_TRUE(back.bold);
    EXPECT_FALSE(back.italic);
    EXPECT_FALSE(back.underline);
    EXPECT_EQ(back.size, 8);
    EXPECT_EQ(back.color, 0x123456u); // colour is not part of the text form
}

TEST(UteqTextFonts, TextToFontEdgeCases) {
    // All four styles start switched on, so the first call proves that a text without style words
    // clears them, underline and strikeout included.
    TFontDesc font{"Old", 14, true, true, true, true, 7};

    TextToFont("Courier New;10", font);
    EXPECT_EQ(font.name, "Courier New");
    EXPECT_EQ(font.size, 10);
    EXPECT_FALSE(font.bold || font.italic || font.underline || font.strikeOut);

    // A bare name keeps the previous style and falls back to 10 points.
    font = {"Old", 14, true, true, false, false, 7};
    TextToFont("Tahoma", font);
    EXPECT_EQ(font.name, "Tahoma");
    EXPECT_EQ(font.size, 10);
    EXPECT_TRUE(font.bold && font.italic);

    // A size part that is not a number gives 10, the style words still apply.
    TextToFont("Arial;Bold;big", font);
    EXPECT_EQ(font.size, 10);
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.italic);
    TextToFont("Arial;Bold;", font);
    EXPECT_EQ(font.size, 10);
    // A leading blank and a plus sign are accepted in the size, but the trailing blank in the next
    // text makes it invalid, and so does a number too large for 32 bits. Both give 10.
    TextToFont("Arial;Italic; +9", font);
    EXPECT_EQ(font.size, 9);
    EXPECT_TRUE(font.italic);
    TextToFont("Arial;9 ", font);
    EXPECT_EQ(font.size, 10);
    TextToFont("Arial;99999999999", font);
    EXPECT_EQ(font.size, 10);
    // Style words are case-sensitive.
    TextToFont("Arial;bold;11", font);
    EXPECT_FALSE(font.bold);
    EXPECT_EQ(font.size, 11);
}

TEST(UteqTextFonts, CopyFontLeavesColour) {
    TFontDesc source{"Verdana", 9, true, false, true, false, 0x00FF00};
    // Each style flag is the opposite of the source's, so a flag that was not copied would be
    // noticed.
    TFontDesc dest{"Arial", 12, false, true, false, true, 0x0000FF};
    CopyFont(source, dest);
    EXPECT_EQ(dest.name, "Verdana");
    EXPECT_EQ(dest.size, 9);
    EXPECT_TRUE(dest.bold && dest.underline);
    EXPECT_FALSE(dest.italic || dest.strikeOut);
    EXPECT_EQ(dest.color, 0x0000FFu);
}

TEST(UteqTextEmail, AcceptsAndRejects) {
    // Quotes allow blanks and escaped quotes before the @, and a quoted piece may be joined to a
    // plain one by a dot. Domain labels may hold hyphens inside, even two in a row.
    const char* valid[] = {
        "john.smith@example.com",
        "a@b.c",
        "x!#$%&'*+-=?^_`{|}~@mail.example.org",
        "\"john smith\"@example.com",
        "\"a\\\"b\"@example.com",
        "\"a\".b@example.com",
        "caf\xE9@example.com",
        "a@my-host--x.example2.com",
    };
    for (const char* address : valid) EXPECT_TRUE(IsValidEmailAddress(address)) << address;

    // Each address breaks one rule. A closing quote, for example, must be followed by a dot or the
    // @, so a letter right behind it is refused.
    const char* invalid[] = {
        "",
        "john@localhost",    // one-label domain
        "john@1example.com", // label starts with a digit
        "john@example-.com", // label ends with a hyphen
        "john@example.com.", // ends after a dot
        "john..smith@example.com",
        "john smith@example.com",
        "a/b@example.com",
        ".john@example.com",
        "john.@example.com",
        "john@@example.com",
        "@example.com",
        "john",
        "\"open@example.com",
        "\"a\r\"@example.com", // carriage return inside quotes
        "\"a\"b@example.com",
        "john@ex_ample.com",
    };
    for (const char* address : invalid) EXPECT_FALSE(IsValidEmailAddress(address)) << address;
}

TEST(UteqTextWinExecErrorText, KnownCodesOnly) {
    EXPECT_EQ(WinExecErrorText(2), "File was not found.");
    EXPECT_EQ(WinExecErrorText(21), "Application requires 32-bit extensions.");
    EXPECT_EQ(WinExecErrorText(0),
              "System was out of memory, executable file was corrupt, or relocations were "
              "invalid.");
    // Codes without a message, including gaps between known ones and a negative value, give an
    // empty text and no general message.
    for (int code : {1, 4, 7, 9, 13, 17, 18, 20, 22, 32, -1}) EXPECT_EQ(WinExecErrorText(code), "");
}

} // namespace
} // namespace korva
