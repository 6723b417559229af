/*
 * Builds two modal dialogs and the functions that run them: one edits a message to the
 * administrator, the other picks a line from a list of reference files. The editor copies the
 * message into its widgets, and the caller's message is reached again only after the dialog is
 * accepted, when the memo text and the read choice are handed on for storing. In review mode a
 * timer may mark the message read while it is open, and Ok then asks for confirmation. The
 * picker's result is a string, where empty means that nothing is to be opened.
 */
#include "setup/qt/AdminMsgForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/OptWarning.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/SpellEdit.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "platform/qt/QtText.h"
#include "setup/AdminMessage.h"

namespace korva {

// Without a parent the dialog belongs to the window that askingWindow() gives, which is how
// editAdminMessage uses it. The widgets are built first and filled from the message afterwards, so
// the message is only read here.
TfrmEditAdminMsg::TfrmEditAdminMsg(const TAdminMessage& message, bool reviewMode, QWidget* parent)
    : QDialog(parent ? parent : askingWindow()) {
    setObjectName(QStringLiteral("frmEditAdminMsg"));
    setWindowTitle(QString::fromLatin1(reviewMode ? kAdminReviewCaption : kAdminMessageCaption));
    setMinimumSize(550, 300);
    auto* column = new QVBoxLayout(this);
    Memo1 = new TSpellCheckMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaxLength(kAdminMessageLength);
    Memo1->setAutoSelect(false);
    column->addWidget(Memo1, 1);

    auto* bar = new QHBoxLayout;
    lblF9 = KeyLabel(QStringLiteral("F9:"), this);
    bar->addWidget(lblF9);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    bar->addWidget(btnDelete);
    pnlRead = new QWidget(this);
    pnlRead->setObjectName(QStringLiteral("pnlRead"));
    auto* readRow = new QHBoxLayout(pnlRead);
    readRow->setContentsMargins(12, 0, 12, 0);
    rbRead = new QRadioButton(QStringLiteral("Read"), pnlRead);
    rbRead->setObjectName(QStringLiteral("rbRead"));
    rbUnread = new QRadioButton(QStringLiteral("Unread"), pnlRead);
    rbUnread->setObjectName(QStringLiteral("rbUnread"));
    readRow->addWidget(rbRead);
    readRow->addWidget(rbUnread);
    pnlRead->setMinimumWidth(pnlRead->sizeHint().width());
    bar->addWidget(pnlRead);
    bar->addStretch(1);
    bar->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    bar->addWidget(btnOk);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("Helpbtn"));
    bar->addWidget(help);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bar->addWidget(btnCancel);
    column->addLayout(bar);

    Memo1->setTextValue(platform::fromCp1252(message.text));
    // The radio button is set even when its panel stays hidden. Outside review mode readChosen()
    // therefore hands back the flag the message came with.
    const bool read = adminMessageRead(message);
    (read ? rbRead : rbUnread)->setChecked(true);
    btnDelete->setVisible(reviewMode);
    lblF9->setVisible(reviewMode);
    // An empty message has nothing to mark, so the choice is hidden for it even in review mode.
    pnlRead->setVisible(reviewMode && !message.text.empty());

    readTimer = new QTimer(this);
    readTimer->setSingleShot(true);
    readTimer->setInterval(kAdminMessageReadDelayMs);
    connect(readTimer, &QTimer::timeout, this, &TfrmEditAdminMsg::markReadAutomatically);
    // The timer runs only for an unread message with text under review. For a message already read
    // it never starts, so autoRead_ stays false and Ok closes without a question.
    if (reviewMode && !message.text.empty() && !read) readTimer->start();

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditAdminMsg::okClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmEditAdminMsg::deleteClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp("Messages to Administrator"); });
    installDialogKeys(this, btnOk, btnCancel, [] { ShowHelp("Messages to Administrator"); });
    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(f9, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the dialog, not to the button, so it also fires while Delete is
        // hidden. This test keeps F9 from emptying the memo outside review mode.
        if (btnDelete->isVisible() && btnDelete->isEnabled()) deleteClick();
    });
    new TFormSaver(this);
    resize(620, 320);
    centreOverMainForm(this);
    Memo1->setFocus();
}

std::string TfrmEditAdminMsg::memoText() const {
    return platform::toCp1252(Memo1->toPlainText());
}

bool TfrmEditAdminMsg::readChosen() const {
    return rbRead->isChecked();
}

// Sets autoRead_ along with the button, so that okClick can tell that the timer has marked the
// message.
void TfrmEditAdminMsg::markReadAutomatically() {
    readTimer->stop();
    rbRead->setChecked(true);
    autoRead_ = true;
}

// The note appears only if the timer marked the message and Read is still chosen; switching back
// to Unread skips it. Any answer but OK leaves the dialog open with autoRead_ still set, so the
// next Ok asks again.
void TfrmEditAdminMsg::okClick() {
    if (autoRead_ && rbRead->isChecked() &&
        ShowOptionalWarning(kAutoReadNote, platform::MessageKind::Warning,
                            platform::buttons::OKCancel,
                            gWarningFlags[kAdminMessageWarningSlot]) != platform::idOk)
        return;
    readTimer->stop();
    accept();
}

// Deleting is an accept with an empty memo and Unread chosen, so editAdminMessage stores it by the
// same path as an edit. It calls accept() directly and so passes by the question in okClick.
void TfrmEditAdminMsg::deleteClick() {
    readTimer->stop();
    Memo1->setTextValue(QString());
    rbUnread->setChecked(true);
    accept();
}

bool editAdminMessage(TAdminMessage& message, bool reviewMode) {
    TfrmEditAdminMsg form(message, reviewMode);
    // Cancel returns before anything is stored, so the message keeps its text and flag.
    if (form.exec() != QDialog::Accepted) return false;
    return storeAdminMessage(message, form.memoText(), form.readChosen());
}

// ---------------------------------------------------------------------------------------------

TselectFileDlg::TselectFileDlg(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent), lines_(lines) {
    setObjectName(QStringLiteral("selectFileDlg"));
    setWindowTitle(QStringLiteral("Select desired file:"));
    auto* column = new QVBoxLayout(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->setUniformItemSizes(true);
    // Only the displayed text is cut to the limit; lines_ keeps the full lines. Rows are added in
    // the order of lines_, and chosen() relies on that, so sorting or filtering the list would
    // return the wrong file.
    for (const std::string& line : lines)
        list->addItem(platform::fromCp1252(line.substr(0, kFilePickerLineLimit)));
    // With the first row selected from the start, Ok pressed at once yields the first line.
    list->setCurrentRow(0);
    column->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    okBtn = new QPushButton(QStringLiteral("&Ok"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setDefault(true);
    buttons->addWidget(okBtn);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    installDialogKeys(this, okBtn, cancel);
    resize(520, 260);
}

// Looks the line up by row number instead of reading the item's text, which may be cut. With row 1
// selected of three, it returns lines_[1] in full; with no current row (-1) it returns an empty
// string.
std::string TselectFileDlg::chosen() const {
    const int row = list->currentRow();
    return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(row)]
                                                             : std::string();
}

void SelectFileFromList(std::string_view fileList, std::string& fileName) {
    // Cleared first, so a cancelled dialog leaves an empty name and not the caller's earlier
    // value.
    fileName.clear();
    const std::vector<std::string> lines = referenceFileChoices(fileList);
    if (lines.empty()) return;
    if (lines.size() == 1) {
        fileName = lines.front();
        return;
    }
    TselectFileDlg dialog(lines, askingWindow());
    if (dialog.exec() == QDialog::Accepted) fileName = dialog.chosen();
}

void launchReferenceFile(const TElement& element, std::string_view fileList) {
    std::string choice;
    SelectFileFromList(fileList, choice);
    // Empty stands for both an empty list and a cancelled choice; in either case nothing is
    // opened.
    if (!choice.empty()) OpenReference(element, choice);
}

} // namespace korva
