#pragma once
// QIRN, the handbook's full-text search. A search runs in two stages: the word index selects
// the candidate modules whose index words satisfy every phrase, then each candidate's text is
// confirmed by the matcher (TSearch), which also checks the proximity range.
#include "reader/Handbook.h"
#include "reader/QirnOptions.h"
#include "reader/Search.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// Splits a search text into phrases: with a comma anywhere, the commas separate (double
// quotes dropped); otherwise a double-quoted stretch or a blank-separated word is one
// phrase. Empty phrases are dropped. The search dialog counts phrases with the same rule.
std::vector<std::string> SplitPhrases(std::string_view text);

// Where a long scan reports its progress (the reader window shows its panel from it).
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void show(int32_t total) = 0;
    virtual void setPosition(int32_t position) = 0; // also lets the user interface run
    virtual void finish(int32_t total) = 0;
};

class SynonymsFile;

class TQIRN {
public:
    // The synonyms file for fuzzy logic.
    std::string SynonymsFile;
    // Warnings and errors for the user ("Unable to find synonyms file! ...").
    std::function<void(const std::string&)> onMessage;
    // Progress of a scan: shown only after 600 ms, refreshed at most every 400 ms.
    ScanProgress* progress = nullptr;
    // The clock of the progress rule, in milliseconds (tests fix it).
    std::function<int64_t()> nowMs;

    // Runs one search over `book`. Options' result set holds the scope on entry and the
    // found modules on return; the phrase lists and counts are filled. False when the
    // book has no word index (nothing is found).
    bool Search(TQIRNOptions& options, const Handbook& book);

    // The phrase word lists of options.searchText.
    void BuildPhraseLists(TQIRNOptions& options);
    // Narrows options.resultSet to the modules whose index words satisfy every phrase.
    bool FindCandidateModules(TQIRNOptions& options, const Handbook& book);

    bool noIndex() const { return noIndex_; }
    int64_t lastScanMs() const { return lastScanMs_; }
    // Bytes of decoded module texts and word tables kept for the next searches of the book.
    size_t keptBytes() const { return preparedBytes_; }

private:
    void BuildPhrase(TQIRNOptions& options, int32_t p, const std::string& phrase,
                     const class SynonymsFile* synonyms);
    ModuleSet wordSet(const Handbook& book, std::string_view word, MatchCondition condition) const;
    void message(const std::string& text) const {
        if (onMessage) onMessage(text);
    }
    int64_t now() const;

    bool noIndex_ = false;
    int64_t lastScanMs_ = 0;

    // Prepared texts of modules already verified in the open book, kept for the next
    // searches of that book up to a memory budget: preparing a module costs far more than
    // matching it. Their words are kept in letter order as well, so that a later search finds
    // a word's places by a binary search instead of a pass over the text.
    struct PreparedModule {
        std::string text;
        std::vector<int32_t> words;
        WordOrder byLetters;
    };
    // Where an index entry's word stands in a module: the stretch of its kept letter order.
    struct WordPlace {
        uint32_t module;
        uint32_t entry;
        uint32_t from, to;
    };
    // Whether the index entries that hold `module` are exactly the words of its kept text,
    // each cut to the index field as the index stores it; `places` then holds where each entry
    // whose word is whole in the index stands in the letter order.
    bool indexMatchesText(const Handbook& book, uint32_t module, const PreparedModule& kept,
                          std::vector<WordPlace>& places);
    // For the modules whose index is exact, where each entry's word stands, by entry: the
    // modules in order, each with the count of its places, and the places (word ordinals in
    // text order) of one module after the other's.
    struct EntryPlaces {
        std::vector<std::pair<uint32_t, uint32_t>> modules;
        std::vector<int32_t> places;
    };
    std::vector<EntryPlaces> entryPlaces_;
    // Adds the places found by indexMatchesText (places_) of a kept module.
    void addEntryPlaces(const PreparedModule& kept);
    std::vector<WordPlace> places_; // of the module just checked

    uint64_t cachedBook_ = 0;
    std::vector<std::unique_ptr<PreparedModule>> prepared_;
    // Beside them, in module order, what a scan hands the matcher, so that a candidate's
    // own record is not read for it.
    struct KeptView {
        std::string_view text;
        std::span<const int32_t> words;
        const WordOrder* order = nullptr; // none when the words could not be ordered
    };
    std::vector<KeptView> keptViews_;
    size_t preparedBytes_ = 0;
    // Modules of the kept texts whose index entries were checked against their words and
    // found exact: for them the index alone answers a search of single words. The count of
    // index entries holding each module is taken once per book, on the first check; both are
    // reset with the kept texts when another book is searched.
    ModuleSet indexExact_;
    std::vector<uint32_t> indexEntriesOf_;
    std::vector<std::string_view> indexWords_; // the entries' words, read with the counts
    // One matcher for every search, keeping its capacities.
    TSearch matcher_;
};

// First index entry whose word is not less than `word` (byte order, a prefix first);
// the entry count when every entry is less.
uint32_t lowerBoundIndex(const Handbook& book, std::string_view word);

} // namespace reader
