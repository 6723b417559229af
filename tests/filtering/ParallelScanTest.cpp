// The item tests of several open elements run on several threads give exactly what testing them
// one by one on the calling thread gives: every bit set of every mode, the question results and
// the rows, for filters of every page, with additional filters folded in.
#include "filtering/FilterApply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "filtering/ParallelScan.h"

#include "fixtures/ElementFixtures.h"
#include "fixtures/FilterFixtures.h"

namespace korva {
namespace {

using testing_filters::FilterTest;
using testing_filters::openElement;
using testing_filters::openList;
using testing_filters::resetFilter;

// Everything an application leaves in the open elements.
struct Results {
    std::vector<FilterBitSet> bits;
    std::vector<std::vector<uint16_t>> rows;
    std::vector<int16_t> likelihoods;
    bool operator==(const Results&) const = default;
};

Results Collect() {
    Results results;
    for (int32_t e = 0; e < gElementCount; ++e) {
        const TElement& element = openElement(e);
        for (const TRiskType& group : element.riskTypes) {
            for (int32_t mode = 0; mode < kFilterModeCount; ++mode) {
                results.bits.push_back(group.filterBits[static_cast<size_t>(mode)]);
                results.bits.push_back(group.questionFilterBits[static_cast<size_t>(mode)]);
            }
            results.rows.push_back(group.filterRowCategories);
            results.rows.push_back(group.filterRowItems);
            results.rows.push_back(group.filterRowQuestions);
            results.rows.push_back({static_cast<uint16_t>(group.filterRowCount)});
            for (int32_t i = 0; i < group.itemCount; ++i)
                results.likelihoods.push_back(group.items.Get(i)->probability);
        }
    }
    return results;
}

class ParallelScanTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        // Five elements that differ: in size, in their dates, in items left out of the
        // extract scope or unrated, and one with the one-time assessment rule.
        for (int32_t e = 0; e < 5; ++e) {
            TElementShape shape = demoElementShape();
            shape.name = "Element " + std::to_string(e);
            shape.items = {8 + 5 * e, 6 + 3 * e, 4 + e};
            shape.questionsPerTemplate = 2 + e;
            shape.baseDate = testing_filters::kToday - 400 + 60 * e;
            shape.transactions = false;
            std::unique_ptr<TElement> element = makeFixtureElement(shape);
            for (TRiskType& group : element->riskTypes) {
                group.filterBits[fmExtractScope].fill(0xFF);
                group.questionFilterBits[fmExtractScope].fill(0xFF);
                if (e % 2 == 1) ClearBit(group.filterBits[fmExtractScope], 2);
                if (group.itemCount > 3) group.items.Get(3)->level = '*';
            }
            if (e == 3) element->flags |= kElementFlagOneTime;
            ASSERT_NE(appendOpenElement(element), nullptr);
        }
        setResetFilterValues(gEmptyFilter);
    }

    // Applies the primary filter (with the additional filters) and the highlight filter on
    // `threads` threads, starting from the same cleared results, and returns what they left.
    Results Apply(const TFilter& primary, const TFilter& highlight, int32_t threads) {
        for (int32_t e = 0; e < gElementCount; ++e) {
            for (TRiskType& group : openElement(e).riskTypes) {
                group.filterBits[fmPrimary].fill(0x5A);
                group.filterBits[fmHighlight].fill(0xA5);
                group.filterBits[fmAdditional].fill(0);
                group.questionFilterBits[fmPrimary].fill(0);
                group.questionFilterBits[fmAdditional].fill(0);
                // Rows an application leaves standing would show as these.
                group.filterRowCategories.assign(4, 0xEEEE);
                group.filterRowItems.assign(4, 0xEEEE);
                group.filterRowQuestions.assign(4, 0xEEEE);
                group.filterRowCount = -1;
                for (int32_t i = 0; i < group.itemCount; ++i) group.items.Get(i)->probability = 0;
            }
        }
        setFilterScanThreads(threads);
        {
            const TFilterApplicationBatch batch;
            ApplyFilterToElements(openList(), primary, fmPrimary, -1);
            ApplyFilterToElements(openList(), highlight, fmHighlight, -1);
        }
        setFilterScanThreads(0);
        return Collect();
    }
};

TEST_F(ParallelScanTest, ResultsEqualTheSerialScanForFiltersOfEveryPage) {
    constexpr uint8_t kEveryField = filterBit(kSearchNotes) | filterBit(kSearchText) |
                                    filterBit(kSearchReference) | filterBit(kSearchActions) |
                                    filterBit(kSearchNames);
    struct Case {
        const char* name;
        void (*edit)(TFilter&);
    };
    const Case cases[] = {
        {"everything", [](TFilter&) {}},
        {"high levels shown",
         [](TFilter& f) {
             f.page1Hide = 0;
             f.levelHigh = 1;
         }},
        {"low levels and problems hidden",
         [](TFilter& f) {
             f.page1Hide = 1;
             f.levelLow = 1;
             f.groupProblem = 1;
         }},
        {"search in every field",
         [](TFilter& f) {
             f.searchPhrase = "item 1 | \"checked point 2\", action 2";
             f.searchFields = kEveryField;
         }},
        {"search results hidden",
         [](TFilter& f) {
             f.searchPhrase = "notes of question 3";
             f.searchFields = kEveryField;
             f.page2Show = 0;
         }},
        {"overdue and not completed",
         [](TFilter& f) {
             f.overdue = 1;
             f.notCompleted = 1;
         }},
        {"next action due within a year",
         [](TFilter& f) {
             f.nextActionDueNextCount = 1;
             f.nextActionDueNextUnit = kUnitYears;
         }},
        {"answers No and administrator messages",
         [](TFilter& f) {
             f.compliance = filterBit(kAnswerNo);
             f.adminMsg = 1;
         }},
        {"impacts, condition results hidden",
         [](TFilter& f) {
             f.impacts = filterBit(3) | filterBit(5);
             f.page3Show = 0;
         }},
        // Tests that write as they go: run on the calling thread whatever is asked.
        {"likelihoods", [](TFilter& f) { f.likelihoods = filterBit(1) | filterBit(2); }},
        {"person in a role",
         [](TFilter& f) {
             f.personName = "Person 2";
             f.personRoles = filterBit(kRoleMonitor) | filterBit(kRolePerform);
         }},
    };
    // Without additional filters (the primary rows are then made with the item tests), with an
    // empty one, and with additional filters folded in by OR and by AND.
    for (const int32_t folded : {0, 1, 2}) {
        addlFilterCount = folded;
        gAdditionalFilters.assign(static_cast<size_t>(folded), gEmptyFilter);
        if (folded == 2) {
            gAdditionalFilters[0].searchPhrase = "product risk 1";
            gAdditionalFilters[0].searchFields = filterBit(kSearchNames);
            gAdditionalFilters[0].combineOp = kCombineOr;
            gAdditionalFilters[1].page1Hide = 1;
            gAdditionalFilters[1].levelTbd = 1;
            gAdditionalFilters[1].combineOp = kCombineAnd;
        }
        for (const Case& c : cases) {
            TFilter primary = resetFilter();
            c.edit(primary);
            TFilter highlight = resetFilter();
            highlight.page1Hide = 0;
            highlight.levelMedium = 1;
            const Results serial = Apply(primary, highlight, 1);
            const auto where = ::testing::Message() << c.name << ", " << folded << " additional";
            EXPECT_EQ(Apply(primary, highlight, 4), serial) << where;
            // More threads than elements.
            EXPECT_EQ(Apply(primary, highlight, 16), serial) << where;
        }
    }
}

TEST_F(ParallelScanTest, ThreadsOnlyForSeveralElementsAndFiltersThatOnlyRead) {
    setFilterScanThreads(4);
    TFilter filter = resetFilter();
    EXPECT_EQ(filterScanThreadsFor(filter, 1), 1);
    EXPECT_EQ(filterScanThreadsFor(filter, 3), 3);
    EXPECT_EQ(filterScanThreadsFor(filter, 128), 4);
    filter.udfMarked = "COST";
    EXPECT_EQ(filterScanThreadsFor(filter, 128), 1);
    setFilterScanThreads(1);
    EXPECT_EQ(filterScanThreadsFor(resetFilter(), 128), 1);
    setFilterScanThreads(0); // every usable processor, at least one
    EXPECT_GE(filterScanThreadsFor(resetFilter(), 128), 1);
}

// Work made on helper threads and used on the calling thread in order as it becomes ready:
// every piece made once, each used only after it was made, in order; a failing piece passes its
// exception on and leaves no helper running.
TEST(ParallelScanAlongside, EachPieceIsReadyWhenUsedAndFailuresPassOn) {
    for (const int32_t threads : {1, 2, 4}) {
        for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{200}}) {
            std::vector<std::atomic<int>> made(count);
            std::vector<size_t> used;
            runAlongsideOnThreads(
                threads, count,
                [&](size_t k) {
                    // Uneven pieces, so that the threads overtake one another.
                    volatile uint64_t spin = 0;
                    for (size_t i = 0; i < (k % 5) * 20000; ++i) spin = spin + i;
                    made[k].fetch_add(1);
                },
                [&](const auto& ready) {
                    for (size_t k = 0; k < count; ++k) {
                        ready(k);
                        EXPECT_EQ(made[k].load(), 1) << threads << " threads, piece " << k;
                        used.push_back(k);
                    }
                });
            EXPECT_EQ(used.size(), count);
            for (size_t k = 0; k < count; ++k) EXPECT_EQ(made[k].load(), 1);
        }
        std::atomic<int> running{0};
        EXPECT_THROW(runAlongsideOnThreads(
                         threads, 50,
                         [&](size_t k) {
                             ++running;
                             if (k == 20) {
                                 --running;
                                 throw std::runtime_error("piece 20");
                             }
                             --running;
                         },
                         [&](const auto& ready) {
                             for (size_t k = 0; k < 50; ++k) ready(k);
                         }),
                     std::runtime_error)
            << threads << " threads";
        EXPECT_EQ(running.load(), 0);
    }
}

} // namespace
} // namespace korva
