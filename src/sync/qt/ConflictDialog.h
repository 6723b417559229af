#pragma once
// "Resolve Editing Conflict": shows the server's current value of a field the user changed
// meanwhile, and offers the user's own value in an editor that suits the field.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "model/Element.h"
#include "model/Value.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace korva {

class TASDateTimePickerEx;
class TLEDBlock;

class TfrmResolveConflict : public QDialog {
    Q_OBJECT
public:
    TfrmResolveConflict(TElement& element, uint32_t objectId, std::string& code,
                        const std::string& who, const TValue& own, const TValue& theirs,
                        QWidget* parent = nullptr);

    // The user's value as the editor holds it, typed by the editor kind.
    TValue acceptedValue() const;
    char editorKind() const { return kind_; }

    QLabel* heading = nullptr;
    QLabel* lblObjectName = nullptr;
    QLabel* lblPromptOld = nullptr;
    QLabel* lblOld = nullptr;
    QLineEdit* edtOld = nullptr;
    QPlainTextEdit* mmoOld = nullptr;
    QPushButton* cancelbtn = nullptr;
    QLabel* lblPromptNew = nullptr;
    QLineEdit* edtNewString = nullptr;
    QPlainTextEdit* mmoNew = nullptr;
    TASDateTimePickerEx* dtpNewDate = nullptr;
    QComboBox* cbxNewListItem = nullptr;
    TLEDBlock* ledPartial = nullptr;
    QLabel* lblPartial = nullptr;
    QSpinBox* edtMaxWeight = nullptr;
    QSpinBox* edtNewNumeric = nullptr;
    std::array<QCheckBox*, 8> chkUdf{};
    QPushButton* okbtn = nullptr;

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const TValue& own, const TValue& theirs);
    void answerChanged(bool check = true);
    void setPartial(int32_t tenths);
    bool weightValid() const;

    TElement& element_;
    std::string code_;
    char kind_ = 'S';
    int32_t previousAnswer_ = 0;
    int32_t partial_ = 0;
    int32_t questionWeight_ = 10;
    std::vector<int32_t> udfBits_;     // the flag bit of each check box shown (U editor)
    std::vector<int32_t> optionCodes_; // the option code of each list line (V editor)
    // The user's value as it came: its type is the type the field travels in, and the bits
    // an editor does not show are kept from it.
    TValue own_;
};

// Shows the dialog for one conflict: true when the user accepts his value (`own` then holds
// it); false when he keeps the server's.
bool ResolveEditingConflict(TElement& element, uint32_t objectId, std::string& code,
                            const std::string& who, TValue& own, TValue& theirs);

} // namespace korva
