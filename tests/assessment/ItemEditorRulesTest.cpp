// The item editors' rules: caption, rank and weight labels, the rights and colours of a
// restricted element, the action strip, the default performer, the next-action checks, the
// ratings taken back from the action list and the reference-file list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assessment/ItemEditorRules.h"
#include "fixtures/ElementFixtures.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"

namespace {

using namespace korva;

// Plain values and small structs go into the rule functions, and the returned texts, colours and
// layouts are compared with fixed expectations, so no editor window is involved. Only the
// default-performer case needs a whole fixture element; the others build a bare item or action and
// change it step by step, each expectation depending on the state left by the lines before it. The
// rank case also changes the shared active impact factor. In the caption case the element name is
// trimmed and cut to 64 characters, while the item's identifier stays whole.
TEST(ItemEditorRules, CaptionCutsTheElementName) {
    EXPECT_EQ(itemEditorCaption("Process Risk", "  Tram  ", "A-1.0 Design"),
              "Edit Process Risk  ( Tram:  A-1.0 Design )");
    const std::string longName(80, 'x');
    EXPECT_EQ(itemEditorCaption("Problem", longName, "C-1.0"),
              "Edit Problem  ( " + std::string(64, 'x') + ":  C-1.0 )");
}

TEST(ItemEditorRules, RankLabelsFollowTheTableAndTheScore) {
    // The active impact factor is shared by the whole program, so it is saved here and put back
    // below. The checks in between are EXPECTs, which let the test run on to the restore even when
    // one fails.
    const uint8_t savedImpact = activeImpactFactor;
    activeImpactFactor = kImpactPerformance;
    TProdRisk risk;
    risk.level = kLevelMedium;
    risk.probability = 0; // unrated: counts as 5
    risk.perfImpact = 3;
    EXPECT_EQ(riskRankText(risk), "6");
    risk.probability = 1;
    risk.perfImpact = 1;
    EXPECT_EQ(riskRankText(risk), "25");
    for (const char level : {kLevelTbd, kLevelNotApplicable}) {
        risk.level = level;
        EXPECT_EQ(riskRankText(risk), "n/a");
    }
    activeImpactFactor = savedImpact;

    // Without a weight total there is nothing to divide by, so the text is dashes. With 20 of 30
    // the share is 66.7, which is rounded to a whole 67%.
    TTemplate item;
    EXPECT_EQ(templateRankText(item), "--");
    item.weightTotal = 30;
    item.scoreTotal = 20;
    EXPECT_EQ(templateRankText(item), "67%");
    // A total of zero gives 0.0 instead of a division by zero. This text keeps one decimal, unlike
    // the template rank above.
    EXPECT_EQ(weightPercentText(10, 0), "( 0.0% )");
    EXPECT_EQ(weightPercentText(1, 3), "( 33.3% )");
}

TEST(ItemEditorRules, RestrictedElementRightsByRole) {
    struct Case {
        ItemEditorKind kind;
        bool mayRate, manager, admin;
        // The expected results, in the order the loop below checks them. The three flags before
        // them are the role that goes in.
        bool ratings, weight, managers, classification, performer, adminMessage;
    };
    const Case cases[] = {
        // A person with no role sees everything read-only and no admin-message button.
        {ItemEditorKind::ProcessRisks, false, false, false, false, false, false, false, false,
         false},
        {ItemEditorKind::ProcessRisks, true, true, false, true, false, false, true, true, true},
        {ItemEditorKind::ProcessRisks, true, true, true, true, true, true, true, true, true},
        // A performer of a product risk may rate it but not reclassify or reassign it.
        {ItemEditorKind::ProductRisks, true, false, false, true, false, false, false, false, true},
        {ItemEditorKind::Problems, true, true, false, true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        ItemEditorRightsInput in;
        in.kind = c.kind;
        in.restricted = true;
        in.mayRate = c.mayRate;
        in.manager = c.manager;
        in.isAdmin = c.admin;
        const ItemEditorRights r = computeItemEditorRights(in);
        EXPECT_EQ(r.ratings.enabled, c.ratings);
        EXPECT_EQ(r.ratings.color, c.ratings ? kEditableFieldColor : kReadOnlyFieldColor);
        // Compares the whole field state, so the notes must match the ratings in colour as well as
        // in being enabled. The user fields are tied to the managers field in the same way.
        EXPECT_EQ(r.notes, r.ratings);
        EXPECT_EQ(r.weight.enabled, c.weight);
        EXPECT_EQ(r.managers.enabled, c.managers);
        EXPECT_EQ(r.userFields, r.managers);
        EXPECT_EQ(r.classification.enabled, c.classification);
        EXPECT_EQ(r.performer.enabled, c.performer);
        EXPECT_EQ(r.adminMessageVisible, c.adminMessage);
        // The identifier has no column of its own in the table: for a restricted element it
        // follows the administrator flag alone.
        EXPECT_EQ(r.identifierEditable, c.admin);
    }
    // Only the filter flag is changed from its default. The ratings stay enabled, yet they take
    // the not-in-filter colour instead of the editable one, so colour alone does not tell whether
    // a field is locked.
    ItemEditorRightsInput open;
    open.inFilter = false;
    const ItemEditorRights r = computeItemEditorRights(open);
    EXPECT_TRUE(r.ratings.enabled);
    EXPECT_EQ(r.ratings.color, kNotInFilterFieldColor);
    EXPECT_EQ(r.panelColor, kNotInFilterPanelColor);
    EXPECT_TRUE(r.notInFilterShown);
    EXPECT_FALSE(r.adminMessageVisible);
}

TEST(ItemEditorRules, ActionStripSquaresShrinkUntilAllFit) {
    struct Case {
        int32_t count, width, height;
        ActionStripLayout expected;
    };
    // The expected values agree with a step of square size plus the second number. For 30 squares,
    // 5 + 1 gives 16 in a width of 100 and two rows in a height of 16, so 32 places; size 6 with 2
    // would give only 24. An empty strip keeps the largest size, even in a 10 by 10 area.
    const Case cases[] = {
        {3, 100, 16, {11, 3}}, // one row of 11-pixel squares holds 7
        {8, 100, 16, {9, 3}},  // 8 per row at size 9
        {14, 100, 16, {6, 2}}, // two rows once the squares are 6 pixels
        {0, 10, 10, {11, 3}},   {30, 100, 16, {5, 1}},
        {100, 100, 16, {3, 0}}, {5000, 100, 16, {1, 0}}, // does not fit at all: the smallest
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionStripSquares(c.count, c.width, c.height), c.expected) << c.count;
}

TEST(ItemEditorRules, NewItemTakesThePerformerOfThePreviousItem) {
    TElementShape shape = demoElementShape();
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    TRiskType& group = element->riskTypes[1];
    TProdRisk* second = asProdRisk(group.items.Get(1));
    ASSERT_NE(second, nullptr);
    // The position counts from zero: the item at index 1 has position 1, so its predecessor is
    // found at index 0.
    second->idnum = 2;
    second->position = 1;
    const TItem* previous = group.items.Get(static_cast<int32_t>(second->position) - 1);
    // The predecessor must have a performer, or the comparison at the end would hold without
    // anything having been copied.
    ASSERT_NE(previous->perform, 0u);
    // A rated item, or one with actions, keeps its empty performer.
    second->perform = 0;
    EXPECT_FALSE(ApplyDefaultPerformer(group, *second));
    // The list keeps its count apart from its items, so both have to be reset for it to be
    // consistently empty.
    second->actions.count = 0;
    second->actions.items.clear();
    second->probability = 0;
    second->perfImpact = 0;
    second->refFiles.clear();
    // With actions, ratings and reference files all gone the item counts as new, and the
    // predecessor's performer is copied.
    ASSERT_TRUE(ApplyDefaultPerformer(group, *second));
    EXPECT_EQ(second->perform, previous->perform);
    EXPECT_FALSE(ApplyDefaultPerformer(group, *second)); // now it has one
}

TEST(ItemEditorRules, NextActionChecksAndTimeText) {
    TActionItem action;
    action.text = "Ask the supplier";
    action.dueDate = 2459010;
    EXPECT_EQ(CheckNextAction(action), NextActionProblem::None);
    action.dueDate = 0;
    EXPECT_EQ(CheckNextAction(action), NextActionProblem::TextWithoutDate);
    // Text of blanks only counts as no text, so together with a missing date it is an empty action
    // and not a problem. The same blanks with a date are reported below.
    action.text = "  ";
    EXPECT_EQ(CheckNextAction(action), NextActionProblem::None);
    action.dueDate = 2459010;
    EXPECT_EQ(CheckNextAction(action), NextActionProblem::DateWithoutText);

    EXPECT_EQ(nextActionTimeText(nullptr, 2459010), "No Next Action");
    // The second argument is the current day: the action was due on day 2459010 and is looked at
    // one day later.
    EXPECT_EQ(nextActionTimeText(&action, 2459011), "(Over Due)");
    // Completion is tested before lateness: the due date is still in the past, but the text now
    // shows the completion day. Day number 2459002 is June 1, 2020.
    action.completed = 2459002;
    EXPECT_EQ(nextActionTimeText(&action, 2459011), "(Completed: 06/01/2020 )");
}

TEST(ItemEditorRules, RatingsComeFromTheLastCompletedActionOrTheBase) {
    TProdRisk item;
    item.origProbability = 4;
    item.origPerfImpact = 5;
    EXPECT_EQ(ratingsFromActionList(item), (ItemRatings{4, {5, 0, 0, 0}}));
    for (int i = 0; i < 3; ++i) {
        auto action = std::make_unique<TActionItem>();
        // The three actions carry probabilities 3, 2, 1 and performance impacts 4, 3, 2, so the
        // result shows which action it came from.
        action->probability = static_cast<int16_t>(3 - i);
        action->perfImpact = static_cast<uint8_t>(4 - i);
        appendActionItem(item.actions, action);
    }
    // The first action is open: the base ratings.
    EXPECT_EQ(ratingsFromActionList(item), (ItemRatings{4, {5, 0, 0, 0}}));
    // Only the first action is completed, so its 3 and 4 are used and the two open ones behind it
    // are ignored.
    item.actions.items[0]->completed = 2459000;
    EXPECT_EQ(ratingsFromActionList(item), (ItemRatings{3, {4, 0, 0, 0}}));
    item.actions.items[1]->completed = 2459001;
    item.actions.items[2]->completed = 2459002;
    EXPECT_EQ(ratingsFromActionList(item), (ItemRatings{1, {2, 0, 0, 0}}));

    // New open actions on a list without an open one leave the ratings alone.
    EXPECT_FALSE(ratingsFollowActionList(false, true, 2, 3, false));
    // Each of these three calls changes one argument of the call above, and that alone turns the
    // answer to true: first the last flag, then the first flag, then the third argument, which now
    // equals the fourth.
    EXPECT_TRUE(ratingsFollowActionList(false, true, 2, 3, true));
    EXPECT_TRUE(ratingsFollowActionList(true, true, 2, 3, false));
    EXPECT_TRUE(ratingsFollowActionList(false, true, 3, 3, false));
}

TEST(ItemEditorRules, ReferencesInsideTheElementFolderAreStoredRelative) {
    EXPECT_EQ(referencePathFor("/home/ann/plans", "/home/ann/plans/spec.pdf"), "spec.pdf");
    // The folder may end in a slash or not, and letter case is ignored when it is compared with
    // the path.
    EXPECT_EQ(referencePathFor("/home/ann/plans/", "/HOME/ann/Plans/sub/a.doc"), "sub/a.doc");
    // Sharing the leading characters is not enough: "plans2" is a different folder, so the path
    // stays absolute.
    EXPECT_EQ(referencePathFor("/home/ann/plans", "/home/ann/plans2/x.pdf"),
              "/home/ann/plans2/x.pdf");
    EXPECT_EQ(referencePathFor("", "/tmp/x"), "/tmp/x");

    std::string refs;
    std::string message;
    ASSERT_TRUE(appendReference(refs, "a.pdf", message));
    ASSERT_TRUE(appendReference(refs, "b.pdf", message));
    EXPECT_EQ(refs, "a.pdf\r\nb.pdf");
    // Three characters are left, but a line break takes two and the name eight. The refused append
    // must leave the list as it was, not cut the name to fit.
    std::string full(kReferenceFilesLimit - 3, 'x');
    EXPECT_FALSE(appendReference(full, "long.pdf", message));
    EXPECT_EQ(full.size(), kReferenceFilesLimit - 3);
    EXPECT_EQ(message, "Unable to add reference file;  field is limited to 8192 characters.");
}

} // namespace
