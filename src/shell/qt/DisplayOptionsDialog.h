#pragma once
// TfrmDisplayOpts, "Display Options and User Preferences": the main display's font, colours and
// columns, the initial display modes, the impact type of the risk calculations and a few
// preferences, with two one-shot actions (re-enable the optional warnings, clear the recent-file
// list). The rules are in shell/DisplayOptions.h; the settings change only after Ok.
#include <QDialog>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/DisplayOptions.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace korva {

class TfrmDisplayOpts : public QDialog {
    Q_OBJECT
public:
    // `versionLabel`: the main window's version label, shown in the font sample.
    explicit TfrmDisplayOpts(const QString& versionLabel = {}, QWidget* parent = nullptr);

    const TDisplayOptions& options() const { return options_; }
    bool fontChanged() const { return fontChanged_; }
    // After Ok: whether the caller is to clear the recent-file list.
    bool clearRecentFilesRequested() const { return options_.clearRecentFiles; }

    // Ok or F10: nothing while Ok is disabled; a column count outside 1 to 3 keeps the dialog.
    void confirm();
    // The colour dialog of a key label (customColors is written back whatever the user chose).
    void editKeyColour(int32_t key);

    // The colour dialog: `colour` in and out, the 16 custom colours in and out; true when a
    // colour was chosen. Empty: the desktop's (tests answer instead).
    std::function<bool(int32_t& colour, std::vector<int32_t>& custom)> colourDialog;

    QComboBox* fontBox() const { return fontBox_; }
    QComboBox* fontSizeBox() const { return fontSizeBox_; }
    QPushButton* okButton() const { return OKBtn; }
    QLabel* f10Label() const { return lblF10; }
    QSpinBox* columnsEdit() const { return edtNumColumns; }
    QGroupBox* columnBox(int column) const { return columnBoxes_[static_cast<size_t>(column)]; }
    QCheckBox* columnCheck(int column, int group) const {
        return columnChecks_[static_cast<size_t>(column)][static_cast<size_t>(group)];
    }
    QLabel* keyLabel(int key) const { return keyLabels_[static_cast<size_t>(key)]; }
    QToolButton* rygButton() const { return btnRYGcolors; }
    QToolButton* gtbButton() const { return btnGTBcolors; }
    QCheckBox* clearRecentCheck() const { return chkClearMRUlist; }
    QCheckBox* reenableWarningsCheck() const { return chkReenableWarnings; }
    // Swatch by name (shpLoBlack .. shpCtWhite).
    QWidget* swatch(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFontPanel(QGridLayout* grid, int row);
    void buildModesPanel(QGridLayout* grid);
    void buildChoicePanels(QGridLayout* grid);
    void buildColourPanel(QGridLayout* grid);
    void buildColumnsPanel(QGridLayout* grid);
    void buildCalculationPanels(QGridLayout* grid);
    void buildActionsPanel(QVBoxLayout* outer);
    void buildButtons(QVBoxLayout* outer);
    std::pair<QGroupBox*, QRadioButton*> yesNoPanel(const QString& caption, const char* yesName,
                                                    const char* noName, const QString& yes,
                                                    const QString& no, bool value);
    void fontChoiceChanged();
    // The working font's name for an entry of the font box: the stored name while the entry
    // is the family that shows it, or while the stored font is not installed and the user has
    // not picked a name, else the entry.
    std::string workingFontName(const QString& listed) const;
    void showKeyColours();
    void columnCountChanged(int value);
    int visibleColumnBoxes() const;
    void readControls();

    TDisplayOptions options_;
    bool fontChanged_ = false;
    std::string storedFontName_; // the main font's name as stored
    QString storedFamily_;       // the installed family that shows it
    bool storedListed_ = false;  // the font box lists the stored font
    bool namePicked_ = false;    // the user typed or chose a name in the font box
    bool updating_ = false;
    QString versionLabel_;
    QComboBox* fontBox_ = nullptr;
    QComboBox* fontSizeBox_ = nullptr;
    QToolButton* btnBoldfont = nullptr;
    QToolButton* btnItalicFont = nullptr;
    QLabel* fontSample = nullptr;
    std::array<QRadioButton*, 3> elementModes_{};
    std::array<QRadioButton*, 3> systemModes_{};
    QRadioButton* rbReOpenFiles = nullptr;
    QRadioButton* rbShowSummaryBars = nullptr;
    QRadioButton* rbDisplayEmptyCats = nullptr;
    QComboBox* cmbTrends = nullptr;
    QToolButton* btnRYGcolors = nullptr;
    QToolButton* btnGTBcolors = nullptr;
    std::array<QLabel*, 4> keyLabels_{};
    // Where the last mouse press on one of the dialog's labels was (screen coordinates).
    QPoint pressedAt_;
    QSpinBox* edtNumColumns = nullptr;
    std::array<QGroupBox*, 3> columnBoxes_{};
    std::array<std::array<QCheckBox*, 3>, 3> columnChecks_{};
    std::array<QRadioButton*, 5> impactButtons_{};
    QRadioButton* rbRiskLabelTriangles = nullptr;
    QRadioButton* rbUseARSWeighting = nullptr;
    QRadioButton* rbSpellCheckOn = nullptr;
    QCheckBox* chkReenableWarnings = nullptr;
    QCheckBox* chkClearMRUlist = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* lblF10 = nullptr;
};

// Runs the dialog; true when it was confirmed with Ok (the settings then hold the choices).
// `clearRecentFiles` tells whether the user asked to clear the recent-file list.
bool ShowDisplayOptions(const QString& versionLabel, bool& clearRecentFiles,
                        QWidget* parent = nullptr);

} // namespace korva
