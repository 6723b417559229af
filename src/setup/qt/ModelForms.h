#pragma once
// Knowledge models: the manager "KORVA Models" (TfrmManageBaselines), which saves the current
// element's structure as a model and deletes the user's models, and "Create New Element"
// (TfrmNewElement), which builds a new open element from a chosen model.
#include <QDialog>

#include <string>
#include <vector>

#include "registry/OpenElements.h"
#include "setup/KnowledgeModels.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korva {

struct TElement;

class TfrmManageBaselines : public QDialog {
    Q_OBJECT
public:
    TfrmManageBaselines(TElement& element, const ModelFolders& folders, QWidget* parent = nullptr);

    // Reads the lists; false (after the rights message) when the manager may not open.
    bool scanForKnowledgeModels();
    void resetGbxDeleteModels();
    bool writeBLlist();
    void saveBtnClick();
    void deleteBtnClick();
    void ElemNameEditChange();

    const ManagerModels& models() const { return models_; }

    QLineEdit* ElemNameEdit = nullptr;
    QLabel* lblProtectWarning = nullptr;
    QPushButton* saveBtn = nullptr;
    QGroupBox* gbxDeleteModels = nullptr;
    QComboBox* cbxBaselines = nullptr;
    QPushButton* deleteBtn = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* helpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCombo();
    std::string selectedModel() const;

    TElement& element_;
    ModelFolders folders_;
    ManagerModels models_;
    bool closing_ = false;
};

// The manager for the element.
void ManageKnowledgeModels(TElement& element);

class TfrmNewElement : public QDialog {
    Q_OBJECT
public:
    TfrmNewElement(const std::vector<ModelChoice>& choices, QWidget* parent = nullptr);

    QListWidget* lbxBaselines = nullptr;
    QLineEdit* ElemNameEdit = nullptr;
    QPushButton* CreateBTN = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* helpBtn = nullptr;
};

// File > New Element: true when a new element joined the list of open elements.
bool CreateNewElement(const OpenElements& elements);

} // namespace korva
