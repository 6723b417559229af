#pragma once
// The reader's small windows: the QIRN search dialog and its progress panel, the yes/no
// confirmation with an optional check box, the about box (also the start-up splash), the book
// summary, and the user name of the provenance comments.
#include "platform/NativePath.h"
#include "reader/Qirn.h"
#include "reader/QirnOptions.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QSpinBox;
class QRadioButton;
class QGroupBox;
class QCheckBox;
class QPushButton;
class QProgressBar;

namespace reader {

// TQIRNDialog: search words, range, matching condition, scope and fuzzy logic.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // `inBook`: caption "QIRN Search: " with the scope group; else "Librarian Search: ".
    SearchDialog(TQIRNOptions& options, bool inBook, bool fuzzyEnabled, QWidget* parent = nullptr);
    // Begin: counts the phrases (at most 15) and takes the values into the options.
    void begin();
    std::function<void()> onHelp;

    QLineEdit* edtSearchWords = nullptr;
    QSpinBox* edtSearchRange = nullptr;
    QRadioButton* matchButtons[3] = {};
    QGroupBox* rgScope = nullptr;
    QRadioButton* scopeEntire = nullptr;
    QRadioButton* scopeContext = nullptr;
    QCheckBox* cbxFuzzy = nullptr;
    QPushButton* btnBegin = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    TQIRNOptions& options_;
};

// TDisplayPanel: the "Searching..." panel of a long scan, over its owner.
class ProgressPanel : public QFrame, public ScanProgress {
public:
    ProgressPanel(QWidget* owner, const QString& caption);
    void show(int32_t total) override;
    void setPosition(int32_t position) override;
    void finish(int32_t total) override;

private:
    QLabel* label_ = nullptr;
    QProgressBar* gauge_ = nullptr;
};

// TfrmConfirm, "Confirm": a question with Yes (the default) and No (also Escape), an optional
// check box and an optional Help button. Y and N answer as in the program's message boxes. The
// question is shown on one line as far as it fits (186 pixels at least, wrapped beyond the
// widest line the box takes) and the box is just as large as what it shows.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // `help` opens the reader's help at `helpTopic`; an empty topic hides Help.
    ConfirmDialog(const std::string& line, const std::string& checkCaption, bool checked,
                  const std::string& helpTopic, std::function<void(const std::string&)> help,
                  QWidget* parent = nullptr);

    static constexpr int kLineWidth = 186;
    static constexpr int kWidestLine = 420;

    QLabel* picture = nullptr;
    QLabel* lblLine1 = nullptr;
    QCheckBox* checkBox = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnHelp = nullptr;
};

// TfrmConfirm: returns QDialog::Accepted for Yes, Rejected for No (or the close box).
// `checked` takes the check box's state.
int ShowConfirmDialog(QWidget* parent, const std::string& line, const std::string& checkCaption,
                      bool& checked, const std::string& helpTopic,
                      const std::function<void(const std::string&)>& help);

// The about box, modal.
void ShowAboutBox(QWidget* parent, const std::string& version);
// The splash: the about box without border and button, closed after 1.5 seconds.
QWidget* ShowSplash(const std::string& version);

// The summary of a handbook with its header fields.
void ShowBookSummary(QWidget* parent, const platform::NativePath& fileName,
                     const std::function<void(const QString&)>& openLink);

// The user's name: trimmed, upper case, cut before its first ".".
std::string GetNetworkUserName();
std::string networkUserNameOf(std::string_view name);

} // namespace reader
