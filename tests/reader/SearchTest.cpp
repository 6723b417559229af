// The module matcher: plain text from HTML with word positions, phrase hits with the
// boundaries of each matching condition, and proximity ranges.
#include "reader/Search.h"
#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/Tokeniser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using namespace reader;

namespace {

// Checks the module matcher, which searches a module in stages that build on each other. Preparing
// turns HTML into plain text with the offsets of its word starts, the byte 0xF4 standing where a
// parting tag was; FindPhraseWords then records hits, and FindRanges joins those hits into windows
// that hold every phrase. The matcher can also work from the words in letter order, made by
// sortWords and handed over with usePrepared. The later tests run both ways over the same text and
// demand equal answers, first on chosen phrases and then on random ones.
const std::string F4(1, static_cast<char>(0xF4));

// Copies the offsets into a vector, so that they can be compared with a literal list and outlive
// the next preparation.
std::vector<int32_t> starts(const TSearch& s) {
    return std::vector<int32_t>(s.wordStarts().begin(), s.wordStarts().end());
}

// Gives each phrase a list of its own with a single node, so its position decides its bit in the
// hits: 1 for the first, 2 for the second.
TQIRNOptions optionsFor(std::vector<std::string> phrases, MatchCondition condition) {
    TQIRNOptions o;
    o.condition = condition;
    o.phraseCount = static_cast<uint8_t>(phrases.size());
    for (size_t p = 0; p < phrases.size(); ++p)
        o.phrases[p].push_back({phrases[p], WordNode::PhraseOrSynonym});
    return o;
}

} // namespace

TEST(Matcher, PreparesText) {
    struct Case {
        std::string html;
        std::string text;
        std::vector<int32_t> words;
    };
    // Offsets count bytes of the prepared text. BODY and P leave one mark each, so FIRE starts at
    // 2, and with BR between the words DOOR starts at 2 + 4 + 1 = 7. Tags such as B, SUP, BIG and
    // FONT leave nothing and join their neighbours; ABBR parts them although it begins like B. An
    // entity is dropped up to its semicolon, which stays; without one the skip ends after ten
    // characters, so "&ABCDEFGHI" goes and "JKL" remains. Without BODY there is no text at all.
    const Case cases[] = {
        {"<BODY><P>FIRE<B>DOOR</B>", F4 + F4 + "FIREDOOR", {2}},
        {"<BODY><P>FIRE<BR>DOOR", F4 + F4 + "FIRE" + F4 + "DOOR", {2, 7}},
        {"<BODY>A<SUP>1</SUP>B<BIG>C</BIG><TABLE>D", F4 + "A1BC" + F4 + "D", {1, 6}},
        {"<BODY>A   \r\nB", F4 + "A B", {1, 3}},
        {"<BODY>A <B> B", F4 + "A B", {1, 3}}, // one blank, as the highlighter sees it
        {"<BODY>R&AMP;D", F4 + "R;D", {1, 3}},
        {"<BODY>X&ABCDEFGHIJKL", F4 + "XJKL", {1}},
        {"<BODY>A<!-- B -->C", F4 + "AC", {1}},
        {"<BODY>A<!-- never closed", F4 + "A", {1}},
        {"<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY BGCOLOR=X>W</BODY>", F4 + "W" + F4, {1}},
        {"<BODY>A<BR", F4 + "A" + F4, {1}},
        {"<BODY>A</FONT>B<ABBR>C", F4 + "AB" + F4 + "C", {1, 4}},
        {"<HTML>NO BODY HERE", "", {}},
        {"<BODY>", F4, {}},
        {"<BODY>\xE9T\xE9", F4 + "\xE9T\xE9", {2}}, // code-page bytes separate words
    };
    // One matcher serves all the cases, so text and word starts of the case before must be gone
    // after each PrepareText.
    TSearch s;
    for (const Case& c : cases) {
        s.PrepareText(c.html);
        EXPECT_EQ(s.prepared(), c.text) << c.html;
        EXPECT_EQ(starts(s), c.words) << c.html;
    }
}

TEST(Matcher, BoundariesPerCondition) {
    struct Case {
        const char* body;
        const char* phrase;
        MatchCondition condition;
        int hits;
    };
    using M = MatchCondition;
    // WholeWords needs a boundary on both sides, PartialFromLeft only on the left, AnySubstring
    // none. Digits belong to words, which is why "1" is not found in "X1 1X". The blank in a
    // phrase matches a blank only, so the comma in "FIRE, DOOR" prevents the hit.
    const Case cases[] = {
        {"DOORS AND DOOR", "DOOR", M::WholeWords, 1},
        {"DOORS AND DOOR", "DOOR", M::PartialFromLeft, 2},
        {"INDOOR", "DOOR", M::PartialFromLeft, 0},
        {"DOOR", "OOR", M::AnySubstring, 1},
        {"DOOR", "OOR", M::PartialFromLeft, 0},
        {"FIRE DOOR", "FIRE DOOR", M::WholeWords, 1},
        {"FIRE, DOOR", "FIRE DOOR", M::WholeWords, 0},
        {"FIRE DOORS", "FIRE DOOR", M::PartialFromLeft, 1},
        {"AAAA", "AA", M::AnySubstring, 3}, // overlapping occurrences all count
        {"X1 1X", "1", M::WholeWords, 0},
        {"END", "END", M::WholeWords, 1}, // at the end of the text
    };
    TSearch s;
    for (const Case& c : cases) {
        s.PrepareText(std::string("<BODY>") + c.body);
        const TQIRNOptions o = optionsFor({c.phrase}, c.condition);
        EXPECT_EQ(s.FindPhraseWords(o), c.hits > 0) << c.body << " / " << c.phrase;
        EXPECT_EQ(static_cast<int>(s.hits().size()), c.hits) << c.body << " / " << c.phrase;
    }
}

TEST(Matcher, HitsCarryWordIndexPhraseBitAndSynonymFlag) {
    TSearch s;
    s.PrepareText("<BODY>ALPHA BLAZE FIRE<P>ALPHA");
    // The options are made for one phrase and phraseCount stays 1, yet hits of the second list are
    // expected below: FindPhraseWords goes by the filled lists, not by the count.
    TQIRNOptions o = optionsFor({"ALPHA"}, MatchCondition::WholeWords);
    // A phrase with a synonym: the list's head is the word itself.
    o.phrases[1] = {{"FIRE", WordNode::PhraseOrSynonym},
                    {"BLAZE", WordNode::PhraseOrSynonym},
                    {"FIRE", WordNode::PhraseOrSynonym}};
    ASSERT_TRUE(s.FindPhraseWords(o));
    // FIRE is in its list twice (the ring ends with the start word), so it hits twice.
    ASSERT_EQ(s.hits().size(), 5u);
    // Hits come in text order, not phrase by phrase: ALPHA, BLAZE, FIRE twice, ALPHA. The words
    // have indexes 0 to 3, and the P tag does not restart the count.
    EXPECT_EQ(s.hits()[0].phraseBit, 1);
    EXPECT_EQ(s.hits()[0].wordIndex, 0);
    EXPECT_EQ(s.hits()[1].phraseBit, 2);
    EXPECT_EQ(s.hits()[1].synonym, 1); // BLAZE
    EXPECT_EQ(s.hits()[1].wordIndex, 1);
    EXPECT_EQ(s.hits()[2].synonym, 0); // FIRE
    EXPECT_EQ(s.hits()[3].synonym, 0);
    EXPECT_EQ(s.hits()[4].wordIndex, 3);
    EXPECT_TRUE(s.unplacedWords().empty());
}

TEST(Matcher, MultiWordPhraseSearchesItsTextNotItsWords) {
    TSearch s;
    s.PrepareText("<BODY>DOOR FIRE AND FIRE DOOR");
    TQIRNOptions o;
    o.condition = MatchCondition::WholeWords;
    o.phraseCount = 1;
    // PhraseWord nodes carry the single words of the phrase and are passed over. Were they
    // searched too, DOOR and FIRE would add four hits to the one at word 3.
    o.phrases[0] = {{"DOOR", WordNode::PhraseWord},
                    {"FIRE", WordNode::PhraseWord},
                    {"FIRE DOOR", WordNode::PhraseOrSynonym}};
    ASSERT_TRUE(s.FindPhraseWords(o));
    ASSERT_EQ(s.hits().size(), 1u);
    EXPECT_EQ(s.hits()[0].wordIndex, 3);
    // A list of single words only is not searched, and ends the phrase walk.
    o.phrases[0] = {{"DOOR", WordNode::PhraseWord}};
    EXPECT_FALSE(s.FindPhraseWords(o));
}

TEST(Matcher, RangesCountWordsBetweenHits) {
    // Words at indexes 10 and 42: 42 - 10 = 32 needs range 31.
    std::string body = "<BODY>";
    // Puts FIRE at word 10 and DOOR at word 42, with fillers that match neither phrase.
    for (int i = 0; i < 50; ++i) body += i == 10 ? "FIRE " : i == 42 ? "DOOR " : "W ";
    TSearch s;
    s.PrepareText(body);
    const TQIRNOptions o = optionsFor({"FIRE", "DOOR"}, MatchCondition::WholeWords);
    ASSERT_TRUE(s.FindPhraseWords(o));
    EXPECT_FALSE(s.FindRanges(2, 30));
    EXPECT_TRUE(s.ranges().empty());
    // FindRanges can be called again on the same hits with another range; the failed call before
    // has left no window behind.
    EXPECT_TRUE(s.FindRanges(2, 31));
    ASSERT_EQ(s.ranges().size(), 1u);
    // The window runs from the first byte of its first hit to the end of its last one, and both
    // hits are marked as lying in a range.
    EXPECT_EQ(s.ranges()[0].start, s.hits()[0].start);
    EXPECT_EQ(s.ranges()[0].end, s.hits()[1].end);
    EXPECT_EQ(s.hits()[0].inRange, 1);
    EXPECT_EQ(s.hits()[1].inRange, 1);
    // Fewer hits than phrases: no range.
    EXPECT_FALSE(s.FindRanges(3, 255));
}

TEST(Matcher, OverlappingWindowsAreEachRecorded) {
    TSearch s;
    s.PrepareText("<BODY>A B A B");
    const TQIRNOptions o = optionsFor({"A", "B"}, MatchCondition::WholeWords);
    ASSERT_TRUE(s.FindPhraseWords(o));
    // Range 0 allows no word between the hits. The windows are words 0-1, 1-2 and 2-3; the middle
    // one is B before A, so the order of the phrases does not matter.
    ASSERT_TRUE(s.FindRanges(2, 0));
    EXPECT_EQ(s.ranges().size(), 3u);
    s.Clear();
    EXPECT_TRUE(s.prepared().empty());
    EXPECT_TRUE(s.hits().empty());
}

TEST(Matcher, PreparingAStoredTextUpperCasesItOnTheWay) {
    const std::string html = "<body>Fire<b>door</b> r&amp;d \xe9t\xe9 <!-- x --> end";
    TSearch a, b;
    // PrepareText expects upper-case HTML, so the text is converted first; prepareUpperCased must
    // reach the same result from mixed case, small-letter tags and entities included. The
    // conversion is for ASCII letters, so the byte 0xE9 stays as it is.
    a.PrepareText(platform::toAsciiUpper(html));
    b.prepareUpperCased(html);
    EXPECT_EQ(a.prepared(), b.prepared());
    EXPECT_EQ(starts(a), starts(b));
}

TEST(Matcher, WordsInLetterOrderFindWhatThePassOverTheTextFinds) {
    using M = MatchCondition;
    // Words that share their first eight letters, words that are prefixes of others, digits,
    // phrases across blanks, tags and punctuation, hits at the end of the text.
    const std::string body =
        "<BODY>Fire door FIREDOOR fire-door FIRE  DOOR fire<br>door firearm FIRES "
        "interoperability INTEROPERABLE interop 9.6 96 2nd 2 FIRE DOORS fire door";
    struct Case {
        std::vector<std::string> words; // one phrase with these alternatives
        M condition;
    };
    const Case cases[] = {
        {{"FIRE"}, M::PartialFromLeft},
        {{"FIRE"}, M::WholeWords},
        {{"FIRE DOOR"}, M::PartialFromLeft},
        {{"FIRE DOOR"}, M::WholeWords},
        {{"INTEROPERAB"}, M::PartialFromLeft},
        {{"INTEROPERABILITY"}, M::WholeWords},
        {{"INTEROP"}, M::WholeWords},
        {{"2"}, M::PartialFromLeft},
        {{"9 6"}, M::WholeWords},
        {{"DOOR", "FIRES"}, M::WholeWords},
        {{"FIRE-DOOR"}, M::PartialFromLeft},
        {{"NOTHERE"}, M::PartialFromLeft},
        {{"DOOR"}, M::PartialFromLeft},
    };
    for (const Case& c : cases) {
        TQIRNOptions o;
        o.condition = c.condition;
        o.phraseCount = 1;
        // The words become alternatives of one phrase, hence one phrase bit for all of them.
        for (const std::string& w : c.words) o.phrases[0].push_back({w, WordNode::PhraseOrSynonym});
        TSearch pass, sorted;
        pass.prepareUpperCased(body);
        // The text is copied out of the first matcher, so the second one works on storage of its
        // own.
        const std::string text(pass.prepared());
        const std::vector<int32_t> words = starts(pass);
        const WordOrder order = sortWords(text, words);
        // This has to stop the test: with an empty order the second matcher would pass over the
        // text as well, and the comparison would prove nothing.
        ASSERT_EQ(order.ordinals.size(), words.size());
        sorted.usePrepared(text, words, &order);
        const bool found = pass.FindPhraseWords(o);
        EXPECT_EQ(sorted.FindPhraseWords(o), found) << c.words[0];
        ASSERT_EQ(sorted.hits().size(), pass.hits().size()) << c.words[0];
        for (size_t i = 0; i < pass.hits().size(); ++i) {
            const SearchHit& a = pass.hits()[i];
            const SearchHit& b = sorted.hits()[i];
            EXPECT_EQ(std::tie(a.start, a.end, a.wordIndex, a.phraseBit, a.synonym),
                      std::tie(b.start, b.end, b.wordIndex, b.phraseBit, b.synonym))
                << c.words[0] << " hit " << i;
        }
        // A scan of one phrase stops at its first hit with the same answer.
        EXPECT_EQ(sorted.scanPhraseWords(o), found) << c.words[0];
        EXPECT_LE(sorted.hits().size(), 1u);
    }
    // Word starts that are not those of the text's runs of letters and digits give no order,
    // and the matcher then passes over the text.
    using V = std::vector<int32_t>;
    // The first list leaves out CD at offset 4, the second points at the blank at offset 3. A word
    // at offset 0 gets no order either.
    EXPECT_TRUE(sortWords(F4 + "AB CD", V{1}).empty());
    EXPECT_TRUE(sortWords(F4 + "AB CD", V{1, 3}).empty());
    EXPECT_TRUE(sortWords("AB", V{0}).empty());
    // AA, the word with ordinal 1, comes first; the two equal words BB keep their text order, 0
    // before 2.
    EXPECT_EQ(sortWords(F4 + "BB AA BB", V{1, 4, 7}).ordinals, (V{1, 0, 2}));
}

TEST(Matcher, AScanOfSeveralPhrasesStopsAtAPhraseWithoutHits) {
    TSearch s;
    s.PrepareText("<BODY>A B C");
    const TQIRNOptions o = optionsFor({"A", "Z", "B"}, MatchCondition::WholeWords);
    // The two calls answer different questions: the scan is true when no phrase lacks a hit,
    // FindPhraseWords when there is any hit at all.
    EXPECT_FALSE(s.scanPhraseWords(o));
    EXPECT_TRUE(s.FindPhraseWords(o)); // hits of A and B, no range can hold Z
    EXPECT_FALSE(s.FindRanges(3, 30));
}

TEST(Matcher, AScanAnswersAsThePassOverTheTextOnCommonWords) {
    using M = MatchCondition;
    // The fixed seed draws the same texts and phrases on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    // Gives a number from 0 to n - 1; n must not be 0.
    auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    // A small vocabulary, so that every word is common and stands near every other: words that
    // begin other words, words sharing their first eight letters, digits; separators of every
    // kind, inline tags that join words and tags that part them.
    const std::vector<std::string> vocabulary = {"THE",
                                                 "THEN",
                                                 "THERE",
                                                 "OF",
                                                 "A",
                                                 "AN",
                                                 "AND",
                                                 "ANDS",
                                                 "DATA",
                                                 "DATABASE",
                                                 "9",
                                                 "96",
                                                 "TABLE",
                                                 "TABLES",
                                                 "ABC",
                                                 "ABCD",
                                                 "INTEROPERABLE",
                                                 "INTEROPERABILITY"};
    // The single blank is listed five times to make it the commonest separator, since phrases need
    // it to match. "<B>" leaves nothing, so "THE<B>OF" becomes the word THEOF, which is not in the
    // vocabulary.
    const std::vector<std::string> separators = {" ",  " ", " ",    " ",   " ",     "  ",
                                                 ", ", "-", "<BR>", "<B>", "</B> ", "&AMP;"};
    int32_t held = 0, notHeld = 0;
    for (int round = 0; round < 80; ++round) {
        std::string html = "<BODY>";
        // One round in four has a short text of 3 to 14 words, where phrases are often missing;
        // the others have up to 502.
        const size_t length = 3 + below(round % 4 == 0 ? 12 : 500);
        for (size_t i = 0; i < length; ++i)
            html += vocabulary[below(vocabulary.size())] + separators[below(separators.size())];
        TSearch pass, sorted;
        pass.PrepareText(html);
        const std::string text(pass.prepared());
        const std::vector<int32_t> words = starts(pass);
        const WordOrder order = sortWords(text, words);
        ASSERT_EQ(order.ordinals.size(), words.size());
        sorted.usePrepared(text, words, &order);
        // Reads the word with ordinal k from the prepared text, as words joined by a tag differ
        // from the vocabulary.
        auto wordAt = [&](size_t k) {
            const auto at = static_cast<size_t>(words[k]);
            size_t end = at;
            while (end < text.size() && isWordChar(text[end])) ++end;
            return text.substr(at, end - at);
        };
        for (int q = 0; q < 60; ++q) {
            TQIRNOptions o;
            o.condition = below(2) ? M::PartialFromLeft : M::WholeWords;
            // A quarter of the ranges are 0 to 2, where a window just fits or just fails; the rest
            // go up to 39.
            o.range = static_cast<uint8_t>(below(4) == 0 ? below(3) : below(40));
            o.phraseCount = static_cast<uint8_t>(1 + below(4));
            std::string shown;
            for (size_t p = 0; p < o.phraseCount; ++p) {
                WordList& list = o.phrases[p];
                std::string word = vocabulary[below(vocabulary.size())];
                switch (below(5)) {
                case 0: // the start of a word
                    word = word.substr(0, 1 + below(word.size()));
                    break;
                case 1: { // words that follow each other in the text, as a phrase
                    const size_t n = 2 + below(2);
                    // Joined words can leave a short text with fewer than n. The subtraction below
                    // would then wrap around or give below() a 0, so the plain vocabulary word is
                    // kept instead.
                    if (words.size() < n) break;
                    const size_t k = below(words.size() - n + 1);
                    word.clear();
                    for (size_t i = 0; i < n; ++i) {
                        // The single words go in front and the phrase itself is added last, after
                        // the switch. It is joined with blanks even if the text has another
                        // separator there, so it may well have no hit.
                        list.insert(list.begin(), {wordAt(k + i), WordNode::PhraseWord});
                        word += (i ? " " : "") + wordAt(k + i);
                    }
                    break;
                }
                case 2: // with synonyms, the word itself among them
                    // With the word added again after the switch, the list is synonym, word, word,
                    // and each occurrence of the word gives two hits.
                    list.insert(list.begin(), {word, WordNode::PhraseOrSynonym});
                    list.insert(list.begin(),
                                {vocabulary[below(vocabulary.size())], WordNode::PhraseOrSynonym});
                    break;
                case 3:
                    // No vocabulary word contains a Z, so about one phrase in twenty is sure to
                    // have no hit.
                    if (below(4) == 0) word = "ZZ";
                    break;
                default:
                    break;
                }
                list.push_back({word, WordNode::PhraseOrSynonym});
                shown += "[" + word + "]";
            }
            // Phrases on neighbouring words must be able to fit: four of them span a distance of
            // 3, which needs range 2. For one phrase the bound is -1 and has no effect.
            const int32_t range = std::max<int32_t>(o.range, o.phraseCount - 2);
            // One phrase is held as soon as it has a hit; several need a window with all of them.
            // FindRanges works on the hits just recorded, so the order of the two calls matters.
            const bool expected = pass.FindPhraseWords(o) &&
                                  (o.phraseCount <= 1 || pass.FindRanges(o.phraseCount, range));
            // Asked before the second matcher has recorded hits for these options, so the answer
            // cannot lean on them.
            ASSERT_EQ(sorted.holdsSearch(o, range), expected)
                << shown << " range " << range << " condition " << static_cast<int>(o.condition)
                << " in " << html;
            // The hits of every phrase and word, recorded: the same, in text order.
            sorted.FindPhraseWords(o);
            auto hitsOf = [](const TSearch& m) {
                std::vector<std::tuple<int32_t, int32_t, int32_t>> h;
                for (const SearchHit& hit : m.hits())
                    h.emplace_back(hit.start, hit.phraseBit, hit.end);
                return h;
            };
            const auto a = hitsOf(pass), b = hitsOf(sorted);
            // Compares starts only: hits that begin at the same byte may come in a different order
            // from the two matchers. The full comparison below therefore sorts copies first.
            auto byStart = [](const auto& x, const auto& y) {
                return std::get<0>(x) < std::get<0>(y);
            };
            ASSERT_TRUE(std::is_sorted(a.begin(), a.end(), byStart)) << shown << " in " << html;
            ASSERT_TRUE(std::is_sorted(b.begin(), b.end(), byStart)) << shown << " in " << html;
            auto sortedAll = [](auto h) {
                std::sort(h.begin(), h.end());
                return h;
            };
            ASSERT_EQ(sortedAll(a), sortedAll(b)) << shown << " in " << html;
            ++(expected ? held : notHeld);
        }
    }
    // Both answers must be common.
    EXPECT_GT(held, 1000);
    EXPECT_GT(notHeld, 1000);
}
