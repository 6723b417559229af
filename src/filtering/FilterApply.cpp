#include "filtering/FilterApply.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "filtering/FilterBits.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterItemTests.h"
#include "filtering/ParallelScan.h"
#include "filtering/SearchPhrase.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/LayerReset.h"

namespace korva {

namespace {

constexpr char kPlaceholderLevel = '*';
constexpr char kHiddenForm = '*';
// Records fetched ahead while the items and questions are read one after another. With many
// elements open the records come from memory, about a hundred nanoseconds each, while an item
// or question takes a few here: a shorter distance left the tests waiting on them.
constexpr int32_t kPrefetchDistance = 32;

using TItemEntry = TFilterItemEntry;

// Work space of one element while filters are applied. The tables let the later steps of an
// application (question results, folding, rows) run without visiting the records again. They
// are built by the first evaluation of an application, or of a batch of applications, and
// used by the later ones; they stay allocated between applications, and in use too when a
// batch kept them (FilterTables).
struct TElementScratch {
    std::vector<uint8_t> marks; // question marks by running question number
    // The item results of a test on a helper thread, stored into the element afterwards, and
    // the question results of the process-risk group.
    std::array<FilterBitSet, kGroupCount> results{};
    FilterBitSet questionResults{};
    // The primary rows made on a helper thread, swapped into the element afterwards (their
    // storage then serves the next application).
    struct Rows {
        std::vector<uint16_t> categories;
        std::vector<uint16_t> items;
        std::vector<uint16_t> questions;
        int32_t count = 0;
    };
    std::array<Rows, kGroupCount> rows;
    std::vector<uint16_t> questionNumbers; // by question block index
    std::vector<uint8_t> hiddenQuestions;  // by question block index: both forms "*"
    std::array<std::vector<TItemEntry>, kGroupCount> items;
    const TElement* tablesOf = nullptr; // the element the tables describe, while they may be used
    // Kept tables are compared with the element's blocks before their first use in a batch
    // that reuses them (tablesStillFit).
    bool checkBeforeUse = false;
    std::array<uint16_t, kGroupCount> itemCounts{};     // the groups' item counts
    std::array<uint16_t, kGroupCount> categoryCounts{}; // and category counts
    int32_t questionCount = 0;                          // the process-risk group's questions
};

std::vector<TElementScratch> gScratch;
// The work space of an application to one element, whichever it is: applications to the
// elements one after another then keep reusing storage that stays in the processor's caches
// instead of each reading and writing its own.
TElementScratch gOneElementScratch;

// Open batches (an application counts as one). When the last one closes, the tables are
// forgotten, since the elements may change afterwards, unless a batch kept them
// (FilterTables::Keep) and nothing has forgotten them since.
int32_t gBatchDepth = 0;
bool gTablesKept = false;

void forgetTables() {
    for (TElementScratch& scratch : gScratch) scratch.tablesOf = nullptr;
    gOneElementScratch.tablesOf = nullptr;
}

void openBatch(FilterTables tables) {
    switch (tables) {
    case FilterTables::Join:
        // Outside every batch nobody vouches for kept tables: the elements may have changed.
        if (gBatchDepth == 0) {
            gTablesKept = false;
            forgetTables();
        }
        break;
    case FilterTables::Keep:
        // The elements may just have changed: the records are read again.
        gTablesKept = false;
        forgetTables();
        break;
    case FilterTables::Reuse:
        // The kept tables are checked against the elements' blocks before they are used.
        for (TElementScratch& scratch : gScratch) scratch.checkBeforeUse = true;
        break;
    }
    ++gBatchDepth;
}

void closeBatch(FilterTables tables) {
    if (gBatchDepth <= 0) return;
    --gBatchDepth;
    if (tables == FilterTables::Keep) gTablesKept = true;
    if (gBatchDepth > 0) return;
    if (!gTablesKept)
        forgetTables();
    else // the one-element work space serves every element in turn and is never kept
        gOneElementScratch.tablesOf = nullptr;
}

bool InScope(int32_t index, int32_t elementIndex) {
    return elementIndex < 0 || index == elementIndex;
}

TElement* ElementAt(const OpenElements& elements, int32_t index) {
    return elements.at(index);
}

TElementScratch& scratchFor(int32_t index) {
    if (static_cast<size_t>(index) >= gScratch.size())
        gScratch.resize(static_cast<size_t>(index) + 1);
    return gScratch[static_cast<size_t>(index)];
}

// The work space of element `index` in an application to `elementIndex` (-1 all elements).
TElementScratch& scratchFor(int32_t index, int32_t elementIndex) {
    return elementIndex >= 0 ? gOneElementScratch : scratchFor(index);
}

template <class T> void prefetch(const T* address) {
    __builtin_prefetch(static_cast<const void*>(address));
}

// Where a template keeps its question count and first question, from the record's start.
const std::pair<ptrdiff_t, ptrdiff_t> kTemplateRangeOffsets = [] {
    const TTemplate probe;
    const char* start = reinterpret_cast<const char*>(&probe);
    return std::pair<ptrdiff_t, ptrdiff_t>(
        reinterpret_cast<const char*>(&probe.questionCount) - start,
        reinterpret_cast<const char*>(&probe.firstQuestion) - start);
}();

bool isHiddenForm(std::string_view form) {
    return form.size() == 1 && form[0] == kHiddenForm;
}

// Whether kept tables still fit the element: the same counts, and the same records in the same
// slots of the category and item blocks in the category order the tables list them in. Only
// the blocks and the categories are read, not the item or question records.
bool tablesStillFit(const TElementScratch& scratch, const TElement& element) {
    if (element.riskTypes[0].questionCount != scratch.questionCount) return false;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const size_t at = static_cast<size_t>(g);
        const TRiskType& group = element.riskTypes[at];
        if (group.itemCount != scratch.itemCounts[at] ||
            group.categoryCount != scratch.categoryCounts[at])
            return false;
        const std::vector<TItemEntry>& table = scratch.items[at];
        const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        size_t next = 0;
        for (int32_t c = 1; c <= categories; ++c) {
            const TCategory* category = group.categories.Get(c - 1);
            if (!category) continue;
            for (int32_t k = 0; k < category->itemCount; ++k) {
                const int32_t index = category->firstItem - 1 + k;
                if (index < 0 || index >= items) break;
                const TItem* item = group.items.Get(index);
                if (!item) continue;
                if (next >= table.size()) return false;
                const TItemEntry& entry = table[next++];
                if (entry.item != item || entry.category != category || entry.categoryNumber != c ||
                    entry.itemNumber != index + 1)
                    return false;
            }
        }
        if (next != table.size()) return false;
    }
    return true;
}

// Zero-filled question marks, one bit per running question number, and the question tables
// unless the batch has them already. The records are read in block order, fetched a few
// ahead, which costs far less than reading them one by one wherever a template needs them.
void prepareElement(TElementScratch& scratch, const TElement& element) {
    const TRiskType& process = element.riskTypes[0];
    const int32_t questions = std::clamp<int32_t>(process.questionCount, 0, kMaxQuestions);
    const int32_t bytes = (questions + process.itemCount + 1) / 8 + 1;
    scratch.marks.assign(static_cast<size_t>(std::max(bytes, kFilterBitSetBytes)), 0);
    if (scratch.tablesOf == &element && scratch.checkBeforeUse) {
        scratch.checkBeforeUse = false;
        if (!tablesStillFit(scratch, element)) scratch.tablesOf = nullptr;
    }
    if (scratch.tablesOf == &element) return;
    // The item tables are rebuilt by the evaluation that follows.
    for (auto& table : scratch.items) table.clear();

    const size_t tableSize = static_cast<size_t>(questions);
    scratch.questionNumbers.resize(tableSize);
    scratch.hiddenQuestions.resize(tableSize);
    for (size_t slot = 0; slot < tableSize; ++slot) {
        const int32_t i = static_cast<int32_t>(slot);
        if (const TQuestion* ahead = process.questions.Get(i + kPrefetchDistance)) {
            prefetch(ahead);
            prefetch(&ahead->number);
            // The two forms' handles lie a line or two further on.
            prefetch(&ahead->futureForm);
            prefetch(reinterpret_cast<const char*>(&ahead->currentForm + 1) - 1);
        }
        const TQuestion* question = process.questions.Get(i);
        scratch.questionNumbers[slot] = question ? question->number : kNoQuestionNumber;
        scratch.hiddenQuestions[slot] =
            question && isHiddenForm(question->currentForm) && isHiddenForm(question->futureForm);
    }
}

// Visits every item of the group in category order, and items inside a category in their
// order, recording each in the item table. Category ranges that reach outside the group's items
// are cut at its end.
template <class Visit>
void collectItems(TRiskType& group, int32_t g, std::vector<TItemEntry>& table, Visit visit) {
    table.clear();
    const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
    const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
    for (int32_t c = 1; c <= categories; ++c) {
        TCategory* category = group.categories.Get(c - 1);
        if (!category) continue;
        for (int32_t k = 0; k < category->itemCount; ++k) {
            const int32_t index = category->firstItem - 1 + k;
            if (index < 0 || index >= items) break;
            if (const TItem* ahead = group.items.Get(index + kPrefetchDistance)) {
                prefetch(ahead);
                prefetch(&ahead->position);
                if (g == 0) { // a template's question range lies further on in the record
                    const char* bytes = reinterpret_cast<const char*>(ahead);
                    prefetch(bytes + kTemplateRangeOffsets.first);
                    prefetch(bytes + kTemplateRangeOffsets.second);
                }
            }
            TItem* item = group.items.Get(index);
            if (!item) continue;
            TItemEntry entry;
            entry.item = item;
            entry.categoryNumber = static_cast<uint16_t>(c);
            entry.itemNumber = static_cast<uint16_t>(index + 1);
            entry.position = item->position;
            entry.level = item->level;
            entry.beginMilestone = item->beginActivityMS;
            entry.weight = item->weight;
            entry.classified = item->classified;
            entry.category = category;
            if (g == 0 && (entry.tmpl = templateRecord(item))) {
                entry.firstQuestion = entry.tmpl->firstQuestion;
                entry.questionCount = entry.tmpl->questionCount;
            }
            if (g != 0) entry.risk = riskRecord(item);
            table.push_back(entry);
            visit(*category, table.back());
        }
    }
}

// Calls visit(number, blockIndex, hidden) for each question of a template entry.
template <class Visit>
void forEachTemplateQuestion(const TElementScratch& scratch, const TItemEntry& entry, Visit visit) {
    if (!entry.tmpl) return;
    if (entry.firstQuestion <= 0) return;
    for (int32_t i = 0; i < entry.questionCount; ++i) {
        const size_t slot = static_cast<size_t>(entry.firstQuestion) - 1 + static_cast<size_t>(i);
        if (slot >= scratch.questionNumbers.size()) break;
        if (scratch.questionNumbers[slot] != kNoQuestionNumber)
            visit(scratch.questionNumbers[slot], slot, scratch.hiddenQuestions[slot] != 0);
    }
}

// Tests every item of the element, writing each item's result into results[g] of its group:
// the element's own bits of the mode, or a copy of them.
void testItems(const TFilter& filter, FilterMode mode, TElement& element, TElementScratch& scratch,
               int32_t today, const std::array<FilterBitSet*, kGroupCount>& results) {
    TFilterTestContext context(filter, mode, element, scratch.marks, today);
    context.questionNumbers = scratch.questionNumbers;
    const bool oneTimeRule =
        (element.flags & kElementFlagOneTime) != 0 && (mode == fmPrimary || mode == fmAdditional);
    const int32_t currentMilestone = oneTimeRule ? currentMilestoneIndex(element, today) : -1;

    const bool tablesKnown = scratch.tablesOf == &element;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        FilterBitSet& bits = *results[static_cast<size_t>(g)];
        const FilterBitSet& scope = group.filterBits[fmExtractScope];
        auto test = [&](TItemEntry& entry) {
            TItem& item = *entry.item;
            // Items the level routines leave unrated ('*') never pass.
            bool passes = entry.level != kPlaceholderLevel;
            if (passes && mode != fmExtractScope) passes = filterbits::Test(scope, entry.position);
            entry.tested = passes;
            if (passes) {
                context.SetItem(g, entry.category, entry.categoryNumber, &item,
                                {entry.tmpl, entry.risk, entry.level, entry.firstQuestion,
                                 entry.questionCount});
                passes = testIncludeExclude(context) && testQueryFilter(context) &&
                         testConditionFilter(context);
            }
            if (passes)
                filterbits::Set(bits, entry.position);
            else
                filterbits::Clear(bits, entry.position);

            // A one-time assessment hides process risks still to be determined and those that
            // begin before the current milestone; their marked questions bring them back.
            if (oneTimeRule && g == 0 &&
                (entry.level == 'T' || entry.beginMilestone < currentMilestone))
                filterbits::Clear(bits, entry.position);
        };
        std::vector<TItemEntry>& table = scratch.items[static_cast<size_t>(g)];
        if (tablesKnown) {
            // Only what the tests ask for is read from the records now.
            for (TItemEntry& entry : table) test(entry);
        } else {
            collectItems(group, g, table, [&](TCategory&, TItemEntry& entry) { test(entry); });
        }
    }
    if (!tablesKnown) {
        for (size_t g = 0; g < kGroupCount; ++g) {
            scratch.itemCounts[g] = element.riskTypes[g].itemCount;
            scratch.categoryCounts[g] = element.riskTypes[g].categoryCount;
        }
        scratch.questionCount = element.riskTypes[0].questionCount;
        scratch.checkBeforeUse = false;
    }
    scratch.tablesOf = &element;
}

// The question results of the mode into `questionBits`, and the templates their marked
// questions bring back into `templateBits`: the process-risk group's bits of the mode, or
// copies of them.
void storeQuestionResults(FilterMode mode, TElementScratch& scratch, FilterBitSet& questionBits,
                          FilterBitSet& templateBits) {
    const bool writesQuestions = mode != fmHighlight;
    if (mode == fmPrimary || mode == fmAdditional) questionBits.fill(0xFF);

    for (const TItemEntry& entry : scratch.items[0]) {
        // Without question results to write, only templates that were tested can have marks.
        if (!writesQuestions && !entry.tested) continue;
        forEachTemplateQuestion(scratch, entry, [&](uint16_t number, size_t, bool hidden) {
            if (writesQuestions) filterbits::Clear(questionBits, number);
            if (hidden) filterbits::Clear(scratch.marks, number);
            if (filterbits::Test(scratch.marks, number)) {
                if (writesQuestions) filterbits::Set(questionBits, number);
                filterbits::Set(templateBits, entry.position);
            }
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Testing on several threads

int32_t gScanThreads = 0; // 0: every usable processor

// Whether the filter's tests only read the elements and the program-wide state.
bool testsOnlyRead(const TFilter& filter) {
    const bool person = filter.personRoles != 0 && !filter.personName.empty();
    return filter.likelihoods == 0 && !person && filter.udfMarked.empty() &&
           filter.udfNotMarked.empty();
}

// The rows of one group's primary results (`bits`, `questionBits`), from the item tables of
// the last evaluation, into the three row columns and the row count.
void makeRows(const TRiskType& group, int32_t g, const TElementScratch& scratch,
              const FilterBitSet& bits, const FilterBitSet& questionBits,
              std::vector<uint16_t>& categories, std::vector<uint16_t>& items,
              std::vector<uint16_t>& questionColumn, int32_t& count) {
    const size_t questions = g == 0 ? static_cast<size_t>(std::max(0, group.questionCount)) : 0;
    const size_t length = questions + group.itemCount;
    categories.assign(length, 0);
    items.assign(length, 0);
    questionColumn.assign(length, 0);
    count = 0;

    auto append = [&](uint16_t category, uint16_t item, size_t question) {
        const size_t row = static_cast<size_t>(count);
        if (row >= length) return; // a damaged element cannot overrun its rows
        categories[row] = category;
        items[row] = item;
        questionColumn[row] = static_cast<uint16_t>(question);
        ++count;
    };
    for (const TItemEntry& entry : scratch.items[static_cast<size_t>(g)]) {
        if (filterbits::Test(bits, entry.position))
            append(entry.categoryNumber, entry.itemNumber, 0);
        // Passing questions are listed even when their template did not pass itself.
        forEachTemplateQuestion(scratch, entry, [&](uint16_t number, size_t slot, bool) {
            if (filterbits::Test(questionBits, number))
                append(entry.categoryNumber, entry.itemNumber, slot + 1);
        });
    }
}

// The rows of the primary results, from the item tables of the last evaluation.
void rebuildRows(TElement& element, const TElementScratch& scratch) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        makeRows(group, g, scratch, group.filterBits[fmPrimary],
                 group.questionFilterBits[fmPrimary], group.filterRowCategories,
                 group.filterRowItems, group.filterRowQuestions, group.filterRowCount);
    }
}

// Whether the primary results of an evaluation are final as it leaves them: no additional
// filter is folded into them afterwards.
bool noAdditionalFilterFolds() {
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(0, addlFilterCount)),
                                          gAdditionalFilters.size());
    for (size_t i = 0; i < count; ++i) {
        if (!FiltersEqual(gAdditionalFilters[i], gEmptyFilter)) return false;
    }
    return true;
}

// Evaluates the filter over the elements in scope and stores its results. With `withRows`
// (primary results that nothing is folded into afterwards) the primary rows are made too.
void evaluate(const OpenElements& elements, const TFilter& filter, FilterMode mode,
              int32_t elementIndex, bool withRows) {
    const int32_t today = TodayJulian();
    std::vector<int32_t> inScope;
    for (int32_t e = 0; e < elements.size(); ++e) {
        if (InScope(e, elementIndex) && ElementAt(elements, e)) inScope.push_back(e);
    }
    if (!inScope.empty()) scratchFor(inScope.back()); // no slot moves while threads work
    const int32_t threads = filterScanThreadsFor(filter, static_cast<int32_t>(inScope.size()));
    const bool writesQuestions = mode != fmHighlight;
    if (threads <= 1) {
        for (const int32_t e : inScope)
            prepareElement(scratchFor(e, elementIndex), *ElementAt(elements, e));
        for (const int32_t e : inScope) {
            TElement& element = *ElementAt(elements, e);
            std::array<FilterBitSet*, kGroupCount> bits{};
            for (int32_t g = 0; g < kGroupCount; ++g)
                bits[static_cast<size_t>(g)] =
                    &element.riskTypes[static_cast<size_t>(g)].filterBits[mode];
            testItems(filter, mode, element, scratchFor(e, elementIndex), today, bits);
        }
        for (const int32_t e : inScope) {
            TElementScratch& scratch = scratchFor(e, elementIndex);
            TRiskType& process = ElementAt(elements, e)->riskTypes[0];
            storeQuestionResults(mode, scratch, process.questionFilterBits[mode],
                                 process.filterBits[mode]);
            scratch.marks.clear(); // the marks live only during one evaluation
            if (withRows) rebuildRows(*ElementAt(elements, e), scratch);
        }
        return;
    }
    // The phrase is made ready here, so that the tests on the helper threads only read it.
    if (!filter.searchPhrase.empty()) useSearchPhrase(filter.searchPhrase);
    // Each element's results are made beside it, question results and rows included, and
    // stored into the elements afterwards on this thread.
    const TScanPlacement placement;
    runOnThreads(threads, inScope.size(), [&](size_t k) {
        placement.enter();
        const int32_t e = inScope[k];
        TElement& element = *ElementAt(elements, e);
        TElementScratch& scratch = scratchFor(e, elementIndex);
        prepareElement(scratch, element);
        // Items the tests do not reach keep the result they had.
        std::array<FilterBitSet*, kGroupCount> results{};
        for (int32_t g = 0; g < kGroupCount; ++g) {
            scratch.results[static_cast<size_t>(g)] =
                element.riskTypes[static_cast<size_t>(g)].filterBits[mode];
            results[static_cast<size_t>(g)] = &scratch.results[static_cast<size_t>(g)];
        }
        testItems(filter, mode, element, scratch, today, results);
        const TRiskType& process = element.riskTypes[0];
        if (writesQuestions) scratch.questionResults = process.questionFilterBits[mode];
        storeQuestionResults(mode, scratch, scratch.questionResults, scratch.results[0]);
        scratch.marks.clear(); // the marks live only during one evaluation
        if (!withRows) return;
        for (int32_t g = 0; g < kGroupCount; ++g) {
            const size_t at = static_cast<size_t>(g);
            TElementScratch::Rows& rows = scratch.rows[at];
            makeRows(element.riskTypes[at], g, scratch, scratch.results[at],
                     g == 0 ? scratch.questionResults
                            : element.riskTypes[at].questionFilterBits[fmPrimary],
                     rows.categories, rows.items, rows.questions, rows.count);
        }
    });
    for (const int32_t e : inScope) {
        TElement& element = *ElementAt(elements, e);
        TElementScratch& scratch = scratchFor(e, elementIndex);
        for (int32_t g = 0; g < kGroupCount; ++g) {
            TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
            group.filterBits[mode] = scratch.results[static_cast<size_t>(g)];
            if (!withRows) continue;
            TElementScratch::Rows& rows = scratch.rows[static_cast<size_t>(g)];
            group.filterRowCategories.swap(rows.categories);
            group.filterRowItems.swap(rows.items);
            group.filterRowQuestions.swap(rows.questions);
            group.filterRowCount = rows.count;
        }
        if (writesQuestions)
            element.riskTypes[0].questionFilterBits[mode] = scratch.questionResults;
    }
}

void foldInto(FilterBitSet& primary, const FilterBitSet& additional, const FilterBitSet& scope,
              uint8_t combineOp) {
    // An additional filter that passes exactly the extract scope excludes nothing.
    if (BitsEqual(additional, scope, kFilterBitSetBytes)) return;
    if (combineOp == kCombineOr)
        OrBits(primary, additional, kFilterBitSetBytes);
    else if (combineOp == kCombineAnd)
        AndBits(primary, additional, kFilterBitSetBytes);
}

void foldAdditionalFilters(const OpenElements& elements, int32_t elementIndex) {
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(0, addlFilterCount)),
                                          gAdditionalFilters.size());
    for (size_t i = 0; i < count; ++i) {
        const TFilter& additional = gAdditionalFilters[i];
        if (FiltersEqual(additional, gEmptyFilter)) continue;
        evaluate(elements, additional, fmAdditional, elementIndex, false);
        for (int32_t e = 0; e < elements.size(); ++e) {
            TElement* element = ElementAt(elements, e);
            if (!InScope(e, elementIndex) || !element) continue;
            for (TRiskType& group : element->riskTypes)
                foldInto(group.filterBits[fmPrimary], group.filterBits[fmAdditional],
                         group.filterBits[fmExtractScope], additional.combineOp);
            TRiskType& process = element->riskTypes[0];
            foldInto(process.questionFilterBits[fmPrimary],
                     process.questionFilterBits[fmAdditional],
                     process.questionFilterBits[fmExtractScope], additional.combineOp);
        }
    }
}

} // namespace

void setFilterScanThreads(int32_t threads) {
    gScanThreads = std::max(0, threads);
}

int32_t elementScanThreads(int32_t elements) {
    if (elements <= 1) return 1;
    const int32_t usable = gScanThreads > 0 ? gScanThreads : usableProcessors();
    return std::clamp(usable, 1, elements);
}

int32_t filterScanThreadsFor(const TFilter& filter, int32_t elements) {
    return testsOnlyRead(filter) ? elementScanThreads(elements) : 1;
}

TScanPlacement::TScanPlacement()
    : starter_(std::this_thread::get_id()), processor_(::sched_getcpu()) {}

void TScanPlacement::enter() const {
    // Helper threads live for one scan: a thread moved once for this placement stays moved.
    thread_local const TScanPlacement* placed = nullptr;
    if (placed == this || processor_ < 0 || std::this_thread::get_id() == starter_) return;
    placed = this;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return;
    if (processor_ >= CPU_SETSIZE || !CPU_ISSET(processor_, &set) || CPU_COUNT(&set) < 2) return;
    CPU_CLR(processor_, &set);
    ::sched_setaffinity(0, sizeof set, &set); // a refusal leaves the thread where it is
}

void SetFilterElementCount(int32_t count) {
    gScratch.resize(static_cast<size_t>(std::clamp(count, 0, kMaxOpenElements)));
}

void EnforceFilter(const OpenElements& elements, const TFilter& filter, FilterMode mode,
                   int32_t elementIndex) {
    if (mode >= kFilterModeCount) return;
    // The additional filters' evaluations use the tables of the first one.
    const TFilterApplicationBatch batch;
    // Primary results that no additional filter changes get their rows as they are made.
    const bool rowsAlong = mode == fmPrimary && noAdditionalFilterFolds();
    evaluate(elements, filter, mode, elementIndex, rowsAlong);
    if (mode != fmPrimary || rowsAlong) return;
    foldAdditionalFilters(elements, elementIndex);
    for (int32_t e = 0; e < elements.size(); ++e) {
        TElement* element = ElementAt(elements, e);
        if (InScope(e, elementIndex) && element) rebuildRows(*element, scratchFor(e, elementIndex));
    }
}

TFilterApplicationBatch::TFilterApplicationBatch(FilterTables tables) : tables_(tables) {
    openBatch(tables);
}

TFilterApplicationBatch::~TFilterApplicationBatch() {
    closeBatch(tables_);
}

std::span<const TFilterItemEntry> keptFilterItems(const TElement& element, int32_t index,
                                                  int32_t g) {
    if (!gTablesKept || gBatchDepth != 0 || index < 0 || g < 0 || g >= kGroupCount ||
        static_cast<size_t>(index) >= gScratch.size())
        return {};
    const TElementScratch& scratch = gScratch[static_cast<size_t>(index)];
    if (scratch.tablesOf != &element) return {};
    return scratch.items[static_cast<size_t>(g)];
}

void forgetKeptFilterTables() {
    gTablesKept = false;
    forgetTables();
}

void ApplyFilterToElements(const OpenElements& elements, const TFilter& filter, FilterMode mode,
                           int32_t elementIndex) {
    EnforceFilter(elements, filter, mode, elementIndex);
}

bool FiltersEqual(const TFilter& a, const TFilter& b) {
    if (a.levelLow != b.levelLow || a.levelMedium != b.levelMedium || a.levelHigh != b.levelHigh ||
        a.levelTbd != b.levelTbd || a.levelBlank != b.levelBlank ||
        a.levelExtraBlank != b.levelExtraBlank || a.levelNa != b.levelNa ||
        a.perfFlag != b.perfFlag || a.costFlag != b.costFlag || a.schdFlag != b.schdFlag)
        return false;
    if (a.groupProcess != b.groupProcess || a.groupProduct != b.groupProduct ||
        a.groupProblem != b.groupProblem || a.activeTemplates != b.activeTemplates ||
        a.upcomingTemplates != b.upcomingTemplates)
        return false;
    if (a.udsMarked != b.udsMarked || a.searchPhrase != b.searchPhrase) return false;
    if (!a.searchPhrase.empty() && a.searchFields != b.searchFields) return false;
    if ((a.personRoles != 0 || b.personRoles != 0) && a.personName != b.personName) return false;
    if ((!a.personName.empty() || !b.personName.empty()) && a.personRoles != b.personRoles)
        return false;
    if (a.nextActionDueLastCount != b.nextActionDueLastCount ||
        a.nextActionDueNextCount != b.nextActionDueNextCount ||
        a.lastUpdatedLastCount != b.lastUpdatedLastCount ||
        a.beginActivityLastCount != b.beginActivityLastCount ||
        a.beginActivityNextCount != b.beginActivityNextCount)
        return false;
    if (a.nextActionDueLastUnit != b.nextActionDueLastUnit ||
        a.nextActionDueNextUnit != b.nextActionDueNextUnit ||
        a.lastUpdatedLastUnit != b.lastUpdatedLastUnit ||
        a.beginActivityLastUnit != b.beginActivityLastUnit ||
        a.beginActivityNextUnit != b.beginActivityNextUnit)
        return false;
    return a.overdue == b.overdue && a.notOverdue == b.notOverdue && a.completed == b.completed &&
           a.notCompleted == b.notCompleted && a.compliance == b.compliance &&
           a.likelihoods == b.likelihoods && a.impacts == b.impacts && a.adminMsg == b.adminMsg &&
           a.udfMarked == b.udfMarked && a.udfNotMarked == b.udfNotMarked;
}

int32_t currentMilestoneIndex(const TElement& element, int32_t today) {
    const int32_t count =
        std::min<int32_t>(element.milestoneCount, static_cast<int32_t>(element.milestones.size()));
    int32_t current = count - 1;
    for (int32_t m = count - 1; m >= 1; --m) {
        if (today < element.milestones[static_cast<size_t>(m)].date) current = m - 1;
    }
    return current;
}

void resetFilterApplyState() {
    gScratch.clear();
    gScratch.shrink_to_fit();
    gOneElementScratch = TElementScratch{};
    gBatchDepth = 0;
    gTablesKept = false;
    gScanThreads = 0;
}

void resetFilteringState() {
    resetFilterApplyState();
    resetSearchPhrase();
    resetFilterDefinitionState();
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(filtering_core, platform::Layer::Filtering, platform::LayerPart::Core,
                           korva::resetFilteringState);
