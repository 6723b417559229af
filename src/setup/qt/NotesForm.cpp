/*
 * Shows an element's notes in a memo and collects the edits in a NotesSession, which writes them
 * to the element only on Save. Typing flows from the memo through textEdited into the session and
 * recomputes the classification banners from the new text. Every way of closing ends in done,
 * where unsaved changes can hold the window open. ShowElementNotes must fetch a server element's
 * updates before it builds the form, since the constructor fills the memo from the element.
 */
#include "setup/qt/NotesForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/KSecClass.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/PersonnelServer.h"

namespace korva {

namespace {

// Notes are stored with CR LF line ends, while the memo works with a bare LF. "a\r\nb" is shown as
// "a\nb", and fromMemo turns it back into "a\r\nb".
QString toMemo(const std::string& stored) {
    return platform::fromCp1252(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string fromMemo(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return platform::toCp1252(lines);
}

} // namespace

std::string notesCaption(const std::string& elementName) {
    std::string caption = "General Element Notes:  " + elementName;
    // The fixed part takes 24 characters with its two trailing spaces, which leaves 64 for the
    // name. The cut is made on the single-byte text, before the conversion to QString, so it can't
    // split a character.
    if (caption.size() > 88) caption.resize(88);
    return caption;
}

TfrmNotes::TfrmNotes(TElement& element, bool editable, QWidget* parent)
    : QDialog(parent ? parent : MainForm()), element_(element), session_(element, editable) {
    setObjectName("frmNotes");
    setWindowTitle(platform::fromCp1252(notesCaption(element.name)));
    setSizeGripEnabled(true);
    setMinimumSize(500, 200);
    resize(620, 400);

    pnlTopBanner = new TDrawPanel(this);
    pnlTopBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlTopBanner);
    pnlBottomBanner = new TDrawPanel(this);
    pnlBottomBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlBottomBanner);
    notesEditor = new TSpellCheckMemo(this);
    notesEditor->setObjectName("notesEditor");
    notesEditor->setMaxLength(kNotesLength);
    notesEditor->setAutoSelect(false);
    cbxNotesNotify = new QCheckBox("Provide &notification when file is opened.", this);
    cbxNotesNotify->setObjectName("cbxNotesNotify");
    btnReset = new QPushButton("&reset", this);
    btnReset->setFlat(true);
    btnReset->setToolTip("Reset/Clear");
    btnSave = new QPushButton("&Save", this);
    btnSave->setObjectName("btnSave");
    btnCancel = new QPushButton("Cancel", this);
    lblF10 = KeyLabel("F10:", this);
    for (QPushButton* b : {btnReset, btnSave, btnCancel}) b->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbxNotesNotify);
    bottom->addWidget(btnReset);
    bottom->addStretch(1);
    bottom->addWidget(lblF10);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pnlTopBanner);
    main->addWidget(notesEditor, 1);
    main->addLayout(bottom);
    main->addWidget(pnlBottomBanner);

    LoadElementMarkings(element, false);
    // Filling the controls is not an edit. The flag makes textEdited return at once, and the
    // signals are connected only further down, so session_ keeps its initial state.
    loading_ = true;
    notesEditor->setTextValue(toMemo(element.notes));
    cbxNotesNotify->setChecked(session_.notify);
    loading_ = false;
    ShowClassificationBanners(*this, *pnlTopBanner, *pnlBottomBanner,
                              notesBannerText(element, element.notes));

    // The memo is made read-only and not disabled, so the text can still be scrolled and selected.
    // Cancel stays enabled as the way out.
    if (!editable) {
        notesEditor->setReadOnly(true);
        for (QWidget* w : {static_cast<QWidget*>(cbxNotesNotify), static_cast<QWidget*>(btnReset),
                           static_cast<QWidget*>(btnSave), static_cast<QWidget*>(lblF10)})
            w->setEnabled(false);
    }

    connect(notesEditor, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
    // Uses clicked and not toggled, because setChecked does not emit clicked. Loading the form and
    // resetClick can thus set the box without marking it as the user's choice.
    connect(cbxNotesNotify, &QCheckBox::clicked, this, [this](bool on) {
        session_.notify = on;
        session_.notifyClicked = true;
    });
    connect(btnReset, &QPushButton::clicked, this, [this] { resetClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, btnSave, btnCancel);
    new TFormSaver(this);
}

void TfrmNotes::textEdited() {
    if (loading_) return;
    session_.text = fromMemo(notesEditor->toPlainText());
    ShowClassificationBanners(*this, *pnlTopBanner, *pnlBottomBanner,
                              notesBannerText(element_, session_.text));
}

// The session is reset last, so that it has the final word over whatever textEdited stored while
// the memo was being emptied. The element itself is unchanged until Save.
void TfrmNotes::resetClick() {
    notesEditor->setTextValue(QString());
    cbxNotesNotify->setChecked(false);
    session_.reset();
}

void TfrmNotes::saveClick() {
    // Save is disabled for a reader without editing rights, and this keeps a direct call from
    // writing to the element in that case.
    if (!btnSave->isEnabled()) return;
    session_.save(element_);
    accept();
}

// Accept, Cancel, Escape and the window's X all pass through here, so the question needs to be
// asked in one place only. Returning without the base call keeps the window open with the edits
// intact. Save arrives as Accepted and is not questioned.
void TfrmNotes::done(int result) {
    if (result != QDialog::Accepted && session_.editable && session_.cancelNeedsQuestion() &&
        platform::ui().messageBox(platform::MessageKind::Warning, kNotesCancelQuestion, "",
                                  platform::buttons::YesNo) != platform::idYes)
        return;
    QDialog::done(result);
}

// The editing rights are worked out after the updates have come in, so they are judged on the
// current element. The form lives on the stack, so it is unregistered before it goes out of scope.
void ShowElementNotes(TElement& element, bool currentUserIsAdmin, QWidget* parent) {
    if (IsServerElement(element)) personnelServer().getUpdates(element);
    TfrmNotes form(element, notesEditable(element, currentUserIsAdmin), parent);
    RegisterChildWindow(&form);
    form.exec();
    UnregisterChildWindow(&form);
}

} // namespace korva
