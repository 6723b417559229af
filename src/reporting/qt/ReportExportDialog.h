#pragma once
// The viewer's Export dialog: the presentation file to write and the pages to export (all, or
// a range), checked before the dialog closes.
#include <QDialog>

#include <functional>
#include <string>

#include "reporting/ViewerRules.h"

class QLabel;
class QString;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korva {

class TfrmReportsExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportsExportDlg(const TExportOpts& opts, QWidget* parent = nullptr);

    // The save dialog of the file choice (code-page text in and out): it gets the file it
    // starts with, folder and name; empty: the toolkit's.
    std::function<std::string(const std::string& start)> saveFileDialog;
    // The report's name, which a file not yet named is proposed under.
    std::string reportName;

    void setFilename(const std::string& name);
    const std::string& fileName() const { return fileName_; }
    // The file choice ("&Select File").
    void selectFile();
    // OK: checks the range; closes with OK when it is accepted.
    void okClick();
    // The options as confirmed.
    TExportOpts options() const;

    QLabel* fileLabel = nullptr;
    QPushButton* selectBtn = nullptr;
    QRadioButton* allRB = nullptr;
    QRadioButton* pagesRB = nullptr;
    QLabel* fromLabel = nullptr;
    QLabel* toLabel = nullptr;
    QLineEdit* fromEdit = nullptr;
    QLineEdit* toEdit = nullptr;
    QPushButton* okBtn = nullptr;
    QLabel* okKeyLabel = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateToEdit();
    TExportOpts opts_;
    std::string fileName_;
};

// Shows the dialog over `opts`; true when the user confirmed a file and a range. With no file
// yet, the file choice runs first, and no choice means no dialog.
bool ShowExportDialog(TExportOpts& opts, QWidget* parent,
                      const std::function<std::string(const std::string&)>& saveFileDialog = {},
                      const std::string& reportName = {});

// The save dialogs of the reports' files (the Export dialog's and the Print Report dialog's
// file choice) share where they start. Names are code-page text.
//
// Where the reports' own files go: the desktop's documents folder, else the home folder.
std::string reportsFolder();
// The file a report's save dialog starts with: `offered` when it names its folder; else the
// offered name, or with none the report's name (reportFileStem) with `extension` (".pptx"), in
// the folder the last report file chosen this session went to while it is there, else in
// `kindFolder` (the report kind's own, from an earlier session) while it is there, else where
// reports go. Never a name without a stem, never the folder the program was started from.
std::string reportFileDialogStart(const std::string& offered, const std::string& reportName,
                                  const std::string& extension, const std::string& kindFolder = {});
// Remembers the folder of a file chosen in a report's save dialog, for the next one.
void rememberReportFileFolder(const std::string& chosen);
// The toolkit's save dialog of a report file, starting at `start`; the file chosen, "" when
// cancelled. It asks nothing about an existing file: its callers do.
std::string runReportFileDialog(QWidget* parent, const QString& caption, const std::string& start,
                                const QString& filter, const QString& suffix);

} // namespace korva
