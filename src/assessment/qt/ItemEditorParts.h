#pragma once
// Widgets the process-risk editor and the product-risk and problem editor share: the panel of
// user-defined check boxes and selections, the weight box, the classification row, and the
// colour helpers both editors paint their fields with. What they show comes from
// assessment/ItemEditorParts.h; the editors store what the user changes.
#include <QFrame>

#include <array>
#include <cstdint>

#include "assessment/ItemEditorParts.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace korva {

class TUintEdit;

// Background (and, when given, text) colour of a field, from a stored colour value.
void setEditorFieldColor(QWidget* widget, int32_t color, int32_t textColor = -1);
// Window colour of a panel.
void setEditorPanelColor(QWidget* widget, int32_t color);

// "Additional:" with the six check boxes chkUdfA .. chkUdfF in a row and the eight selections
// lblUdvA/cbxUdvA .. lblUdvH/cbxUdvH in two columns (A, C, E, G left; B, D, F, H right).
class TUserFieldsPanel : public QFrame {
    Q_OBJECT
public:
    explicit TUserFieldsPanel(QWidget* parent = nullptr);

    // Captions, options and which boxes and rows show, for an element.
    void setElement(const TElement& element);
    // The item's field bits and selection values, without signals.
    void showItem(const TElement& element, const TItem& item);
    // Whether the user may change them, and the selection combos' colour.
    void setRights(bool enabled, int32_t comboColor);
    // Any box or selection shows.
    bool anyVisible() const { return anyVisible_; }

    QLabel* lblAdditional = nullptr;
    std::array<QCheckBox*, kUserFieldBoxCount> chkUdf{};
    std::array<QLabel*, kUserSelectionRowCount> lblUdv{};
    std::array<QComboBox*, kUserSelectionRowCount> cbxUdv{};

signals:
    // The user clicked check box `index` (0 .. 5).
    void fieldToggled(int index, bool checked);
    // The user chose entry `comboIndex` of selection `index` (0 .. 7).
    void selectionChosen(int index, int comboIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* boxRow_ = nullptr;
    QGridLayout* selectionGrid_ = nullptr;
    bool anyVisible_ = false;
    bool filling_ = false;
};

// The weight box (gbxWeight): the kind's second label and "&Weight", the weight field, "out
// of" the category's total and the weight's share of it.
class TItemWeightBox : public QFrame {
    Q_OBJECT
public:
    explicit TItemWeightBox(QWidget* parent = nullptr);
    // The caption: `secondLabel` (when not empty) on a line of its own above "&Weight".
    void setCaption(const std::string& secondLabel);
    // The weight, "out of  %d" and "( %.1f%% )".
    void showWeight(int32_t weight, int32_t total);
    // After leaving the field with a change: the whole total text in totalLbl until the
    // weight is next shown.
    void showTotalText(const std::string& text);
    void setRights(bool enabled, int32_t color);

    QLabel* lblGbxWeight = nullptr;
    TUintEdit* edtWeight = nullptr;
    QLabel* totalLbl = nullptr;
    QLabel* totalPctLbl = nullptr;

signals:
    // The user changed the weight field.
    void weightEdited();
    // The user left the weight field after changing it.
    void weightLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filling_ = false;
    bool editedSinceEntry_ = false;
};

} // namespace korva
