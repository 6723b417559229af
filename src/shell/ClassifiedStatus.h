#pragma once
// The classification banners of the main window while an item editor shows a classified item:
// the banners rise to the highest classification shown so far.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/ClassificationLists.h"

namespace korva {

struct TElement;
struct TDisplayData;

// Nothing while the display cannot determine its highest level (state 3), and nothing when
// `levelIndex` is not below the level already shown (a lower index is a higher
// classification; 0 means none is shown yet) or names no marking of the element. Otherwise
// the level becomes the one shown and the result is the banners' text: the level name
// upper-cased, with the display's state raised to 2, or "UNCLASSIFIED" for the unclassified
// mark "(U)".
std::optional<std::string> UpdateClassifiedStatus(TDisplayData& display, const TElement& element,
                                                  int32_t levelIndex);

} // namespace korva
