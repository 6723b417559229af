// The Answer Questions window on the offscreen platform: opened modally on a question of the
// demonstration element or of a fixture element, driven by keys and control changes from
// inside its modal loop, and closed with F10.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assessment/AnswerSession.h"
#include "assessment/qt/ActionListForm.h"
#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/EditActionForm.h"
#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/LedBlock.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "fixtures/ElementFixtures.h"
#include "model/DemoProgramme.h"
#include "model/DueDates.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

using namespace korva;

namespace {

// Holds one window for the length of a test and stands in for the main window around it: the
// host's callbacks write what they are asked into the members below, where a test can read it. The
// scripted interfaces supply the answers to messages and warnings.
class AnswerFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui);
        previousWarnings_ = setOptionalWarningUi(&warnings);
        OptionalWarningHook = ShowOptionalWarning;
    }
    void TearDown() override {
        // The window goes first, while the scripted interfaces are still installed and the members
        // its callbacks write to still exist.
        form_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarnings_);
        OptionalWarningHook = nullptr;
    }

    // The element becomes one of the open elements, as the main window holds them.
    TElement& Open(std::unique_ptr<TElement> element) { return *appendOpenElement(element); }
    // The demonstration element is built around today's date, so tests that use it compare with
    // dates taken from TodayJulian() and not with fixed ones.
    TElement& openDemo() { return Open(makeDemoProgrammeElement(TodayJulian())); }

    // The window is built at the first call and then reused, so two runs in one test go through
    // the same window and also check that it changes over from one element to the next.
    TfrmAnswerQues& Form() {
        if (!form_) {
            AnswerFormHost host;
            host.elements = OpenElements(gElements.data(), gElementCount);
            // The callbacks capture the fixture itself. That holds because TearDown destroys the
            // window before the fixture goes.
            host.lockMainWindow = [this](bool locked) { lockCalls.push_back(locked); };
            host.refreshDisplay = [this](bool recompute) { refreshes.push_back(recompute); };
            // Counts the calls and returns what the test has put in filterAnswer: true stands for
            // Ok and false for Cancel.
            host.showFilterDialog = [this] {
                ++filterDialogs;
                return filterAnswer;
            };
            form_ = std::make_unique<TfrmAnswerQues>(std::move(host));
        }
        return *form_;
    }

    // Opens the window on a question and runs `steps` inside its modal loop; the window is
    // then closed with F10 (and, should a check keep it open, ended).
    bool Run(TElement& element, int32_t category, int32_t templateNo, int32_t question,
             bool restrict, const std::function<void(TfrmAnswerQues&)>& steps) {
        TfrmAnswerQues& form = Form();
        ranSteps = false;
        // AnswerQuestions blocks until the window closes, so the steps are queued first and run
        // inside its loop. The timer belongs to the form: if the window does not open, no loop
        // runs, ranSteps stays false and the waiting steps go with the form in TearDown.
        QTimer::singleShot(0, &form, [&] {
            ranSteps = true;
            steps(form);
            // A step may have closed the window already, and then no second F10 is sent.
            if (form.isVisible()) Key(form, Qt::Key_F10);
            if (form.isVisible()) {
                stayedOpen = true;
                // The qualified call goes straight to QDialog and past any override in the form,
                // so a check that refuses to close cannot keep the loop running. stayedOpen
                // records that this was needed.
                form.QDialog::done(0);
            }
        });
        return form.AnswerQuestions(element, category, templateNo, question, restrict);
    }

    // A key pressed and released in the window, sent to `control` (the focused control when
    // none is given).
    static void Key(QWidget& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}, QWidget* control = nullptr) {
        // An explicit control takes precedence over the focus. It must belong to the window given,
        // otherwise the key goes to the window itself.
        QWidget* target = control ? control : QApplication::focusWidget();
        if (!target || target->window() != &window) target = &window;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(target, &release);
    }

    static std::string Text(const QLabel* label) { return platform::toCp1252(label->text()); }

    platform::ScriptedUi ui;
    ScriptedOptionalWarningUi warnings;
    // Filled in the order of the calls. One normal run gives true when the window opens and false
    // when it closes.
    std::vector<bool> lockCalls;
    std::vector<bool> refreshes;
    int filterDialogs = 0;
    bool filterAnswer = true;
    bool ranSteps = false;
    bool stayedOpen = false;

private:
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::unique_ptr<TfrmAnswerQues> form_;
};

TEST_F(AnswerFormTest, OpensOnADemoQuestionShowingItsTemplateAndQuestion) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->questionCount, 0);
    // Category, template and question are passed as numbers, and the question counts from 1.
    EXPECT_TRUE(Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Answer Questions  ( ")));
        EXPECT_TRUE(form.windowTitle().contains(QString::fromLatin1(kDemoProgrammeName)));
        EXPECT_FALSE(form.lblNumber->text().isEmpty());
        EXPECT_FALSE(form.memoQuestion->toPlainText().isEmpty());
        EXPECT_FALSE(form.lblTemplateTitle->text().isEmpty());
        EXPECT_EQ(form.cbxResponse->count(), 5);
        EXPECT_EQ(form.btnWhyImportant->text(), QStringLiteral("     Why is this important? "));
        EXPECT_EQ(form.btnViewEditActions->text(), QStringLiteral("   &List"));
        EXPECT_EQ(form.btnViewEditActions->toolTip(), QStringLiteral("Display list of actions"));
        EXPECT_EQ(form.pnlNotInFilter->text(), QStringLiteral("- - - Not in Filter - - -"));
        EXPECT_EQ(form.lblInitiateCaption->text(), QStringLiteral("&Initiator:"));
        EXPECT_EQ(form.lblPerformCaption->text(), QStringLiteral("&Performer:"));
        // The counters of the navigators.
        EXPECT_TRUE(form.lblQuestionCount->text().startsWith(QStringLiteral("( 1 of ")));
        EXPECT_EQ(form.session().question(),
                  first->questions ? first->questions[0].get() : form.session().question());
    }));
    EXPECT_TRUE(ranSteps);
    EXPECT_FALSE(stayedOpen);
    // The main window was locked while the window showed, and refreshed with recomputation
    // when it closed.
    ASSERT_EQ(lockCalls.size(), 2u);
    EXPECT_TRUE(lockCalls[0]);
    EXPECT_FALSE(lockCalls[1]);
    // There may be more refreshes than the one at closing, so only the last is required to ask for
    // recomputation.
    ASSERT_FALSE(refreshes.empty());
    EXPECT_TRUE(refreshes.back());
}

// With no question to show, AnswerQuestions returns false without entering its loop. The steps are
// empty for that reason, and ranSteps shows that they were never reached.
TEST_F(AnswerFormTest, AnElementWithoutQuestionsDoesNotOpen) {
    TElementShape shape;
    shape.questionsPerTemplate = 0;
    shape.classified = false;
    TElement& element = Open(makeFixtureElement(shape));
    EXPECT_FALSE(Run(element, 1, 1, 1, false, [](TfrmAnswerQues&) {}));
    EXPECT_FALSE(ranSteps);
}

TEST_F(AnswerFormTest, AnsweringChangesTheScoreAndTheLevelShown) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        TQuestion* question = form.session().question();
        ASSERT_NE(question, nullptr);
        // A reference, so that the compliant answers are kept when the window closes.
        form.referenceMemo->setTextValue(QStringLiteral("Site survey report"));
        // A weight of 10 makes the credit easy to follow: compliant is the weight times the tenths
        // of credit. Yes gives 10, partial credit of 9 tenths gives 9 and No gives 0.
        form.edtWeight->setValue(10);
        // The entries stand in the order of the answer codes, so a code can be used as the index.
        // Changing the index is enough to store the answer.
        form.cbxResponse->setCurrentIndex(kAnswerYes);
        EXPECT_EQ(question->answer, kAnswerYes);
        EXPECT_EQ(question->compliant, 10);
        EXPECT_FALSE(form.ledPartial->isVisible());

        form.cbxResponse->setCurrentIndex(kAnswerPartial);
        EXPECT_EQ(question->answer, kAnswerPartial);
        EXPECT_TRUE(form.ledPartial->isVisible());
        // A digit typed in the response list sets the tenths directly: 9 is shown as 90% and
        // stored as 9. Minus and plus then move by one tenth, from 9 to 8 and back.
        Key(form, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"), form.cbxResponse);
        EXPECT_EQ(form.lblPartial->text(), QStringLiteral("Partial 90%"));
        EXPECT_EQ(question->partial, 9);
        EXPECT_EQ(question->compliant, 9);
        Key(form, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), form.cbxResponse);
        EXPECT_EQ(question->partial, 8);
        // The plus comes with Shift held, as it does on many keyboards, so the modifier must not
        // stop it.
        Key(form, Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), form.cbxResponse);
        EXPECT_EQ(question->partial, 9);
        EXPECT_EQ(form.lblPartial->text(), QStringLiteral("Partial 90%"));

        // Dragging over the lamps sets the credit; releasing applies it.
        const auto lampX = [&](int lamp) {
            // Asks the control itself where each lamp lies, trying the positions from left to
            // right at half height. The test so holds no pixel positions of its own; -1 means that
            // the lamp was not found.
            for (int x = 0; x < form.ledPartial->width(); ++x)
                if (form.ledPartial->LEDAtPos(x, form.ledPartial->height() / 2) == lamp) return x;
            return -1;
        };
        const auto mouse = [&](QEvent::Type type, int lamp) {
            const QPointF at(lampX(lamp), form.ledPartial->height() / 2);
            // On release the button is named as the cause but is no longer among those held down,
            // which is how Qt reports a real release.
            QMouseEvent event(type, at, form.ledPartial->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(form.ledPartial, &event);
        };
        // Guards the drag below: with -1 as the position the events would fall outside the lamps.
        ASSERT_GE(lampX(6), 0);
        mouse(QEvent::MouseButtonPress, 2);
        // Lamps count from 0, so lamp 6 is the seventh and stands for 70%. During the drag the
        // caption follows at once, and after the release the record holds 7 tenths and 7 points of
        // the weight of 10.
        mouse(QEvent::MouseMove, 6);
        EXPECT_EQ(form.lblPartial->text(), QStringLiteral("Partial 70%"));
        mouse(QEvent::MouseButtonRelease, 6);
        EXPECT_EQ(question->partial, 7);
        EXPECT_EQ(question->compliant, 7);

        form.cbxResponse->setCurrentIndex(kAnswerNo);
        EXPECT_EQ(question->compliant, 0);
        // The template's totals and level follow the answers.
        EXPECT_GT(first->weightTotal, 0);
        EXPECT_TRUE(form.lblTotal->text().startsWith(QStringLiteral(" out of  ")));
    });
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(element.modified);
}

// With a single question in the template, its answer alone decides the level: No gives 'H', Yes
// gives 'L', and a question that does not apply gives 'N'.
TEST_F(AnswerFormTest, TheTemplatesLevelFollowsTheAnswer) {
    TElementShape shape;
    shape.classified = false;
    shape.categories = {1, 1, 1};
    shape.items = {1, 1, 1};
    shape.questionsPerTemplate = 1;
    TElement& element = Open(makeFixtureElement(shape));
    TTemplate* only = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(only, nullptr);
    only->startDate = TodayJulian() - 30;
    Run(element, 1, 1, 1, false, [&](TfrmAnswerQues& form) {
        form.referenceMemo->setTextValue(QStringLiteral("Inspection record"));
        form.edtWeight->setValue(10);
        form.cbxResponse->setCurrentIndex(kAnswerNo);
        EXPECT_EQ(only->level, 'H');
        // The question's weight of 10 is the whole of the template's total, hence 100.0%. With
        // weight 0 below, the total is 0 as well, and the text must show 0.0% without dividing by
        // it.
        EXPECT_EQ(form.lblTotal->text(), QStringLiteral(" out of  10  ( 100.0% )"));
        form.cbxResponse->setCurrentIndex(kAnswerYes);
        EXPECT_EQ(only->level, 'L');
        EXPECT_TRUE(form.session().templateChanged());
        // Weight 0 makes the question not applicable: the template has no weight left.
        form.edtWeight->setValue(0);
        // The window changes the response by itself when the weight becomes 0; the test does not
        // touch the list here.
        EXPECT_EQ(form.cbxResponse->currentIndex(), kAnswerNotApplicable);
        EXPECT_EQ(only->level, 'N');
        EXPECT_EQ(form.lblTotal->text(), QStringLiteral(" out of  0  ( 0.0% )"));
        form.edtWeight->setValue(10);
    });
    EXPECT_FALSE(stayedOpen);
}

// Partial credit needs a weight of at least 4: the test has 3 refused and 8 accepted. The check
// runs when the field is left, not at each change, so that a number can be typed digit by digit.
TEST_F(AnswerFormTest, LeavingTheWeightBelowFourForPartialCreditIsRefused) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    const std::string refused =
        "The question weight must be 4 or greater in order to allow partial credit!";
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        form.referenceMemo->setTextValue(QStringLiteral("Council minutes"));
        form.edtWeight->setValue(10);
        form.cbxResponse->setCurrentIndex(kAnswerPartial);
        // The focus events are sent by hand, which makes entering and leaving the field
        // independent of whether the window is active on the platform.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(form.edtWeight, &in);
        // Drops earlier messages so that the single call expected below can only come from leaving
        // the field.
        ui.clear();
        form.edtWeight->setValue(3); // no message while typing in the field
        EXPECT_TRUE(ui.calls().empty());
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(form.edtWeight, &out);
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls().back().text, refused);
        EXPECT_TRUE(form.session().weightCheckFailed());
        // Neither a move nor closing leaves the question while it stays so.
        const int32_t question = form.session().questionNo();
        // A failed weight check holds the user on the question. PgDn leaves the question number as
        // it was, and F10 leaves the window open.
        Key(form, Qt::Key_PageDown);
        EXPECT_EQ(form.session().questionNo(), question);
        Key(form, Qt::Key_F10);
        EXPECT_TRUE(form.isVisible());
        // Back in the field (the window gives it the focus again), a weight of 4 or more lets
        // the window close.
        QApplication::sendEvent(form.edtWeight, &in);
        // Corrects the weight before the steps end. Otherwise the F10 sent by Run would be refused
        // as well and stayedOpen would be set.
        form.edtWeight->setValue(8);
    });
    EXPECT_FALSE(stayedOpen);
}

TEST_F(AnswerFormTest, PageDownMovesToTheNextQuestionAndTheLastOneSaysSo) {
    TElementShape shape;
    shape.classified = false;
    shape.categories = {1, 1, 1};
    shape.items = {1, 1, 1};
    // Two questions in the only template make question 2 the end of the list, with no other
    // template of the group to move on to.
    shape.questionsPerTemplate = 2;
    TElement& element = Open(makeFixtureElement(shape));
    Run(element, 1, 1, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_EQ(form.lblQuestionCount->text(), QStringLiteral("( 1 of 2 )"));
        EXPECT_EQ(form.session().questionNo(), 1);
        Key(form, Qt::Key_PageDown);
        EXPECT_EQ(form.session().questionNo(), 2);
        EXPECT_EQ(form.lblQuestionCount->text(), QStringLiteral("( 2 of 2 )"));
        // Cleared so that the last recorded message belongs to the second PgDn, the one that finds
        // no further question.
        ui.clear();
        Key(form, Qt::Key_PageDown);
        EXPECT_EQ(form.session().questionNo(), 2);
        ASSERT_FALSE(ui.calls().empty());
        EXPECT_EQ(ui.calls().back().text, "You are currently on the last question in this list.");
        Key(form, Qt::Key_PageUp);
        EXPECT_EQ(form.session().questionNo(), 1);
    });
    EXPECT_FALSE(stayedOpen);
}

TEST_F(AnswerFormTest, CtrlFOpensTheFilterDialogAndKeepsTheCurrentQuestion) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    Run(element, first->catIndex, first->idnum, 2, false, [&](TfrmAnswerQues& form) {
        // Compares the question object and not its number, because a new filter can change the
        // position of a question in the list.
        const TQuestion* before = form.session().question();
        Key(form, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(filterDialogs, 1);
        ASSERT_FALSE(refreshes.empty());
        EXPECT_FALSE(refreshes.back()); // the main window is refreshed without recomputing
        EXPECT_EQ(form.session().question(), before);
        filterAnswer = false; // Cancel changes nothing
        // After Cancel the number of refreshes must not grow: the main window is told about a
        // filter only when it was accepted.
        const size_t refreshed = refreshes.size();
        Key(form, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(filterDialogs, 2);
        EXPECT_EQ(refreshes.size(), refreshed);
    });
    EXPECT_FALSE(stayedOpen);
}

TEST_F(AnswerFormTest, FTenClosesAndSavesTheQuestion) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    // Building the element may already have marked it as modified. Cleared here, the flag can only
    // come from saving the note.
    element.modified = false;
    TQuestion* answered = nullptr;
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        answered = form.session().question();
        form.QuesNotesMemo->setTextValue(QStringLiteral("Checked with the depot manager"));
        EXPECT_TRUE(form.session().modified());
        // Closing is part of what is tested, so F10 is sent here. Run then finds the window closed
        // and sends no second one.
        Key(form, Qt::Key_F10);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_FALSE(stayedOpen);
    // The pointer stays usable after the window has closed, since the question belongs to the
    // element and not to the form.
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->notes, "Checked with the depot manager");
    EXPECT_EQ(answered->lastUpdate, TodayJulian());
    EXPECT_TRUE(element.modified);
}

TEST_F(AnswerFormTest, AnExtractUserWhoHoldsNoRoleSeesGreyReadOnlyFields) {
    TElementShape shape;
    shape.fileType = kFileTypeExtract;
    shape.classified = false;
    // One action for each question, so that the button for viewing the list has something to show
    // even to a reader.
    shape.actionsPerQuestion = 1;
    TElement& element = Open(makeFixtureElement(shape));
    // The user is matched to nobody, and the loop below takes the administrator flag from
    // everyone. No person in the file then gives a right to edit. The cast is needed because ~
    // works on an int, not on the one-byte flag.
    element.currentUserIds.clear();
    for (int32_t i = 0; i < element.personnelCount; ++i)
        element.personnel.Get(i)->flags &= static_cast<uint8_t>(~kPersonFlagAdministrator);
    Run(element, 1, 1, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_FALSE(form.session().editable());
        EXPECT_TRUE(form.referenceMemo->isReadOnly());
        EXPECT_TRUE(form.QuesNotesMemo->isReadOnly());
        // Being read-only is also shown by the colour: the field's base is grey and not the usual
        // background.
        EXPECT_EQ(form.referenceMemo->palette().color(QPalette::Base),
                  platform::colorFromStored(0xD8D8D8));
        EXPECT_FALSE(form.cbxResponse->isEnabled());
        EXPECT_FALSE(form.edtWeight->isEnabled());
        EXPECT_FALSE(form.cbxPerformer->isEnabled());
        EXPECT_FALSE(form.AttachBtn->isEnabled());
        EXPECT_FALSE(form.btnActionCompleted->isEnabled());
        // The question has an action: its list can still be viewed.
        EXPECT_TRUE(form.btnViewEditActions->isEnabled());
    });
    EXPECT_FALSE(stayedOpen);
}

// Three modal loops are nested here: the window, the action list and the action editor. Each key
// that opens a dialog returns only after that dialog has closed, so the steps for it are queued
// before the key is sent.
TEST_F(AnswerFormTest, FSevenOpensTheQuestionsActionListWhereInsAddsAnAction) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    // templateQuestion counts from 0 while Run counts from 1, so both name the same question here.
    TQuestion* question = templateQuestion(element.riskTypes[0], *first, 0);
    ASSERT_NE(question, nullptr);
    const int32_t before = question->actions.count;
    bool listShown = false;
    bool editorShown = false;
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_TRUE(form.btnViewEditActions->isEnabled());
        EXPECT_TRUE(form.lblF7->isEnabled());
        QTimer::singleShot(0, &form, [&] {
            // If something other than the list is on top, the steps end here and listShown stays
            // false, which the check after the run reports.
            auto* list = qobject_cast<TActionForm*>(QApplication::activeModalWidget());
            if (list == nullptr) return;
            listShown = true;
            QTimer::singleShot(0, list, [&] {
                auto* editor = qobject_cast<TEditActionForm*>(QApplication::activeModalWidget());
                if (editor == nullptr) return;
                editorShown = true;
                EXPECT_EQ(editor->windowTitle(), QStringLiteral("New Action Item"));
                editor->ActionEdit->setPlainText(QStringLiteral("Call the depot manager"));
                Key(*editor, Qt::Key_F10);
                if (editor->isVisible()) editor->reject();
            });
            // Opens the editor and comes back after its F10. The new row can therefore be counted
            // in the very next line.
            Key(*list, Qt::Key_Insert);
            EXPECT_EQ(list->session().rowCount(), before + 1);
            Key(*list, Qt::Key_F10);
            if (list->isVisible()) list->reject();
        });
        Key(form, Qt::Key_F7);
        EXPECT_TRUE(form.isVisible());
    });
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(editorShown);
    ASSERT_EQ(question->actions.count, before + 1);
    bool found = false;
    // Looks through all actions, so the test does not depend on the place where a new one is
    // inserted.
    for (int32_t i = 0; i < question->actions.count; ++i)
        found = found ||
                question->actions.items[static_cast<size_t>(i)]->text == "Call the depot manager";
    EXPECT_TRUE(found);
}

// A next action due after the dates the field takes (from a file made elsewhere) is shown as it
// is, and a key released in the field leaves it as it was.
TEST_F(AnswerFormTest, ADueDateOutsideTheFieldsDatesIsShownAndKept) {
    TElement& element = openDemo();
    // The first question of the demonstration element that has an action.
    TTemplate* first = nullptr;
    TQuestion* question = nullptr;
    int32_t number = 0;
    // The outer loop ends as soon as a question has been found, since the break leaves only the
    // inner one. An item that is not a template is passed over.
    for (int32_t t = 0; question == nullptr && t < element.riskTypes[0].itemCount; ++t) {
        TTemplate* item = asTemplate(element.riskTypes[0].items.Get(t));
        for (int32_t k = 0; item != nullptr && k < item->questionCount; ++k) {
            TQuestion* candidate = templateQuestion(element.riskTypes[0], *item, k);
            if (candidate != nullptr && candidate->actions.count > 0) {
                first = item;
                question = candidate;
                // The window counts questions from 1 and k counts from 0.
                number = k + 1;
                break;
            }
        }
    }
    ASSERT_NE(question, nullptr);
    TActionItem& action = *question->actions.items[0];
    action.completed = 0;
    const int32_t due = kDateFieldMaxDay + 400;
    action.dueDate = due;
    // Completing the other actions leaves this one as the only candidate for the next due date.
    for (int32_t i = 1; i < question->actions.count; ++i)
        question->actions.items[static_cast<size_t>(i)]->completed = TodayJulian();
    // The stored next due date does not follow when actions are changed directly, so it is worked
    // out again before the window reads it.
    FindNextDueAction(question->actions);
    ASSERT_EQ(question->actions.nextDueDate, due);
    Run(element, first->catIndex, first->idnum, number, false, [&](TfrmAnswerQues& form) {
        EXPECT_EQ(form.dtpDueDate->Udate(), due);
        form.dtpDueDate->setFocus();
        // A release without a press, as happens when Tab is pressed in one field and let go in the
        // next. The handler must not take the field's value, limited to its range, as an edit.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(form.dtpDueDate, &release);
    });
    EXPECT_EQ(action.dueDate, due);
}

TEST_F(AnswerFormTest, AClassifiedElementShowsTheClassificationField) {
    classifiedProcessing = true;
    TElementShape shape;
    shape.classified = true;
    TElement& element = Open(makeFixtureElement(shape));
    ASSERT_NE(element.flags & kElementFlagClassified, 0);
    Run(element, 1, 1, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_TRUE(form.pnlClassified->isVisible());
        // More than one entry means that the definitions of the element were loaded behind
        // "(Unknown)".
        ASSERT_GT(form.cbxClassified->count(), 1);
        EXPECT_EQ(form.cbxClassified->itemText(0), QStringLiteral("(Unknown)"));
        EXPECT_TRUE(form.pnlClassifiedTop->isVisible());
    });

    // The second run reuses the window that has just shown a classified element. The
    // classification panel must disappear again and the banner must change its text; nothing may
    // be left over from the first.
    TElementShape plain;
    plain.classified = false;
    TElement& other = Open(makeFixtureElement(plain));
    Run(other, 1, 1, 1, false, [&](TfrmAnswerQues& form) {
        EXPECT_FALSE(form.pnlClassified->isVisible());
        EXPECT_EQ(form.pnlClassifiedTop->caption(), "UNCLASSIFIED");
    });
}

TEST_F(AnswerFormTest, KeyboardHelpHintsAndTheEscapeNote) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    std::string helpText;
    // The hook is global and writes into a local string, so it has to be removed before the test
    // ends, as is done below.
    setKeyboardHelpHook([&](std::string_view text) { helpText = std::string(text); });
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        Key(form, Qt::Key_F1, Qt::ControlModifier);
        EXPECT_EQ(helpText, TfrmAnswerQues::keyboardHelpText());

        // A double click on the button panel hides the key hints, another shows them again.
        EXPECT_FALSE(form.lblF10->isHidden());
        // The event object is used twice, once to hide the hints and once to show them. isHidden()
        // is asked because it reports the label's own state and not that of its parents.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.pnlButtons, &dbl);
        EXPECT_TRUE(form.lblF10->isHidden());
        EXPECT_TRUE(form.lblPgDn->isHidden());
        QApplication::sendEvent(form.pnlButtons, &dbl);
        EXPECT_FALSE(form.lblF10->isHidden());

        // The [X] button shows its note: Cancel keeps the window open.
        warnings.queueAnswer(platform::idCancel);
        // The note is answered from the queue while close() is running. With Cancel the close is
        // turned down, so the same window can go on to the Escape checks.
        form.close();
        EXPECT_TRUE(form.isVisible());
        ASSERT_FALSE(warnings.calls().empty());
        EXPECT_NE(warnings.calls().back().text.find("[X] button"), std::string::npos);

        // Escape shows its note (Cancel keeps the window open).
        warnings.queueAnswer(platform::idCancel);
        Key(form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        warnings.queueAnswer(platform::idOk);
        Key(form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        // Escape has a result value of its own. It also ends the window here, so Run has nothing
        // left to close.
        EXPECT_EQ(form.result(), 27);
    });
    setKeyboardHelpHook({});
    EXPECT_FALSE(stayedOpen);
}

TEST_F(AnswerFormTest, AltAndTheRoleLetterShowsTheRoleHolder) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    // Without an approver there would be no person to show, and the test would prove nothing. The
    // caption is checked next because the letter comes from it: the "&" stands before the v.
    ASSERT_NE(first->approve, 0u);
    ASSERT_EQ(Approve, "Appro&ver"); // Alt+V, which "&Veltrum" also carries
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        QString shown;
        // Queued first, because the key blocks while the person is shown. The form itself is modal
        // too, so the test for another widget keeps the timer from closing the form.
        QTimer::singleShot(0, &form, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &form) {
                shown = modal->windowTitle();
                modal->close();
            }
        });
        // A look-up would report itself with a message, so an unchanged count shows that the key
        // went to the role and not to the button with the same letter.
        const size_t messages = ui.calls().size();
        Key(form, Qt::Key_V, Qt::AltModifier, {}, form.cbxResponse);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(ui.calls().size(), messages); // no look-up was started
        EXPECT_TRUE(form.isVisible());
    });
}

// Each Alt letter of the window belongs to one control: the look-up buttons give way to the
// captions of the fields and the roles' letters (Alt+N stays with "Next Action", Alt+V with
// the approver).
TEST_F(AnswerFormTest, EveryAltLetterOfTheWindowBelongsToOneControl) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    Run(element, first->catIndex, first->idnum, 1, false, [&](TfrmAnswerQues& form) {
        // Collects the controls that claim each letter, by object name, so that a clash is
        // reported with the names of all its owners.
        std::map<int, QStringList> owners;
        const auto own = [&](const QWidget* control, const QString& text) {
            // mnemonic() gives an Alt sequence for the letter after "&" and an empty one when the
            // text has none. key() then drops the modifier, leaving the letter as the map's key.
            const QKeySequence letter = QKeySequence::mnemonic(text);
            if (!letter.isEmpty()) owners[letter[0].key()] << control->objectName();
        };
        // A label without a buddy is left out: its letter has no control to go to and so cannot
        // clash.
        for (const QLabel* label : form.findChildren<QLabel*>())
            if (label->buddy() != nullptr) own(label, label->text());
        for (const QAbstractButton* button : form.findChildren<QAbstractButton*>())
            own(button, button->text());
        for (const auto& [key, names] : owners)
            EXPECT_EQ(names.size(), 1) << QKeySequence(key).toString().toStdString() << ": "
                                       << names.join(u' ').toStdString();
        // A letter that nobody owns gives an empty list here, so the check also fails if the
        // caption has lost its letter.
        EXPECT_EQ(owners[Qt::Key_N].join(u' ').toStdString(), "lblNextAction");
        // The "&" is removed from a copy before comparing, since its place in the text is not
        // fixed by the test. The next checks only require that each button still has some letter.
        EXPECT_EQ(form.VQbtn->text().remove(u'&'), QStringLiteral("Veltrum"));
        EXPECT_EQ(form.NDbtn->text().remove(u'&'), QStringLiteral("NRX Database"));
        EXPECT_FALSE(QKeySequence::mnemonic(form.VQbtn->text()).isEmpty());
        EXPECT_FALSE(QKeySequence::mnemonic(form.NDbtn->text()).isEmpty());
    });
    EXPECT_TRUE(ranSteps);
}

// Negative polarity exchanges the captions of the first two entries, while the entries keep their
// places. An index therefore goes on standing for the same stored answer.
TEST_F(AnswerFormTest, TheResponseComboSwapsYesAndNoForNegativePolarity) {
    TResponseCombo combo;
    EXPECT_EQ(combo.itemCaption(0), QStringLiteral("YES"));
    EXPECT_EQ(combo.itemCaption(4), QStringLiteral("NOT APPLICABLE"));
    combo.setNegativePolarity(true);
    EXPECT_EQ(combo.itemCaption(0), QStringLiteral("NO"));
    EXPECT_EQ(combo.itemCaption(1), QStringLiteral("YES"));
    // The height comes from the combo's own way of drawing its rows, and it is there even though
    // the list has never been opened.
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 23);
    EXPECT_FALSE(answerPicture(true).isNull());
}

} // namespace
