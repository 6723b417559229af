// The performer box of the New Product Risk dialog, shown and driven through its keys: a new
// name is offered for the personnel list once by every way of leaving the box, F5 and Alt+/
// open the pick list, and the dialog opens with the caret in its name.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include "controls/OptWarning.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/TreeElement.h"
#include "model/Element.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "setup/qt/PersonRecordForm.h"
#include "setup/qt/PersonnelForm.h"
#include "shell/qt/QuickAddDialogs.h"
#include "support/AcceptedRecordBoxes.h"
#include "support/ModalDialogs.h"

using namespace korva;

namespace {

// The release goes to whichever widget has the focus after the press, because a key such as Tab
// may have moved it. If the press leaves no focused widget, as closing a dialog can, the release
// goes to the first target, which must therefore still be alive. A failed assertion ends only this
// helper, not the test that called it.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (QWidget* now = QApplication::focusWidget()) target = now;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// Qt reports a focus widget only while a window of the application is active, so events are
// processed until this one is, for at most 200 passes. Running out of passes is not reported here.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    for (int i = 0; i < 200 && !window.isActiveWindow(); ++i) QApplication::processEvents();
}

class NewProdRiskDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        element_ = &addTreeElement("Quay", {TreeGroup{}, TreeGroup{{0, 1}}, TreeGroup{}});
    }
    void TearDown() override {
        // ui_ and box_ are members of the fixture, so the earlier handlers are put back before
        // those two are destroyed.
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    TElement* element_ = nullptr;
};

} // namespace

TEST_F(NewProdRiskDialogTest, OpensWithTheCaretInTheName) {
    TfrmNewProdRisk dialog(*element_, 1, 1);
    ShowActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.edtName);
    Key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("Q"));
    EXPECT_EQ(dialog.edtName->toPlainText(), QStringLiteral("Q"));
}

TEST_F(NewProdRiskDialogTest, ATypedPerformerIsOfferedOnceByEveryWayOfLeavingTheBox) {
    enum class Leave { Tab, ShiftTab, Click, F10 };
    for (const Leave leave : {Leave::Tab, Leave::ShiftTab, Leave::Click, Leave::F10}) {
        SCOPED_TRACE(static_cast<int>(leave));
        // A new element for each pass keeps the name unknown: the person added in one pass would
        // otherwise already be listed in the next.
        TElement& element = addTreeElement("Pier", {TreeGroup{}, TreeGroup{{0, 1}}, TreeGroup{}});
        // Doubles as the index of the person to be added, since the list counts from zero: with 3
        // persons before, the new one is Get(3) and the count becomes 4.
        const int32_t persons = element.personnelCount;
        AcceptedRecordBoxes boxes;
        TfrmNewProdRisk dialog(element, 1, 1);
        ShowActive(dialog);
        dialog.edtName->setTextValue(QStringLiteral("Quay wall settlement"));
        dialog.PerformCBX->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), dialog.PerformCBX);
        dialog.PerformCBX->setEditText(QStringLiteral("Rory Quayside"));
        switch (leave) {
        case Leave::Tab:
            Key(Qt::Key_Tab);
            break;
        case Leave::ShiftTab:
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Leave::Click:
            dialog.mmoDescription->setFocus(Qt::MouseFocusReason);
            break;
        case Leave::F10:
            // F10 is expected to accept the dialog by itself, so the focus checks and the OK click
            // below are left out for it.
            Key(Qt::Key_F10);
            break;
        }
        EXPECT_EQ(boxes.shown, 1);
        ASSERT_EQ(element.personnelCount, persons + 1);
        const TPersonnel& added = *element.personnel.Get(persons);
        EXPECT_EQ(added.name, "Rory Quayside");
        if (leave != Leave::F10) {
            EXPECT_NE(QApplication::focusWidget(), dialog.PerformCBX);
            EXPECT_EQ(dialog.PerformCBX->currentText(), QStringLiteral("Rory Quayside"));
            dialog.OKBtn->click();
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Counted again once the dialog is accepted, so a second offer on OK would fail here.
        EXPECT_EQ(boxes.shown, 1);
        ASSERT_GT(dialog.position(), 0);
        // The position counts from one, so 3 means Get(2); the check above keeps 0 from becoming
        // index -1.
        const TItem* item = element.riskTypes[1].items.Get(dialog.position() - 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->perform, added.objectId);
    }
}

TEST_F(NewProdRiskDialogTest, F5AndAltSlashInThePerformerBoxOpenThePickList) {
    for (const bool altSlash : {false, true}) {
        SCOPED_TRACE(altSlash ? "Alt+/" : "F5");
        TfrmNewProdRisk dialog(*element_, 1, 1);
        ShowActive(dialog);
        dialog.PerformCBX->setFocus(Qt::TabFocusReason);
        bool picked = false;
        // Set before the key is sent, because sendEvent returns only when the press has been
        // handled, and a modal pick list would hold it there until rejected. Another kind of
        // dialog is rejected too, but leaves picked false.
        testui::whenModalShown([&](QWidget* modal) {
            picked = qobject_cast<TfrmPersonnel*>(modal) != nullptr;
            qobject_cast<QDialog*>(modal)->reject();
        });
        if (altSlash) {
            Key(Qt::Key_Slash, Qt::AltModifier, QStringLiteral("/"));
        } else {
            Key(Qt::Key_F5);
        }
        EXPECT_TRUE(picked);
        EXPECT_TRUE(dialog.isVisible());
    }
}
