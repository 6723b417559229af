/*
 * Runs the auto-extract dialog, which has a setup page for the root file name and a results page
 * that shows progress. Ok on the first page checks the name and starts the extraction; on the
 * second it closes the dialog. The extraction runs in the user-interface thread and calls back to
 * add lines and to process events, so buttons and keys can arrive while it is still on the stack.
 * Two flags handle this: running_ holds back closing, and cancelled_ carries the wish to stop.
 */
#include "sync/qt/AutoExtractDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/FormSaver.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "sync/Extract.h"

namespace korva {

// When set, it gets the finished dialog before it is shown. A result of 0 or more stands in for
// the dialog's own result; a negative one lets the dialog run as usual.
std::function<int(TfrmAutoExtract&)> gAutoExtractDialogHook;

namespace {

std::string ChooseRoot(QWidget* parent, const std::string& proposed) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    korva::useFileIconsByName(dialog);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The chosen name only serves to derive a root, and the example text shows a person's name
    // being added to it, so a question about overwriting this exact file would mislead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Korva 4.0 Extract File (*.K4X *.k4x)"));
    dialog.setDefaultSuffix(QStringLiteral("k4x"));
    dialog.selectFile(platform::displayPath(platform::NativePath(proposed)));
    // An empty result means cancelled, and the caller then keeps the current root.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return platform::nativePath(dialog.selectedFiles().front()).bytes();
}

void Warn(const char* text) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", platform::buttons::OK);
}

} // namespace

TfrmAutoExtract::TfrmAutoExtract(const OpenElements& elements, int32_t elementIndex,
                                 QWidget* parent)
    : QDialog(parent), elements_(elements), elementIndex_(elementIndex) {
    setObjectName(QStringLiteral("frmAutoExtract"));
    setWindowTitle(QStringLiteral("Auto-Extract Data"));
    // Kept in a replaceable function, so a name can be supplied without opening the file dialog.
    chooseRoot = [this](const std::string& proposed) { return ChooseRoot(this, proposed); };
    pages_ = new QStackedWidget(this);

    auto* setup = new QWidget(pages_);
    setup->setObjectName(QStringLiteral("tabAXSetup"));
    auto* label2 = new QLabel(QStringLiteral("Specify root &file name:"), setup);
    QFont bold = label2->font();
    bold.setBold(true);
    label2->setFont(bold);
    edtRootFilename_ = new QLineEdit(setup);
    edtRootFilename_->setObjectName(QStringLiteral("edtRootFilename"));
    // Makes the label's mnemonic, Alt+F, move the focus to the edit field.
    label2->setBuddy(edtRootFilename_);
    btnGetRootFilename_ = new QToolButton(setup);
    btnGetRootFilename_->setText(QStringLiteral("..."));
    btnGetRootFilename_->setToolTip(QStringLiteral("Display/Edit Action"));
    auto* label1 = new QLabel(QStringLiteral("e.g:"), setup);
    mmoExample_ = new QLabel(setup);
    mmoExample_->setObjectName(QStringLiteral("mmoExample"));
    mmoExample_->setWordWrap(true);
    QFont italic = mmoExample_->font();
    italic.setItalic(true);
    mmoExample_->setFont(italic);
    label1->setFont(italic);
    auto* rootRow = new QHBoxLayout;
    rootRow->addWidget(edtRootFilename_, 1);
    rootRow->addWidget(btnGetRootFilename_);
    auto* exampleRow = new QHBoxLayout;
    exampleRow->addWidget(label1, 0, Qt::AlignTop);
    exampleRow->addWidget(mmoExample_, 1);
    auto* setupLayout = new QVBoxLayout(setup);
    setupLayout->addWidget(label2);
    setupLayout->addLayout(rootRow);
    setupLayout->addLayout(exampleRow);
    setupLayout->addStretch();
    pages_->addWidget(setup);

    auto* results = new QWidget(pages_);
    results->setObjectName(QStringLiteral("tabAXResults"));
    Memo1_ = new QPlainTextEdit(results);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    Memo1_->setReadOnly(true);
    Memo1_->setFont(QFont(QStringLiteral("Courier New")));
    Memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(Memo1_);
    // Has to be added second: onResultsPage() and doAutoExtraction() know this page by index 1.
    pages_->addWidget(results);

    lblF10_ = new QLabel(QStringLiteral("F10:"), this);
    btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    // With auto-default on, Enter would press this button whenever it has the focus instead of Ok;
    // the same goes for Help.
    btnCancel_->setAutoDefault(false);
    HelpBtn_ = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(lblF10_);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);
    bottom->addWidget(HelpBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(bottom);
    resize(520, 300);

    auto addShortcut = [this](const QKeySequence& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        // An action's shortcut works only once the action belongs to a widget, so it is added to
        // the dialog itself.
        addAction(action);
    };
    addShortcut(QKeySequence(Qt::Key_F10), [this] { okClicked(); });
    addShortcut(QKeySequence(Qt::Key_F1), [this] {
        ShowHelp(onResultsPage() ? "Auto-extract Results" : "Creating Extract Files");
    });
    connect(HelpBtn_, &QPushButton::clicked, this, [this] {
        ShowHelp(onResultsPage() ? "Auto-extract Results" : "Creating Extract Files");
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmAutoExtract::reject);
    connect(edtRootFilename_, &QLineEdit::textChanged, this, [this] { rootChanged(); });
    connect(btnGetRootFilename_, &QToolButton::clicked, this, [this] {
        const std::string chosen =
            chooseRoot ? chooseRoot(platform::nativePath(edtRootFilename_->text()).bytes())
                       : std::string();
        // Nothing chosen leaves the typed root alone. Otherwise setText() triggers rootChanged(),
        // which updates the example.
        if (chosen.empty()) return;
        edtRootFilename_->setText(
            platform::displayPath(platform::NativePath(rootFromChosenName(chosen))));
    });

    if (const TElement* element = elements_.at(elementIndex_)) {
        edtRootFilename_->setText(platform::displayPath(
            platform::NativePath(proposedExtractRoot(element->fileName.bytes()))));
    }
    // Needed when no element was found or the proposed root is empty: the text then doesn't
    // change, no signal comes, and the example would stay blank.
    rootChanged();

    saver_ = new TFormSaver(this);
    saver_->setKey(programSettingsKey());
    saver_->setScreenCentred(true);
    saver_->Loaded();
}

TfrmAutoExtract::~TfrmAutoExtract() = default;

bool TfrmAutoExtract::onResultsPage() const {
    return pages_->currentIndex() == 1;
}

// Runs on each edit of the root: takes off the extensions, then rebuilds the example from the cut
// text.
void TfrmAutoExtract::rootChanged() {
    const QString text = edtRootFilename_->text();
    const QString cut = platform::displayPath(
        platform::NativePath(cutRootExtensions(platform::nativePath(text).bytes())));
    if (cut != text) {
        // setText() moves the caret to the end, so its place is saved and held to the new length:
        // at 10 in a text cut to 6 characters, it goes to 6.
        const int caret = std::min<int>(edtRootFilename_->cursorPosition(), cut.size());
        // Keeps the setText() below from calling this method again through textChanged.
        QSignalBlocker block(edtRootFilename_);
        edtRootFilename_->setText(cut);
        edtRootFilename_->setCursorPosition(caret);
    }
    QString person = QStringLiteral("personnel-name");
    if (const TElement* open = elements_.at(elementIndex_)) {
        const TElement& element = *open;
        // The first person with a name that isn't blank is used in the example; if there is none,
        // the placeholder stays. The clamp keeps a wrong count within the list's limits.
        for (int32_t i = 0; i < std::clamp(element.personnelCount, 0, kMaxPersonnel); ++i) {
            const TPersonnel* entry = element.personnel.Get(i);
            if (entry && !platform::trimmed(entry->name).empty()) {
                person = platform::fromCp1252(platform::trimmed(entry->name));
                break;
            }
        }
    }
    mmoExample_->setText(cut.trimmed() + QStringLiteral(" (") + person + QStringLiteral(").k4x"));
}

void TfrmAutoExtract::okClicked() {
    // F10 comes here without going through the button, so its disabled state must be tested.
    // Otherwise F10 during a run could start a second extraction from within the first.
    if (!btnOk_->isEnabled()) return;
    if (onResultsPage()) {
        accept();
        return;
    }
    const QString root = edtRootFilename_->text().trimmed();
    if (root.isEmpty()) {
        Warn("You must specify a root file name first!");
        return;
    }
    // A relative root is resolved against the current directory, so the folder check and the
    // extraction use the same full path.
    const QFileInfo full(root);
    const platform::NativePath path = platform::nativePath(full.absoluteFilePath());
    if (!platform::fileSystem().isDirectory(path.folder())) {
        Warn("Destination folder is invalid!");
        return;
    }
    // A root such as "data/" can pass the folder check and still name no file.
    if (full.fileName().isEmpty() || root.endsWith(QLatin1Char('/'))) {
        Warn("You must specify a root file name first!");
        return;
    }
    doAutoExtraction(path.bytes());
}

void TfrmAutoExtract::doAutoExtraction(const std::string& root) {
    pages_->setCurrentIndex(1);
    Memo1_->clear();
    btnOk_->setEnabled(false);
    lblF10_->setEnabled(false);
    btnCancel_->setEnabled(true);
    // Lets the results page and the disabled Ok button appear before the long work starts.
    QApplication::processEvents();
    cancelled_ = false;
    // From here on, reject() and closeEvent() only set cancelled_, because the dialog must stay
    // alive until DoAutoExtraction() has returned.
    running_ = true;
    TExtractHost host;
    host.addLine = [this](const std::string& line) {
        Memo1_->appendPlainText(platform::fromCp1252(line));
    };
    host.replaceLine = [this](const std::string& line) {
        QTextCursor cursor(Memo1_->document()->lastBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        // These two moves narrow the selection to the text of the last line. BlockUnderCursor also
        // takes in the break before it, and replacing that would join the line to the one above.
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(platform::fromCp1252(line));
    };
    // Without this the window would not repaint, and a click on Cancel would not be seen until the
    // end.
    host.pump = [] { QApplication::processEvents(); };
    DoAutoExtraction(elements_, elementIndex_, root, host, cancelled_);
    running_ = false;
    btnCancel_->setEnabled(false);
    btnOk_->setEnabled(true);
    lblF10_->setEnabled(true);
    // Carries out the close that was held back during the run. An extraction that wasn't cancelled
    // leaves its results on view until Ok is pressed.
    if (cancelled_) QDialog::reject();
}

void TfrmAutoExtract::reject() {
    // While the extraction runs, Cancel stops it at the next person; the dialog closes then.
    if (running_) {
        cancelled_ = true;
        return;
    }
    cancelled_ = true;
    QDialog::reject();
}

void TfrmAutoExtract::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancelled_ = true;
        // Ignoring the event keeps the window open; the extraction's end closes it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool ShowAutoExtract(const OpenElements& elements, int32_t& elementIndex, QWidget* parent) {
    TfrmAutoExtract dialog(elements, elementIndex, parent);
    if (gAutoExtractDialogHook) {
        const int hooked = gAutoExtractDialogHook(dialog);
        if (hooked >= 0) return hooked == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korva
