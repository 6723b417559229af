#pragma once
// The Merge Extracted Data Files dialog: a list of extract files, merged in list order into
// the master on OK, then the merge report, which the user can print or save. OK keeps the
// merged master; Cancel after the merge gives the master back as it was.
#include <QDialog>
#include <QListWidget>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Element.h"
#include "sync/Merge.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace korva {

class TFormSaver;

// The file list: extract files dropped from outside go in at the line under the drop point;
// a line dragged within the list moves there.
class TMergeFileList : public QListWidget {
    Q_OBJECT
public:
    explicit TMergeFileList(QWidget* parent = nullptr);
    std::vector<std::string> files() const; // the native names, top to bottom
    void setFiles(const std::vector<std::string>& files, int32_t selected = -1);
    // Inserts dropped files at the line at `row` (the end when none); returns how many.
    int32_t dropFiles(int32_t row, const std::vector<std::string>& names);

signals:
    void listChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmMerge : public QDialog {
    Q_OBJECT
public:
    TfrmMerge(const OpenElements& elements, std::unique_ptr<TElement>& master,
              QWidget* parent = nullptr);
    ~TfrmMerge() override;

    // Choosers of the file dialogs (tests replace them): the extract files to add (native
    // names), and the file to save the report as (empty: cancelled).
    std::function<std::vector<std::string>()> chooseExtractFiles;
    std::function<std::string()> chooseReportFile;

    TMergeFileList* fileList() const { return lbxFileList_; }
    QTextBrowser* viewer() const { return HTMLViewer1_; }
    QPushButton* okButton() const { return btnOk_; }
    // "Apply &unverified rows": shown after a merge that held back rows it could not verify.
    QPushButton* applyUnverifiedButton() const { return btnApplyUnverified_; }
    const std::string& reportText() const { return reportText_; }
    bool onResultsPage() const;

    // Add: the chosen files, sorted by name, appended to the list.
    void addFiles();
    // OK on the setup page: the merge run and its report. With `applyUnverified` the rows that
    // cannot be verified are applied as well (the user's choice after a first run).
    void mergeFiles(bool applyUnverified = false);
    // The user's choice to take the held-back rows too: the master goes back to its start and
    // the files are merged again with them.
    void applyUnverifiedRows();
    // Saves the report (with the overwrite question); Print sends it to the printer.
    void saveReport();
    void printReport();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setButtonStatus();
    void moveSelected(int32_t step);
    void okClicked();
    void showHelp();

    OpenElements elements_;
    std::unique_ptr<TElement>& master_;
    std::unique_ptr<TMergeRun> run_;
    std::string reportText_;
    bool cancelled_ = false;

    QStackedWidget* pages_ = nullptr;
    TMergeFileList* lbxFileList_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnMoveUp_ = nullptr;
    QPushButton* btnMoveDn_ = nullptr;
    QTextBrowser* HTMLViewer1_ = nullptr;
    QToolButton* btnPrint_ = nullptr;
    QToolButton* btnSave_ = nullptr;
    QLabel* lblF10_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnApplyUnverified_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* HelpBtn_ = nullptr;
    TFormSaver* saver_ = nullptr;
};

// The merge dialog for the master, one of `elements`: `fileList` holds extract file names one
// per line, or is empty to let the user add files at once. False when no file was chosen or the
// dialog was cancelled; true when it closed with OK.
bool MergeExtractFiles(const OpenElements& elements, std::unique_ptr<TElement>& master,
                       const std::string& fileList, QWidget* parent = nullptr);

// Installed by tests: runs with the dialog just before it is shown modally and returns the
// result to use instead of showing it (std::nullopt-like: -1 shows it).
extern std::function<int(TfrmMerge&)> gMergeDialogHook;
// Installed by tests: answers the Add button's file dialog in place of showing it.
extern std::function<std::vector<std::string>()> gChooseExtractFilesHook;

} // namespace korva
