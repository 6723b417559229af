#pragma once
// An element's classification lists as the display and the banners read them: its portion
// marks and its level names, one per line of its classification settings.
#include <string>
#include <vector>

namespace korva {

struct TElement;

// The element's portion marks with "(u)" first, and its level names with "UNCLASSIFIED" first;
// index i of one names the level of index i of the other.
std::vector<std::string> elementMarkingList(const TElement& element);
std::vector<std::string> elementLevelList(const TElement& element);

} // namespace korva
