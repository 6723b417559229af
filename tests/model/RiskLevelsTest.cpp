/*
 * Checks the level letters worked out from impact, likelihood and template scores, and the
 * weights, names and colours that go with them. Each test gets a new element with the default
 * thresholds and a fixed current date, then mostly runs a table of cases through one function.
 * Product risks and problems place their likelihood in a matrix row chosen by impact; templates
 * first turn their score into a rank and place that. The active impact factor, the level texts and
 * the colours are globals that SetUp leaves alone, so a new test should set those it reads.
 */
#include "model/RiskLevels.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace korva;

namespace {

// Tests use it only as a point to count from, as in kToday + 1 for a start date still to come.
constexpr int32_t kToday = 2460000;

class RiskLevels : public ::testing::Test {
protected:
    void SetUp() override {
        // Test mode makes the virtual date count as today, so the start date checks give the same
        // result on any day.
        gTestMode = true;
        gVirtualDate = kToday;
        element = std::make_unique<TElement>();
        allocateMilestoneSlots(*element);
        // The levels are read from these thresholds, so they have to be in place before a test
        // computes one.
        SetDefaultLevelThresholds(*element);
    }

    // compliant is stored as given and not worked out from answer, so a test can pair a "no" with
    // a score of -5.
    struct QuestionSetup {
        uint8_t answer;
        uint16_t maxWeight;
        int16_t compliant;
    };

    // A template of group 0 with its questions appended to the group's question block.
    TTemplate& addTemplate(const std::vector<QuestionSetup>& questions) {
        TRiskType& group = element->riskTypes[0];
        // Held as TItem because appendItem takes the pointer by that type; the cast below is valid
        // since the object made here is a TTemplate.
        std::unique_ptr<TItem> record = std::make_unique<TTemplate>();
        auto* item = static_cast<TTemplate*>(appendItem(group, record));
        item->weight = 10;
        // Question numbers count from 1 and 0 means none. This must be read before the loop adds
        // questions: with 4 in the group already, the new template starts at 5.
        item->firstQuestion = questions.empty() ? 0 : group.questionCount + 1;
        for (const QuestionSetup& setup : questions) {
            auto question = std::make_unique<TQuestion>();
            question->answer = setup.answer;
            question->maxWeight = setup.maxWeight;
            question->compliant = setup.compliant;
            appendQuestion(group, question);
            ++item->questionCount;
        }
        return *item;
    }

    // The weight is 1 because a risk without weight is not applicable. All four areas get the same
    // impact, so the area asked for matters only after a test changes one of them.
    static TProdRisk Risk(char kind, int16_t likelihood, uint8_t impact) {
        TProdRisk risk;
        risk.kind = kind;
        risk.weight = 1;
        risk.probability = likelihood;
        risk.perfImpact = risk.safeImpact = risk.costImpact = risk.schdImpact = impact;
        return risk;
    }

    std::unique_ptr<TElement> element;
};

} // namespace

// Impacts run from 1 to 5, with 0 for unrated and 6 for not applicable. Areas 1 to 4 are
// performance, safety, cost and schedule, and 5 asks for the highest.
TEST_F(RiskLevels, SelectImpactPicksOneAreaOrTheHighest) {
    struct Case {
        uint8_t perf, safe, cost, schd;
        int32_t area, expected;
    };
    const Case cases[] = {
        {3, 6, 2, 5, 1, 3},
        {3, 6, 2, 5, 2, 6},
        {3, 6, 2, 5, 3, 2},
        {3, 6, 2, 5, 4, 5},
        {3, 6, 2, 5, 5, 5}, // not applicable is skipped, not taken as the
                            // highest
        {3, 0, 2, 5, 5, 0}, // an unrated area stops the scan
        {5, 4, 3, 0, 5, 0}, // also when it comes last
        {0, 6, 6, 6, 5, 0}, // and before any not-applicable area counts
        {6, 6, 6, 6, 5, 6}, // all not applicable
        {6, 6, 6, 2, 5, 2}, // the one rated area
        {1, 2, 3, 4, 9, 4}, // any area above 5 is the highest
        {1, 2, 3, 4, 0, 0}, // below 1: no area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectImpact(packImpacts(c.perf, c.safe, c.cost, c.schd), c.area), c.expected)
            << int(c.perf) << int(c.safe) << int(c.cost) << int(c.schd) << " area " << c.area;
    }

    // One byte for each area, with performance lowest: 3, 6, 2, 5 reads 05 02 06 03 from the top.
    const int32_t packed = packImpacts(3, 6, 2, 5);
    EXPECT_EQ(packed, 0x05020603);
    // kImpactActive stands for whatever the global holds at the time of the call, including 5 for
    // the highest.
    for (uint8_t active = 1; active <= 5; ++active) {
        activeImpactFactor = active;
        EXPECT_EQ(SelectImpact(packed, kImpactActive), SelectImpact(packed, active));
    }
}

// Entry i belongs to impact i + 1 and holds the last rank that is still medium or still low;
// anything above the medium limit is high. In group 0 at impact 1, ranks up to 10 are low, 11 to
// 20 medium and 21 on high. A low limit of -1 lies below every rank, so that impact has no low
// level.
TEST_F(RiskLevels, DefaultMatricesOfTheThreeGroups) {
    const TRiskType* groups = element->riskTypes.data();
    EXPECT_EQ(groups[0].maxLvlMed, (std::array<int16_t, 5>{20, 18, 16, 14, 12}));
    EXPECT_EQ(groups[0].maxLvlLow, (std::array<int16_t, 5>{10, 8, 6, 5, 4}));
    EXPECT_EQ(groups[1].maxLvlMed, (std::array<int16_t, 5>{5, 5, 4, 3, 2}));
    EXPECT_EQ(groups[1].maxLvlLow, (std::array<int16_t, 5>{4, 3, 2, 1, -1}));
    EXPECT_EQ(groups[2].maxLvlMed, (std::array<int16_t, 5>{5, 5, 4, 2, 1}));
    EXPECT_EQ(groups[2].maxLvlLow, (std::array<int16_t, 5>{4, 1, -1, -1, -1}));
}

TEST_F(RiskLevels, ProductRisksAndProblemsReadTheirOwnDefaultMatrix) {
    // Row: impact 1 .. 5; column: likelihood 1 .. 5.
    const char* const productRisks[5] = {"LLLLM", "LLLMM", "LLMMH", "LMMHH", "MMHHH"};
    // Problems use group 2. At impact 4 medium ends at 2 and there is no low, so likelihoods 1 and
    // 2 give M and 3 to 5 give H. Product risks use group 1, where impact 4 still has low at
    // likelihood 1.
    const char* const problems[5] = {"LLLLM", "LMMMM", "MMMMH", "MMHHH", "MHHHH"};
    for (int impact = 1; impact <= 5; ++impact) {
        for (int likelihood = 1; likelihood <= 5; ++likelihood) {
            const TProdRisk risk = Risk(kKindProdRisk, int16_t(likelihood), uint8_t(impact));
            const TProdRisk problem = Risk(kKindProblem, int16_t(likelihood), uint8_t(impact));
            EXPECT_EQ(ComputeRiskLevel(*element, risk, kImpactPerformance),
                      productRisks[impact - 1][likelihood - 1])
                << "risk, impact " << impact << " likelihood " << likelihood;
            EXPECT_EQ(ComputeProblemLevel(*element, problem, kImpactPerformance),
                      problems[impact - 1][likelihood - 1])
                << "problem, impact " << impact << " likelihood " << likelihood;
        }
    }
}

TEST_F(RiskLevels, RiskLevelEdgeCases) {
    // Unrated likelihood and impact count as 5.
    EXPECT_EQ(ComputeRiskLevel(*element, Risk(kKindProdRisk, 0, 0), kImpactPerformance), 'H');
    // Group index 1, likelihood -3, impact 1. The negative likelihood counts as 5, which is over
    // the low limit of 4 and within the medium limit of 5.
    EXPECT_EQ(RiskLevelFromMatrix(*element, 1, -3, 1), 'M');
    // Not applicable: impact 6 or more, or no weight.
    EXPECT_EQ(ComputeRiskLevel(*element, Risk(kKindProdRisk, 5, 6), kImpactPerformance), 'N');
    EXPECT_EQ(RiskLevelFromMatrix(*element, 2, 5, 9), 'N');
    TProdRisk weightless = Risk(kKindProdRisk, 5, 5);
    weightless.weight = 0;
    EXPECT_EQ(ComputeRiskLevel(*element, weightless, kImpactPerformance), 'N');
    // Placeholders pass through, whatever the ratings.
    TProdRisk placeholder = Risk(kKindProblem, 5, 5);
    placeholder.level = '*';
    EXPECT_EQ(ComputeRiskLevel(*element, placeholder, kImpactPerformance), '*');
    // Without weight the level would be N, so this shows that the placeholder is looked at before
    // the weight.
    placeholder.weight = 0;
    EXPECT_EQ(ComputeProblemLevel(*element, placeholder, kImpactHighest), '*');

    // The active impact type decides which area counts.
    TProdRisk mixed = Risk(kKindProdRisk, 3, 1);
    // Only cost differs. Likelihood 3 is low at performance impact 1, where low ends at 4, and
    // high at cost impact 5, where medium ends at 2.
    mixed.costImpact = 5;
    activeImpactFactor = 1;
    EXPECT_EQ(ComputeRiskLevel(*element, mixed, kImpactActive), 'L');
    activeImpactFactor = 3;
    EXPECT_EQ(ComputeRiskLevel(*element, mixed, kImpactActive), 'H');
    // Highest with an unrated area is unrated, which counts as 5.
    TProdRisk partlyRated = Risk(kKindProdRisk, 3, 1);
    EXPECT_EQ(ComputeRiskLevel(*element, partlyRated, kImpactHighest), 'L');
    // One unrated area makes the highest impact 0, which is then read as 5, and likelihood 3 moves
    // from low to high.
    partlyRated.safeImpact = 0;
    EXPECT_EQ(ComputeRiskLevel(*element, partlyRated, kImpactHighest), 'H');
}

// The rank is 19 minus 18 * score / weight, with the quotient truncated, and it is compared with
// the limits of group 0. A score of 61 out of 100 gives 1098 / 100 = 10 and rank 9; at impact 2
// low ends at 8, so the level is medium.
TEST_F(RiskLevels, TemplateRankPlacesTheScoreInTheTemplateMatrix) {
    struct Case {
        int32_t score, weight;
        uint8_t impact;
        char expected;
    };
    const Case cases[] = {
        {50, 100, 1, 'L'},                      // rank 19 - 9 = 10
        {50, 100, 5, 'M'},  {100, 100, 5, 'L'}, // fully compliant: rank 1
        {0, 100, 1, 'M'},                       // no score: rank 19, never H at impact 1
        {0, 100, 2, 'H'},   {1, 100, 3, 'H'},   // 18 / 100 truncates to 0: rank 19
        {61, 100, 2, 'M'},                      // 10.98 truncates to 10: rank 9, not 8
        {-10, 100, 1, 'M'},                     // -1.8 truncates toward zero: rank 20, not 21
        {-20, 100, 1, 'H'},                     // -3.6 gives rank 22
        {50, 100, 0, 'M'},                      // unrated impact counts as 5
    };
    for (const Case& c : cases) {
        TTemplate& item = addTemplate({});
        item.weightTotal = c.weight;
        item.scoreTotal = c.score;
        item.perfImpact = c.impact;
        // The false keeps the totals set above. A recount would replace them with sums over the
        // template's questions, and it has none.
        EXPECT_EQ(ComputeTemplateLevel(*element, item, false, kImpactPerformance), c.expected)
            << c.score << "/" << c.weight << " impact " << int(c.impact);
    }
}

// The checks have an order: a placeholder comes first, then not applicable through weight or
// impact, then a start date still to come, and the matrix last.
TEST_F(RiskLevels, TemplateNotApplicableAndToBeDetermined) {
    TTemplate& item = addTemplate({});
    item.perfImpact = 3;
    item.startDate = kToday + 1;
    item.weightTotal = 0;
    EXPECT_EQ(ComputeTemplateLevel(*element, item, false, kImpactPerformance), 'N');

    item.weightTotal = 100;
    EXPECT_EQ(ComputeTemplateLevel(*element, item, false, kImpactPerformance), 'T');
    item.startDate = kToday; // today is not before the start date
    // The score is 0, so the rank is 19, above the medium limit of 16 at impact 3.
    EXPECT_EQ(ComputeTemplateLevel(*element, item, false, kImpactPerformance), 'H');

    item.perfImpact = 6;
    item.startDate = kToday + 1;
    EXPECT_EQ(ComputeTemplateLevel(*element, item, false, kImpactPerformance), 'N');

    item.level = '*';
    // A recount is asked for, but the placeholder returns before it. This template has no
    // questions, so a recount would have brought the total to 0.
    EXPECT_EQ(ComputeTemplateLevel(*element, item, true, kImpactPerformance), '*');
    EXPECT_EQ(item.weightTotal, 100); // not recounted
}

TEST_F(RiskLevels, RecountLeavesNotApplicableQuestionsOutOfBothTotals) {
    TTemplate& item = addTemplate({
        {kAnswerYes, 40, 40},
        {kAnswerPartial, 20, 10},
        {kAnswerNotApplicable, 30, 30},
        {kAnswerNo, 10, -5}, // the score is signed
    });
    item.perfImpact = 1;
    item.begActivityDate = kToday + 100; // no milestones: the start date is this date
    const char level = ComputeTemplateLevel(*element, item, true, kImpactPerformance);
    // 40 + 20 + 10, without the 30 of the question that is not applicable. The score is 40 + 10 -
    // 5 = 45, added up from the stored values.
    EXPECT_EQ(item.weightTotal, 70);
    EXPECT_EQ(item.scoreTotal, 45);
    EXPECT_EQ(item.startDate, kToday + 100);
    EXPECT_EQ(level, 'T');

    // Both dates are cleared because the recount derives the start date from begActivityDate;
    // clearing startDate alone would bring the future date back.
    item.startDate = 0;
    item.begActivityDate = 0;
    // rank 19 - 810 / 70 = 19 - 11 = 8: L at impact 1 (low up to 10).
    EXPECT_EQ(ComputeTemplateLevel(*element, item, true, kImpactPerformance), 'L');

    // All questions N/A: nothing to weigh.
    TTemplate& allNa = addTemplate({{kAnswerNotApplicable, 10, 10}});
    EXPECT_EQ(ComputeTemplateLevel(*element, allNa, true, kImpactPerformance), 'N');
}

TEST_F(RiskLevels, QuestionScoreByAnswer) {
    struct Case {
        // The degree in tenths, 0 to 10, which counts only for a partial answer: 5 tenths of
        // weight 3 is 1.5 and becomes 2.
        uint8_t answer, partial;
        uint16_t maxWeight;
        int16_t expected;
    };
    const Case cases[] = {
        {kAnswerYes, 0, 7, 7},
        {kAnswerNo, 5, 7, 0},
        {kAnswerUnknown, 5, 7, 0},
        {kAnswerNotApplicable, 5, 7, 0},
        {kAnswerPartial, 5, 3, 2},  // 1.5 rounds away from zero
        {kAnswerPartial, 5, 5, 3},  // 2.5 too (not to even)
        {kAnswerPartial, 4, 3, 1},  // 1.2
        {kAnswerPartial, 10, 9, 9}, // full degree
        {kAnswerPartial, 0, 9, 0},
        {kAnswerYes, 0, 40000, 32767}, // held at the field's range instead of turning negative
        {9, 5, 7, -99},                // unknown answer code: unchanged
    };
    for (const Case& c : cases) {
        TQuestion question;
        // A value that no listed answer produces, so that a score left untouched can be told from
        // one set to 0.
        question.compliant = -99;
        question.answer = c.answer;
        question.partial = c.partial;
        question.maxWeight = c.maxWeight;
        ComputeQuestionScore(question);
        EXPECT_EQ(question.compliant, c.expected) << "answer " << int(c.answer) << " partial "
                                                  << int(c.partial) << " weight " << c.maxWeight;
    }
}

TEST_F(RiskLevels, AnswerCodePacksAnswerAndPartialAndScores) {
    TQuestion question;
    question.maxWeight = 3;
    question.answer = kAnswerPartial;
    question.partial = 7;
    // The answer is the high byte and the degree the low one: partial is 2, with degree 7.
    EXPECT_EQ(GetAnswerCode(question), 0x0207);

    SetAnswerCode(question, 0x0205);
    EXPECT_EQ(question.answer, kAnswerPartial);
    EXPECT_EQ(question.partial, 5);
    // Setting the code scores the question at once: 5 tenths of 3 is 1.5, rounded to 2.
    EXPECT_EQ(question.compliant, 2);

    // Code 0 is a plain yes, not an empty answer, so the question earns its full weight of 3.
    SetAnswerCode(question, 0x0000);
    EXPECT_EQ(question.answer, kAnswerYes);
    EXPECT_EQ(question.compliant, 3);
    EXPECT_EQ(GetAnswerCode(question), 0x0000);
}

TEST_F(RiskLevels, CategoryWeightSumsChildrenAndItemsAndSaturates) {
    TRiskType& group = element->riskTypes[1];
    for (uint16_t weight : {30, 20, 5}) {
        auto category = std::make_unique<TCategory>();
        category->weight = weight;
        appendCategory(group, category);
    }
    for (int32_t weight : {7, 11, 13}) {
        std::unique_ptr<TItem> item = std::make_unique<TProdRisk>();
        item->weight = weight;
        appendItem(group, item);
    }
    // Category 1, whose own weight of 30 is not part of its total.
    TCategory& parent = *group.categories[0];
    parent.childCount = 2;
    // Child numbers count from 1, so these are the categories weighing 20 and 5. Item numbers do
    // too, which leaves the first item, weighing 7, out of the sum.
    parent.children = {2, 3};
    parent.itemCount = 2;
    parent.firstItem = 2; // items 2 and 3
    SumCategoryWeights(group, parent);
    EXPECT_EQ(parent.totalWeight, 20 + 5 + 11 + 13);

    // Links outside the blocks are passed over.
    parent.children = {2, 0, 400};
    // The count is larger than the list of three children. Of the links, 0 means none and 400 is
    // beyond the block, so only category 2 adds its 20.
    parent.childCount = 5;
    parent.itemCount = 0;
    SumCategoryWeights(group, parent);
    EXPECT_EQ(parent.totalWeight, 20);

    // More than 16 bits hold: kept at the top of the range, not wrapped round.
    group.items[1]->weight = 70000;
    parent.childCount = 0;
    parent.itemCount = 1;
    SumCategoryWeights(group, parent);
    EXPECT_EQ(parent.totalWeight, 65535);
    // A negative sum is held at 0, the other end of the unsigned range.
    group.items[1]->weight = -70000;
    SumCategoryWeights(group, parent);
    EXPECT_EQ(parent.totalWeight, 0);
}

TEST_F(RiskLevels, RatingsGoBackOnlyWhileNoActionIsCompleted) {
    TActionItemList actions;
    actions.items.push_back(std::make_unique<TActionItem>());
    actions.items.push_back(std::make_unique<TActionItem>());
    actions.items[1]->completed = kToday; // beyond the count: not part of the list
    actions.count = 1;

    int16_t likelihood = 2;
    uint8_t impact = 4;
    bool modified = false;
    // The second argument is the rating to go back to. It equals the current one, so nothing
    // changes and modified stays false.
    ResetLikelihoodWithoutActions(likelihood, 2, actions, modified);
    EXPECT_FALSE(modified);
    ResetLikelihoodWithoutActions(likelihood, 5, actions, modified);
    EXPECT_EQ(likelihood, 5);
    EXPECT_TRUE(modified);
    ResetImpactWithoutActions(impact, 4, actions, modified);
    EXPECT_TRUE(modified); // never cleared here

    modified = false;
    // An action is completed once its date is not 0. One such action inside the count is enough to
    // keep both ratings.
    actions.count = 2; // now a completed action belongs to the list
    ResetLikelihoodWithoutActions(likelihood, 1, actions, modified);
    ResetImpactWithoutActions(impact, 1, actions, modified);
    EXPECT_EQ(likelihood, 5);
    EXPECT_EQ(impact, 4);
    EXPECT_FALSE(modified);
}

TEST_F(RiskLevels, LevelAndImpactAreaNames) {
    struct Case {
        char level;
        const char* expected;
    };
    const Case cases[] = {{'H', "High Risk"}, {'M', "Medium Risk"},    {'L', "Low Risk"},
                          {'X', "Max Risk"},  {'N', "Not Applicable"}, {'T', "TBD"},
                          {'Q', "as before"}, {'*', "as before"}};
    for (const Case& c : cases) {
        // Filled beforehand because an unknown letter, or the placeholder, must leave the caller's
        // text as it was.
        std::string text = "as before";
        LevelName(c.level, text);
        EXPECT_EQ(text, c.expected) << c.level;
    }
    HighRiskText = "Red";
    std::string text;
    LevelName('H', text);
    EXPECT_EQ(text, "Red");

    SafeImpactText = "Harm";
    // Indexed by area number. An area outside 1 to 5 empties the text, unlike LevelName, which
    // leaves it alone.
    const char* const areas[] = {"", "Performance", "Harm", "Cost", "Schedule", "Highest", ""};
    for (int32_t area = 0; area <= 6; ++area) {
        text = "stale";
        ImpactAreaName(area, text);
        EXPECT_EQ(text, areas[area]) << area;
    }
    text = "stale";
    // The active area is not looked up here: kImpactActive is treated as a number without a name.
    ImpactAreaName(kImpactActive, text);
    EXPECT_EQ(text, "");
}

TEST_F(RiskLevels, LevelColoursInColourAndWithout) {
    // Six different values, so that a level reading another level's colour, or text and cell
    // colours changing places, would show.
    hiColor = 0x0000FF;
    medColor = 0x00FFFF;
    lowColor = 0x33C033;
    FHiColor = 0x111111;
    FMedColor = 0x222222;
    FLoColor = 0x333333;
    // The caller's fallback, returned for codes without a colour of their own. Lower case h is
    // such a code, so the letters are case sensitive.
    constexpr TColor kDefault = 0x123456;
    struct Case {
        char level;
        TColor cell, text, greyCell, greyText;
    };
    const Case cases[] = {
        {'H', 0x0000FF, 0x111111, 0x000000, 0xFFFFFF},
        {'M', 0x00FFFF, 0x222222, 0xB0B0B0, 0x000000},
        {'L', 0x33C033, 0x333333, 0xE8E8E8, 0x000000},
        {'T', 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000},
        {'N', 0x808080, 0x000000, 0xD0D0D0, 0xFFFFFF},
        {'X', 0x000080, 0x000000, 0x000000, 0xFFFFFF}, // before a scheme is applied
        {'*', kDefault, kDefault, kDefault, kDefault},
        {'h', kDefault, kDefault, kDefault, kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelColor(c.level, true, kDefault), c.cell) << c.level;
        EXPECT_EQ(LevelTextColor(c.level, true, kDefault), c.text) << c.level;
        EXPECT_EQ(LevelColor(c.level, false, kDefault), c.greyCell) << c.level;
        EXPECT_EQ(LevelTextColor(c.level, false, kDefault), c.greyText) << c.level;
    }

    // The scheme changes only what X looks like in colour; the cases above cover X as it stands
    // before either call.
    applyLevelColorScheme(true);
    EXPECT_EQ(LevelColor('X', true, kDefault), 0x000080);
    EXPECT_EQ(LevelTextColor('X', true, kDefault), 0xC0C0C0);
    applyLevelColorScheme(false);
    EXPECT_EQ(LevelColor('X', true, kDefault), 0x000000);
    EXPECT_EQ(LevelTextColor('X', true, kDefault), 0xFFFFFF);
    EXPECT_EQ(LevelColor('X', false, kDefault), 0x000000); // grey output ignores the scheme
    EXPECT_EQ(LevelTextColor('X', false, kDefault), 0xFFFFFF);
}

TEST_F(RiskLevels, DerivedColours) {
    // Each of the three low bytes moves halfway towards 0x80, rounded down: FF becomes BF, 80
    // stays and 00 becomes 40.
    EXPECT_EQ(LightenColor(0x00FF8000), 0x00BF8040);
    EXPECT_EQ(FadeColor(0x12000001), 0x12404040); // the fourth byte stays
    EXPECT_EQ(LightenColor(static_cast<TColor>(0xFFFFFFFFu)), static_cast<TColor>(0xFFBFBFBFu));
    EXPECT_EQ(EnabledTextColor(true), 0x000000);
    EXPECT_EQ(EnabledTextColor(false), kGrayTextColor);

    hiColor = 0x0000FF;
    medColor = 0x00FFFF;
    lowColor = 0x33C033;
    // Black matches none of the three level colours and comes back unchanged. A colour that does
    // match is replaced by the first substitute that no level uses.
    EXPECT_EQ(AvoidLevelColor(0x000000), 0x000000);
    EXPECT_EQ(AvoidLevelColor(0x00FFFF), 0x0000C0);
    hiColor = 0x0000C0;
    medColor = 0xFFFF00;
    // The first substitute, 0x0000C0, is now the high colour, so the next one is taken.
    EXPECT_EQ(AvoidLevelColor(0xFFFF00), 0x0000FF);
    lowColor = 0x0000FF;
    // Both earlier substitutes are level colours by now, which leaves white.
    EXPECT_EQ(AvoidLevelColor(0x0000FF), 0xFFFFFF);
}

TEST_F(RiskLevels, InvertedScales) {
    // The three arrays run in parallel. From 1 to 5 the result is 6 minus the value, and anything
    // outside gives 0, except that the second scale keeps 6 for not applicable.
    const int32_t values[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};
    const int32_t scale[] = {0, 0, 5, 4, 3, 2, 1, 0, 0};
    const int32_t scaleNa[] = {0, 0, 5, 4, 3, 2, 1, 6, 0};
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(InvertScale(values[i]), scale[i]) << values[i];
        EXPECT_EQ(InvertScaleNA(values[i]), scaleNa[i]) << values[i];
    }
}
