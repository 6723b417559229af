#include "model/MilestoneDates.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace korva;

namespace {

class MilestoneDates : public ::testing::Test {
protected:
    void SetUp() override {
        element = std::make_unique<TElement>();
        allocateMilestoneSlots(*element);
        SetDefaultLevelThresholds(*element);
    }

    void setMilestones(std::initializer_list<int32_t> dates) {
        element->milestoneCount = 0;
        for (int32_t date : dates) addMilestone(*element)->date = date;
    }

    // Converts a date to its milestone place and back.
    int32_t roundTrip(int32_t date) {
        TProdRisk item;
        item.begActivityDate = date;
        ActivityDateToMilestone(*element, item);
        item.begActivityDate = 0;
        MilestoneToActivityDate(*element, item);
        return item.begActivityDate;
    }

    std::unique_ptr<TElement> element;
};

} // namespace

TEST_F(MilestoneDates, DateToMilestonePlaceAndBack) {
    setMilestones({1000, 2000, 3000});
    struct Case {
        int32_t date;
        uint8_t index;
        float fraction;
    };
    const Case cases[] = {
        {1500, 0, 0.5f},   {1000, 0, 0.0f}, {2000, 1, 0.0f},
        {2999, 1, 0.999f}, {3000, 2, 0.0f}, {3010, 2, 10.0f}, // days past the last milestone
        {990, 0, -0.01f}, // before the first: a negative fraction
    };
    for (const Case& c : cases) {
        TProdRisk item;
        item.begActivityDate = c.date;
        EXPECT_TRUE(ActivityDateToMilestone(*element, item));
        EXPECT_EQ(item.beginActivityMS, c.index) << c.date;
        EXPECT_FLOAT_EQ(item.beginActivityPct, c.fraction) << c.date;
        EXPECT_EQ(item.startDate, c.date - 480) << c.date; // trunc(0.24 × 2000)
        item.begActivityDate = 0;
        MilestoneToActivityDate(*element, item);
        EXPECT_EQ(item.begActivityDate, c.date);
    }
}

TEST_F(MilestoneDates, EveryDateSurvivesTheSinglePrecisionFraction) {
    // Uneven intervals, so that most fractions have no exact binary form (7 of 10 days is
    // 0.69999999 once stored).
    setMilestones({1000, 1010, 1017, 1100, 2461, 9000});
    for (int32_t date = 900; date <= 9100; ++date) {
        ASSERT_EQ(roundTrip(date), date) << date;
    }
}

TEST_F(MilestoneDates, FractionKeepsItsWholeDaysOnly) {
    setMilestones({1000, 1010});
    TProdRisk item;
    item.beginActivityMS = 0;
    item.beginActivityPct = 0.999f; // 9.99 days
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 1009);
    item.beginActivityPct = 0.55f;
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 1005);
    item.beginActivityPct = -0.25f; // 2.5 days before
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 998);
}

TEST_F(MilestoneDates, StartDateLeadIsAQuarterOfTheSpanAtMost540Days) {
    struct Case {
        std::initializer_list<int32_t> milestones;
        int32_t lead;
    };
    const Case cases[] = {
        {{1000, 2000, 3000}, 480},
        {{1000, 4000}, 540}, // 720 capped
        {{1000, 1025}, 6},   // 0.24 × 25 = 6 exactly
        {{1000, 1004}, 0},   // 0.96
        {{1000}, 0},
        {{}, 0},
        {{2000, 1000}, -240}, // milestones out of order: truncated toward zero
    };
    for (const Case& c : cases) {
        setMilestones(c.milestones);
        EXPECT_EQ(startDateLead(*element), c.lead);
        TTemplate item;
        item.begActivityDate = 5000;
        EXPECT_TRUE(ComputeStartDate(*element, item));
        EXPECT_EQ(item.startDate, 5000 - c.lead);
    }
}

TEST_F(MilestoneDates, DegenerateMilestones) {
    // The first two milestones share a date and the activity lies before them: no place
    // between them, so the item sits on the first milestone.
    setMilestones({1000, 1000, 2000});
    TProdRisk item;
    item.begActivityDate = 990;
    ActivityDateToMilestone(*element, item);
    EXPECT_EQ(item.beginActivityMS, 0);
    EXPECT_EQ(item.beginActivityPct, 0.0f);
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 1000);
    // A date on the shared day belongs to the later of the two.
    item.begActivityDate = 1000;
    ActivityDateToMilestone(*element, item);
    EXPECT_EQ(item.beginActivityMS, 1);

    // An index past the milestones in use counts from the last one.
    item.beginActivityMS = 7;
    item.beginActivityPct = 4.0f;
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 2004);

    // Without milestones the date stays.
    setMilestones({});
    item.begActivityDate = 1234;
    MilestoneToActivityDate(*element, item);
    EXPECT_EQ(item.begActivityDate, 1234);
    EXPECT_EQ(item.startDate, 1234);
}

TEST_F(MilestoneDates, RecomputeMovesDatesAndLevelsWithTheMilestones) {
    gTestMode = true;
    gVirtualDate = 2100;
    setMilestones({1000, 2000, 3000});

    std::unique_ptr<TItem> record = std::make_unique<TTemplate>();
    auto* templ = static_cast<TTemplate*>(appendItem(element->riskTypes[0], record));
    auto question = std::make_unique<TQuestion>();
    question->answer = kAnswerYes;
    question->maxWeight = 10;
    question->compliant = 10;
    appendQuestion(element->riskTypes[0], question);
    templ->questionCount = 1;
    templ->firstQuestion = 1;
    templ->perfImpact = 1;
    templ->begActivityDate = 2500;
    ActivityDateToMilestone(*element, *templ); // start 2020: under way
    templ->level = ComputeTemplateLevel(*element, *templ, true, kImpactActive);
    EXPECT_EQ(templ->level, 'L');

    record = std::make_unique<TProblem>();
    TItem* problem = appendItem(element->riskTypes[2], record);
    problem->weight = 1;
    problem->probability = 3;
    problem->perfImpact = 4;
    problem->level = 'Q';
    problem->begActivityDate = 1500;
    ActivityDateToMilestone(*element, *problem);

    record = std::make_unique<TProdRisk>();
    TItem* placeholder = appendItem(element->riskTypes[1], record);
    placeholder->level = '*';
    placeholder->begActivityDate = 1200;
    ActivityDateToMilestone(*element, *placeholder);

    element->milestones[1].date = 3000;
    element->milestones[2].date = 4000; // span 3000: lead 540
    RecomputeActivityDates(*element);

    EXPECT_EQ(templ->begActivityDate, 3500);
    EXPECT_EQ(templ->startDate, 2960);
    EXPECT_EQ(templ->level, 'T'); // its assessment is no longer due
    EXPECT_EQ(problem->begActivityDate, 2000);
    EXPECT_EQ(problem->level, 'H'); // problem matrix: likelihood 3 at impact 4
    EXPECT_EQ(placeholder->begActivityDate, 1400);
    EXPECT_EQ(placeholder->level, '*');
}
