/*
 * Runs the modal dialog that edits an element's risk matrices as three groups of coloured cell
 * columns, painted by mouse with a low, medium or high level. The levels live in a working copy,
 * columns_: loading an element fills it, clicks and the reset button change it, and repaintShapes
 * then copies it to the LED blocks on screen. An event filter on the blocks and the two panels
 * passes mouse events to the painting code and resizes to the layout code. EditRiskMatrices loads
 * the element before running the form and writes the copy back only after Ok, whereas applying to
 * all open elements writes at once.
 */
#include "setup/qt/RiskMatricesForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "controls/LedLayout.h"
#include "controls/OptWarning.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/LedBlock.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Index into gWarningFlags of the flag passed with the apply-to-all warning; a second warning
// using this index would share that flag.
constexpr int32_t kRiskApplyToAllSlot = 17;
constexpr const char* kRiskMatricesHelpTopic = "Edit Risk Matrices  (Optional)";
constexpr const char* kApplyToAllWarning =
    "You are about to change the risk definitions for ALL\rcurrently open Elements, including "
    "the current one!\rOnce you do this, cancelling out of the Edit Risk\rMatrices window will "
    "NOT undo those changes.\r\rContinue?";
constexpr const char* kRiskGroupCaptions[kGroupCount] = {"Process Risks", "Product Risks",
                                                         "Problems"};
constexpr int32_t kRiskCaptionRow = 24; // group captions above the columns
// The numbers start 2 pixels below the columns and the captions 20 pixels below, each 18 high, so
// 38 of these 40 pixels are used.
constexpr int32_t kRiskImpactRows = 40; // "Impact:" and the numbers below them
// Below this width both resize handlers return at once and leave their children where they were.
constexpr int32_t kRiskMinLayoutWidth = 600;

QColor riskLevelBackground(int32_t level) {
    // Any level that is neither low nor medium gets the high colour.
    const int32_t stored = level == kPaintLow      ? lowColor
                           : level == kPaintMedium ? medColor
                                                   : hiColor;
    return platform::colorFromStored(static_cast<uint32_t>(stored));
}

QColor riskLevelForeground(int32_t level) {
    const int32_t stored = level == kPaintLow      ? FLoColor
                           : level == kPaintMedium ? FMedColor
                                                   : FHiColor;
    return platform::colorFromStored(static_cast<uint32_t>(stored));
}

// The painting cursor of a level: an arrow whose tip is the hot spot, with a swatch of the
// level's colour marked L, M or H.
QCursor riskLevelCursor(int32_t level) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{0, 0}, {0, 14}, {4, 10}, {7, 16}, {9, 15}, {6, 9}, {11, 9}};
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow, 7);
    const QRect swatch(13, 13, 17, 17);
    painter.setPen(Qt::black);
    painter.setBrush(riskLevelBackground(level));
    painter.drawRect(swatch);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(riskLevelForeground(level));
    // The level's number picks the letter, so low, medium and high have to be 0, 1 and 2, as the
    // constructor's radio button loop also assumes.
    painter.drawText(swatch, Qt::AlignCenter, QStringLiteral("LMH").mid(level, 1));
    // Painting has to end before the cursor takes the pixmap.
    painter.end();
    return QCursor(pixmap, 0, 0);
}

QLabel* riskKeyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral(
        "QLabel { color: #008080; font-size: 8pt; } QLabel:disabled { color: gray; }"));
    return label;
}

// "Likelihood of Occurence", written upwards.
class RiskRotatedLabel : public QWidget {
public:
    RiskRotatedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Moving the origin to the bottom left and turning by -90 degrees makes x run up the
        // widget and y run to the right. The text rectangle therefore swaps its sides: a widget 20
        // wide and 400 high draws into one 400 by 20.
        painter.translate(0, height());
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The geometry of an LED column of `cells` cells of height `ledHeight` that share borders.
LedBlockModel riskColumnModel(int32_t cells, int32_t ledWidth, int32_t ledHeight) {
    // These settings repeat what the constructor gives the process-risk blocks. Panel1Resize
    // places numbers and band lines from this model, so a change on one side only would shift them
    // against the cells.
    LedBlockModel model;
    model.orientation = loVertical;
    model.setLedCount(static_cast<uint8_t>(cells));
    // Neighbouring cells overlap by one pixel, so 20 cells of height 22 span 20 * 22 - 19 = 421
    // pixels.
    model.setSpacing(-1);
    model.margin = 0;
    model.framePenClear = true;
    model.ledWidth = ledWidth;
    model.ledHeight = ledHeight;
    return model;
}

} // namespace

TfrmModiRiskRng::TfrmModiRiskRng(const OpenElements& elements, QWidget* parent)
    : QDialog(parent), elements_(elements) {
    setObjectName(QStringLiteral("frmModiRiskRng"));
    setWindowTitle(QStringLiteral("Edit Risk Matrices"));
    setMinimumSize(900, 500);
    resize(960, 600);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(260);
    for (int32_t g = 0; g < kGroupCount; ++g) {
        groupCaptions_[static_cast<size_t>(g)] = new QLabel(kRiskGroupCaptions[g], Panel1);
        QFont bold = groupCaptions_[static_cast<size_t>(g)]->font();
        bold.setBold(true);
        groupCaptions_[static_cast<size_t>(g)]->setFont(bold);
        groupCaptions_[static_cast<size_t>(g)]->setAlignment(Qt::AlignCenter);
        impactCaptions_[static_cast<size_t>(g)] = new QLabel(QStringLiteral("Impact:"), Panel1);
        impactCaptions_[static_cast<size_t>(g)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i) {
            // Flat index, group by group, with impacts counted from 1; column() and Panel1Resize
            // use the same formula.
            const size_t n = static_cast<size_t>(g * kRiskMatrixImpacts + i - 1);
            auto* led = new TLEDBlock(Panel1);
            led->setObjectName(QStringLiteral("LEDBlockR%1I%2").arg(g).arg(i));
            // The event filter gets group and impact back by dividing by 10: tag 23 is group 2,
            // impact 3. This holds while impacts stay below 10.
            led->setProperty("tag", g * 10 + i);
            led->SetOrientation(loVertical);
            led->setLEDCount(static_cast<uint8_t>(riskColumnCellCount(g)));
            led->SetPen(QPen(Qt::NoPen));
            led->SetMargin(0);
            led->SetSpacing(-1);
            led->LEDStyle().SetPen(QPen(QColor(0x40, 0x40, 0x40)));
            // The LED states stand for the levels: off is low, on is medium, idle is high.
            // repaintShapes casts cell values straight to these states, so the cell values and
            // these colours must stay in step.
            led->LEDStyle().setOffColor(riskLevelBackground(kPaintLow));
            led->LEDStyle().SetOnColor(riskLevelBackground(kPaintMedium));
            led->LEDStyle().setIdleColor(riskLevelBackground(kPaintHigh));
            led->installEventFilter(this);
            leds_[n] = led;
            impactNumbers_[n] = new QLabel(QString::number(i), Panel1);
            impactNumbers_[n]->setAlignment(Qt::AlignCenter);
        }
    }
    for (size_t b = 0; b < likelihoodNumbers_.size(); ++b) {
        likelihoodNumbers_[b] = new QLabel(QString::number(b + 1), Panel1);
        likelihoodNumbers_[b]->setAlignment(Qt::AlignCenter);
    }
    likelihoodCaption_ = new RiskRotatedLabel(QStringLiteral("Likelihood of Occurence"), Panel1);
    for (QFrame*& line : bandLines_) {
        line = new QFrame(Panel1);
        line->setAutoFillBackground(true);
        line->setStyleSheet(QStringLiteral("background-color: #909090;"));
    }
    // Installed once all the children exist, because the resize handler positions every one of
    // them without a null check.
    Panel1->installEventFilter(this);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    static_cast<QFrame*>(Panel3)->setFrameShape(QFrame::StyledPanel);
    Panel3->setFixedHeight(64);
    lblInstruction = new QLabel(QStringLiteral("Select a risk level, then click on the risk tables "
                                               "to apply risk level to specific matrix region."),
                                Panel3);
    lblInstruction->setWordWrap(true);
    const char* names[3] = {"rbLowRisk", "rbMedRisk", "rbHighRisk"};
    const char* captions[3] = {"Low Risk", "Medium Risk", "High Risk"};
    auto* levels = new QButtonGroup(this);
    std::array<QRadioButton*, 3> radios{};
    for (int32_t level = 0; level < 3; ++level) {
        auto* swatch = new QFrame(Panel3);
        swatch->setFrameShape(QFrame::Box);
        swatch->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 1px solid "
                                             "#404040; }")
                                  .arg(riskLevelBackground(level).name()));
        swatches[static_cast<size_t>(level)] = swatch;
        auto* radio = new QRadioButton(captions[level], Panel3);
        radio->setObjectName(names[level]);
        radio->setProperty("tag", level);
        radio->setStyleSheet(
            QStringLiteral("QRadioButton { background-color: %1; color: %2; }")
                .arg(riskLevelBackground(level).name(), riskLevelForeground(level).name()));
        levels->addButton(radio, level);
        radios[static_cast<size_t>(level)] = radio;
        // The clicked signal comes from the user's clicks and not from setChecked, so code that
        // checks a button must call rbRiskClick itself.
        connect(radio, &QRadioButton::clicked, this,
                [this, level] { rbRiskClick(static_cast<PaintLevel>(level)); });
    }
    rbLowRisk = radios[0];
    rbMedRisk = radios[1];
    rbHighRisk = radios[2];
    Panel3->installEventFilter(this);

    btnReset = new QPushButton(QStringLiteral("Reset Default Settings"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    // A dialog's push buttons are auto-default unless told otherwise, and a focused one would take
    // the Enter key from Ok.
    btnReset->setAutoDefault(false);
    btnApplyToAll =
        new QPushButton(QStringLiteral("Apply these values to ALL open Elements"), this);
    btnApplyToAll->setObjectName(QStringLiteral("btnApplyToAll"));
    btnApplyToAll->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    helpBtn = new QPushButton(QStringLiteral("&Help"), this);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    helpBtn->setAutoDefault(false);

    auto* legendRow = new QHBoxLayout;
    legendRow->addWidget(Panel3, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnReset);
    bottom->addWidget(btnApplyToAll);
    bottom->addStretch(1);
    bottom->addWidget(riskKeyLabel(QStringLiteral("F10:"), this));
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(helpBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1, 1);
    main->addLayout(legendRow);
    main->addLayout(bottom);

    connect(btnReset, &QPushButton::clicked, this, &TfrmModiRiskRng::btnResetClick);
    connect(btnApplyToAll, &QPushButton::clicked, this, &TfrmModiRiskRng::btnApplyToAllClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmModiRiskRng::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kRiskMatricesHelpTopic); });
    // F1 help, F10 Ok, Escape Cancel.
    installDialogKeys(this, OKBtn, CancelBtn, [] { ShowHelp(kRiskMatricesHelpTopic); });

    rbLowRisk->setChecked(true);
    // Sets level_ and the column cursors to match the button just checked, since setChecked does
    // not emit clicked.
    rbRiskClick(kPaintLow);
    repaintShapes();

    // Comes last, when the widgets and the default size are in place.
    saver_ = new TFormSaver(this);
    saver_->setSizeableBorder(true);
    saver_->setScreenCentred(true);
    saver_->Loaded();
}

TfrmModiRiskRng::~TfrmModiRiskRng() {
    // Removes the application-wide cursor if the form goes away with Ctrl still held; after done()
    // has run this does nothing.
    setHelpCursor(false);
}

TLEDBlock* TfrmModiRiskRng::column(int32_t group, int32_t impact) const {
    // The null result doubles as the range check of LEDBlockClick and pickLevel, which call this
    // before they index columns_.
    if (group < 0 || group >= kGroupCount || impact < 1 || impact > kRiskMatrixImpacts)
        return nullptr;
    return leds_[static_cast<size_t>(group * kRiskMatrixImpacts + impact - 1)];
}

void TfrmModiRiskRng::setLevelsFromElement(const TElement& element) {
    // Replaces the whole working copy, including anything painted so far; the element itself is
    // only read.
    columns_.setLevelsFromElement(element);
    repaintShapes();
}

bool TfrmModiRiskRng::applyChangesToElement(TElement& element) const {
    return columns_.applyChangesToElement(element);
}

void TfrmModiRiskRng::repaintShapes() {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i) {
            const RiskColumn& cells = columns_.column(g, i);
            TLEDBlock* led = column(g, i);
            for (size_t k = 0; k < cells.size(); ++k)
                led->SetLEDState(static_cast<int32_t>(k), static_cast<TLEDState>(cells[k]));
        }
    }
    // The lines are siblings of the LED blocks, so they show above the cells only while they are
    // on top of the stacking order.
    for (QFrame* line : bandLines_) line->raise();
}

void TfrmModiRiskRng::setCurrentLevel(PaintLevel level) {
    QRadioButton* radio = level == kPaintLow      ? rbLowRisk
                          : level == kPaintMedium ? rbMedRisk
                                                  : rbHighRisk;
    radio->setChecked(true);
    // Needed because setChecked emits no clicked signal; without it the button would change but
    // level_ and the cursor would not.
    rbRiskClick(level);
}

void TfrmModiRiskRng::rbRiskClick(PaintLevel level) {
    level_ = level;
    updateColumnCursors();
}

void TfrmModiRiskRng::updateColumnCursors() {
    // Built anew on each call, so it follows both the current level and the Ctrl state.
    const QCursor cursor = helpCursor_ ? QCursor(Qt::WhatsThisCursor) : riskLevelCursor(level_);
    for (TLEDBlock* led : leds_) led->setCursor(cursor);
}

void TfrmModiRiskRng::LEDBlockClick(int32_t group, int32_t impact, int32_t cell) {
    if (!column(group, impact)) return;
    // Repaints only when the painting reports a change, and then all columns, as the working copy
    // is the single source for the screen.
    if (paintRiskColumn(columns_.column(group, impact), cell, level_)) repaintShapes();
}

void TfrmModiRiskRng::pickLevel(int32_t group, int32_t impact, int32_t cell) {
    if (!column(group, impact)) return;
    const RiskColumn& cells = columns_.column(group, impact);
    // The cell comes from a mouse position and may lie outside the column; the current level then
    // stays as it is.
    if (cell < 0 || cell >= static_cast<int32_t>(cells.size())) return;
    setCurrentLevel(levelOfCell(cells[static_cast<size_t>(cell)]));
}

void TfrmModiRiskRng::btnResetClick() {
    // Touches only the working copy, so Cancel still leaves the element with its old levels.
    columns_.setDefaultLevels();
    repaintShapes();
}

void TfrmModiRiskRng::btnApplyToAllClick() {
    // Any answer but Ok leaves all elements untouched.
    if (ShowOptionalWarning(kApplyToAllWarning, MessageKind::Warning, platform::buttons::OKCancel,
                            gWarningFlags[kRiskApplyToAllSlot]) != platform::idOk)
        return;
    // Writes the levels as they stand in the form now, without waiting for Ok. Later painting does
    // not reach these elements unless the button is pressed again; null entries are skipped.
    for (TElement* element : elements_)
        if (element) columns_.applyChangesToElement(*element);
    platform::ui().messageBox(MessageKind::Information, "New risk definitions have been applied.",
                              "", platform::buttons::OK);
}

void TfrmModiRiskRng::OKBtnClick() {
    if (OKBtn->isEnabled()) accept();
}

void TfrmModiRiskRng::done(int result) {
    // The override cursor belongs to the whole application and would outlive the window if it
    // closed while Ctrl was down.
    setHelpCursor(false);
    // Taken before the base class hides the window.
    if (saver_) saver_->CapturePlacement();
    QDialog::done(result);
}

void TfrmModiRiskRng::setHelpCursor(bool on) {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Returning when
    // nothing changes keeps the pairs balanced, even though the key handlers, done() and the
    // destructor all call this.
    if (on == helpCursor_) return;
    helpCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
    updateColumnCursors();
}

void TfrmModiRiskRng::keyPressEvent(QKeyEvent* event) {
    // Auto-repeated events go on to the base class, so a held Ctrl counts as one press.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        setHelpCursor(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmModiRiskRng::keyReleaseEvent(QKeyEvent* event) {
    // A repeated release does not mean the key is up, so only a real one ends the help cursor.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        setHelpCursor(false);
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TfrmModiRiskRng::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        Panel1Resize();
    } else if (watched == Panel3 && event->type() == QEvent::Resize) {
        Panel3Resize();
    } else if (event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonRelease) {
        auto* led = qobject_cast<TLEDBlock*>(watched);
        // Mouse events of the two panels arrive here as well and get the default handling.
        if (!led) return QDialog::eventFilter(watched, event);
        const int32_t tag = led->property("tag").toInt();
        const int32_t group = tag / 10;
        const int32_t impact = tag % 10;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const int32_t cell = led->LEDAtPos(pos.x(), pos.y());
        if (event->type() == QEvent::MouseButtonPress) {
            // Each press forgets the one before, so pressing another button during a left click
            // cancels the painting.
            pressedColumn_ = nullptr;
            pressedCell_ = -1;
            // A right click, or a left click with Ctrl, picks up the level of the cell under the
            // mouse instead of painting.
            if (mouse->button() == Qt::RightButton ||
                (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier))) {
                pickLevel(group, impact, cell);
            } else if (mouse->button() == Qt::LeftButton) {
                // The click paints the cell under the mouse-down position.
                pressedColumn_ = led;
                pressedCell_ = cell;
            }
        } else if (mouse->button() == Qt::LeftButton && pressedColumn_ == led &&
                   led->rect().contains(pos)) {
            // Painting waits for the release and happens only if the mouse is still over the
            // pressed column. Pressing on cell 3 and letting go over cell 7 of that column paints
            // from cell 3; letting go outside paints nothing.
            LEDBlockClick(group, impact, pressedCell_);
            pressedColumn_ = nullptr;
        }
        // The block itself never sees its press and release events.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmModiRiskRng::Panel1Resize() {
    const int32_t width = Panel1->width();
    if (width < kRiskMinLayoutWidth) return;
    // Everything in proportion to the panel: a column is a twenty-second of its width.
    const double unit = width / 22.0;
    // Example for a width of 880: the unit is 40, columns are 40 wide and 48 apart, and the groups
    // start at 52, 340 and 628. The last column ends at 860, inside the panel.
    const int32_t columnWidth = std::max<int32_t>(8, static_cast<int32_t>(unit));
    const double left = 1.3 * unit;
    const double columnStep = 1.2 * unit;
    const double groupStep = 5 * columnStep + 1.2 * unit;
    // The floor of 60 keeps the cell heights positive in a very low panel.
    const int32_t available = std::max(Panel1->height() - kRiskCaptionRow - kRiskImpactRows, 60);
    // A process-risk cell is a quarter of a likelihood cell; both columns share borders, so
    // four process cells span exactly one likelihood cell.
    const int32_t processCell = std::max<int32_t>(4, (available + 19) / 20);
    const int32_t likelihoodCell = 4 * processCell - 3;
    const LedBlockModel process = riskColumnModel(20, columnWidth, processCell);
    const int32_t columnHeight = process.height();
    const int32_t top = kRiskCaptionRow;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const double groupLeft = left + g * groupStep;
        for (int32_t i = 1; i <= kRiskMatrixImpacts; ++i) {
            const size_t n = static_cast<size_t>(g * kRiskMatrixImpacts + i - 1);
            // Rounded from the exact position for each column, so rounding errors do not add up
            // across the group.
            const int32_t x = static_cast<int32_t>(std::lround(groupLeft + (i - 1) * columnStep));
            TLEDBlock* led = leds_[n];
            led->LEDStyle().SetLEDWidth(columnWidth);
            led->LEDStyle().setLEDHeight(g == 0 ? processCell : likelihoodCell);
            led->move(x, top);
            impactNumbers_[n]->setGeometry(x, top + columnHeight + 2, columnWidth, 18);
        }
        const int32_t groupX = static_cast<int32_t>(std::lround(groupLeft));
        // Four steps plus one column is the span of five columns, from the left edge of the first
        // to the right edge of the last.
        const int32_t groupWidth = static_cast<int32_t>(std::lround(4 * columnStep)) + columnWidth;
        groupCaptions_[static_cast<size_t>(g)]->setGeometry(groupX, 2, groupWidth,
                                                            kRiskCaptionRow - 4);
        // The box reaches from left of the group to its middle, and the right-aligned text ends
        // there.
        impactCaptions_[static_cast<size_t>(g)]->setGeometry(
            groupX - static_cast<int32_t>(1.3 * unit), top + columnHeight + 20,
            static_cast<int32_t>(1.3 * unit) + groupWidth / 2, 18);
    }
    // Likelihood 1 to 5 beside the first column, one number per band of four risk numbers.
    const int32_t numberX = static_cast<int32_t>(0.55 * unit);
    for (size_t b = 0; b < likelihoodNumbers_.size(); ++b) {
        // Cell 0 is at the bottom, so the band's last cell supplies the top edge: band 0 covers
        // cells 0 to 3, and its number is centred over their joint height.
        const LedRect lowest = process.ledRect(static_cast<int32_t>(4 * b));
        const LedRect highest = process.ledRect(static_cast<int32_t>(4 * b + 3));
        likelihoodNumbers_[b]->setGeometry(numberX, top + highest.y,
                                           static_cast<int32_t>(0.7 * unit),
                                           lowest.y + lowest.height - highest.y);
    }
    // The caption takes the first 0.55 units and the numbers the next 0.7, which ends just short
    // of the first column at 1.3.
    likelihoodCaption_->setGeometry(0, top, static_cast<int32_t>(0.55 * unit), columnHeight);
    // The four band lines across the process-risk columns, on the borders between bands.
    const int32_t lineLeft = static_cast<int32_t>(std::lround(left)) - 2;
    const int32_t lineWidth = static_cast<int32_t>(std::lround(4 * columnStep)) + columnWidth + 4;
    for (size_t b = 0; b < bandLines_.size(); ++b) {
        const LedRect above = process.ledRect(static_cast<int32_t>(4 * (b + 1)));
        bandLines_[b]->setGeometry(lineLeft, top + above.y + above.height - 2, lineWidth, 3);
        bandLines_[b]->raise();
    }
}

void TfrmModiRiskRng::Panel3Resize() {
    const int32_t width = Panel3->width();
    if (width < kRiskMinLayoutWidth) return;
    const int32_t height = Panel3->height();
    const int32_t instructionWidth = std::min(300, width / 3);
    lblInstruction->setGeometry(8, 4, instructionWidth, height - 8);
    // The swatches share the space right of the instruction: a quarter of it each, the rest in
    // five equal gaps.
    const int32_t space = width - (8 + instructionWidth);
    const int32_t swatchWidth = space / 4;
    // One gap stands before the first swatch, two between the swatches, and two stay free at the
    // right. A width of 940 gives an instruction of 300, a space of 632, swatches of 158 and gaps
    // of 31.
    const int32_t gap = (space - 3 * swatchWidth) / 5;
    const std::array<QRadioButton*, 3> radios{rbLowRisk, rbMedRisk, rbHighRisk};
    for (size_t level = 0; level < swatches.size(); ++level) {
        const int32_t x =
            8 + instructionWidth + gap + static_cast<int32_t>(level) * (swatchWidth + gap);
        swatches[level]->setGeometry(x, 6, swatchWidth, height - 12);
        // Centres a button 22 high in the swatch and leaves 20 pixels of colour on either side;
        // the button keeps at least 20 pixels of width.
        radios[level]->setGeometry(x + 20, 6 + (height - 12 - 22) / 2,
                                   std::max(swatchWidth - 40, 20), 22);
        // The button is a sibling of its swatch, not a child, so it has to be raised to stay
        // visible.
        radios[level]->raise();
    }
}

void EditRiskMatrices(TElement& element, const OpenElements& elements) {
    TfrmModiRiskRng form(elements, QApplication::activeWindow());
    form.setLevelsFromElement(element);
    // After Cancel the working copy is dropped with the form and the element keeps its levels.
    if (form.exec() == QDialog::Accepted) form.applyChangesToElement(element);
}

} // namespace korva
