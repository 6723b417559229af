#include "filtering/SearchPhrase.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

class SearchPhraseTest : public testing::Test {
protected:
    void SetUp() override { ResetSearchPhrase(); }
    void TearDown() override { ResetSearchPhrase(); }
};

TEST_F(SearchPhraseTest, MatchesTable) {
    struct Case {
        const char* phrase;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        // Blanks join terms of one group (AND).
        {"tank pump", "The Pump feeds the TANK", true},
        {"tank pump", "the tank only", false},
        // A comma without any bar separates groups (OR).
        {"tank, pump", "a pump", true},
        {"tank, pump", "a tank", true},
        {"tank, pump", "a valve", false},
        // With a bar outside quotes, bars separate groups and commas separate terms.
        {"tank pump | valve", "tank and pump", true},
        {"tank pump | valve", "a valve", true},
        {"tank pump | valve", "a tank", false},
        {"tank,pump | valve", "a tank", false},
        {"tank,pump | valve", "pump tank", true},
        // Quoted parts keep their blanks and separators.
        {"\"fuel tank\" leak", "LEAK in the fuel tank", true},
        {"\"fuel tank\" leak", "leak of fuel in the tank", false},
        {"\"a|b\"", "x A|B y", true},
        {"\"a|b\"", "a b", false},
        {"ab\"cd ef\"", "xxabcd efxx", true},
        {"ab\"cd ef\"", "ab cd ef", false},
        // An unclosed quote runs to the end and keeps the blank added for parsing.
        {"\"pump", "the pump", false},
        {"\"pump", "the pump is here", true},
        // Empty groups never match; other groups still do.
        {"pump,,valve", "valve", true},
        {"pump,,valve", "pump", true},
        {"pump,,valve", "tank", false},
        {"", "anything", false},
        {"   ", "anything", false},
        {",,|", "anything", false},
        {"| pump", "a pump", true},
        // Letter case is ignored in both, accented letters included.
        {"d\xE9p\xF4t", "D\xC9P\xD4T", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchSearchPhrase(c.phrase, c.text), c.matches)
            << "phrase [" << c.phrase << "] text [" << c.text << "]";
}

TEST_F(SearchPhraseTest, ParsesTermsGroupsAndPattern) {
    ParseSearchPhrase("TANK PUMP | VALVE,GATE");
    const TParsedSearchPhrase& parsed = CurrentSearchPhrase();
    ASSERT_EQ(parsed.terms.size(), 4u);
    EXPECT_EQ(parsed.terms[0].text, "TANK");
    EXPECT_EQ(parsed.terms[0].group, 0);
    EXPECT_EQ(parsed.terms[1].text, "PUMP");
    EXPECT_EQ(parsed.terms[2].text, "VALVE");
    EXPECT_EQ(parsed.terms[2].group, 1);
    EXPECT_EQ(parsed.terms[3].text, "GATE");
    EXPECT_EQ(parsed.terms[3].group, 1);
    EXPECT_EQ(parsed.pattern, "  ");
    EXPECT_EQ(parsed.phrase, "TANK PUMP | VALVE,GATE");

    ParseSearchPhrase("\"PUMP");
    ASSERT_EQ(CurrentSearchPhrase().terms.size(), 1u);
    EXPECT_EQ(CurrentSearchPhrase().terms[0].text, "PUMP ");

    ParseSearchPhrase("PUMP,,VALVE");
    EXPECT_EQ(CurrentSearchPhrase().pattern, "   ");
    EXPECT_EQ(CurrentSearchPhrase().terms[1].group, 2);
}

TEST_F(SearchPhraseTest, ParsesOnlyWhenThePhraseChangesBeyondLetterCase) {
    EXPECT_TRUE(MatchSearchPhrase("tank", "TANK"));
    const int32_t parses = CurrentSearchPhrase().parseCount;
    EXPECT_TRUE(MatchSearchPhrase("tank", "a tank"));
    EXPECT_TRUE(MatchSearchPhrase("TaNk", "a tank"));
    EXPECT_EQ(CurrentSearchPhrase().parseCount, parses);
    EXPECT_FALSE(MatchSearchPhrase("pump", "a tank"));
    EXPECT_EQ(CurrentSearchPhrase().parseCount, parses + 1);
    // Parsing another phrase directly is noticed by the next match.
    ParseSearchPhrase("PUMP");
    EXPECT_TRUE(MatchSearchPhrase("pump", "a pump"));
    EXPECT_TRUE(MatchSearchPhrase("tank", "a tank"));
    EXPECT_FALSE(MatchSearchPhrase("tank", "a pump"));
    // The empty phrase is what the program starts with: nothing to parse.
    ResetSearchPhrase();
    EXPECT_FALSE(MatchSearchPhrase("", "x"));
    EXPECT_EQ(CurrentSearchPhrase().parseCount, 0);
}

TEST_F(SearchPhraseTest, ManyTermsGrowTheList) {
    std::string phrase;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        phrase += "t" + std::to_string(i) + "x ";
        text += "T" + std::to_string(i) + "X;";
    }
    EXPECT_TRUE(MatchSearchPhrase(phrase, text));
    EXPECT_EQ(CurrentSearchPhrase().terms.size(), 60u);
    EXPECT_FALSE(MatchSearchPhrase(phrase, text.substr(0, text.size() - 5)));
}

} // namespace
} // namespace korva
