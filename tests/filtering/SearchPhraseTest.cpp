#include "filtering/SearchPhrase.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/Element.h"
#include "model/ElementFile.h"
#include "platform/CodePage.h"

namespace korva {
namespace {

class SearchPhraseTest : public testing::Test {};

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
    const TParsedSearchPhrase& parsed = currentSearchPhrase();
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
    ASSERT_EQ(currentSearchPhrase().terms.size(), 1u);
    EXPECT_EQ(currentSearchPhrase().terms[0].text, "PUMP ");

    ParseSearchPhrase("PUMP,,VALVE");
    EXPECT_EQ(currentSearchPhrase().pattern, "   ");
    EXPECT_EQ(currentSearchPhrase().terms[1].group, 2);
}

TEST_F(SearchPhraseTest, ParsesOnlyWhenThePhraseChangesBeyondLetterCase) {
    EXPECT_TRUE(MatchSearchPhrase("tank", "TANK"));
    const int32_t parses = currentSearchPhrase().parseCount;
    EXPECT_TRUE(MatchSearchPhrase("tank", "a tank"));
    EXPECT_TRUE(MatchSearchPhrase("TaNk", "a tank"));
    EXPECT_EQ(currentSearchPhrase().parseCount, parses);
    EXPECT_FALSE(MatchSearchPhrase("pump", "a tank"));
    EXPECT_EQ(currentSearchPhrase().parseCount, parses + 1);
    // Parsing another phrase directly is noticed by the next match.
    ParseSearchPhrase("PUMP");
    EXPECT_TRUE(MatchSearchPhrase("pump", "a pump"));
    EXPECT_TRUE(MatchSearchPhrase("tank", "a tank"));
    EXPECT_FALSE(MatchSearchPhrase("tank", "a pump"));
    // The empty phrase is what the program starts with: nothing to parse.
    resetSearchPhrase();
    EXPECT_FALSE(MatchSearchPhrase("", "x"));
    EXPECT_EQ(currentSearchPhrase().parseCount, 0);
}

TEST_F(SearchPhraseTest, ManyTermsGrowTheList) {
    std::string phrase;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        phrase += "t" + std::to_string(i) + "x ";
        text += "T" + std::to_string(i) + "X;";
    }
    EXPECT_TRUE(MatchSearchPhrase(phrase, text));
    EXPECT_EQ(currentSearchPhrase().terms.size(), 60u);
    EXPECT_FALSE(MatchSearchPhrase(phrase, text.substr(0, text.size() - 5)));
}

// Texts are upper-cased in blocks of plain ASCII bytes, the last block overlapping the one
// before: every byte value at every place of texts of many lengths must come out as the code
// page's table says, and pieces put together must be the upper-cased whole.
TEST_F(SearchPhraseTest, UpperCasingFollowsTheCodePageAtEveryPlace) {
    const std::string plain = "abcxyz@[`{ABCXYZ09az~\x7F mixed Case text, long enough";
    for (const size_t length : {1, 7, 8, 9, 15, 16, 17, 22, 31, 33, 40}) {
        for (int value = 0; value < 256; ++value) {
            for (size_t at = 0; at < length; ++at) {
                std::string text = plain.substr(0, length);
                text[at] = static_cast<char>(value);
                std::string upper(text.size(), '\0');
                upperCaseInto(upper.data(), text);
                for (size_t i = 0; i < text.size(); ++i) {
                    const auto expected =
                        platform::upperCp1252(static_cast<unsigned char>(text[i]));
                    ASSERT_EQ(static_cast<unsigned char>(upper[i]), expected)
                        << "length " << length << ", byte " << value << " at " << at << ", place "
                        << i;
                }
            }
        }
    }

    TUpperText text;
    text.appendUpper("Risk a-12");
    text.appendPlain(".3 ");
    const size_t prefix = text.Size();
    text.appendUpper(std::string(100, 'q') + "d\xE9p\xF4t");
    EXPECT_EQ(text.View(), "RISK A-12.3 " + std::string(100, 'Q') + "D\xC9P\xD4T");
    text.Truncate(prefix);
    text.appendUpper("end");
    EXPECT_EQ(text.View(), "RISK A-12.3 END");
    text.Clear();
    EXPECT_EQ(text.View(), "");
}

// The same answers whether each text is matched on its own or the phrase is made ready once and
// the upper-cased texts are matched against it.
TEST_F(SearchPhraseTest, PhraseMadeReadyOnceMatchesLikeEachMatch) {
    const std::string phrase = "valve leak | \"checked point 7\"";
    const std::string texts[] = {"Has the team checked point 77?", "a Valve with a small leak",
                                 "the valve only", "CHECKED POINT 6 and d\xE9p\xF4t leak valve",
                                 ""};
    for (const std::string& text : texts) {
        const bool alone = MatchSearchPhrase(phrase, text);
        resetSearchPhrase();
        ASSERT_TRUE(useSearchPhrase(phrase));
        TUpperText upper;
        upper.appendUpper(text);
        EXPECT_EQ(MatchSearchTerms(upper.View()), alone) << text;
    }
    EXPECT_FALSE(useSearchPhrase(" , "));
}

// Matching a text in place, once for all terms, gives the answer of matching its upper-cased
// copy: with terms starting at every place of texts longer and shorter than a block of sixteen
// bytes, with the code page's accented letters in either case, with terms of the same first
// letter, with more first letters than the block comparison takes, and with more terms than
// the one-pass tables hold.
TEST_F(SearchPhraseTest, MatchingInPlaceAgreesWithTheUpperCasedCopy) {
    std::string many;
    for (int i = 0; i < 70; ++i) many += "w" + std::to_string(i) + " ";
    const std::string phrases[] = {
        "valve leak | \"checked point 7\"",
        "d\xC9p\xD4t, pump",               // upper-case accented letters
        "tank tanker | tan",               // terms with a common start
        "a b c d e f g h i j | \xE9t\xE9", // more first letters than compared at once
        "\"ump \" | 77?",                  // a term starting with a non-letter
        many,                              // more terms than the tables hold
        "a | 7 | \xFF",                    // one-byte terms
        "w1 \"small LEAK, the d\xE9p\xF4t pump and the TANKER \xC9T\xC9 w69\"", // a long term
        "\"checked point 77? A valve with a small LEAK, the d\xE9p\xF4t pump and the TANKER\"",
        "t\xC9 | \xC9t\xE9 w69",   // ending in an accented letter, or at the text's end
        "\x9A\x61 | \x8A | o\x9C", // letters whose two cases differ in more than one bit
        // Groups of several terms, ruled out first by one term of each (the longest).
        "leak valve pump | tank \"checked point 77\"", "small leak | tanker tank, w1 w69 \xE9t\xE9",
        "\x9A\x61 valve | leak", // the same with a letter whose cases differ in more bits
        "pump d\xC9P\xD4T the",  // three terms of one length order
    };
    const std::string base = "Has the team checked point 77? A valve with a small LEAK, the "
                             "d\xE9p\xF4t pump and the TANKER \xC9T\xC9 w69 w1";
    std::vector<std::string> texts = {"",
                                      "a",
                                      "valve",
                                      "leak valve",
                                      "TAN",
                                      many,
                                      "\x8A\xC1 \x8C\x9C \x9F",
                                      "\xDFt\xE9 \x9A\x61"};
    for (size_t length = 0; length <= base.size(); length += 3)
        texts.push_back(base.substr(0, length));
    for (size_t from = 0; from < base.size(); from += 5) texts.push_back(base.substr(from));
    for (const std::string& phrase : phrases) {
        ASSERT_TRUE(useSearchPhrase(phrase));
        for (const std::string& text : texts) {
            TUpperText upper;
            upper.appendUpper(text);
            EXPECT_EQ(matchSearchTermsIgnoringCase(text), MatchSearchTerms(upper.View()))
                << "phrase \"" << phrase.substr(0, 30) << "\", text \"" << text << "\"";
        }
    }
    // Something of each kind actually matches.
    ASSERT_TRUE(useSearchPhrase(phrases[1]));
    EXPECT_TRUE(matchSearchTermsIgnoringCase("the D\xE9P\xF4T"));
    ASSERT_TRUE(useSearchPhrase(phrases[5]));
    EXPECT_TRUE(matchSearchTermsIgnoringCase(many));
    EXPECT_FALSE(matchSearchTermsIgnoringCase(base));
    ASSERT_TRUE(useSearchPhrase(phrases[11]));
    EXPECT_TRUE(matchSearchTermsIgnoringCase("the tank was checked point 77"));
    EXPECT_FALSE(matchSearchTermsIgnoringCase("the tank was checked point 7"));
    EXPECT_TRUE(matchSearchTermsIgnoringCase("a Pump, a VALVE and a leak"));
    EXPECT_FALSE(matchSearchTermsIgnoringCase("a pump and a valve"));
}

// A question's identifier and a form of its wording are matched apart, the form in place, unless
// a term starts in the identifier: the answer is that of matching the two put together, for a
// phrase spanning both, lying in one of them, or with a group's terms split between them, and for
// every place the identifier may end.
TEST_F(SearchPhraseTest, PrefixAndTextMatchedApartAgreeWithTheTextPutTogether) {
    std::string many;
    for (int i = 0; i < 70; ++i) many += "w" + std::to_string(i) + " ";
    struct Case {
        const char* phrase;
        const char* prefix;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"A-01.3 Will", "A-01.3 ", "Will the pump hold?", true},   // spanning both
        {"a-01.3 will", "A-01.3 ", "WILL the pump hold?", true},   // letter case ignored
        {".3 W", "A-01.3 ", "Will the pump hold?", true},          // a short span
        {"a-01.3", "A-01.3 ", "Will the pump hold?", true},        // wholly in the prefix
        {"a-01.3 ", "A-01.3 ", "", true},                          // the prefix and no text
        {"pump", "A-01.3 ", "Will the pump hold?", true},          // wholly in the text
        {"a-01 hold", "A-01.3 ", "Will the pump hold?", true},     // a group split
        {"a-02 hold", "A-01.3 ", "Will the pump hold?", false},    // one term of it missing
        {"a-02 | hold", "A-01.3 ", "Will the pump hold?", true},   // one group in the text
        {"a-02 | 01.3 w", "A-01.3 ", "Will the pump hold?", true}, // another one spanning
        {"01.3 Wx", "A-01.3 ", "Will the pump hold?", false},      // a span that breaks off
        {"\"3 will the pump hold?\"", "A-01.3 ", "Will the pump hold?", true},   // a long span
        {"\"3 will the pump hold?!\"", "A-01.3 ", "Will the pump hold?", false}, // past the end
        {"valve leak | \"checked point 77\"", "A-3.2.5.12 ", "Was the VALVE leak checked?", true},
        {"valve leak | \"checked point 77\"", "A-3.2.5.12 ", "Was the VALVE checked?", false},
        {many.c_str(), "A-01.3 ", "w0", false}, // more terms than tables
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(useSearchPhrase(c.phrase));
        const std::string together = std::string(c.prefix) + c.text;
        const bool apart = termStartsInPrefix(c.prefix, c.text)
                               ? matchSearchTermsIgnoringCase(together)
                               : matchSearchTermsIgnoringCase(c.text);
        EXPECT_EQ(apart, c.matches) << c.phrase << " / " << c.prefix << c.text;
        EXPECT_EQ(matchSearchTermsIgnoringCase(together), c.matches) << c.phrase;
    }
    // The identifier ending at every place of a text, for phrases of every kind above.
    const std::string base = "A-01.3 Will the pump hold? checked point 77, d\xE9p\xF4t";
    const std::string phrases[] = {"A-01.3 Will",
                                   "a-01 hold | x",
                                   "1.3 | d\xC9P\xD4T pump",
                                   ".3 w, 77",
                                   "\"3 will the\" 77",
                                   "\"hold? checked\"",
                                   "w o l",
                                   many};
    for (const std::string& phrase : phrases) {
        ASSERT_TRUE(useSearchPhrase(phrase));
        for (size_t split = 0; split <= base.size(); ++split) {
            const std::string_view prefix = std::string_view(base).substr(0, split);
            const std::string_view text = std::string_view(base).substr(split);
            const bool apart = termStartsInPrefix(prefix, text)
                                   ? matchSearchTermsIgnoringCase(base)
                                   : matchSearchTermsIgnoringCase(text);
            EXPECT_EQ(apart, matchSearchTermsIgnoringCase(base)) << phrase << " at " << split;
        }
    }
}

// A phrase none of whose terms may start in a head of identifier bytes matches a text with such a
// head exactly when it matches the text after it; the others are told apart.
TEST_F(SearchPhraseTest, TermsThatMayStartInAnIdentifierAreToldApart) {
    const std::string_view headBytes = "@ABC-0123456789.: ";
    struct Case {
        const char* phrase;
        bool mayStart;
    };
    const Case cases[] = {
        {"valve leak | \"checked point 77\"", false}, // "C" not followed by a head byte
        {"pump seal, \"cracked weld 12\"", false},
        {"A-01.3 Will", true},
        {"b-", true},        // letter case ignored
        {"pump 7", true},    // one byte
        {"\" pump\"", true}, // a blank then anything
        {"\"c pump\"", true},
        {"\"c\"", true},
        {"cab", true}, // "C" and "A" both head bytes
        {"chip", false},
    };
    const std::string heads[] = {"A-01.3 ", "B-3.2.5: ", "C-07 ", "@-1. ", " "};
    const std::string texts[] = {"Will the pump hold?", "pump seal cracked weld 12", "",
                                 "valve leak", "Cab 7"};
    for (const Case& c : cases) {
        ASSERT_TRUE(useSearchPhrase(c.phrase));
        EXPECT_EQ(termMayStartIn(headBytes), c.mayStart) << c.phrase;
        if (c.mayStart) continue;
        for (const std::string& head : heads)
            for (const std::string& text : texts)
                EXPECT_EQ(matchSearchTermsIgnoringCase(head + text),
                          matchSearchTermsIgnoringCase(text))
                    << c.phrase << " / " << head << text;
    }
}

// A short text is read a block at a time, past its end while that stays in the text's memory
// page. Texts ending right before a page that cannot be read, of every length up to several
// blocks and with the terms at every place, are matched without a fault and as their
// upper-cased copies are; so are the same texts starting right after such a page.
TEST_F(SearchPhraseTest, TextsBesideAnUnreadablePageMatchLikeTheirCopies) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped =
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const low = static_cast<char*>(mapped);
    char* const readable = low + page;
    ASSERT_EQ(mprotect(low, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(readable + page, page, PROT_NONE), 0);
    const std::string phrases[] = {
        "valve leak | \"checked point 77\"",
        "e | k",
        "\"a long term of forty letters or so, here\" | z7",
        "\x9A\x61 | \x8A | o\x9C",
    };
    const std::string base = "a valve, a LEAK: checked point 77, e k z7 \x9A\x41 \x8A o\x8C and a "
                             "long term of forty letters or so, here it is";
    int matched = 0;
    for (const std::string& phrase : phrases) {
        ASSERT_TRUE(useSearchPhrase(phrase));
        for (size_t from = 0; from < base.size(); ++from) {
            for (size_t length = 0; from + length <= base.size() && length <= 90; ++length) {
                const std::string text = base.substr(from, length);
                TUpperText upper;
                upper.appendUpper(text);
                const bool plain = MatchSearchTerms(upper.View());
                matched += plain ? 1 : 0;
                char* const atEnd = readable + page - length;
                std::memcpy(atEnd, text.data(), length);
                EXPECT_EQ(matchSearchTermsIgnoringCase(std::string_view(atEnd, length)), plain)
                    << "phrase \"" << phrase << "\", text \"" << text << "\" at a page's end";
                std::memcpy(readable, text.data(), length);
                EXPECT_EQ(matchSearchTermsIgnoringCase(std::string_view(readable, length)), plain)
                    << "phrase \"" << phrase << "\", text \"" << text << "\" at a page's start";
            }
        }
    }
    EXPECT_GT(matched, 0);
    munmap(mapped, 3 * page);
}

// The same for every searched text of a fixture element read from its file (the texts where
// the reader keeps them, one after another, each matched where it stands), over a table of
// phrases: whole words, partial words, phrases in quotes, letter-case variants, the code
// page's letters, single letters, groups of several terms, and phrases without terms; and
// for a text edited after a match, which the next match reads as it is now.
TEST_F(SearchPhraseTest, MatchingFixtureTextsInPlaceAgreesWithTheUpperCasedCopy) {
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, fixtureElementImage(demoElementShape())).result, 0);
    std::vector<std::string_view> texts = {element->notes};
    auto addActions = [&](const TActionItemList& actions) {
        for (const auto& action : actions.items) {
            if (!action) continue;
            texts.emplace_back(action->text);
            texts.emplace_back(action->description);
        }
    };
    for (const TRiskType& group : element->riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const TItem* item = group.items.Get(i);
            if (!item) continue;
            texts.emplace_back(item->name);
            texts.emplace_back(item->notes);
            if (const TProdRisk* risk = asProdRisk(item)) {
                texts.emplace_back(risk->desc);
                texts.emplace_back(risk->refFiles);
                addActions(risk->actions);
            }
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            const TQuestion* question = group.questions.Get(q);
            if (!question) continue;
            for (const TText* text :
                 {&question->notes, &question->currentForm, &question->futureForm,
                  &question->reference, &question->refFile})
                texts.emplace_back(*text);
            addActions(question->actions);
        }
    }
    ASSERT_GT(texts.size(), 40u);
    const std::string phrases[] = {
        "notes",               // a whole word
        "otes of ite",         // a partial word
        "\"checked point 2\"", // a phrase
        "\"Has the team checked point 1?\"",
        "CHECKED poInt | what ACTION", // letter-case variants, two groups
        "description, item 3",         // either term
        "caf\xC9 CR\xC8ME",            // the code page's letters in the other case
        "e",
        "?",
        "1", // single letters
        "second line \"with a\" notes of item 4 | z",
        "what action 1 does | notes of question 2, refs question", // several terms a group
        "",
        " , ",
        "\"\"", // no terms
    };
    int matched = 0;
    for (const std::string& phrase : phrases) {
        const bool terms = useSearchPhrase(phrase);
        for (const std::string_view text : texts) {
            TUpperText upper;
            upper.appendUpper(text);
            const bool plain = terms && MatchSearchTerms(upper.View());
            EXPECT_EQ(terms && matchSearchTermsIgnoringCase(text), plain)
                << "phrase \"" << phrase << "\", text \"" << text << "\"";
            matched += plain ? 1 : 0;
        }
    }
    EXPECT_GT(matched, 0);

    TQuestion& question = *element->riskTypes[0].questions.Get(1);
    ASSERT_TRUE(question.notes.kept());
    ASSERT_TRUE(useSearchPhrase("valve leak | \"checked point 77\""));
    EXPECT_FALSE(matchSearchTermsIgnoringCase(question.notes));
    question.notes.edit() += " The valve had a small LEAK.";
    EXPECT_TRUE(matchSearchTermsIgnoringCase(question.notes));
    question.notes = "A valve";
    EXPECT_FALSE(matchSearchTermsIgnoringCase(question.notes));
}

} // namespace
} // namespace korva
