#include "filtering/SearchPhrase.h"

#include "platform/CodePage.h"

namespace korva {

namespace {

constexpr size_t kInitialTermRoom = 32;
constexpr size_t kTermGrowth = 16;

TParsedSearchPhrase gState = [] {
    TParsedSearchPhrase fresh;
    fresh.terms.reserve(kInitialTermRoom);
    return fresh;
}();

// The phrase exactly as last given, so that asking again with the same bytes (the usual case:
// one filter's phrase against every text of every item) costs one comparison.
std::string gLastGiven;

// Upper-cased text of the last match, kept so that matching allocates only while texts grow.
std::string gUpperText;

TParsedSearchPhrase& State() {
    return gState;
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
bool SameUpper(std::string_view phrase, std::string_view upper) {
    if (phrase.size() != upper.size()) return false;
    for (size_t i = 0; i < phrase.size(); ++i)
        if (kUpper(phrase[i]) != upper[i]) return false;
    return true;
}

void AddTerm(TParsedSearchPhrase& state, std::string& term, int16_t group) {
    if (term.empty()) return;
    if (state.terms.size() == state.terms.capacity())
        state.terms.reserve(state.terms.capacity() + kTermGrowth);
    state.terms.push_back({term, group});
    term.clear();
}

} // namespace

void ParseSearchPhrase(std::string_view upperPhrase) {
    TParsedSearchPhrase& state = State();
    gLastGiven.clear(); // the next match compares against the new phrase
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
            AddTerm(state, term, group);
            i = close == std::string::npos ? p.size() : close + 1;
            continue;
        }
        if (c == separator) {
            AddTerm(state, term, group);
            group = static_cast<int16_t>(group + 1);
            state.pattern += ' ';
        } else if (c == ' ' || c == ',') {
            AddTerm(state, term, group);
        } else {
            term += c;
        }
        ++i;
    }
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

bool MatchSearchPhrase(std::string_view phrase, std::string_view text) {
    TParsedSearchPhrase& state = State();
    if (phrase != gLastGiven) {
        if (!SameUpper(phrase, state.phrase)) ParseSearchPhrase(platform::toUpperCp1252(phrase));
        gLastGiven.assign(phrase);
    }
    if (state.terms.empty()) return false;

    std::string& upper = gUpperText;
    upper.resize(text.size());
    char* out = upper.data(); // kept in a local: stores through char may alias the string
    const char* in = text.data();
    for (size_t i = 0, n = text.size(); i < n; ++i) out[i] = kUpper(in[i]);
    return MatchSearchTerms(upper);
}

const TParsedSearchPhrase& CurrentSearchPhrase() {
    return State();
}

void ResetSearchPhrase() {
    TParsedSearchPhrase& state = State();
    state.phrase.clear();
    state.terms.clear();
    state.terms.shrink_to_fit();
    state.terms.reserve(kInitialTermRoom);
    state.pattern.clear();
    state.parseCount = 0;
    gLastGiven.clear();
}

} // namespace korva
