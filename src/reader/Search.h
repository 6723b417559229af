#pragma once
// The in-module matcher: confirms a candidate module of a QIRN scan. It reduces the module's
// upper-cased HTML to plain text with its word positions, finds every occurrence of every
// phrase (and synonym) with a Horspool search, checks word boundaries for the matching
// condition and, for several phrases, finds the stretches where all of them occur within the
// proximity range. One matcher serves a whole scan; Clear() keeps its capacities.
#include "reader/QirnOptions.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reader {

struct SearchHit {
    int16_t phraseBit = 0;  // 2^(p - 1) for phrase p
    uint8_t synonym = 0;    // the matched word is a synonym, not the phrase's own word
    int32_t wordIndex = -1; // word in which the hit starts
    int32_t start = 0;      // offset in the prepared text
    int32_t end = 0;        // first offset after the hit
    uint8_t inRange = 0;
};

struct TextRange {
    int32_t start = 0;
    int32_t end = 0;
};

class TSearch {
public:
    TSearch();
    void Clear();

    // `html` is the module text, upper-cased (a-z to A-Z). The prepared text and the word
    // positions replace what the matcher held.
    void PrepareText(std::string_view html);
    // The same for a module text as stored, upper-casing it on the way (one pass, no copy).
    void prepareUpperCased(std::string_view html);
    // Takes an already prepared text (the highlighter prepares its own) with its word starts.
    void setPreparedText(std::string text, std::vector<int32_t> wordStarts);
    // Works on a prepared text held elsewhere (kept from an earlier search), which must
    // outlive the matcher's use of it, with its words in letter order (sortWords) when kept.
    void usePrepared(std::string_view text, std::span<const int32_t> wordStarts,
                     const struct WordOrder* order = nullptr);
    // The same for a caller that keeps the order it made with sortWords of these words
    // (not empty), or none: the order is taken without a look at it.
    void useKept(std::string_view text, std::span<const int32_t> wordStarts,
                 const WordOrder* order);

    // Records the hits of all phrases of `options` in the prepared text, sorted by start;
    // true when there is at least one. `text` is the prepared text (prepared()), or an
    // upper-cased copy of it (the highlighter).
    bool FindPhraseWords(const TQIRNOptions& options);
    bool FindPhraseWords(const TQIRNOptions& options, std::string_view text);
    // The same for a scan, which only needs to know whether the module can hold the search:
    // stops at the first hit of a search of one phrase, and at the first phrase without a hit
    // (no range can then hold every phrase). True when the module may hold the search; for
    // several phrases FindRanges decides on the hits recorded.
    bool scanPhraseWords(const TQIRNOptions& options);
    // Ranges in which all `phraseCount` phrases occur within `range` words; marks their hits.
    bool FindRanges(int32_t phraseCount, int32_t range);
    // Whether the module holds the search: scanPhraseWords, then, for several phrases,
    // FindRanges with `range`, with the same answer. With the words in letter order it looks
    // the places of each phrase up there and asks only whether some stretch of `range` words
    // holds them all, without recording hits: it walks the places of the rarest phrase and
    // seeks those of the others.
    bool holdsSearch(const TQIRNOptions& options, int32_t range);
    // Where whole words stand in the text given to usePrepared (their word ordinals in text
    // order, none when the word is absent), when the caller knows it: holdsSearch then takes
    // them as they are. Kept until the next text.
    struct KnownWord {
        std::string_view word;
        std::span<const int32_t> places;
    };
    void knowWords(std::span<const KnownWord> words) { known_ = words; }

    std::string_view prepared() const { return view_; }
    std::span<const int32_t> wordStarts() const { return wordsView_; }
    const std::vector<SearchHit>& hits() const { return hits_; }
    const std::vector<TextRange>& ranges() const { return ranges_; }
    // Offsets of words the tokeniser could not place (kept for diagnostics).
    const std::vector<int32_t>& unplacedWords() const { return unplaced_; }

private:
    bool findPhrases(const TQIRNOptions& options, std::string_view text, bool scan);
    void findWord(std::string_view text, std::string_view word, int16_t bit, uint8_t synonym,
                  MatchCondition condition, bool firstOnly);
    // findWord through the words in letter order: only the places where a word starts.
    void findWordSorted(std::string_view word, int16_t bit, uint8_t synonym,
                        MatchCondition condition, bool firstOnly);

    // The places (word ordinals) where the hits of one phrase start, for holdsSearch: runs of
    // ascending ordinals, and with several runs a bit per word of the text as well.
    struct Places {
        std::vector<std::span<const int32_t>> runs;
        size_t count = 0;
        std::vector<int32_t> own;   // places of words of several words, found here
        std::vector<uint64_t> bits; // with several runs
        bool any(int64_t lo, int64_t hi) const;
    };
    // The stretch of the letter order holding the words equal to `head` (a run of letters and
    // digits), or, with `prefix`, beginning with it.
    std::pair<size_t, size_t> letterStretch(std::string_view head, bool prefix) const;
    // The places of a searched word in the letter order; false when the word is not a run
    // of letters and digits or several such runs each after one blank.
    bool addPlaces(Places& places, std::string_view word, MatchCondition condition, bool firstOnly);
    // Whether a stretch of range + 1 words holds a place of every phrase.
    bool placesMeet(int32_t phraseCount, int32_t range);

    void viewOwn() {
        view_ = text_;
        wordsView_ = words_;
        order_ = nullptr;
        known_ = {};
    }

    std::string text_;
    std::vector<int32_t> words_;
    std::string_view view_;
    std::span<const int32_t> wordsView_;
    const WordOrder* order_ = nullptr; // none: search with findWord
    std::vector<SearchHit> hits_;
    std::vector<size_t> segments_; // ends of the stretches of hits found by one word each
    std::vector<TextRange> ranges_;
    std::vector<int32_t> unplaced_;
    std::vector<Places> places_;
    std::span<const KnownWord> known_;
};

// The words of a prepared text (word starts as the tokeniser records them) in the order of
// their letters, equal words in text order: their ordinals in the word starts, and beside each
// its first eight letters as a number (big-endian, zero-padded), so that a look-up compares
// numbers and reads the text only for longer words.
struct WordOrder {
    std::vector<int32_t> ordinals;
    std::vector<uint64_t> heads;
    bool empty() const { return ordinals.empty(); }
};
// Empty when the word starts are not exactly the starts of the runs of letters and digits of
// `text` (a text that did not come from the tokeniser), which the look-up by letters relies on.
WordOrder sortWords(std::string_view text, std::span<const int32_t> wordStarts);

} // namespace reader
