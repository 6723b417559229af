#pragma once
// The Auto-Extract Data dialog: asks for a root file name and writes one extract file per
// person of the element, showing its progress line by line.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "registry/OpenElements.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korva {

class TFormSaver;

class TfrmAutoExtract : public QDialog {
    Q_OBJECT
public:
    TfrmAutoExtract(const OpenElements& elements, int32_t elementIndex, QWidget* parent = nullptr);
    ~TfrmAutoExtract() override;

    // The save dialog of the root button (tests replace it): the chosen name, empty when none.
    std::function<std::string(const std::string& proposed)> chooseRoot;

    QLineEdit* rootField() const { return edtRootFilename_; }
    QLabel* example() const { return mmoExample_; }
    QPlainTextEdit* memo() const { return Memo1_; }
    QPushButton* okButton() const { return btnOk_; }
    bool cancelled() const { return cancelled_; }
    bool running() const { return running_; }
    bool onResultsPage() const;

    // OK (button or F10): closes on the results page; on the setup page checks the root and
    // writes the extracts.
    void okClicked();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rootChanged();
    void doAutoExtraction(const std::string& root);

    OpenElements elements_;
    int32_t elementIndex_;
    bool cancelled_ = false;
    bool running_ = false;

    QStackedWidget* pages_ = nullptr;
    QLineEdit* edtRootFilename_ = nullptr;
    QToolButton* btnGetRootFilename_ = nullptr;
    QLabel* mmoExample_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
    QLabel* lblF10_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* HelpBtn_ = nullptr;
    TFormSaver* saver_ = nullptr;
};

// The dialog for the open element at that index. True when it closed with OK.
bool ShowAutoExtract(const OpenElements& elements, int32_t& elementIndex,
                     QWidget* parent = nullptr);

// Installed by tests: runs with the dialog in place of showing it modally and gives the
// result (-1 shows it after all).
extern std::function<int(TfrmAutoExtract&)> gAutoExtractDialogHook;

} // namespace korva
