#pragma once
// "Edit User-Defined Selection Options": one selection's name, active state and options, and
// the option window "Edit User-Defined Selection Option:". The rules live in setup/UdsRules.h;
// the windows show them.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Element.h"
#include "setup/UdsRules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace korva {

struct OptionListActions;

class TNewVlb;

class TfrmEditUdsDef : public QDialog {
    Q_OBJECT
public:
    TfrmEditUdsDef(int32_t index, std::array<TUserVarDef, kUserVarDefCount>& definitions,
                   QWidget* parent = nullptr);

    UdsEditSession& session() { return session_; }
    void validateOptions();
    void setCodesDisplay(bool show);
    void addOption();
    void editSelected();
    void deleteSelected();
    void moveUp();
    void moveDown();
    void sortOptions();
    void okClick();

    QLineEdit* edtName;
    QCheckBox* chkActive;
    QPushButton* btnResetName;
    QLabel* lblNameUnique;
    QLabel* lblNameBlank;
    QLineEdit* edtOption;
    QLineEdit* edtCode;
    QPushButton* btnAdd;
    QPushButton* btnPlus;
    QLabel* lblDirections;
    QLabel* lblOptionUnique;
    QLabel* lblOptionBlank;
    QLabel* lblCodeUnique;
    QLabel* lblNoOptions;
    QCheckBox* chkShowCodes;
    QPushButton* btnCodesHelp;
    QPushButton* btnDeleteAll;
    QLabel* lblCodeHeader;
    TNewVlb* vlbOptions;
    QMenu* mnuOptions;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnSort;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* lblF10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildOptionList();
    void arrangeControls(QLabel* nameLabel, QPushButton* btnHelp);
    void connectControls(QPushButton* btnHelp);
    void refreshList();
    void updateButtons();
    OptionListActions listActions();

    std::array<TUserVarDef, kUserVarDefCount>& definitions_;
    UdsEditSession session_;
    bool syncing_ = false;
};

class TfrmEditUdsOption : public QDialog {
    Q_OBJECT
public:
    TfrmEditUdsOption(std::vector<std::string> others, const std::string& entry, bool showCode,
                      QWidget* parent = nullptr);

    std::string entry() const;
    void validateOptions();

    QLineEdit* edtOption;
    QLineEdit* edtCode;
    QLabel* lblOptionUnique;
    QLabel* lblCodeUnique;
    QLabel* lblOptionBlank;
    QLabel* lblCodeBlank;
    QPushButton* btnOk;

private:
    std::vector<std::string> others_;
    bool showCode_;
};

// Edits definition `index` of the eight; they change only on Ok. True on Ok.
bool EditUdsDefinition(int32_t index, std::array<TUserVarDef, kUserVarDefCount>& definitions,
                       QWidget* parent = nullptr);
// Edits entry `position` of the working list in place; true on Ok.
bool EditUdsOption(std::vector<std::string>& entries, int32_t position, bool showCode,
                   QWidget* parent = nullptr);

} // namespace korva
