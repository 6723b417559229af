#include "shell/RecomputeLevels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>
#include <span>
#include <typeinfo>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/ParallelScan.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "shell/WarningPanel.h"

namespace korva {

LevelCounts gGlobalLevelCounts{};

namespace {

// Item records fetched ahead while a category's items are read one after another.
constexpr int32_t kPrefetchItems = 8;
// Templates ahead of the recomputation whose questions are fetched: nearer than the records,
// so that the template's question range has arrived by the time it is read.
constexpr int32_t kPrefetchQuestionsOf = 4;

// Fetches the bytes from..to (offsets into the record) into the caches; reads nothing. A
// prefetch of an address that is not mapped is dropped by the processor, so an offset past
// the end of a smaller record is harmless.
void prefetchRange(const void* record, ptrdiff_t from, ptrdiff_t to) {
    const char* bytes = static_cast<const char*>(record);
    for (ptrdiff_t at = from; at < to; at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + to - 1);
}

// Where the fields the recomputation reads lie in an item record: from its start (the type
// information) to the identity of its classification, and a template's totals and question
// range near its end; in a question, its answer, weights and performer.
struct RecomputedFields {
    ptrdiff_t itemEnd;
    ptrdiff_t templateFrom;
    ptrdiff_t templateTo;
    ptrdiff_t questionFrom;
    ptrdiff_t questionTo;
};
const RecomputedFields kRecomputedFields = [] {
    const TTemplate templ;
    const TQuestion question;
    const auto at = [](const void* start, const void* field) {
        return static_cast<const char*>(field) - static_cast<const char*>(start);
    };
    return RecomputedFields{
        at(&templ, &templ.classified + 1),
        at(&templ, &templ.weightTotal),
        std::max(at(&templ, &templ.firstQuestion + 1), at(&templ, &templ.questionCount + 1)),
        at(&question, &question.compliant),
        at(&question, &question.perform + 1),
    };
}();

// Brings in, ahead of the recomputation, item `ahead` of the group (its records' lines the
// level and the repairs read) and the questions of template `questionsOf`, whose record was
// fetched a few items earlier.
void prefetchForRecompute(const TRiskType& group, int32_t g, int32_t ahead, int32_t questionsOf) {
    if (const TItem* item = group.items.Get(ahead)) {
        prefetchRange(item, 0, kRecomputedFields.itemEnd);
        if (g == 0)
            prefetchRange(item, kRecomputedFields.templateFrom, kRecomputedFields.templateTo);
    }
    if (g != 0) return;
    const TItem* item = group.items.Get(questionsOf);
    // The exact type decides at once for the usual record; any other goes the long way.
    const TTemplate* templ = item == nullptr ? nullptr
                             : &typeid(*item) == &typeid(TTemplate)
                                 ? static_cast<const TTemplate*>(item)
                                 : asTemplate(item);
    if (templ == nullptr || templ->firstQuestion <= 0) return;
    const int32_t first = templ->firstQuestion - 1;
    const int32_t end = std::min<int32_t>(first + templ->questionCount, kMaxQuestions);
    for (int32_t q = first; q < end; ++q) {
        if (const TQuestion* question = group.questions.Get(q))
            prefetchRange(question, kRecomputedFields.questionFrom, kRecomputedFields.questionTo);
    }
}

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// into += from x weight, each value held inside the 32-bit range.
void addWeighted(LevelCounts& into, const LevelCounts& from, int64_t weight) {
    for (size_t i = 0; i < into.size(); ++i) {
        into[i] = saturate(static_cast<int64_t>(into[i]) + static_cast<int64_t>(from[i]) * weight);
    }
}

// The weight a category, item or group brings into the roll-up.
int64_t rollUpWeight(int64_t weight, bool noWeights) {
    return (noWeights || !useAdvancedWeighting) ? 1 : weight;
}

TCategory* Category(TRiskType& group, int32_t index) {
    if (index < 1 || index > group.categoryCount) return nullptr;
    return group.categories.Get(index - 1);
}

// The answers of the object index to "does this identity name a person of the element?",
// kept while one element is recomputed. Every item asks for three persons and a template for
// the performer of each of its questions, mostly the same few identities; the index itself
// is searched once per distinct identity. The object index does not change during the
// recomputation, so an answer stays true for the whole element.
class PersonLookup {
public:
    // Forgets the answers of the previous element.
    void Begin(TElement& element) {
        element_ = &element;
        if (keys_.empty()) Resize(kInitialSlots);
        std::fill(keys_.begin(), keys_.end(), 0u);
        used_ = 0;
    }

    // True when the identity (not 0) names a person, exactly as FindObject with kind 'U' says.
    bool isPerson(uint32_t id) {
        size_t slot = Slot(id);
        if (keys_[slot] == id) {
            // The index's own look-up counts every search; a remembered answer counts as one.
            if (found_[slot] != 0) {
                ++gObjectLookupHits;
            } else {
                ++gObjectLookupMisses;
            }
            return found_[slot] != 0;
        }
        const bool found = FindObject(*element_, kKindPerson, id) != nullptr;
        if (2 * (used_ + 1) > keys_.size()) {
            Resize(2 * keys_.size());
            slot = Slot(id);
        }
        keys_[slot] = id;
        found_[slot] = found ? 1 : 0;
        ++used_;
        return found;
    }

private:
    static constexpr size_t kInitialSlots = 4096; // twice the persons an element may hold

    // The slot holding `id`, or the empty slot where it belongs (linear probing; 0 = empty).
    size_t Slot(uint32_t id) const {
        const size_t mask = keys_.size() - 1;
        size_t slot = (id * 0x9E3779B1u) & mask;
        while (keys_[slot] != 0 && keys_[slot] != id) slot = (slot + 1) & mask;
        return slot;
    }

    void Resize(size_t slots) {
        std::vector<uint32_t> keys(slots, 0u);
        std::vector<uint8_t> found(slots, 0);
        keys_.swap(keys);
        found_.swap(found);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == 0) continue;
            const size_t slot = Slot(keys[i]);
            keys_[slot] = keys[i];
            found_[slot] = found[i];
        }
    }

    TElement* element_ = nullptr;
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> found_;
    size_t used_ = 0;
};

// Clears a person identity that names no person of the element; true when it did.
bool clearUnknownPerson(PersonLookup& persons, uint32_t& personId) {
    if (personId == 0 || persons.isPerson(personId)) return false;
    personId = 0;
    return true;
}

bool riskRangesDiffer(const TElement& a, const TElement& b) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& ga = a.riskTypes[static_cast<size_t>(g)];
        const TRiskType& gb = b.riskTypes[static_cast<size_t>(g)];
        if (ga.maxLvlMed != gb.maxLvlMed || ga.maxLvlLow != gb.maxLvlLow) return true;
    }
    return false;
}

void recomputeItem(TElement& element, PersonLookup& persons, int32_t groupIndex, TItem& item,
                   int32_t today, uint8_t& warningFlags) {
    TRiskType& group = element.riskTypes[static_cast<size_t>(groupIndex)];
    uint8_t local = 0;
    if (item.flags == kItemFlagChangedByProgram) local |= kWarnChangedByProgram;

    char level = item.level;
    TTemplate* templ = nullptr;
    if (groupIndex == 0) {
        templ = asTemplate(&item);
        if (templ == nullptr) return;
        level = ComputeTemplateLevel(element, *templ, true, kImpactActive, today);
        if (!element.milestones.empty()) {
            const int32_t firstMilestone = element.milestones.front().date;
            if (firstMilestone > templ->begActivityDate) {
                templ->begActivityDate = firstMilestone;
                templ->beginActivityPct = 0.0f;
                templ->beginActivityMS = 0;
                local |= kWarnBeginDateCorrected;
            }
        }
    } else if (groupIndex == 1) {
        level = ComputeRiskLevel(element, item, kImpactActive);
    } else {
        level = ComputeProblemLevel(element, item, kImpactActive);
    }

    bool personCleared = false;
    personCleared |= clearUnknownPerson(persons, item.initialize);
    personCleared |= clearUnknownPerson(persons, item.monitor);
    personCleared |= clearUnknownPerson(persons, item.approve);
    if (templ != nullptr) {
        for (int32_t q = 0; q < templ->questionCount; ++q) {
            if (TQuestion* question = templateQuestion(group, *templ, q)) {
                personCleared |= clearUnknownPerson(persons, question->perform);
            }
        }
    }
    if (personCleared) local |= kWarnInvalidPersonnel;

    if (level != item.level && (item.level != kLevelTbd || level == kLevelNotApplicable)) {
        item.level = level;
    }

    if ((local & (kWarnBeginDateCorrected | kWarnInvalidPersonnel)) != 0) {
        warningFlags |= kWarnChangedByProgram | local;
        element.modified = 1;
        item.flags |= kItemFlagChangedByProgram;
        if ((local & kWarnInvalidPersonnel) != 0) item.flags |= kItemFlagCorrected;
    } else if ((local & kWarnChangedByProgram) != 0) {
        warningFlags |= kWarnChangedByProgram;
    }
}

const TCategory* Category(const TRiskType& group, int32_t index) {
    if (index < 1 || index > group.categoryCount) return nullptr;
    return group.categories.Get(index - 1);
}

// A group's items as the kept filter tables list them (keptFilterItems), with where each
// category's items start in the list: category c's are entries start[c] .. start[c + 1] - 1.
struct KeptItems {
    std::span<const TFilterItemEntry> items;
    std::vector<uint32_t> start;

    explicit KeptItems(std::span<const TFilterItemEntry> table)
        : items(table), start(static_cast<size_t>(kMaxCategories) + 2, 0) {
        // The tables list the categories in ascending order.
        size_t at = 0;
        for (size_t c = 1; c < start.size(); ++c) {
            while (at < items.size() && items[at].categoryNumber < c) ++at;
            start[c] = static_cast<uint32_t>(at);
        }
    }
};

// The roll-up of a category and its subtree into the side tables. Reads the element only, and
// with `kept` the items' position, weight and level from the kept filter tables instead of
// their records.
void rollUpCategoryIn(const TRiskType& group, int32_t g, int32_t index, bool noWeights,
                      std::vector<uint8_t>& visited, ElementRollUp& totals,
                      const KeptItems* kept = nullptr) {
    const TCategory* category = Category(group, index);
    if (category == nullptr || visited[static_cast<size_t>(index)]) return;
    visited[static_cast<size_t>(index)] = 1;
    std::vector<ElementRollUp::Category>& categories = totals.categories[static_cast<size_t>(g)];
    ElementRollUp::Category& own = categories[static_cast<size_t>(index)];

    own.passing = 0;
    for (uint16_t childIndex : category->children) {
        const int32_t child = childIndex;
        const TCategory* sub = Category(group, child);
        if (sub == nullptr || visited[static_cast<size_t>(child)]) continue;
        rollUpCategoryIn(group, g, child, noWeights, visited, totals, kept);
        const ElementRollUp::Category& subTotals = categories[static_cast<size_t>(child)];
        own.passing = saturate(int64_t{own.passing} + subTotals.passing);
        addWeighted(own.total, subTotals.total, rollUpWeight(sub->weight, noWeights));
    }

    const FilterBitSet& passing = group.filterBits[fmPrimary];
    auto count = [&](int32_t weight, char levelLetter) {
        own.passing = saturate(int64_t{own.passing} + 1);
        const int32_t level = levelCountIndex(levelLetter);
        if (level < 0) return;
        auto& total = own.total[static_cast<size_t>(level)];
        total =
            saturate(total + rollUpWeight(weight, noWeights) * (useAdvancedWeighting ? 100 : 1));
        auto& ownCount = own.own[static_cast<size_t>(level)];
        ownCount = saturate(int64_t{ownCount} + 1);
    };
    if (kept != nullptr) {
        // The same items as the loop over the category's range below, in the same order.
        const size_t from = kept->start[static_cast<size_t>(index)];
        const size_t to = kept->start[static_cast<size_t>(index) + 1];
        for (size_t at = from; at < to; ++at) {
            const TFilterItemEntry& entry = kept->items[at];
            if (TestBit(passing, entry.position)) count(entry.weight, entry.level);
        }
        NormaliseToPercent(own.total);
        return;
    }
    const int32_t first = category->firstItem; // 1-based
    const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
    for (int32_t n = 0; n < category->itemCount; ++n) {
        const int32_t slot = first - 1 + n;
        if (first < 1 || slot >= items) break;
        if (const TItem* ahead = group.items.Get(slot + kPrefetchItems)) {
            // The weight and level, and the position a few lines further on.
            __builtin_prefetch(&ahead->weight);
            __builtin_prefetch(&ahead->position);
        }
        const TItem* item = group.items.Get(slot);
        if (item == nullptr || !TestBit(passing, item->position)) continue;
        count(item->weight, item->level);
    }
    NormaliseToPercent(own.total);
}

void rollUpGroupIn(const TElement& element, int32_t g, bool noWeights, ElementRollUp& totals,
                   const KeptItems* kept = nullptr) {
    const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
    int32_t& passing = totals.groupPassing[static_cast<size_t>(g)];
    LevelCounts& counts = totals.groupCounts[static_cast<size_t>(g)];
    passing = 0;
    std::vector<uint8_t> visited(static_cast<size_t>(kMaxCategories) + 1, 0);
    std::vector<uint8_t> inChain(static_cast<size_t>(kMaxCategories) + 1, 0);
    for (int32_t index = group.categoryCount > 0 ? 1 : -1; Category(group, index) != nullptr;) {
        if (inChain[static_cast<size_t>(index)]) break; // a sibling chain that loops
        inChain[static_cast<size_t>(index)] = 1;
        const TCategory& category = *Category(group, index);
        // A category already counted as another one's child is not counted again.
        if (!visited[static_cast<size_t>(index)]) {
            rollUpCategoryIn(group, g, index, noWeights, visited, totals, kept);
            const ElementRollUp::Category& own =
                totals.categories[static_cast<size_t>(g)][static_cast<size_t>(index)];
            passing = saturate(int64_t{passing} + own.passing);
            addWeighted(counts, own.total, rollUpWeight(category.weight, noWeights));
        }
        index = category.nextIndex;
    }
    NormaliseToPercent(counts);
}

// With `keptIndex` 0 or more, the element's position in the open list, each group's items are
// read from the kept filter tables where they are kept.
void rollUpElementIn(const TElement& element, ElementRollUp& totals, int32_t keptIndex = -1) {
    const bool noWeights = elementHasNoWeights(element);
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const std::span<const TFilterItemEntry> table = keptIndex >= 0
                                                            ? keptFilterItems(element, keptIndex, g)
                                                            : std::span<const TFilterItemEntry>();
        // An empty table is kept for no element, or for a group without items in categories.
        if (!table.empty()) {
            const KeptItems kept(table);
            rollUpGroupIn(element, g, noWeights, totals, &kept);
        } else {
            rollUpGroupIn(element, g, noWeights, totals);
        }
        addWeighted(totals.counts, totals.groupCounts[static_cast<size_t>(g)],
                    rollUpWeight(element.riskTypes[static_cast<size_t>(g)].weight, noWeights));
    }
    NormaliseToPercent(totals.counts);
}

// The side tables as the element holds them now; `cleared` starts every count at zero, as a
// fresh roll-up does (the passing counts of categories the roll-up does not reach stay).
void loadRollUp(const TElement& element, bool cleared, ElementRollUp& totals) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        std::vector<ElementRollUp::Category>& categories =
            totals.categories[static_cast<size_t>(g)];
        categories.assign(static_cast<size_t>(kMaxCategories) + 1, {});
        const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t c = 1; c <= count; ++c) {
            const TCategory* category = group.categories.Get(c - 1);
            if (category == nullptr) continue;
            ElementRollUp::Category& side = categories[static_cast<size_t>(c)];
            side.passing = category->passingCount;
            if (cleared) continue;
            side.total = category->counts[0];
            side.own = category->counts[1];
        }
        totals.groupCounts[static_cast<size_t>(g)] = cleared ? LevelCounts{} : group.levelCounts;
        totals.groupPassing[static_cast<size_t>(g)] = group.passingCount;
    }
    totals.counts = cleared ? LevelCounts{} : element.levelCounts;
}

} // namespace

void computeElementRollUp(const TElement& element, ElementRollUp& totals, int32_t keptIndex) {
    loadRollUp(element, true, totals);
    rollUpElementIn(element, totals, keptIndex);
}

void storeElementRollUp(TElement& element, const ElementRollUp& totals) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const std::vector<ElementRollUp::Category>& categories =
            totals.categories[static_cast<size_t>(g)];
        const int32_t count =
            std::min<int32_t>(group.categoryCount, static_cast<int32_t>(categories.size()) - 1);
        for (int32_t c = 1; c <= count; ++c) {
            TCategory* category = group.categories.Get(c - 1);
            if (category == nullptr) continue;
            const ElementRollUp::Category& side = categories[static_cast<size_t>(c)];
            category->counts[0] = side.total;
            category->counts[1] = side.own;
            category->passingCount = side.passing;
        }
        group.levelCounts = totals.groupCounts[static_cast<size_t>(g)];
        group.passingCount = totals.groupPassing[static_cast<size_t>(g)];
    }
    element.levelCounts = totals.counts;
}

int32_t levelCountIndex(char level) {
    switch (level) {
    case kLevelTbd:
        return 0;
    case kLevelNotApplicable:
        return 1;
    case kLevelMax:
        return 2;
    case kLevelHigh:
        return 3;
    case kLevelMedium:
        return 4;
    case kLevelLow:
        return 5;
    default:
        return -1;
    }
}

void clearRecomputeWarnings(uint8_t& warningPanelFlags) {
    warningPanelFlags &=
        static_cast<uint8_t>(~(kWarnRiskRangesDiffer | kWarnChangedByProgram | kWarnMathErrors |
                               kWarnInvalidPersonnel | kWarnBeginDateCorrected));
}

namespace {
uint64_t gElementRecomputations = 0;
} // namespace

uint64_t elementRecomputations() {
    return gElementRecomputations;
}

bool recomputeOpenElement(int32_t index, uint8_t& warningPanelFlags) {
    if (index < 0 || index >= gElementCount) return false;
    TElement* element = gElements[static_cast<size_t>(index)].get();
    if (element == nullptr) return false;
    ++gElementRecomputations;
    static PersonLookup persons; // kept so that its table is allocated once
    persons.Begin(*element);
    const int32_t today = TodayJulian();
    bool marked = false;
    if (index + 1 < gElementCount) {
        const TElement* next = gElements[static_cast<size_t>(index + 1)].get();
        if (next != nullptr && riskRangesDiffer(*element, *next)) {
            warningPanelFlags |= kWarnRiskRangesDiffer;
        }
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        const int32_t count = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 0; i < count; ++i) {
            prefetchForRecompute(group, g, i + kPrefetchItems, i + kPrefetchQuestionsOf);
            if (TItem* item = group.items.Get(i)) {
                recomputeItem(*element, persons, g, *item, today, warningPanelFlags);
                // As hasItemMarkedByProgram reads it, while the item is at hand.
                if (item->flags == kItemFlagChangedByProgram && (g != 0 || asTemplate(item)))
                    marked = true;
            }
        }
    }
    return marked;
}

uint8_t currentLevelsWarnings(uint8_t warningPanelFlags, bool itemMarkedByProgram) {
    clearRecomputeWarnings(warningPanelFlags);
    for (int32_t e = 0; e + 1 < gElementCount; ++e) {
        const TElement* element = gElements[static_cast<size_t>(e)].get();
        const TElement* next = gElements[static_cast<size_t>(e) + 1].get();
        if (element != nullptr && next != nullptr && riskRangesDiffer(*element, *next))
            warningPanelFlags |= kWarnRiskRangesDiffer;
    }
    if (itemMarkedByProgram) warningPanelFlags |= kWarnChangedByProgram;
    return warningPanelFlags;
}

bool hasItemMarkedByProgram(const TElement& element) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 0; i < items; ++i) {
            if (const TItem* ahead = group.items.Get(i + kPrefetchItems))
                __builtin_prefetch(&ahead->flags);
            const TItem* item = group.items.Get(i);
            if (item == nullptr || item->flags != kItemFlagChangedByProgram) continue;
            // A process-risk item that is no template is not rated, nor reported.
            if (g == 0 && asTemplate(item) == nullptr) continue;
            return true;
        }
    }
    return false;
}

void RecomputeAllElements(uint8_t& warningPanelFlags) {
    clearRecomputeWarnings(warningPanelFlags);
    for (int32_t e = 0; e < gElementCount; ++e) recomputeOpenElement(e, warningPanelFlags);
}

void rollUpOpenElement(int32_t index) {
    if (index < 0 || index >= gElementCount) return;
    TElement* element = gElements[static_cast<size_t>(index)].get();
    if (element == nullptr) return;
    ElementRollUp totals;
    computeElementRollUp(*element, totals);
    storeElementRollUp(*element, totals);
    addWeighted(gGlobalLevelCounts, element->levelCounts, 1);
}

void RollUpLevels() {
    rollUpOpenElements(1);
}

void rollUpOpenElements(int32_t threads) {
    // Each element's counts depend on that element alone, so clearing and rolling up one
    // element after the other gives the same counts as clearing all of them first, and the
    // elements' roll-ups may be computed at the same time.
    const size_t count = static_cast<size_t>(std::max(gElementCount, 0));
    std::vector<ElementRollUp> side(count);
    std::vector<const ElementRollUp*> rollUps(count, nullptr);
    runOnThreads(threads, count, [&](size_t k) {
        if (const TElement* element = gElements[k].get()) {
            computeElementRollUp(*element, side[k]);
            rollUps[k] = &side[k];
        }
    });
    storeOpenElementRollUps(rollUps);
}

void storeOpenElementRollUps(const std::vector<const ElementRollUp*>& rollUps) {
    gGlobalLevelCounts = {};
    const size_t count = std::min(static_cast<size_t>(std::max(gElementCount, 0)), rollUps.size());
    for (size_t k = 0; k < count; ++k) {
        TElement* element = gElements[k].get();
        if (element == nullptr || rollUps[k] == nullptr) continue;
        storeOpenElementRollUp(*element, *rollUps[k]);
    }
    NormaliseToPercent(gGlobalLevelCounts);
}

void storeOpenElementRollUp(TElement& element, const ElementRollUp& totals) {
    storeElementRollUp(element, totals);
    addWeighted(gGlobalLevelCounts, element.levelCounts, 1);
}

bool elementHasNoWeights(const TElement& element) {
    for (const auto& group : element.riskTypes) {
        for (int32_t c = 0; c < std::min<int32_t>(group.categoryCount, kMaxCategories); ++c) {
            const TCategory* category = group.categories.Get(c);
            if (category != nullptr && category->weight != 0) return false;
        }
        for (int32_t i = 0; i < std::min<int32_t>(group.itemCount, kMaxItems); ++i) {
            const TItem* item = group.items.Get(i);
            if (item != nullptr && item->weight != 0) return false;
        }
    }
    return true;
}

void RollUpElement(TElement& element) {
    ElementRollUp totals;
    loadRollUp(element, false, totals);
    rollUpElementIn(element, totals);
    storeElementRollUp(element, totals);
}

void RollUpGroup(TElement& element, int32_t groupIndex, bool noWeights) {
    if (groupIndex < 0 || groupIndex >= kGroupCount) return;
    ElementRollUp totals;
    loadRollUp(element, false, totals);
    rollUpGroupIn(element, groupIndex, noWeights, totals);
    storeElementRollUp(element, totals);
}

void RollUpCategory(TElement& element, int32_t groupIndex, int32_t category, bool noWeights) {
    if (groupIndex < 0 || groupIndex >= kGroupCount) return;
    ElementRollUp totals;
    loadRollUp(element, false, totals);
    std::vector<uint8_t> visited(static_cast<size_t>(kMaxCategories) + 1, 0);
    rollUpCategoryIn(element.riskTypes[static_cast<size_t>(groupIndex)], groupIndex, category,
                     noWeights, visited, totals);
    storeElementRollUp(element, totals);
}

void NormaliseToPercent(LevelCounts& counts) {
    if (!useAdvancedWeighting) return;
    int64_t sum = 0;
    for (int32_t v : counts) sum += v;
    if (sum == 0) return;

    std::array<int64_t, kLevelCountSlots> p{};
    for (size_t i = 0; i < p.size(); ++i) {
        // Rounded to the nearest integer, halves away from zero.
        const int64_t scaled = static_cast<int64_t>(counts[i]) * 100;
        const int64_t quotient = scaled / sum;
        const int64_t remainder = scaled % sum;
        int64_t rounded = quotient;
        if (2 * (remainder < 0 ? -remainder : remainder) >= (sum < 0 ? -sum : sum)) {
            rounded += ((scaled < 0) != (sum < 0)) ? -1 : 1;
        }
        if (rounded == 0 && counts[i] > 0) rounded = 1;
        p[i] = rounded;
    }

    std::array<size_t, kLevelCountSlots> order{};
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&p](size_t a, size_t b) { return p[a] < p[b]; });

    int64_t total = std::accumulate(p.begin(), p.end(), int64_t{0});
    while (total != 100) {
        bool changed = false;
        for (size_t k = order.size(); k-- > 0;) {
            int64_t& value = p[order[k]];
            if (value <= 1) continue;
            if (total > 100) {
                --value;
                --total;
                changed = true;
            } else if (total < 100) {
                ++value;
                ++total;
                changed = true;
            }
        }
        // Every share is 1 or less: nothing can be moved any more.
        if (!changed) break;
    }
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = saturate(p[i]);
}

void updateCategoryDisplayCounts() {
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (TElement* element = gElements[static_cast<size_t>(e)].get())
            updateCategoryDisplayCounts(*element);
    }
}

void updateCategoryDisplayCounts(TElement& element) {
    for (auto& group : element.riskTypes) {
        const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t c = 1; c <= count; ++c) {
            if (TCategory* category = Category(group, c)) category->counts[2] = {};
        }
        for (int32_t c = count; c >= 1; --c) {
            TCategory* category = Category(group, c);
            if (category == nullptr) continue;
            addWeighted(category->counts[2], category->counts[1], 1);
            if (category->parentIndex != c) {
                if (TCategory* parent = Category(group, category->parentIndex)) {
                    addWeighted(parent->counts[2], category->counts[2], 1);
                }
            }
            if (category->expanded != 0) category->counts[2] = category->counts[1];
        }
    }
}

} // namespace korva
