#include "filtering/SearchPhrase.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/Sanitizers.h"

namespace korva {

namespace {

constexpr size_t kInitialTermRoom = 32;
constexpr size_t kTermGrowth = 16;

// The most bytes that upper-case to one byte which the first-and-last-byte comparison takes.
constexpr size_t kMaxCaseBytes = 4;

#if defined(__SSE2__)
// The most terms the first-and-last-byte comparison takes.
constexpr size_t kMaxPairTerms = 8;
#endif

// What matching in one pass needs, worked out from the terms when they are parsed.
struct OnePassTables {
    // Whether the terms fit the tables (at most 64 terms); otherwise matching upper-cases a copy.
    bool usable = false;
    // By byte: the terms whose first byte is the byte's upper case.
    std::array<uint64_t, 256> startsAt{};
    // The bytes that start some term in either case, for the sixteen-byte comparison (at most
    // kMaxStartBytes; with more every byte is looked up).
    std::vector<uint8_t> startBytes;
    // By group with terms: the bits of its terms.
    std::vector<uint64_t> groups;
    // By term: when it is at most eight bytes long and each of its bytes stands for exactly the
    // bytes of the text that equal its byte of `value` once its bit of `fold` is set in them
    // (the letters of plain ASCII in either case, or one byte as it is), the term occurs at a
    // place whose next eight bytes, with `fold` set and cut to the term by `mask`, equal `value`:
    // one comparison instead of one per byte.
    struct TermWord {
        uint64_t fold = 0;
        uint64_t value = 0;
        uint64_t mask = 0;
        bool usable = false;
    };
    std::vector<TermWord> words;
#if defined(__SSE2__)
    // The first-and-last-byte comparison, when the terms fit it (pairUsable): per term, the
    // bytes its first and its last byte may stand as in the text, each repeated over a block.
    // A place where both agree for some term is checked in full; every other place is passed
    // over without a look at its bytes, so a text is read sixteen bytes at a time.
    struct PairTerm {
        __m128i first[kMaxCaseBytes];
        __m128i last[kMaxCaseBytes];
        uint8_t firstCount = 0;
        uint8_t lastCount = 0;
        uint16_t lastOffset = 0; // from the term's first byte to its last
    };
    bool pairUsable = false;
    std::vector<PairTerm> pairTerms;
    size_t maxLastOffset = 0;
    // The same comparison in fewer steps, when every term's first and last byte stands as
    // one byte or as two that differ in the letter-case bit (0x20) alone, as the letters of
    // plain ASCII do (folded): a byte of the text with `fold` set equals `value` exactly when
    // it is one of those bytes. Kept in place, so that a block is compared without a look
    // elsewhere.
    struct FoldedPair {
        __m128i firstFold;
        __m128i firstValue;
        __m128i lastFold;
        __m128i lastValue;
        size_t lastOffset = 0;
    };
    bool folded = false;
    size_t foldedCount = 0;
    std::array<FoldedPair, kMaxPairTerms> foldedPairs{};
    // The folded comparison for exactly `foldedCount` terms (matchFolded).
    bool (*matchFolded)(const TParsedSearchPhrase&, const OnePassTables&,
                        std::string_view) = nullptr;
#endif
};
constexpr size_t kMaxOnePassTerms = 64;
constexpr size_t kMaxStartBytes = 8;
#if defined(__SSE2__)
constexpr size_t kMaxPairOffset = 63;
// A block's comparison reads up to the longest term's last byte past the block's end: the end
// of a text (shorter than a block and the longest term) is compared in a copy with room for
// that.
constexpr size_t kPairTailRoom = 2 * (kMaxPairOffset + 16);
// The smallest memory page of the processors the program runs on.
constexpr size_t kPageBytes = 4096;
#endif

// The parsed phrase with the caches that serve its matching.
struct SearchState {
    SearchState() { parsed.terms.reserve(kInitialTermRoom); }
    TParsedSearchPhrase parsed;
    OnePassTables onePass;
    // When a group has several terms: one term of each group (its longest), each a group of
    // its own. A text that matches the phrase holds every term of some group, so it holds
    // one of these: a text without any of them is ruled out by a comparison for fewer terms,
    // and only a text with one is matched against the phrase in full.
    bool keysUsable = false;
    TParsedSearchPhrase keys;
    OnePassTables keyTables;
    // The phrase exactly as last given, so that asking again with the same bytes (the usual
    // case: one filter's phrase against every text of every item) costs one comparison.
    std::string lastGiven;
};

SearchState gState;

TParsedSearchPhrase& State() {
    return gState.parsed;
}

// The code page's upper-case mapping as a table: matching upper-cases every searched text.
struct UpperTable {
    char map[256];
    UpperTable() {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<char>(platform::upperCp1252(static_cast<unsigned char>(i)));
    }
    char operator()(char c) const { return map[static_cast<unsigned char>(c)]; }
};
const UpperTable kUpper;

// Equal after upper-casing `phrase`; `upper` is upper-cased already.
bool sameUpper(std::string_view phrase, std::string_view upper) {
    if (phrase.size() != upper.size()) return false;
    for (size_t i = 0; i < phrase.size(); ++i)
        if (kUpper(phrase[i]) != upper[i]) return false;
    return true;
}

void addTerm(TParsedSearchPhrase& state, std::string& term, int16_t group) {
    if (term.empty()) return;
    if (state.terms.size() == state.terms.capacity())
        state.terms.reserve(state.terms.capacity() + kTermGrowth);
    state.terms.push_back({term, group});
    term.clear();
}

#if defined(__SSE2__)
// Fills `to` with the bytes that upper-case to `upper`, each repeated over a block; false when
// there are more than it holds.
bool caseBytes(char upper, __m128i (&to)[kMaxCaseBytes], uint8_t& count) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
        if (kUpper(static_cast<char>(b)) != upper) continue;
        if (count == kMaxCaseBytes) return false;
        to[count++] = _mm_set1_epi8(static_cast<char>(b));
    }
    return count > 0;
}

// The fold and the value that single out exactly the bytes that upper-case to `upper` (see
// FoldedPair); false when no such pair does.
bool foldedBytes(char upper, __m128i& fold, __m128i& value) {
    uint8_t bytes[3];
    size_t count = 0;
    for (int b = 0; b < 256 && count < 3; ++b)
        if (kUpper(static_cast<char>(b)) == upper) bytes[count++] = static_cast<uint8_t>(b);
    if (count == 1) {
        fold = _mm_setzero_si128();
        value = _mm_set1_epi8(static_cast<char>(bytes[0]));
        return true;
    }
    if (count == 2 && (bytes[0] ^ bytes[1]) == 0x20) {
        fold = _mm_set1_epi8(0x20);
        value = _mm_set1_epi8(static_cast<char>(bytes[0] | 0x20));
        return true;
    }
    return false;
}

bool matchPairsRest(const TParsedSearchPhrase& state, const OnePassTables& tables,
                    std::string_view text, size_t i, uint64_t found);
bool checkCandidates(const TParsedSearchPhrase& state, const OnePassTables& tables,
                     std::string_view text, size_t at, unsigned mask, uint64_t& found);
bool readableInPlace(const char* at, size_t bytes);

// The folded comparison for `Terms` terms, held in registers for the whole text: each block
// of sixteen bytes costs a few steps per term.
template <size_t Terms>
bool matchFoldedTerms(const TParsedSearchPhrase& state, const OnePassTables& tables,
                      std::string_view text) {
    __m128i firstFold[Terms];
    __m128i firstValue[Terms];
    __m128i lastFold[Terms];
    __m128i lastValue[Terms];
    size_t lastOffset[Terms];
    for (size_t t = 0; t < Terms; ++t) {
        const OnePassTables::FoldedPair& pair = tables.foldedPairs[t];
        firstFold[t] = pair.firstFold;
        firstValue[t] = pair.firstValue;
        lastFold[t] = pair.lastFold;
        lastValue[t] = pair.lastValue;
        lastOffset[t] = pair.lastOffset;
    }
    const char* data = text.data();
    const size_t n = text.size();
    const size_t reach = tables.maxLastOffset + 16;
    uint64_t found = 0;
    size_t i = 0;
    // As in matchPairs.
    for (; i < n && (i + reach <= n || readableInPlace(data + i, reach)); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i any = _mm_setzero_si128();
        for (size_t t = 0; t < Terms; ++t) {
            const __m128i first = _mm_cmpeq_epi8(_mm_or_si128(bytes, firstFold[t]), firstValue[t]);
            const __m128i ends =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + lastOffset[t]));
            const __m128i last = _mm_cmpeq_epi8(_mm_or_si128(ends, lastFold[t]), lastValue[t]);
            any = _mm_or_si128(any, _mm_and_si128(first, last));
        }
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
        if (mask == 0) [[likely]]
            continue;
        if (n - i < 16) mask &= (1u << (n - i)) - 1;
        if (mask && checkCandidates(state, tables, text, i, mask, found)) return true;
    }
    if (i >= n) return false;
    return matchPairsRest(state, tables, text, i, found);
}

template <size_t... Counts>
constexpr std::array<bool (*)(const TParsedSearchPhrase&, const OnePassTables&, std::string_view),
                     sizeof...(Counts)>
foldedMatchers(std::index_sequence<Counts...>) {
    return {&matchFoldedTerms<Counts + 1>...};
}

auto foldedMatcher(size_t terms) {
    static constexpr auto kMatchers = foldedMatchers(std::make_index_sequence<kMaxPairTerms>());
    return kMatchers[terms - 1];
}

void buildFoldedPairs(const TParsedSearchPhrase& state, OnePassTables& tables) {
    for (size_t t = 0; t < state.terms.size(); ++t) {
        const std::string& term = state.terms[t].text;
        OnePassTables::FoldedPair& pair = tables.foldedPairs[t];
        if (!foldedBytes(term.front(), pair.firstFold, pair.firstValue) ||
            !foldedBytes(term.back(), pair.lastFold, pair.lastValue))
            return;
        pair.lastOffset = term.size() - 1;
    }
    tables.foldedCount = state.terms.size();
    tables.folded = true;
    tables.matchFolded = foldedMatcher(tables.foldedCount);
}

void buildPairTerms(const TParsedSearchPhrase& state, OnePassTables& tables) {
    if (state.terms.size() > kMaxPairTerms) return;
    for (const TSearchTerm& term : state.terms) {
        if (term.text.size() - 1 > kMaxPairOffset) {
            tables.pairTerms.clear();
            return;
        }
        OnePassTables::PairTerm pair;
        pair.lastOffset = static_cast<uint16_t>(term.text.size() - 1);
        if (!caseBytes(term.text.front(), pair.first, pair.firstCount) ||
            !caseBytes(term.text.back(), pair.last, pair.lastCount)) {
            tables.pairTerms.clear();
            return;
        }
        tables.maxLastOffset = std::max<size_t>(tables.maxLastOffset, pair.lastOffset);
        tables.pairTerms.push_back(pair);
    }
    tables.pairUsable = true;
    buildFoldedPairs(state, tables);
}
#endif

// The fold and the value of one byte of a term (see TermWord); false when no pair singles out
// the bytes that upper-case to `upper`.
bool foldedByte(char upper, uint8_t& fold, uint8_t& value) {
    uint8_t bytes[3];
    size_t count = 0;
    for (int b = 0; b < 256 && count < 3; ++b)
        if (kUpper(static_cast<char>(b)) == upper) bytes[count++] = static_cast<uint8_t>(b);
    if (count == 1) {
        fold = 0;
        value = bytes[0];
        return true;
    }
    if (count == 2 && (bytes[0] ^ bytes[1]) == 0x20) {
        fold = 0x20;
        value = bytes[0] | 0x20;
        return true;
    }
    return false;
}

OnePassTables::TermWord termWord(const std::string& term) {
    OnePassTables::TermWord word;
    if constexpr (std::endian::native != std::endian::little) return word;
    if (term.size() > 8) return word;
    for (size_t k = 0; k < term.size(); ++k) {
        uint8_t fold = 0;
        uint8_t value = 0;
        if (!foldedByte(term[k], fold, value)) return word;
        word.fold |= uint64_t{fold} << (8 * k);
        word.value |= uint64_t{value} << (8 * k);
        word.mask |= uint64_t{0xFF} << (8 * k);
    }
    word.usable = true;
    return word;
}

void buildOnePassTables(const TParsedSearchPhrase& state, OnePassTables& tables) {
    tables = OnePassTables{};
    if (state.terms.empty() || state.terms.size() > kMaxOnePassTerms) return;
    std::array<bool, 256> starts{};
    int16_t previous = -1;
    for (size_t t = 0; t < state.terms.size(); ++t) {
        const TSearchTerm& term = state.terms[t];
        const auto first = static_cast<unsigned char>(term.text[0]);
        for (int b = 0; b < 256; ++b) {
            if (static_cast<unsigned char>(kUpper(static_cast<char>(b))) == first) {
                tables.startsAt[static_cast<size_t>(b)] |= uint64_t{1} << t;
                starts[static_cast<size_t>(b)] = true;
            }
        }
        if (term.group != previous) tables.groups.push_back(0);
        tables.groups.back() |= uint64_t{1} << t;
        previous = term.group;
        tables.words.push_back(termWord(term.text));
    }
    for (int b = 0; b < 256; ++b)
        if (starts[static_cast<size_t>(b)]) tables.startBytes.push_back(static_cast<uint8_t>(b));
    tables.usable = true;
#if defined(__SSE2__)
    buildPairTerms(state, tables);
#endif
}

// Whether some group has all its terms among `found`.
bool anyGroupComplete(const OnePassTables& tables, uint64_t found) {
    for (const uint64_t group : tables.groups)
        if ((group & found) == group) return true;
    return false;
}

// Adds to `found` the terms not found yet that occur at `at`; true when a group is complete.
bool checkTermsAt(const TParsedSearchPhrase& state, const OnePassTables& tables,
                  std::string_view text, size_t at, uint64_t& found) {
    uint64_t candidates = tables.startsAt[static_cast<unsigned char>(text[at])] & ~found;
    bool added = false;
    while (candidates) {
        const auto t = static_cast<size_t>(__builtin_ctzll(candidates));
        candidates &= candidates - 1;
        const std::string& term = state.terms[t].text;
        if (term.size() > text.size() - at) continue;
        const OnePassTables::TermWord& word = tables.words[t];
        if (word.usable && text.size() - at >= 8) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, text.data() + at, 8);
            if (((bytes | word.fold) & word.mask) != word.value) continue;
        } else {
            size_t k = 1;
            while (k < term.size() && kUpper(text[at + k]) == term[k]) ++k;
            if (k != term.size()) continue;
        }
        found |= uint64_t{1} << t;
        added = true;
    }
    return added && anyGroupComplete(tables, found);
}

#if defined(__SSE2__)
// The places among the sixteen from `block` (a copy of the text's bytes from `at`, with
// readable bytes after it) where an unfound term's first and last byte both agree; `count`
// (at most sixteen) of them lie in the text.
unsigned pairCandidates(const OnePassTables& tables, const char* block, size_t count,
                        uint64_t found) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i any = _mm_setzero_si128();
    if (tables.folded) {
        // Terms found already give candidates too (checkTermsAt passes over them): fewer
        // steps than leaving them out.
        for (size_t t = 0; t < tables.foldedCount; ++t) {
            const OnePassTables::FoldedPair& pair = tables.foldedPairs[t];
            const __m128i first =
                _mm_cmpeq_epi8(_mm_or_si128(bytes, pair.firstFold), pair.firstValue);
            const __m128i ends =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pair.lastOffset));
            const __m128i last = _mm_cmpeq_epi8(_mm_or_si128(ends, pair.lastFold), pair.lastValue);
            any = _mm_or_si128(any, _mm_and_si128(first, last));
        }
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
        if (count < 16) mask &= (1u << count) - 1;
        return mask;
    }
    for (size_t t = 0; t < tables.pairTerms.size(); ++t) {
        if (found & (uint64_t{1} << t)) continue;
        const OnePassTables::PairTerm& pair = tables.pairTerms[t];
        __m128i first = _mm_cmpeq_epi8(bytes, pair.first[0]);
        for (size_t k = 1; k < pair.firstCount; ++k)
            first = _mm_or_si128(first, _mm_cmpeq_epi8(bytes, pair.first[k]));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pair.lastOffset));
        __m128i last = _mm_cmpeq_epi8(ends, pair.last[0]);
        for (size_t k = 1; k < pair.lastCount; ++k)
            last = _mm_or_si128(last, _mm_cmpeq_epi8(ends, pair.last[k]));
        any = _mm_or_si128(any, _mm_and_si128(first, last));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
    if (count < 16) mask &= (1u << count) - 1;
    return mask;
}

// Checks the candidate places of `mask` from `at` on; true when a group is complete.
bool checkCandidates(const TParsedSearchPhrase& state, const OnePassTables& tables,
                     std::string_view text, size_t at, unsigned mask, uint64_t& found) {
    while (mask) {
        if (checkTermsAt(state, tables, text, at + static_cast<size_t>(__builtin_ctz(mask)), found))
            return true;
        mask &= mask - 1;
    }
    return false;
}

// Whether the `bytes` from `at` may be read where they stand: a memory page is readable as a
// whole, so they may when they lie in the page of `at` (the text's bytes among them are the
// only ones that count). A sanitizer that checks reads is told no lie about reading past a
// block: it sees the copy taken instead.
bool readableInPlace([[maybe_unused]] const char* at, [[maybe_unused]] size_t bytes) {
#if defined(KORVA_CHECKED_READS)
    return false;
#else
    return (reinterpret_cast<uintptr_t>(at) & (kPageBytes - 1)) + bytes <= kPageBytes;
#endif
}

bool matchPairs(const TParsedSearchPhrase& state, const OnePassTables& tables,
                std::string_view text) {
    if (tables.matchFolded) return tables.matchFolded(state, tables, text);
    const char* data = text.data();
    const size_t n = text.size();
    // Bytes one block's comparison reads from its start.
    const size_t reach = tables.maxLastOffset + 16;
    uint64_t found = 0;
    size_t i = 0;
    // Blocks whose comparison reads only the text, or bytes past its end in the same memory
    // page (most short texts are read so as a whole): a place past the end is never a
    // candidate (`count`), and a candidate is checked in the text.
    for (; i < n && (i + reach <= n || readableInPlace(data + i, reach)); i += 16) {
        const unsigned mask = pairCandidates(tables, data + i, std::min<size_t>(16, n - i), found);
        if (mask && checkCandidates(state, tables, text, i, mask, found)) return true;
    }
    if (i >= n) return false;
    return matchPairsRest(state, tables, text, i, found);
}

// The text from `i` on (shorter than a block's reach) from a copy with blank room after it;
// the candidates are checked in the text itself.
bool matchPairsRest(const TParsedSearchPhrase& state, const OnePassTables& tables,
                    std::string_view text, size_t i, uint64_t found) {
    const char* data = text.data();
    const size_t n = text.size();
    alignas(16) char tail[kPairTailRoom];
    const size_t rest = n - i;
    std::memcpy(tail, data + i, rest);
    // Only the bytes a comparison may read past the rest (they can only add candidates, which
    // are checked in the text).
    std::memset(tail + rest, 0, tables.maxLastOffset + 16);
    for (size_t j = 0; j < rest; j += 16) {
        const unsigned mask =
            pairCandidates(tables, tail + j, std::min<size_t>(16, rest - j), found);
        if (mask && checkCandidates(state, tables, text, i + j, mask, found)) return true;
    }
    return false;
}
#endif

// The key terms of the phrase (SearchState::keys), when they save work: when some group has
// more than one term and the fast comparison takes them.
void buildKeyTerms(const TParsedSearchPhrase& state) {
    gState.keysUsable = false;
    gState.keys.terms.clear();
    gState.keyTables = OnePassTables{};
#if defined(__SSE2__)
    if (!gState.onePass.folded) return;
    const std::vector<TSearchTerm>& terms = state.terms;
    for (size_t t = 0; t < terms.size();) {
        size_t longest = t;
        size_t end = t;
        for (; end < terms.size() && terms[end].group == terms[t].group; ++end)
            if (terms[end].text.size() > terms[longest].text.size()) longest = end;
        gState.keys.terms.push_back(
            {terms[longest].text, static_cast<int16_t>(gState.keys.terms.size())});
        t = end;
    }
    if (gState.keys.terms.size() == terms.size()) return;
    buildOnePassTables(gState.keys, gState.keyTables);
    gState.keysUsable = gState.keyTables.folded;
#else
    (void)state;
#endif
}

} // namespace

void ParseSearchPhrase(std::string_view upperPhrase) {
    TParsedSearchPhrase& state = State();
    gState.lastGiven.clear(); // the next match compares against the new phrase
    state.phrase.assign(upperPhrase);
    state.terms.clear();
    state.pattern.assign(1, ' ');
    ++state.parseCount;

    std::string p(upperPhrase);
    p += ' ';

    // '|' separates groups when one stands outside quotes; otherwise ',' does.
    char separator = ',';
    bool quoted = false;
    for (char c : p) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '|' && !quoted) {
            separator = '|';
            break;
        }
    }

    std::string term;
    int16_t group = 0;
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '"') {
            // A quoted part runs to the next quote, or to the end (keeping the added blank).
            size_t close = p.find('"', i + 1);
            size_t end = close == std::string::npos ? p.size() : close;
            term.append(p, i + 1, end - (i + 1));
            addTerm(state, term, group);
            i = close == std::string::npos ? p.size() : close + 1;
            continue;
        }
        if (c == separator) {
            addTerm(state, term, group);
            group = static_cast<int16_t>(group + 1);
            state.pattern += ' ';
        } else if (c == ' ' || c == ',') {
            addTerm(state, term, group);
        } else {
            term += c;
        }
        ++i;
    }
    buildOnePassTables(state, gState.onePass);
    buildKeyTerms(state);
}

namespace {

bool matchTermsIgnoringCase(const TParsedSearchPhrase& state, const OnePassTables& tables,
                            std::string_view text) {
    if (!tables.usable) {
        if (state.terms.empty()) return false;
        // More terms than the tables hold: an upper-cased copy (one per thread).
        thread_local TUpperText upper;
        upper.Clear();
        upper.appendUpper(text);
        return MatchSearchTerms(upper.View());
    }
#if defined(__SSE2__)
    if (tables.pairUsable) return matchPairs(state, tables, text);
#endif
    uint64_t found = 0;
    size_t i = 0;
#if defined(__SSE2__)
    if (tables.startBytes.size() <= kMaxStartBytes) {
        __m128i starts[kMaxStartBytes];
        const size_t count = tables.startBytes.size();
        for (size_t s = 0; s < count; ++s)
            starts[s] = _mm_set1_epi8(static_cast<char>(tables.startBytes[s]));
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            __m128i any = _mm_cmpeq_epi8(bytes, starts[0]);
            for (size_t s = 1; s < count; ++s)
                any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, starts[s]));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
            while (mask) {
                if (checkTermsAt(state, tables, text, i + static_cast<size_t>(__builtin_ctz(mask)),
                                 found))
                    return true;
                mask &= mask - 1;
            }
        }
    }
#endif
    for (; i < text.size(); ++i)
        if (checkTermsAt(state, tables, text, i, found)) return true;
    return false;
}

} // namespace

bool matchSearchTermsIgnoringCase(std::string_view text) {
#if defined(__SSE2__)
    // The usual case straight to the comparison sized to the terms (the key terms are only
    // used when it takes them).
    if (gState.keysUsable && !gState.keyTables.matchFolded(gState.keys, gState.keyTables, text))
        return false;
    if (gState.onePass.matchFolded)
        return gState.onePass.matchFolded(State(), gState.onePass, text);
#endif
    return matchTermsIgnoringCase(State(), gState.onePass, text);
}

bool termStartsInPrefix(std::string_view prefix, std::string_view text) {
    const TParsedSearchPhrase& state = State();
    const OnePassTables& tables = gState.onePass;
    if (!tables.usable) return !state.terms.empty();
    const size_t total = prefix.size() + text.size();
    for (size_t p = 0; p < prefix.size(); ++p) {
        uint64_t candidates = tables.startsAt[static_cast<unsigned char>(prefix[p])];
        while (candidates) {
            const auto t = static_cast<size_t>(__builtin_ctzll(candidates));
            candidates &= candidates - 1;
            const std::string& term = state.terms[t].text;
            if (term.size() > total - p) continue;
            size_t k = 1;
            for (; k < term.size(); ++k) {
                const size_t at = p + k;
                const char c = at < prefix.size() ? prefix[at] : text[at - prefix.size()];
                if (kUpper(c) != term[k]) break;
            }
            if (k == term.size()) return true;
        }
    }
    return false;
}

namespace {

bool anyMayStartIn(const std::vector<TSearchTerm>& terms, std::string_view headBytes) {
    const auto among = [headBytes](char upper) {
        for (const char b : headBytes)
            if (kUpper(b) == upper) return true;
        return false;
    };
    for (const TSearchTerm& term : terms) {
        const std::string& text = term.text;
        if (!among(text[0])) continue;
        if (text.size() == 1 || text[0] == ' ' || among(text[1])) return true;
    }
    return false;
}

} // namespace

bool termMayStartIn(std::string_view headBytes) {
    return anyMayStartIn(State().terms, headBytes);
}

bool keyMayStartIn(std::string_view headBytes) {
    return anyMayStartIn(gState.keysUsable ? gState.keys.terms : State().terms, headBytes);
}

bool keysMayOccur([[maybe_unused]] std::string_view text) {
#if defined(__SSE2__)
    if (gState.keysUsable) return gState.keyTables.matchFolded(gState.keys, gState.keyTables, text);
#endif
    return true;
}

bool MatchSearchTerms(std::string_view upperText) {
    const TParsedSearchPhrase& state = State();
    // Terms of one group stand together; the text matches when every term of some group
    // occurs in it. Groups without terms never match.
    bool inGroup = false;
    bool groupMatches = false;
    int16_t previous = 0;
    for (const TSearchTerm& term : state.terms) {
        if (!inGroup || term.group != previous) {
            if (inGroup && groupMatches) return true;
            inGroup = true;
            groupMatches = true;
            previous = term.group;
        }
        if (groupMatches && upperText.find(term.text) == std::string_view::npos)
            groupMatches = false;
    }
    return inGroup && groupMatches;
}

bool useSearchPhrase(std::string_view phrase) {
    TParsedSearchPhrase& state = State();
    if (phrase != gState.lastGiven) {
        if (!sameUpper(phrase, state.phrase)) ParseSearchPhrase(platform::toUpperCp1252(phrase));
        gState.lastGiven.assign(phrase);
    }
    return !state.terms.empty();
}

namespace {

void upperCaseBytes(char* to, const char* from, size_t count) {
    for (size_t k = 0; k < count; ++k) to[k] = kUpper(from[k]);
}

// Upper-cases eight plain ASCII bytes, where upper-casing only clears bit 5 of 'a' .. 'z';
// false (nothing written) when one of them is not plain ASCII.
bool upperCaseAscii8(char* to, const char* from) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = kOnes * 0x80;
    uint64_t word = 0;
    std::memcpy(&word, from, 8);
    if ((word & kHighBits) != 0) return false;
    // Each byte is below 0x80, so no sum carries into the next byte.
    const uint64_t fromA = word + kOnes * (0x80 - 'a');     // high bit: byte >= 'a'
    const uint64_t pastZ = word + kOnes * (0x80 - 'z' - 1); // high bit: byte > 'z'
    word ^= (fromA & ~pastZ & kHighBits) >> 2;              // 0x80 >> 2 is the case bit 0x20
    std::memcpy(to, &word, 8);
    return true;
}

#if defined(__SSE2__)
// The same for sixteen bytes.
bool upperCaseAscii16(char* to, const char* from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if (_mm_movemask_epi8(bytes) != 0) return false; // a byte with its high bit set
    // Every byte is 0 .. 127 here, so the signed comparisons order them as unsigned ones.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
    const __m128i upper = _mm_xor_si128(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), upper);
    return true;
}
#endif

// Upper-cases the bytes in blocks of `Block` while they are plain ASCII (the rest byte by
// byte); the last block may overlap the one before, which gives the same bytes again.
template <size_t Block, bool (*Ascii)(char*, const char*)>
void upperCaseBlocks(char* to, const char* from, size_t count) {
    size_t i = 0;
    for (; i + Block <= count; i += Block) {
        if (!Ascii(to + i, from + i)) upperCaseBytes(to + i, from + i, Block);
    }
    if (i < count && !Ascii(to + count - Block, from + count - Block))
        upperCaseBytes(to + i, from + i, count - i);
}

} // namespace

void upperCaseInto(char* to, std::string_view text) {
    const char* from = text.data();
    const size_t n = text.size();
#if defined(__SSE2__)
    if (n >= 16) {
        upperCaseBlocks<16, upperCaseAscii16>(to, from, n);
        return;
    }
#endif
    if (n >= 8) {
        upperCaseBlocks<8, upperCaseAscii8>(to, from, n);
        return;
    }
    upperCaseBytes(to, from, n);
}

char* TUpperText::extend(size_t bytes) {
    if (buffer_.size() - size_ < bytes) buffer_.resize(std::max(2 * buffer_.size(), size_ + bytes));
    char* at = buffer_.data() + size_;
    size_ += bytes;
    return at;
}

void TUpperText::appendUpper(std::string_view text) {
    upperCaseInto(extend(text.size()), text);
}

void TUpperText::appendPlain(std::string_view text) {
    if (!text.empty()) std::memcpy(extend(text.size()), text.data(), text.size());
}

bool MatchSearchPhrase(std::string_view phrase, std::string_view text) {
    if (!useSearchPhrase(phrase)) return false;
    return matchSearchTermsIgnoringCase(text);
}

const TParsedSearchPhrase& currentSearchPhrase() {
    return State();
}

void resetSearchPhrase() {
    TParsedSearchPhrase& state = State();
    state.phrase.clear();
    state.terms.clear();
    state.terms.shrink_to_fit();
    state.terms.reserve(kInitialTermRoom);
    state.pattern.clear();
    state.parseCount = 0;
    gState.lastGiven.clear();
    gState.onePass = OnePassTables{};
    gState.keysUsable = false;
    gState.keys = TParsedSearchPhrase{};
    gState.keyTables = OnePassTables{};
}

} // namespace korva
