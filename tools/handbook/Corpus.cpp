/*
 * Generates test books and searches from a seed, and finds the right answers to those searches
 * without the word index. A synthetic corpus supplies the vocabulary for random queries, while
 * realistic queries are drawn from the tokenised text of an open book. Queries can be written as
 * text lines and read back, and their scope becomes a module set that limits the brute-force
 * search. Each generator owns its random engine and uses it in a fixed order, so one draw added,
 * removed or moved changes everything generated after it for the same seed.
 */
#include "Corpus.h"

#include "platform/PlainText.h"
#include "reader/Tokeniser.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace reader::fixtures {

namespace {

// Gives 0 to n - 1, and 0 for n = 0 without using up a draw. The plain remainder is used rather
// than a standard distribution, whose results differ between libraries, while the sequence of
// mt19937 is fixed by the standard. Low values are favoured very slightly, which does not matter
// for small n.
uint32_t below(std::mt19937& rng, uint32_t n) {
    return n == 0 ? 0 : static_cast<uint32_t>(rng() % n);
}

// Joins one to four syllables and adds a number from 0 to 99 to about one word in ten, so a word
// has at most 4 * 3 + 2 = 14 characters. It starts with a small letter in every case, which the
// capitalising step in makeSyntheticCorpus relies on.
std::string makeWord(std::mt19937& rng) {
    static const char* kSyllables[] = {"ka",  "lo", "ve",  "tra", "mi",  "son", "del",
                                       "ru",  "pe", "nor", "ax",  "qui", "bel", "or",
                                       "tem", "sa", "fi",  "go",  "ul",  "zen"};
    const uint32_t parts = 1 + below(rng, 4);
    std::string w;
    // The 20 is the number of entries in kSyllables and has to change with the table.
    for (uint32_t i = 0; i < parts; ++i) w += kSyllables[below(rng, 20)];
    if (below(rng, 10) == 0) w += std::to_string(below(rng, 100));
    return w;
}

} // namespace

Corpus makeSyntheticCorpus(const CorpusOptions& o) {
    Corpus c;
    std::mt19937 rng(o.seed);
    std::set<std::string> seen;
    // Repeated words are dropped and drawn again, so the vocabulary ends up with exactly the
    // number asked for, all distinct. The order of drawing becomes the frequency rank. The limit
    // of 20 matches the longest word writeSynonymsFile accepts, since the rings are made of these
    // words.
    while (static_cast<int32_t>(c.vocabulary.size()) < o.vocabulary) {
        std::string w = makeWord(rng);
        if (w.size() <= 20 && seen.insert(w).second) c.vocabulary.push_back(w);
    }
    std::vector<double> cdf(c.vocabulary.size());
    double sum = 0;
    // Running totals of the weights 1 / rank^exponent, left unscaled. With exponent 1 and three
    // words they are 1, 1.5 and about 1.833.
    for (size_t r = 0; r < cdf.size(); ++r) {
        sum += 1.0 / std::pow(static_cast<double>(r + 1), o.zipfExponent);
        cdf[r] = sum;
    }
    // Draws u from 0 up to the total and takes the first running total above it. In the three-word
    // example u = 1.2 selects the second word, and the first word comes up in about 55 percent of
    // draws. The result refers into the vocabulary, which must not grow while it is in use.
    auto zipf = [&]() -> const std::string& {
        const double u = (static_cast<double>(rng()) / 4294967296.0) * sum;
        const size_t r =
            static_cast<size_t>(std::upper_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
        // The minimum keeps the index valid if rounding puts u at the last total.
        return c.vocabulary[std::min(r, cdf.size() - 1)];
    };
    c.book.title = "Synthetic handbook";
    c.book.documentId = "SYN" + std::to_string(o.seed);
    for (int32_t m = 0; m < o.modules; ++m) {
        BookModule mod;
        mod.title = "Module " + std::to_string(m);
        // The first module is the only one at level 0; the rest get level 1 or 2.
        mod.level = static_cast<uint8_t>(m == 0 ? 0 : 1 + below(rng, 2));
        std::string html = "<HTML><HEAD><TITLE>" + mod.title + "</TITLE></HEAD>\r\n<BODY>";
        html += "<H1>" + mod.title + "</H1>\r\n<P>";
        // Both limits are included: 40 and 160 give 40 + below(121), so 40 to 160 words.
        const int32_t words =
            o.minWords +
            static_cast<int32_t>(below(rng, static_cast<uint32_t>(o.maxWords - o.minWords + 1)));
        for (int32_t i = 0; i < words; ++i) {
            // A copy, because the cases below change the word and the vocabulary must stay as it
            // is.
            std::string w = zipf();
            switch (below(rng, 8)) {
            case 0:
                w[0] = static_cast<char>(w[0] - 32);
                break; // capitalised
            case 1:
                w = "<B>" + w + "</B>";
                break;
            default:
                break;
            }
            html += w;
            // Seven cases in 24 put something other than a single blank between two words, so the
            // tokeniser meets punctuation, line breaks, tags, an entity, a double blank and a
            // comment. In case 2 only tags part the words.
            switch (below(rng, 24)) {
            case 0:
                html += ", ";
                break;
            case 1:
                html += ".\r\n";
                break;
            case 2:
                html += "</P><P>";
                break;
            case 3:
                html += " &amp; ";
                break;
            case 4:
                html += "  ";
                break;
            case 5:
                html += "<!-- note --> ";
                break;
            case 6:
                html += " <I>-</I> ";
                break;
            default:
                html += ' ';
                break;
            }
        }
        html += "</P></BODY></HTML>";
        mod.html = std::move(html);
        c.book.modules.push_back(std::move(mod));
    }
    // Rings among frequent-to-middling words; no word in more than one ring here.
    const size_t pool = std::min<size_t>(c.vocabulary.size(), 400);
    // Rings start nine ranks apart and take two or three words, so they cannot overlap. The bound
    // leaves room for three: with a pool of 400 the last ring starts at 396, which makes 45 rings.
    for (size_t i = 0; i + 3 <= pool; i += 9) {
        std::vector<std::string> ring;
        const size_t len = 2 + below(rng, 2);
        for (size_t k = 0; k < len; ++k) ring.push_back(c.vocabulary[i + k]);
        c.synonymRings.push_back(std::move(ring));
    }
    return c;
}

std::vector<Query> makeQueries(const Corpus& corpus, uint32_t seed, int32_t count, bool fuzzy) {
    std::mt19937 rng(seed);
    std::vector<Query> queries;
    const auto& voc = corpus.vocabulary;
    // Mostly words people would search for: frequent to rare, a few absent.
    auto pickWord = [&]() -> std::string {
        // One word in ten is absent: no syllable starts with zz, so makeWord cannot produce it.
        // Four in ten come from the 60 most frequent words and the other five from the whole
        // vocabulary.
        const uint32_t kind = below(rng, 10);
        if (kind == 0) return "zzq" + std::to_string(below(rng, 50)); // not in the book
        const uint32_t limit = kind < 5 ? std::min<uint32_t>(static_cast<uint32_t>(voc.size()), 60)
                                        : static_cast<uint32_t>(voc.size());
        return voc[below(rng, limit)];
    };
    const int32_t modules = static_cast<int32_t>(corpus.book.modules.size());
    for (int32_t n = 0; n < count; ++n) {
        Query q;
        q.condition = static_cast<MatchCondition>(below(rng, 3));
        // A quarter of the queries get a tight range of 0 to 3, where an error of one word changes
        // the result; the others get 0 to 59.
        q.range = static_cast<uint8_t>(below(rng, 4) == 0 ? below(rng, 4) : below(rng, 60));
        // With fuzzy off the second draw is skipped, so the same seed gives different queries for
        // the two settings, not the same ones with the flag cleared.
        q.fuzzy = fuzzy && below(rng, 2) == 0;
        // A quarter of the queries are limited to a stretch of modules. The last one is drawn from
        // the first onwards: with 50 modules and a first of 48 it is 48 or 49.
        if (below(rng, 4) == 0) {
            q.scopeFirst = static_cast<int32_t>(below(rng, static_cast<uint32_t>(modules)));
            q.scopeLast =
                q.scopeFirst +
                static_cast<int32_t>(below(rng, static_cast<uint32_t>(modules - q.scopeFirst)));
        }
        const uint32_t phrases = 1 + below(rng, 3);
        const bool commas = below(rng, 2) == 0;
        for (uint32_t p = 0; p < phrases; ++p) {
            std::string phrase = pickWord();
            // Keeps at least two letters and drops at least one, so a six-letter word is cut to
            // its first two to five.
            if (q.condition == MatchCondition::PartialFromLeft && phrase.size() > 3 &&
                below(rng, 2))
                phrase = phrase.substr(0, 2 + below(rng, static_cast<uint32_t>(phrase.size() - 2)));
            if (q.condition == MatchCondition::AnySubstring && phrase.size() > 3 && below(rng, 2)) {
                // Leaves at least three letters from the starting point, and the length then never
                // runs past the end. In a six-letter word the latest start is 3, with two or three
                // letters taken.
                const uint32_t from = below(rng, static_cast<uint32_t>(phrase.size() - 2));
                phrase = phrase.substr(
                    from, 2 + below(rng, static_cast<uint32_t>(phrase.size() - from - 1)));
            }
            // Two-word phrases appear only in the comma form, because between blank-separated
            // phrases the added word would look like a phrase of its own.
            if (commas && below(rng, 3) == 0) phrase += " " + pickWord();
            if (p) q.text += commas ? ", " : " ";
            q.text += phrase;
        }
        queries.push_back(std::move(q));
    }
    return queries;
}

namespace {

// Changes only A to Z and leaves other bytes alone, undoing the capitals that the texts get before
// they are tokenised.
std::string lowerAscii(std::string_view w) {
    std::string s(w);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Looks for capitals only, which is enough for words from BookWords, whose texts are put in upper
// case first.
bool hasLetter(std::string_view w) {
    return std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Every word of every module, in text order, with what follows it: enough to draw words by
// their frequency and phrases as they stand in the texts.
struct BookWords {
    struct Word {
        std::string_view text;
        int32_t module = 0;
        bool blankAfter = false; // the next word follows after exactly one blank
    };
    // Each Word is a view into one of these strings. The vector gets its full size before the
    // first view is taken, since growing it later would move the strings and could leave views
    // dangling; copying a BookWords would leave the copy's views on the old strings.
    std::vector<std::string> texts;
    std::vector<Word> words;

    explicit BookWords(const Handbook& book) {
        texts.resize(book.moduleCount());
        std::vector<int32_t> starts;
        for (uint32_t m = 0; m < book.moduleCount(); ++m) {
            tokeniseHtml(platform::toAsciiUpper(book.moduleText(m)), texts[m], starts);
            const std::string_view t = texts[m];
            for (size_t k = 0; k < starts.size(); ++k) {
                size_t end = static_cast<size_t>(starts[k]);
                while (end < t.size() && isWordChar(t[end])) ++end;
                // True when the word ends at 4, a blank stands there and the next word starts at
                // 5; a comma and a blank would put the next start at 6. The last word of a module
                // is false in every case, so a run of such words cannot cross into the next
                // module.
                const bool blank = k + 1 < starts.size() && end < t.size() && t[end] == ' ' &&
                                   static_cast<size_t>(starts[k + 1]) == end + 1;
                words.push_back(
                    {t.substr(static_cast<size_t>(starts[k]), end - static_cast<size_t>(starts[k])),
                     static_cast<int32_t>(m), blank});
            }
        }
    }
};

// Numbers and words of one or two letters are left out as poor search words.
bool searchable(std::string_view w) {
    return w.size() >= 3 && w.size() <= 20 && hasLetter(w);
}

} // namespace

const char* queryKindName(QueryKind kind) {
    switch (kind) {
    case QueryKind::Word:
        return "word";
    case QueryKind::PartialWord:
        return "partial";
    case QueryKind::Phrase2:
        return "phrase2";
    case QueryKind::Phrase3:
        return "phrase3";
    case QueryKind::NearWords:
        return "near";
    case QueryKind::Fragment:
        return "fragment";
    }
    return "?";
}

// Fills the list by weighted draws: of 100, 30 are single words, 15 partial words, 20 and 10
// phrases of two and three words, 20 near words and 5 fragments. A kind that finds no text is
// given up and the kind is drawn anew, so these shares hold only as long as the book offers such
// passages. A book without words gives an empty list.
std::vector<RealisticQuery> makeRealisticQueries(const Handbook& book, uint32_t seed,
                                                 int32_t count) {
    std::vector<RealisticQuery> queries;
    const BookWords all(book);
    if (all.words.empty()) return queries;
    std::mt19937 rng(seed);
    const uint32_t total = static_cast<uint32_t>(all.words.size());
    // A word position drawn evenly over the whole text: a word is drawn by its frequency.
    auto position = [&]() { return below(rng, total); };
    // Drawing again after a word that does not qualify keeps the remaining words in proportion to
    // their frequency.
    auto frequentWord = [&]() -> std::string_view {
        for (;;) {
            const std::string_view w = all.words[position()].text;
            if (searchable(w)) return w;
        }
    };
    // `n` words that follow each other after single blanks in one module, the first of
    // three letters or more; empty after many failed draws.
    auto phrase = [&](int32_t n) -> std::string {
        for (int32_t attempt = 0; attempt < 1000; ++attempt) {
            const uint32_t k = position();
            // Only the first word has to be searchable; the following ones may be short words or
            // numbers, as in real phrases. The bound comes first so that the words after k exist.
            if (k + static_cast<uint32_t>(n) > total || !searchable(all.words[k].text)) continue;
            bool ok = true;
            for (int32_t i = 0; i + 1 < n && ok; ++i)
                ok = all.words[k + static_cast<uint32_t>(i)].blankAfter;
            if (!ok) continue;
            std::string text;
            for (int32_t i = 0; i < n; ++i) {
                if (i) text += ' ';
                text += lowerAscii(all.words[k + static_cast<uint32_t>(i)].text);
            }
            return text;
        }
        return {};
    };
    const int32_t modules = book.moduleCount();
    while (static_cast<int32_t>(queries.size()) < count) {
        RealisticQuery rq;
        Query& q = rq.query;
        // Only the single-word kind keeps this draw; the other branches set their own condition.
        q.condition =
            below(rng, 10) < 7 ? MatchCondition::PartialFromLeft : MatchCondition::WholeWords;
        const uint32_t pick = below(rng, 100);
        if (pick < 30) {
            rq.kind = QueryKind::Word;
            q.text = lowerAscii(frequentWord());
        } else if (pick < 45) {
            rq.kind = QueryKind::PartialWord;
            q.condition = MatchCondition::PartialFromLeft;
            std::string_view w = frequentWord();
            while (w.size() < 5) w = frequentWord();
            // Keeps three letters or more and drops at least one, so an eight-letter word gives
            // its first three to seven. The minimum of five letters above leaves a choice of
            // lengths.
            q.text = lowerAscii(w.substr(0, 3 + below(rng, static_cast<uint32_t>(w.size() - 3))));
        } else if (pick < 65) {
            rq.kind = QueryKind::Phrase2;
            q.condition = MatchCondition::WholeWords;
            q.text = "\"" + phrase(2) + "\"";
        } else if (pick < 75) {
            rq.kind = QueryKind::Phrase3;
            q.condition = MatchCondition::WholeWords;
            q.text = "\"" + phrase(3) + "\"";
        } else if (pick < 95) {
            // Two words a reader remembers from one passage, typed without quotes: the
            // second stands 2 to 10 words after the first in the same module.
            rq.kind = QueryKind::NearWords;
            q.condition = MatchCondition::WholeWords;
            for (int32_t attempt = 0; attempt < 1000; ++attempt) {
                const uint32_t k = position();
                const uint32_t next = k + 2 + below(rng, 9);
                // The bound must be tested before the word at next is read. If all attempts fail,
                // the text stays empty and the query is dropped below.
                if (next >= total || all.words[next].module != all.words[k].module ||
                    !searchable(all.words[k].text) || !searchable(all.words[next].text))
                    continue;
                q.text = lowerAscii(all.words[k].text) + " " + lowerAscii(all.words[next].text);
                break;
            }
        } else {
            rq.kind = QueryKind::Fragment;
            q.condition = MatchCondition::AnySubstring;
            std::string_view w = frequentWord();
            while (w.size() < 5) w = frequentWord();
            // The three letters never include the first or last one of the word: a five-letter
            // word can start only at 1, an eight-letter word at 1 to 4. A search that matches only
            // from the start of words would therefore miss this place.
            const uint32_t from = 1 + below(rng, static_cast<uint32_t>(w.size() - 4));
            q.text = lowerAscii(w.substr(from, 3));
        }
        // Catches near words that were not found and phrases that came back empty, which are a
        // pair of quotes by now. Nothing has been added yet, so the loop simply tries again.
        if (q.text.empty() || q.text == "\"\"") continue;
        if (below(rng, 10) == 0) {
            // The current chapter only: a stretch of the contents.
            q.scopeFirst = static_cast<int32_t>(below(rng, static_cast<uint32_t>(modules)));
            q.scopeLast =
                std::min(modules - 1, q.scopeFirst + 1 + static_cast<int32_t>(below(rng, 200)));
        }
        queries.push_back(std::move(rq));
    }
    return queries;
}

// The search text comes last because it may contain blanks. With condition value 0, a range of 30,
// no fuzzy search and the entire book, red fox becomes: 0 30 0 * red fox.
std::string formatQuery(const Query& q) {
    std::string scope =
        q.scopeFirst < 0 ? "*" : std::to_string(q.scopeFirst) + "-" + std::to_string(q.scopeLast);
    return std::to_string(static_cast<int>(q.condition)) + " " + std::to_string(q.range) + " " +
           (q.fuzzy ? "1" : "0") + " " + scope + " " + q.text;
}

// Reads back what formatQuery writes. The query is reset first and filled field by field, so after
// a false return it may be partly set and should not be used. An empty search text is accepted.
bool parseQuery(std::string_view line, Query& q) {
    q = Query{};
    // Takes the next field off the front of the line, skipping blanks before it; at the end of the
    // line it yields an empty string and false.
    auto field = [&](std::string& out) {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        const size_t blank = line.find(' ');
        out = std::string(line.substr(0, blank));
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank);
        return !out.empty();
    };
    std::string condition, range, fuzzy, scope;
    if (!field(condition) || !field(range) || !field(fuzzy) || !field(scope)) return false;
    if (condition.size() != 1 || condition[0] < '0' || condition[0] > '2') return false;
    q.condition = static_cast<MatchCondition>(condition[0] - '0');
    char* end = nullptr;
    const long r = std::strtol(range.c_str(), &end, 10);
    // Any character left after the number rejects the field, so 30x fails. The upper limit is what
    // the one-byte range can hold.
    if (*end || r < 0 || r > 255) return false;
    q.range = static_cast<uint8_t>(r);
    if (fuzzy != "0" && fuzzy != "1") return false;
    q.fuzzy = fuzzy == "1";
    if (scope != "*") {
        const size_t dash = scope.find('-');
        if (dash == std::string::npos) return false;
        q.scopeFirst = std::atoi(scope.substr(0, dash).c_str());
        q.scopeLast = std::atoi(scope.substr(dash + 1).c_str());
        // A reversed scope such as 40-12 is refused; 12-12 is a single module.
        if (q.scopeFirst < 0 || q.scopeLast < q.scopeFirst) return false;
    }
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    q.text = std::string(line);
    return true;
}

// Both ends of the scope belong to the set, and a scope reaching past the book adds nothing beyond
// the last module. The counter is wider than moduleCount, so it can pass 65,535 and end the loop.
ModuleSet queryScope(const Query& q, uint16_t moduleCount) {
    ModuleSet set(format::moduleSetSize(moduleCount), 0);
    for (int32_t m = 0; m < moduleCount; ++m)
        if (q.scopeFirst < 0 || (m >= q.scopeFirst && m <= q.scopeLast))
            addModule(set, static_cast<uint32_t>(m));
    return set;
}

// Prepares the texts with the same upper-casing and tokeniser that writeHandbook uses for the
// index, so both see the same words. The texts are kept here, and search does not need the book
// again.
Oracle::Oracle(const Handbook& book) : setSize_(book.moduleSetSize()) {
    modules_.resize(book.moduleCount());
    for (uint32_t m = 0; m < book.moduleCount(); ++m)
        tokeniseHtml(platform::toAsciiUpper(book.moduleText(m)), modules_[m].text,
                     modules_[m].starts);
}

// Collects where each phrase occurs in a module, then checks whether all phrases meet within the
// range. The texts are in upper case and compared byte by byte, so the phrase lists must be too.
// Without phrases the result is empty.
ModuleSet Oracle::search(const TQIRNOptions& options, const ModuleSet& scope) const {
    ModuleSet result(setSize_, 0);
    // Each phrase's alternatives: its nodes of kind 0 (the phrase text, or a word and its
    // synonyms).
    std::vector<std::vector<std::string>> alternatives;
    for (const WordList& list : options.phrases) {
        if (list.empty()) break;
        std::vector<std::string> alt;
        for (const WordNode& n : list)
            if (n.kind == WordNode::PhraseOrSynonym) alt.push_back(n.word);
        if (alt.empty()) break;
        alternatives.push_back(std::move(alt));
    }
    const size_t phrases = alternatives.size();
    // The range counts the words between two occurrences, so positions may differ by range + 1.
    // The lower limit lets neighbouring phrases match at range 0: three of them span two
    // positions, and 3 - 2 = 1 allows exactly that.
    const int64_t range = std::max<int64_t>(options.range, int64_t{options.phraseCount} - 2);
    struct Occurrence {
        int64_t start;
        int64_t word;
        size_t phrase;
    };
    std::vector<Occurrence> occ;
    for (uint32_t m = 0; m < modules_.size(); ++m) {
        if (!moduleInSet(scope, m)) continue;
        const std::string& text = modules_[m].text;
        const std::vector<int32_t>& starts = modules_[m].starts;
        if (text.empty() || phrases == 0) continue;
        occ.clear();
        for (size_t p = 0; p < phrases; ++p) {
            for (const std::string& w : alternatives[p]) {
                // Starting at 1 keeps text[at - 1] valid. Moving on by one byte rather than by the
                // phrase's length also finds overlapping occurrences.
                for (size_t at = text.find(w, 1); at != std::string::npos;
                     at = text.find(w, at + 1)) {
                    const size_t end = at + w.size();
                    const bool before = !isWordChar(text[at - 1]);
                    const bool after = end >= text.size() || !isWordChar(text[end]);
                    // The substring condition has no further test. CAT in CATALOG passes it and
                    // the test from the left, but not the one for whole words.
                    bool ok = true;
                    if (options.condition == MatchCondition::PartialFromLeft) ok = before;
                    if (options.condition == MatchCondition::WholeWords) ok = before && after;
                    if (!ok) continue;
                    // The word holding the occurrence's first byte: the last word starting
                    // at or before it.
                    const auto it =
                        std::upper_bound(starts.begin(), starts.end(), static_cast<int32_t>(at));
                    // With words starting at 1, 5 and 12, an occurrence at 7 belongs to word 1,
                    // counted from 0.
                    occ.push_back({static_cast<int64_t>(at),
                                   static_cast<int64_t>(it - starts.begin()) - 1, p});
                }
            }
        }
        bool found = false;
        if (phrases == 1) {
            found = !occ.empty();
        } else {
            // Some occurrence a, with every phrase occurring at or after it within the range.
            std::sort(occ.begin(), occ.end(),
                      [](const Occurrence& x, const Occurrence& y) { return x.start < y.start; });
            // One bit per phrase, 7 for three phrases. The shift needs fewer than 32 phrases.
            const uint32_t all = (1u << phrases) - 1;
            // Each occurrence is tried as the earliest of a group, so the order of the phrases
            // does not matter. Sorted starts mean the word numbers never fall, and the inner loop
            // can stop at the first one too far away. With range 5, words 4 and 10 still match;
            // with range 4 they do not.
            for (size_t a = 0; a < occ.size() && !found; ++a) {
                uint32_t have = 0;
                for (size_t b = a; b < occ.size() && occ[b].word - occ[a].word <= range + 1; ++b)
                    have |= 1u << occ[b].phrase;
                // Occurrences starting at the same place as a, sorted before it.
                for (size_t b = a; b-- > 0 && occ[b].start == occ[a].start;)
                    have |= 1u << occ[b].phrase;
                found = have == all;
            }
        }
        if (found) addModule(result, m);
    }
    return result;
}

} // namespace reader::fixtures
