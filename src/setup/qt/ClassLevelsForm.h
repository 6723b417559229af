#pragma once
// "Edit Classification Levels" (the ordered list of an element's levels, highest first) and
// "Edit Classification Level" (one line). The rules are setup/ClassLevels.h's.
#include <QDialog>

#include <string>
#include <vector>

#include "setup/ClassLevels.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace korva {

struct OptionListActions;

class TNewVlb;

class TfrmEditSecDef : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditSecDef(const TSecClassInfo& info, QWidget* parent = nullptr);

    LevelListSession& session() { return session_; }
    void validateOptions();
    void setCodesDisplay(bool show);
    void addLevel();
    void editSelected();
    void okClick();

    QLineEdit* edtOption;
    QLineEdit* edtMarker;
    QLineEdit* edtCode;
    QPushButton* btnAdd;
    QPushButton* btnPlus;
    QLabel* lblDirections;
    QLabel* lblBadStart;
    QLabel* lblNameUnique;
    QLabel* lblMarkUnique;
    QLabel* lblCodeUnique;
    QLabel* lblNameBlank;
    QLabel* lblMarkBlank;
    QCheckBox* chkShowCodes;
    QLabel* lblCodeHeader;
    TNewVlb* vlbOptions;
    QMenu* mnuOptions;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDn;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QLabel* lblF2;
    QLabel* lblDel;
    QPushButton* btnReset;
    QPushButton* OKBtn;
    QLabel* lblF10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLevelList();
    void arrangeControls(QPushButton* btnCodesInfo, QPushButton* CancelBtn, QPushButton* helpBtn);
    void connectControls(QPushButton* btnCodesInfo, QPushButton* CancelBtn, QPushButton* helpBtn);
    void refreshList();
    void updateButtons();
    void run(bool (LevelListSession::*step)());
    OptionListActions listActions();

    LevelListSession session_;
    bool syncing_ = false;
};

class TfrmEditSecLevel : public QDialog {
    Q_OBJECT
public:
    TfrmEditSecLevel(std::vector<std::string> others, const std::string& line, bool showCode,
                     QWidget* parent = nullptr);
    std::string line() const;
    void validateOptions();

    QLineEdit* edtOption;
    QLineEdit* edtMarker;
    QLineEdit* edtCode;
    QLabel* lblWarnings;
    QPushButton* OKBtn;

private:
    std::vector<std::string> others_;
};

// The list editor on the block's levels; on OK they are stored back. True on OK.
bool EditClassificationLevels(TSecClassInfo& info, QWidget* parent = nullptr);
// One line of the list; true on OK.
bool EditClassificationLevel(std::vector<std::string>& lines, int32_t index, bool showCode,
                             QWidget* parent = nullptr);

} // namespace korva
