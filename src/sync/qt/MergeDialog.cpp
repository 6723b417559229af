/*
 * Lets the user put extract files in order, merges them into the master element and shows the
 * report. File names live in the list widget; changes go through setFiles(), whose signal brings
 * the buttons up to date. OK on the setup page leads to mergeFiles(), which works on the caller's
 * master directly and keeps the run object afterwards. That object is what lets Cancel, or a
 * second merge with the unverified rows, first take the changes back. OK on the results page just
 * closes and leaves the merged data in place.
 */
#include "sync/qt/MergeDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/FormSaver.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/LayerReset.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "platform/qt/PrintTarget.h"
#include "platform/qt/QtText.h"
#include "sync/MergeFileList.h"
#include "sync/qt/AutoExtractDialog.h"

namespace korva {

// A result of zero or more stands for the dialog's own result; a negative one lets
// MergeExtractFiles show the dialog after all.
std::function<int(TfrmMerge&)> gMergeDialogHook;
std::function<std::vector<std::string>()> gChooseExtractFilesHook;

namespace {

constexpr const char* kTemplateName = "tmpl_mergerpt.html";

// The extract files are looked for beside the master's file (where they are made and sent back
// to), else in the documents folder; never in whatever folder the program was started from.
std::vector<std::string> ChooseExtractFiles(QWidget* parent, const platform::NativePath& master) {
    QFileDialog dialog(parent, QStringLiteral("Select extract file(s) to merge:"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    useFileIconsByName(dialog);
    // A master without a file name gives an empty path here, and a path that does not start with
    // '/' is passed over too. The choice then falls to the documents folder, and to the home
    // folder if that one is not there.
    const platform::NativePath beside = master.empty() ? master : master.folder();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!beside.empty() && beside.bytes().front() == '/' &&
        platform::fileSystem().isDirectory(beside))
        folder = platform::displayPath(beside);
    else if (folder.isEmpty() || !platform::fileSystem().isDirectory(platform::nativePath(folder)))
        folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // With the case flag cleared, a file ending in .K4X is listed as well as one ending in .k4x.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(QStringLiteral("Korva 4.0 Extract File (*.k4x)"));
    dialog.setDefaultSuffix(QStringLiteral("k4x"));
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& name : dialog.selectedFiles())
        chosen.push_back(platform::nativePath(name).bytes());
    return chosen;
}

// Gives an empty string when the user cancels, which saveReport() takes as nothing to do.
std::string ChooseReportFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Merge Report as:"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    useFileIconsByName(dialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below in the program's words
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("HTML Files (*.html)"));
    dialog.setDefaultSuffix(QStringLiteral("html"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return platform::nativePath(dialog.selectedFiles().front()).bytes();
}

int Message(platform::MessageKind kind, const std::string& text, platform::MessageButtons buttons) {
    return platform::ui().messageBox(kind, text, "", buttons);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The file list

TMergeFileList::TMergeFileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Reads the path bytes stored with each line and not the visible text, which is a display form and
// need not convert back to the same bytes.
std::vector<std::string> TMergeFileList::files() const {
    std::vector<std::string> names;
    for (int i = 0; i < count(); ++i)
        names.push_back(item(i)->data(Qt::UserRole).toByteArray().toStdString());
    return names;
}

// Rebuilds the whole list, so callers take a copy with files(), change it and hand it back. A
// selected row outside the list, such as -1, leaves no line selected. The signal goes out last,
// when both lines and selection are in place.
void TMergeFileList::setFiles(const std::vector<std::string>& files, int32_t selected) {
    clear();
    for (const std::string& name : files) {
        auto* line = new QListWidgetItem(platform::displayPath(platform::NativePath(name)));
        line->setData(Qt::UserRole, QByteArray::fromStdString(name));
        addItem(line);
    }
    if (selected >= 0 && selected < count()) setCurrentRow(selected);
    emit listChanged();
}

// A negative row means the end of the list. When insertDroppedExtracts takes none of the names,
// the list and its selection stay untouched; otherwise the row of the drop is selected.
int32_t TMergeFileList::dropFiles(int32_t row, const std::vector<std::string>& names) {
    std::vector<std::string> list = files();
    const int32_t at = row < 0 ? static_cast<int32_t>(list.size()) : row;
    const int32_t inserted = insertDroppedExtracts(list, at, names);
    if (inserted > 0) setFiles(list, at);
    return inserted;
}

// Takes the list's own lines, which are being reordered, and anything that carries URLs, such as
// files from a file manager. Whether those are local files is looked at on the drop.
void TMergeFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The same test as on entry, repeated because the base class would judge the move by the data
// types its own model knows.
void TMergeFileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMergeFileList::dropEvent(QDropEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (event->source() == this) {
        // A line moved within the list goes to the line under the drop point, or to the end.
        const int from = currentRow();
        const int to = target.isValid() ? target.row() : count() - 1;
        // The lines are rearranged here by hand. Were the drag to end as a move, the view that
        // started it would remove the selected line afterwards, and that file would be lost from
        // the list.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (from < 0 || from == to) return;
        std::vector<std::string> list = files();
        const std::string moved = list[static_cast<size_t>(from)];
        // The target is a row of the finished list: moving row 0 of A, B, C, D onto row 2 first
        // leaves B, C, D and then gives B, C, A, D. The target is at most count() - 1, so it is
        // still a valid insert position after the erase.
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, moved);
        setFiles(list, to);
        return;
    }
    std::vector<std::string> names;
    // URLs that are not local files are passed over, since the merge reads files by path.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.push_back(platform::nativePath(url.toLocalFile()).bytes());
    dropFiles(target.isValid() ? target.row() : -1, names);
    event->acceptProposedAction();
}

void TMergeFileList::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    std::vector<std::string> list = files();
    if (event->key() == Qt::Key_Delete && row >= 0) {
        list.erase(list.begin() + row);
        // The selection stays on the same row, or moves to the new last one: deleting row 2 of
        // three selects row 1. Deleting the single line gives -1, no selection.
        setFiles(list, std::min<int>(row, static_cast<int>(list.size()) - 1));
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && row >= 0) {
        const int to = row + (event->key() == Qt::Key_Up ? -1 : 1);
        if (to >= 0 && to < static_cast<int>(list.size())) {
            std::swap(list[static_cast<size_t>(row)], list[static_cast<size_t>(to)]);
            setFiles(list, to);
        }
        // Returns even when the line is already at the edge, so that the base class does not
        // handle the same key as cursor movement.
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The dialog

TfrmMerge::TfrmMerge(const OpenElements& elements, std::unique_ptr<TElement>& master,
                     QWidget* parent)
    : QDialog(parent), elements_(elements), master_(master) {
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("Merge Extracted Data Files (") +
                   platform::fromCp1252(master->name) + QStringLiteral(")"));
    // The hook and the master's file name are looked up when files are asked for and not now, so a
    // hook installed after the dialog was built still counts.
    chooseExtractFiles = [this] {
        return gChooseExtractFilesHook ? gChooseExtractFilesHook()
                                       : ChooseExtractFiles(this, master_->fileName);
    };
    chooseReportFile = [this] { return ChooseReportFile(this); };

    pages_ = new QStackedWidget(this);

    // Setup page: the file list and its buttons.
    auto* setup = new QWidget(pages_);
    setup->setObjectName(QStringLiteral("tabMergeSetup"));
    lbxFileList_ = new TMergeFileList(setup);
    lbxFileList_->setObjectName(QStringLiteral("lbxFileList"));
    btnAdd_ = new QPushButton(QStringLiteral("&Add File(s)"), setup);
    btnDelete_ = new QPushButton(QStringLiteral("Delete File"), setup);
    btnMoveUp_ = new QPushButton(QStringLiteral("Move &Up"), setup);
    btnMoveDn_ = new QPushButton(QStringLiteral("Move &Down"), setup);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* button : {btnAdd_, btnDelete_, btnMoveUp_, btnMoveDn_}) {
        // Qt makes push buttons in a dialog auto-default, and Enter would then press whichever has
        // the focus. Turning that off leaves Enter to OK.
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    listButtons->addStretch();
    auto* setupLayout = new QHBoxLayout(setup);
    setupLayout->addWidget(lbxFileList_, 1);
    setupLayout->addLayout(listButtons);
    pages_->addWidget(setup);

    // Results page: the report.
    auto* results = new QWidget(pages_);
    results->setObjectName(QStringLiteral("tabMergeResults"));
    HTMLViewer1_ = new QTextBrowser(results);
    HTMLViewer1_->setObjectName(QStringLiteral("HTMLViewer1"));
    // A click on a link must not replace the report with another page.
    HTMLViewer1_->setOpenLinks(false);
    HTMLViewer1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HTMLViewer1_->setStyleSheet(QStringLiteral("background: white;"));
    QFont font(QStringLiteral("Cambria"));
    HTMLViewer1_->document()->setDefaultFont(font);
    HTMLViewer1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(HTMLViewer1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy"), HTMLViewer1_, &QTextBrowser::copy);
        menu.exec(HTMLViewer1_->mapToGlobal(at));
    });
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(HTMLViewer1_);
    pages_->addWidget(results);

    // The bottom row.
    btnPrint_ = new QToolButton(this);
    btnPrint_->setText(QStringLiteral("Print"));
    btnPrint_->setToolTip(QStringLiteral("Print the merge report (Ctrl+P)"));
    btnSave_ = new QToolButton(this);
    btnSave_->setText(QStringLiteral("Save"));
    btnSave_->setToolTip(QStringLiteral("Save the merge report (Ctrl+S)"));
    btnPrint_->hide();
    btnSave_->hide();
    lblF10_ = new QLabel(QStringLiteral("F10:"), this);
    btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk_->setDefault(true);
    // Never the default: rows that cannot be verified are applied only when the user asks.
    btnApplyUnverified_ = new QPushButton(QStringLiteral("Apply &unverified rows"), this);
    btnApplyUnverified_->setAutoDefault(false);
    btnApplyUnverified_->setToolTip(
        QStringLiteral("Merge again, also taking the rows marked [unverified, not applied]: "
                       "they may overwrite changes made in the master after the extract was "
                       "written"));
    btnApplyUnverified_->hide();
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel_->setAutoDefault(false);
    HelpBtn_ = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnPrint_);
    bottom->addWidget(btnSave_);
    bottom->addStretch();
    bottom->addWidget(btnApplyUnverified_);
    bottom->addWidget(lblF10_);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);
    bottom->addWidget(HelpBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(bottom);
    resize(720, 480);

    // The shortcuts are actions of the dialog with window scope, so they work whichever child
    // widget has the focus.
    auto addShortcut = [this](const QKeySequence& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addShortcut(QKeySequence(Qt::Key_F10), [this] {
        if (btnOk_->isEnabled()) okClicked();
    });
    addShortcut(QKeySequence(Qt::Key_F1), [this] { showHelp(); });
    // Print and Save are hidden until a merge has filled the report, so their visibility tells
    // whether there is anything to print or save.
    addShortcut(QKeySequence(QStringLiteral("Ctrl+P")), [this] {
        if (btnPrint_->isVisible()) printReport();
    });
    addShortcut(QKeySequence(QStringLiteral("Ctrl+S")), [this] {
        if (btnSave_->isVisible()) saveReport();
    });
    addShortcut(QKeySequence(QStringLiteral("Ctrl+A")), [this] {
        if (onResultsPage()) HTMLViewer1_->selectAll();
    });

    connect(btnAdd_, &QPushButton::clicked, this, [this] { addFiles(); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] {
        std::vector<std::string> list = lbxFileList_->files();
        const int row = lbxFileList_->currentRow();
        if (row < 0) return;
        list.erase(list.begin() + row);
        lbxFileList_->setFiles(list, std::min<int>(row, static_cast<int>(list.size()) - 1));
    });
    connect(btnMoveUp_, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(btnMoveDn_, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(btnOk_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(btnApplyUnverified_, &QPushButton::clicked, this, [this] { applyUnverifiedRows(); });
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmMerge::reject);
    connect(HelpBtn_, &QPushButton::clicked, this, [this] { showHelp(); });
    connect(btnPrint_, &QToolButton::clicked, this, [this] { printReport(); });
    connect(btnSave_, &QToolButton::clicked, this, [this] { saveReport(); });
    // Both signals are needed: one tells of a rebuilt list, the other of a mere change of the
    // selected line.
    connect(lbxFileList_, &TMergeFileList::listChanged, this, [this] { setButtonStatus(); });
    connect(lbxFileList_, &QListWidget::currentRowChanged, this, [this] { setButtonStatus(); });

    saver_ = new TFormSaver(this);
    saver_->setKey(programSettingsKey());
    saver_->setScreenCentred(true);
    saver_->Loaded();
    // Sets the buttons for the list as it is now, still empty.
    setButtonStatus();
}

TfrmMerge::~TfrmMerge() = default;

// The index follows the order in which the constructor adds the pages: 0 is the setup, 1 the
// results.
bool TfrmMerge::onResultsPage() const {
    return pages_->currentIndex() == 1;
}

void TfrmMerge::setButtonStatus() {
    const TMergeListButtons state =
        mergeListButtons(lbxFileList_->count(), lbxFileList_->currentRow());
    btnDelete_->setEnabled(state.remove);
    btnMoveUp_->setEnabled(state.moveUp);
    btnMoveDn_->setEnabled(state.moveDown);
    // On the results page OK belongs to mergeFiles(), which keeps it disabled while files are
    // being merged. A signal from the list must not enable it there.
    if (!onResultsPage()) {
        btnOk_->setEnabled(state.ok);
        lblF10_->setEnabled(state.ok);
    }
}

void TfrmMerge::moveSelected(int32_t step) {
    std::vector<std::string> list = lbxFileList_->files();
    const int row = lbxFileList_->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= static_cast<int>(list.size())) return;
    std::swap(list[static_cast<size_t>(row)], list[static_cast<size_t>(to)]);
    lbxFileList_->setFiles(list, to);
}

void TfrmMerge::addFiles() {
    std::vector<std::string> chosen =
        chooseExtractFiles ? chooseExtractFiles() : std::vector<std::string>{};
    if (chosen.empty()) return;
    // Only the newly chosen names are sorted; they go after the lines already there, whose order
    // the user may have set himself. The order counts, because mergeFiles() works through the list
    // from top to bottom.
    sortFileNames(chosen);
    std::vector<std::string> list = lbxFileList_->files();
    list.insert(list.end(), chosen.begin(), chosen.end());
    lbxFileList_->setFiles(list, lbxFileList_->currentRow());
}

void TfrmMerge::okClicked() {
    // OK being enabled serves as the guard against starting or closing in the middle of a merge.
    if (!btnOk_->isEnabled()) return;
    if (onResultsPage())
        accept();
    else
        mergeFiles();
}

void TfrmMerge::applyUnverifiedRows() {
    // Needs a finished run that held rows back. A disabled OK means the merge is still going on or
    // was cancelled, and then the run must not be touched.
    if (!run_ || !onResultsPage() || run_->heldRows() == 0 || !btnOk_->isEnabled()) return;
    // The first merge has to be taken back before the second starts, since the second goes through
    // the same files from the beginning and would otherwise apply them to a master that already
    // holds their rows.
    run_->undo();
    mergeFiles(true);
}

void TfrmMerge::mergeFiles(bool applyUnverified) {
    const std::vector<std::string> files = lbxFileList_->files();
    if (files.empty()) return;
    std::unique_ptr<TSpitTemplate> report;
    try {
        // The report template is loaded before anything else, so a missing one stops the merge
        // while the master is still untouched.
        report = std::make_unique<TSpitTemplate>(true, kTemplateName);
    } catch (const SpitFileNotFound& missing) {
        // Nothing has been merged: the master is unchanged and the list stays for another try.
        Message(platform::MessageKind::Error, missing.what(), platform::buttons::OK);
        return;
    }
    pages_->setCurrentIndex(1);
    btnOk_->setEnabled(false);
    lblF10_->setEnabled(false);
    btnApplyUnverified_->hide();
    // Lets the results page be painted before the first file is merged.
    QApplication::processEvents();
    cancelled_ = false;
    // The run works on the caller's own master and must stay alive after this method, because
    // reject() and applyUnverifiedRows() undo through it.
    run_ = std::make_unique<TMergeRun>(elements_, master_);
    run_->applyUnverified = applyUnverified;
    for (const std::string& file : files) {
        if (cancelled_) break;
        run_->mergeFile(platform::NativePath(file));
        // Handles a press of Cancel between two files: reject() runs from in here, undoes the run
        // and sets cancelled_, and the loop then stops before the next file.
        QApplication::processEvents();
    }
    fillMergeReport(run_->reports(), *report);
    // The report is kept as code page 1252 bytes for saveReport(), while the viewer gets a Unicode
    // copy.
    reportText_ = report->GenerateToString();
    HTMLViewer1_->setHtml(platform::fromCp1252(reportText_));
    btnPrint_->show();
    btnSave_->show();
    // After a cancelled merge OK stays disabled, since the changes were taken back and there is
    // nothing to accept.
    if (!cancelled_) {
        btnOk_->setEnabled(true);
        lblF10_->setEnabled(true);
        btnApplyUnverified_->setVisible(run_->heldRows() > 0);
        btnOk_->setDefault(true);
    }
}

// The target is checked before the question about overwriting, so the user is not asked about a
// file that may not be written anyway. What is saved is the generated text itself and not the
// viewer's rendering of it.
void TfrmMerge::saveReport() {
    const std::string chosen = chooseReportFile ? chooseReportFile() : std::string();
    if (chosen.empty()) return;
    const platform::NativePath path(chosen);
    platform::FileSystem& fs = platform::fileSystem();
    if (!platform::saveTargetAllowed(path)) return;
    if (fs.exists(path) &&
        Message(platform::MessageKind::Warning, "File already exists - overwrite?",
                platform::buttons::YesNo) != platform::idYes)
        return;
    if (!fs.writeFile(path, reportText_, platform::userFileWrite()))
        Message(platform::MessageKind::Error, "Unable to write file!", platform::buttons::OK);
}

void TfrmMerge::printReport() {
    QPrinter printer;
    // Set before the print dialog opens, so landscape is a suggestion the user can still change
    // there.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A PDF file chosen in the dialog is written whole or not at all; its failure is said there.
    platform::PrintTarget target(printer);
    if (!target.begin()) return;
    HTMLViewer1_->document()->print(&target.device());
    if (!target.finish() && !target.toPdfFile())
        Message(platform::MessageKind::Error, "Error!  Unable to print report!",
                platform::buttons::OK);
}

void TfrmMerge::showHelp() {
    ShowHelp(onResultsPage() ? "Results (Merge)" : "Setup (Merge)");
}

// The merged rows are already in the master, so accepting needs nothing beyond closing.
void TfrmMerge::accept() {
    QDialog::accept();
}

void TfrmMerge::reject() {
    // Cancel after a merge gives the master back exactly as it was before.
    if (run_ && onResultsPage()) {
        run_->undo();
        // Tells a loop in mergeFiles() that is still running, and whose event handling led here,
        // not to merge further files.
        cancelled_ = true;
    }
    QDialog::reject();
}

// Closing the window goes the same way as Cancel, so it takes back a merge too. The event is
// ignored because reject() does the closing.
void TfrmMerge::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

// The file list holds one name per line. When it is empty the file chooser opens at once, and with
// nothing chosen the dialog is not shown and the result is false. A null master is turned away
// first, since the dialog's constructor reads its name.
bool MergeExtractFiles(const OpenElements& elements, std::unique_ptr<TElement>& master,
                       const std::string& fileList, QWidget* parent) {
    if (!master) return false;
    TfrmMerge dialog(elements, master, parent);
    std::vector<std::string> files = platform::splitLines(fileList, {.skipEmpty = true});
    dialog.fileList()->setFiles(files, files.empty() ? -1 : 0);
    if (files.empty()) dialog.addFiles();
    if (dialog.fileList()->count() == 0) return false;
    if (gMergeDialogHook) {
        const int hooked = gMergeDialogHook(dialog);
        if (hooked >= 0) return hooked == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korva

// The merge and extract windows run their real dialogs again: the hooks a test put in are gone.
KORVA_REGISTER_LAYER_RESET(sync, platform::Layer::Sync, platform::LayerPart::Qt, [] {
    // An empty std::function tests as false, which is what the callers look at before they use a
    // hook.
    korva::gMergeDialogHook = {};
    korva::gChooseExtractFilesHook = {};
    korva::gAutoExtractDialogHook = {};
});
