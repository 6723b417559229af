#pragma once
// The panels around the main grid: above it the impact type the levels are computed with
// (Panel3: "Risk Display:", the clickable lblRiskType and the list cmbRiskType), below it the
// colour key (Panel2 with "Key:" and dpKey), and the painting of the global summary bar of
// the status panel.
#include <QFrame>
#include <QLabel>

#include <string_view>

#include "shell/Workspace.h"

class QComboBox;

namespace korva {

class TMainGrid;
class Tmain;
class MainWorkspace;

// A label that reports clicks.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Shows the impact type again after every refresh of the rows, so the label and the list
// follow the setting whoever changed it (the list, the label, the Display Options).
class TImpactPanel : public QFrame, private WorkspaceObserver {
    Q_OBJECT
public:
    TImpactPanel(MainWorkspace& workspace, TMainGrid& grid, QWidget* parent = nullptr);
    ~TImpactPanel() override;

    // Shows the active impact type in the label and the list.
    void displayActiveImpact();
    // The label's click: the next impact type, 5 followed by 1.
    void lblRiskTypeClick();
    QLabel* riskTypeLabel() const { return lblRiskType; }
    QComboBox* riskTypeList() const { return cmbRiskType; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void applyImpact(uint8_t factor);
    void rowsChanged() override { displayActiveImpact(); }

    MainWorkspace& workspace_;
    TMainGrid& grid_;
    TClickLabel* Label2 = nullptr;
    TClickLabel* lblRiskType = nullptr;
    QComboBox* cmbRiskType = nullptr;
    QLabel* pathLabel_ = nullptr;
};

// The colour key: one box per level (L, M, H, T, N) and one for categories, in the grid's font.
class TColourKey : public QFrame {
    Q_OBJECT
public:
    TColourKey(TMainGrid& grid, QWidget* parent = nullptr);
    // The panel's height follows the grid's row height.
    void updateHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The label goes where the key's layout puts it as the panel takes its height, not while it
    // paints: moved during a paint, it would paint the panel a second time.
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout;
    Layout keyLayout(const QFontMetrics& metrics) const;

    TMainGrid& grid_;
    QLabel* lblKey = nullptr;
};

// Paints the level totals of all open elements into the status panel's summary bar, or its
// empty outline when there are none.
void paintGlobalSummary(QWidget& bar);

// Creates the panels around the window's grid and wires them to the workspace.
void installGridPanels(Tmain& window, TMainGrid& grid);

} // namespace korva
