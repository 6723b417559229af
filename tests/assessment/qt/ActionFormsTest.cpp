// The Edit Action Item dialog and the List of Actions on the offscreen platform, driven by the
// keys a user presses: PgDn and Escape in the editor, Del and F6 in the list, and a read-only
// list.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

#include "assessment/qt/ActionListForm.h"
#include "assessment/qt/EditActionForm.h"
#include "controls/DateField.h"
#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/ElementFixtures.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

using namespace korva;

namespace {

// Opens the action windows on the first item of the second risk type, which has two open actions.
// Scripted user interfaces answer and record the messages, so no test waits for a person.
class ActionFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous interface is kept because the pointer is global while ui lives only as long
        // as this fixture. TearDown has to put it back before ui is destroyed.
        previousUi_ = platform::setUi(&ui);
        previousWarnings_ = setOptionalWarningUi(&warnings);
        TElementShape shape = demoElementShape();
        shape.classified = false;
        element_ = makeFixtureElement(shape);
        risk_ = asProdRisk(element_->riskTypes[1].items[0].get());
        ASSERT_NE(risk_, nullptr);
        // The tests rely on exactly two actions: positions such as "(2 of 2)" and the count after
        // a deletion are worked out from this number. The loop below then makes both of them open,
        // whatever the demonstration data says.
        ASSERT_EQ(risk_->actions.count, 2);
        for (int32_t i = 0; i < risk_->actions.count; ++i)
            risk_->actions.items[static_cast<size_t>(i)]->completed = 0;
    }
    void TearDown() override {
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarnings_);
    }

    // Sends a press and a release to the focused control. sendEvent delivers at once, so the
    // effects can be checked as soon as this returns, and events on the stack are enough.
    static void Key(QWidget& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        // The focus may be nowhere or in another window. The key then goes to the window itself,
        // so that it is not lost or delivered to the wrong dialog.
        if (!target || target->window() != &window) target = &window;
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &release);
    }

    // Types `text` into the field with the focus, one key a character.
    static void Type(const QString& text) {
        // The focus is looked up again for each character, since a key can move it.
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            // Letters have one key code for both cases: 'u' and 'U' give Key_A + 20. For digits
            // and "/" the Qt key code equals the character code.
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }

    platform::ScriptedUi ui;
    ScriptedOptionalWarningUi warnings;
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::unique_ptr<TElement> element_;
    // Points into element_, which owns the risk; it must not be deleted or used after element_ is
    // gone.
    TProdRisk* risk_ = nullptr;
};

TEST_F(ActionFormsTest, EditorPageDownShowsTheNextItemAndEscapeTakesEverythingBack) {
    // Copies, not references: the editor writes into the actions while it is open, and these texts
    // are needed afterwards to see that they came back.
    const std::string firstTitle = risk_->actions.items[0]->text;
    const std::string secondTitle = risk_->actions.items[1]->text;
    TEditActionForm form(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    form.start(0);
    // The timer is set before exec() and fires inside its event loop, once the dialog is shown.
    // Capturing locals by reference is fine because exec() returns before they go out of scope.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.lblPosition->text(), QStringLiteral("Action Item: (1 of 2)"));
        EXPECT_TRUE(form.pnlRatings->isVisible());
        form.ActionEdit->setPlainText(QStringLiteral("Renamed first"));
        // Moving on stores the fields in the action that is being left, which is why the new title
        // is already in the record before the dialog has been accepted.
        Key(form, Qt::Key_PageDown);
        EXPECT_EQ(form.lblPosition->text(), QStringLiteral("Action Item: (2 of 2)"));
        EXPECT_EQ(platform::toCp1252(form.ActionEdit->toPlainText()), secondTitle);
        EXPECT_EQ(risk_->actions.items[0]->text, "Renamed first");
        Key(form, Qt::Key_PageDown); // a new item at the end
        EXPECT_EQ(form.windowTitle(), QStringLiteral("New Action Item"));
        EXPECT_EQ(form.lblPosition->text(), QStringLiteral("Action Item: (3 of 3)"));
        Key(form, Qt::Key_Escape);
        // Ends the dialog should Escape have left it open. Without this, exec() would not return
        // and the whole run would hang.
        if (form.isVisible()) form.reject();
    });
    const bool accepted = form.exec() == QDialog::Accepted;
    EXPECT_FALSE(accepted);
    // Closing the dialog does not by itself restore the actions; cancel() does. It undoes the
    // rename made on the first page and removes the third item that PgDn had added, and finish()
    // then reports that nothing is kept.
    form.session().cancel();
    EXPECT_FALSE(form.session().finish());
    ASSERT_EQ(risk_->actions.count, 2);
    EXPECT_EQ(risk_->actions.items[0]->text, firstTitle);
    EXPECT_EQ(risk_->actions.items[1]->text, secondTitle);
}

// The editor's fields through the keys: Ctrl+A in the title and in the notes selects the whole
// text, so typing replaces it; a due date typed after 2099 is refused with a message and Ok
// keeps the date the action had; each rating list has its "F4" hint, which follows it.
TEST_F(ActionFormsTest, EditorSelectsAllWithCtrlAAndRefusesDatesAfter2099) {
    TActionItem& action = *risk_->actions.items[0];
    const int32_t due = action.dueDate;
    TEditActionForm form(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    form.start(0);
    QTimer::singleShot(0, &form, [&] {
        form.activateWindow();
        // Activation arrives through the event loop, so events are processed until the window is
        // active. The limit of 100 rounds keeps the test from looping for ever where activation
        // does not come.
        for (int i = 0; i < 100 && !form.isActiveWindow(); ++i) QApplication::processEvents();
        for (TCustomSpellCheckEdit* field : {form.ActionEdit, form.mmoActionDesc}) {
            field->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), field);
            // Without the selection the typed word would be inserted into the existing text, and
            // the comparison with "Survey" would fail.
            Key(form, Qt::Key_A, Qt::ControlModifier);
            Type(QStringLiteral("Survey"));
            EXPECT_EQ(field->toPlainText(), QStringLiteral("Survey"));
        }

        form.dtpDue->setFocus();
        Key(form, Qt::Key_A, Qt::ControlModifier);
        Type(QStringLiteral("12/28/2150"));
        // Tab is what makes the field check the typed date. The refusal shows in two ways: the
        // focus stays in the field, and Udate() still gives the action's own date.
        Key(form, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form.dtpDue);
        EXPECT_TRUE(form.dtpDue->lastRefusal().contains(QStringLiteral("outside")));
        EXPECT_EQ(form.dtpDue->Udate(), due);
        for (TASDateTimePickerEx* picker :
             {form.dtpBegin, form.dtpDue, form.dtpStarted, form.dtpCompleted}) {
            EXPECT_GE(picker->MinDay(), kDateFieldMinDay) << picker->objectName().toStdString();
            EXPECT_LE(picker->MaxDay(), kDateFieldMaxDay) << picker->objectName().toStdString();
        }

        // The likelihood term's Alt letter belongs to its list, not shown as an "&".
        const auto* likelihood = form.findChild<QLabel*>(QStringLiteral("lblLikelihood"));
        ASSERT_NE(likelihood, nullptr);
        EXPECT_EQ(likelihood->buddy(), form.cbxLikelihood);
        EXPECT_EQ(form.lblLikelihoodF4->text(), QStringLiteral("F4"));
        EXPECT_TRUE(form.lblLikelihoodF4->isVisible());
        for (QLabel* hint : form.lblImpactF4) {
            EXPECT_EQ(hint->text(), QStringLiteral("F4"));
            EXPECT_TRUE(hint->isEnabled());
        }
        form.OkBtn->click();
        if (form.isVisible()) form.reject();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    // finish() has to follow exec(): it returns true after Ok, and the actions then hold the
    // edited texts.
    EXPECT_TRUE(form.session().finish());
    EXPECT_EQ(action.text, "Survey");
    EXPECT_EQ(action.description, "Survey");
    EXPECT_EQ(action.dueDate, due);
}

// Dates an action holds outside the dates the fields take (from a file made elsewhere) are
// shown as they are and kept when another field is edited.
TEST_F(ActionFormsTest, EditorKeepsStoredDatesOutsideTheFieldsRange) {
    TActionItem& action = *risk_->actions.items[0];
    // 400 days beyond either end of the range the fields accept. Were the pickers to clamp what
    // they show, Ok would write the clamped dates back.
    const int32_t due = kDateFieldMaxDay + 400;
    const int32_t begin = kDateFieldMinDay - 400;
    action.dueDate = due;
    action.beginDate = begin;
    TEditActionForm form(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    form.start(0);
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.dtpDue->Udate(), due);
        EXPECT_EQ(form.dtpBegin->Udate(), begin);
        form.ActionEdit->setPlainText(QStringLiteral("Renamed"));
        form.OkBtn->click();
        if (form.isVisible()) form.reject();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(form.session().finish());
    EXPECT_EQ(action.text, "Renamed");
    EXPECT_EQ(action.dueDate, due);
    EXPECT_EQ(action.beginDate, begin);
}

// A read-only editor greys the rating lists and their hints alike.
TEST_F(ActionFormsTest, ReadOnlyEditorGreysTheRatingHints) {
    // The fourth argument decides whether the editor may change anything. The dialog is not shown
    // here: isEnabled() gives the right answer without that, whereas isVisible() would be false
    // throughout.
    TEditActionForm form(*element_, ActionOwnerKind::ProdRisk, risk_->actions, false, *risk_);
    form.start(0);
    EXPECT_FALSE(form.cbxLikelihood->isEnabled());
    EXPECT_FALSE(form.lblLikelihoodF4->isEnabled());
    for (QLabel* hint : form.lblImpactF4) EXPECT_FALSE(hint->isEnabled());
}

TEST_F(ActionFormsTest, ListDeletesWithDelAndCompletesWithFSix) {
    TActionForm form(*element_, *risk_, risk_->actions, true);
    ASSERT_TRUE(form.start());
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.session().selected(), 0);
        EXPECT_TRUE(form.btnComplete->isEnabled());
        EXPECT_FALSE(form.btnIncomplete->isEnabled());
        form.vlbActions->setFocus();
        // F6 completes the selected action and moves the selection on, from row 0 to row 1. The
        // deletion below therefore concerns the second action.
        Key(form, Qt::Key_F6);
        EXPECT_NE(risk_->actions.items[0]->completed, 0);
        EXPECT_EQ(form.session().selected(), 1);
        // The answer has to be waiting before the key is sent, because the question is asked while
        // Del is still being handled.
        ui.queueAnswer(platform::idOk);
        Key(form, Qt::Key_Delete);
        EXPECT_EQ(risk_->actions.count, 1);
        Key(form, Qt::Key_F10);
        if (form.isVisible()) form.reject();
    });
    form.exec();
    EXPECT_TRUE(form.session().changed());
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text, "Do you really want to delete this action?");
}

// The buttons being grey is not enough, since the keys reach the list without them. No answer is
// queued for Del: had the key got through, its question would be found in ui.calls().
TEST_F(ActionFormsTest, ReadOnlyListOffersViewAndIgnoresItsCommandKeys) {
    TActionForm form(*element_, *risk_, risk_->actions, false);
    ASSERT_TRUE(form.start());
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.btnEdit->text(), QStringLiteral("&View"));
        EXPECT_TRUE(form.btnEdit->isEnabled());
        EXPECT_FALSE(form.btnNew->isEnabled());
        EXPECT_FALSE(form.btnDelete->isEnabled());
        form.vlbActions->setFocus();
        Key(form, Qt::Key_Insert);
        Key(form, Qt::Key_Delete);
        Key(form, Qt::Key_F6);
        // F10 still has to work in a read-only list, since it closes the window.
        Key(form, Qt::Key_F10);
        if (form.isVisible()) form.reject();
    });
    form.exec();
    EXPECT_FALSE(form.session().changed());
    EXPECT_EQ(risk_->actions.count, 2);
    EXPECT_TRUE(ui.calls().empty());
}

} // namespace
