#pragma once
// "Security [Classified Processing] Info" and its source dialog "Edit Classified Data Source".
// The rules are setup/SecurityInfo.h's.
#include <QDialog>

#include <array>
#include <functional>

#include "registry/OpenElements.h"
#include "setup/SecurityInfo.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QWidget;

namespace korva {

class TNewVlb;

class TSecurityInfoForm : public QDialog {
    Q_OBJECT
public:
    TSecurityInfoForm(const TElement& element, const OpenElements& elements,
                      QWidget* parent = nullptr);

    SecurityInfoSession& session() { return session_; }
    void setClassifiedEnabled(bool on);
    void setClassTyp(char type);
    void edtItemChange();
    void btnAddSourceClick();
    void okClick();

    // Opens the level editor on the scratch block (tests replace it).
    std::function<bool(TSecClassInfo&)> editLevels;

    QLabel* lblElementName;
    QCheckBox* chkEnableSecInfo;
    QWidget* pnlType;
    QRadioButton* rbOriginal;
    QRadioButton* rbDerived;
    QRadioButton* rbMultiple;
    QWidget* pnlClassBy;
    QLabel* lblClassBy;
    std::array<QLineEdit*, 4> edtClassLines{}; // edtClassBy1, edtClassBy2, edtDeclass1, edtDeclass2
    QWidget* pnlReasons;
    std::array<QCheckBox*, kReasonCount> chkReason{};
    QWidget* pnlEmpty;
    QWidget* pnlSources;
    std::array<QLineEdit*, 4> edtSourceLines{}; // edtSource1, edtSource2, edtDeclass3, edtDeclass4
    QPushButton* btnAddSource;
    TNewVlb* vlbSources;
    QMenu* mnuSources;
    QWidget* pnlLevels;
    QPushButton* btnEditClassLevels;
    QPushButton* btnApplyDefsToAll;
    QPushButton* OKBtn;
    QLabel* lblF10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's panels, built in the order they stand, and the controls' handlers.
    void buildTypePanel();
    void buildClassByPanel();
    void buildReasonsPanel();
    void buildSourcesPanel();
    void buildLevelsPanel();
    void connectControls(QPushButton* CancelBtn, QPushButton* helpBtn);
    void showLines();
    void readLines();
    void refreshSources();
    void editSource();

    OpenElements elements_;
    SecurityInfoSession session_;
    bool loading_ = false;
};

class TfrmEditSecSource : public QDialog {
    Q_OBJECT
public:
    TfrmEditSecSource(const TSecSource& source, QWidget* parent = nullptr);
    std::array<QLineEdit*, 4> lines{};
    QPushButton* OKBtn;
};

// The dialog for one element; on OK the element takes the flag and the block. True on OK.
bool EditSecurityInfo(TElement& element, const OpenElements& elements, QWidget* parent = nullptr);

} // namespace korva
