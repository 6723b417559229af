/*
 * Builds the modal window that loads, saves, deletes and resets weights, and ties it to the
 * weight-file functions through a set of hooks. The constructor fills hooks with Qt file dialogs,
 * a busy display and a progress window, and the load, save and delete handlers pass that set on.
 * The Close button and F10 share btnCloseClick, Escape asks first in keyPressEvent, and the close
 * box is questioned in closeEvent. The closing_ flag tells closeEvent that the decision has
 * already been made.
 */
#include "setup/qt/WeightsForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/OptWarning.h"
#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/ProgressDialogs.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/XmlPatch.h"
#include "registry/ServiceKeys.h"

#include <memory>

namespace korva {

namespace {

constexpr int32_t kWeightsXButtonSlot = 14;
constexpr const char* kWeightsHelpTopic = "Weight Files  (Required)";

QLabel* weightsKeyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral(
        "QLabel { color: #008080; font-size: 8pt; } QLabel:disabled { color: gray; }"));
    return label;
}

QPushButton* weightsPanelButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(300, 34);
    // QDialog makes its push buttons auto-default, so a focused one would take Enter; switching
    // that off leaves Enter to btnClose, the default button.
    button->setAutoDefault(false);
    return button;
}

// Runs an open dialog for an existing file. On Cancel it returns false and leaves name as the
// caller passed it; a null defaultExt, as the delete hook passes, keeps the dialog's own default
// extension.
bool chooseWeightFile(QObject* owner, const char* title, const char* defaultExt, bool weightFilter,
                      platform::NativePath& name) {
    TAdvOpenDialog dialog(owner);
    dialog.setTitle(title);
    dialog.FileName = platform::NativePath();
    if (defaultExt) dialog.DefaultExt = defaultExt;
    if (weightFilter) dialog.setFilter(kWeightFileFilter);
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
    if (!dialog.Execute()) return false;
    name = dialog.FileName;
    return true;
}

} // namespace

Tsetweights::Tsetweights(TElement& element, const ServiceRegistry* services, QWidget* parent)
    : QDialog(parent), element_(element) {
    setObjectName(QStringLiteral("setweights"));
    setWindowTitle(QStringLiteral("Category/Risk/Question Weights"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    LoadBTN = weightsPanelButton("LoadBTN", "Load a weight file", Panel1);
    SaveBTN = weightsPanelButton("SaveBTN", "Save current weights as...", Panel1);
    DeleteBTN = weightsPanelButton("DeleteBTN", "Delete a weight file (from disk)", Panel1);
    btnResetWeights =
        weightsPanelButton("btnResetWeights", "Reset all weights in current Element", Panel1);
    auto* buttons = new QVBoxLayout(Panel1);
    for (QPushButton* b : {LoadBTN, SaveBTN, DeleteBTN, btnResetWeights}) buttons->addWidget(b);

    Panel2 = new QLabel(QStringLiteral("Processing..."), this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->hide();

    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    helpBtn = new QPushButton(QStringLiteral("&Help"), this);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    helpBtn->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(helpBtn);
    bottom->addStretch(1);
    bottom->addWidget(weightsKeyLabel(QStringLiteral("F10:"), this));
    bottom->addWidget(btnClose);

    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addWidget(Panel2, 1);
    main->addLayout(bottom);
    // Panel2 is hidden here and doesn't count in the layout, so the hint is that of the button
    // panel. 360 by 250 is the floor: a hint of 330 by 280 gives 360 by 280. The fixed size holds
    // when setBusy swaps the panels.
    setFixedSize(sizeHint().expandedTo(QSize(360, 250)));

    connect(LoadBTN, &QPushButton::clicked, this, &Tsetweights::LoadBTNClick);
    connect(SaveBTN, &QPushButton::clicked, this, &Tsetweights::SaveBTNClick);
    connect(DeleteBTN, &QPushButton::clicked, this, &Tsetweights::DeleteBTNClick);
    connect(btnResetWeights, &QPushButton::clicked, this, &Tsetweights::ResetAllWeights);
    connect(btnClose, &QPushButton::clicked, this, &Tsetweights::btnCloseClick);
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kWeightsHelpTopic); });

    hooks.chooseSaveName = [this](platform::NativePath& name) {
        TAdvSaveDialog dialog(this);
        dialog.setTitle("Save Weights as:");
        dialog.FileName = platform::NativePath();
        dialog.DefaultExt = "xwgt";
        dialog.setFilter(kWeightFileFilter);
        dialog.Options = sfPathMustExist;
        dialog.ViewStyle = vsxSmallIcon;
        if (!dialog.Execute()) return false;
        name = dialog.FileName;
        return true;
    };
    hooks.chooseLoadName = [this](platform::NativePath& name) {
        return chooseWeightFile(this, "Load Weight File:", ".xwgt", true, name);
    };
    hooks.chooseDeleteName = [this](platform::NativePath& name) {
        return chooseWeightFile(this, "Delete Weight File:", nullptr, true, name);
    };
    // results is captured by copy, so the hook doesn't go back to services later. With no
    // registry, or no such service in it, showXmlResults keeps the value WeightsDialogHooks gives
    // it.
    if (services) {
        if (const auto results = services->find(service::kShowXmlResults)) {
            hooks.showXmlResults = [results](const std::string& fileName,
                                             const std::vector<std::string>& lines) {
                results("Load Weight File", fileName, lines);
            };
        }
    }
    hooks.setBusy = [this](bool busy) { setBusy(busy); };
    // The progress window lives for one file; the file's second half changes the weights and
    // goes to its end, so Cancel is greyed there.
    hooks.progress =
        percentProgressWindow(this, QStringLiteral("Reading weights from the file..."),
                              QStringLiteral("weightFileProgress"), kXmlPatchLastCancellable + 1);
}

// Override cursors stack, so a call with true needs a matching call with false, or the wait cursor
// stays. The disabled btnClose also serves as the busy mark that btnCloseClick, closeEvent and the
// Escape key check.
void Tsetweights::setBusy(bool busy) {
    btnClose->setEnabled(!busy);
    Panel1->setVisible(!busy);
    Panel2->setVisible(busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    // Let the window show "Processing..." before the work starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tsetweights::LoadBTNClick() {
    loadWeights(element_, hooks);
}

void Tsetweights::SaveBTNClick() {
    saveWeights(element_, hooks);
}

void Tsetweights::DeleteBTNClick() {
    deleteWeightFile(hooks);
}

void Tsetweights::ResetAllWeights() {
    // The qualifier is needed: unqualified, the name would find this member, which takes no
    // argument, and not the function in korva.
    korva::ResetAllWeights(element_);
}

void Tsetweights::btnCloseClick() {
    // F10 calls this directly, past the button, so the busy state has to be checked here.
    if (!btnClose->isEnabled()) return;
    closing_ = true;
    accept();
}

void Tsetweights::showEvent(QShowEvent* event) {
    // A window shown again after closing must ask about its close box again.
    closing_ = false;
    QDialog::showEvent(event);
}

// While btnClose is disabled the || stops at its first test, so the event is refused without a
// question. Otherwise any answer but OK keeps the window open.
void Tsetweights::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The window's close box: nothing done here can be undone by closing.
    if (!btnClose->isEnabled() ||
        ShowOptionalWarning(XButtonNoteText(*btnClose), MessageKind::Warning,
                            platform::buttons::OKCancel,
                            gWarningFlags[kWeightsXButtonSlot]) != platform::idOk) {
        event->ignore();
        return;
    }
    event->accept();
}

void Tsetweights::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F10:
        btnCloseClick();
        return;
    case Qt::Key_F1:
        ShowHelp(kWeightsHelpTopic);
        return;
    case Qt::Key_Escape:
        // Escape ends here even when refused; passed on to QDialog it would reject the dialog
        // without asking.
        if (btnClose->isEnabled() && ConfirmEscapeClose(*btnClose)) {
            closing_ = true;
            done(27);
        }
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ShowWeightsDialog(TElement& element, const ServiceRegistry* services) {
    // With no active window the dialog has no parent. The result of exec() is dropped, since the
    // commands work on element directly.
    Tsetweights dialog(element, services, QApplication::activeWindow());
    dialog.exec();
}

} // namespace korva
