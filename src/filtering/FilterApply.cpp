#include "filtering/FilterApply.h"

#include <algorithm>
#include <vector>

#include "filtering/FilterDefinition.h"
#include "filtering/FilterItemTests.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"

namespace korva {

namespace {

// Question marks of each open element while a filter is applied, by element index.
std::vector<std::vector<uint8_t>> gQuestionMarks;

constexpr char kPlaceholderLevel = '*';
constexpr const char* kHiddenQuestionForm = "*";

bool InScope(int32_t index, int32_t elementIndex) {
    return elementIndex < 0 || index == elementIndex;
}

TElement* ElementAt(int32_t index) {
    if (index < 0 || index >= gElementCount || index >= kMaxOpenElements) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

// Calls visit(category, categoryNumber, item, itemNumber) for every item of the group in
// category order, and items inside a category in their order. Numbers are 1-based. Category
// ranges that reach outside the group's items are cut at its end.
template <class Visit> void ForEachItem(TRiskType& group, Visit visit) {
    const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
    const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
    for (int32_t c = 1; c <= categories; ++c) {
        TCategory* category = group.categories.Get(c - 1);
        if (!category) continue;
        for (int32_t k = 0; k < category->itemCount; ++k) {
            const int32_t index = category->firstItem - 1 + k;
            if (index < 0 || index >= items) break;
            if (TItem* item = group.items.Get(index)) visit(*category, c, *item, index + 1);
        }
    }
}

std::vector<uint8_t>& MarksFor(int32_t index) {
    if (static_cast<size_t>(index) >= gQuestionMarks.size())
        gQuestionMarks.resize(static_cast<size_t>(index) + 1);
    return gQuestionMarks[static_cast<size_t>(index)];
}

// The question marks of an element, zero-filled: one bit per running question number.
void CreateMarks(int32_t index, const TElement& element) {
    const TRiskType& process = element.riskTypes[0];
    const int32_t bytes = (std::max(0, process.questionCount) + process.itemCount + 1) / 8 + 1;
    std::vector<uint8_t>& marks = MarksFor(index);
    marks.assign(static_cast<size_t>(std::max(bytes, kFilterBitSetBytes)), 0);
}

void ReleaseMarks(int32_t index) {
    std::vector<uint8_t>& marks = MarksFor(index);
    marks.clear();
    marks.shrink_to_fit();
}

void TestItems(const TFilter& filter, FilterMode mode, TElement& element, std::span<uint8_t> marks,
               int32_t today) {
    TFilterTestContext context(filter, mode, element, marks, today);
    const bool oneTimeRule =
        (element.flags & kElementFlagOneTime) != 0 && (mode == fmPrimary || mode == fmAdditional);
    const int32_t currentMilestone = oneTimeRule ? CurrentMilestoneIndex(element, today) : -1;

    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        FilterBitSet& bits = group.filterBits[mode];
        const FilterBitSet& scope = group.filterBits[fmExtractScope];
        ForEachItem(group, [&](TCategory& category, int32_t, TItem& item, int32_t) {
            // Items the level routines leave unrated ('*') never pass.
            bool passes = item.level != kPlaceholderLevel;
            if (passes && mode != fmExtractScope) passes = TestBit(scope, item.position);
            if (passes) {
                context.SetItem(g, &category, &item);
                passes = TestIncludeExclude(context) && TestQueryFilter(context) &&
                         TestConditionFilter(context);
            }
            if (passes)
                SetBit(bits, item.position);
            else
                ClearBit(bits, item.position);

            // A one-time assessment hides process risks still to be determined and those that
            // begin before the current milestone; their marked questions bring them back.
            if (oneTimeRule && g == 0 &&
                (item.level == 'T' || item.beginActivityMS < currentMilestone))
                ClearBit(bits, item.position);
        });
    }
}

void StoreQuestionResults(FilterMode mode, TElement& element, std::span<uint8_t> marks) {
    TRiskType& process = element.riskTypes[0];
    FilterBitSet& questionBits = process.questionFilterBits[mode];
    FilterBitSet& templateBits = process.filterBits[mode];
    const bool writesQuestions = mode != fmHighlight;
    if (mode == fmPrimary || mode == fmAdditional) questionBits.fill(0xFF);

    ForEachItem(process, [&](TCategory&, int32_t, TItem& item, int32_t) {
        TTemplate* tmpl = AsTemplate(&item);
        if (!tmpl) return;
        for (int32_t i = 0; i < tmpl->questionCount; ++i) {
            TQuestion* question = TemplateQuestion(process, *tmpl, i);
            if (!question) continue;
            if (writesQuestions) ClearBit(questionBits, question->number);
            if (question->currentForm == kHiddenQuestionForm &&
                question->futureForm == kHiddenQuestionForm)
                ClearBit(marks, question->number);
            if (TestBit(marks, question->number)) {
                if (writesQuestions) SetBit(questionBits, question->number);
                SetBit(templateBits, tmpl->position);
            }
        }
    });
}

void Evaluate(const TFilter& filter, FilterMode mode, int32_t elementIndex) {
    const int32_t today = TodayJulian();
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (InScope(e, elementIndex) && ElementAt(e)) CreateMarks(e, *ElementAt(e));
    }
    for (int32_t e = 0; e < gElementCount; ++e) {
        TElement* element = ElementAt(e);
        if (!InScope(e, elementIndex) || !element) continue;
        TestItems(filter, mode, *element, MarksFor(e), today);
    }
    for (int32_t e = 0; e < gElementCount; ++e) {
        TElement* element = ElementAt(e);
        if (!InScope(e, elementIndex) || !element) continue;
        StoreQuestionResults(mode, *element, MarksFor(e));
        ReleaseMarks(e);
    }
}

void FoldInto(FilterBitSet& primary, const FilterBitSet& additional, const FilterBitSet& scope,
              uint8_t combineOp) {
    // An additional filter that passes exactly the extract scope excludes nothing.
    if (BitsEqual(additional, scope, kFilterBitSetBytes)) return;
    if (combineOp == kCombineOr)
        OrBits(primary, additional, kFilterBitSetBytes);
    else if (combineOp == kCombineAnd)
        AndBits(primary, additional, kFilterBitSetBytes);
}

void FoldAdditionalFilters(int32_t elementIndex) {
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(0, addlFilterCount)),
                                          gAdditionalFilters.size());
    for (size_t i = 0; i < count; ++i) {
        const TFilter& additional = gAdditionalFilters[i];
        if (FiltersEqual(additional, gEmptyFilter)) continue;
        Evaluate(additional, fmAdditional, elementIndex);
        for (int32_t e = 0; e < gElementCount; ++e) {
            TElement* element = ElementAt(e);
            if (!InScope(e, elementIndex) || !element) continue;
            for (TRiskType& group : element->riskTypes)
                FoldInto(group.filterBits[fmPrimary], group.filterBits[fmAdditional],
                         group.filterBits[fmExtractScope], additional.combineOp);
            TRiskType& process = element->riskTypes[0];
            FoldInto(process.questionFilterBits[fmPrimary],
                     process.questionFilterBits[fmAdditional],
                     process.questionFilterBits[fmExtractScope], additional.combineOp);
        }
    }
}

void RebuildRows(TElement& element) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const size_t questions = g == 0 ? static_cast<size_t>(std::max(0, group.questionCount)) : 0;
        const size_t length = questions + group.itemCount;
        group.filterRowCategories.assign(length, 0);
        group.filterRowItems.assign(length, 0);
        group.filterRowQuestions.assign(length, 0);
        group.filterRowCount = 0;

        auto append = [&](int32_t category, int32_t item, int32_t question) {
            const size_t row = static_cast<size_t>(group.filterRowCount);
            if (row >= length) return; // a damaged element cannot overrun its rows
            group.filterRowCategories[row] = static_cast<uint16_t>(category);
            group.filterRowItems[row] = static_cast<uint16_t>(item);
            group.filterRowQuestions[row] = static_cast<uint16_t>(question);
            ++group.filterRowCount;
        };
        const FilterBitSet& bits = group.filterBits[fmPrimary];
        const FilterBitSet& questionBits = group.questionFilterBits[fmPrimary];
        ForEachItem(group,
                    [&](TCategory&, int32_t categoryNumber, TItem& item, int32_t itemNumber) {
                        if (TestBit(bits, item.position)) append(categoryNumber, itemNumber, 0);
                        if (g != 0) return;
                        TTemplate* tmpl = AsTemplate(&item);
                        if (!tmpl) return;
                        // Passing questions are listed even when their template did not pass
                        // itself.
                        for (int32_t i = 0; i < tmpl->questionCount; ++i) {
                            TQuestion* question = TemplateQuestion(group, *tmpl, i);
                            if (question && TestBit(questionBits, question->number))
                                append(categoryNumber, itemNumber, tmpl->firstQuestion + i);
                        }
                    });
    }
}

} // namespace

void SetFilterElementCount(int32_t count) {
    gQuestionMarks.resize(static_cast<size_t>(std::clamp(count, 0, kMaxOpenElements)));
}

void EnforceFilter(const TFilter& filter, FilterMode mode, int32_t elementIndex) {
    if (mode >= kFilterModeCount) return;
    Evaluate(filter, mode, elementIndex);
    if (mode != fmPrimary) return;
    FoldAdditionalFilters(elementIndex);
    for (int32_t e = 0; e < gElementCount; ++e) {
        TElement* element = ElementAt(e);
        if (InScope(e, elementIndex) && element) RebuildRows(*element);
    }
}

void ApplyFilterToElements(const TFilter& filter, FilterMode mode, int32_t elementIndex) {
    EnforceFilter(filter, mode, elementIndex);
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

int32_t CurrentMilestoneIndex(const TElement& element, int32_t today) {
    const int32_t count =
        std::min<int32_t>(element.milestoneCount, static_cast<int32_t>(element.milestones.size()));
    int32_t current = count - 1;
    for (int32_t m = count - 1; m >= 1; --m) {
        if (today < element.milestones[static_cast<size_t>(m)].date) current = m - 1;
    }
    return current;
}

void ResetFilterApplyState() {
    gQuestionMarks.clear();
    gQuestionMarks.shrink_to_fit();
}

} // namespace korva
