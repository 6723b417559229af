/*
 * Builds the keyboard help window and runs it modally. ShowKeyboardHelp either hands the text to
 * the hook or creates a window on the stack, fills it and waits until it closes. The constructor
 * finishes the layout before the saver applies a placement, and both accept() and reject() end in
 * done(), which captures the placement again. The placement key is read while a window is being
 * built, so it has to be set before that.
 */
#include "controls/qt/HelpInfo.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/KeyboardHelp.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/MainForm.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

std::string gPlacementKey;
std::function<void(std::string_view)> gKeyboardHelpHook;

} // namespace

void setKeyboardHelpPlacementKey(std::string_view key) {
    gPlacementKey = std::string(key);
}

THelpInfo::THelpInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpInfo"));
    setWindowTitle(QStringLiteral("Keyboard Help Reference"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    resize(739, 753);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    mmoHelpInfo = new QPlainTextEdit(this);
    mmoHelpInfo->setObjectName(QStringLiteral("mmoHelpInfo"));
    mmoHelpInfo->setReadOnly(true);
    mmoHelpInfo->setFrameShape(QFrame::NoFrame);
    mmoHelpInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = mmoHelpInfo->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    mmoHelpInfo->setPalette(palette);
    mmoHelpInfo->setFont(QFont(QStringLiteral("Cambria"), 11));
    // Key presses go to the control with the focus first, so the dialog has to filter the memo's
    // events to get Enter, Escape and Ctrl+A ahead of it.
    mmoHelpInfo->installEventFilter(this);
    column->addWidget(mmoHelpInfo, 1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(panel);
    row->addStretch(1);
    auto* f10 = new QLabel(QStringLiteral("F10:"), panel);
    f10->setObjectName(QStringLiteral("lblF10"));
    row->addWidget(f10);
    okBtn = new QPushButton(QStringLiteral("&Ok"), panel);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(okBtn);
    row->addStretch(1);
    column->addWidget(panel);

    auto* actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actOk->setShortcut(Qt::Key_F10);
    connect(actOk, &QAction::triggered, this, &QDialog::accept);
    addAction(actOk);

    // Centred over its owner unless a placement is remembered: the saver takes the window's
    // place as it is now for the one to use when it has none stored.
    centreOverOwner(this);
    // The saver is a child of the dialog and is freed with it. Its key must be set before
    // Loaded(), which restores once and ignores later calls.
    saver_ = new TFormSaver(this);
    if (!gPlacementKey.empty()) saver_->setKey(gPlacementKey);
    saver_->Loaded();
}

void THelpInfo::setExtraText(std::string_view extraText) {
    mmoHelpInfo->setPlainText(platform::fromCp1252(KeyboardHelpText(extraText)));
}

bool THelpInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mmoHelpInfo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            accept();
            return true;
        }
        // The modifiers must be exactly Ctrl: Ctrl+Shift+A falls through to the base class.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            mmoHelpInfo->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The placement is captured before QDialog::done hides the window, while its geometry and state
// are still those the user left.
void THelpInfo::done(int result) {
    saver_->CapturePlacement();
    QDialog::done(result);
}

void setKeyboardHelpHook(std::function<void(std::string_view extraText)> hook) {
    gKeyboardHelpHook = std::move(hook);
}

void ShowKeyboardHelp(std::string_view extraText, QWidget* parent) {
    // A hook replaces the window completely: nothing is built and the call returns without waiting
    // for the user.
    if (gKeyboardHelpHook) {
        gKeyboardHelpHook(extraText);
        return;
    }
    if (parent == nullptr) parent = QApplication::activeWindow();
    THelpInfo window(parent);
    window.setExtraText(extraText);
    window.exec();
}

} // namespace korva
