/*
 * Checks conversion between Windows-1252 and UTF-8 and the case rules that prefix, suffix and
 * trimming helpers follow.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, RoundTripsEveryByteThroughUtf8) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Windows-1252 leaves 81, 8D, 8F, 90 and 9D unassigned; they have to survive the trip as well.
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(CodePage, MapsTheHighControlRangeAndRefusesForeignCharacters) {
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");   // euro sign
    EXPECT_EQ(cp1252ToUtf8("caf\xE9"), "caf\xC3\xA9"); // e acute
    EXPECT_EQ(utf8ToCp1252("\xE2\x80\x9C"), "\x93");   // left double quote
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?");      // CJK: not in the code page
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");            // truncated sequence
    EXPECT_EQ(utf8ToCp1252("\xFF"
                           "b"),
              "?b"); // invalid lead byte
}

TEST(CodePage, CaseMappingCoversAccentedLetters) {
    // The capital of FF is 9F, not the DF that subtracting hex 20 would give; DF and F7 have no
    // capital in the code page and stay.
    EXPECT_EQ(toUpperCp1252("abc\xE9\xFF\x9A\xDF\xF7"), "ABC\xC9\x9F\x8A\xDF\xF7");
    EXPECT_EQ(toLowerCp1252("ABC\xC9\x9F\x8A\xD7"), "abc\xE9\xFF\x9A\xD7");
}

TEST(CodePage, StartsEndsAndTrimsWithTheCodePagesCase) {
    EXPECT_TRUE(startsWithIgnoringCaseCp1252("http://Host", "HTTP://"));
    EXPECT_TRUE(startsWithIgnoringCaseCp1252("\xe9t\xe9", "\xc9T"));
    // A text shorter than the prefix does not match, even though its three letters agree.
    EXPECT_FALSE(startsWithIgnoringCaseCp1252("htt", "HTTP"));
    EXPECT_TRUE(endsWithIgnoringCaseCp1252("Plan\xe9.k4c", "\xc9.K4C"));
    EXPECT_FALSE(endsWithIgnoringCaseCp1252("k4c", ".k4c"));
    EXPECT_EQ(toUpperTrimmedCp1252(" \tsecret\xe9\r\n"), "SECRET\xc9");
    EXPECT_EQ(toUpperTrimmedCp1252("  "), "");
}
