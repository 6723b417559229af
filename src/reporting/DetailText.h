#pragma once
// Text routines of the risk worksheet: wrapping a text into lines of a fixed step, and the
// rebuilt text of a paragraph continued on a new page with its portion mark carried onto the
// first continued line. Widths are device pixels measured by the caller's canvas.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// Ends a wrapped line that closes a paragraph; drawing removes it.
inline constexpr char kParagraphEnd = '\x04';
// Every wrapped text of the worksheet advances by this step (report units), whatever the font.
inline constexpr int32_t kDetailLineStep = 40;

using DeviceWidthFunction = std::function<int32_t(std::string_view)>;

// Wraps `text` into `list`: line feeds are dropped, trailing tabs, returns and blanks cut; a
// return ends a paragraph; a line that grows wider than `limit` pixels is cut after the last
// blank, "!", "-", "." or "?" of its second half, else before the character that did not fit.
// A line always keeps at least one character, so a word wider than the limit still moves on
// (one character per line at worst). Empty lines are added up to `minLines`.
void FormatWrappedText(std::string_view text, std::vector<std::string>& list, int32_t limit,
                       int32_t minLines, const DeviceWidthFunction& width);

// The text to print again from wrapped line `firstLine` on a new page. With classified
// processing the lines are portion-marked, line `firstLine` takes the mark of its paragraph,
// starts a paragraph of its own, and each paragraph becomes one line again; otherwise the text
// comes back unchanged.
std::string ContinuationText(const TElement& element, std::string text, int32_t firstLine,
                             int32_t limit, const DeviceWidthFunction& width);

// The line without its paragraph end marks.
std::string withoutParagraphEnds(std::string_view line);

} // namespace korva
