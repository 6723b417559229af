/*
 * Lets the user choose the impact the levels are computed with, and draws the colour key and the
 * summary bar. The label and the list both end in applyImpact, which stores the choice in a shared
 * setting, recomputes and refreshes; the panel observes the workspace and shows the setting again
 * after the refresh. The key takes its measures from the grid's font and row height, both when it
 * is resized and when it paints. The summary bar belongs to the window and is painted through an
 * event filter.
 */
#include "shell/qt/GridPanels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <string>

#include "model/LevelSymbols.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/qt/LevelSymbolsQt.h"
#include "platform/qt/QtText.h"
#include "shell/GridCellLayout.h"
#include "shell/GridInput.h"
#include "shell/RecomputeLevels.h"
#include "shell/Workspace.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"

namespace korva {

namespace {

QString impactCaption(int32_t area) {
    std::string name;
    ImpactAreaName(area, name);
    return platform::fromCp1252(name + " Impact");
}

// Paints the summary bar of the status panel when it is asked to paint.
class SummaryPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* bar = qobject_cast<QWidget*>(watched)) paintGlobalSummary(*bar);
            // Ends the event here, so the widget's own paintEvent does not run afterwards and draw
            // over the bar.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label and released outside it is no click. Each release counts, so a
    // double click emits the signal twice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

// ---------------------------------------------------------------------------------------------

TImpactPanel::TImpactPanel(MainWorkspace& workspace, TMainGrid& grid, QWidget* parent)
    : QFrame(parent), workspace_(workspace), grid_(grid) {
    setObjectName(QStringLiteral("Panel3"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    Label2 = new TClickLabel(QStringLiteral("Risk Display:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    row->addWidget(Label2);
    lblRiskType = new TClickLabel(this);
    lblRiskType->setObjectName(QStringLiteral("lblRiskType"));
    lblRiskType->setCursor(Qt::PointingHandCursor);
    QFont bold = lblRiskType->font();
    bold.setBold(true);
    lblRiskType->setFont(bold);
    lblRiskType->setMinimumWidth(150);
    row->addWidget(lblRiskType);
    cmbRiskType = new QComboBox(this);
    cmbRiskType->setObjectName(QStringLiteral("cmbRiskType"));
    // The list is filled before its signals are connected, because adding the first item already
    // changes the current index and would start a recomputation. Index k - 1 holds impact k.
    for (int32_t k = 1; k <= 5; ++k) cmbRiskType->addItem(impactCaption(k));
    row->addWidget(cmbRiskType);
    pathLabel_ = new QLabel(this);
    pathLabel_->setObjectName(QStringLiteral("Panel3Caption"));
    row->addWidget(pathLabel_, 1);
    connect(Label2, &TClickLabel::clicked, this, &TImpactPanel::lblRiskTypeClick);
    connect(lblRiskType, &TClickLabel::clicked, this, &TImpactPanel::lblRiskTypeClick);
    connect(cmbRiskType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no selection. An impact that is already active is not applied
        // again, which saves a full recomputation.
        if (index >= 0 && index + 1 != activeImpactFactor) {
            applyImpact(static_cast<uint8_t>(index + 1));
        }
    });
    // This signal also comes when the user picks the current entry again, so the keyboard returns
    // to the grid either way.
    connect(cmbRiskType, &QComboBox::activated, this, [this] {
        if (grid_.isEnabled()) grid_.setFocus(Qt::OtherFocusReason);
    });
    displayActiveImpact();
    workspace_.addObserver(this);
}

TImpactPanel::~TImpactPanel() {
    // The workspace would otherwise keep calling a destroyed panel.
    workspace_.removeObserver(this);
}

void TImpactPanel::displayActiveImpact() {
    lblRiskType->setText(impactCaption(activeImpactFactor));
    // Showing the setting must not count as choosing it, so the list's signals are blocked while
    // its index moves; impact 3 selects index 2.
    const QSignalBlocker block(cmbRiskType);
    cmbRiskType->setCurrentIndex(static_cast<int>(activeImpactFactor) - 1);
}

void TImpactPanel::lblRiskTypeClick() {
    applyImpact(nextImpactFactor(activeImpactFactor));
}

// The setting is stored first because the display reads it. Elements are recomputed before the
// refresh, so the rows are shown with the new levels. The refresh comes back through rowsChanged,
// which only displays and so starts no second round.
void TImpactPanel::applyImpact(uint8_t factor) {
    activeImpactFactor = factor;
    displayActiveImpact();
    // The report service is optional; when nothing is registered under this name, the step is
    // skipped.
    if (const auto reports =
            workspace_.services().find<void(uint8_t)>(service::kSetGraphicalReportImpact)) {
        reports(factor);
    }
    workspace_.recomputeAllElements();
    workspace_.refresh(true);
}

void TImpactPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QFrame::mouseDoubleClickEvent(event);
    // The label is empty until the first double click; after that the program's path stays in it.
    pathLabel_->setText(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

// ---------------------------------------------------------------------------------------------

TColourKey::TColourKey(TMainGrid& grid, QWidget* parent) : QFrame(parent), grid_(grid) {
    setObjectName(QStringLiteral("Panel2"));
    lblKey = new QLabel(QStringLiteral("Key:"), this);
    lblKey->setObjectName(QStringLiteral("lblKey"));
    lblKey->move(8, 4);
    connect(&grid_, &TMainGrid::gridFontChanged, this, &TColourKey::updateHeight);
    // Comes after lblKey is created, since a change of height leads to resizeEvent, which moves
    // the label.
    updateHeight();
}

void TColourKey::updateHeight() {
    setFixedHeight(colourKeyHeight(grid_.DefaultRowHeight()));
    // A new font can leave the height as it was, and then setFixedHeight repaints nothing.
    update();
}

// The six boxes of the key, and where they and the label go at the panel's height.
struct TColourKey::Layout {
    struct Box {
        // 'C' is not a level: it marks the category box, which takes the category colours and is
        // kept out of the level colour lookup.
        char level;
        std::string text;
    };
    std::array<Box, 6> boxes;
    TKeyLayout places;
};

TColourKey::Layout TColourKey::keyLayout(const QFontMetrics& metrics) const {
    // The position in this list ties a box to its width and its place, so all three must keep the
    // same order. The first three texts are settings, so the widths are measured afresh each time.
    Layout layout{{{{'L', LowRiskAbrv},
                    {'M', MedRiskAbrv},
                    {'H', HighRiskAbrv},
                    {'T', "TBD"},
                    {'N', "N/A"},
                    {'C', "Category"}}},
                  {}};
    int32_t widths[6];
    for (int k = 0; k < 6; ++k) {
        widths[k] = metrics.horizontalAdvance(platform::fromCp1252(layout.boxes[k].text));
    }
    // QRect::right() is the last pixel inside the label: at x 8 and 30 wide it gives 37, so the
    // space for the boxes starts at 38.
    layout.places =
        layoutColourKey(height(), grid_.DefaultRowHeight(), lblKey->geometry().right() + 1, widths);
    return layout;
}

void TColourKey::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // At any other height the layout would be wrong; the label waits for the resize that brings
    // the right one.
    if (height() != colourKeyHeight(grid_.DefaultRowHeight())) return;
    const QFontMetrics metrics(gridQFont(grid_.gridFont()));
    lblKey->move(lblKey->x(), keyLayout(metrics).places.labelTop);
}

void TColourKey::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const int32_t rowHeight = grid_.DefaultRowHeight();
    if (height() != colourKeyHeight(rowHeight)) {
        setFixedHeight(colourKeyHeight(rowHeight));
        return; // painted again at the new height
    }
    const QFont font = gridQFont(grid_.gridFont());
    const QFontMetrics metrics(font);
    const Layout key = keyLayout(metrics);
    const auto& boxes = key.boxes;
    const TKeyLayout& layout = key.places;
    // In place already, unless the grid's font changed since the panel took its height.
    lblKey->move(lblKey->x(), layout.labelTop);

    // Drawn off screen and copied at the end, as the grid's cells are.
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be filled first.
    buffer.fill(palette().color(QPalette::Window));
    {
        // The block ends this painter before the buffer is copied to the panel.
        QPainter painter(&buffer);
        painter.setFont(font);
        for (int k = 0; k < 6; ++k) {
            const TKeyBox& box = layout.boxes[k];
            TColor background = catColor, text = FCatColor;
            if (boxes[k].level != 'C') {
                const TCellColors colors = gridLevelColors(boxes[k].level, false);
                background = colors.background;
                text = colors.text;
            }
            // The bottom edge is inclusive and the right edge is not: top 3 and bottom 20 give 18
            // rows, left 40 and right 70 give 30 columns.
            painter.fillRect(
                QRect(box.left, box.top, box.right - box.left, box.bottom - box.top + 1),
                platform::colorFromStored(static_cast<uint32_t>(background)));
            painter.setPen(platform::colorFromStored(static_cast<uint32_t>(text)));
            // drawText expects the baseline, while textY is the top of the text, hence the added
            // ascent.
            painter.drawText(box.textX, box.textY + metrics.ascent(),
                             platform::fromCp1252(boxes[k].text));
            if (box.symbolWidth > 0) {
                const QImage& symbol = symbolImage(symbolSlot(boxes[k].level, false));
                if (!symbol.isNull()) painter.drawImage(box.left + 2, box.top + 2, symbol);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

// ---------------------------------------------------------------------------------------------

void paintGlobalSummary(QWidget& bar) {
    QPainter painter(&bar);
    // Leaves 4 pixels at the left, top and bottom and 8 at the right: a bar of 200 by 30 gives an
    // area of 188 by 22.
    const QRect area(4, 4, bar.width() - 12, bar.height() - 8);
    const LevelCounts& counts = gGlobalLevelCounts;
    bool any = false;
    for (const auto count : counts) any = any || count != 0;
    if (!any) {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced to stay within the area.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        return;
    }
    TGridOps ops;
    // The right and bottom edges are passed as the first pixel outside: an area from x 4 with
    // width 188 passes 192.
    addLevelBar(ops, area.left(), area.top(), area.right() + 1, area.bottom() + 1, 0, counts);
    paintGridOps(painter, ops);
}

// The window is the parent of both panels and the summary bar is the parent of its painter, so
// each goes with its owner. The final update repaints a bar that was drawn before the filter was
// installed.
void installGridPanels(Tmain& window, TMainGrid& grid) {
    auto* impact = new TImpactPanel(window.workspace(), grid, &window);
    auto* key = new TColourKey(grid, &window);
    window.addAroundGrid(impact, key);
    QWidget* summary = window.globalSummaryPanel();
    summary->installEventFilter(new SummaryPainter(summary));
    summary->update();
}

} // namespace korva
