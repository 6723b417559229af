/*
 * Turns the open elements into the table of rows and cells that the main grid shows, and answers
 * questions about the finished table. Each element passes through two steps: prepareElementRows
 * reads which items pass the main filter and their highest marking, then RowBuilder lays out the
 * rows. The first step only reads the element and can run on several threads; the second runs in
 * list order, because each element starts below the one before and the classification banner
 * builds up across them. Building also writes row positions, class banners and category flags back
 * into the elements. Both steps must see the same column settings, since a group that no column
 * shows gets no list of passing items.
 */
#include "shell/DisplayData.h"

#include <algorithm>
#include <array>
#include <span>

#include "filtering/FilterApply.h"
#include "filtering/ParallelScan.h"
#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "shell/ClassificationLists.h"
#include "shell/RecomputeLevels.h"

namespace korva {

TDisplayData gDisplayData;

namespace {

constexpr size_t kInitialRows = 64;
constexpr size_t kRowGrowth = 32;

// Group 0 is the highest bit, so a column content of 0xA0 shows groups 0 and 2.
constexpr uint8_t groupBit(int32_t group) {
    return static_cast<uint8_t>(0x80u >> group);
}

// Indexes are 1-based and 0 means no category. Links read from the records can be passed in
// unchecked, as long as the caller tests the result for nullptr.
TCategory* CategoryAt(TRiskType& group, int32_t index) {
    const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
    if (index < 1 || index > count) return nullptr;
    return group.categories.Get(index - 1);
}

// Calls visit(slot) for each item slot of the category (its items are contiguous from
// firstItem) that lies inside the group's items, in order; stops when visit returns false.
template <class Visit>
void forEachItemSlot(const TRiskType& group, const TCategory& category, Visit visit) {
    if (category.firstItem < 1) return;
    const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
    for (int32_t n = 0; n < category.itemCount; ++n) {
        // With firstItem 5 and itemCount 3 the slots are 4, 5 and 6; if the group holds only 6
        // items, the walk ends after slot 5.
        const int32_t slot = category.firstItem - 1 + n;
        if (slot >= items) return;
        if (!visit(slot)) return;
    }
}

// Items fetched ahead while the records are read one after another. An item costs a few
// nanoseconds here, a record fetched from memory about a hundred: with many elements open the
// records are no longer in the caches, and a shorter distance left the rows waiting on them.
constexpr int32_t kPrefetchItems = 32;

// The category's parent, or 0 for a top-level category (or a parent link that leads nowhere).
int32_t ParentOf(TRiskType& group, int32_t index) {
    const TCategory* category = CategoryAt(group, index);
    if (category == nullptr) return 0;
    const int32_t parent = category->parentIndex;
    // A category that names itself as parent counts as top-level. Longer loops are not noticed
    // here, so callers that climb the parents limit their own steps.
    return (parent == index || CategoryAt(group, parent) == nullptr) ? 0 : parent;
}

bool displayShowsGroup(const TDisplayData& display, int32_t g) {
    // Only the columns in use count; content bits set for a column beyond numDisplayColumns do not
    // make a group shown.
    for (int32_t column = 0; column < display.numDisplayColumns; ++column) {
        if (columnShowsGroup(display, column, g)) return true;
    }
    return false;
}

// Holds the state of one build. Element is called for each element in list order, then EndRow if
// there was one, and Banner last, because the banner depends on what every classify call left
// behind.
class RowBuilder {
public:
    RowBuilder(TDisplayData& display, bool showAll) : d_(display), showAll_(showAll) {}

    // Builds the element's rows from what prepareElementRows found in it.
    void Element(int32_t index, TElement& element, const ElementRowInputs& inputs) {
        elementIndex_ = index;
        passing_ = &inputs.passing;
        classify(element, inputs.highestClass);
        for (TRiskType& group : element.riskTypes) group.shownDepth = 0;

        // With a single column the details cell in column 1 is out of view, so the details get a
        // second row of their own and the groups start one row lower.
        const bool oneColumn = d_.numDisplayColumns == 1;
        const int32_t first = r_;
        Cell(r_, 0, kCellElement, 0, 0);
        Cell(r_, 1, kCellElementDetails, 0, 0);
        Cell(r_, 2, kCellElement, 0, 0);
        ++r_;
        if (oneColumn) {
            Cell(r_, 0, kCellElementDetails, 0, 0);
            ++r_;
        }
        element.firstRow = static_cast<uint16_t>(first);
        element.rowCount = 1;

        if (element.expanded != 0 || showAll_) {
            for (int32_t column = 0; column < d_.numDisplayColumns; ++column) {
                // Every column starts again directly below the element's heading, so the columns
                // fill side by side and independently.
                r_ = first + (oneColumn ? 2 : 1);
                for (int32_t g = 0; g < kGroupCount; ++g) {
                    if (!columnShowsGroup(d_, column, g)) continue;
                    addGroupRows(element, g, column, first);
                }
            }
        }
        // The tallest column decides the height: with first at 10 and columns ending at rows 14
        // and 18, the element has 9 rows and the next one starts at row 19.
        element.rowCount = static_cast<uint16_t>(d_.highestRow + 1 - first);
        r_ = d_.highestRow + 1;
    }

    void EndRow(int32_t lastElement) {
        for (int32_t column = 0; column < 3; ++column) {
            Cell(r_, column, kCellEnd, -1, 0, lastElement);
        }
        // The row count is set only here, so until this point displayCellAt finds no cell in the
        // table being built.
        d_.rowCount = r_ + 1;
    }

    // The banner of the whole display (after every element was classified).
    void Banner() {
        if (d_.classState == kClassUndetermined) {
            d_.bannerText = kUndeterminedBanner;
            return;
        }
        if (d_.classState == kClassNone) {
            d_.bannerText.clear();
            return;
        }
        // The mark number is looked up in the lists of the last classified element. That holds for
        // all of them because differing definitions have already ended in the undetermined banner
        // above.
        const size_t at = static_cast<size_t>(std::max(d_.highestMark, 0));
        const std::string mark = at < lastMarks_.size() ? lastMarks_[at] : std::string();
        if (platform::toUpperCp1252(mark) != "(U)") {
            d_.classState = kClassAbove;
            d_.bannerText =
                platform::toUpperCp1252(at < lastLevels_.size() ? lastLevels_[at] : std::string());
        } else {
            d_.bannerText = kUnclassifiedLevel;
        }
    }

private:
    void Cell(int32_t row, int32_t column, uint8_t kind, int32_t value, uint8_t group) {
        Cell(row, column, kind, value, group, elementIndex_);
    }
    void Cell(int32_t row, int32_t column, uint8_t kind, int32_t value, uint8_t group,
              int32_t elementIndex) {
        SetDisplayCell(d_, row, column, elementIndex, kind, value, group);
    }

    void classify(TElement& element, int32_t highestClass) {
        element.highestClass = 0;
        element.classState = 0;
        if ((element.flags & kElementFlagClassified) == 0) {
            element.classBanner = classifiedProcessing ? kUnclassifiedLevel : "";
            return;
        }
        // The result is ignored for the first classified element, since previousDefinitions_ then
        // holds no element's definitions to compare with.
        const bool differs = AssignSecClassDefs(element.secClassInfo, previousDefinitions_);
        if (!seenClassified_) {
            d_.classState = kClassUnclassified;
            seenClassified_ = true;
        } else if (differs) {
            // Once undetermined, the display stays so: the first branch runs only once, and the
            // change to kClassAbove further down leaves this state alone.
            d_.classState = kClassUndetermined;
        }
        element.classState = 1;
        element.highestClass = highestClass;

        lastMarks_ = elementMarkingList(element);
        lastLevels_ = elementLevelList(element);
        const size_t at = static_cast<size_t>(element.highestClass);
        const std::string mark = at < lastMarks_.size() ? lastMarks_[at] : std::string();
        if (platform::toUpperCp1252(mark) != "(U)") {
            element.classState = 2;
            if (d_.classState != kClassUndetermined) d_.classState = kClassAbove;
            element.classBanner =
                platform::toUpperCp1252(at < lastLevels_.size() ? lastLevels_[at] : std::string());
        } else {
            element.classBanner = kUnclassifiedLevel;
        }
        // A lower index is a higher marking and 0 means none. Elements with 3, 0 and 2 in turn
        // leave highestMark at 3, 3 and then 2.
        if (element.highestClass > 0 &&
            (d_.highestMark == 0 || element.highestClass < d_.highestMark)) {
            d_.highestMark = element.highestClass;
        }
    }

    // True when the item in the slot of group g passes the main filter (FindPassingItems).
    bool itemPasses(int32_t g, int32_t slot) const {
        const std::vector<uint8_t>& passing = (*passing_)[static_cast<size_t>(g)];
        // The list is empty for a group that no column shows, so the size test makes every slot of
        // such a group fail.
        return slot >= 0 && static_cast<size_t>(slot) < passing.size() &&
               passing[static_cast<size_t>(slot)] != 0;
    }

    bool groupShown(int32_t g) const { return displayShowsGroup(d_, g); }

    void addGroupRows(TElement& element, int32_t g, int32_t column, int32_t first) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        // A spacer separates a group from the rows above it, but not from the element's heading or
        // a bare group header. With several columns and first at 10, a header at 11 and categories
        // at 12 and 13 put the spacer at 14 and the next header at 15.
        if (r_ > first + 2) {
            const TDisplayCell* above = displayCellAtBuild(r_ - 1, column);
            if (above == nullptr || above->kind != kCellGroupHeader) {
                Cell(r_, column, kCellSpacer, 0, 0);
                ++r_;
            }
        }
        Cell(r_, column, kCellGroupHeader, 0, static_cast<uint8_t>(g));
        ++r_;
        // A collapsed group ends here, before its category flags are decided, so they keep their
        // earlier values.
        if (group.expanded == 0 && !showAll_) return;

        decideCategoryFlags(group, g);
        // Indexes start at 1, hence the extra entry. The list is cleared for each group because
        // category numbers repeat from group to group.
        visited_.assign(static_cast<size_t>(kMaxCategories) + 1, false);
        const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
        TCategory* lastShown = nullptr;
        // Top-level categories in sibling order: category 1, then each one's next sibling.
        int32_t index = count > 0 ? 1 : 0;
        // The sibling links come from the records and could form a loop; the visited test and the
        // step limit both end the walk in that case.
        for (int32_t steps = 0; index > 0 && steps < count; ++steps) {
            TCategory* category = CategoryAt(group, index);
            if (category == nullptr || visited_[static_cast<size_t>(index)]) break;
            if ((category->displayFlags & kCategoryHasRow) != 0) {
                AddCategoryRows(group, g, column, index);
                lastShown = category;
            } else {
                visited_[static_cast<size_t>(index)] = true;
            }
            index = category->nextIndex;
        }
        // Which sibling is the last one shown is known only after the whole chain was walked.
        // decideCategoryFlags cleared the flag beforehand, so no earlier holder keeps it.
        if (lastShown != nullptr) lastShown->displayFlags |= kCategoryLastShownChild;
    }

    // Writes the category's row, then its passing items, then its subcategories by calling itself,
    // which gives the rows depth-first order.
    void AddCategoryRows(TRiskType& group, int32_t g, int32_t column, int32_t index) {
        TCategory* category = CategoryAt(group, index);
        if (category == nullptr || visited_[static_cast<size_t>(index)]) return;
        // The mark is set before the children are visited, so a child link that leads back to an
        // ancestor ends the recursion instead of repeating it.
        visited_[static_cast<size_t>(index)] = true;

        Cell(r_, column, kCellCategory, index, static_cast<uint8_t>(g));
        ++r_;
        const int32_t depth = std::max<int32_t>(category->depth, 0);
        // Keeps the deepest level that got a row in this group; Element sets it to 0 before the
        // columns are filled.
        group.shownDepth = static_cast<uint16_t>(std::max<int32_t>(group.shownDepth, depth));
        if (category->expanded == 0 && !showAll_) return;

        forEachItemSlot(group, *category, [&](int32_t slot) {
            if (itemPasses(g, slot)) {
                // The item kinds must follow kCellTemplate in group order. Slot 4 of group 1
                // becomes kind kCellTemplate + 1 with value 5, and readers such as
                // showRiskWorksheet subtract the 1 again.
                Cell(r_, column, static_cast<uint8_t>(kCellTemplate + g), slot + 1,
                     static_cast<uint8_t>(g));
                ++r_;
            }
            return true;
        });

        TCategory* lastAdded = nullptr;
        for (const uint16_t child : category->children) {
            TCategory* sub = CategoryAt(group, child);
            if (sub == nullptr || visited_[child]) continue;
            if ((sub->displayFlags & kCategoryHasRow) == 0 && !showAll_) continue;
            AddCategoryRows(group, g, column, child);
            lastAdded = sub;
        }
        if (lastAdded != nullptr) lastAdded->displayFlags |= kCategoryLastShownChild;
    }

    // Which categories of the group get a row, which are empty; the display counts of the
    // shown ones are cleared. Every category's flags are reset before any is decided, so a
    // parent stored after its child keeps what the child's items gave it.
    void decideCategoryFlags(TRiskType& group, int32_t g) {
        const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
        const bool showEmpty = displayEmptyCategories && !showAll_;
        for (int32_t c = 1; c <= count; ++c) {
            if (TCategory* category = CategoryAt(group, c)) {
                // Only the row flags are reset; other bits in displayFlags survive.
                category->displayFlags = static_cast<uint8_t>(
                    (category->displayFlags & ~(kCategoryHasRow | kCategoryLastShownChild)) |
                    kCategoryNoShownItems);
            }
        }
        for (int32_t c = 1; c <= count; ++c) {
            TCategory* category = CategoryAt(group, c);
            if (category == nullptr) continue;
            if (showEmpty) {
                category->displayFlags |= kCategoryHasRow;
                // When empty categories are shown, one with subcategories is not marked as empty,
                // even if none of its own items pass.
                if (!category->children.empty()) category->displayFlags &= ~kCategoryNoShownItems;
            }
            bool passing = false;
            // The walk stops at the first passing item, so passing ends up true only if one was
            // found.
            forEachItemSlot(group, *category, [&](int32_t slot) {
                passing = itemPasses(g, slot);
                return !passing;
            });
            if (!passing) continue;
            // A category that already has its row got it through a descendant handled earlier, and
            // its ancestors were dealt with at the same time.
            if (!showEmpty && (category->displayFlags & kCategoryHasRow) == 0) {
                showWithAncestors(group, c, count);
            }
            category->displayFlags &= ~kCategoryNoShownItems;
        }
        // This pass takes back rows that lie below a collapsed ancestor. If A is collapsed with
        // children B and C, an item in B shows A and stops there; an item in C then finds A
        // already shown and flags C alone, which must not appear.
        for (int32_t c = 1; c <= count; ++c) {
            TCategory* category = CategoryAt(group, c);
            if (category == nullptr || (category->displayFlags & kCategoryHasRow) == 0) continue;
            category->counts[2] = {};
            if (showAll_) continue;
            int32_t parent = ParentOf(group, c);
            // The whole chain is climbed because a grandparent may be collapsed while the direct
            // parent is expanded. The test reads expanded and not the row flag, so the order of
            // the categories does not matter.
            for (int32_t steps = 0; parent > 0 && steps < count; ++steps) {
                if (CategoryAt(group, parent)->expanded == 0) {
                    category->displayFlags &= ~kCategoryHasRow;
                    break;
                }
                parent = ParentOf(group, parent);
            }
        }
    }

    // Shows the category and its ancestors up to the first one already shown, from the top
    // down, stopping after a collapsed one.
    void showWithAncestors(TRiskType& group, int32_t index, int32_t count) {
        std::vector<int32_t> chain;
        for (int32_t c = index; c > 0 && static_cast<int32_t>(chain.size()) < count;
             c = ParentOf(group, c)) {
            const TCategory* category = CategoryAt(group, c);
            if (category == nullptr || (category->displayFlags & kCategoryHasRow) != 0) break;
            // A category met twice means the parent links form a loop, and the climb ends there.
            if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
            chain.push_back(c);
        }
        // The chain was gathered from the bottom up, so it is read backwards. For 7, 3, 1 the
        // order is 1, 3, 7; if 3 is collapsed, 1 and 3 get rows and 7 does not.
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            TCategory* category = CategoryAt(group, *at);
            // An ancestor loses the empty mark too, because a passing item lies somewhere below
            // it.
            category->displayFlags = static_cast<uint8_t>(
                (category->displayFlags | kCategoryHasRow) & ~kCategoryNoShownItems);
            if (category->expanded == 0 && !showAll_) break;
        }
    }

    // Reads cells during the build, when highestRow is the valid limit and rowCount is still 0.
    const TDisplayCell* displayCellAtBuild(int32_t row, int32_t column) const {
        if (row < 0 || row > d_.highestRow || column < 0 || column > 2) return nullptr;
        return &d_.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    }

    TDisplayData& d_;
    bool showAll_;
    // The next row to write in the current column; between elements, the first row below
    // everything written so far.
    int32_t r_ = 0;
    int32_t elementIndex_ = 0;
    std::vector<bool> visited_;
    // Borrowed from the caller's inputs and read only during the Element call that set it.
    const std::array<std::vector<uint8_t>, kGroupCount>* passing_ = nullptr;
    TSecClassInfo previousDefinitions_;
    bool seenClassified_ = false;
    // The lists of the classified element seen last, which Banner uses; an unclassified element
    // leaves them as they are.
    std::vector<std::string> lastMarks_{kUnclassifiedMark};
    std::vector<std::string> lastLevels_{kUnclassifiedLevel};
};

} // namespace

void resetDisplayData() {
    // Replacing the table frees its rows, so cell pointers obtained from displayCellAt earlier
    // must not be used afterwards.
    gDisplayData = TDisplayData{};
    gDisplayData.rows.resize(kInitialRows);
}

void applyDisplaySettings(TDisplayData& display) {
    // The value on the right is the global setting, not the member of the same name; the limit
    // matches the three cells of a row.
    display.numDisplayColumns = std::clamp<int32_t>(numDisplayColumns, 1, 3);
    display.columnContent = ColumnContent;
}

bool columnShowsGroup(const TDisplayData& display, int32_t column, int32_t group) {
    if (column < 0 || column > 2 || group < 0 || group >= kGroupCount) return false;
    return (display.columnContent[static_cast<size_t>(column)] & groupBit(group)) != 0;
}

void SetDisplayCell(TDisplayData& display, int32_t row, int32_t column, int32_t elementIndex,
                    uint8_t kind, int32_t value, uint8_t group) {
    if (row < 0 || column < 0 || column > 2) return;
    if (static_cast<size_t>(row) >= display.rows.size()) {
        const size_t needed = static_cast<size_t>(row) + 1;
        // Storage grows in steps of 32 rows: row 64 needs 65 and gives 96. Growing can move the
        // rows, so no cell pointer may be held across a call.
        display.rows.resize((needed + kRowGrowth - 1) / kRowGrowth * kRowGrowth);
    }
    // Rows are blanked as they are first reached, which removes what an earlier build left in the
    // storage. The first cell written also settles the row's element and whether it starts one, so
    // Element has to write its kCellElement cell before any other.
    while (display.highestRow < row) {
        ++display.highestRow;
        TDisplayRow& created = display.rows[static_cast<size_t>(display.highestRow)];
        created = TDisplayRow{};
        created.elementIndex = elementIndex;
        created.startsElement = kind == kCellElement;
    }
    TDisplayCell& cell = display.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    cell = TDisplayCell{kind, group, 0, value};
}

// Writes only to inputs, so several threads may run it at once if each has its own. A negative
// keptIndex means that no kept filter tables are to be used.
void prepareElementRows(const TDisplayData& display, const TElement& element,
                        ElementRowInputs& inputs, int32_t keptIndex) {
    inputs.highestClass = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        std::vector<uint8_t>& passing = inputs.passing[static_cast<size_t>(g)];
        passing.clear();
        // The list was cleared first, so inputs used again for another element carry nothing over
        // for a hidden group.
        if (!displayShowsGroup(display, g)) continue;
        const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        passing.resize(static_cast<size_t>(std::max(items, 0)), 0);
        const bool classified = (element.flags & kElementFlagClassified) != 0;
        auto marking = [&](int32_t classification) {
            // The highest marking of the passing items: the lowest definition index above 0.
            const int32_t m = FindSecMarkIndex(element, classification);
            if (m > 0 && (inputs.highestClass == 0 || m < inputs.highestClass))
                inputs.highestClass = m;
        };
        // The items the kept filter tables list are taken from them (2 marks an item listed),
        // the others, outside every category's range, from their records.
        const std::span<const TFilterItemEntry> kept = keptIndex >= 0
                                                           ? keptFilterItems(element, keptIndex, g)
                                                           : std::span<const TFilterItemEntry>();
        if (!kept.empty()) {
            for (const TFilterItemEntry& entry : kept) {
                const size_t slot = static_cast<size_t>(entry.itemNumber) - 1;
                // An item number of 0 wraps round to the largest size_t and is turned away here as
                // well.
                if (slot >= passing.size()) continue;
                const bool passes = filterbits::Test(group.filterBits[fmPrimary], entry.position);
                passing[slot] = passes ? 1 : 2;
                if (passes && classified) marking(entry.classified);
            }
        }
        // Finishes what the tables left open. If they list items 1 and 3 and only item 1 passes,
        // the list stands at 1, 0, 2: slot 0 is kept, slot 1 is read from its record and slot 2
        // goes back to 0.
        for (int32_t slot = 0; slot < items; ++slot) {
            if (!kept.empty()) {
                uint8_t& listed = passing[static_cast<size_t>(slot)];
                if (listed == 2) {
                    listed = 0;
                    continue;
                }
                if (listed != 0) continue;
            } else if (const TItem* ahead = group.items.Get(slot + kPrefetchItems)) {
                // A prefetch is only a hint to the processor and changes no result.
                __builtin_prefetch(&ahead->position);
                if (classified) __builtin_prefetch(&ahead->classified);
            }
            const TItem* item = group.items.Get(slot);
            if (item == nullptr || !passesMainFilter(group, *item)) continue;
            passing[static_cast<size_t>(slot)] = 1;
            if (classified) marking(item->classified);
        }
    }
}

namespace {

// The rows of the open elements from `from` to `to` (list positions); `prepared` gives an
// element's ElementRowInputs by list position, or nullptr for those to be read here; `built`
// is called with the list position once the element's rows are built.
template <class Prepared, class Built>
void buildRows(int32_t from, int32_t to, bool showAll, TDisplayData& display,
               const Prepared& prepared, const Built& built) {
    display.highestMark = 0;
    display.classState = kClassNone;
    display.elementScratch.clear();
    display.rowCount = 0;
    // With no row reached yet, SetDisplayCell blanks each row again, and the storage of the
    // earlier build can be reused.
    display.highestRow = -1;
    display.numDisplayColumns = std::clamp(display.numDisplayColumns, 1, 3);

    RowBuilder builder(display, showAll);
    ElementRowInputs own;
    int32_t last = -1;
    for (int32_t index = std::max(from, 0); index <= to && index < gElementCount; ++index) {
        TElement* element = gElements[static_cast<size_t>(index)].get();
        if (element == nullptr) continue;
        const ElementRowInputs* inputs = prepared(index);
        if (inputs == nullptr) {
            // Read just before the element's rows, while its records are still in the
            // processor's caches.
            prepareElementRows(display, *element, own);
            inputs = &own;
        }
        builder.Element(index, *element, *inputs);
        // The builder no longer reads this element's inputs after Element returns, so the callback
        // may release or overwrite them.
        built(index);
        last = index;
    }
    // Without elements there is no end row and rowCount stays 0; the banner is then empty, since
    // the class state is still kClassNone.
    if (last >= 0) builder.EndRow(last);
    builder.Banner();
}

void afterRowsNothing(int32_t) {}

} // namespace

void BuildDisplayRows(int32_t elementNumber, bool showAll, TDisplayData& display) {
    int32_t from = 0;
    int32_t to = gElementCount - 1;
    // Element numbers are 1-based and a negative one means all: 3 builds list position 2 alone,
    // while 0 leaves an empty range.
    if (elementNumber >= 0) {
        from = elementNumber - 1;
        to = elementNumber - 1;
    }
    from = std::max(from, 0);
    to = std::min(to, gElementCount - 1);
    const size_t count = static_cast<size_t>(std::max(to - from + 1, 0));
    const int32_t threads = elementScanThreads(static_cast<int32_t>(count));
    if (threads <= 1) {
        buildRows(
            from, to, showAll, display, [](int32_t) -> const ElementRowInputs* { return nullptr; },
            afterRowsNothing);
        return;
    }
    // Several elements: what their rows depend on is read from their records first, on
    // several threads (the records are only read).
    display.numDisplayColumns = std::clamp(display.numDisplayColumns, 1, 3);
    std::vector<ElementRowInputs> inputs(count);
    // Each job writes only its own entry of inputs, so no locking is needed between them.
    runOnThreads(threads, count, [&](size_t k) {
        const TElement* element = gElements[static_cast<size_t>(from) + k].get();
        if (element != nullptr) prepareElementRows(display, *element, inputs[k]);
    });
    buildRows(
        from, to, showAll, display,
        [&](int32_t index) -> const ElementRowInputs* {
            // The inputs are counted from the first element of the range, not from the start of
            // the list.
            return &inputs[static_cast<size_t>(index - from)];
        },
        afterRowsNothing);
}

void buildDisplayRowsFrom(const std::vector<const ElementRowInputs*>& inputs,
                          TDisplayData& display) {
    buildRows(
        0, gElementCount - 1, false, display,
        [&](int32_t index) {
            // Elements without an entry, or with a null one, are read in place by buildRows.
            return static_cast<size_t>(index) < inputs.size() ? inputs[static_cast<size_t>(index)]
                                                              : nullptr;
        },
        afterRowsNothing);
}

void buildDisplayRowsAlong(TDisplayData& display,
                           const std::function<const ElementRowInputs*(int32_t)>& before,
                           const std::function<void(int32_t)>& after) {
    // The callback before runs just ahead of each element's rows and may return nullptr to have
    // the records read here. What it returns must stay valid until after is called for the same
    // position.
    buildRows(0, gElementCount - 1, false, display, before, after);
}

const TDisplayCell* displayCellAt(const TDisplayData& display, int32_t row, int32_t column) {
    // The limit is rowCount and not the size of rows, because the storage usually reaches past the
    // last built row.
    if (row < 0 || row >= display.rowCount || column < 0 || column > 2) return nullptr;
    if (static_cast<size_t>(row) >= display.rows.size()) return nullptr;
    return &display.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

bool isSelectableCell(const TDisplayData& display, int32_t row, int32_t column) {
    const TDisplayCell* cell = displayCellAt(display, row, column);
    return cell != nullptr && cell->kind != kCellEmpty && cell->kind != kCellSpacer &&
           cell->kind != kCellEnd;
}

int32_t elementFirstRow(const TDisplayData& display, int32_t elementIndex) {
    for (int32_t row = 0; row < display.rowCount; ++row) {
        const TDisplayRow& at = display.rows[static_cast<size_t>(row)];
        // The index alone is not enough: the element's other rows carry it too, and so does the
        // end row for the last element.
        if (at.startsElement && at.elementIndex == elementIndex) return row;
    }
    return -1;
}

int32_t totalElementRows() {
    int32_t total = 0;
    for (int32_t index = 0; index < gElementCount; ++index) {
        if (const TElement* element = gElements[static_cast<size_t>(index)].get()) {
            // The end row belongs to no element's count: elements with 9 and 4 rows give 13, while
            // the table built from them has a rowCount of 14.
            total += element->rowCount;
        }
    }
    return total;
}

std::vector<int32_t> displayRowHeights(const TDisplayData& display, int32_t defaultHeight) {
    std::vector<int32_t> heights(static_cast<size_t>(std::max(display.rowCount, 0)), defaultHeight);
    for (int32_t row = 0; row < display.rowCount; ++row) {
        const TDisplayRow& at = display.rows[static_cast<size_t>(row)];
        // The gap after an element is added to its last row, except for the last element, where
        // the end row itself is the gap. With two elements of 3 rows each, row 2 is taller and row
        // 6 is only the gap.
        if (at.cells[0].kind == kCellEnd) {
            heights[static_cast<size_t>(row)] = kElementGapHeight;
        } else if (row + 1 < display.rowCount &&
                   display.rows[static_cast<size_t>(row) + 1].startsElement) {
            heights[static_cast<size_t>(row)] = defaultHeight + kElementGapHeight;
        }
    }
    return heights;
}

int32_t rowAboveForUpArrow(const TDisplayData& display, int32_t row, int32_t column) {
    if (display.rowCount <= 0) return -1;
    if (row >= display.rowCount) row = display.rowCount - 2;
    if (row < 0) row = 0;
    // Spacers and empty cells are passed over, so the cursor lands on a cell with content, or the
    // result is -1 when none lies above.
    for (int32_t above = row - 1; above >= 0; --above) {
        if (isSelectableCell(display, above, column)) return above;
    }
    return -1;
}

} // namespace korva
