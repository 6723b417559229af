#pragma once
// Texts as lists of lines, the way the element's multi-line fields (notes, marker texts,
// option texts, caption lists) are kept: lines end with CR LF, CR or LF, and a line break at
// the very end does not start another line. Rebuilt texts end every line, the last one too,
// with CR LF. (Trimming and the other plain text routines: platform/PlainText.h.)
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The lines of a text; an empty text has none.
std::vector<std::string> splitTextLines(std::string_view text);

// The lines joined, each followed by CR LF.
std::string joinTextLines(const std::vector<std::string>& lines);

} // namespace korva
