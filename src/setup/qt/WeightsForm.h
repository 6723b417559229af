#pragma once
// "Category/Risk/Question Weights": saves the current element's weights to a weight file,
// loads one into it, deletes weight files and resets every weight. Each command takes effect
// at once, so the window has Close and no Cancel.
#include <QDialog>

#include "setup/WeightFiles.h"

class QLabel;
class QPushButton;
class QWidget;

namespace korva {

class ServiceRegistry;

class Tsetweights : public QDialog {
    Q_OBJECT
public:
    // `services` (may be nullptr) provides the results window of applied ".xwgt" files.
    Tsetweights(TElement& element, const ServiceRegistry* services, QWidget* parent = nullptr);

    void LoadBTNClick();
    void SaveBTNClick();
    void DeleteBTNClick();
    void ResetAllWeights();
    void btnCloseClick();

    // The file dialogs and the results window; tests replace them.
    WeightsDialogHooks hooks;

    QWidget* Panel1 = nullptr;
    QLabel* Panel2 = nullptr; // "Processing..."
    QPushButton* LoadBTN = nullptr;
    QPushButton* SaveBTN = nullptr;
    QPushButton* DeleteBTN = nullptr;
    QPushButton* btnResetWeights = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* helpBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setBusy(bool busy);

    TElement& element_;
    bool closing_ = false;
};

// Creates the dialog for the element, shows it modally and releases it.
void ShowWeightsDialog(TElement& element, const ServiceRegistry* services = nullptr);

} // namespace korva
