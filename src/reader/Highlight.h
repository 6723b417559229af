#pragma once
// Hit highlighting of a module page shown from a search tab: every occurrence of a phrase in
// the search-words colour, of a synonym in the synonyms colour, and, for searches of several
// phrases, every stretch where all phrases occur within the range in the range colour,
// enclosed in the private marks <TEXT_RANGE> and </TEXT_RANGE>. The page's markup is lifted
// out with the matcher's own tokeniser, the matcher's hits and ranges are found on the text
// that remains, and the markup is put back together with the colour tags.
#include "reader/QirnOptions.h"

#include <cstdint>
#include <functional>
#include <string>

namespace reader {

inline constexpr int32_t kClGreen = 0x008000;
inline constexpr int32_t kClRed = 0x0000FF;
inline constexpr int32_t kClFuchsia = 0xFF00FF;

class THighlight {
public:
    int32_t rangeColor = kClGreen;
    int32_t searchWordsColor = kClRed;
    int32_t synonymsColor = kClFuchsia;
    bool highlightAll = false;
    // "Illegal HTML tag found" / "Illegal HTML character found", once per place.
    std::function<void(const std::string&)> onMessage;

    // `html` is the page body from its BODY tag; on return it is the highlighted body. The
    // body loses its comments and its runs of blanks (CR and LF become blanks); everything
    // else stays as written apart from the inserted tags.
    void HighlightText(const TQIRNOptions& options, std::string& html) const;
};

} // namespace reader
