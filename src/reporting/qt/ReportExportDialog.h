#pragma once
// The viewer's Export dialog: the presentation file to write and the pages to export (all, or
// a range), checked before the dialog closes.
#include <QDialog>

#include <functional>
#include <string>

#include "reporting/ViewerRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korva {

class TfrmReportsExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportsExportDlg(const TExportOpts& opts, QWidget* parent = nullptr);

    // The save dialog of the file choice (code-page text in and out); empty: the desktop's.
    std::function<std::string(const std::string& offered)> saveFileDialog;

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
                      const std::function<std::string(const std::string&)>& saveFileDialog = {});

} // namespace korva
