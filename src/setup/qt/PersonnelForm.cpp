/*
 * Shows the people of one element in a dialog that edits the list, picks a person for a role or
 * views a single person. The constructor builds the panels for all three modes and then hides what
 * the mode does not use. List rows carry object ids, and the commands look the person up again by
 * id, since a server update can change the list under the window. After a command,
 * refreshAfterCommand reloads the list and restores the selection, while changed_ gathers whether
 * the element needs saving. The functions at the end open the dialogs and pass results and the
 * modified mark to the caller.
 */
#include "setup/qt/PersonnelForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

#include "controls/OptWarning.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/References.h"
#include "model/UteqText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/PersonRecord.h"
#include "setup/PersonnelServer.h"
#include "setup/UserRights.h"
#include "sync/ServerSink.h"

namespace korva {

// Used both when EditPersonnel refuses to open the window and when deletePerson reports
// NotAllowed.
const char* const kPersonnelRightsMessage =
    "You need administrator rights for this element to edit its personnel.";

namespace {

// Item data under which a row keeps its person's object id. The row's text is for display and does
// not identify the person.
constexpr int kIdRole = Qt::UserRole;
// Index in gWarningFlags of the flag that goes with the note shown by closeEvent.
constexpr int32_t kXButtonNoteSlot = 14;

// Captions mark their Alt key with '&', which a window title would show as a plain character:
// "&Manager" becomes "Manager".
QString withoutAmpersands(const std::string& caption) {
    QString text = platform::fromCp1252(caption);
    text.remove(QLatin1Char('&'));
    return text;
}

// Uses the steady clock, so a change of the system time does not disturb measured spans. The value
// is no date; only the difference between two calls means something.
int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const TPersonnel* personOf(const TElement& element, uint32_t id) {
    const int32_t index = FindPersonnelIndex(element, id);
    // FindPersonnelIndex counts from 1 and gives 0 or less when there is no such person, while Get
    // counts from 0: index 3 is read with Get(2). The result is null for an unknown id.
    return index > 0 ? element.personnel.Get(index - 1) : nullptr;
}

const char* HelpTopic(PersonnelMode mode) {
    switch (mode) {
    case PersonnelMode::Edit:
        return "Edit Personnel  (Optional)";
    case PersonnelMode::Pick:
        return "Select Personnel";
    case PersonnelMode::View:
        break;
    }
    // View leaves the switch and ends here, as would a value outside the enum.
    return "View Personnel";
}

} // namespace

TfrmPersonnel::TfrmPersonnel(TElement& element, PersonnelMode mode, uint32_t personId,
                             const std::string& roleCaption, QWidget* parent)
    : QDialog(parent ? parent : askingWindow()), element_(element), mode_(mode),
      allowRightsEdit_(mode == PersonnelMode::Edit) {
    setObjectName(QStringLiteral("frmPersonnel"));
    switch (mode) {
    case PersonnelMode::Edit:
        setWindowTitle(QStringLiteral("Edit Personnel"));
        break;
    case PersonnelMode::Pick:
        setWindowTitle(QStringLiteral("Personnel Assignment ( ") + withoutAmpersands(roleCaption) +
                       QStringLiteral(" )"));
        break;
    case PersonnelMode::View:
        setWindowTitle(QStringLiteral("View Personnel Info  ( ") + withoutAmpersands(roleCaption) +
                       QStringLiteral(" )"));
        break;
    }
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    // The build functions create the widgets that the member pointers name, so all of them must
    // run before the connections, the visibility settings and fillList below.
    top->addWidget(buildListBox(), 1);
    top->addWidget(buildInfoBox(), 1);
    column->addLayout(top, 1);

    column->addWidget(buildButtonPanel());
    QPushButton* helpBtn2 = buildViewPanel();
    column->addWidget(pnlView);

    // The topic is a string literal, so the lambdas can keep the bare pointer for as long as the
    // window lives.
    const char* topic = HelpTopic(mode);
    connect(addBTN, &QPushButton::clicked, this, &TfrmPersonnel::newClick);
    connect(EditBTN, &QPushButton::clicked, this, &TfrmPersonnel::editClick);
    connect(DeleteBTN, &QPushButton::clicked, this, &TfrmPersonnel::deleteClick);
    connect(okbtn, &QPushButton::clicked, this, &TfrmPersonnel::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that closeEvent takes this as a wanted close and does not ask.
        closingByButton_ = true;
        accept();
    });
    connect(helpBtn, &QPushButton::clicked, this, [topic] { ShowHelp(topic); });
    connect(helpBtn2, &QPushButton::clicked, this, [topic] { ShowHelp(topic); });
    connect(lbxNames, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(lbxNames, &QListWidget::itemDoubleClicked, this, [this] {
        if (mode_ == PersonnelMode::Edit) editClick();
        if (mode_ == PersonnelMode::Pick) okClick();
    });

    // The mode decides what the window offers.
    const bool view = mode == PersonnelMode::View;
    // Cancel appears only in Pick mode, where there is a choice to give up. It does not undo New
    // or Edit, which have already changed the element.
    pnlView->setVisible(view);
    pnlBottom->setVisible(!view);
    grpList->setVisible(!view);
    cancelBtn->setVisible(mode == PersonnelMode::Pick);
    DeleteBTN->setVisible(mode == PersonnelMode::Edit);
    lblAsterisk->setVisible(mode == PersonnelMode::Edit);
    for (QWidget* w : std::initializer_list<QWidget*>{addBTN, EditBTN, lblF2}) w->setVisible(!view);

    // The list is hidden in View mode but still gets one row, so that selectedId and showSelected
    // work as in the other modes. An unknown id leaves the list empty and the details blank.
    if (view) {
        if (const TPersonnel* person = personOf(element, personId)) {
            auto* item = new QListWidgetItem(platform::fromCp1252(person->name), lbxNames);
            item->setData(kIdRole, person->objectId);
        }
        lbxNames->setCurrentRow(lbxNames->count() > 0 ? 0 : -1);
    } else {
        fillList();
        // If personId is not in the list, the first row chosen by fillList stays current.
        if (mode == PersonnelMode::Pick) selectId(personId);
    }
    new TFormSaver(this);
    resize(view ? 360 : 640, 400);
    centreOverMainForm(this);
    // fillList runs with the list's signals blocked, so the details have to be filled in here.
    showSelected();
    updateButtons();
    if (view) btnClose->setFocus();
}

// The list of names, with the note on names that nothing uses.
QGroupBox* TfrmPersonnel::buildListBox() {
    grpList = new QGroupBox(QStringLiteral("Personnel List: "), this);
    auto* listColumn = new QVBoxLayout(grpList);
    lbxNames = new QListWidget(grpList);
    lbxNames->setObjectName(QStringLiteral("lbxNames"));
    // Lets eventFilter see Enter, Insert and Delete before the list handles them.
    lbxNames->installEventFilter(this);
    listColumn->addWidget(lbxNames, 1);
    lblAsterisk =
        new QLabel(QStringLiteral("(*)  Name is not used anywhere in the database."), grpList);
    lblAsterisk->setObjectName(QStringLiteral("lblAsterisk"));
    listColumn->addWidget(lblAsterisk);
    return grpList;
}

// The selected person's details and the New, Edit and Delete commands.
QGroupBox* TfrmPersonnel::buildInfoBox() {
    auto* info = new QGroupBox(QStringLiteral("Personnel Information: "), this);
    info->setObjectName(QStringLiteral("pnlInfo"));
    auto* grid = new QGridLayout(info);
    auto value = [&](const char* name) {
        auto* label = new QLabel(info);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    lblName = value("lblName");
    lblPhone = value("lblPhone");
    lblFax = value("lblFax");
    lblEmail = value("lblEmail");
    lblAddress = value("lblAddress");
    lblNotes = value("lblNotes");
    lblNotes->setWordWrap(true);
    lblEmail->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter catches the mouse release and opens the mail.
    lblEmail->installEventFilter(this);
    lblF5 = KeyLabel(QStringLiteral("F5"), info);
    int row = 0;
    // The first entry spells out std::pair so that the element type can be deduced; the plain
    // braces after it are converted to that type.
    for (auto [caption, label] : {std::pair{"Name:", lblName},
                                  {"Phone:", lblPhone},
                                  {"Fax:", lblFax},
                                  {"E-Mail:", lblEmail},
                                  {"Address:", lblAddress},
                                  {"Notes:", lblNotes}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), info), row, 0,
                        Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(label, row, 1, Qt::AlignTop);
        if (label == lblEmail) grid->addWidget(lblF5, row, 2);
        ++row;
    }
    // After the six captions row is 6, so row 5, the notes, takes the spare height. The commands
    // then go into row 6 across all three columns, the last of which holds the F5 label.
    grid->setRowStretch(row - 1, 1);
    grid->setColumnStretch(1, 1);
    auto* commands = new QHBoxLayout;
    addBTN = new QPushButton(QStringLiteral("&New"), info);
    addBTN->setObjectName(QStringLiteral("addBTN"));
    EditBTN = new QPushButton(QStringLiteral("&Edit"), info);
    EditBTN->setObjectName(QStringLiteral("EditBTN"));
    lblF2 = KeyLabel(QStringLiteral("F2:"), info);
    DeleteBTN = new QPushButton(QStringLiteral("&Delete"), info);
    DeleteBTN->setObjectName(QStringLiteral("DeleteBTN"));
    for (QPushButton* b : {addBTN, EditBTN, DeleteBTN}) b->setFlat(true);
    commands->addWidget(addBTN);
    commands->addWidget(lblF2);
    commands->addWidget(EditBTN);
    commands->addWidget(DeleteBTN);
    commands->addStretch(1);
    grid->addLayout(commands, row, 0, 1, 3);
    return info;
}

// Ok, Cancel and Help of the editing and picking modes.
QWidget* TfrmPersonnel::buildButtonPanel() {
    pnlBottom = new QWidget(this);
    auto* buttons = new QHBoxLayout(pnlBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), pnlBottom);
    buttons->addWidget(lblF10);
    okbtn = new QPushButton(QStringLiteral("&Ok"), pnlBottom);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    okbtn->setDefault(true);
    buttons->addWidget(okbtn);
    cancelBtn = new QPushButton(QStringLiteral("&Cancel"), pnlBottom);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(cancelBtn);
    helpBtn = new QPushButton(QStringLiteral("&Help"), pnlBottom);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    buttons->addWidget(helpBtn);
    return pnlBottom;
}

// Ok and Help of the viewing mode; returns its Help button.
QPushButton* TfrmPersonnel::buildViewPanel() {
    pnlView = new QWidget(this);
    auto* viewButtons = new QHBoxLayout(pnlView);
    viewButtons->setContentsMargins(0, 0, 0, 0);
    viewButtons->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("&Ok"), pnlView);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    viewButtons->addWidget(btnClose);
    auto* helpBtn2 = new QPushButton(QStringLiteral("&Help"), pnlView);
    helpBtn2->setObjectName(QStringLiteral("helpBtn2"));
    viewButtons->addWidget(helpBtn2);
    return helpBtn2;
}

uint32_t TfrmPersonnel::selectedId() const {
    const QListWidgetItem* item = lbxNames->currentItem();
    // 0 stands for no selection, and callers test for it.
    return item ? item->data(kIdRole).toUInt() : 0;
}

void TfrmPersonnel::fillList() {
    // Clearing and filling would otherwise emit currentRowChanged and run showSelected on a
    // half-built list. The caller must therefore call showSelected itself once the selection is
    // settled.
    QSignalBlocker block(lbxNames);
    lbxNames->clear();
    for (const PersonEntry& entry : personnelNameList(element_)) {
        auto* item = new QListWidgetItem(platform::fromCp1252(entry.text), lbxNames);
        item->setData(kIdRole, entry.id);
    }
    // The first row becomes current, or none when the list is empty; an earlier selection is lost
    // unless the caller restores it with selectId.
    lbxNames->setCurrentRow(lbxNames->count() > 0 ? 0 : -1);
}

// When no row has the id, the current row stays as it is. refreshAfterCommand relies on this and
// compares the ids afterwards.
void TfrmPersonnel::selectId(uint32_t id) {
    for (int i = 0; i < lbxNames->count(); ++i) {
        if (lbxNames->item(i)->data(kIdRole).toUInt() == id) {
            lbxNames->setCurrentRow(i);
            lbxNames->scrollToItem(lbxNames->item(i));
            return;
        }
    }
}

// Tells whether a command may go on with the selected row. A server element is updated first, as
// someone else may have deleted the person. With no people the answer is false, and with people
// but no selection it is true, so a caller that needs a person must check the row itself.
bool TfrmPersonnel::verifySelection() {
    if (IsServerElement(element_)) personnelServer().getUpdates(element_);
    if (element_.personnelCount <= 0) return false;
    const int row = lbxNames->currentRow();
    if (row < 0) return true;
    if (personOf(element_, selectedId()) != nullptr) return true;
    platform::ui().messageBox(platform::MessageKind::Warning, kPersonDeletedMessage, "",
                              platform::buttons::OK);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete lbxNames->takeItem(row);
    // The row that moved up takes the selection, or the new last one. Removing row 4 of 5 leaves 4
    // rows, and min(4, 3) gives 3; removing the only row gives -1, which means none.
    lbxNames->setCurrentRow(std::min(row, lbxNames->count() - 1));
    showSelected();
    return false;
}

// Fills the details from the element, not from the row's text. With no selection, or a person who
// is gone, every label is emptied.
void TfrmPersonnel::showSelected() {
    const TPersonnel* person = personOf(element_, selectedId());
    auto show = [](QLabel* label, const std::string& text) {
        label->setText(platform::fromCp1252(text));
    };
    show(lblName, person ? person->name : "");
    show(lblPhone, person ? person->phone : "");
    show(lblFax, person ? person->fax : "");
    show(lblEmail, person ? person->email : "");
    std::string address;
    if (person) {
        for (const TText* line : {&person->address1, &person->address2, &person->address3}) {
            // Blank lines are skipped, so a filled first and third line appear directly below each
            // other with one line break between them.
            if (line->empty()) continue;
            if (!address.empty()) address += "\n";
            address += *line;
        }
    }
    show(lblAddress, address);
    show(lblNotes, person ? person->notes : "");
    const bool mail = person != nullptr && IsValidEmailAddress(person->email);
    // The label's enabled state also serves as the test in sendEmail, so it has to follow the
    // address shown.
    lblEmail->setEnabled(mail);
    QFont font = lblEmail->font();
    font.setUnderline(mail);
    lblEmail->setFont(font);
    lblF5->setEnabled(mail);
    updateButtons();
}

// The add command needs no row, while edit and delete also need a selected one. newClick,
// editClick and deleteClick test these states, because keys call them without going through the
// buttons.
void TfrmPersonnel::updateButtons() {
    const PersonnelButtons state = personnelButtonState(element_, mode_);
    const bool selected = lbxNames->currentRow() >= 0;
    addBTN->setEnabled(state.add);
    EditBTN->setEnabled(state.edit && selected);
    lblF2->setEnabled(state.edit && selected);
    DeleteBTN->setEnabled(state.remove && selected);
}

// Locks the window's closing buttons while a record is being edited. okClick tests okbtn, so F10
// is held back as well. Each call with false must be followed by one with true on every path.
void TfrmPersonnel::setCommandButtonsEnabled(bool on) {
    okbtn->setEnabled(on);
    cancelBtn->setEnabled(on);
    helpBtn->setEnabled(on);
    lblF10->setEnabled(on);
}

void TfrmPersonnel::refreshAfterCommand() {
    // The id and the row are read before fillList, which moves the selection to the first row.
    const uint32_t id = selectedId();
    const int row = lbxNames->currentRow();
    if (IsServerElement(element_) && personnelServer().connected())
        personnelServer().getUpdates(element_);
    fillList();
    if (id != 0) selectId(id);
    // The selected person is gone, so the row now in the same place is taken. After deleting row 2
    // of 3, min(2, 1) selects row 1. With no earlier row, the first row stays selected.
    if (selectedId() != id && row >= 0 && lbxNames->count() > 0)
        lbxNames->setCurrentRow(std::min(row, lbxNames->count() - 1));
    showSelected();
}

void TfrmPersonnel::newClick() {
    if (!addBTN->isEnabled()) return;
    setCommandButtonsEnabled(false);
    std::unique_ptr<TPersonnel> person = newPersonRecord("");
    if (EditPersonnelRecord(element_, *person, allowRightsEdit_)) {
        // The id is read first, because appendPerson is given the owning pointer itself and may
        // leave it empty.
        const uint32_t id = person->objectId;
        if (appendPerson(element_, person) != nullptr) {
            changed_ = true;
            fillList();
            // Selecting the new person here matters for the end of the method: refreshAfterCommand
            // keeps whatever id is selected when it starts.
            selectId(id);
        } else {
            // The person did not get into the list, so the id is passed to RemoveObjectRefs and
            // changed_ stays as it was.
            RemoveObjectRefs(element_, id);
        }
    }
    setCommandButtonsEnabled(true);
    refreshAfterCommand();
}

void TfrmPersonnel::editClick() {
    if (!EditBTN->isEnabled() || lbxNames->currentRow() < 0) return;
    setCommandButtonsEnabled(false);
    // The check may remove the row and report the deletion; in that case no record dialog opens.
    // The buttons are enabled again either way.
    if (verifySelection()) {
        // Looked up again only after the update made by verifySelection, and as a non-const
        // pointer, since the record itself is edited.
        const int32_t index = FindPersonnelIndex(element_, selectedId());
        TPersonnel* person = index > 0 ? element_.personnel.Get(index - 1) : nullptr;
        if (person != nullptr && EditPersonnelRecord(element_, *person, allowRightsEdit_)) {
            changed_ = true;
            // On a connected server element the change went to the server at once; offline
            // it waits among the pending transactions and the element must still be saved.
            if (element_.openMode == kOpenModeServer && personnelServer().connected())
                changed_ = false;
        }
    }
    setCommandButtonsEnabled(true);
    refreshAfterCommand();
}

void TfrmPersonnel::deleteClick() {
    if (!DeleteBTN->isEnabled() || lbxNames->currentRow() < 0) return;
    const uint32_t id = selectedId();
    const QString name = lbxNames->currentItem()->text();
    // deletePerson calls back for the user's decision. No value means give up, 0 means no
    // replacement, and another number is the id of the person who takes over.
    const DeleteResult result = deletePerson(
        element_, id,
        [&](bool unused) -> std::optional<uint32_t> {
            if (unused) {
                // The name comes from the row's text, which is passed through EntryName before it
                // is put into the question.
                const std::string text =
                    deleteConfirmationText(EntryName(platform::toCp1252(name)));
                if (platform::ui().messageBox(platform::MessageKind::Confirmation, text, "",
                                              platform::buttons::OKCancel) != platform::idOk)
                    return std::nullopt;
                return 0u;
            }
            const uint32_t choice = ReplacePerson(element_, id);
            // ReplacePerson reports a dialog closed without a decision as 1, which must not be
            // passed on as a person's id. Its 0 is a real answer: the assignments become blank.
            if (choice == 1) return std::nullopt;
            return choice;
        },
        NowSeconds);
    if (result == DeleteResult::NotAllowed) {
        platform::ui().messageBox(platform::MessageKind::Warning, kPersonnelRightsMessage, "",
                                  platform::buttons::OK);
    }
    // NotAccepted and LockExpired count as changes too, so the element is marked as modified after
    // them. The other results leave changed_ untouched.
    if (result == DeleteResult::Deleted || result == DeleteResult::NotAccepted ||
        result == DeleteResult::LockExpired)
        changed_ = true;
    refreshAfterCommand();
}

void TfrmPersonnel::okClick() {
    if (!okbtn->isEnabled()) return;
    // With no people there is nothing to verify and the window may close. Otherwise a person who
    // has just been deleted keeps it open, so that Pick mode does not return an id that no longer
    // exists.
    if (element_.personnelCount <= 0 || verifySelection()) {
        closingByButton_ = true;
        accept();
    }
}

void TfrmPersonnel::sendEmail() {
    // F5 calls this directly, so the label's state, set by showSelected, is the test for a usable
    // address.
    if (!lblEmail->isEnabled()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + lblEmail->text()));
    QApplication::restoreOverrideCursor();
}

void TfrmPersonnel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F10:
        // In View mode the panel with okbtn is hidden and btnClose is the way out; its click also
        // sets closingByButton_.
        if (mode_ == PersonnelMode::View)
            btnClose->click();
        else
            okClick();
        return;
    case Qt::Key_F2:
        editClick();
        return;
    case Qt::Key_F5:
        sendEmail();
        return;
    case Qt::Key_F1:
        ShowHelp(HelpTopic(mode_));
        return;
    case Qt::Key_Escape:
        // Edit mode asks first, and a refusal leaves the window open. Handling Escape here also
        // keeps QDialog from rejecting the dialog by itself.
        if (mode_ == PersonnelMode::Edit && !ConfirmEscapeClose(*okbtn)) return;
        closingByButton_ = true;
        // The result differs from QDialog::Accepted, so SelectAssignedPerson treats Escape like
        // Cancel and keeps the old person.
        done(27);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmPersonnel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblEmail && event->type() == QEvent::MouseButtonRelease) {
        sendEmail();
        return true;
    }
    if (watched == lbxNames && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on the list edits the person, in Pick mode too. Returning true keeps the key
            // from reaching the default Ok button.
            editClick();
            return true;
        case Qt::Key_Insert:
            newClick();
            return true;
        case Qt::Key_Delete:
            deleteClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Asks only when an Edit window is closed by some way other than its buttons or Escape, such as
// the title bar. Any answer but Ok ignores the event, which keeps the window open.
void TfrmPersonnel::closeEvent(QCloseEvent* event) {
    if (mode_ == PersonnelMode::Edit && !closingByButton_) {
        const int32_t answer =
            ShowOptionalWarning(XButtonNoteText(*btnClose), platform::MessageKind::Warning,
                                platform::buttons::OKCancel, gWarningFlags[kXButtonNoteSlot]);
        if (answer != platform::idOk) {
            event->ignore();
            return;
        }
    }
    // Cleared so that the next close of the same window is judged afresh.
    closingByButton_ = false;
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

TfrmReplacePers::TfrmReplacePers(TElement& element, uint32_t deletedId, QWidget* parent)
    : QDialog(parent ? parent : askingWindow()) {
    setObjectName(QStringLiteral("frmReplacePers"));
    setWindowTitle(QStringLiteral("Replace Person"));
    // The update comes before the choices are read, so that the combo box offers the people the
    // server knows now.
    if (IsServerElement(element) && personnelServer().connected())
        personnelServer().getUpdates(element);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral("Do you want to reassign this person's responsibilities to another person?"),
        this));
    rbYes = new QRadioButton(QStringLiteral("&Yes - Reassign to:"), this);
    rbYes->setObjectName(QStringLiteral("rbYes"));
    rbYes->setChecked(true);
    cbxPersonnel = new QComboBox(this);
    cbxPersonnel->setObjectName(QStringLiteral("cbxPersonnel"));
    for (const PersonEntry& entry : replacementChoices(element, deletedId))
        cbxPersonnel->addItem(platform::fromCp1252(entry.text), entry.id);
    // The first entry does not count as a choice, since updateState wants an index above 0. With
    // Yes preset, Ok therefore starts out disabled.
    cbxPersonnel->setCurrentIndex(0);
    auto* yesRow = new QHBoxLayout;
    yesRow->addWidget(rbYes);
    yesRow->addWidget(cbxPersonnel, 1);
    column->addLayout(yesRow);
    // Both radio buttons have the dialog as their parent, which is what makes them exclude each
    // other.
    rbNo = new QRadioButton(QStringLiteral("&No - Make current assignments blank."), this);
    rbNo->setObjectName(QStringLiteral("rbNo"));
    column->addWidget(rbNo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), this);
    buttons->addWidget(lblF10);
    okbtn = new QPushButton(QStringLiteral("&OK"), this);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    okbtn->setDefault(true);
    buttons->addWidget(okbtn);
    cancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(cancelBtn);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("helpBtn"));
    buttons->addWidget(help);
    column->addLayout(buttons);

    connect(rbYes, &QRadioButton::toggled, this, &TfrmReplacePers::updateState);
    connect(rbNo, &QRadioButton::toggled, this, &TfrmReplacePers::updateState);
    connect(cbxPersonnel, &QComboBox::currentIndexChanged, this, &TfrmReplacePers::updateState);
    connect(okbtn, &QPushButton::clicked, this, &TfrmReplacePers::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp("Edit Personnel  (Optional)"); });
    installDialogKeys(this, okbtn, cancelBtn, [] { ShowHelp("Edit Personnel  (Optional)"); });
    centreOverMainForm(this);
    updateState();
}

void TfrmReplacePers::updateState() {
    // No is enough by itself. Yes also needs a real entry: index 0 or -1 keeps Ok disabled, index
    // 1 enables it. The combo box stays usable under No, but its entry is then ignored.
    const bool enabled =
        rbNo->isChecked() || (rbYes->isChecked() && cbxPersonnel->currentIndex() > 0);
    okbtn->setEnabled(enabled);
    lblF10->setEnabled(enabled);
}

void TfrmReplacePers::okClick() {
    // Cancel does not come through here, so it leaves result_ at its starting value.
    if (!okbtn->isEnabled()) return;
    // The choice is the person the entry stands for, not whoever a name look-up finds.
    result_ = rbNo->isChecked() ? 0u : cbxPersonnel->currentData().toUInt();
    accept();
}

// ---------------------------------------------------------------------------------------------

void EditPersonnel(TElement& element) {
    if (!mayEditPersonnel(element)) {
        platform::ui().messageBox(platform::MessageKind::Warning, kPersonnelRightsMessage, "",
                                  platform::buttons::OK);
        return;
    }
    // The id and the caption are not used in Edit mode, so 0 and an empty text are passed.
    TfrmPersonnel form(element, PersonnelMode::Edit, 0, "");
    form.exec();
    // The mark is only ever set here: a run without changes must not clear one left by earlier
    // work.
    if (form.listChanged()) element.modified = 1;
}

uint32_t SelectAssignedPerson(TElement& element, uint32_t personId, bool& listChanged,
                              const std::string& roleCaption) {
    TfrmPersonnel form(element, PersonnelMode::Pick, personId, roleCaption);
    const int result = form.exec();
    // Read whatever the result was, since people added or edited before Cancel stay in the
    // element.
    listChanged = form.listChanged();
    if (listChanged) element.modified = 1;
    // Without Ok, or with no row selected, the caller gets its own id back: with person 7
    // assigned, Cancel returns 7.
    if (result == QDialog::Accepted && form.selectedId() != 0) return form.selectedId();
    return personId;
}

void ViewPersonnelInfo(TElement& element, uint32_t personId, const std::string& roleCaption) {
    // A person who is not in the element opens no window, rather than one with blank details.
    if (personOf(element, personId) == nullptr) return;
    TfrmPersonnel form(element, PersonnelMode::View, personId, roleCaption);
    form.exec();
}

// Picks a person when the role's combo box is enabled and otherwise only shows the one assigned; a
// null combo box also means view only. Returns true whenever the picking window was opened, even
// if the same person was kept. listChanged is reset at the start, but assignmentChanged is only
// ever set to true, so the caller must give it a starting value.
bool AssignOrViewPerson(TElement& element, uint32_t& personId, const QWidget* roleCombo,
                        const std::string& roleCaption, bool& listChanged,
                        bool& assignmentChanged) {
    listChanged = false;
    if (IsServerElement(element)) personnelServer().getUpdates(element);
    if (roleCombo != nullptr && roleCombo->isEnabled()) {
        std::string caption = roleCaption;
        std::erase(caption, '&');
        const uint32_t chosen = SelectAssignedPerson(element, personId, listChanged, caption);
        // Compared before personId is overwritten; after that the old value is gone.
        if (chosen != personId) assignmentChanged = true;
        personId = chosen;
        return true;
    }
    if (personId != 0) ViewPersonnelInfo(element, personId, roleCaption);
    return false;
}

uint32_t ReplacePerson(TElement& element, uint32_t personId) {
    TfrmReplacePers dialog(element, personId);
    // The value of exec() is not used; the decision is read from the dialog's result(), which
    // okClick fills with 0 or the chosen person's id.
    dialog.exec();
    return dialog.result();
}

} // namespace korva
