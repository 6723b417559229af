// The personnel windows on the offscreen platform: the record editor's Ok rule, duplicate
// names and user ids, the list window's modes and rights, the replacement dialog taking the
// chosen person by identity, and a deletion from the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "../PeopleFixture.h"
#include "controls/qt/SpellEdit.h"
#include "setup/PersonnelList.h"
#include "setup/qt/PersonRecordForm.h"
#include "setup/qt/PersonnelForm.h"

namespace peoplefix {
namespace {

// Runs `act` on the modal window of type T as soon as it shows (exec() blocks the test).
template <class T> void WhenShown(std::function<void(T*)> act) {
    // Arm this before the call that blocks: the timer is fired by the event loop that the modal
    // window itself runs. It has no parent and frees itself only after a window of type T has
    // shown, so if none appears it keeps polling every 5 ms.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast gives null when there is no modal window or it is of another type; then nothing
        // is touched and the next tick looks again.
        auto* form = qobject_cast<T*>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            // Stopped before act runs, because act may enter another event loop and a further tick
            // would run it twice. The deletion is deferred since the timer is still emitting the
            // signal that runs this lambda.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

TEST_F(PeopleTest, RecordFormNeedsANameAndRefusesAnotherPersonsName) {
    auto element = SmallElement();
    PersonRecordSession session(*element, personAt(*element, 0), true);
    TEditPersonRecForm form(session);
    EXPECT_TRUE(form.pnlEditUserid->isVisibleTo(&form));
    // Blanks alone count as no name, so Ok greys although the field is not empty.
    form.NameEdit->setTextValue(QStringLiteral("   "));
    EXPECT_FALSE(form.OKBtn->isEnabled());
    // Differs from the second person's name only in case. Ok stays enabled because the duplicate
    // is looked for on the click, not while typing.
    form.NameEdit->setTextValue(QStringLiteral("person 2"));
    ASSERT_TRUE(form.OKBtn->isEnabled());
    form.okClick();
    EXPECT_EQ(form.result(), QDialog::Rejected); // still open
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kDuplicateNameMessage);
    // The person's own name in other case and with outer blanks is no duplicate: the record being
    // edited is left out of the comparison.
    form.NameEdit->setTextValue(QStringLiteral(" PERSON 1 "));
    form.okClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PeopleTest, RecordFormTypesUserIdsInLowerCaseAndHidesThemFromPickers) {
    auto element = SmallElement();
    PersonRecordSession session(*element, personAt(*element, 1), true);
    TEditPersonRecForm form(session);
    form.useridEdit->setFocus();
    form.useridEdit->clear();
    for (const QChar c : QStringLiteral("JDoe")) {
        // The events carry only text and no key code, and go straight to the field, so the
        // lower-casing is tested on typed input without showing the window.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form.useridEdit, &key);
    }
    EXPECT_EQ(form.useridEdit->text(), QStringLiteral("jdoe"));
    // Fails only if the button is enabled while the address is empty; a person with an address
    // passes either way.
    EXPECT_FALSE(form.btnEmail->isEnabled() && form.EmailEdit->toPlainText().isEmpty());

    // The same person with the last argument false: the user id panel is hidden.
    PersonRecordSession picker(*element, personAt(*element, 1), false);
    TEditPersonRecForm pickerForm(picker);
    EXPECT_FALSE(pickerForm.pnlEditUserid->isVisibleTo(&pickerForm));
}

TEST_F(PeopleTest, RunningTheRecordEditorAddsAPersonThroughTheDialog) {
    installPersonRecordEditor();
    auto element = SmallElement();
    // Armed first, since PersonIdByNameOrAdd does not return until the dialog closes. The name
    // looked up is already filled in when it opens.
    WhenShown<TEditPersonRecForm>([](TEditPersonRecForm* form) {
        EXPECT_EQ(form->NameEdit->toPlainText(), QStringLiteral("Typed Name"));
        form->PhoneEdit->setTextValue(QStringLiteral("555"));
        form->OKBtn->click();
    });
    bool cancelled = false;
    const uint32_t id = PersonIdByNameOrAdd(*element, "Typed Name", cancelled);
    EXPECT_FALSE(cancelled);
    // Five people before, six now, so the new one is at position 5 and its id is the one returned.
    ASSERT_EQ(element->personnelCount, 6);
    EXPECT_EQ(personAt(*element, 5).objectId, id);
    EXPECT_EQ(personAt(*element, 5).phone, "555");

    WhenShown<TEditPersonRecForm>([](TEditPersonRecForm* form) { form->CancelBtn->click(); });
    // Cancel gives id 0 with the flag set, and the list keeps its six entries.
    EXPECT_EQ(PersonIdByNameOrAdd(*element, "Never Mind", cancelled), 0u);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(element->personnelCount, 6);
}

TEST_F(PeopleTest, ListWindowModes) {
    auto element = SmallElement();
    addPerson(*element, "Spare", 0x50001);
    TfrmPersonnel edit(*element, PersonnelMode::Edit, 0, "");
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Personnel"));
    EXPECT_EQ(edit.lbxNames->count(), 6);
    EXPECT_EQ(edit.lbxNames->currentRow(), 0);
    EXPECT_FALSE(edit.cancelBtn->isVisibleTo(&edit));
    EXPECT_TRUE(edit.DeleteBTN->isEnabled());
    // The row text can carry a suffix after the name, so a person should not be looked up by
    // comparing it with the stored name.
    EXPECT_EQ(edit.lbxNames->item(5)->text(), QStringLiteral("Spare (*)"));

    TfrmPersonnel pick(*element, PersonnelMode::Pick, personAt(*element, 2).objectId, "&Monitor");
    // The ampersand of "&Monitor" is dropped from the title.
    EXPECT_EQ(pick.windowTitle(), QStringLiteral("Personnel Assignment ( Monitor )"));
    EXPECT_EQ(pick.selectedId(), personAt(*element, 2).objectId);
    EXPECT_FALSE(pick.DeleteBTN->isVisibleTo(&pick));
    EXPECT_TRUE(pick.cancelBtn->isVisibleTo(&pick));

    TfrmPersonnel view(*element, PersonnelMode::View, personAt(*element, 3).objectId, "Approve");
    EXPECT_EQ(view.windowTitle(), QStringLiteral("View Personnel Info  ( Approve )"));
    EXPECT_EQ(view.lblName->text(), QStringLiteral("Person 4"));
    EXPECT_FALSE(view.addBTN->isVisibleTo(&view));
    EXPECT_TRUE(view.btnClose->isVisibleTo(&view));

    auto empty = SmallElement();
    // Setting the count to zero is enough to make the list empty. Edit and Delete grey, yet Ok
    // still closes the window as accepted.
    empty->personnelCount = 0;
    TfrmPersonnel none(*empty, PersonnelMode::Edit, 0, "");
    EXPECT_FALSE(none.EditBTN->isEnabled());
    EXPECT_FALSE(none.DeleteBTN->isEnabled());
    none.okClick();
    EXPECT_EQ(none.result(), QDialog::Accepted);
}

TEST_F(PeopleTest, EditPersonnelIsRefusedWithoutTheRight) {
    auto element = SmallElement(kFileTypeElement, true);
    element->currentUserIds = {personAt(*element, 1).objectId};
    EditPersonnel(*element); // no window opens: the test would block otherwise
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kPersonnelRightsMessage);
    // An extract is refused as well, here without any current user being set; the second call
    // recorded is its message.
    auto extract = SmallElement(kFileTypeExtract);
    EditPersonnel(*extract);
    EXPECT_EQ(ui.calls().size(), 2u);
}

TEST_F(PeopleTest, PickingReturnsTheChoiceOrTheGivenId) {
    auto element = SmallElement();
    const uint32_t given = personAt(*element, 0).objectId;
    // Starts as true so that the false after Cancel proves the call itself resets it.
    bool listChanged = true;
    WhenShown<TfrmPersonnel>([](TfrmPersonnel* form) { form->cancelBtn->click(); });
    EXPECT_EQ(SelectAssignedPerson(*element, given, listChanged, "Monitor"), given);
    EXPECT_FALSE(listChanged);

    WhenShown<TfrmPersonnel>([](TfrmPersonnel* form) {
        form->lbxNames->setCurrentRow(3);
        form->okbtn->click();
    });
    const uint32_t chosen = SelectAssignedPerson(*element, given, listChanged, "Monitor");
    // Row 3 of the list is the person at position 3, and the id returned replaces the given one.
    EXPECT_EQ(chosen, personAt(*element, 3).objectId);

    // A disabled role shows nothing for nobody and reports no pick.
    QComboBox combo;
    combo.setEnabled(false);
    uint32_t nobody = 0;
    bool assignmentChanged = false;
    // Returning at all shows that no window opened, since nothing is armed to close one.
    EXPECT_FALSE(
        AssignOrViewPerson(*element, nobody, &combo, "Monitor", listChanged, assignmentChanged));
    EXPECT_FALSE(assignmentChanged);
}

TEST_F(PeopleTest, ReplaceDialogTakesTheChosenEntrysIdentity) {
    auto element = SmallElement();
    addPerson(*element, "Padded   ", 0x50001); // no name look-up finds this one
    TfrmReplacePers dialog(*element, personAt(*element, 0).objectId);
    EXPECT_EQ(dialog.cbxPersonnel->itemText(0), QStringLiteral("*** not assigned ***"));
    EXPECT_FALSE(dialog.okbtn->isEnabled());
    // The entry shows the name without its trailing blanks, so the search text is "Padded"
    // although "Padded   " is stored.
    dialog.cbxPersonnel->setCurrentIndex(dialog.cbxPersonnel->findText(QStringLiteral("Padded")));
    ASSERT_TRUE(dialog.okbtn->isEnabled());
    dialog.okClick();
    // The result is the object id of the chosen entry, not a dialog code, which is how a name that
    // no look-up finds still leads to the right person.
    EXPECT_EQ(dialog.result(), 0x50001u);

    TfrmReplacePers blank(*element, personAt(*element, 0).objectId);
    blank.rbNo->setChecked(true);
    EXPECT_TRUE(blank.okbtn->isEnabled());
    blank.okClick();
    // With rbNo checked no choice is needed, and 0 stands for nobody.
    EXPECT_EQ(blank.result(), 0u);
}

TEST_F(PeopleTest, DeletingFromTheWindowAsksAndUpdatesTheList) {
    auto element = SmallElement();
    addPerson(*element, "Spare", 0x50001);
    TfrmPersonnel form(*element, PersonnelMode::Edit, 0, "");
    form.lbxNames->setCurrentRow(5);
    ASSERT_EQ(form.selectedId(), 0x50001u);
    // Spare, the sixth entry, goes after this one question; no replacement dialog is armed, so one
    // opening here would block the test.
    ui.queueAnswer(platform::idOk);
    form.deleteClick();
    EXPECT_EQ(ui.calls().at(0).text, "Are you sure you want to delete <Spare> ?");
    EXPECT_EQ(element->personnelCount, 5);
    EXPECT_EQ(form.lbxNames->count(), 5);
    EXPECT_TRUE(form.listChanged());

    // A used person goes through the replacement dialog.
    const uint32_t victim = form.selectedId();
    WhenShown<TfrmReplacePers>([](TfrmReplacePers* dialog) {
        dialog->rbNo->setChecked(true);
        dialog->okbtn->click();
    });
    form.deleteClick();
    // 0 means not found here, so this index must not be used as a position for personAt, where 0
    // is the first person.
    EXPECT_EQ(FindPersonnelIndex(*element, victim), 0);
    EXPECT_EQ(form.lbxNames->count(), 4);
}

} // namespace
} // namespace peoplefix
