/*
 * Keeps one error window behind a file-level pointer, fills it for the current error and runs it
 * modally. An error address becomes a code offset, offset and message become the text, and that
 * stored text feeds both the label and the clipboard. The pointer is null before the first
 * creation and after a release, so showing an error creates the window again when needed.
 */
#include "controls/qt/ExceptionDialog.h"

#include "controls/ThrowSite.h"
#include "controls/qt/MainForm.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korva {

namespace {

constexpr int kMinimumWidth = 300;
constexpr int kWidthBesideLabel = 84;

TfrmDisplayException* gDialog = nullptr;
bool gCleanupRegistered = false;

// The /proc link names the file that is really running, so the default map name follows the
// executable on disk, not the name it was started by.
std::string ProgramFileName() {
    return std::string(
        platform::fileSystem().readLink(platform::NativePath("/proc/self/exe")).fileName());
}

void deleteDialogAtExit() {
    releaseExceptionDialog();
}

} // namespace

TfrmDisplayException::TfrmDisplayException(const std::string& mapFileName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmDisplayException"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setMinimumWidth(kMinimumWidth);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setTextFormat(Qt::PlainText);
    lblError->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    btnCopyToClpbrd = new QToolButton(this);
    btnCopyToClpbrd->setObjectName(QStringLiteral("btnCopyToClpbrd"));
    btnCopyToClpbrd->setAutoRaise(true);
    btnCopyToClpbrd->setToolTip(QStringLiteral("Copy error message to clipboard"));
    QIcon copyIcon = QIcon::fromTheme(QStringLiteral("edit-copy"));
    if (copyIcon.isNull())
        btnCopyToClpbrd->setText(QStringLiteral("Copy"));
    else
        btnCopyToClpbrd->setIcon(copyIcon);
    connect(btnCopyToClpbrd, &QToolButton::clicked, this,
            &TfrmDisplayException::btnCopyToClpbrdClick);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actOk->setShortcut(QKeySequence(Qt::Key_F10));
    actOk->setShortcutContext(Qt::WindowShortcut);
    connect(actOk, &QAction::triggered, this, &QDialog::accept);
    // A shortcut works only while its action belongs to a widget; without this F10 would not close
    // the dialog.
    addAction(actOk);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(lblError, 1);
    top->addWidget(btnCopyToClpbrd, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    const std::string name = mapFileNameFor(mapFileName, ProgramFileName());
    mapPath_ = platform::findProgramFile(name);
}

const TLinkMap& TfrmDisplayException::linkMap() const {
    if (!mapRead_) {
        // Set before the load, so the file is tried at most once, whether or not the load
        // succeeds.
        mapRead_ = true;
        if (!mapPath_.empty()) map_.loadFile(mapPath_);
    }
    return map_;
}

// An address inside the program's code is looked up by its offset; any other passes its raw offset
// with locate false, and then the map is not even read.
void TfrmDisplayException::SetError(std::string_view message, uintptr_t errorAddress) {
    const std::optional<uint32_t> offset = programCodeOffset(errorAddress);
    // An address outside our code (or none) has no line in our map.
    setErrorAtOffset(message, offset ? *offset : rawCodeOffset(errorAddress), offset.has_value());
}

void TfrmDisplayException::setErrorAtOffset(std::string_view message, uint32_t offset,
                                            bool locate) {
    text_ = exceptionMessageText(message, offset, locate ? &linkMap() : nullptr);
    lblError->setText(platform::messageFromCp1252(text_));
    lblError->adjustSize();
    // The new text changes the label's size hint; activating the layout makes the minimum size
    // used below belong to this message, not the last.
    layout()->activate();
    // A label hint of 400 gives 400 + 84 = 484; one of 150 gives 234, raised to 300. The window
    // also shrinks again after a longer message.
    const int width = std::max(kMinimumWidth, lblError->sizeHint().width() + kWidthBesideLabel);
    resize(std::max(width, minimumSizeHint().width()), minimumSizeHint().height());
}

void TfrmDisplayException::btnCopyToClpbrdClick() {
    QGuiApplication::clipboard()->setText(platform::fromCp1252(withCrLfLineEnds(text_)));
}

// A pointer obtained earlier from exceptionDialog dangles after this call, because the old window
// is deleted first.
void InitExceptionDialog(const std::string& mapFileName) {
    releaseExceptionDialog();
    gDialog = new TfrmDisplayException(mapFileName);
    if (!gCleanupRegistered) {
        // The dialog has no parent; it goes with the application object.
        qAddPostRoutine(deleteDialogAtExit);
        gCleanupRegistered = true;
    }
}

TfrmDisplayException* exceptionDialog() {
    return gDialog;
}

void ShowExceptionDialog(std::string_view message, uintptr_t errorAddress) {
    if (!gDialog) InitExceptionDialog(std::string());
    gDialog->SetError(message, errorAddress);
    centreOverMainForm(gDialog);
    gDialog->exec();
}

void releaseExceptionDialog() {
    // Deleting null does nothing and the pointer is cleared, so the release at exit may follow an
    // earlier one.
    delete gDialog;
    gDialog = nullptr;
}

} // namespace korva
