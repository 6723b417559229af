#pragma once
// "Edit Risk Matrices": the fifteen threshold pairs of an element as fifteen LED columns that
// the user paints low, medium and high. The columns are the only working copy: Ok writes them
// into the element, "Apply these values to ALL open Elements" into every open element at once
// (which Cancel does not undo).
#include <QDialog>

#include <array>
#include <cstdint>

#include "registry/OpenElements.h"
#include "setup/RiskMatrices.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace korva {

class TFormSaver;
class TLEDBlock;

class TfrmModiRiskRng : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModiRiskRng(const OpenElements& elements, QWidget* parent = nullptr);
    ~TfrmModiRiskRng() override;

    // Fills all columns from the element's thresholds.
    void setLevelsFromElement(const TElement& element);
    // Writes all columns into the element; true when a threshold changed.
    bool applyChangesToElement(TElement& element) const;
    // Shows the working columns in the LED columns.
    void repaintShapes();

    PaintLevel currentLevel() const { return level_; }
    void setCurrentLevel(PaintLevel level);
    const RiskMatrixColumns& columns() const { return columns_; }
    // The LED column of a group (0 .. 2) and an impact (1 .. 5).
    TLEDBlock* column(int32_t group, int32_t impact) const;

    // A left click on a cell paints it with the current level; a right click or Ctrl+click
    // takes the cell's level as the current one.
    void LEDBlockClick(int32_t group, int32_t impact, int32_t cell);
    void pickLevel(int32_t group, int32_t impact, int32_t cell);
    void btnResetClick();
    void btnApplyToAllClick();
    void OKBtnClick();

    QWidget* Panel1 = nullptr; // the columns
    QWidget* Panel3 = nullptr; // the legend
    QLabel* lblInstruction = nullptr;
    std::array<QFrame*, 3> swatches{};
    QRadioButton* rbLowRisk = nullptr;
    QRadioButton* rbMedRisk = nullptr;
    QRadioButton* rbHighRisk = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* helpBtn = nullptr;
    QPushButton* btnApplyToAll = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Panel1Resize();
    void Panel3Resize();
    void rbRiskClick(PaintLevel level);
    void setHelpCursor(bool on);
    void updateColumnCursors();

    OpenElements elements_;
    RiskMatrixColumns columns_;
    PaintLevel level_ = kPaintLow;
    std::array<TLEDBlock*, kRiskMatrixColumns> leds_{};
    std::array<QLabel*, kGroupCount> groupCaptions_{};
    std::array<QLabel*, kRiskMatrixColumns> impactNumbers_{};
    std::array<QLabel*, kGroupCount> impactCaptions_{};
    std::array<QLabel*, 5> likelihoodNumbers_{};
    QWidget* likelihoodCaption_ = nullptr;
    std::array<QFrame*, 4> bandLines_{};
    TFormSaver* saver_ = nullptr;
    bool helpCursor_ = false;
    int32_t pressedCell_ = -1;
    QObject* pressedColumn_ = nullptr;
};

// Creates the editor, fills it from the element, shows it modally and on Ok writes the columns
// into the element.
void EditRiskMatrices(TElement& element, const OpenElements& elements);

} // namespace korva
