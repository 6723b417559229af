#pragma once
// "Element Properties": the element's name, security key, user-defined flags and selections,
// risk-id offsets and the hidden maximum of actions. The rules are setup/ElementProps.h's.
#include <QDialog>

#include <array>
#include <functional>

#include "registry/OpenElements.h"
#include "setup/ElementProps.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korva {

class TUintEdit;

class TElementpropertiesForm : public QDialog {
    Q_OBJECT
public:
    TElementpropertiesForm(TElement& element, const OpenElements& elements,
                           QWidget* parent = nullptr);

    ElementPropsSession& session() { return session_; }
    void validate();
    void okClick();
    // The drop of "Selection" label `from` on label or button `to`.
    bool dropSelection(int32_t from, int32_t to);
    void refreshUdsButton(int32_t i);
    bool hiddenFieldShown() const;

    // Opens the selection editor on working copy i (tests replace it).
    std::function<bool(int32_t index, std::array<TUserVarDef, kUserVarDefCount>&)> editSelection;
    // Opens the notes on the scratch element (tests replace it).
    std::function<void(TElement&)> editNotes;

    QLineEdit* ElemNameEdit;
    QLabel* lblNameBlank;
    QPushButton* btnViewNotes;
    QLabel* lblMaxActions;
    TUintEdit* edtMaxActions;
    QLineEdit* edtSecKey1;
    QLineEdit* edtSecKey2;
    QLabel* lblReenter;
    QLabel* lblKeysMatch;
    std::array<QLabel*, kUdfCount> lblUdf{};
    std::array<QLineEdit*, kUdfCount> edtUdf{};
    std::array<QCheckBox*, kUdfCount> chkUdfActive{};
    QLabel* lblUdfUnique;
    QLabel* lblUdfBlank;
    QPushButton* btnResetUdf;
    QPushButton* btnApplyUdf;
    std::array<QLabel*, kUserVarDefCount> lblUds{};
    std::array<QPushButton*, kUserVarDefCount> btnEditUds{};
    std::array<QCheckBox*, kUserVarDefCount> chkUdsActive{};
    QPushButton* btnApplyUds;
    std::array<QSpinBox*, kGroupCount> numAdjIds{};
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* lblF10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's group boxes, built in the order they stand, and the controls' handlers.
    QGroupBox* buildKeyBox();
    QGroupBox* buildUdfBox();
    QGroupBox* buildUdsBox();
    QGroupBox* buildOffsetsBox();
    void connectControls(QPushButton* btnHelp);
    void readFields();
    bool hiddenKey(QKeyEvent* key);

    OpenElements elements_;
    ElementPropsSession session_;
    bool loading_ = false;
    QPoint dragStart_;
};

// The window for one element; true on Ok.
bool ShowElementProperties(TElement& element, const OpenElements& elements,
                           QWidget* parent = nullptr);

} // namespace korva
