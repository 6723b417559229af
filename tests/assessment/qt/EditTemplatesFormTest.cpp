// The Edit Process Risks window on the offscreen platform: opened modally on a template of the
// demonstration element or of a fixture element, driven from inside its modal loop by keys,
// combo changes and mouse clicks, and closed with F10.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assessment/qt/EditTemplatesForm.h"
#include "controls/OptWarning.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/ElementFixtures.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

using namespace korva;

namespace {

// Tests open a demonstration or fixture element with its primary filter bits all set, and Run
// drives the window from a timer inside its modal loop. Form supplies a host whose callbacks
// record locks, refreshes and requests for the answer window instead of acting on real windows.
// What the steps changed is then compared with the element, its log and those records. The index
// hook is shared global state: a test may install its own before Run, and the window puts its
// handler in front while it shows.
class EditTemplatesFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui);
        previousWarnings_ = setOptionalWarningUi(&warnings);
        OptionalWarningHook = ShowOptionalWarning;
    }
    void TearDown() override {
        // The window is destroyed while the scripted services and the test's index hook are still
        // in place.
        form_.reset();
        // A test's hook captures that test's locals by reference, so it must not survive into the
        // next test.
        UpdateIndexHook = nullptr;
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarnings_);
        OptionalWarningHook = nullptr;
    }

    // The element becomes one of the open elements, every item and question passing the
    // primary filter.
    TElement& Open(std::unique_ptr<TElement> element) {
        TElement& opened = *appendOpenElement(element);
        passEverything(opened);
        return opened;
    }
    // One bit stands for one item or question, so filling the bytes with 0xFF lets all of them
    // through. Only the primary filter is touched.
    static void passEverything(TElement& element) {
        for (TRiskType& group : element.riskTypes) {
            group.filterBits[fmPrimary].fill(0xFF);
            group.questionFilterBits[fmPrimary].fill(0xFF);
        }
    }
    TElement& openDemo() { return Open(makeDemoProgrammeElement(TodayJulian())); }

    TfrmEditTemplates& Form() {
        if (!form_) {
            TemplateEditorHost host;
            host.elements = OpenElements(gElements.data(), gElementCount);
            host.lockMainWindow = [this](bool locked) { lockCalls.push_back(locked); };
            host.refreshDisplay = [this](bool recompute) { refreshes.push_back(recompute); };
            // Answers false at once, so no filter dialog can block the modal loop.
            host.showFilterDialog = [] { return false; };
            host.answerQuestions = [this](TElement& element, int32_t category, int32_t templateNo,
                                          int32_t question, bool restrict) {
                // The arguments are kept in the order category, template, question, restriction,
                // with the flag stored as 1 or 0.
                answered.push_back({category, templateNo, question, restrict ? 1 : 0});
                // The answer window refreshes the main window when it closes: every item and
                // question passes again.
                passEverything(element);
                return true;
            };
            form_ = std::make_unique<TfrmEditTemplates>(std::move(host));
        }
        return *form_;
    }

    bool Run(TElement& element, int32_t category, int32_t templateNo,
             const std::function<void(TfrmEditTemplates&)>& steps) {
        TfrmEditTemplates& form = Form();
        ranSteps = false;
        // The form as context object ties the pending call to it: if EditTemplate returns without
        // a modal loop, the call is dropped when the form is destroyed.
        QTimer::singleShot(0, &form, [&] {
            ranSteps = true;
            steps(form);
            if (form.isVisible()) Key(form, Qt::Key_F10);
            if (form.isVisible()) {
                // Reaching this means F10 did not close the window. The base class's done then
                // ends the loop, past any override.
                stayedOpen = true;
                form.QDialog::done(0);
            }
        });
        return form.EditTemplate(element, category, templateNo);
    }

    static void Key(QWidget& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    QWidget* control = nullptr) {
        QWidget* target = control ? control : QApplication::focusWidget();
        // An explicit control is checked as well: one that lies in another window is replaced by
        // the window itself.
        if (!target || target->window() != &window) target = &window;
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &release);
    }

    // Plays the four events of a real double click on the middle of a row: press, release, double
    // click, release. They go to the viewport, because that is the widget of a list that receives
    // the mouse and whose coordinates visualItemRect uses.
    static void doubleClickRow(QListWidget* list, int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QWidget* viewport = list->viewport();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The last button argument is the set still held down, which is empty for a release.
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }

    platform::ScriptedUi ui;
    ScriptedOptionalWarningUi warnings;
    std::vector<bool> lockCalls;
    std::vector<bool> refreshes;
    // One entry for each time the answer window was asked for.
    std::vector<std::array<int32_t, 4>> answered;
    bool ranSteps = false;
    bool stayedOpen = false;

private:
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::unique_ptr<TfrmEditTemplates> form_;
};

TEST_F(EditTemplatesFormTest, DemoTemplateEditedThenPgDnStoresAndLogsIt) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    TTemplate* second = asTemplate(element.riskTypes[0].items.Get(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int32_t logBefore = element.logCount;
    const uint8_t before = first->perfImpact;
    // Picks a rating that differs from the stored one, so the combo really changes: 1 becomes 2,
    // anything else becomes 1.
    const int32_t wanted = before == 1 ? 2 : 1;
    std::vector<int32_t> hookCalls;
    // Installed before Run so that the window finds it and chains to it. Only the item index is
    // recorded.
    UpdateIndexHook = [&](int32_t, int32_t itemIndex, int32_t) { hookCalls.push_back(itemIndex); };
    Run(element, first->catIndex, first->idnum, [&](TfrmEditTemplates& form) {
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Edit ")));
        EXPECT_TRUE(form.windowTitle().contains(QString::fromLatin1(kDemoProgrammeName)));
        EXPECT_EQ(form.session().item(), first);
        EXPECT_TRUE(form.templateLbl->text().contains(QString::fromLatin1("A-01")));
        EXPECT_EQ(form.cbxPerfImpact->count(), 7);
        // Ratings and rows are not the same numbers; impactComboIndex translates between them.
        EXPECT_EQ(form.cbxPerfImpact->currentIndex(), impactComboIndex(before));
        EXPECT_EQ(form.vlbQuesList->count(), first->questionCount);
        // The window's own handler holds the hook while it shows: it selects the question's
        // row and passes the call on to the handler before it.
        UpdateIndexHook(0, 1, first->firstQuestion + 1);
        // The row is the question's distance from the template's first question: firstQuestion + 1
        // gives row 1, the second one.
        EXPECT_EQ(form.vlbQuesList->currentRow(), 1);
        EXPECT_EQ(hookCalls.back(), 1);

        form.cbxPerfImpact->setCurrentIndex(impactComboIndex(wanted));
        // The rating is written to the template as soon as the combo changes; the change mark
        // stays set until the template is stored.
        EXPECT_EQ(first->perfImpact, wanted);
        EXPECT_TRUE(form.session().cycle().changed());
        Key(form, Qt::Key_PageDown);
        EXPECT_EQ(form.session().item(), second);
        EXPECT_TRUE(form.templateLbl->text().contains(QString::fromLatin1("A-02")));
        // PgDn stored the first template and loaded the second, which starts without changes.
        EXPECT_FALSE(form.session().cycle().changed());
        // Enter moves on to the next rating.
        form.cbxPerfImpact->setFocus();
        Key(form, Qt::Key_Return, Qt::NoModifier, form.cbxPerfImpact);
        // The window's own focus widget is asked, which also answers when the window is not
        // active.
        EXPECT_EQ(form.focusWidget(), form.cbxSafeImpact);
        // "U" in an impact combo selects "(unk)".
        Key(form, Qt::Key_U, Qt::NoModifier, form.cbxSafeImpact);
        EXPECT_EQ(form.cbxSafeImpact->currentIndex(), 0);
        // Row 0 is stored as rating 0.
        EXPECT_EQ(second->safeImpact, 0);
    });
    EXPECT_TRUE(ranSteps);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(first->perfImpact, wanted);
    EXPECT_GT(element.logCount, logBefore);
    // Storing the template also marks the element as modified and dates the template today.
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(first->lastUpdate, TodayJulian());
    // Each load told the grid which template shows; the hook is the grid's again.
    ASSERT_GE(hookCalls.size(), 2u);
    // The last template loaded was the second one.
    EXPECT_EQ(hookCalls.back(), 2);
    ASSERT_TRUE(UpdateIndexHook);
    UpdateIndexHook(0, 5, 0);
    // After closing, the call reaches the test's handler directly, so the window has taken its own
    // out of the chain.
    EXPECT_EQ(hookCalls.back(), 5);
    ASSERT_EQ(lockCalls.size(), 2u);
    EXPECT_TRUE(lockCalls[0]);
    EXPECT_FALSE(lockCalls[1]);
    ASSERT_FALSE(refreshes.empty());
    // The last refresh asks for a recomputation, as a rating has changed.
    EXPECT_TRUE(refreshes.back());
}

TEST_F(EditTemplatesFormTest, QuestionDoubleClickSavesAndOpensTheAnswerWindowOnIt) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    // Row 1 is clicked below, so the template needs a second question.
    ASSERT_GE(first->questionCount, 2);
    Run(element, first->catIndex, first->idnum, [&](TfrmEditTemplates& form) {
        // Chooses 3 when the rating is 2 and 2 otherwise, so there is an unsaved change for the
        // double click to store.
        form.cbxCostImpact->setCurrentIndex(impactComboIndex(first->costImpact == 2 ? 3 : 2));
        // Counted after the rating change, so any growth comes from the save on the double click.
        const int32_t logBefore = element.logCount;
        doubleClickRow(form.vlbQuesList, 1);
        // Lets work that the double click may have queued run before the checks.
        QCoreApplication::processEvents();
        // Saved before the answer window opened.
        EXPECT_GT(element.logCount, logBefore);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0][0], first->catIndex);
        EXPECT_EQ(answered[0][1], first->idnum);
        // Rows count from zero and questions from one, so row 1 is passed as question 2.
        EXPECT_EQ(answered[0][2], 2);
        EXPECT_EQ(answered[0][3], 1); // restricted to the template
        // Reloaded, keeping the list's row.
        EXPECT_EQ(form.vlbQuesList->currentRow(), 1);
        // The reload leaves nothing unsaved.
        EXPECT_FALSE(form.session().cycle().changed());
        // Enter on the selected row does the same.
        form.vlbQuesList->setFocus();
        Key(form, Qt::Key_Return, Qt::NoModifier, form.vlbQuesList);
        EXPECT_EQ(answered.size(), 2u);
    });
}

TEST_F(EditTemplatesFormTest, ElementWithoutProcessRisksShowsNothing) {
    TElementShape shape;
    // No process risks, but two items in each of the other groups, so only the group being opened
    // is empty.
    shape.items = {0, 2, 2};
    shape.questionsPerTemplate = 0;
    shape.classified = false;
    TElement& element = Open(makeFixtureElement(shape));
    EXPECT_FALSE(Run(element, 1, 1, [](TfrmEditTemplates&) {}));
    // No modal loop started, so the timer had no chance to run the steps.
    EXPECT_FALSE(ranSteps);
    // The empty group is noticed before the main window is locked, so nothing needs unlocking.
    EXPECT_TRUE(lockCalls.empty());
}

TEST_F(EditTemplatesFormTest, ExtractOfAnOutsiderIsReadOnly) {
    TElementShape shape;
    shape.fileType = kFileTypeExtract;
    shape.classified = false;
    TElement& element = Open(makeFixtureElement(shape));
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    ASSERT_NE(first, nullptr);
    // With no one assigned to the three roles, and a current user of id 99, the user has no part
    // in the item that could permit editing.
    first->initialize = first->monitor = first->approve = 0;
    element.currentUserIds = {99};
    Run(element, first->catIndex, first->idnum, [&](TfrmEditTemplates& form) {
        EXPECT_FALSE(form.cbxPerfImpact->isEnabled());
        // The notes are made read-only rather than disabled and take the read-only field colour;
        // the combos are disabled.
        EXPECT_TRUE(form.notesMemo->isReadOnly());
        EXPECT_EQ(form.notesMemo->palette().color(QPalette::Base),
                  platform::colorFromStored(kReadOnlyFieldColor));
        EXPECT_FALSE(form.initialCBX->isEnabled());
        EXPECT_FALSE(form.btnAdminMsg->isVisible());
        EXPECT_FALSE(form.pnlBeginActivityDate->isVisible());
        // The question list stays enabled although the ratings cannot be changed.
        EXPECT_TRUE(form.vlbQuesList->isEnabled());
    });
}

TEST_F(EditTemplatesFormTest, DoubleClickOnTheButtonPanelTogglesKeyHints) {
    TElement& element = openDemo();
    TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
    Run(element, first->catIndex, first->idnum, [&](TfrmEditTemplates& form) {
        EXPECT_TRUE(form.lblF10->isVisible());
        // The panel gets the double click alone, at a point near its corner, without the press
        // that would come before it.
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.pnlButtons, &click);
        EXPECT_FALSE(form.lblF10->isVisible());
        EXPECT_FALSE(form.lblPgDn->isVisible());
        // The second double click brings the hints back, so it is a toggle and not a one-way
        // switch.
        QApplication::sendEvent(form.pnlButtons, &click);
        EXPECT_TRUE(form.lblF10->isVisible());
    });
}

} // namespace
