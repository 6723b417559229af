#include "reader/Search.h"

#include "reader/Tokeniser.h"

#include <algorithm>
#include <array>

namespace reader {

TSearch::TSearch() {
    words_.reserve(8192);
    hits_.reserve(512);
    ranges_.reserve(128);
}

void TSearch::Clear() {
    text_.clear();
    words_.clear();
    viewOwn();
    hits_.clear();
    ranges_.clear();
    unplaced_.clear();
}

void TSearch::PrepareText(std::string_view html) {
    hits_.clear();
    ranges_.clear();
    unplaced_.clear();
    tokeniseHtml(html, text_, words_);
    viewOwn();
}

void TSearch::prepareUpperCased(std::string_view html) {
    hits_.clear();
    ranges_.clear();
    unplaced_.clear();
    tokeniseHtmlUpper(html, text_, words_);
    viewOwn();
}

void TSearch::setPreparedText(std::string text, std::vector<int32_t> wordStarts) {
    Clear();
    text_ = std::move(text);
    words_ = std::move(wordStarts);
    viewOwn();
}

void TSearch::usePrepared(std::string_view text, std::span<const int32_t> wordStarts) {
    hits_.clear();
    ranges_.clear();
    unplaced_.clear();
    view_ = text;
    wordsView_ = wordStarts;
}

std::vector<const WordNode*> searchedNodes(const WordList& list) {
    std::vector<const WordNode*> nodes;
    size_t i = 0;
    while (i < list.size() && list[i].kind == WordNode::PhraseWord) ++i;
    bool anyPhrase = false;
    for (; i < list.size(); ++i) {
        nodes.push_back(&list[i]);
        if (list[i].kind == WordNode::PhraseOrSynonym) anyPhrase = true;
    }
    if (!anyPhrase) nodes.clear();
    return nodes;
}

bool TSearch::FindPhraseWords(const TQIRNOptions& options) {
    return FindPhraseWords(options, view_);
}

bool TSearch::FindPhraseWords(const TQIRNOptions& options, std::string_view text) {
    hits_.clear();
    for (int32_t p = 0; p < kMaxPhrases; ++p) {
        const WordList& list = options.phrases[static_cast<size_t>(p)];
        if (list.empty()) break;
        const std::vector<const WordNode*> nodes = searchedNodes(list);
        if (nodes.empty()) break;
        const std::string& first = list.front().word;
        for (const WordNode* node : nodes) {
            const bool synonym = node->word != first && node->word.find(' ') == std::string::npos;
            findWord(text, node->word, static_cast<int16_t>(1 << p), synonym ? 1 : 0,
                     options.condition);
        }
    }
    // Equal starts keep no particular order.
    std::sort(hits_.begin(), hits_.end(),
              [](const SearchHit& a, const SearchHit& b) { return a.start < b.start; });
    return !hits_.empty();
}

void TSearch::findWord(std::string_view text, std::string_view word, int16_t bit, uint8_t synonym,
                       MatchCondition condition) {
    const size_t L = word.size();
    const size_t n = text.size();
    if (L == 0 || L > n) return;
    std::array<size_t, 256> skip;
    skip.fill(L);
    for (size_t k = 0; k + 1 < L; ++k) skip[static_cast<uint8_t>(word[k])] = L - 1 - k;
    const char last = word[L - 1];
    size_t endPos = L - 1; // offset of the text byte under the pattern's last byte
    while (endPos < n) {
        const char c = text[endPos];
        if (c == last && std::char_traits<char>::compare(text.data() + endPos + 1 - L, word.data(),
                                                         L - 1) == 0) {
            const size_t start = endPos + 1 - L;
            const size_t end = endPos + 1;
            bool accept = start != 0;
            if (accept) {
                switch (condition) {
                case MatchCondition::PartialFromLeft:
                    accept = start == 1 || !isWordChar(text[start - 1]);
                    break;
                case MatchCondition::WholeWords:
                    accept = (start <= 1 || !isWordChar(text[start - 1])) &&
                             (end >= n || !isWordChar(text[end]));
                    break;
                case MatchCondition::AnySubstring:
                    break;
                }
            }
            if (accept) {
                size_t ws = start;
                while (ws > 0 && isWordChar(text[ws - 1])) --ws;
                const auto it = std::lower_bound(wordsView_.begin(), wordsView_.end(),
                                                 static_cast<int32_t>(ws));
                int32_t index = -1;
                if (it != wordsView_.end() && *it == static_cast<int32_t>(ws))
                    index = static_cast<int32_t>(it - wordsView_.begin());
                else if (isWordChar(text[ws]) || ws != start)
                    unplaced_.push_back(static_cast<int32_t>(ws));
                hits_.push_back({bit, synonym, index, static_cast<int32_t>(start),
                                 static_cast<int32_t>(end), 0});
            }
        }
        endPos += skip[static_cast<uint8_t>(c)];
    }
}

bool TSearch::FindRanges(int32_t phraseCount, int32_t range) {
    ranges_.clear();
    const int32_t n = static_cast<int32_t>(hits_.size());
    if (phraseCount < 1 || n < phraseCount) return false;
    const int32_t target = (1 << phraseCount) - 1;
    bool found = false;
    for (int32_t i = 0; i <= n - phraseCount; ++i) {
        int32_t mask = hits_[static_cast<size_t>(i)].phraseBit;
        int32_t last = i;
        const int64_t base = hits_[static_cast<size_t>(i)].wordIndex;
        for (int32_t k = i + 1; k < n; ++k) {
            if (int64_t{hits_[static_cast<size_t>(k)].wordIndex} - base > int64_t{range} + 1) break;
            mask |= hits_[static_cast<size_t>(k)].phraseBit;
            last = k;
        }
        if ((mask & target) == target) {
            ranges_.push_back(
                {hits_[static_cast<size_t>(i)].start, hits_[static_cast<size_t>(last)].end});
            for (int32_t k = i; k <= last; ++k) hits_[static_cast<size_t>(k)].inRange = 1;
            found = true;
        }
    }
    return found;
}

} // namespace reader
