// The answer window's response, weight and partial-credit rules through its session: scores,
// not applicable, template totals and levels, negative polarity, the checks before leaving a
// question, the default performer and the save cycle.
#include "AnswerFixture.h"
#include "assessment/PersonFields.h"
#include "model/DeepCopy.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqText.h"

namespace answerfix {
namespace {

// Checks how an answer session turns responses, weights and partial credit into stored scores and
// template totals, and what it does when a question is left, saved or closed. Most tests prepare a
// question, open it, send field events and then compare the record, the controls and the display.
// Leaving a question runs its checks first, may ask the user, then saves and logs the differences
// from the loaded copy. Table tests cover the rules with several outcomes, and derived fixtures
// set up server or extract elements before the common SetUp runs. Replies and failures are
// scripted through the shared prompts object before the event that meets them.
struct ScoreCase {
    int32_t weight;
    int32_t response;
    int32_t tenths; // 0: no partial key pressed
    int32_t answer;
    int32_t score;
};

// AnswerTest already is a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ScoreTable : public AnswerTest, public ::testing::WithParamInterface<ScoreCase> {};

// The weight is set before the response because partial credit is refused for weights below 4 at
// the moment it is chosen.
TEST_P(ScoreTable, ResponseWeightAndPartialCreditGiveTheStoredScore) {
    const ScoreCase c = GetParam();
    ASSERT_TRUE(Open(1, 1));
    session->weightChanged(c.weight);
    session->responseChanged(c.response);
    if (c.tenths > 0) {
        // Turns the number of tenths into the digit key for it, so 9 is sent as '9'.
        EXPECT_TRUE(session->responseKey(static_cast<char>('0' + c.tenths)));
    }
    const TQuestion& q = questionOf(1, 1);
    EXPECT_EQ(q.answer, c.answer);
    EXPECT_EQ(q.compliant, c.score);
    EXPECT_EQ(session->controls().responseIndex, c.answer);
    EXPECT_EQ(session->display().lampsVisible, c.answer == kAnswerPartial);
    // The template's totals follow: the other two questions weigh 10 each and score 0.
    EXPECT_EQ(templ(1).scoreTotal, c.score);
    // A question that is not applicable drops out of the total altogether, leaving the 20 of the
    // other two.
    EXPECT_EQ(templ(1).weightTotal, isNotApplicableAnswer(c.answer) ? 20 : 20 + c.weight);
    // The Unknown row sets the weight and answer the question already has, so the session must not
    // count it as a change.
    EXPECT_EQ(session->modified(), c.answer != kAnswerUnknown);
}

// A partial score is weight times tenths over 10, rounded, then kept between 1 and one less than
// the weight. Weight 4 at 9 tenths is 3.6, rounds to 4 and is cut to 3; weight 4 at 1 tenth is
// 0.4, rounds to 0 and is raised to 1; 999 at 7 tenths is 699.3 and gives 699.
INSTANTIATE_TEST_SUITE_P(Answers, ScoreTable,
                         ::testing::Values(ScoreCase{10, kAnswerYes, 0, kAnswerYes, 10},
                                           ScoreCase{7, kAnswerNo, 0, kAnswerNo, 0},
                                           ScoreCase{10, kAnswerPartial, 9, kAnswerPartial, 9},
                                           ScoreCase{10, kAnswerPartial, 5, kAnswerPartial, 5},
                                           // MulDiv gives the full weight: one less.
                                           ScoreCase{4, kAnswerPartial, 9, kAnswerPartial, 3},
                                           // 0.5 rounds up to 1.
                                           ScoreCase{5, kAnswerPartial, 1, kAnswerPartial, 1},
                                           ScoreCase{4, kAnswerPartial, 1, kAnswerPartial, 1},
                                           ScoreCase{999, kAnswerPartial, 7, kAnswerPartial, 699},
                                           ScoreCase{10, kAnswerUnknown, 0, kAnswerUnknown, 0},
                                           ScoreCase{10, kAnswerNotApplicable, 0,
                                                     kAnswerNotApplicable, 0}));

// A refused Partial has to put the response control back to Unknown, or the screen would differ
// from the record.
TEST_F(AnswerTest, PartialCreditBelowWeightFourIsRefused) {
    ASSERT_TRUE(Open(1, 1));
    session->weightChanged(3);
    session->responseChanged(kAnswerPartial);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "The question weight must be 4 or greater in order to allow partial credit!");
    EXPECT_EQ(prompts.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(session->controls().responseIndex, kAnswerUnknown);
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerUnknown);

    // Typing a small weight into a partial answer while in the weight edit: no message until
    // the edit is left, and then the window refuses to move on.
    prompts.shown.clear();
    session->weightChanged(8);
    session->responseChanged(kAnswerPartial);
    // With the focus in the weight edit a small number may be the start of a larger one, such as
    // the 2 of 20, so the message has to wait.
    session->setWeightFocus(true);
    session->weightChanged(2);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(session->weightExit());
    EXPECT_EQ(session->takeFocusRequest(), AnswerFocus::Weight);
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(session->navPosition(), 0);
}

// The meter starts at 5 tenths, and both '+' and '=' raise it by one, which gives 70%.
TEST_F(AnswerTest, LampsAndKeysSetThePartialCredit) {
    ASSERT_TRUE(Open(1, 1));
    session->responseChanged(kAnswerPartial);
    EXPECT_EQ(session->controls().meter, 5);
    EXPECT_TRUE(session->responseKey('+'));
    EXPECT_TRUE(session->responseKey('='));
    EXPECT_EQ(session->display().partialLabel, "Partial 70%");
    session->lampsPressed(9); // the tenth lamp still means 9 tenths
    // Lamps are numbered from 0, so lamp 8 stands for 9 tenths, the same as the press before it.
    session->lampsDragged(8);
    session->lampsReleased();
    EXPECT_EQ(questionOf(1, 1).partial, 9);
    EXPECT_EQ(questionOf(1, 1).compliant, 9);
    // Eight steps take the meter from 9 to 1; the other four show that it stops there and does not
    // reach 0.
    for (int i = 0; i < 12; ++i) session->responseKey('-');
    EXPECT_EQ(session->controls().meter, 1);
    // The return value says whether the key was used, so a key without a meaning gives false.
    EXPECT_FALSE(session->responseKey('x'));
    session->responseChanged(kAnswerYes);
    EXPECT_FALSE(session->responseKey('5')); // lamps hidden
}

// A weight of 0 is treated as a change of answer, not as a stored weight. Typing a weight
// afterwards makes the question count again, but as No: the earlier Yes is not restored.
TEST_F(AnswerTest, ZeroWeightMakesNotApplicableAndAWeightBringsBackNo) {
    questionOf(1, 1).answer = kAnswerYes;
    questionOf(1, 1).compliant = 10;
    questionOf(1, 1).reference = "Plan";
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(templ(1).weightTotal, 30);
    session->weightChanged(0);
    TQuestion& q = questionOf(1, 1);
    EXPECT_TRUE(isNotApplicable(q));
    EXPECT_EQ(q.baseWeight, 10);
    EXPECT_EQ(q.maxWeight, 10); // kept for when it applies again
    EXPECT_EQ(q.compliant, 0);
    EXPECT_EQ(session->controls().responseIndex, kAnswerNotApplicable);
    EXPECT_EQ(session->controls().weight, 0);
    EXPECT_EQ(templ(1).weightTotal, 20);
    // The percentage is the question's share of the template's weight, not its score. Not
    // applicable counts as 0 of 20 here; further down 7 of 27 gives 25.9 although the score is 0.
    EXPECT_EQ(session->display().totalLabel, " out of  20  ( 0.0% )");

    session->weightChanged(7);
    EXPECT_EQ(q.answer, kAnswerNo);
    EXPECT_EQ(q.maxWeight, 7);
    EXPECT_EQ(q.compliant, 0);
    EXPECT_EQ(templ(1).weightTotal, 27);
    EXPECT_EQ(session->display().totalLabel, " out of  27  ( 25.9% )");
}

// With no earlier weight to go back to, an answer that counts would be worth nothing, so 10 is
// taken as the weight and Yes earns all of it.
TEST_F(AnswerTest, LeavingNotApplicableWithoutAWeightTakesTen) {
    TQuestion& q = questionOf(1, 1);
    q.answer = kAnswerNotApplicable;
    q.maxWeight = 0;
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->controls().weight, 0);
    // Opening such a question must not count as a change in itself.
    EXPECT_FALSE(session->modified());
    session->responseChanged(kAnswerYes);
    EXPECT_EQ(q.answer, kAnswerYes);
    EXPECT_EQ(q.maxWeight, 10);
    EXPECT_EQ(q.compliant, 10);
    EXPECT_EQ(session->controls().weight, 10);
}

// The flag swaps the two labels and nothing else in the list: position 0 still stores kAnswerYes,
// the code that earns the full weight, but reads NO on the screen.
TEST_F(AnswerTest, NegativePolarityShowsNoFirstAndItEarnsFullCredit) {
    questionOf(1, 1).flags = kQuestionFlagInvertYesNo;
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->negativePolarity());
    EXPECT_EQ(session->display().responseItems[0], "NO");
    EXPECT_EQ(session->display().responseItems[1], "YES");
    session->responseChanged(0);
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerYes);
    EXPECT_EQ(questionOf(1, 1).compliant, 10);
}

// Answers all three questions with Yes and checks that the level is worked out again along the
// way. The third question is not left, so its score must reach the totals as soon as it is
// answered.
TEST_F(AnswerTest, TheTemplateLevelFollowsTheAnswersAndMarksTheTemplateChanged) {
    ASSERT_TRUE(Open(1, 1));
    const char before = templ(1).level;
    // References are filled in for all three, as a Yes without one would stop the moves below with
    // a prompt.
    for (int n = 1; n <= 3; ++n) {
        questionOf(1, n).reference = "Document";
    }
    // Question 1 was loaded before the loop changed its record, so the text is sent through the
    // session as well.
    session->referenceChanged("Document");
    session->responseChanged(kAnswerYes);
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    session->responseChanged(kAnswerYes);
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    session->responseChanged(kAnswerYes);
    EXPECT_EQ(templ(1).scoreTotal, 30);
    EXPECT_EQ(templ(1).weightTotal, 30);
    const char level = templ(1).level;
    EXPECT_EQ(level, ComputeTemplateLevel(*element, templ(1), true, kImpactActive));
    // The flag is compared with the level found after opening, so the test holds whether or not
    // the answers happen to change it.
    EXPECT_EQ(session->templateChanged(), level != before);
    EXPECT_NE(level, kLevelTbd);
}

// Opening must leave an undetermined level alone; the first answer, even a No that scores 0,
// replaces it and marks the template as changed.
TEST_F(AnswerTest, AnUntouchedTemplateKeepsItsToBeDeterminedLevel) {
    templ(1).level = kLevelTbd;
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(templ(1).level, kLevelTbd);
    EXPECT_FALSE(session->templateChanged());
    session->responseChanged(kAnswerNo);
    EXPECT_NE(templ(1).level, kLevelTbd);
    EXPECT_TRUE(session->templateChanged());
}

// ---------------------------------------------------------------------------------------------
// The checks before leaving a question

TEST_F(AnswerTest, ABlankReferenceResetsACompliantAnswerToUnknownOrKeepsTheUser) {
    ASSERT_TRUE(Open(1, 1));
    session->responseChanged(kAnswerPartial);
    session->responseKey('8');
    // Cancel keeps the user on the question with the partial answer intact, so the same move can
    // be tried again below.
    prompts.answers = {platform::idCancel};
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "The reference field is blank. The compliant field will be reset to \"Unknown\".");
    EXPECT_EQ(prompts.shown[0].buttons, platform::buttons::OKCancel);
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerPartial);

    // OK gives up the answer instead of the move. The score goes to 0 and the 8 tenths typed above
    // are lost.
    prompts.answers = {platform::idOk};
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerUnknown);
    EXPECT_EQ(questionOf(1, 1).compliant, 0);
    EXPECT_EQ(questionOf(1, 1).partial, 5); // taken back from the loaded copy
    EXPECT_EQ(session->question(), &questionOf(1, 2));
}

struct OverdueCase {
    // The reply given to the prompt, followed by whether the move succeeds and which answer is
    // stored afterwards.
    int32_t button;
    bool moves;
    int32_t answer;
};

class OverdueTable : public AnswerTest, public ::testing::WithParamInterface<OverdueCase> {};

// Ignore is the one reply that both leaves the question and keeps the Yes. OK leaves but resets
// the answer, and Cancel keeps the answer but stays.
TEST_P(OverdueTable, AnOverdueNextActionAsksBeforeLeavingACompliantAnswer) {
    const OverdueCase c = GetParam();
    TQuestion& q = questionOf(1, 1);
    // With a reference in place the overdue check is the single reason for a prompt, which the
    // count of one message relies on.
    q.reference = "Plan";
    auto action = std::make_unique<TActionItem>();
    InitActionItem(*action);
    action->text = "Fix it";
    // One day late is enough, since an action due today is still shown as due and not as overdue.
    action->dueDate = kToday - 1;
    // The item is appended without working out the next action, so the overdue text after Open
    // shows that opening does this itself.
    appendActionItem(q.actions, action);
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->display().timeLeftText, "(Over Due)");
    session->responseChanged(kAnswerYes);
    prompts.answers = {c.button};
    EXPECT_EQ(session->move(NavMove::NextQuestion), c.moves);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "The next action is overdue. The compliant field will be set to \"Unknown\".");
    EXPECT_EQ(q.answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, OverdueTable,
                         ::testing::Values(OverdueCase{platform::idOk, true, kAnswerUnknown},
                                           OverdueCase{platform::idIgnore, true, kAnswerYes},
                                           OverdueCase{platform::idCancel, false, kAnswerYes}),
                         [](const ::testing::TestParamInfo<OverdueCase>& info) {
                             return info.param.button == platform::idOk       ? "Ok"
                                    : info.param.button == platform::idIgnore ? "Ignore"
                                                                              : "Cancel";
                         });

// A name from the personnel list is stored as that person's id while typing. A name that matches
// nobody holds the user in the field and on the question until it is replaced.
TEST_F(AnswerTest, AnUnknownPerformerNameKeepsTheUserInTheField) {
    ASSERT_TRUE(Open(1, 1));
    session->performerTextChanged(element->personnel.Get(2)->name);
    EXPECT_EQ(questionOf(1, 1).perform, personId(2));
    // This list entry is a command, not a name: it stores 0 and leaves the field empty.
    session->performerTextChanged("<<clear assignment>>");
    EXPECT_EQ(questionOf(1, 1).perform, 0u);
    EXPECT_EQ(session->controls().performerText, "");

    // Two ways of failing to add the person are tried, a refusal with a message and a cancelled
    // editor, and both must block the move.
    session->performerTextChanged("Nobody Known");
    prompts.refuseNewPerson = true;
    EXPECT_FALSE(session->performerExit());
    EXPECT_EQ(prompts.texts().back(), "Unable to add name to personnel list!");
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    prompts.refuseNewPerson = false; // the person editor is cancelled now
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    session->performerTextChanged(element->personnel.Get(0)->name);
    EXPECT_TRUE(session->performerExit());
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(questionOf(1, 1).perform, personId(0));
}

TEST_F(AnswerTest, PassingThroughKeepsAPerformerWhosePersonHasGone) {
    // The id has no name to show, so the field is empty. The session must not take that empty
    // field for a cleared assignment and write 0, nor log a change.
    questionOf(1, 1).perform = 0x7FFF0001; // no such person
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->controls().performerText, "");
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(questionOf(1, 1).perform, 0x7FFF0001u);
    EXPECT_EQ(element->logCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Default performer

TEST_F(AnswerTest, TheDefaultPerformerComesFromThePreviousQuestionAndIsLogged) {
    // Question 1 supplies the performer, and the first edit of question 2 is what copies it over,
    // so no direct call is needed here.
    questionOf(1, 1).perform = personId(3);
    ASSERT_TRUE(Open(1, 2));
    session->referenceChanged("Minutes of the review");
    EXPECT_EQ(questionOf(1, 2).perform, personId(3));
    EXPECT_EQ(session->controls().performerText, element->personnel.Get(3)->name);
    EXPECT_TRUE(session->modified());
    session->responseChanged(kAnswerYes);
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_TRUE(Logged("QPRF"));
    EXPECT_TRUE(Logged("QANS"));
}

// Here nothing else is edited, so the log must hold exactly one code. The assignment counts as a
// change although the user did not type it.
TEST_F(AnswerTest, TheDefaultPerformerAloneIsLoggedToo) {
    questionOf(1, 1).perform = personId(1);
    ASSERT_TRUE(Open(1, 2));
    session->SetDefaultPerformer();
    EXPECT_EQ(questionOf(1, 2).perform, personId(1));
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(loggedCodes(), std::vector<std::string>{"QPRF"});
}

struct PerformerCase {
    const char* name;
    // The number decides which question comes before: the performer is put on number - 1, and for
    // question 1 there is none.
    int32_t number; // question of template 1
    bool reference; // the question has a reference
    bool answered;  // the question is answered NO already
    bool expectSet;
};

class DefaultPerformerTable : public AnswerTest,
                              public ::testing::WithParamInterface<PerformerCase> {};

// The previous performer is taken over just when the question has no reference, no answer and a
// question before it. The rows switch off one of these conditions at a time.
TEST_P(DefaultPerformerTable, OnlyAnUntouchedLaterQuestionTakesThePreviousPerformer) {
    const PerformerCase c = GetParam();
    // Performers that come with the fixture would make the final check for a non-zero id pass by
    // itself.
    for (int n = 1; n <= 3; ++n) questionOf(1, n).perform = 0;
    if (c.number > 1) questionOf(1, c.number - 1).perform = personId(4);
    TQuestion& q = questionOf(1, c.number);
    if (c.reference) q.reference = "Spec";
    if (c.answered) q.answer = kAnswerNo;
    ASSERT_TRUE(Open(1, c.number));
    session->SetDefaultPerformer();
    // Comparing with 0 is enough because the previous question is the one place a performer was
    // set.
    EXPECT_EQ(q.perform != 0, c.expectSet) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultPerformerTable,
                         ::testing::Values(PerformerCase{"second", 2, false, false, true},
                                           PerformerCase{"first", 1, false, false, false},
                                           PerformerCase{"referenced", 3, true, false, false},
                                           PerformerCase{"answered", 2, false, true, false}),
                         [](const ::testing::TestParamInfo<PerformerCase>& info) {
                             return std::string(info.param.name);
                         });

// Makes the element a server one before it is prepared, and turns on admin mode after the base
// SetUp so that nothing done there can overwrite it.
class ServerAnswerTest : public AnswerTest {
protected:
    void SetUp() override {
        server = true;
        AnswerTest::SetUp();
        gAdminMode = true;
    }
};

// The same situation as in the tests above, with a performer on the previous question, but on a
// server element the field must stay empty. Opening is also expected to fetch updates.
TEST_F(ServerAnswerTest, AServerElementGetsNoDefaultPerformer) {
    questionOf(1, 1).perform = personId(1);
    ASSERT_TRUE(Open(1, 2));
    EXPECT_GE(prompts.updatesFetched, 1);
    session->SetDefaultPerformer();
    EXPECT_EQ(questionOf(1, 2).perform, 0u);
}

// ---------------------------------------------------------------------------------------------
// The save cycle

TEST_F(ServerAnswerTest, AFailedSaveIsReportedAndTheQuestionStaysModified) {
    prompts.connected = true;
    // Makes the next send fail and lets later ones through, so the second move below can succeed.
    prompts.failSends = 1;
    ASSERT_TRUE(Open(1, 1));
    questionOf(1, 1).reference = "Plan";
    session->responseChanged(kAnswerNo);
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, MessageKind::Error);
    EXPECT_NE(prompts.shown.back().text.find("the connection broke"), std::string::npos);
    EXPECT_TRUE(session->modified());
    // The saving state must be cleared after a failure as well, or the retry could be mistaken for
    // a save still under way.
    EXPECT_FALSE(session->saving());
    EXPECT_EQ(session->question(), &questionOf(1, 1));

    // The next attempt goes through.
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    // Two attempts were made but the count is 1, so a failed send is not counted.
    EXPECT_EQ(prompts.sends, 1);
    EXPECT_EQ(session->question(), &questionOf(1, 2));
    EXPECT_EQ(element->modified, 1);

    // Closing is not held up by a failing save: the edit stays in the element for its own save.
    element->modified = 0;
    prompts.failSends = 1;
    session->notesChanged("Checked again");
    // Remembered so that exactly one new message can be expected: the failure is still reported
    // even though it does not stop the close.
    const size_t messages = prompts.shown.size();
    EXPECT_TRUE(session->closeQuery(CloseReason::Button));
    EXPECT_EQ(prompts.shown.size(), messages + 1);
    EXPECT_EQ(questionOf(1, 2).notes, "Checked again");
    EXPECT_EQ(element->modified, 1);
}

// Replaces the records in the middle of a save, which leaves pointers taken before the send aimed
// at objects that no longer exist. After it the session has to find its questions again in the new
// data.
TEST_F(ServerAnswerTest, ANewBaselineArrivingWithTheSaveReplacesTheRecordsSafely) {
    prompts.connected = true;
    // The server's reply brings the whole element again: every record is a new one.
    prompts.onSend = [](TElement& element) {
        // The copy is taken from the element as it stands during the send, so the note typed above
        // is part of it.
        std::unique_ptr<TElement> fresh;
        ASSERT_TRUE(DeepCopyElement(true, element, fresh));
        // Only the TElementData part is moved, so the TElement object keeps its address and the
        // test's own pointer to it stays valid.
        static_cast<TElementData&>(element) = std::move(static_cast<TElementData&>(*fresh));
        // These pointers must refer to the risk types inside this element; the ones belonging to
        // the copy disappear with it when the lambda ends.
        element.riskTypeRefs = {&element.riskTypes[0], &element.riskTypes[1],
                                &element.riskTypes[2]};
        // The owner pointers need the same care: without this loop the categories and items could
        // still name the temporary copy as their owner. Empty slots give null and are skipped.
        for (TRiskType& group : element.riskTypes) {
            for (int32_t i = 0; i < kMaxCategories; ++i)
                if (TCategory* category = group.categories.Get(i)) category->owner = &element;
            for (int32_t i = 0; i < kMaxItems; ++i)
                if (TItem* item = group.items.Get(i)) item->owner = &element;
        }
    };
    ASSERT_TRUE(Open(1, 1));
    session->notesChanged("Before the baseline");
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(prompts.sends, 1);
    // questionOf looks the record up afresh, so equality shows that the session points at the new
    // record and not at the replaced one.
    EXPECT_EQ(session->question(), &questionOf(1, 2));
    EXPECT_EQ(questionOf(1, 1).notes, "Before the baseline");
    EXPECT_EQ(questionOf(1, 1).lastUpdate, TodayJulian());
}

// Opening leaves the date alone, an edit shows today's date at once, and saving writes it to the
// record.
TEST_F(AnswerTest, SavingLogsEachChangeOnceAndStampsTheQuestion) {
    questionOf(1, 1).lastUpdate = kToday - 30;
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(questionOf(1, 1).lastUpdate, kToday - 30);
    session->notesChanged("Looked at it");
    EXPECT_EQ(session->display().lastUpdated, JulianToText(kToday));
    EXPECT_TRUE(session->saveQuestion());
    EXPECT_EQ(loggedCodes(), std::vector<std::string>{"QNTE"});
    EXPECT_EQ(questionOf(1, 1).lastUpdate, kToday);
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(element->modified, 1);
    // A second save finds nothing different from what was stored, so it succeeds and the log stays
    // at one entry.
    EXPECT_TRUE(session->saveQuestion());
    EXPECT_EQ(element->logCount, 1);
}

// The modified flag records that something was touched, while the log and the date depend on a
// comparison with the loaded values. Typing the old text again therefore leaves the flag set but
// logs nothing.
TEST_F(AnswerTest, AChangeTakenBackIsNotLogged) {
    questionOf(1, 1).lastUpdate = kToday - 30;
    ASSERT_TRUE(Open(1, 1));
    const std::string notes = questionOf(1, 1).notes;
    session->notesChanged("Temporary");
    session->notesChanged(notes);
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(element->logCount, 0);
    EXPECT_EQ(questionOf(1, 1).lastUpdate, kToday - 30);
}

// ---------------------------------------------------------------------------------------------
// Opening, edit rights and closing

TEST_F(AnswerTest, AnElementWithoutQuestionsDoesNotOpen) {
    TElementShape shape;
    // With no questions there is nothing to show, so open has to give up before it locks the main
    // window.
    shape.questionsPerTemplate = 0;
    shape.transactions = false;
    auto empty = makeFixtureElement(shape);
    EXPECT_FALSE(session->open(*empty, 1, 1, 1, false));
    EXPECT_FALSE(prompts.mainLocked);
}

TEST_F(AnswerTest, OpeningShowsTheTemplateAndLocksTheMainWindow) {
    // Five days before the first milestone. Opening moves the activity's start forward to the
    // milestone and shows the corrected date.
    templ(1).begActivityDate = element->milestones.front().date - 5;
    ASSERT_TRUE(Open(1, 2));
    EXPECT_TRUE(prompts.mainLocked);
    const AnswerDisplay& d = session->display();
    // A result of 0 from rfind with start 0 means that the caption begins with this text; what
    // follows it is left open.
    EXPECT_EQ(d.caption.rfind("Answer Questions  ( Demo element:  ", 0), 0u) << d.caption;
    EXPECT_EQ(d.numberLabel, FormatRiskId(templ(1)) + ".2");
    EXPECT_TRUE(d.whyEnabled);
    EXPECT_EQ(templ(1).begActivityDate, element->milestones.front().date);
    EXPECT_EQ(d.beginActivityText, JulianToText(element->milestones.front().date));
    EXPECT_TRUE(d.responseEnabled);
    EXPECT_FALSE(d.notInFilterVisible);
    EXPECT_FALSE(d.actionListEnabled); // the action list is not there yet
    EXPECT_FALSE(session->modified());

    // Blanks and line breaks alone count as no explanation, so the button is disabled for this
    // template.
    templ(2).tempInfo = "   \r\n ";
    ASSERT_TRUE(session->move(NavMove::NextTemplate));
    EXPECT_FALSE(session->display().whyEnabled);
}

// Opening another question while the window is visible counts as leaving the current one, so the
// same checks and prompts apply and a Cancel makes open fail.
TEST_F(AnswerTest, TheWindowAlreadyShowingChecksItsQuestionBeforeOpeningAnother) {
    ASSERT_TRUE(Open(1, 1));
    session->setShowing(true);
    // A Yes without a reference, chosen so that leaving raises the prompt.
    session->responseChanged(kAnswerYes);
    prompts.answers = {platform::idCancel};
    EXPECT_FALSE(Open(2, 1));
    EXPECT_EQ(session->question(), &questionOf(1, 1));
    EXPECT_TRUE(Open(2, 1)); // OK: back to Unknown, saved
    EXPECT_EQ(session->question(), &questionOf(2, 1));
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerUnknown);
}

class ExtractAnswerTest : public AnswerTest {
protected:
    void SetUp() override {
        fileType = kFileTypeExtract;
        AnswerTest::SetUp();
    }
};

// Edit rights in an extract depend on who the user is. The test goes through three cases: a
// stranger who may change nothing, the performer who may answer, and a role holder who may also
// choose the performer.
TEST_F(ExtractAnswerTest, AStrangerSeesAReadOnlyQuestionButMayViewItsActions) {
    TTemplate& t = templ(1);
    // With no role holders, the performer set on the next line is the one person tied to this
    // question.
    t.initialize = t.monitor = t.approve = 0;
    questionOf(1, 1).perform = personId(1);
    // Person 4 is neither the performer nor a role holder.
    element->currentUserIds = {personId(4)};
    ASSERT_TRUE(Open(1, 1));
    const AnswerDisplay& d = session->display();
    EXPECT_FALSE(session->editable());
    EXPECT_EQ(d.fieldColor, kReadOnlyFieldColor);
    EXPECT_EQ(d.performerColor, kReadOnlyFieldColor);
    EXPECT_TRUE(d.textReadOnly);
    EXPECT_FALSE(d.responseEnabled);
    EXPECT_FALSE(d.weightEnabled);
    EXPECT_FALSE(d.performerEnabled);
    EXPECT_TRUE(d.personButtonEnabled); // to view the performer
    EXPECT_EQ(d.lampColor, kLampOffColor);
    EXPECT_FALSE(d.adminMessageVisible);
    // Whatever reaches the read-only fields leaves the question as it is.
    const std::string notes = questionOf(1, 1).notes;
    session->responseChanged(kAnswerYes);
    session->weightChanged(50);
    session->notesChanged("Scribble");
    session->actionTextChanged("Do something");
    session->performerTextChanged("");
    EXPECT_EQ(questionOf(1, 1).answer, kAnswerUnknown);
    EXPECT_EQ(questionOf(1, 1).maxWeight, 10);
    EXPECT_EQ(questionOf(1, 1).notes, notes);
    EXPECT_EQ(questionOf(1, 1).actions.count, 0);
    EXPECT_EQ(questionOf(1, 1).perform, personId(1));
    EXPECT_EQ(session->controls().responseIndex, kAnswerUnknown);
    EXPECT_FALSE(session->modified());

    // The performer may answer; the role holder may also assign.
    element->currentUserIds = {personId(1)};
    // The question is opened again after the user changes, so that the rights are worked out for
    // the new one; the same is done after the role is assigned.
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->editable());
    EXPECT_FALSE(session->display().performerEnabled);
    EXPECT_TRUE(session->display().adminMessageVisible);
    t.monitor = personId(1);
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->manager());
    EXPECT_TRUE(session->display().performerEnabled);
}

// The X button asks before closing, and Cancel leaves both the window and the unsaved edit as they
// were. The ordinary button saves and lets the window close.
TEST_F(AnswerTest, TheXButtonAsksAndTheQuestionIsSavedOnClose) {
    ASSERT_TRUE(Open(1, 1));
    session->notesChanged("Closing note");
    prompts.answers = {platform::idCancel};
    EXPECT_FALSE(session->closeQuery(CloseReason::XButton));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].slot, 14);
    EXPECT_TRUE(session->modified());
    EXPECT_TRUE(session->closeQuery(CloseReason::Button));
    EXPECT_FALSE(session->modified());
    EXPECT_TRUE(Logged("QNTE"));
    // Comes after closeQuery has agreed. This call, not the query, unlocks the main window and has
    // it refreshed.
    session->closed();
    EXPECT_FALSE(prompts.mainLocked);
    EXPECT_EQ(prompts.refreshes, std::vector<bool>{true});
}

TEST_F(AnswerTest, EscapeNeverShowsTheXButtonNote) {
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->closeQuery(CloseReason::Escape));
    EXPECT_TRUE(prompts.shown.empty());
}

// A role with a holder shows the name, a hand cursor and a hint; one without has another colour
// and an empty hint.
TEST_F(AnswerTest, RoleLabelsShowTheTemplatesRoleHolders) {
    templ(1).initialize = personId(0);
    templ(1).monitor = 0;
    questionOf(1, 1).perform = personId(2);
    ASSERT_TRUE(Open(1, 1));
    const AnswerDisplay& d = session->display();
    EXPECT_EQ(d.initiator.name, element->personnel.Get(0)->name);
    EXPECT_EQ(d.initiator.color, kRoleAssignedColor);
    EXPECT_TRUE(d.initiator.handCursor);
    // The ampersand marks the shortcut letter in the label and has to be taken out of the hint.
    EXPECT_EQ(d.initiator.hint, "Click to view " + ReplaceAll(Initiate, "&", "") + " info");
    EXPECT_EQ(d.monitor.color, kRoleUnassignedColor);
    EXPECT_EQ(d.monitor.hint, "");
    EXPECT_EQ(d.monitor.shortcut, 'O');      // "M&onitor"
    session->roleLabelClicked(kRoleMonitor); // nobody: nothing shown
    session->roleLabelClicked(kRoleInitiate);
    session->roleLabelClicked(kRolePerform);
    // Three clicks but two views, as the click on the empty role is ignored. The performer comes
    // from the question, the initiator from the template.
    ASSERT_EQ(prompts.viewed.size(), 2u);
    EXPECT_EQ(prompts.viewed[0].first, personId(0));
    EXPECT_EQ(prompts.viewed[1].first, personId(2));
}

// Without a connection the command does nothing and stays silent; with one it closes the
// connection and says so once.
TEST_F(AnswerTest, DisconnectingNeedsAnOpenConnection) {
    ASSERT_TRUE(Open(1, 1));
    session->disconnectCommand();
    EXPECT_TRUE(prompts.shown.empty());
    prompts.connected = true;
    session->disconnectCommand();
    EXPECT_FALSE(prompts.connected);
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Disconnected."});
}

} // namespace
} // namespace answerfix
