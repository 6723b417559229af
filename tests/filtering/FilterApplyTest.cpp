/*
 * Applies filters to open elements and checks the pass bits, question bits and row lists they
 * leave in each group. A test fills an ElementBuilder, calls Open to put the element in the open
 * list, runs ApplyFilterToElements for one mode and reads the outcome through Passed,
 * questionPassed or the row arrays. The additional filters, the kept tables, the thread count and
 * the open list are shared state, so tests set or reset them around their applications. Later
 * tests compare two routes to the same result: batches with separate applications, and kept tables
 * with a fresh reading of the records.
 */
#include "filtering/FilterApply.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <thread>

#include "fixtures/FilterFixtures.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::FilterTest;
using testing_filters::kToday;
using testing_filters::openElement;
using testing_filters::openList;
using testing_filters::Passed;
using testing_filters::questionPassed;
using testing_filters::resetFilter;

// One element with a template (three questions answered Yes, No, No) and product risks at
// levels H, M and L.
struct SmallElement {
    // The categories come first because the template and the risks are filed under category 1 of
    // groups 0 and 1. The builder may go once the element is open: the tests go on using these
    // records after it is destroyed.
    explicit SmallElement(ElementBuilder& b) {
        b.addCategory(0, "Cat");
        b.addCategory(1, "Cat");
        tmpl = &b.addTemplate(1, "t");
        yes = &b.addQuestion(*tmpl, "yes", kAnswerYes);
        no1 = &b.addQuestion(*tmpl, "no1", kAnswerNo);
        no2 = &b.addQuestion(*tmpl, "no2", kAnswerNo);
        high = &b.addRisk(1, 1, "high", 'H');
        medium = &b.addRisk(1, 1, "medium", 'M');
        low = &b.addRisk(1, 1, "low", 'L');
    }
    // Borrowed pointers into the element's records. They hold until the record is replaced or the
    // element is removed.
    TTemplate* tmpl;
    TQuestion* yes;
    TQuestion* no1;
    TQuestion* no2;
    TProdRisk* high;
    TProdRisk* medium;
    TProdRisk* low;
};

// The pointer to member picks the level to tick. With page1Hide at 0 the ticked level is the one
// shown, so levelHigh passes "high" and drops the other two; at 1 the ticked levels would be
// hidden instead.
TFilter levelFilter(uint8_t TFilter::*level) {
    TFilter filter = resetFilter();
    filter.page1Hide = 0;
    filter.*level = 1;
    return filter;
}

TEST_F(FilterTest, OneElementIndexLeavesTheOthersAlone) {
    std::vector<SmallElement> parts;
    for (int i = 0; i < 3; ++i) {
        ElementBuilder b;
        parts.emplace_back(b);
        b.Open();
    }
    ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
    // Noted after everything has passed, so that a level filter straying into elements 0 and 2
    // would show as lost bits and as 1 row instead of 3.
    const auto before = openElement(0).riskTypes[1].filterBits;

    ApplyFilterToElements(openList(), levelFilter(&TFilter::levelHigh), fmPrimary, 1);
    for (int e : {0, 2}) {
        const TRiskType& group = openElement(e).riskTypes[1];
        EXPECT_EQ(group.filterBits, before);
        EXPECT_EQ(group.filterRowCount, 3);
        EXPECT_TRUE(Passed(openElement(e), 1, *parts[static_cast<size_t>(e)].low));
    }
    EXPECT_TRUE(Passed(openElement(1), 1, *parts[1].high));
    EXPECT_FALSE(Passed(openElement(1), 1, *parts[1].low));
    EXPECT_EQ(openElement(1).riskTypes[1].filterRowCount, 1);

    ApplyFilterToElements(openList(), resetFilter(), fmPrimary,
                          7); // no such element: nothing changes
    // Had index 7 been taken for all elements, the reset filter would have let this low risk pass
    // again.
    EXPECT_FALSE(Passed(openElement(1), 1, *parts[1].low));
}

TEST_F(FilterTest, PlaceholderLevelsAndTheExtractScope) {
    ElementBuilder b;
    SmallElement parts(b);
    TProdRisk& placeholder = b.addRisk(1, 1, "*", '*');
    TProdRisk& outside = b.addRisk(1, 1, "outside", 'M');
    // Taken out of the extract scope before the element opens, so this item starts outside what
    // the other modes may pass.
    ClearBit(b.Group(1).filterBits[fmExtractScope], outside.position);
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    for (FilterMode mode : {fmPrimary, fmHighlight, fmExtractScope, fmAdditional}) {
        // Cleared again on each pass because the fmExtractScope application sets this very bit.
        // Without this, the fmAdditional pass that follows would find the item in scope.
        ClearBit(element.riskTypes[1].filterBits[fmExtractScope], outside.position);
        TFilter filter;
        InitFilter(filter);
        filter.page1Hide = 1; // hide nothing: every item would pass
        ApplyFilterToElements(openList(), filter, mode, -1);
        EXPECT_FALSE(Passed(element, 1, placeholder, mode)) << int{mode};
        // The scope mode computes the scope and so is not limited by the old one; the other three
        // modes drop the item although the filter itself would pass it.
        EXPECT_EQ(Passed(element, 1, outside, mode), mode == fmExtractScope) << int{mode};
        EXPECT_TRUE(Passed(element, 1, *parts.medium, mode)) << int{mode};
    }
    ApplyFilterToElements(openList(), resetFilter(), 4, -1); // no such mode: ignored
}

TEST_F(FilterTest, HighlightWritesNoQuestionResults) {
    ElementBuilder b;
    SmallElement parts(b);
    // A pattern that is neither all clear nor all set, so that clearing or setting the bytes would
    // both be noticed.
    b.Group(0).questionFilterBits[fmHighlight].fill(0x5A);
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    TFilter filter = resetFilter();
    filter.compliance = filterBit(kAnswerYes);
    ApplyFilterToElements(openList(), filter, fmHighlight, -1);
    EXPECT_TRUE(Passed(element, 0, *parts.tmpl, fmHighlight));
    for (uint8_t byte : element.riskTypes[0].questionFilterBits[fmHighlight]) EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(element.riskTypes[0].filterRowCount, 0); // rows come from the primary mode only
}

TEST_F(FilterTest, RowsListPassingItemsWithTheirPassingQuestions) {
    ElementBuilder b;
    SmallElement parts(b);
    b.addTemplate(1, "empty"); // passes with no questions at all
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    TFilter filter = resetFilter();
    // filterBit turns an answer into its bit of the compliance mask, so one mask could hold
    // several answers.
    filter.compliance = filterBit(kAnswerNo);
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    const TRiskType& process = element.riskTypes[0];
    EXPECT_TRUE(questionPassed(element, *parts.no1));
    EXPECT_FALSE(questionPassed(element, *parts.yes));
    // One row for t and one for each of its two No questions. The template "empty" has no answer
    // to match, so it gets no row here.
    ASSERT_EQ(process.filterRowCount, 3);
    // The arrays are sized for the largest possible list, 3 questions + 2 items = 5, and
    // filterRowCount tells how many entries are in use.
    EXPECT_EQ(process.filterRowCategories.size(), 3u + 2u); // questions + items
    // Each triple is category, item, question, counted from 1. Question 0 marks the item's own
    // row, so {1, 1, 2} is no1, the second question of the first template.
    const uint16_t expected[3][3] = {{1, 1, 0}, {1, 1, 2}, {1, 1, 3}};
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(process.filterRowCategories[r], expected[r][0]) << r;
        EXPECT_EQ(process.filterRowItems[r], expected[r][1]) << r;
        EXPECT_EQ(process.filterRowQuestions[r], expected[r][2]) << r;
    }
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 0); // answers exclude product risks

    ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
    // 1 row for t, 3 for its questions and 1 for "empty" make 5, so the last row, at index 4,
    // names item 2 with question 0.
    EXPECT_EQ(process.filterRowCount, 5); // t with 3 questions, "empty" alone
    EXPECT_EQ(process.filterRowItems[4], 2);
    EXPECT_EQ(process.filterRowQuestions[4], 0);
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 3);
    EXPECT_EQ(element.riskTypes[1].filterRowItems[2], 3);
}

TEST_F(FilterTest, OneTimeAssessmentHidesTbdAndEarlierMilestones) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    TTemplate& tbd = b.addTemplate(1, "tbd", 'T');
    TQuestion& open = b.addQuestion(tbd, "open");
    TTemplate& hidden = b.addTemplate(1, "hidden", 'T');
    TQuestion& star = b.addQuestion(hidden, "*"); // passed over by every filter
    TTemplate& early = b.addTemplate(1, "early", 'M');
    // Milestone 0 lies before the current one, which is 1 with the dates below, so this template
    // is dropped while the one starting at 1 stays.
    early.beginActivityMS = 0;
    TTemplate& current = b.addTemplate(1, "current", 'M');
    current.beginActivityMS = 1;
    TElement& setup = b.element();
    setup.flags |= kElementFlagOneTime;
    // The slots must exist before the dates are written into them. The count is set by hand
    // because the dates do not go through addMilestone here.
    allocateMilestoneSlots(setup);
    setup.milestoneCount = 3;
    setup.milestones[0].date = kToday - 100;
    setup.milestones[1].date = kToday - 10;
    setup.milestones[2].date = kToday + 10;
    const int32_t index = b.Open();
    TElement& element = openElement(index);
    // Of the dates -100, -10 and +10, the one at index 2 is the first still to come, so the
    // milestone before it is current.
    EXPECT_EQ(currentMilestoneIndex(element, kToday), 1);

    ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
    EXPECT_TRUE(Passed(element, 0, tbd)); // back through its passing question
    EXPECT_TRUE(questionPassed(element, open));
    // Its sole question is the "*" one, which does not pass and so cannot bring the template back
    // as "open" does for "tbd".
    EXPECT_FALSE(Passed(element, 0, hidden));
    EXPECT_FALSE(questionPassed(element, star));
    EXPECT_FALSE(Passed(element, 0, early));
    EXPECT_TRUE(Passed(element, 0, current));

    ApplyFilterToElements(openList(), resetFilter(), fmHighlight,
                          -1); // the rule is for modes 0 and 3
    EXPECT_TRUE(Passed(element, 0, hidden, fmHighlight));
    EXPECT_TRUE(Passed(element, 0, early, fmHighlight));
}

TEST(CurrentMilestone, LastMilestoneNotFollowedByAFutureOne) {
    struct Case {
        std::vector<int32_t> offsets; // milestone dates relative to today
        int32_t expected;
    };
    // The result is the index just before the first future date, looking from index 1 on, or the
    // last index if there is none. For {-5, -3, +9} the future date is at 2, giving 1; for {-5,
    // +3, -9} it is at 1, giving 0, and the -9 after it is not reached. No milestones give 0 - 1 =
    // -1.
    const Case cases[] = {
        {{}, -1},          {{+50}, 0}, // milestone 0 is never tested
        {{-5, -3, -1}, 2}, {{-5, +3, +9}, 0},
        {{-5, -3, +9}, 1}, {{-5, +3, -9}, 0}, // out of order: the earliest future one decides
    };
    for (const Case& c : cases) {
        TElement element;
        // The order matters: initialise the element, make the slots, then add milestones, whose
        // returned pointer is used without a check.
        InitElement(element);
        allocateMilestoneSlots(element);
        for (int32_t offset : c.offsets) addMilestone(element)->date = kToday + offset;
        EXPECT_EQ(currentMilestoneIndex(element, kToday), c.expected) << c.offsets.size();
    }
}

// Holds one open SmallElement and two additional filters that start out empty. A test changes the
// globals and then applies a primary filter, which folds the additional ones into its result.
class AdditionalFilterTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        parts = std::make_unique<SmallElement>(b);
        index = b.Open();
        // gEmptyFilter has to be filled before it is copied into the additional filters below. The
        // count and the vector are both set to 2, since the count says how many entries are read.
        setResetFilterValues(gEmptyFilter);
        addlFilterCount = 2;
        gAdditionalFilters.assign(2, gEmptyFilter);
    }
    // Applies the primary filter with whatever additional filters are set and returns the names of
    // the passing product risks in the fixed order high, medium, low, parted by blanks. An empty
    // string means that none passed.
    std::string Risks(const TFilter& primary) {
        ApplyFilterToElements(openList(), primary, fmPrimary, -1);
        std::string names;
        for (const TProdRisk* risk : {parts->high, parts->medium, parts->low})
            if (Passed(openElement(index), 1, *risk))
                names += (names.empty() ? "" : " ") + risk->name;
        return names;
    }
    ElementBuilder b;
    std::unique_ptr<SmallElement> parts;
    int32_t index = 0;
};

TEST_F(AdditionalFilterTest, FoldingByOrAndAnd) {
    const TFilter high = levelFilter(&TFilter::levelHigh);
    EXPECT_EQ(Risks(high), "high");

    gAdditionalFilters[0] = levelFilter(&TFilter::levelLow);
    // levelFilter keeps the operator of the reset filter, which is OR, so the result is the union
    // of both levels.
    EXPECT_EQ(Risks(high), "high low");

    gAdditionalFilters[0].combineOp = kCombineAnd;
    // The reset filter passes all three risks, and the AND leaves the one that the low filter
    // passes too. With "high" as the primary filter the two sets do not meet, hence the empty
    // result next.
    EXPECT_EQ(Risks(resetFilter()), "low");
    EXPECT_EQ(Risks(high), "");

    gAdditionalFilters[0].combineOp = 7; // neither operator: folds nothing
    EXPECT_EQ(Risks(high), "high");

    // Only the first addlFilterCount entries count.
    gAdditionalFilters[0] = gEmptyFilter;
    gAdditionalFilters[1] = levelFilter(&TFilter::levelMedium);
    addlFilterCount = 1;
    // The medium filter sits at index 1, past a count of 1, so it takes effect once the count goes
    // back to 2.
    EXPECT_EQ(Risks(high), "high");
    addlFilterCount = 2;
    EXPECT_EQ(Risks(high), "high medium");
}

TEST_F(AdditionalFilterTest, EmptyAndScopeWideAdditionalFiltersChangeNothing) {
    const TFilter high = levelFilter(&TFilter::levelHigh);
    // Equal to the empty filter whatever its operator, page senses or report options.
    gAdditionalFilters[0].combineOp = kCombineAnd;
    gAdditionalFilters[0].page2Show = 0;
    gAdditionalFilters[0].rptActions = kReportActionsAll;
    // An AND with an empty filter must not be mistaken for an AND with nothing; the primary result
    // stands as it is.
    EXPECT_EQ(Risks(high), "high");

    // Passing exactly the extract scope excludes nothing, even with OR.
    TFilter everything = levelFilter(&TFilter::levelBlank);
    // Hiding blank levels drops none of the three risks, yet levelBlank makes this filter differ
    // from the empty one. So it is applied and found to pass the whole scope; a plain OR would
    // have turned "high" into "high medium low".
    everything.page1Hide = 1;
    gAdditionalFilters[0] = everything;
    EXPECT_EQ(Risks(high), "high");
    gAdditionalFilters[0].combineOp = kCombineAnd;
    EXPECT_EQ(Risks(high), "high");
}

TEST_F(AdditionalFilterTest, AndWithAFilterFailingAGroupEmptiesIt) {
    // Showing just the process group fails each product risk, so the AND leaves group 1 without
    // items or rows.
    TFilter processOnly = levelFilter(&TFilter::groupProcess);
    processOnly.combineOp = kCombineAnd;
    gAdditionalFilters[0] = processOnly;
    EXPECT_EQ(Risks(resetFilter()), "");
    TElement& element = openElement(index);
    // The process group passed exactly its scope, so its results stay as the primary left them.
    EXPECT_TRUE(Passed(element, 0, *parts->tmpl));
    EXPECT_TRUE(questionPassed(element, *parts->yes));
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 0);
}

TEST_F(AdditionalFilterTest, QuestionResultsFoldToo) {
    TFilter no = resetFilter();
    no.compliance = filterBit(kAnswerNo);
    TFilter yes = resetFilter();
    yes.compliance = filterBit(kAnswerYes);
    gAdditionalFilters[0] = yes;
    ApplyFilterToElements(openList(), no, fmPrimary, -1);
    TElement& element = openElement(index);
    EXPECT_TRUE(questionPassed(element, *parts->yes));
    EXPECT_TRUE(questionPassed(element, *parts->no1));
    // The OR joins No (no1, no2) with Yes (yes), so all three questions pass: 1 row for the
    // template + 3 = 4.
    EXPECT_EQ(element.riskTypes[0].filterRowCount, 4);

    gAdditionalFilters[0].combineOp = kCombineAnd;
    ApplyFilterToElements(openList(), no, fmPrimary, -1);
    EXPECT_FALSE(questionPassed(element, *parts->yes));
    EXPECT_FALSE(questionPassed(element, *parts->no1));
    // Items and questions fold separately. The template passes both filters, through different
    // questions, and keeps its bit, while no single question is answered both No and Yes.
    EXPECT_EQ(element.riskTypes[0].filterRowCount, 1); // the template, with no question
}

TEST(FiltersEqual, ComparesCriteriaOnly) {
    TFilter empty;
    setResetFilterValues(empty);
    // Changes one field in a copy of the empty filter and tells whether the comparison notices, so
    // each line below tests a single field.
    auto differs = [&](auto change) {
        TFilter other = empty;
        change(other);
        return !FiltersEqual(empty, other);
    };
    // Not compared.
    EXPECT_FALSE(differs([](TFilter& f) { f.page1Hide = 0; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.page2Show = 0; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.page3Show = 0; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.combineOp = 1; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.impactArea = 3; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.description = "x"; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.rptActions = 3; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.rptUdfs = ""; }));
    EXPECT_FALSE(differs([](TFilter& f) { f.searchFields = 0xF8; })); // no phrase
    EXPECT_FALSE(differs([](TFilter& f) { f.personRoles = 0; }));     // no name anywhere
    // Compared.
    EXPECT_TRUE(differs([](TFilter& f) { f.levelNa = 1; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.perfFlag = 1; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.upcomingTemplates = 1; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.udsMarked = "A"; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.searchPhrase = "a"; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.personName = "ann"; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.beginActivityNextUnit = 2; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.notCompleted = 1; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.impacts = 0x80; }));
    EXPECT_TRUE(differs([](TFilter& f) { f.udfNotMarked = "X\xAC"; }));

    TFilter a = empty;
    TFilter b = empty;
    a.searchPhrase = b.searchPhrase = "pump";
    // With a phrase set, the fields searched do count, unlike the lone change of searchFields
    // above.
    b.searchFields = 0x80;
    EXPECT_FALSE(FiltersEqual(a, b));
    a.searchPhrase = b.searchPhrase = "Pump";
    // The fields are made equal first, so that the case of the phrase is the one difference left.
    a.searchFields = b.searchFields;
    b.searchPhrase = "pump"; // case counts
    EXPECT_FALSE(FiltersEqual(a, b));

    TFilter named = empty;
    named.personName = "ann";
    TFilter otherRoles = named;
    // Roles count once there is a name to look for, just as the search fields do with a phrase.
    otherRoles.personRoles = filterBit(kRoleInitiate);
    EXPECT_FALSE(FiltersEqual(named, otherRoles));
    TFilter noRoles = empty;
    noRoles.personRoles = 0;
    TFilter noRolesNamed = noRoles;
    noRolesNamed.personName = "ann";
    EXPECT_TRUE(FiltersEqual(noRoles, noRolesNamed)); // a name without roles is no criterion
}

// The first four words of both elements' filter sets and their filter rows, to compare the
// results of two ways of applying the same filters.
std::vector<std::vector<uint16_t>> twoElementFilterResults() {
    std::vector<std::vector<uint16_t>> out;
    // Reads elements 0 and 1 by index, so at least two must be open.
    for (int e = 0; e < 2; ++e) {
        for (const TRiskType& group : openElement(e).riskTypes) {
            for (const FilterBitSet* set :
                 {&group.filterBits[fmPrimary], &group.filterBits[fmHighlight],
                  &group.questionFilterBits[fmPrimary]})
                out.emplace_back(set->begin(), set->begin() + 4);
            // The row arrays go in whole, so entries past filterRowCount are compared as well.
            out.push_back(group.filterRowItems);
            out.push_back(group.filterRowQuestions);
        }
    }
    return out;
}

// The primary and the highlight filter applied inside one batch give exactly the results of
// two separate applications; once the batch is over, a later application sees the records as
// they are then.
TEST_F(FilterTest, BatchOfApplicationsAgreesWithSeparateOnes) {
    std::vector<SmallElement> parts;
    for (int i = 0; i < 2; ++i) {
        ElementBuilder b;
        parts.emplace_back(b);
        TTemplate& second = b.addTemplate(1, "second", 'H');
        b.addQuestion(second, "*").futureForm = "*"; // hidden from an extract
        b.addQuestion(second, "shown", kAnswerNo);
        b.Open();
    }
    TFilter primary = resetFilter();
    primary.compliance = filterBit(kAnswerNo);
    const TFilter highlight = levelFilter(&TFilter::levelHigh);

    ApplyFilterToElements(openList(), primary, fmPrimary, -1);
    ApplyFilterToElements(openList(), highlight, fmHighlight, -1);
    const auto separate = twoElementFilterResults();
    // Part of the results is wiped, a different mode in each element, so that a batch that wrote
    // nothing could not pass on what the separate applications left.
    for (TRiskType& group : openElement(0).riskTypes) group.filterBits[fmPrimary].fill(0);
    for (TRiskType& group : openElement(1).riskTypes) group.filterBits[fmHighlight].fill(0);
    {
        // The batch lasts as long as this object, so it needs a name and a block of its own; an
        // unnamed temporary would end at the semicolon.
        const TFilterApplicationBatch batch;
        ApplyFilterToElements(openList(), primary, fmPrimary, -1);
        ApplyFilterToElements(openList(), highlight, fmHighlight, -1);
    }
    EXPECT_EQ(twoElementFilterResults(), separate);

    // Hiding the last question of the first element's template "t" after the batch.
    parts[0].no2->currentForm = "*";
    parts[0].no2->futureForm = "*";
    ApplyFilterToElements(openList(), primary, fmPrimary, -1);
    EXPECT_TRUE(questionPassed(openElement(0), *parts[0].no1));
    // The answer is still No, so this question would keep passing if the application still worked
    // from what the batch had read. The same question in element 1 was not edited and does pass.
    EXPECT_FALSE(questionPassed(openElement(0), *parts[0].no2));
    EXPECT_TRUE(questionPassed(openElement(1), *parts[1].no2));
}

// Applications to one element at a time share one work space: inside a batch that goes from
// one element to another and back, each element still gets the results of its own records.
TEST_F(FilterTest, OneElementApplicationsInABatchEachReadTheirOwnElement) {
    std::vector<SmallElement> parts;
    for (int i = 0; i < 2; ++i) {
        ElementBuilder b;
        parts.emplace_back(b);
        // The extra risk here and the changed answer below make the two elements differ, so
        // results taken from the wrong element would show.
        if (i == 1) b.addRisk(1, 1, "second high", 'H');
        b.Open();
    }
    parts[1].no1->answer = kAnswerYes;
    TFilter primary = resetFilter();
    primary.compliance = filterBit(kAnswerNo);
    const TFilter highlight = levelFilter(&TFilter::levelHigh);

    ApplyFilterToElements(openList(), primary, fmPrimary, -1);
    ApplyFilterToElements(openList(), highlight, fmHighlight, -1);
    const auto together = twoElementFilterResults();
    for (int e = 0; e < 2; ++e) {
        for (TRiskType& group : openElement(e).riskTypes) {
            group.filterBits[fmPrimary].fill(0);
            group.filterBits[fmHighlight].fill(0);
            group.questionFilterBits[fmPrimary].fill(0);
        }
    }
    {
        const TFilterApplicationBatch batch;
        ApplyFilterToElements(openList(), primary, fmPrimary, 0);
        ApplyFilterToElements(openList(), primary, fmPrimary, 1);
        // By now the work space has last served element 1. Returning to element 0 must read
        // element 0 again, not reuse what is there.
        ApplyFilterToElements(openList(), highlight, fmHighlight, 0);
        ApplyFilterToElements(openList(), highlight, fmHighlight, 1);
    }
    EXPECT_EQ(twoElementFilterResults(), together);
    EXPECT_TRUE(questionPassed(openElement(0), *parts[0].no1));
    // The same question passes in element 0 and fails here, where its answer was changed to Yes.
    EXPECT_FALSE(questionPassed(openElement(1), *parts[1].no1));
}

// Two elements with something for every page of the dialog to find: items at every level, a
// question hidden from an extract, answers, actions overdue and done, an administrator
// message, impacts, searched texts; the second a one-time assessment past its first milestone.
struct VariedElements {
    VariedElements() {
        for (int i = 0; i < 2; ++i) {
            ElementBuilder b;
            parts.emplace_back(b);
            // This reference is good for the current pass only, as the next emplace_back may move
            // the vector's contents.
            SmallElement& part = parts.back();
            part.tmpl->beginActivityMS = 0;
            part.tmpl->begActivityDate = kToday - 5;
            TTemplate& tbd = b.addTemplate(1, "pump checks", 'T');
            tbd.beginActivityMS = 1;
            b.addQuestion(tbd, "pump seal", kAnswerNo).admin.text = "look again";
            b.addQuestion(tbd, "*").futureForm = "*";
            ElementBuilder::AddAction(b.addQuestion(tbd, "valve", kAnswerYes).actions, "fix",
                                      kToday - 3);
            ElementBuilder::AddAction(part.high->actions, "pump repair", kToday - 1);
            ElementBuilder::AddAction(part.medium->actions, "done", kToday - 9, kToday - 2);
            part.medium->perfImpact = 4;
            part.low->admin.text = "message";
            part.low->notes = "pump";
            b.addCategory(2, "Problems");
            b.addRisk(2, 1, "leak", 'X').safeImpact = 2;
            b.addRisk(2, 1, "n/a", 'N');
            // Both dates are past, so the last milestone, index 1, is current. That hides template
            // t, which begins at 0, from the primary filter in this element, while "pump checks"
            // begins at 1 and is not held back by it.
            if (i == 1) {
                TElement& setup = b.element();
                setup.flags |= kElementFlagOneTime;
                allocateMilestoneSlots(setup);
                setup.milestoneCount = 2;
                setup.milestones[0].date = kToday - 100;
                setup.milestones[1].date = kToday - 10;
            }
            b.Open();
        }
    }
    std::vector<SmallElement> parts;
};

// One form of filter: a name for failure messages and an edit made to a reset filter. The edit is
// a plain function pointer, so the lambdas in the table cannot capture anything.
struct FilterCase {
    const char* name;
    void (*edit)(TFilter&);
};
const FilterCase kFilterCases[] = {
    {"everything", [](TFilter&) {}},
    {"levels shown",
     [](TFilter& f) {
         f.page1Hide = 0;
         f.levelHigh = 1;
         f.levelTbd = 1;
     }},
    {"levels hidden",
     [](TFilter& f) {
         f.page1Hide = 1;
         f.levelLow = 1;
         f.levelNa = 1;
     }},
    {"group", [](TFilter& f) { f.groupProcess = 1; }},
    {"search",
     [](TFilter& f) {
         f.searchPhrase = "pump";
         f.searchFields = 0xF8;
     }},
    {"search hidden",
     [](TFilter& f) {
         f.searchPhrase = "pump | valve";
         f.searchFields = 0xF8;
         f.page2Show = 0;
     }},
    {"overdue and not completed",
     [](TFilter& f) {
         f.overdue = 1;
         f.notCompleted = 1;
     }},
    {"begin activity window",
     [](TFilter& f) {
         // Template t carries the date kToday - 5, which lies within two weeks of today.
         f.beginActivityLastCount = 2;
         f.beginActivityLastUnit = kUnitWeeks;
     }},
    {"compliance", [](TFilter& f) { f.compliance = filterBit(kAnswerNo); }},
    {"compliance hidden",
     [](TFilter& f) {
         f.compliance = filterBit(kAnswerYes);
         f.page3Show = 0;
     }},
    {"administrator messages", [](TFilter& f) { f.adminMsg = 1; }},
    {"impacts", [](TFilter& f) { f.impacts = 0x3C; }},
    {"likelihood", [](TFilter& f) { f.likelihoods = 0xFC; }},
};

TFilter caseFilter(const FilterCase& form) {
    TFilter filter = resetFilter();
    form.edit(filter);
    return filter;
}

// Wipes the primary and highlight bits and the primary question bits of the open elements. The
// extract scope is left alone, because later applications are limited by it, and the row arrays
// are not touched either.
void clearResults() {
    for (int e = 0; e < gElementCount; ++e) {
        for (TRiskType& group : openElement(e).riskTypes) {
            group.filterBits[fmPrimary].fill(0);
            group.filterBits[fmHighlight].fill(0);
            group.questionFilterBits[fmPrimary].fill(0);
        }
    }
}

// Applications that start from the tables a refresh kept give, on every form of filter and on
// one thread or two, the results of applications that read the records.
TEST_F(FilterTest, KeptTablesGiveTheResultsOfReadingTheRecords) {
    VariedElements elements;
    for (const int32_t threads : {1, 2}) {
        setFilterScanThreads(threads);
        for (const FilterCase& form : kFilterCases) {
            const TFilter filter = caseFilter(form);
            // Applied outside a batch, so these reference results come from the records
            // themselves.
            ApplyFilterToElements(openList(), filter, fmPrimary, -1);
            ApplyFilterToElements(openList(), filter, fmHighlight, -1);
            const auto fresh = twoElementFilterResults();
            clearResults();
            {
                // The tables are built under the reset filter and reused below with another one,
                // so they must not depend on the filter that was applied when they were kept.
                const TFilterApplicationBatch keep(FilterTables::Keep);
                ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
            }
            {
                const TFilterApplicationBatch reuse(FilterTables::Reuse);
                ApplyFilterToElements(openList(), filter, fmPrimary, -1);
                ApplyFilterToElements(openList(), filter, fmHighlight, -1);
            }
            EXPECT_EQ(twoElementFilterResults(), fresh) << form.name << ", " << threads;
        }
    }

    // The kept tables are what those applications used: a level changed behind their back
    // stays unseen until they are forgotten.
    TFilter high = resetFilter();
    high.page1Hide = 0;
    high.levelHigh = 1;
    {
        const TFilterApplicationBatch keep(FilterTables::Keep);
        ApplyFilterToElements(openList(), high, fmPrimary, -1);
    }
    // A field changed in place leaves the blocks as they were, so the comparison made before reuse
    // cannot notice it.
    elements.parts[0].high->level = 'L';
    {
        const TFilterApplicationBatch reuse(FilterTables::Reuse);
        ApplyFilterToElements(openList(), high, fmPrimary, -1);
    }
    // Still passes on the 'H' held in the tables. Once they are forgotten, the next application
    // reads 'L' from the record, even inside a Reuse batch.
    EXPECT_TRUE(Passed(openElement(0), 1, *elements.parts[0].high));
    forgetKeptFilterTables();
    {
        const TFilterApplicationBatch reuse(FilterTables::Reuse);
        ApplyFilterToElements(openList(), high, fmPrimary, -1);
    }
    EXPECT_FALSE(Passed(openElement(0), 1, *elements.parts[0].high));
    // The thread count outlives the test, so the 2 left by the loop is not carried into the next
    // one.
    setFilterScanThreads(0);
}

// After an edit, an application from the kept tables gives the results of reading the records:
// the edit forgot them, an editor applied the filter after it, or the edit changed the blocks
// (a record replaced, an item added, a category's range cut, a question added), which the
// tables are compared with before they are used. The search reads the item records through
// the tables, so that a record they still pointed at after its release would be read.
TEST_F(FilterTest, KeptTablesAfterAnEditGiveTheResultsOfReadingTheRecords) {
    // A named change made to the open elements between keeping the tables and reusing them. It
    // gets the VariedElements to reach records by their pointers, or goes through openElement.
    struct Edit {
        const char* name;
        void (*edit)(VariedElements&);
    };
    const Edit edits[] = {
        {"level, tables forgotten",
         [](VariedElements& v) {
             // The level changes in place, which the comparison of blocks does not catch, so this
             // edit has to forget the tables itself.
             v.parts[0].high->level = 'L';
             forgetKeptFilterTables();
         }},
        {"level, applied by the editor",
         [](VariedElements& v) {
             v.parts[1].low->level = 'H';
             // An application outside a batch counts as a fresh reading, after which the old
             // tables are no longer used.
             ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
         }},
        {"record replaced",
         [](VariedElements& v) {
             TRiskType& group = openElement(0).riskTypes[1];
             const int32_t slot = v.parts[0].high->position;
             auto record = std::make_unique<TProdRisk>();
             // The new record takes over the position, category and owner of the old one, so the
             // slot changes while the links around it stay valid.
             record->position = v.parts[0].high->position;
             record->catIndex = v.parts[0].high->catIndex;
             record->owner = v.parts[0].high->owner;
             record->level = 'H';
             record->name = "replacing pump";
             group.items[slot] = std::move(record); // the old record is released
             // The pointer would otherwise refer to the released record.
             v.parts[0].high = nullptr;
         }},
        {"item added",
         [](VariedElements&) {
             TRiskType& group = openElement(1).riskTypes[2];
             std::unique_ptr<TItem> record = std::make_unique<TProblem>();
             // The count before the append is the index the new item will get.
             record->position = group.itemCount;
             record->catIndex = 1;
             record->level = 'H';
             record->name = "new pump";
             record->owner = &openElement(1);
             TItem* added = appendItem(group, record);
             // Without the longer range the item would belong to no category, and without the
             // scope bit set below it would fail the primary filter.
             ++group.categories.Get(0)->itemCount;
             SetBit(group.filterBits[fmExtractScope], added->position);
         }},
        {"category range cut",
         [](VariedElements&) { --openElement(0).riskTypes[1].categories.Get(0)->itemCount; }},
        {"question added",
         [](VariedElements&) {
             TRiskType& group = openElement(1).riskTypes[0];
             auto record = std::make_unique<TQuestion>();
             record->currentForm = "pump motor";
             record->futureForm = "pump motor";
             // Taken before the append, so it is the zero-based place of the new question. The
             // question lands at the end of the list, where the last template's range can take it
             // in by growing by one.
             record->number = static_cast<uint16_t>(group.questionCount);
             appendQuestion(group, record);
             // The range of the last template, "pump checks", takes it in.
             ++static_cast<TTemplate*>(group.items.Get(group.itemCount - 1))->questionCount;
         }},
    };
    TFilter high = resetFilter();
    high.page1Hide = 0;
    high.levelHigh = 1;
    // Two filters are needed because one alone can miss an edit. Cutting the product risk range
    // from 3 items to 2 drops "low", for instance, which the high level filter does not pass
    // either way.
    TFilter search = resetFilter();
    search.searchPhrase = "pump";
    search.searchFields = 0xF8;
    for (const int32_t threads : {1, 2}) {
        setFilterScanThreads(threads);
        for (const Edit& edit : edits) {
            for (const TFilter* filter : {&high, &search}) {
                // Built anew for each combination, since the edits change or release records; the
                // elements are removed again, last one first, at the end of the pass.
                VariedElements elements;
                {
                    const TFilterApplicationBatch keep(FilterTables::Keep);
                    ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
                }
                edit.edit(elements);
                {
                    const TFilterApplicationBatch reuse(FilterTables::Reuse);
                    ApplyFilterToElements(openList(), *filter, fmPrimary, -1);
                }
                // Collected before the second application overwrites it. That one runs with the
                // tables forgotten and outside a batch, so it gives the reference.
                const auto reused = twoElementFilterResults();
                forgetKeptFilterTables();
                ApplyFilterToElements(openList(), *filter, fmPrimary, -1);
                EXPECT_EQ(reused, twoElementFilterResults())
                    << edit.name << ", " << (filter == &high ? "levels" : "search") << ", "
                    << threads;
                while (gElementCount > 0) removeOpenElement(gElementCount - 1);
            }
        }
    }
    setFilterScanThreads(0);
}

// A helper thread of a scan leaves the processor the starting thread ran on, for the others it
// may use; the starting thread stays where it may run.
TEST(ScanPlacement, HelpersLeaveTheStartingThreadsProcessor) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    // With a single processor there is no other for a helper to move to.
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor";
    // The starting thread held on one processor while the placement notes it.
    std::optional<TScanPlacement> noted;
    int32_t processor = -1;
    // The placement is made inside the callback, while the thread is held on one processor, so the
    // processor read right after it is the one the placement saw. The optional lets the object
    // outlive the callback.
    ASSERT_TRUE(testenv::onOneProcessor([&] {
        noted.emplace();
        processor = ::sched_getcpu();
    }));
    ASSERT_GE(processor, 0);
    const TScanPlacement& placement = *noted;
    placement.enter();
    cpu_set_t starter;
    ASSERT_EQ(::sched_getaffinity(0, sizeof starter, &starter), 0);
    // Also shows that the starting thread got its full set back after being held on one processor.
    EXPECT_TRUE(CPU_EQUAL(&starter, &before));

    cpu_set_t helper;
    // Zeroed so that a failed query leaves a count of 0, which cannot equal the expected count of
    // at least 1.
    CPU_ZERO(&helper);
    // A new thread inherits the processor set of the thread that starts it, so the helper begins
    // with the full set and narrows it in enter(). The join makes the result readable here.
    std::thread([&] {
        placement.enter();
        placement.enter(); // once is enough
        ::sched_getaffinity(0, sizeof helper, &helper);
    }).join();
    EXPECT_FALSE(CPU_ISSET(processor, &helper));
    // Exactly one processor is gone after two calls; with 4 allowed, the helper keeps 3.
    EXPECT_EQ(CPU_COUNT(&helper), CPU_COUNT(&before) - 1);
}

TEST_F(FilterTest, WorkSpaceGrowsBeyondTheStartSize) {
    // Room is set for one element while three are opened, so the application has to enlarge its
    // work space and still give all three their results.
    SetFilterElementCount(1);
    std::vector<TProdRisk*> lows;
    for (int i = 0; i < 3; ++i) {
        ElementBuilder b;
        SmallElement parts(b);
        lows.push_back(parts.low);
        b.Open();
    }
    ApplyFilterToElements(openList(), levelFilter(&TFilter::levelLow), fmPrimary, -1);
    for (int e = 0; e < 3; ++e)
        EXPECT_TRUE(Passed(openElement(e), 1, *lows[static_cast<size_t>(e)]));
}

TEST_F(FilterTest, DamagedLinksStayInsideTheElement) {
    ElementBuilder b;
    b.addCategory(0, "Loop");
    b.addCategory(0, "Back", 1);
    // Parents are counted from 1, so category 1 now points to 2 and 2 back to 1. The templates are
    // filed under category 2, inside the loop.
    b.Group(0).categories.Get(0)->parentIndex = 2; // a parent chain that loops
    TTemplate& t = b.addTemplate(2, "t");
    b.addQuestion(t, "q");
    // The group has a single question, so a range of 40 must be cut down to it.
    t.questionCount = 40; // reaches past the questions in use
    TTemplate& far = b.addTemplate(2, "far");
    far.firstQuestion = 9000;
    far.questionCount = 3;
    far.position = 60000; // beyond every bit set
    b.addCategory(1, "Cat");
    b.addRisk(1, 1, "r");
    b.Group(1).categories.Get(0)->itemCount = 500; // more items than the group has
    // A category that claims 3 items in a group that has none.
    b.addCategory(2, "Empty").firstItem = 0;
    b.Group(2).categories.Get(0)->itemCount = 3;
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    TFilter filter = resetFilter();
    // A phrase found nowhere means no early match can end the search through the texts. The reset
    // filter afterwards passes what it can, so the damaged ranges are also walked when the rows
    // are listed.
    filter.searchPhrase = "nothing like it";
    filter.searchFields = 0xF8;
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    EXPECT_FALSE(Passed(element, 0, t));
    ApplyFilterToElements(openList(), resetFilter(), fmPrimary, -1);
    EXPECT_TRUE(Passed(element, 0, t));
    EXPECT_EQ(element.riskTypes[0].filterRowCount, 2); // t and its question; "far" has no bit
    // The claimed 500 items come down to the one risk that exists, and the 3 claimed in group 2
    // come down to none.
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 1);
    EXPECT_EQ(element.riskTypes[2].filterRowCount, 0);
}

} // namespace
} // namespace korva
