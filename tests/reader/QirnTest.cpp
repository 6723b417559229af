// The QIRN engine: phrase splitting and word lists, synonyms, candidate selection from the
// word index, the scan, and agreement with a brute-force oracle on seeded corpora.
#include "reader/Qirn.h"
#include "Corpus.h"
#include "HandbookWriter.h"
#include "platform/PlainText.h"
#include "reader/Search.h"
#include "reader/Synonyms.h"
#include "reader/Tokeniser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace reader;
using namespace reader::fixtures;

namespace {

Handbook openBook(const BookSpec& spec) {
    std::string bytes, message;
    EXPECT_TRUE(writeHandbook(spec, bytes));
    Handbook book;
    EXPECT_TRUE(book.openBytes(bytes, "t.hb4", message)) << message;
    return book;
}

BookSpec bookOf(const std::vector<std::string>& bodies) {
    BookSpec spec;
    for (size_t i = 0; i < bodies.size(); ++i)
        spec.modules.push_back(
            {"M" + std::to_string(i), 1, 0, 0, "<HTML><BODY>" + bodies[i] + "</BODY></HTML>"});
    return spec;
}

std::vector<int32_t> modulesOf(const ModuleSet& set, int32_t count) {
    std::vector<int32_t> out;
    for (int32_t m = 0; m < count; ++m)
        if (moduleInSet(set, static_cast<uint32_t>(m))) out.push_back(m);
    return out;
}

std::vector<int32_t> search(TQIRN& qirn, const Handbook& book, const std::string& text,
                            MatchCondition condition, uint8_t range = 30, bool fuzzy = false) {
    TQIRNOptions o;
    o.searchText = text;
    o.condition = condition;
    o.range = range;
    o.fuzzy = fuzzy;
    o.resultSet.assign(book.moduleSetSize(), 0xFF);
    qirn.Search(o, book);
    const auto found = modulesOf(o.resultSet, book.moduleCount());
    EXPECT_EQ(static_cast<size_t>(o.modulesFound), found.size());
    return found;
}

std::vector<std::string> listWords(const WordList& list) {
    std::vector<std::string> out;
    for (const WordNode& n : list)
        out.push_back(n.word + (n.kind == WordNode::PhraseWord ? "/1" : ""));
    return out;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testenv::makeScratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(Qirn, SplitsPhrases) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V phrases;
    };
    const Case cases[] = {
        {"safety, fire door", V{"safety", "fire door"}},
        {"safety fire door", V{"safety", "fire", "door"}},
        {"\"fire door\" exit", V{"fire door", "exit"}},
        {"a,,b", V{"a", "b"}},
        {"a, b,", V{"a", "b"}},
        {"\"fire door", V{"fire door"}},
        {"  \"a b\",\"c\"  ", V{"a b", "c"}},
        {"   ", V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitPhrases(c.text), c.phrases) << c.text;
    std::string fifteen, sixteen;
    for (int i = 0; i < 16; ++i) (i < 15 ? fifteen : sixteen) += "w,";
    sixteen = fifteen + "w";
    EXPECT_EQ(SplitPhrases(fifteen).size(), 15u);
    EXPECT_EQ(SplitPhrases(sixteen).size(), 16u);
}

TEST(Qirn, BuildsWordListsAtTheHead) {
    TQIRN qirn;
    TQIRNOptions o;
    o.searchText = "fire-door rules, exit, ---";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(o.phraseCount, 3);
    EXPECT_EQ(listWords(o.phrases[0]),
              (std::vector<std::string>{"RULES/1", "DOOR/1", "FIRE/1", "FIRE DOOR RULES"}));
    EXPECT_EQ(listWords(o.phrases[1]), (std::vector<std::string>{"EXIT"}));
    EXPECT_EQ(listWords(o.phrases[2]), (std::vector<std::string>{"---"})); // no word: kept as typed
    // Eleven words keep the first ten; sixteen phrases keep the first fifteen.
    o.searchText = "\"a b c d e f g h i j k\"";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(o.phrases[0].back().word, "A B C D E F G H I J");
    o.searchText = "a b c d e f g h i j k l m n o p";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(o.phraseCount, 15);
}

TEST(Qirn, SynonymsFileRoundTripAndRings) {
    std::string bytes, error;
    ASSERT_TRUE(
        writeSynonymsFile({{"fire", "blaze", "flame"}, {"fire", "burn"}}, 0x1234567, bytes, &error))
        << error;
    // The words are stored scrambled.
    EXPECT_EQ(bytes.find("BLAZE"), std::string::npos);
    SynonymsFile syn;
    ASSERT_TRUE(syn.load(bytes));
    EXPECT_EQ(syn.recordCount(), 5);
    const int32_t fire = syn.find("FIRE");
    ASSERT_GT(fire, 0);
    EXPECT_EQ(syn.word(fire), "FIRE");
    EXPECT_EQ(syn.find("WATER"), -1);
    EXPECT_EQ(syn.ringWords(fire),
              (std::vector<std::string>{"BLAZE", "FLAME", "FIRE", "BURN", "FIRE"}));
    // From another member, the ring runs round to it.
    EXPECT_EQ(syn.ringWords(syn.find("FLAME")),
              (std::vector<std::string>{"FIRE", "BLAZE", "FLAME"}));

    // A damaged ring that never returns to its start ends after as many steps as records.
    std::string loop = bytes;
    const int32_t blaze = syn.find("BLAZE");
    const size_t at = static_cast<size_t>(blaze) * kSynonymRecordSize + 22;
    loop[at] = static_cast<char>(blaze); // BLAZE links to itself
    loop[at + 1] = 0;
    SynonymsFile bad;
    ASSERT_TRUE(bad.load(loop));
    EXPECT_LE(bad.ringWords(fire).size(), 5u + 2u);
    // Links out of range stop the walk.
    std::string wild = bytes;
    wild[static_cast<size_t>(fire) * kSynonymRecordSize + 22] = static_cast<char>(0xFF);
    wild[static_cast<size_t>(fire) * kSynonymRecordSize + 23] = static_cast<char>(0xFF);
    ASSERT_TRUE(bad.load(wild));
    EXPECT_EQ(bad.ringWords(fire), (std::vector<std::string>{"BURN", "FIRE"}));
    EXPECT_FALSE(bad.load("short"));
}

TEST(Qirn, FuzzyLogicAddsSynonymsToSingleWords) {
    std::string bytes;
    ASSERT_TRUE(writeSynonymsFile({{"fire", "blaze", "flame"}}, 77, bytes));
    TQIRN qirn;
    std::vector<std::string> messages;
    qirn.onMessage = [&](const std::string& m) { messages.push_back(m); };
    qirn.SynonymsFile = writeTemp("syn.dat", bytes);
    TQIRNOptions o;
    o.fuzzy = true;
    o.searchText = "fire, fire door";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(listWords(o.phrases[0]),
              (std::vector<std::string>{"FIRE", "FLAME", "BLAZE", "FIRE"}));
    // Two words and the text, no synonyms; its word FIRE being another phrase changes nothing.
    EXPECT_EQ(o.phrases[1].size(), 3u);
    // A synonym that is itself a phrase of the search drops the synonyms.
    o.searchText = "fire, blaze";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(listWords(o.phrases[0]), (std::vector<std::string>{"FIRE"}));

    const Handbook book = openBook(bookOf({"A BLAZE", "A FIRE", "A FLAME", "A SMOKE"}));
    EXPECT_EQ(search(qirn, book, "fire", MatchCondition::WholeWords, 30, true),
              (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(messages.empty());
    qirn.SynonymsFile = "/nonexistent/syn.dat";
    EXPECT_EQ(search(qirn, book, "fire", MatchCondition::WholeWords, 30, true),
              (std::vector<int32_t>{1}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to find synonyms file!  [/nonexistent/syn.dat]");
}

TEST(Qirn, SelectsCandidatesFromTheIndex) {
    const Handbook book =
        openBook(bookOf({"SAFE", "SAFETY FIRE", "SAFEGUARD DOOR", "FIRE DOOR", "ZULU"}));
    TQIRN qirn;
    using M = MatchCondition;
    using V = std::vector<int32_t>;
    EXPECT_EQ(search(qirn, book, "saf", M::PartialFromLeft), (V{0, 1, 2}));
    EXPECT_EQ(search(qirn, book, "saf", M::WholeWords), V{});
    EXPECT_EQ(search(qirn, book, "fety", M::AnySubstring), (V{1}));
    EXPECT_EQ(search(qirn, book, "\"fire door\"", M::WholeWords), (V{3}));
    EXPECT_EQ(search(qirn, book, "fire, missing", M::WholeWords), V{});
    EXPECT_EQ(search(qirn, book, "zulu", M::WholeWords), (V{4})); // the index's last word
    EXPECT_EQ(search(qirn, book, "zulu", M::PartialFromLeft), (V{4}));
    EXPECT_EQ(search(qirn, book, "zulu", M::AnySubstring), (V{4}));
    EXPECT_EQ(search(qirn, book, "safe door", M::PartialFromLeft), (V{2}));

    // Candidates only: a multi-word phrase needs all its words in the module's index.
    TQIRNOptions o;
    o.searchText = "\"fire door\"";
    o.condition = M::WholeWords;
    o.resultSet.assign(1, 0xFF);
    qirn.BuildPhraseLists(o);
    ASSERT_TRUE(qirn.FindCandidateModules(o, book));
    EXPECT_EQ(modulesOf(o.resultSet, 5), (V{3}));

    // Scope: only modules of the result set on entry are searched.
    o.searchText = "fire";
    o.resultSet.assign(1, 0);
    addModule(o.resultSet, 3);
    qirn.Search(o, book);
    EXPECT_EQ(modulesOf(o.resultSet, 5), (V{3}));
    EXPECT_EQ(o.searchCounter, 1);
}

TEST(Qirn, SubstringsBeyondTheIndexFieldOfALongWordAreFound) {
    // The index holds the first 26 letters of a longer word; what follows them is found by
    // the matcher all the same.
    const Handbook book = openBook(bookOf({"OVERBULJONGTERNINGPAKKMESTERASSISTENT", "TENT"}));
    TQIRN qirn;
    using V = std::vector<int32_t>;
    EXPECT_EQ(search(qirn, book, "assist", MatchCondition::AnySubstring), (V{0}));
    EXPECT_EQ(search(qirn, book, "tent", MatchCondition::AnySubstring), (V{0, 1}));
    EXPECT_EQ(
        search(qirn, book, "overbuljongterningpakkmesterassistent", MatchCondition::AnySubstring),
        (V{0}));
    EXPECT_EQ(
        search(qirn, book, "overbuljongterningpakkmesterassistent", MatchCondition::WholeWords),
        (V{0}));
    EXPECT_EQ(search(qirn, book, "zzz", MatchCondition::AnySubstring), V{});
    // The index field's 26 letters of the long word, searched with a warm engine as well: a
    // whole word of that length is not the longer word, a partial word of it is its start.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(search(qirn, book, "overbuljongterningpakkmest", MatchCondition::WholeWords),
                  V{});
        EXPECT_EQ(search(qirn, book, "overbuljongterningpakkmest", MatchCondition::PartialFromLeft),
                  (V{0}));
        EXPECT_EQ(search(qirn, book, "overbuljongterningpakkmesterassistentx",
                         MatchCondition::PartialFromLeft),
                  V{});
    }
}

namespace {

// The book's bytes with module `module` added to (or taken from) the module set of the index
// entry of `word`, as a book made by another tool may have it.
void setIndexBit(std::string& bytes, std::string_view word, uint32_t module, bool on) {
    Handbook book;
    std::string message;
    ASSERT_TRUE(book.openBytes(bytes, "t.hb4", message)) << message;
    const uint32_t k = lowerBoundIndex(book, word);
    ASSERT_EQ(book.indexWord(k), word);
    const size_t entrySize = format::kIndexWordSize + book.moduleSetSize();
    const size_t at = static_cast<size_t>(book.header().wordIndexPos) + 2 + k * entrySize +
                      format::kIndexWordSize + module / 8;
    const auto bit = static_cast<uint8_t>(0x80u >> (module % 8));
    const auto old = static_cast<uint8_t>(bytes[at]);
    bytes[at] = static_cast<char>(on ? old | bit : old & ~bit);
}

} // namespace

TEST(Qirn, AnIndexThatClaimsWordsAModuleLacksIsConfirmedByTheText) {
    // An index entry that holds a module without the word: the module is searched, not
    // taken from the index, on the first search and on later ones alike.
    struct Case {
        const char* what;
        bool dropDoor;              // module 1 also taken from DOOR's entry
        std::vector<int32_t> doors; // what a search of "door" finds
    };
    using V = std::vector<int32_t>;
    const Case cases[] = {
        {"one entry too many", false, {0, 1}},
        {"as many entries as words, but the wrong ones", true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes, message;
        ASSERT_TRUE(writeHandbook(bookOf({"FIRE DOOR", "DOOR", "FIREMAN"}), bytes));
        setIndexBit(bytes, "FIRE", 1, true);
        if (c.dropDoor) setIndexBit(bytes, "DOOR", 1, false);
        Handbook book;
        ASSERT_TRUE(book.openBytes(bytes, "t.hb4", message)) << message;
        TQIRN qirn;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(search(qirn, book, "fire", MatchCondition::WholeWords), (V{0}));
            EXPECT_EQ(search(qirn, book, "fire", MatchCondition::PartialFromLeft), (V{0, 2}));
            EXPECT_EQ(search(qirn, book, "door", MatchCondition::WholeWords), c.doors);
        }
    }
}

TEST(Qirn, RangeAndBooksWithoutIndexOrBody) {
    std::string far = "FIRE";
    for (int i = 0; i < 40; ++i) far += " W";
    far += " DOOR";
    BookSpec spec = bookOf({far, "FIRE W DOOR", "X"});
    spec.modules[2].html = "<HTML>FIRE DOOR</HTML>"; // no BODY: never found
    const Handbook book = openBook(spec);
    TQIRN qirn;
    using V = std::vector<int32_t>;
    EXPECT_EQ(search(qirn, book, "fire door", MatchCondition::WholeWords, 30), (V{1}));
    EXPECT_EQ(search(qirn, book, "fire door", MatchCondition::WholeWords, 40), (V{0, 1}));
    EXPECT_EQ(search(qirn, book, "fire", MatchCondition::WholeWords), (V{0, 1}));
    // Three phrases with range 0 are searched with range 1.
    const Handbook three = openBook(bookOf({"A B C", "A X B C", "A X X B C"}));
    EXPECT_EQ(search(qirn, three, "a b c", MatchCondition::WholeWords, 0), (V{0}));

    spec.withIndex = false;
    const Handbook noIndex = openBook(spec);
    TQIRNOptions o;
    o.searchText = "fire";
    o.resultSet.assign(1, 0xFF);
    EXPECT_FALSE(qirn.Search(o, noIndex));
    EXPECT_TRUE(qirn.noIndex());
    EXPECT_EQ(o.modulesFound, 0);
    EXPECT_EQ(o.resultSet, ModuleSet(1, 0));
}

TEST(Qirn, SubstringLookupsStopAt256) {
    const Handbook book = openBook(bookOf({"W1 X"}));
    TQIRN qirn;
    std::vector<std::string> messages;
    qirn.onMessage = [&](const std::string& m) { messages.push_back(m); };
    std::string big;
    for (int p = 0; p < 15; ++p) {
        if (p) big += ", ";
        for (int w = 0; w < 10; ++w) big += "A" + std::to_string(p * 10 + w) + " ";
    }
    TQIRNOptions o;
    o.searchText = big; // 150 words in 15 phrases: under 256
    o.condition = MatchCondition::AnySubstring;
    o.resultSet.assign(1, 0xFF);
    qirn.Search(o, book);
    EXPECT_TRUE(messages.empty());
    // Synonyms can push a search past 256 look-ups: build the lists by hand.
    TQIRNOptions many;
    many.condition = MatchCondition::AnySubstring;
    many.resultSet.assign(1, 0xFF);
    for (int p = 0; p < 2; ++p)
        for (int w = 0; w < 200; ++w)
            many.phrases[static_cast<size_t>(p)].push_back({"W1", WordNode::PhraseOrSynonym});
    ASSERT_TRUE(qirn.FindCandidateModules(many, book));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Total search words exceeded 256!");
    EXPECT_EQ(modulesOf(many.resultSet, 1), (std::vector<int32_t>{0}));
}

namespace {

class Panel : public ScanProgress {
public:
    void show(int32_t total) override { log += "show " + std::to_string(total) + ";"; }
    void setPosition(int32_t p) override { log += std::to_string(p) + ";"; }
    void finish(int32_t total) override { log += "finish " + std::to_string(total) + ";"; }
    std::string log;
};

} // namespace

TEST(Qirn, ProgressPanelOnlyForLongScans) {
    std::vector<std::string> bodies(8, "FIRE");
    const Handbook book = openBook(bookOf(bodies));
    Panel panel;
    TQIRN qirn;
    qirn.progress = &panel;
    int64_t clock = 0;
    qirn.nowMs = [&] { return clock; };
    search(qirn, book, "fire", MatchCondition::WholeWords);
    EXPECT_EQ(panel.log, ""); // within 600 ms: never shown
    // Every reading of the clock moves it by 300 ms.
    qirn.nowMs = [&] { return clock += 300; };
    search(qirn, book, "fire", MatchCondition::WholeWords);
    EXPECT_NE(panel.log.find("show 8;"), std::string::npos);
    EXPECT_NE(panel.log.find("finish 8;"), std::string::npos);
}

// Every word the matcher can find in a module is in the index with that module's bit.
TEST(QirnCorpus, IndexHoldsEveryWordOfEveryModule) {
    const Corpus corpus = makeSyntheticCorpus({.seed = 7, .modules = 60, .vocabulary = 800});
    const Handbook book = openBook(corpus.book);
    std::string text;
    std::vector<int32_t> starts;
    for (uint32_t m = 0; m < book.moduleCount(); ++m) {
        tokeniseHtml(platform::toAsciiUpper(book.moduleText(m)), text, starts);
        for (int32_t s : starts) {
            size_t e = static_cast<size_t>(s);
            while (e < text.size() && isWordChar(text[e])) ++e;
            std::string word = text.substr(static_cast<size_t>(s), e - static_cast<size_t>(s));
            if (word.size() > format::kIndexWordSize) word.resize(format::kIndexWordSize);
            const uint32_t k = lowerBoundIndex(book, word);
            ASSERT_LT(k, book.indexEntryCount()) << word;
            ASSERT_EQ(book.indexWord(k), word);
            const std::string_view set = book.indexSet(k);
            ASSERT_TRUE(static_cast<uint8_t>(set[m / 8]) & (0x80u >> (m % 8)))
                << word << " in " << m;
        }
    }
}

namespace {

// Runs seeded queries (some with fuzzy logic, some in a narrower scope) through the engine and
// the oracle and compares their result sets.
void expectOracleAgreement(int32_t modules, int32_t vocabulary, uint32_t seed) {
    const Corpus corpus =
        makeSyntheticCorpus({.seed = seed, .modules = modules, .vocabulary = vocabulary});
    const Handbook book = openBook(corpus.book);
    std::string synonyms;
    ASSERT_TRUE(writeSynonymsFile(corpus.synonymRings, seed, synonyms));
    TQIRN qirn;
    qirn.SynonymsFile = writeTemp("corpus.syn", synonyms);
    const Oracle oracle(book);
    int32_t nonEmpty = 0;
    for (const Query& q : makeQueries(corpus, seed * 31, 1000, true)) {
        TQIRNOptions o;
        o.searchText = q.text;
        o.condition = q.condition;
        o.range = q.range;
        o.fuzzy = q.fuzzy;
        const ModuleSet scope = queryScope(q, book.moduleCount());
        o.resultSet = scope;
        qirn.Search(o, book);
        const ModuleSet expected = oracle.search(o, scope);
        ASSERT_EQ(modulesOf(o.resultSet, book.moduleCount()),
                  modulesOf(expected, book.moduleCount()))
            << formatQuery(q);
        if (o.modulesFound) ++nonEmpty;
    }
    // The queries must exercise the engine, not only find nothing.
    EXPECT_GT(nonEmpty, 300);
    // Queries drawn from the book's text by its word frequencies: phrases that occur, and two
    // words standing near each other, mostly common ones.
    for (const RealisticQuery& rq : makeRealisticQueries(book, seed, 400)) {
        TQIRNOptions o;
        o.searchText = rq.query.text;
        o.condition = rq.query.condition;
        o.range = rq.query.range;
        const ModuleSet scope = queryScope(rq.query, book.moduleCount());
        o.resultSet = scope;
        qirn.Search(o, book);
        ASSERT_EQ(modulesOf(o.resultSet, book.moduleCount()),
                  modulesOf(oracle.search(o, scope), book.moduleCount()))
            << formatQuery(rq.query);
    }
}

} // namespace

TEST(QirnCorpus, AgreesWithTheOracleOnASmallBook) {
    expectOracleAgreement(50, 600, 11);
}

TEST(QirnCorpus, AgreesWithTheOracleOnALargerBook) {
    expectOracleAgreement(200, 2000, 12);
}

TEST(Qirn, TextsKeptBetweenSearchesBelongToTheirBook) {
    TQIRN qirn;
    const Handbook a = openBook(bookOf({"FIRE", "DOOR"}));
    EXPECT_EQ(search(qirn, a, "fire", MatchCondition::WholeWords), (std::vector<int32_t>{0}));
    EXPECT_EQ(search(qirn, a, "fire", MatchCondition::WholeWords), (std::vector<int32_t>{0}));
    const Handbook b = openBook(bookOf({"DOOR", "FIRE"}));
    EXPECT_EQ(search(qirn, b, "fire", MatchCondition::WholeWords), (std::vector<int32_t>{1}));
    EXPECT_EQ(search(qirn, a, "door", MatchCondition::WholeWords), (std::vector<int32_t>{1}));
}
