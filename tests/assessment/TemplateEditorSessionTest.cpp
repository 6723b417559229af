/*
 * Checks how a template is edited: what the session stores when ratings, weight or begin date
 * change, which questions it lists, and what a restricted user may change. A fake host stands
 * between the session and the tests: starting the session loads a template through the host, which
 * copies the record into its combo indexes and weight and hands them back to applyRatings. A test
 * then alters those two members, or the record itself, and asks the session again. The fixture
 * supplies one category with two templates and three questions and sets the globals the model
 * reads. The closing tests need no session and check the helpers for user fields, selections and
 * classification entries.
 */
#include "assessment/TemplateEditorSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assessment/ItemEditorParts.h"
#include "fixtures/FilterFixtures.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UserFlags.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::kToday;

// Loads as the window does: the combos show the record, and the ratings are applied while
// loading.
class FakeWindow : public ItemEditorHost {
public:
    // Members are initialised in declaration order, so the session is constructed before combos
    // and weight have their values. Its constructor must therefore not call back into the host in
    // a way that reads them.
    TemplateEditorSession session{*this, testing_filters::openList()};
    // These are combo indexes, not stored impacts, in the order perfImpact, safeImpact,
    // costImpact, schdImpact. applyRatings takes the array in this same order.
    std::array<int32_t, 4> combos{};
    int32_t weight = 0;

    // Needs a current item: the pointer from item() is used at once, and it is null while the
    // session has opened nothing.
    void showRecord() {
        const TTemplate* t = session.item();
        // Stored impacts and combo indexes run in opposite directions, so the value must be
        // converted here. The fixture's perfImpact 3 happens to be index 3, but a stored 5 becomes
        // index 1.
        combos = {impactComboIndex(t->perfImpact), impactComboIndex(t->safeImpact),
                  impactComboIndex(t->costImpact), impactComboIndex(t->schdImpact)};
        weight = t->weight;
    }
    bool ValidateItemFields() override { return true; }
    // The result is dropped here. Tests that must know whether anything changed call applyRatings
    // on the session themselves.
    void ApplyRatings() override { session.applyRatings(combos, weight); }
    // The order matters: the copy of the item is taken before anything can alter the record, and
    // the combos are filled before the ratings are applied. With the last two swapped, the ratings
    // of the template shown before would be written into the one just loaded.
    void LoadCurrentItem() override {
        session.cycle().takeItemCopy();
        session.itemLoaded();
        showRecord();
        // The fields have just been read from the record, so this call finds no difference. It
        // must leave the record as it is, a level of 'T' included.
        session.applyRatings(combos, weight);
    }
    void ShowItemFields() override {}
    void ApplyEditRights() override {}
    void FocusFirstRatingField() override {}
    bool ClassificationComboVisible() const override { return false; }
    void ReportClassificationLevel() override {}
    bool ShowFilterDialog() override { return false; }
    void RefreshDisplay(bool) override {}
    void ShowInformation(std::string_view) override {}
    void ShowSaveError(std::string_view) override {}
    void SetCloseEnabled(bool) override {}
    void ProcessPendingEvents() override {}
};

class TemplateEditorSessionTest : public ::testing::Test {
protected:
    // Sets every global a test here relies on to a known value. TearDown does not put back
    // gVirtualDate or firstQuestionNum, so a test that changes the numbering depends on this
    // method running again before the next one.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kToday;
        firstQuestionNum = 1;
        TElement& e = builder.element();
        SetDefaultLevelThresholds(e);
        builder.addCategory(0, "Design");
        // 'T' is the level that loading must keep and a real change must replace; the second
        // template carries 'M', which has no such rule in these tests.
        first = &builder.addTemplate(1, "Requirements", 'T');
        q1 = &builder.addQuestion(*first, "Are the requirements written down?", kAnswerYes);
        q2 = &builder.addQuestion(*first, "Are they reviewed?", kAnswerNotApplicable);
        q3 = &builder.addQuestion(*first, "Are they traced?", kAnswerPartial);
        second = &builder.addTemplate(1, "Interfaces", 'M');
        for (TQuestion* q : {q1, q2, q3}) q->maxWeight = 10;
        // Partial credit counts in tenths: 5 is shown as "Pa.5" in the question row.
        q3->partial = 5;
        for (TTemplate* t : {first, second}) {
            // Both templates weigh 20, so the category sums to 40. The weight test starts from
            // that figure.
            t->weight = 20;
            t->weightTotal = 20;
            t->scoreTotal = 5;
            t->perfImpact = 3;
        }
        // The filter bits count questions from 0, while questionList reports them from 1: bits 0,
        // 1 and 2 give the list 1, 2, 3. A question whose bit is clear is left out of the list and
        // out of the classification scan.
        for (int32_t n = 0; n < 3; ++n) SetBit(builder.Group(0).questionFilterBits[fmPrimary], n);
        // Must follow the assignment of the weights, since it adds up what the templates hold at
        // this moment.
        SumCategoryWeights(builder.Group(0), *builder.Group(0).categories.Get(0));
    }
    // The level names and portion marks are global too. Left filled, they would reach tests that
    // expect to start without them.
    void TearDown() override {
        gTestMode = false;
        gClassificationLevels.clear();
        gPortionMarks.clear();
    }

    ElementBuilder builder;
    TTemplate* first = nullptr;
    TTemplate* second = nullptr;
    TQuestion* q1 = nullptr;
    TQuestion* q2 = nullptr;
    TQuestion* q3 = nullptr;
    // Declared after the builder and so destroyed before it: the session goes while the element it
    // was started on still exists.
    FakeWindow window;
};

// Stored values 1 to 5 sit at index 6 minus the value, so 4 is found at index 2 and 1 at index 5.
// The unknown entry 0 and the "n/a" entry 6 map to themselves, which is why a plain subtraction
// would not do.
TEST(TemplateEditorRules, ImpactCombosMapStoredImpactsBothWays) {
    // entry: "(unk)", "5", "4", "3", "2", "1", "n/a"
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0}, {5, 1}, {4, 2}, {3, 3},
                                                            {2, 4}, {1, 5}, {6, 6}};
    for (const auto& [stored, index] : cases) {
        EXPECT_EQ(impactComboIndex(stored), index) << stored;
        EXPECT_EQ(impactFromComboIndex(index), stored) << index;
    }
    EXPECT_EQ(impactFromComboIndex(-1), -1); // no entry chosen: nothing is stored
}

// With numbering from 0 the third question, at offset 2 in its template, is shown as "2.". Setting
// the flag on q1 must not affect the rows, because each row asked for is that of q3.
TEST_F(TemplateEditorSessionTest, QuestionRowsShowNumberAnswerAndWeightColumns) {
    firstQuestionNum = 0;
    q1->flags = kQuestionFlagInvertYesNo;
    struct Case {
        uint8_t answer;
        bool inverted;
        const char* text;
        AnswerMark mark;
        const char* weight;
    };
    // The mark follows the stored answer and the text follows the polarity: an inverted kAnswerYes
    // reads " No" but keeps the Yes mark. The space before that "No" is part of the expected text.
    // A question that is not applicable shows "( - )" although its maxWeight is still 10.
    const Case cases[] = {
        {kAnswerYes, false, "Yes", AnswerMark::Yes, "(10)"},
        {kAnswerYes, true, " No", AnswerMark::Yes, "(10)"},
        {kAnswerNo, false, "No", AnswerMark::No, "(10)"},
        {kAnswerNo, true, "Yes", AnswerMark::No, "(10)"},
        {kAnswerPartial, false, "Pa.5", AnswerMark::None, "(10)"},
        {kAnswerUnknown, false, "Unk", AnswerMark::None, "(10)"},
        {kAnswerNotApplicable, false, "n/a", AnswerMark::None, "( - )"},
    };
    for (const Case& c : cases) {
        q3->answer = c.answer;
        q3->flags = c.inverted ? kQuestionFlagInvertYesNo : 0;
        // The index counts through the questions of the whole group, so the template's
        // firstQuestion is added to the offset within the template.
        const QuestionRowText row = QuestionRow(*first, *q3, first->firstQuestion + 2);
        EXPECT_EQ(row.text, "2. Are they traced?");
        EXPECT_EQ(row.answer, c.text) << int(c.answer) << c.inverted;
        EXPECT_EQ(row.picture, c.mark);
        EXPECT_EQ(row.weight, c.weight);
    }
}

// The three flags are, in order, a read-only list, a row of the user's own and a selected row. -1
// comes back where no special colour applies, which includes a selected row of one's own. Dimming
// scales the colour channels alike: 255 becomes 196 and 128 becomes 98, so 0xFF8000 turns into
// 0xC46200.
TEST(TemplateEditorRules, ReadOnlyListPaintsOwnRowsEditableAndDimsOthersSelection) {
    const int32_t highlight = 0xFF8000;
    EXPECT_EQ(questionRowBackground(false, false, true, highlight), -1);
    EXPECT_EQ(questionRowBackground(true, true, false, highlight), kEditableFieldColor);
    EXPECT_EQ(questionRowBackground(true, false, false, highlight), -1);
    EXPECT_EQ(questionRowBackground(true, false, true, highlight), 0xC46200);
    EXPECT_EQ(questionRowBackground(true, true, true, highlight), -1);
    EXPECT_EQ(dimmedHighlight(0x00FFFFFF), 0x00C4C4C4);
}

// 20 of 80 is 25.0%. A total of 0 must give 0.0% and not a division by zero.
TEST(TemplateEditorRules, WeightTotalAfterLeavingTheField) {
    EXPECT_EQ(templateWeightLeftText(20, 80), " out of  80  ( 25.0% )");
    EXPECT_EQ(templateWeightLeftText(20, 0), " out of  0  ( 0.0% )");
}

// The empty builder replaces the fixture's element here. A failed start leaves item() null, so
// callers have to test the result before they use the item.
TEST_F(TemplateEditorSessionTest, ElementWithoutProcessRisksOpensNothing) {
    ElementBuilder empty;
    EXPECT_FALSE(window.session.start(empty.element(), 1, 1));
    EXPECT_EQ(window.session.item(), nullptr);
}

TEST_F(TemplateEditorSessionTest, LevelTKeptUntilSomethingChanges) {
    // The two numbers are the category and the template, both counted from 1: (1, 1) opens the
    // first template and (1, 2) the second.
    ASSERT_TRUE(window.session.start(builder.element(), 1, 1));
    // Loading applied the ratings: the 'T' stayed although the computed level differs.
    EXPECT_EQ(first->level, kLevelTbd);
    // Makes sure the computed level really is a different one. If it came out as 'T' too, the
    // checks around it would pass without showing that anything was kept.
    EXPECT_NE(ComputeTemplateLevel(builder.element(), *first, false, kImpactActive), kLevelTbd);
    EXPECT_FALSE(window.session.cycle().changed());
    // Applying unchanged fields keeps it too (a save of an unchanged template).
    EXPECT_FALSE(window.session.applyRatings(window.combos, window.weight));
    EXPECT_EQ(first->level, kLevelTbd);
    // The first real change lets the computed level apply.
    window.combos[0] = impactComboIndex(1);
    EXPECT_TRUE(window.session.applyRatings(window.combos, window.weight));
    EXPECT_EQ(first->perfImpact, 1);
    EXPECT_EQ(first->level, ComputeTemplateLevel(builder.element(), *first, false, kImpactActive));
    EXPECT_TRUE(window.session.cycle().changed());
}

// The kept 'T' depends on the session being unchanged as a whole, not on the ratings alone. After
// edited() the next applyRatings replaces the level even though combos and weight are still as
// loaded.
TEST_F(TemplateEditorSessionTest, AnyEditEndsTheKeptT) {
    ASSERT_TRUE(window.session.start(builder.element(), 1, 1));
    window.session.edited(); // the notes, say
    window.session.applyRatings(window.combos, window.weight);
    EXPECT_NE(first->level, kLevelTbd);
}

// Storing a weight also renews the category's sum: 20 for the first template plus 60 for the
// second is 80, and 60 of 80 is 75.0%. Without that step the percentage would be taken from the
// old total of 40.
TEST_F(TemplateEditorSessionTest, WeightChangeRecomputesTheCategoryTotal) {
    ASSERT_TRUE(window.session.start(builder.element(), 1, 2));
    const TCategory& category = *builder.Group(0).categories.Get(0);
    EXPECT_EQ(category.totalWeight, 40);
    EXPECT_TRUE(window.session.applyRatings(window.combos, 60));
    EXPECT_EQ(second->weight, 60);
    EXPECT_EQ(category.totalWeight, 80);
    EXPECT_EQ(weightPercentText(second->weight, category.totalWeight), "( 75.0% )");
    EXPECT_TRUE(window.session.cycle().changed());
}

// Without milestones there is no lower bound, so the minimum and the picker value are 0 and the
// text is a row of dashes. The picker variable starts at -1 to make the written 0 visible.
TEST_F(TemplateEditorSessionTest, BeginActivityFollowsTheFirstMilestone) {
    ASSERT_TRUE(window.session.start(builder.element(), 1, 1));
    int32_t picker = -1;
    EXPECT_EQ(window.session.beginActivityText(picker), "--/--/----");
    EXPECT_EQ(picker, 0);
    EXPECT_EQ(window.session.beginActivityMinimum(), 0);

    TElement& e = builder.element();
    // The slots are allocated before the first milestone is added. addMilestone can return null,
    // so its result is checked before the date is set.
    allocateMilestoneSlots(e);
    for (int32_t k = 0; k < 2; ++k) {
        TMilestone* m = addMilestone(e);
        ASSERT_NE(m, nullptr);
        m->date = kToday - 100 + 50 * k;
    }
    // This date lies 200 days before the first milestone. Asking for the text is not a pure read:
    // afterwards the record itself holds the milestone's date.
    first->begActivityDate = kToday - 300;
    EXPECT_EQ(window.session.beginActivityMinimum(), kToday - 100);
    EXPECT_EQ(window.session.beginActivityText(picker), JulianToText(kToday - 100));
    EXPECT_EQ(picker, kToday - 100);
    EXPECT_EQ(first->begActivityDate, kToday - 100); // raised to the first milestone

    EXPECT_FALSE(window.session.setBeginActivityDate(0)); // a blank picker stores nothing
    // The milestones lie 100 and 50 days back. 75 days back is 25 of the 50 days between them,
    // which gives milestone index 0 and a fraction of 0.5.
    EXPECT_TRUE(window.session.setBeginActivityDate(kToday - 75));
    EXPECT_EQ(first->begActivityDate, kToday - 75);
    EXPECT_EQ(first->beginActivityMS, 0); // half way from the first milestone to the second
    EXPECT_FLOAT_EQ(first->beginActivityPct, 0.5f);
    EXPECT_TRUE(window.session.setBeginActivityDate(kToday - 25));
    EXPECT_EQ(first->beginActivityMS, 1); // past the second
    EXPECT_TRUE(window.session.cycle().changed());
}

TEST_F(TemplateEditorSessionTest, QuestionListKeepsOnlyQuestionsPassingTheFilter) {
    ASSERT_TRUE(window.session.start(builder.element(), 1, 1));
    EXPECT_EQ(window.session.questionList(), (std::vector<int32_t>{1, 2, 3}));
    // The session is not started again: the list is worked out from the filter bits at each call,
    // so a changed filter shows at once.
    ClearBit(builder.Group(0).questionFilterBits[fmPrimary], q2->number);
    EXPECT_EQ(window.session.questionList(), (std::vector<int32_t>{1, 3}));
    // The second template has no questions: the window shows "(none)".
    window.session.cycle().RiskNextBtnClick();
    EXPECT_TRUE(window.session.questionList().empty());
}

// The rank is an index into gClassificationLevels, and 0 also means that no marking was found.
// Among nonzero ranks the smaller one wins: with the template marked CONFIDENTIAL (2), a question
// marked "(S)" brings the result to 1.
TEST_F(TemplateEditorSessionTest, ClassificationScanRanksMarkingNotesAndListedQuestions) {
    TElement& e = builder.element();
    // The two lists run in parallel: "(S)" and "SECRET" both stand at index 1, so a mark found in
    // a text gives the rank directly.
    gPortionMarks = {"(U)", "(S)", "(C)"};
    gClassificationLevels = {"UNCLASSIFIED", "SECRET", "CONFIDENTIAL"};
    e.secClassInfo.definitionCount = 2;
    e.secClassInfo.definitionCodes = {TextToCode("SECR"), TextToCode("CONF")};
    ASSERT_TRUE(window.session.start(e, 1, 1));
    // An unclassified element is never scanned.
    EXPECT_EQ(window.session.classificationRank("(S) secret note"), 0);

    e.flags |= kElementFlagClassified;
    EXPECT_EQ(window.session.classificationRank("plain"), 0);
    // A mark counts at the start of a later line as well, not just at the start of the text.
    EXPECT_EQ(window.session.classificationRank("first line\r\n(C) confidential"), 2);
    first->classified = TextToCode("CONF");
    EXPECT_EQ(window.session.classificationRank(""), 2);
    // Both wordings get the mark, so the result does not depend on which of the two the scan
    // reads.
    q3->currentForm = q3->futureForm = "(S) Are they traced?";
    EXPECT_EQ(window.session.classificationRank(""), 1);
    EXPECT_EQ(TemplateEditorSession::bannerText(1), "SECRET");
    // A question the filter leaves out of the list does not count.
    ClearBit(builder.Group(0).questionFilterBits[fmPrimary], q3->number);
    EXPECT_EQ(window.session.classificationRank(""), 2);
    EXPECT_EQ(TemplateEditorSession::bannerText(0), "UNCLASSIFIED");
}

// The monitor of a template may rate it in a restricted file, while another person may not. The
// user ids are changed after start, and rights() gives a new answer without a reload.
TEST_F(TemplateEditorSessionTest, RestrictedElementLeavesRatingToManagers) {
    TElement& e = builder.element();
    TPersonnel& manager = builder.addPerson("Ann Manager");
    TPersonnel& other = builder.addPerson("Bob Other");
    first->monitor = manager.objectId;
    e.fileType = kFileTypeExtract;
    ASSERT_TRUE(window.session.start(e, 1, 1));
    e.currentUserIds = {other.objectId};
    EXPECT_TRUE(window.session.restricted());
    EXPECT_FALSE(window.session.mayRate());
    ItemEditorRights r = window.session.rights();
    EXPECT_FALSE(r.ratings.enabled);
    EXPECT_EQ(r.notes.color, kReadOnlyFieldColor);
    EXPECT_FALSE(r.adminMessageVisible);
    e.currentUserIds = {manager.objectId};
    r = window.session.rights();
    EXPECT_TRUE(r.ratings.enabled);
    EXPECT_TRUE(r.classification.enabled);
    // Being allowed to rate does not extend to the weight, which stays closed to the monitor in a
    // restricted file.
    EXPECT_FALSE(r.weight.enabled);
}

// ---- The parts both item editors share ----

TEST(ItemEditorParts, UserFieldsShowByTheElementsActiveBitsAndDefinitions) {
    ElementBuilder builder;
    TElement& e = builder.element();
    // The names are a global list, one per line for the fields A to F, and are emptied again at
    // the end of the test so that later tests do not see them.
    SetUdfNames("Safety && Health\r\nQuality\r\nC\r\nD\r\nE\r\nF");
    e.udfActive = udfBit(0) | udfBit(2); // A and C
    const auto boxes = userFieldBoxes(e);
    EXPECT_TRUE(boxes[0].visible);
    // Each ampersand is doubled for the caption, so the two in the name become four; a single one
    // would be taken as the mark of an Alt letter.
    EXPECT_EQ(boxes[0].caption, "Safety &&&& Health");
    EXPECT_FALSE(boxes[1].visible);
    EXPECT_TRUE(boxes[2].visible);

    // Selections B and D are active: both take the right column, one under the other.
    for (size_t i : {size_t{1}, size_t{3}}) {
        e.userVarDefs[i].active = true;
        e.userVarDefs[i].name = "A rather long selection name";
        e.userVarDefs[i].optionTexts = "Low\r\nHigh";
        e.userVarDefs[i].optionCount = 2;
        e.userVarDefs[i].optionCodes = {TextToCode("LOW_"), TextToCode("HIGH")};
    }
    // Ten pixels a character: labels are cut to nine characters before the ":".
    const auto width = [](std::string_view text) { return static_cast<int32_t>(text.size() * 10); };
    // The width function is passed in, so no font is needed. The cut label "A rather :" has ten
    // characters and measures 100 with this one.
    const UserSelectionLayout layout = userSelectionRows(e, width);
    EXPECT_TRUE(layout.anyVisible);
    EXPECT_EQ(layout.rowsUsed, 2);
    EXPECT_FALSE(layout.rows[0].visible);
    EXPECT_EQ(layout.rows[1].column, 1);
    EXPECT_EQ(layout.rows[1].row, 0);
    EXPECT_EQ(layout.rows[3].row, 1);
    EXPECT_EQ(layout.rows[3].label, "A rather :");
    EXPECT_EQ(layout.rows[3].entries, (std::vector<std::string>{"(Unknown)", "Low", "High"}));
    EXPECT_TRUE(additionalLabelVisible(boxes, layout));

    // Entry 0 is "(Unknown)", so the codes are shifted by one: entry 2 is the second option, HIGH.
    // Entries without an option give code 0 and do not read past the array.
    EXPECT_EQ(userSelectionCode(e, 3, 2), TextToCode("HIGH"));
    EXPECT_EQ(userSelectionCode(e, 3, 0), 0); // "(Unknown)"
    EXPECT_EQ(userSelectionCode(e, 3, 3), 0); // past the options
    EXPECT_EQ(userSelectionIndex(e, 3, TextToCode("HIGH")), 2);

    // With neither a field nor a selection active, the label above them has nothing to introduce
    // and is hidden.
    e.udfActive = 0;
    for (TUserVarDef& def : e.userVarDefs) def.active = false;
    EXPECT_FALSE(additionalLabelVisible(userFieldBoxes(e), userSelectionRows(e, width)));
    SetUdfNames("");
}

// The entries begin with "(Unknown)", which shifts the definitions by one: entry 2 gives the
// second code. Entry 3 lies past the two definitions and gives 0, the same as unknown.
TEST(ItemEditorParts, ClassificationEntriesAndCodes) {
    ElementBuilder builder;
    TElement& e = builder.element();
    e.secClassInfo.definitionCount = 2;
    e.secClassInfo.definitionTexts = "Secret\r\nConfidential";
    e.secClassInfo.definitionCodes = {TextToCode("SECR"), TextToCode("CONF")};
    EXPECT_EQ(classificationEntries(e),
              (std::vector<std::string>{"(Unknown)", "Secret", "Confidential"}));
    EXPECT_EQ(classificationCode(e, 0), 0);
    EXPECT_EQ(classificationCode(e, 2), TextToCode("CONF"));
    EXPECT_EQ(classificationCode(e, 3), 0);
}

} // namespace
} // namespace korva
