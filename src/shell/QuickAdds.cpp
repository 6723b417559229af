/*
 * Supports adding a product risk, problem or category to an element: it previews labels and weight
 * shares, checks for full groups and repeated names, and inserts the new record. Items and
 * categories lie in display order in flat blocks, and references between them are numbers counted
 * from 1, while slots count from 0. An insertion in the middle therefore has to shift the records
 * behind it and correct the stored numbers that point past the gap. The insert functions test
 * their conditions before changing anything, so a refusal leaves the element as it was.
 */
#include "shell/QuickAdds.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"

namespace korva {

namespace {

// Gives null for a group number out of range; the full checks treat that as full and the name
// checks as not found.
const TRiskType* groupOf(const TElement& element, int32_t group) {
    if (group < 0 || group >= kGroupCount) return nullptr;
    return &element.riskTypes[static_cast<size_t>(group)];
}

// Limits the stored count to what a group can hold, so a damaged count cannot send the loops below
// past the last slot.
int32_t categoryTotal(const TRiskType& group) {
    return std::clamp<int32_t>(group.categoryCount, 0, kMaxCategories);
}

int32_t itemTotal(const TRiskType& group) {
    return std::clamp<int32_t>(group.itemCount, 0, kMaxItems);
}

// The wording comes from the settings and can be changed by the [Labels] section.
const std::string& groupLabel(int32_t group) {
    return group == 2 ? problem : product_risk;
}

} // namespace

std::string weightShareText(int32_t weight, int32_t others) {
    // Added in 64 bits so that two large weights cannot overflow. A weight of 25 beside others of
    // 75 gives "out of 100  ( 25.0% )"; a total of 0 gets its own text to avoid dividing by zero.
    const int64_t total = static_cast<int64_t>(weight) + others;
    if (total == 0) return "out of 0  (  0.0% )";
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "out of %lld  (%5.1f%% )", static_cast<long long>(total),
                  static_cast<double>(weight) * 100.0 / static_cast<double>(total));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// New product risk or problem

bool groupItemsFull(const TElement& element, int32_t group) {
    const TRiskType* g = groupOf(element, group);
    return g == nullptr || g->itemCount >= kMaxItems;
}

std::string groupItemsFullMessage(int32_t group) {
    return "This group already holds " + std::to_string(kMaxItems) + " items.\r\rNo further " +
           groupLabel(group) + " can be added.";
}

std::string newItemLabel(const TElement& element, int32_t group) {
    // With syncProblemIDs set, problems continue the count of group 1 but keep their own letter: a
    // group 1 counter of 7 gives "C-08" for group 2. The label is a preview and leaves the counter
    // unchanged.
    const int32_t counterGroup = group == 2 && syncProblemIDs ? 1 : group;
    const TRiskType* counter = groupOf(element, counterGroup);
    const int64_t next =
        counter != nullptr ? static_cast<int64_t>(counter->itemNumberCounter) + 1 : 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c-%02lld", static_cast<char>('A' + group),
                  static_cast<long long>(next));
    return buffer;
}

bool itemNameExists(const TElement& element, int32_t group, std::string_view name) {
    const TRiskType* g = groupOf(element, group);
    if (g == nullptr) return false;
    // Case is ignored but blanks are not trimmed, and the whole group is searched, not one
    // category.
    const std::string wanted = ToUpper(name);
    for (int32_t i = 0; i < itemTotal(*g); ++i) {
        const TItem* item = g->items.Get(i);
        if (item != nullptr && ToUpper(item->name) == wanted) return true;
    }
    return false;
}

int32_t insertNewProdRisk(TElement& element, int32_t group, int32_t categoryNumber,
                          const TNewItemInput& input) {
    // Returns the new item's position counted from 1, or 0 when refused. The category number also
    // counts from 1, so its record is in slot categoryNumber - 1.
    if (group != 1 && group != 2) return 0;
    TRiskType& g = element.riskTypes[static_cast<size_t>(group)];
    const int32_t categoryCount = categoryTotal(g);
    if (categoryNumber < 1 || categoryNumber > categoryCount) return 0;
    TCategory* category = g.categories.Get(categoryNumber - 1);
    if (category == nullptr || groupItemsFull(element, group)) return 0;

    std::unique_ptr<TItem> record;
    if (group == 1) {
        auto risk = std::make_unique<TProdRisk>();
        InitProdRisk(*risk);
        record = std::move(risk);
    } else {
        auto problemRecord = std::make_unique<TProblem>();
        InitProblem(*problemRecord);
        record = std::move(problemRecord);
    }
    // Valid for both branches only while TProblem derives from TProdRisk.
    TProdRisk& item = static_cast<TProdRisk&>(*record);
    item.kind = group == 1 ? kKindProdRisk : kKindProblem;
    item.catIndex = categoryNumber;
    item.catRef = static_cast<int16_t>(categoryNumber);
    // Uses the count from before this item is added; it is raised further down, after the slots
    // are settled.
    item.idnum = category->itemCount + 1;
    item.owner = &element;
    item.name = input.name;
    item.desc = input.description;
    item.weight = input.weight;
    item.probability = static_cast<int16_t>(InvertScale(input.likelihoodIndex));
    item.perfImpact = static_cast<uint8_t>(InvertScaleNA(input.impactIndex[0]));
    item.safeImpact = static_cast<uint8_t>(InvertScaleNA(input.impactIndex[1]));
    item.costImpact = static_cast<uint8_t>(InvertScaleNA(input.impactIndex[2]));
    item.schdImpact = static_cast<uint8_t>(InvertScaleNA(input.impactIndex[3]));
    // The original ratings start equal to the current ones, so they are copied after the scale
    // conversion.
    item.origProbability = item.probability;
    item.origPerfImpact = item.perfImpact;
    item.origSafeImpact = item.safeImpact;
    item.origCostImpact = item.costImpact;
    item.origSchdImpact = item.schdImpact;
    item.level = ComputeRiskLevel(element, item, activeImpactFactor);
    // The dialog's "affects" boxes are never checked: the flags stay 0.
    item.affectsPerf = item.affectsCost = item.affectsSchd = 0;
    item.lastUpdate = TodayJulian();
    item.perform = input.performer;

    // Categories read without a first item index get theirs from the running count.
    int32_t running = 1;
    // Must run before the new item is counted. Categories holding 3, 0 and 2 items get first
    // indexes 1, 4 and 4.
    for (int32_t c = 0; c < categoryCount; ++c) {
        TCategory* each = g.categories.Get(c);
        if (each == nullptr) continue;
        if (each->firstItem == 0) each->firstItem = static_cast<uint16_t>(running);
        running += each->itemCount;
    }

    const int32_t oldCount = itemTotal(g);
    g.itemCount = static_cast<uint16_t>(oldCount + 1);
    int32_t n = oldCount + 1;
    if (categoryNumber < categoryCount) {
        // Slot categoryNumber holds the category after the chosen one, and the new item goes in
        // front of its first item. With 3, 0 and 2 items, adding to category 1 gives n = 4, the
        // later first indexes become 5 and 5, and slots 3 and 4 move up by one.
        const TCategory* next = g.categories.Get(categoryNumber);
        n = next != nullptr ? std::clamp<int32_t>(next->firstItem, 1, oldCount + 1) : oldCount + 1;
        for (int32_t c = categoryNumber; c < categoryCount; ++c) {
            if (TCategory* later = g.categories.Get(c)) ++later->firstItem;
        }
        auto& scope = g.filterBits[fmExtractScope];
        // Runs from the end downwards so that no item is overwritten before it has moved. Each
        // item's scope bit and position move with it; otherwise the filter would apply to its
        // neighbour.
        for (int32_t slot = oldCount - 1; slot >= n - 1; --slot) {
            g.items[slot + 1] = std::move(g.items[slot]);
            if (TItem* moved = g.items.Get(slot + 1)) ++moved->position;
            if (TestBit(scope, slot)) {
                SetBit(scope, slot + 1);
            } else {
                ClearBit(scope, slot + 1);
            }
        }
    }

    ++category->itemCount;
    category->totalWeight = static_cast<uint16_t>(category->totalWeight + input.weight);
    AssignItemNumber(element, group, item.riskidnum);
    item.position = static_cast<uint16_t>(n - 1);
    // The reference stays good after this move, because ownership passes on while the object
    // remains where it is.
    g.items[n - 1] = std::move(record);
    SetBit(g.filterBits[fmExtractScope], n - 1);
    element.modified = 1;
    RegisterObject(element, item, true);
    return n;
}

// ---------------------------------------------------------------------------------------------
// New category

bool groupCategoriesFull(const TElement& element, int32_t group) {
    const TRiskType* g = groupOf(element, group);
    return g == nullptr || g->categoryCount >= kMaxCategories;
}

std::string groupCategoriesFullMessage(int32_t group) {
    return "This group already holds " + std::to_string(kMaxCategories) +
           " categories.\r\rNo further " + groupLabel(group) + " Category can be added.";
}

std::string newCategoryLabel(const TElement& element, int32_t group, int32_t parent) {
    const TRiskType* g = groupOf(element, group);
    if (g == nullptr) return {};
    if (parent < 0) {
        int32_t number = 1;
        // The last top-level category decides the next number: with idnum 3 in group 1 the label
        // is "B-4.0". With no top-level category the number stays 1.
        for (int32_t c = categoryTotal(*g) - 1; c >= 0; --c) {
            const TCategory* each = g->categories.Get(c);
            if (each != nullptr && each->depth == 0) {
                number = each->idnum + 1;
                break;
            }
        }
        return std::string(1, static_cast<char>('A' + group)) + "-" + std::to_string(number) + ".0";
    }
    const TCategory* p = g->categories.Get(parent - 1);
    if (p == nullptr) return {};
    std::string id = CategoryCaption(group, *p);
    // Keeps the caption's first word and, for a top-level parent, drops its last two characters.
    // From "B-2.0" with one subcategory and two items this makes "B-2.4", as both kinds share the
    // numbering.
    id = id.substr(0, id.find(' '));
    if (p->parentIndex < 0 && id.size() >= 2) id.resize(id.size() - 2);
    return id + "." + std::to_string(p->childCount + p->itemCount + 1);
}

int32_t newCategorySiblingWeight(const TElement& element, int32_t group, int32_t parent) {
    const TRiskType* g = groupOf(element, group);
    if (g == nullptr) return 0;
    // A parent record keeps its own total. The top level has no such record, so the weights of its
    // categories are added up instead.
    if (parent >= 0) {
        const TCategory* p = g->categories.Get(parent - 1);
        return p != nullptr ? p->totalWeight : 0;
    }
    int32_t sum = 0;
    for (int32_t c = 0; c < categoryTotal(*g); ++c) {
        const TCategory* each = g->categories.Get(c);
        if (each != nullptr && each->depth == 0) sum += each->weight;
    }
    return sum;
}

bool categoryNameExists(const TElement& element, int32_t group, std::string_view name) {
    const TRiskType* g = groupOf(element, group);
    if (g == nullptr) return false;
    const std::string wanted = ToUpper(name);
    for (int32_t c = 0; c < categoryTotal(*g); ++c) {
        const TCategory* each = g->categories.Get(c);
        if (each != nullptr && ToUpper(each->name) == wanted) return true;
    }
    return false;
}

TCategory* insertNewCategory(TElement& element, int32_t group, int32_t parent,
                             std::string_view name, int32_t weight) {
    if (group != 1 && group != 2) return nullptr;
    TRiskType& g = element.riskTypes[static_cast<size_t>(group)];
    const int32_t oldCount = categoryTotal(g);
    if (groupCategoriesFull(element, group)) return nullptr;
    TCategory* p = nullptr;
    if (parent >= 0) {
        // A negative parent means the top level, so 0 is neither that nor a valid number and is
        // refused.
        if (parent < 1 || parent > oldCount) return nullptr;
        p = g.categories.Get(parent - 1);
        if (p == nullptr) return nullptr;
    }

    auto record = std::make_unique<TCategory>();
    TCategory& category = *record;
    InitCategory(category);
    category.name = std::string(name);
    category.weight = static_cast<uint16_t>(weight);
    category.parentIndex = static_cast<int16_t>(p != nullptr ? parent : -1);
    category.prevIndex = -1;
    category.nextIndex = -1;
    category.itemCount = 0;
    category.owner = &element;
    category.expanded = 1;

    // Its level: itself and every ancestor (a damaged loop of parents ends at the block size).
    int32_t level = 1;
    // Starting at 1 for the category itself, a parent that has one ancestor of its own gives level
    // 3. The group's depth is only ever raised to this level.
    for (int32_t up = category.parentIndex, guard = 0; up >= 1 && guard < kMaxCategories; ++guard) {
        const TCategory* ancestor = g.categories.Get(up - 1);
        if (ancestor == nullptr) break;
        ++level;
        up = ancestor->parentIndex;
    }
    if (level > g.levelDepth) g.levelDepth = static_cast<uint16_t>(level);

    g.categoryCount = static_cast<uint16_t>(oldCount + 1);
    int32_t n = oldCount + 1;
    if (p == nullptr) {
        category.idnum = 1;
        category.depth = 0;
        // A top-level category goes to the very end, so nothing needs shifting; it is linked
        // behind the last one of depth 0 and takes the following number.
        for (int32_t c = oldCount - 1; c >= 0; --c) {
            TCategory* last = g.categories.Get(c);
            if (last != nullptr && last->depth == 0) {
                last->nextIndex = static_cast<int16_t>(n);
                category.prevIndex = static_cast<int16_t>(c + 1);
                category.idnum = last->idnum + 1;
                break;
            }
        }
    } else {
        // Skips everything deeper than the parent, so the new category follows its whole subtree.
        // With depths 0, 1, 2, 1, 0, parent 1 gives n = 5 and parent 2 gives n = 4.
        n = parent + 1;
        while (n <= oldCount) {
            const TCategory* each = g.categories.Get(n - 1);
            if (each == nullptr || each->depth <= p->depth) break;
            ++n;
        }
        // Since n is at least 2 here, the markers -1 and 0 are left alone. References must be
        // raised before the new links are written, or those, which hold n, would be raised as
        // well.
        auto raise = [n](auto& index) {
            if (index >= n) ++index;
        };
        for (int32_t c = 0; c < oldCount; ++c) {
            TCategory* each = g.categories.Get(c);
            if (each == nullptr) continue;
            raise(each->parentIndex);
            raise(each->nextIndex);
            raise(each->prevIndex);
            for (uint16_t& child : each->children) raise(child);
        }
        for (int32_t i = 0; i < itemTotal(g); ++i) {
            TItem* item = g.items.Get(i);
            if (item == nullptr) continue;
            raise(item->catRef);
            raise(item->catIndex);
        }
        // The child without a successor is the last sibling. Children lie before n, so their
        // numbers still match their slots although the records behind have not moved yet.
        for (int32_t k = 0; k < p->childCount && k < static_cast<int32_t>(p->children.size());
             ++k) {
            TCategory* sibling = g.categories.Get(p->children[static_cast<size_t>(k)] - 1);
            if (sibling != nullptr && sibling->nextIndex == -1) {
                sibling->nextIndex = static_cast<int16_t>(n);
                category.prevIndex = static_cast<int16_t>(p->children[static_cast<size_t>(k)]);
                break;
            }
        }
        // Raised first so that the list can grow to fit, four zero entries at a time. A third
        // child gets idnum 3 and is entered in children[2].
        ++p->childCount;
        while (p->children.size() < p->childCount) p->children.resize(p->children.size() + 4, 0);
        category.idnum = p->childCount;
        p->children[static_cast<size_t>(p->childCount - 1)] = static_cast<uint16_t>(n);
        category.depth = static_cast<int16_t>(p->depth + 1);
    }

    // Also runs downwards, and does nothing for a top-level category, where n is oldCount + 1.
    for (int32_t slot = oldCount - 1; slot >= n - 1; --slot) {
        g.categories[slot + 1] = std::move(g.categories[slot]);
    }
    g.categories[n - 1] = std::move(record);
    element.modified = 1;
    RegisterObject(element, category, true);
    return &category;
}

} // namespace korva
