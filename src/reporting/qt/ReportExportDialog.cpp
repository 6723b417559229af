/*
 * Builds the dialog that collects an export file and a page range, together with the file-choice
 * helpers that the reports' save dialogs share. The constructor fills the widgets from a private
 * copy of the options. The file name passes through setFilename, which also decides whether OK is
 * enabled, and okClick closes the dialog only when a file is set and the range is accepted.
 * ShowExportDialog runs the whole sequence and copies options() back to the caller only after
 * that. The folder of the last chosen file lives in lastExportFolder(), so one save dialog's
 * choice affects where the next one starts.
 */
#include "reporting/qt/ReportExportDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "controls/qt/FileIconsByName.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/qt/QtReportHost.h"

namespace korva {

namespace {

// A folder named in full that is there ("." and other relative names say nothing of where).
bool isFolder(const std::string& folder) {
    return !folder.empty() && folder.front() == '/' &&
           platform::fileSystem().isDirectory(platform::nativePath(platform::fromCp1252(folder)));
}

// The name with `extension` in place of its own (after its last "." past the folder).
std::string withExtension(std::string name, const std::string& extension) {
    // The comparison ignores case, so "Deck.PPTX" is kept as it is and does not become
    // "Deck.pptx".
    if (extension.empty() ||
        platform::toAsciiLower(name).ends_with(platform::toAsciiLower(extension)))
        return name;
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of('/');
    // A dot counts only when it comes after the last slash: "/a/deck.ppt" becomes "/a/deck.pptx",
    // while "/a.b/deck" keeps its folder and becomes "/a.b/deck.pptx".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + extension;
}

} // namespace

TfrmReportsExportDlg::TfrmReportsExportDlg(const TExportOpts& opts, QWidget* parent)
    : QDialog(parent), opts_(opts) {
    setWindowTitle(QStringLiteral("Export"));
    setObjectName(QStringLiteral("frmReportsExportDlg"));
    // The widgets get this dialog or one of its group boxes as parent, so Qt deletes them with the
    // dialog and the member pointers own nothing.
    auto* column = new QVBoxLayout(this);
    auto* fileBox = new QGroupBox(QStringLiteral(" Export file "), this);
    auto* fileRow = new QHBoxLayout(fileBox);
    fileLabel = new QLabel(fileBox);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setMinimumWidth(320);
    selectBtn = new QPushButton(QStringLiteral("&Select File"), fileBox);
    fileRow->addWidget(fileLabel, 1);
    fileRow->addWidget(selectBtn);
    column->addWidget(fileBox);

    auto* rangeBox = new QGroupBox(QStringLiteral(" Page range "), this);
    auto* grid = new QGridLayout(rangeBox);
    allRB = new QRadioButton(QStringLiteral("&All"), rangeBox);
    pagesRB = new QRadioButton(QStringLiteral("Pa&ges"), rangeBox);
    fromLabel = new QLabel(QStringLiteral("&from:"), rangeBox);
    toLabel = new QLabel(QStringLiteral("&to:"), rangeBox);
    fromEdit = new QLineEdit(rangeBox);
    toEdit = new QLineEdit(rangeBox);
    // Both edits take at most five digits, but the pattern also lets them be empty, so okClick
    // still has to check what was typed. The event filter is what lets eventFilter notice focus
    // entering either edit.
    for (QLineEdit* edit : {fromEdit, toEdit}) {
        edit->setMaxLength(5);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edit));
        edit->setFixedWidth(60);
        edit->installEventFilter(this);
    }
    fromLabel->setBuddy(fromEdit);
    toLabel->setBuddy(toEdit);
    grid->addWidget(allRB, 0, 0, 1, 4);
    grid->addWidget(pagesRB, 1, 0);
    grid->addWidget(fromLabel, 1, 1);
    grid->addWidget(fromEdit, 1, 2);
    grid->addWidget(toLabel, 1, 3);
    grid->addWidget(toEdit, 1, 4);
    column->addWidget(rangeBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okKeyLabel = new QLabel(QStringLiteral("F10:"), this);
    okBtn = new QPushButton(QStringLiteral("&Ok"), this);
    okBtn->setDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(okKeyLabel);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    column->addLayout(buttons);

    connect(selectBtn, &QPushButton::clicked, this, &TfrmReportsExportDlg::selectFile);
    connect(okBtn, &QPushButton::clicked, this, &TfrmReportsExportDlg::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(fromEdit, &QLineEdit::textChanged, this, [this] { updateToEdit(); });

    // Must run before the widgets are filled, since they show the values it leaves in opts_.
    normalizeExportRange(opts_);
    (opts_.rangeMode == 1 ? pagesRB : allRB)->setChecked(true);
    fromEdit->setText(QString::number(opts_.fromPage));
    toEdit->setText(QString::number(opts_.toPage));
    // With a single page or none there is no range to choose, so the range controls are disabled
    // and only "All" can be picked.
    const bool range = opts_.pageCount > 1;
    for (QWidget* w : {static_cast<QWidget*>(pagesRB), static_cast<QWidget*>(fromLabel),
                       static_cast<QWidget*>(toLabel), static_cast<QWidget*>(fromEdit),
                       static_cast<QWidget*>(toEdit)})
        w->setEnabled(range);
    // The loop above enabled the "to" edit whatever "from" holds; this makes it depend on "from"
    // again.
    if (range) updateToEdit();
    setFilename(opts_.fileName);
    // Settles the size first, because the centring below uses width() and height().
    adjustSize();
    // Centres the dialog across the screen and puts it 95 pixels above the middle, but not above
    // the top of the usable area. With 1080 usable pixels a dialog 200 high starts at 440 - 95 =
    // 345; one 900 high would start at 90 - 95 = -5 and is put at 0.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + std::max(0, (area.height() - height()) / 2 - 95));
    }
}

// Keeps the name, its label and the state of OK in step, so changes of the name should go through
// here. Only spaces at the ends are dropped; a name of nothing but spaces becomes empty and
// disables OK.
void TfrmReportsExportDlg::setFilename(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    fileName_ = trimmed;
    fileLabel->setText(platform::fromCp1252(trimmed));
    okBtn->setEnabled(!trimmed.empty());
    okKeyLabel->setEnabled(!trimmed.empty());
}

std::string reportsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unset, or named but not present on disk; both cases fall back to
    // the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return platform::toCp1252(folder);
}

std::string reportFileDialogStart(const std::string& offered, const std::string& reportName,
                                  const std::string& extension, const std::string& kindFolder) {
    std::string name = offered;
    // An offer ending in "/" is a folder without a name: "/home/a/" with the stem "Risk" and
    // ".pptx" gives "/home/a/Risk.pptx".
    if (name.empty() || name.back() == '/')
        name += platform::toCp1252(reportFileStem(reportName)) + extension;
    // A slash can only come from the offer here, since reportFileStem replaces those in the
    // report's name. A name with a folder is therefore used as it stands.
    if (name.find('/') != std::string::npos) return name;
    const std::string& last = lastExportFolder();
    // Each remembered folder is tested again at the time of use, because it may have been removed
    // since it was stored.
    const std::string folder = isFolder(last)         ? last
                               : isFolder(kindFolder) ? kindFolder
                                                      : reportsFolder();
    return exportDialogStart(name, folder, reportsFolder());
}

// Keeps the closing slash: "/home/a/x.pptx" stores "/home/a/". A cancelled dialog gives "", which
// has no slash, so the earlier folder stays.
void rememberReportFileFolder(const std::string& chosen) {
    if (const size_t slash = chosen.find_last_of('/'); slash != std::string::npos)
        lastExportFolder() = chosen.substr(0, slash + 1);
}

std::string runReportFileDialog(QWidget* parent, const QString& caption, const std::string& start,
                                const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, caption, platform::fromCp1252(start), filter);
    useFileIconsByName(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds this suffix to a typed name that has none, so "deck" comes back as "deck.pptx" when
    // the suffix is "pptx".
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return platform::toCp1252(dialog.selectedFiles().constFirst());
}

void TfrmReportsExportDlg::selectFile() {
    const auto choose = saveFileDialog ? saveFileDialog : [this](const std::string& start) {
        return runReportFileDialog(this, QStringLiteral("Export"), start,
                                   QStringLiteral("Presentation File (*.pptx)"),
                                   QStringLiteral("pptx"));
    };
    // The dialog starts with the current file, or with the report's name where the last report
    // file went, else where reports go; never in whatever folder the program happened to be
    // started from, never with a name that is only an extension.
    const auto dialog = [this, &choose](const std::string& offered) {
        // An empty name is passed on empty, so that reportFileDialogStart builds one from the
        // report's name; withExtension would turn it into a bare ".pptx".
        const std::string start = reportFileDialogStart(
            offered.empty() ? offered : withExtension(offered, ".pptx"), reportName, ".pptx");
        const std::string chosen = choose(start);
        // The folder is stored as soon as the file dialog returns, whatever ChooseExportFile then
        // makes of the choice.
        rememberReportFileFolder(chosen);
        return chosen;
    };
    const std::string chosen = ChooseExportFile(
        fileName_, dialog,
        [](const std::string& file) {
            return platform::fileSystem().exists(platform::nativePath(platform::fromCp1252(file)));
        },
        [](const std::string& question) {
            return platform::ui().messageBox(platform::MessageKind::Warning, question, "",
                                             platform::buttons::YesNoCancel);
        });
    setFilename(chosen);
}

// Opens the "to" edit only while "from" holds a number above zero and the report has more than one
// page. Runs on every change of the "from" text.
void TfrmReportsExportDlg::updateToEdit() {
    const bool positive = rangeEditValue(platform::toCp1252(fromEdit->text()), -1) > 0;
    toEdit->setEnabled(positive && opts_.pageCount > 1);
    toLabel->setEnabled(positive && opts_.pageCount > 1);
}

void TfrmReportsExportDlg::okClick() {
    // F10 reaches this method without going through the button, so a disabled OK is not enough to
    // stop an export without a file.
    if (fileName_.empty()) return;
    // An existing file is not deleted here: the export replaces it only once the new file is
    // complete, so a failed export keeps it.
    if (allRB->isChecked()) {
        // The numbers in the page edits are not checked here, as options() ignores them when "All"
        // is chosen.
        accept();
        return;
    }
    const int32_t from = rangeEditValue(platform::toCp1252(fromEdit->text()), -1);
    const int32_t to = rangeEditValue(platform::toCp1252(toEdit->text()), 99999);
    const std::string refusal = checkExportRange(from, to, opts_.pageCount);
    if (!refusal.empty()) {
        platform::ui().messageBox(platform::MessageKind::Warning, refusal, "Export",
                                  platform::buttons::OK);
        // The dialog stays open with the typed values, so the user can correct the range.
        return;
    }
    accept();
}

// Starts from the stored options, so fields the dialog doesn't edit come back unchanged. "All"
// becomes pages 1 to pageCount; a range is read from the edits with the same calls as in okClick,
// so an accepted dialog returns the numbers that were checked.
TExportOpts TfrmReportsExportDlg::options() const {
    TExportOpts out = opts_;
    out.fileName = fileName_;
    if (allRB->isChecked()) {
        out.rangeMode = 0;
        out.fromPage = 1;
        out.toPage = opts_.pageCount;
    } else {
        out.rangeMode = 1;
        out.fromPage = rangeEditValue(platform::toCp1252(fromEdit->text()), -1);
        out.toPage = rangeEditValue(platform::toCp1252(toEdit->text()), 99999);
    }
    return out;
}

// Receives keys the focused child left unhandled, which is how F10 works from within an edit. Keys
// with a modifier go to QDialog.
void TfrmReportsExportDlg::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F10) {
        okClick();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmReportsExportDlg::eventFilter(QObject* watched, QEvent* event) {
    // Entering either page edit chooses a page range.
    if (event->type() == QEvent::FocusIn && (watched == fromEdit || watched == toEdit))
        pagesRB->setChecked(true);
    // The event is only observed and still goes on to the edit, which needs it to take the focus.
    return QDialog::eventFilter(watched, event);
}

// `opts` is written only after the dialog is accepted; each early return leaves the caller's
// options untouched.
bool ShowExportDialog(TExportOpts& opts, QWidget* parent,
                      const std::function<std::string(const std::string&)>& saveFileDialog,
                      const std::string& reportName) {
    TfrmReportsExportDlg dialog(opts, parent);
    dialog.saveFileDialog = saveFileDialog;
    dialog.reportName = reportName;
    if (dialog.fileName().empty()) {
        dialog.selectFile();
        if (dialog.fileName().empty()) return false;
    }
    // Focus starts on OK and not in a page edit, where eventFilter would switch the choice to a
    // page range.
    dialog.okBtn->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;
    opts = dialog.options();
    return true;
}

} // namespace korva
