#pragma once
// Search phrases of the Query Filter page. A phrase is a disjunction of groups of terms: a text
// matches when every term of at least one group occurs in it, letter case ignored.
//
// Groups are separated by "|" when the phrase has a "|" outside double quotes, otherwise by
// ","; terms of a group are separated by blanks (and, with "|" groups, by commas too). A
// double-quoted part is taken as it stands, blanks and separators included. So "tank pump |
// valve" means (TANK and PUMP) or VALVE, and "tank, pump" means TANK or PUMP.
//
// The phrase last parsed is kept program-wide and parsed again only when a different phrase
// (after upper-casing) is matched. User-interface thread only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct TSearchTerm {
    std::string text;  // upper-cased
    int16_t group = 0; // 0-based group number
};

// The parsed phrase as kept between calls.
struct TParsedSearchPhrase {
    std::string phrase;             // upper-cased, without the blank added for parsing
    std::vector<TSearchTerm> terms; // in order of appearance
    std::string pattern;            // one blank per group
    int32_t parseCount = 0;         // how often a phrase was parsed (for tests)
};

// True when the text matches the phrase (see above). An empty phrase, or one of only blanks and
// separators, matches nothing.
bool MatchSearchPhrase(std::string_view phrase, std::string_view text);

// Makes `phrase` the kept one, parsing it when it differs (after upper-casing) from the phrase
// last parsed, and tells whether it has any term. To match many texts against one phrase, call
// this once and then MatchSearchTerms with each text upper-cased (TUpperText): the same answers
// as MatchSearchPhrase for each text.
bool useSearchPhrase(std::string_view phrase);

// Writes the text upper-cased by the code page to `to`, which has room for all its bytes and
// does not overlap the text.
void upperCaseInto(char* to, std::string_view text);

// A text put together and upper-cased piece by piece in a buffer that only grows, so that
// matching many texts allocates nothing once the buffer is large enough.
class TUpperText {
public:
    void Clear() { size_ = 0; }
    void Truncate(size_t size) { size_ = std::min(size, size_); }
    size_t Size() const { return size_; }
    // Appends the text upper-cased, or as it stands.
    void appendUpper(std::string_view text);
    void appendPlain(std::string_view text);
    std::string_view View() const { return {buffer_.data(), size_}; }

private:
    char* extend(size_t bytes);
    std::string buffer_;
    size_t size_ = 0;
};

// Parses an upper-cased phrase into the kept state.
void ParseSearchPhrase(std::string_view upperPhrase);

// Matches an upper-cased text against the kept terms.
bool MatchSearchTerms(std::string_view upperText);

// Matches a text as it is stored (not upper-cased) against the kept terms, letter case ignored:
// the same answer as MatchSearchTerms with the text upper-cased, found in one pass over the
// text for all the terms, without a copy. Only reads the kept state, so several threads may
// match at once while nobody parses.
bool matchSearchTermsIgnoringCase(std::string_view text);

// Whether some kept term occurs in the text made of `prefix` followed by `text` at a place
// inside `prefix` (running on into `text` or not), letter case ignored. When none does, the
// terms that occur in that text are those that occur in `text`, so it matches exactly when
// `text` alone does (matchSearchTermsIgnoringCase): a short prefix such as an identifier is
// looked at here, and the long text after it is matched in place without putting the two
// together. True whenever the kept terms are too many to tell (then match the text as a
// whole). Only reads the kept state, as matchSearchTermsIgnoringCase.
bool termStartsInPrefix(std::string_view prefix, std::string_view text);

// Whether some kept term might occur, in a text made of a head and any text after it, at a
// place inside the head, where the head is made only of bytes among `headBytes` (which holds a
// blank) and ends in a blank: a term might when its first byte is one of them, letter case
// ignored, and it is one byte long, starts with a blank or has one of them as its second byte
// too. When none might, such a text matches exactly when the text after the head does, without
// a look at the head. Only reads the kept state.
bool termMayStartIn(std::string_view headBytes);

// The same question for the key terms alone: the one term of each group that a text is first
// looked for (a text that matches holds the key of the group it matches by). When none might
// start in such a head, a text made of the head and a text after it matches only if the text
// after it holds a key (keysMayOccur), so most texts are ruled out without a look at the head.
// Without key terms every term counts as one. Only reads the kept state.
bool keyMayStartIn(std::string_view headBytes);

// False when the text holds no key term of the kept phrase, so that neither it nor any text
// made of a head (see keyMayStartIn) and it matches; true otherwise, and whenever the kept
// phrase has no key terms. Only reads the kept state.
bool keysMayOccur(std::string_view text);

// The kept state (read-only).
const TParsedSearchPhrase& currentSearchPhrase();

// Forgets the parsed phrase, as at program start.
void resetSearchPhrase();

} // namespace korva
