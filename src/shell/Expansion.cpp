/*
 * Gives an element, its groups and their categories one common expanded state; empty category
 * slots are skipped and a stored count above kMaxCategories is cut to that limit.
 */
#include "shell/Expansion.h"

#include <algorithm>

#include "model/Element.h"

namespace korva {

void ExpandElement(TElement& element, bool expanded) {
    const uint8_t flag = expanded ? 1 : 0;
    element.expanded = flag;
    for (TRiskType& group : element.riskTypes) {
        group.expanded = flag;
        const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t c = 0; c < count; ++c) {
            if (TCategory* category = group.categories.Get(c)) category->expanded = flag;
        }
    }
}

} // namespace korva
