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

void TSearch::useKept(std::string_view text, std::span<const int32_t> wordStarts,
                      const WordOrder* order) {
    hits_.clear();
    ranges_.clear();
    unplaced_.clear();
    view_ = text;
    wordsView_ = wordStarts;
    known_ = {};
    order_ = order;
}

void TSearch::usePrepared(std::string_view text, std::span<const int32_t> wordStarts,
                          const WordOrder* order) {
    // An order that does not describe these words is not used.
    useKept(text, wordStarts,
            order && !order->empty() && order->ordinals.size() == wordStarts.size() &&
                    order->heads.size() == wordStarts.size()
                ? order
                : nullptr);
}

namespace {

// The end of the word (run of letters and digits) that starts at `at`.
size_t wordEnd(std::string_view text, size_t at) {
    while (at < text.size() && isWordChar(text[at])) ++at;
    return at;
}

// The first eight bytes of `word` as a big-endian number, zero-padded: numbers compare as the
// words' bytes do, a shorter word first.
uint64_t headOf(std::string_view word) {
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k)
        head = (head << 8) | (k < word.size() ? static_cast<uint8_t>(word[k]) : 0u);
    return head;
}

// The first place from `from` on whose head is above `key`, found by doubling steps from
// `from` and then halving: the words looked up are mostly few beside the whole text.
size_t gallopAbove(const std::vector<uint64_t>& heads, size_t from, uint64_t key) {
    const size_t n = heads.size();
    size_t lo = from, hi = from, step = 1;
    while (hi < n && heads[hi] <= key) {
        lo = hi + 1;
        hi = step >= n - hi ? n : hi + step;
        step *= 2;
    }
    return static_cast<size_t>(std::upper_bound(heads.begin() + static_cast<std::ptrdiff_t>(lo),
                                                heads.begin() + static_cast<std::ptrdiff_t>(hi),
                                                key) -
                               heads.begin());
}

} // namespace

WordOrder sortWords(std::string_view text, std::span<const int32_t> wordStarts) {
    // Each word with its first eight letters as a number (big-endian, zero-padded), so that
    // most comparisons are one integer comparison and order the words as their bytes do.
    struct Key {
        uint64_t head;
        int32_t ordinal;
        int32_t length;
    };
    std::vector<Key> keys;
    keys.reserve(wordStarts.size());
    size_t next = 0; // the next word start expected
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isWordChar(text[i]) || (i > 0 && isWordChar(text[i - 1]))) continue;
        if (i == 0 || next >= wordStarts.size() || wordStarts[next] != static_cast<int32_t>(i))
            return {};
        const size_t end = wordEnd(text, i);
        const uint64_t head = headOf(text.substr(i, end - i));
        keys.push_back({head, static_cast<int32_t>(next), static_cast<int32_t>(end - i)});
        ++next;
        i = end - 1;
    }
    if (next != wordStarts.size()) return {};
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.length > 8 || b.length > 8) {
            const std::string_view ta =
                text.substr(static_cast<size_t>(wordStarts[static_cast<size_t>(a.ordinal)]) + 8,
                            static_cast<size_t>(std::max(a.length - 8, 0)));
            const std::string_view tb =
                text.substr(static_cast<size_t>(wordStarts[static_cast<size_t>(b.ordinal)]) + 8,
                            static_cast<size_t>(std::max(b.length - 8, 0)));
            if (ta != tb) return ta < tb;
        }
        return a.ordinal < b.ordinal;
    });
    WordOrder order;
    order.ordinals.resize(keys.size());
    order.heads.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        order.ordinals[k] = keys[k].ordinal;
        order.heads[k] = keys[k].head;
    }
    return order;
}

bool TSearch::FindPhraseWords(const TQIRNOptions& options) {
    return findPhrases(options, view_, false);
}

bool TSearch::FindPhraseWords(const TQIRNOptions& options, std::string_view text) {
    return findPhrases(options, text, false);
}

bool TSearch::scanPhraseWords(const TQIRNOptions& options) {
    return findPhrases(options, view_, true);
}

bool TSearch::findPhrases(const TQIRNOptions& options, std::string_view text, bool scan) {
    hits_.clear();
    segments_.clear();
    const bool firstOnly = scan && options.phraseCount <= 1;
    // The letter-ordered words describe the prepared text, not a copy given by the caller.
    const bool sorted = order_ && text.data() == view_.data() && text.size() == view_.size() &&
                        options.condition != MatchCondition::AnySubstring;
    for (int32_t p = 0; p < kMaxPhrases; ++p) {
        const WordList& list = options.phrases[static_cast<size_t>(p)];
        if (list.empty()) break;
        // The searched nodes: those after the leading single words of a phrase of several
        // words; none when the list has no phrase text.
        size_t from = 0;
        while (from < list.size() && list[from].kind == WordNode::PhraseWord) ++from;
        if (from == list.size()) break;
        const std::string& first = list.front().word;
        const size_t before = hits_.size();
        for (size_t n = from; n < list.size(); ++n) {
            const std::string& word = list[n].word;
            const bool synonym = word != first && word.find(' ') == std::string::npos;
            const int16_t bit = static_cast<int16_t>(1 << p);
            if (sorted && !word.empty() && isWordChar(word.front()))
                findWordSorted(word, bit, synonym ? 1 : 0, options.condition, firstOnly);
            else
                findWord(text, word, bit, synonym ? 1 : 0, options.condition, firstOnly);
            if (firstOnly && !hits_.empty()) return true;
            if (hits_.size() > (segments_.empty() ? 0 : segments_.back()))
                segments_.push_back(hits_.size());
        }
        if (scan && hits_.size() == before) return false;
    }
    // Each word's hits come in text order (those of the several words that begin with a
    // partial word, in letter order, need not): sort only a stretch that is out of order,
    // then merge the stretches. Equal starts keep no particular order.
    const auto byStart = [](const SearchHit& a, const SearchHit& b) { return a.start < b.start; };
    size_t done = 0;
    for (const size_t end : segments_) {
        const auto from = hits_.begin() + static_cast<std::ptrdiff_t>(done);
        const auto to = hits_.begin() + static_cast<std::ptrdiff_t>(end);
        if (!std::is_sorted(from, to, byStart)) std::sort(from, to, byStart);
        if (done > 0 && byStart(*from, *(from - 1)))
            std::inplace_merge(hits_.begin(), from, to, byStart);
        done = end;
    }
    segments_.clear();
    return !hits_.empty();
}

void TSearch::findWordSorted(std::string_view word, int16_t bit, uint8_t synonym,
                             MatchCondition condition, bool firstOnly) {
    const std::string_view text = view_;
    const size_t n = text.size();
    const size_t L = word.size();
    // The word's first run of letters and digits; a phrase of several words goes on with a
    // blank (or another separator) after it.
    const std::string_view head = word.substr(0, wordEnd(word, 0));
    const bool more = head.size() < L;
    // Every hit starts where a word starts (the byte before is no letter or digit, and the
    // searched word starts with one): the words that begin with `head` lie together in
    // letter order, those equal to it first. Their first eight letters find them; longer
    // heads are told apart by the rest of their letters in the text.
    const std::vector<uint64_t>& heads = order_->heads;
    const std::vector<int32_t>& ordinals = order_->ordinals;
    const uint64_t key = headOf(head);
    auto from = std::lower_bound(heads.begin(), heads.end(), key);
    if (head.size() > 8) {
        const auto to = std::upper_bound(from, heads.end(), key);
        const std::string_view rest = head.substr(8);
        // Among the words with the same first eight letters, the first whose rest is not
        // less than the head's rest.
        auto lo = static_cast<size_t>(from - heads.begin());
        auto hi = static_cast<size_t>(to - heads.begin());
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const size_t at =
                static_cast<size_t>(wordsView_[static_cast<size_t>(ordinals[mid])]) + 8;
            const std::string_view tail = text.substr(at, wordEnd(text, at) - at);
            if (tail < rest)
                lo = mid + 1;
            else
                hi = mid;
        }
        from = heads.begin() + static_cast<std::ptrdiff_t>(lo);
    }
    // The letters of the head within the first eight, as a mask over the numbers.
    const size_t hs = head.size();
    const uint64_t mask = hs >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * hs));
    const std::string_view rest = hs > 8 ? head.substr(8) : std::string_view{};
    for (size_t i = static_cast<size_t>(from - heads.begin()); i < heads.size(); ++i) {
        // Past the words that begin with the head: the rest of the order cannot hold a hit.
        if ((heads[i] & mask) != key) break;
        const int32_t ordinal = ordinals[i];
        const size_t start = static_cast<size_t>(wordsView_[static_cast<size_t>(ordinal)]);
        if (hs > 8 && text.compare(start + 8, rest.size(), rest) != 0) break;
        // Whether the word goes on after the head: its ninth byte and on are in the text.
        const bool longer =
            hs < 8 ? (heads[i] & ~mask) != 0 : start + hs < n && isWordChar(text[start + hs]);
        // A phrase of several words, or a whole word, needs the word to be the head itself;
        // the words longer than it come after all of those.
        if (longer && (more || condition == MatchCondition::WholeWords)) break;
        const size_t end = start + L;
        if (start == 0 || end > n) continue;
        if (more && text.compare(start, L, word) != 0) continue;
        if (more && condition == MatchCondition::WholeWords && end < n && isWordChar(text[end]))
            continue;
        hits_.push_back(
            {bit, synonym, ordinal, static_cast<int32_t>(start), static_cast<int32_t>(end), 0});
        if (firstOnly) return;
    }
}

void TSearch::findWord(std::string_view text, std::string_view word, int16_t bit, uint8_t synonym,
                       MatchCondition condition, bool firstOnly) {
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
                if (firstOnly) return;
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

namespace reader {

bool TSearch::Places::any(int64_t lo, int64_t hi) const {
    if (runs.size() == 1) {
        const std::span<const int32_t> run = runs.front();
        const auto it = std::lower_bound(run.begin(), run.end(), lo,
                                         [](int32_t a, int64_t b) { return a < b; });
        return it != run.end() && *it <= hi;
    }
    const int64_t last = static_cast<int64_t>(bits.size()) * 64 - 1;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, last);
    if (lo > hi) return false;
    const auto from = static_cast<size_t>(lo / 64), to = static_cast<size_t>(hi / 64);
    const uint64_t first = ~uint64_t{0} << (lo % 64);
    const uint64_t end = ~uint64_t{0} >> (63 - hi % 64);
    if (from == to) return (bits[from] & first & end) != 0;
    if (bits[from] & first) return true;
    for (size_t k = from + 1; k < to; ++k)
        if (bits[k]) return true;
    return (bits[to] & end) != 0;
}

std::pair<size_t, size_t> TSearch::letterStretch(std::string_view head, bool prefix) const {
    const std::vector<uint64_t>& heads = order_->heads;
    const std::vector<int32_t>& ordinals = order_->ordinals;
    const std::string_view text = view_;
    const size_t hs = head.size();
    const uint64_t key = headOf(head);
    // The rest of a word after its first eight letters.
    auto tail = [&](size_t i) {
        const size_t at = static_cast<size_t>(wordsView_[static_cast<size_t>(ordinals[i])]) + 8;
        return text.substr(at, wordEnd(text, at) - at);
    };
    const auto lower = std::lower_bound(heads.begin(), heads.end(), key);
    auto from = static_cast<size_t>(lower - heads.begin());
    if (hs < 8) {
        // Words beginning with the head have its letters and anything after them; a word
        // equal to it has zeros after them.
        const uint64_t highest = prefix ? key | (~uint64_t{0} >> (8 * hs)) : key;
        return {from, gallopAbove(heads, from, highest)};
    }
    auto to = gallopAbove(heads, from, key);
    // The words with the same first eight letters are in the order of their rest, the word
    // with no rest first.
    const std::string_view rest = head.substr(8);
    auto first = [&](size_t lo, size_t hi, auto&& before) {
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (before(tail(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    from = first(from, to, [&](std::string_view t) { return t < rest; });
    if (prefix)
        to = first(from, to, [&](std::string_view t) { return t.starts_with(rest); });
    else
        to = first(from, to, [&](std::string_view t) { return t == rest; });
    return {from, to};
}

bool TSearch::addPlaces(Places& places, std::string_view word, MatchCondition condition,
                        bool firstOnly) {
    // The word's runs of letters and digits, each after a single blank.
    std::array<std::string_view, kMaxPhraseWords> parts;
    size_t count = 0;
    for (size_t i = 0;;) {
        const size_t end = wordEnd(word, i);
        if (end == i || count == parts.size()) return false;
        parts[count++] = word.substr(i, end - i);
        if (end == word.size()) break;
        if (word[end] != ' ') return false;
        i = end + 1;
    }
    const bool prefix = condition == MatchCondition::PartialFromLeft;
    const std::vector<int32_t>& ordinals = order_->ordinals;
    auto addRuns = [&](size_t from, size_t to) {
        // Equal words stand in text order; a stretch of several words is cut where the
        // ordinals fall.
        for (size_t i = from; i < to;) {
            size_t j = i + 1;
            while (j < to && ordinals[j] > ordinals[j - 1]) ++j;
            places.runs.emplace_back(ordinals.data() + i, j - i);
            i = j;
        }
        places.count += to - from;
    };
    // The places of a word standing whole: those the caller knows, or its stretch of the
    // letter order (equal words stand in text order).
    auto whole = [&](std::string_view head) -> std::span<const int32_t> {
        for (const KnownWord& k : known_)
            if (k.word == head) return k.places;
        const auto [from, to] = letterStretch(head, false);
        return {ordinals.data() + from, to - from};
    };
    if (count == 1) {
        if (prefix) {
            const auto [from, to] = letterStretch(parts[0], true);
            addRuns(from, firstOnly ? std::min(to, from + 1) : to);
        } else {
            const std::span<const int32_t> run = whole(parts[0]);
            places.runs.push_back(firstOnly ? run.first(std::min<size_t>(run.size(), 1)) : run);
            places.count += places.runs.back().size();
        }
        return true;
    }
    // Every word but the last stands whole, the last whole or as the start of a word: walk the
    // places of the rarest of them, keep those where each word standing whole follows at its
    // place (sought in that word's places, which are in text order), and compare the text
    // from the word that starts the phrase.
    std::array<std::span<const int32_t>, kMaxPhraseWords> spans;
    size_t rarest = 0;
    const size_t wholeWords = prefix ? count - 1 : count; // the words standing whole
    for (size_t k = 0; k < count; ++k) {
        if (k < wholeWords) {
            spans[k] = whole(parts[k]);
        } else {
            const auto [from, to] = letterStretch(parts[k], true);
            spans[k] = {ordinals.data() + from, to - from};
        }
        if (spans[k].empty()) return true;
        if (spans[k].size() < spans[rarest].size()) rarest = k;
    }
    std::array<size_t, kMaxPhraseWords> cursors;
    std::fill_n(cursors.begin(), count, size_t{0});
    // Whether `ordinal` is a place of word k, seeking on from the last place looked at.
    auto holds = [&](size_t k, int32_t ordinal) {
        const std::span<const int32_t> span = spans[k];
        const size_t to = span.size();
        size_t& at = cursors[k];
        if (at > 0 && span[at - 1] >= ordinal) at = 0;
        size_t step = 1, lo = at, hi = at;
        while (hi < to && span[hi] < ordinal) {
            lo = hi + 1;
            hi = step >= to - hi ? to : hi + step;
            step *= 2;
        }
        at = static_cast<size_t>(std::lower_bound(span.begin() + static_cast<std::ptrdiff_t>(lo),
                                                  span.begin() + static_cast<std::ptrdiff_t>(hi),
                                                  ordinal) -
                                 span.begin());
        return at < to && span[at] == ordinal;
    };
    const std::string_view text = view_;
    const size_t n = text.size();
    const size_t before = places.own.size();
    for (const int32_t place : spans[rarest]) {
        const int64_t s = int64_t{place} - static_cast<int64_t>(rarest);
        if (s < 0) continue;
        bool follow = true;
        for (size_t k = 0; k < wholeWords && follow; ++k)
            follow = k == rarest || holds(k, static_cast<int32_t>(s + static_cast<int64_t>(k)));
        if (!follow) continue;
        const auto start = static_cast<size_t>(wordsView_[static_cast<size_t>(s)]);
        const size_t end = start + word.size();
        if (end > n || text.compare(start, word.size(), word) != 0) continue;
        if (!prefix && end < n && isWordChar(text[end])) continue;
        places.own.push_back(static_cast<int32_t>(s));
        if (firstOnly) break;
    }
    places.count += places.own.size() - before;
    return true;
}

bool TSearch::placesMeet(int32_t phraseCount, int32_t range) {
    const auto phrases = static_cast<size_t>(phraseCount);
    size_t anchor = 0;
    for (size_t p = 0; p < phrases; ++p) {
        if (places_[p].count == 0) return false;
        if (places_[p].count < places_[anchor].count) anchor = p;
    }
    if (phrases == 1) return true;
    const int64_t reach = int64_t{range} + 1;
    // Places in several runs are looked up by a bit per word (those of the rarest phrase only
    // with three phrases or more: with two, they are only walked).
    for (size_t p = 0; p < phrases; ++p) {
        Places& pl = places_[p];
        if (pl.runs.size() == 1 || (p == anchor && phrases == 2)) continue;
        pl.bits.assign(wordsView_.size() / 64 + 1, 0);
        for (const std::span<const int32_t> run : pl.runs)
            for (const int32_t w : run)
                pl.bits[static_cast<size_t>(w) / 64] |= uint64_t{1}
                                                        << (static_cast<size_t>(w) % 64);
    }
    // A stretch starts at a hit of some phrase and runs `reach` words on. Every stretch that
    // holds all phrases holds a place x of the rarest one: it starts at x, or at a place of
    // another phrase at most `reach` words before x.
    auto holdsAll = [&](int64_t from) {
        for (size_t p = 0; p < phrases; ++p)
            if (!places_[p].any(from, from + reach)) return false;
        return true;
    };
    for (const std::span<const int32_t> run : places_[anchor].runs) {
        for (const int32_t x : run) {
            bool near = true;
            for (size_t p = 0; p < phrases && near; ++p)
                near = p == anchor || places_[p].any(x - reach, x + reach);
            if (!near) continue;
            if (phrases == 2 || holdsAll(x)) return true;
            for (size_t p = 0; p < phrases; ++p) {
                if (p == anchor) continue;
                const Places& pl = places_[p];
                if (pl.runs.size() == 1) {
                    const std::span<const int32_t> r = pl.runs.front();
                    for (auto it = std::lower_bound(r.begin(), r.end(), x - reach);
                         it != r.end() && *it <= x; ++it)
                        if (holdsAll(*it)) return true;
                } else {
                    for (int64_t w = std::max<int64_t>(x - reach, 0); w <= x; ++w)
                        if ((pl.bits[static_cast<size_t>(w) / 64] >> (w % 64)) & 1u && holdsAll(w))
                            return true;
                }
            }
        }
    }
    return false;
}

bool TSearch::holdsSearch(const TQIRNOptions& options, int32_t range) {
    const int32_t phraseCount = options.phraseCount;
    auto plain = [&] {
        if (!scanPhraseWords(options)) return false;
        return phraseCount <= 1 || FindRanges(phraseCount, range);
    };
    // The plain pass searches every filled slot; a search built by BuildPhraseLists fills
    // just the first phraseCount.
    if (!order_ || options.condition == MatchCondition::AnySubstring || phraseCount < 1 ||
        phraseCount > kMaxPhrases ||
        (phraseCount < kMaxPhrases && !options.phrases[static_cast<size_t>(phraseCount)].empty()))
        return plain();
    hits_.clear();
    ranges_.clear();
    if (places_.size() < static_cast<size_t>(phraseCount)) places_.resize(kMaxPhrases);
    const bool firstOnly = phraseCount == 1;
    for (int32_t p = 0; p < phraseCount; ++p) {
        Places& places = places_[static_cast<size_t>(p)];
        places.runs.clear();
        places.own.clear();
        places.count = 0;
        const WordList& list = options.phrases[static_cast<size_t>(p)];
        size_t from = 0;
        while (from < list.size() && list[from].kind == WordNode::PhraseWord) ++from;
        // A phrase the scan would not search (an empty slot before the phrase count is
        // reached, a list without its phrase text): the plain pass decides.
        if (from == list.size()) return plain();
        for (size_t k = from; k < list.size(); ++k)
            if (!addPlaces(places, list[k].word, options.condition, firstOnly)) return plain();
        // The places of words of several words, complete now, are one more run.
        if (!places.own.empty()) {
            std::sort(places.own.begin(), places.own.end());
            places.runs.emplace_back(places.own);
        }
        std::erase_if(places.runs, [](std::span<const int32_t> r) { return r.empty(); });
        if (places.count == 0) return false;
    }
    return placesMeet(phraseCount, range);
}

} // namespace reader
