/*
 * Edits one person's record in a modal dialog and runs the dialog until the record is accepted or
 * given up. The constructor fills the fields from the session's initial values, the change signals
 * keep the Ok and e-mail buttons in step with the text, and fields() collects the result.
 * runPersonRecordEditor owns both the session and the dialog: the session judges each Ok, and on
 * Retry the same dialog is shown again. Text is held as Windows-1252 in the record and as QString
 * in the widgets, so it is converted on the way in and out.
 */
#include "setup/qt/PersonRecordForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/SpellEdit.h"
#include "model/UteqText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// The colour of a field the program fills in ($00BBGGRR).
constexpr uint32_t kEditFieldColor = 0x0099CCCC;

TSpellCheckEdit* Field(QWidget* parent, const char* name, int32_t length) {
    auto* edit = new TSpellCheckEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(length);
    edit->setAutoSelect(false);
    return edit;
}

std::string Text(const TCustomSpellCheckEdit* edit) {
    return platform::toCp1252(edit->toPlainText());
}

// Enter in a one-line field moves on to the next field.
class EnterMovesOn : public QObject {
public:
    using QObject::QObject;
    // Enter is consumed here even when no other field can take the focus; otherwise it would go on
    // to the dialog and press the default Ok button. Enter with a modifier is left to the normal
    // handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier) {
                if (auto* widget = qobject_cast<QWidget*>(watched)) {
                    QWidget* next = widget->nextInFocusChain();
                    // The focus chain is a ring, so the walk ends at the starting widget at the
                    // latest. Hidden, disabled and non-tab widgets are skipped, which matters when
                    // the user ID panel is not shown.
                    while (next != widget && next != nullptr &&
                           (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() ||
                            !next->isEnabled()))
                        next = next->nextInFocusChain();
                    if (next != nullptr) next->setFocus(Qt::TabFocusReason);
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEditPersonRecForm::TEditPersonRecForm(PersonRecordSession& session, QWidget* parent)
    : QDialog(parent ? parent : askingWindow()), session_(session) {
    setObjectName(QStringLiteral("EditPersonRecForm"));
    setWindowTitle(QStringLiteral("Edit Personnel Record"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Personnel Info:"), this));

    auto* grid = new QGridLayout;
    NameEdit = Field(this, "NameEdit", kPersonNameLength);
    PhoneEdit = Field(this, "PhoneEdit", kPersonPhoneLength);
    FaxEdit = Field(this, "FaxEdit", kPersonFaxLength);
    EmailEdit = Field(this, "EmailEdit", kPersonEmailLength);
    Add1Edit = Field(this, "Add1Edit", kPersonAddressLength);
    Add2Edit = Field(this, "Add2Edit", kPersonAddressLength);
    Add3Edit = Field(this, "Add3Edit", kPersonAddressLength);
    mmoNotes = new TSpellCheckMemo(this);
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setMaxLength(kPersonNotesLength);
    mmoNotes->setAutoSelect(false);
    mmoNotes->setMinimumHeight(80);

    int row = 0;
    // Captures row by reference: each call fills one grid line and moves on, so the order of the
    // calls is the order on screen. The buddy makes the caption's Alt key jump to the field.
    auto addRow = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(field, row, 1);
        ++row;
        return label;
    };
    addRow(QStringLiteral("&Name:"), NameEdit);
    addRow(QStringLiteral("&Phone:"), PhoneEdit);
    addRow(QStringLiteral("&Fax:"), FaxEdit);
    // The e-mail line is built by hand because its cell holds three widgets. The caption's buddy
    // has to be EmailEdit, not the container around it.
    auto* emailRow = new QWidget(this);
    auto* emailLayout = new QHBoxLayout(emailRow);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->addWidget(EmailEdit, 1);
    btnEmail = new QToolButton(emailRow);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    btnEmail->setText(QStringLiteral("@"));
    btnEmail->setToolTip(QStringLiteral("Send e-mail"));
    emailLayout->addWidget(btnEmail);
    lblF5 = new QLabel(QStringLiteral("F5"), emailRow);
    lblF5->setObjectName(QStringLiteral("lblF5"));
    emailLayout->addWidget(lblF5);
    auto* emailLabel = new QLabel(QStringLiteral("&E-Mail:"), this);
    emailLabel->setBuddy(EmailEdit);
    grid->addWidget(emailLabel, row, 0, Qt::AlignRight);
    grid->addWidget(emailRow, row++, 1);
    addRow(QStringLiteral("&Address:"), Add1Edit);
    // The second and third address lines have no caption of their own, so they take a grid line
    // without addRow.
    grid->addWidget(Add2Edit, row++, 1);
    grid->addWidget(Add3Edit, row++, 1);
    addRow(QStringLiteral("No&tes:"), mmoNotes);
    column->addLayout(grid, 1);

    pnlEditUserid = new QWidget(this);
    pnlEditUserid->setObjectName(QStringLiteral("pnlEditUserid"));
    auto* rights = new QHBoxLayout(pnlEditUserid);
    rights->setContentsMargins(0, 0, 0, 0);
    auto* useridLabel = new QLabel(QStringLiteral("&UserID:"), pnlEditUserid);
    useridEdit = new QLineEdit(pnlEditUserid);
    useridEdit->setObjectName(QStringLiteral("useridEdit"));
    useridEdit->setMaxLength(kPersonUserIdLength);
    useridLabel->setBuddy(useridEdit);
    cbxAdmin = new QCheckBox(QStringLiteral("Admin:"), pnlEditUserid);
    cbxAdmin->setObjectName(QStringLiteral("cbxAdmin"));
    cbxAdmin->setLayoutDirection(Qt::RightToLeft);
    rights->addWidget(useridLabel);
    rights->addWidget(useridEdit, 1);
    rights->addSpacing(16);
    rights->addWidget(cbxAdmin);
    column->addWidget(pnlEditUserid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), this);
    lblF10->setObjectName(QStringLiteral("lblF10"));
    buttons->addWidget(lblF10);
    OKBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    auto* enter = new EnterMovesOn(this);
    // The notes memo is left out, so that this filter does not take Enter away from text of
    // several lines. The user ID field is not filtered either.
    for (QWidget* w : std::initializer_list<QWidget*>{NameEdit, PhoneEdit, FaxEdit, EmailEdit,
                                                      Add1Edit, Add2Edit, Add3Edit, cbxAdmin})
        w->installEventFilter(enter);

    // The fields are filled before the signals are connected, so updateState does not run for each
    // of them; the one call near the end sets the buttons.
    const PersonFields& initial = session.initialFields();
    NameEdit->setTextValue(platform::fromCp1252(initial.name));
    PhoneEdit->setTextValue(platform::fromCp1252(initial.phone));
    FaxEdit->setTextValue(platform::fromCp1252(initial.fax));
    EmailEdit->setTextValue(platform::fromCp1252(initial.email));
    Add1Edit->setTextValue(platform::fromCp1252(initial.address1));
    Add2Edit->setTextValue(platform::fromCp1252(initial.address2));
    Add3Edit->setTextValue(platform::fromCp1252(initial.address3));
    mmoNotes->setTextValue(platform::fromCp1252(initial.notes));
    useridEdit->setText(platform::fromCp1252(initial.userid));
    cbxAdmin->setChecked(initial.admin);
    // Hiding the panel does not empty it: fields() still reads the user ID and the admin mark,
    // which then come back as they were loaded.
    pnlEditUserid->setVisible(session.rightsPanelVisible());
    QPalette palette = useridEdit->palette();
    // The base is white for a new person. For an existing one, 0x0099CCCC read as $00BBGGRR gives
    // red CC, green CC and blue 99.
    palette.setColor(QPalette::Base, session.isNew() ? QColor(Qt::white)
                                                     : platform::colorFromStored(kEditFieldColor));
    useridEdit->setPalette(palette);

    connect(NameEdit, &TCustomSpellCheckEdit::OnChange, this, &TEditPersonRecForm::updateState);
    connect(EmailEdit, &TCustomSpellCheckEdit::OnChange, this, &TEditPersonRecForm::updateState);
    // textEdited reports only what the user types, not setText. That lets useridEdited rewrite the
    // field without calling itself again.
    connect(useridEdit, &QLineEdit::textEdited, this, &TEditPersonRecForm::useridEdited);
    connect(btnEmail, &QToolButton::clicked, this, &TEditPersonRecForm::sendEmail);
    connect(OKBtn, &QPushButton::clicked, this, &TEditPersonRecForm::okClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, OKBtn, CancelBtn);
    auto* f5 = new QAction(this);
    f5->setShortcut(Qt::Key_F5);
    // The action belongs to the whole dialog and sendEmail does not test the address itself, so
    // the button's state is checked here.
    connect(f5, &QAction::triggered, this, [this] {
        if (btnEmail->isEnabled()) sendEmail();
    });
    addAction(f5);

    new TFormSaver(this);
    resize(520, 460);
    centreOverMainForm(this);
    updateState();
    if (session.isNew() && session.rightsPanelVisible())
        useridEdit->setFocus();
    else
        NameEdit->setFocus();
}

// Returns the text untrimmed: a name typed as " Ann " enables Ok and is handed on with its spaces.
PersonFields TEditPersonRecForm::fields() const {
    PersonFields f;
    f.name = Text(NameEdit);
    f.phone = Text(PhoneEdit);
    f.fax = Text(FaxEdit);
    f.email = Text(EmailEdit);
    f.address1 = Text(Add1Edit);
    f.address2 = Text(Add2Edit);
    f.address3 = Text(Add3Edit);
    f.notes = Text(mmoNotes);
    f.userid = platform::toCp1252(useridEdit->text());
    f.admin = cbxAdmin->isChecked();
    return f;
}

void TEditPersonRecForm::updateState() {
    // A name of blanks only counts as no name, so Ok stays disabled.
    const bool named = !NameEdit->toPlainText().trimmed().isEmpty();
    OKBtn->setEnabled(named);
    lblF10->setEnabled(named);
    const bool mail = IsValidEmailAddress(Text(EmailEdit));
    btnEmail->setEnabled(mail);
    lblF5->setEnabled(mail);
}

void TEditPersonRecForm::useridEdited(const QString& text) {
    const QString lower = platform::fromCp1252(userIdAsTyped(platform::toCp1252(text)));
    if (lower == text) return;
    // setText puts the caret at the end, so its place is kept and restored. With the caret at 2 in
    // a text of 4 characters, it would otherwise jump to 4 while the user types in the middle.
    const int caret = useridEdit->cursorPosition();
    useridEdit->setText(lower);
    useridEdit->setCursorPosition(caret);
}

void TEditPersonRecForm::okClick() {
    // This method is public and can be called without a click, so it tests the button's state
    // itself.
    if (!OKBtn->isEnabled()) return;
    if (!session_.nameAccepted(Text(NameEdit))) {
        platform::ui().messageBox(platform::MessageKind::Warning, kDuplicateNameMessage, "",
                                  platform::buttons::OK);
        // Returning without accept() keeps the dialog open with everything typed.
        return;
    }
    accept();
}

void TEditPersonRecForm::sendEmail() {
    // Override cursors form a stack, so each set needs its matching restore; an early return
    // between them would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + EmailEdit->toPlainText().trimmed()));
    QApplication::restoreOverrideCursor();
}

bool runPersonRecordEditor(TElement& element, TPersonnel& person, bool allowRightsEdit) {
    // The form keeps a reference to the session, so the session is declared first and destroyed
    // last.
    PersonRecordSession session(element, person, allowRightsEdit);
    TEditPersonRecForm form(session);
    while (form.exec() == QDialog::Accepted) {
        bool changed = false;
        // The result tells whether the record changed, not merely whether Ok was pressed. If a
        // first Ok gives Retry and a second gives Accepted with changed set, the function returns
        // true.
        switch (session.accept(form.fields(), changed)) {
        case PersonRecordSession::Outcome::Accepted:
            return changed;
        case PersonRecordSession::Outcome::Abandoned:
            return false;
        case PersonRecordSession::Outcome::Retry:
            break; // shown again with what was typed
        }
    }
    // Reached only when the dialog was closed without Ok. The Accepted and Abandoned outcomes
    // return earlier and do not call cancel().
    session.cancel();
    return false;
}

void installPersonRecordEditor() {
    setPersonRecordEditor(runPersonRecordEditor);
}

} // namespace korva
