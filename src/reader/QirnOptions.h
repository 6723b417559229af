#pragma once
// One QIRN search: what the user asked for, the phrase word lists the engine builds from it,
// and the result. Kept per search tab by the book state and read by the matcher, the
// highlighter and the speed reader.
#include "reader/ModuleSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace reader {

inline constexpr int32_t kMaxPhrases = 15;
inline constexpr int32_t kMaxPhraseWords = 10;

enum class MatchCondition : uint8_t { PartialFromLeft = 0, WholeWords = 1, AnySubstring = 2 };

// A node of a phrase's word list.
struct WordNode {
    enum Kind : uint8_t {
        PhraseOrSynonym = 0, // the phrase text, or a synonym of a one-word phrase
        PhraseWord = 1,      // one word of a phrase of several words
    };
    std::string word; // upper case, blanks trimmed
    uint8_t kind = PhraseOrSynonym;
};

// A phrase's word list in list order: new nodes go to the head, so the list reads in the
// reverse order of adding.
using WordList = std::vector<WordNode>;

struct TQIRNOptions {
    std::string searchText;
    uint8_t phraseCount = 0; // set by the engine
    bool fuzzy = false;      // add synonyms to one-word phrases
    bool entireBook = false; // scope: the whole book, else the current context
    uint8_t range = 30;      // proximity range in words
    MatchCondition condition = MatchCondition::PartialFromLeft;
    uint16_t moduleSetSize = 0;
    uint16_t modulesFound = 0; // set by the engine
    int16_t searchCounter = 0; // incremented by every scan
    // Filled with the scope by the caller; narrowed to the result by the engine.
    ModuleSet resultSet;
    std::array<WordList, kMaxPhrases> phrases;

    void clearPhrases() {
        for (auto& p : phrases) p.clear();
    }
};

} // namespace reader
