#pragma once
// The one tokeniser of module HTML. The matcher turns a module into plain text with it, the
// handbook writer builds the word index from it, and the highlighter lifts the markup out of
// a page with it, so that all three agree on what a word, a tag and an entity are.
//
// From the first "<BODY" on (any case; nothing without one):
//  - CR and LF are blanks; a blank that would follow a blank in the text is dropped;
//  - comments are dropped;
//  - the inline tags A, B, BIG, EM, FONT, I, S, SMALL, STRIKE, STRONG, SUB, SUP, TT and U
//    vanish, so a word split by them stays one word; every other tag becomes the byte $F4;
//  - "&" with a ";" within the next 10 characters is skipped up to that ";", which stays as
//    a separator; otherwise the "&" and the 9 characters after it are skipped;
//  - every other byte is copied; a run of letters and digits (ASCII) is a word.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

inline constexpr char kTagMark = static_cast<char>(0xF4);

inline bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Markup taken out of the text, with where it belongs: before the byte at `pos` of the
// plain text, or, when `replaces` is set, in place of that byte (the $F4 of a tag, the ";" of
// an entity).
struct LiftedMarkup {
    int32_t pos = 0;
    bool replaces = false;
    std::string_view text; // a view into the tokenised input
};

// Tokenises `html` into `text`, appending the offset of every word's first byte to
// `wordStarts`. With `lifted`, the markup that was taken out is recorded, so that the input
// can be put back together (less comments and collapsed blanks; CR and LF as blanks, except
// inside <PRE>, whose blanks and line breaks are recorded as written); text before the BODY
// tag is then recorded at position 0.
void tokeniseHtml(std::string_view html, std::string& text, std::vector<int32_t>& wordStarts,
                  std::vector<LiftedMarkup>* lifted = nullptr);

// The same for the upper-cased input: the text is as if `html` had been upper-cased (a-z to
// A-Z) first, without the copy.
void tokeniseHtmlUpper(std::string_view html, std::string& text, std::vector<int32_t>& wordStarts);

// The words of a tokenised text (for the word index).
template <typename F> void forEachWord(std::string_view text, F&& f) {
    size_t i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && isWordChar(text[j])) ++j;
        f(text.substr(i, j - i));
        i = j;
    }
}

} // namespace reader
