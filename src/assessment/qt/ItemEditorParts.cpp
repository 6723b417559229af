/*
 * Builds the user-field panel and the weight box that item editors embed, and paints fields and
 * panels in stored colours. For the panel, setElement comes first: it fixes captions, combo
 * entries and visible rows, and showItem then picks checks and selections among them. Changes made
 * by the program run with filling_ set, so the signals speak only for the user. Neither widget
 * writes to an item; they report an index, a check state or the fact of an edit.
 */
#include "assessment/qt/ItemEditorParts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "assessment/ItemEditorRules.h"
#include "controls/qt/NumEdit.h"
#include "model/UserFlags.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Texts from the model are held in code page 1252, so they pass through here before they reach a
// widget.
QString partText(const std::string& text) {
    return platform::fromCp1252(text);
}

} // namespace

// Starts from the widget's own palette, so a negative textColor leaves the present text colour
// alone, including one set by an earlier call. The palette is set again only when a colour
// differs, which spares repaints when the same item is shown again.
void setEditorFieldColor(QWidget* widget, int32_t color, int32_t textColor) {
    QPalette palette = widget->palette();
    const QColor wanted = platform::colorFromStored(static_cast<uint32_t>(color));
    // The old colour has to be read before setColor overwrites it in the local copy.
    bool changed = palette.color(QPalette::Base) != wanted;
    palette.setColor(QPalette::Base, wanted);
    if (textColor >= 0) {
        const QColor text = platform::colorFromStored(static_cast<uint32_t>(textColor));
        changed = changed || palette.color(QPalette::Text) != text;
        palette.setColor(QPalette::Text, text);
    }
    if (changed) widget->setPalette(palette);
}

void setEditorPanelColor(QWidget* widget, int32_t color) {
    QPalette palette = widget->palette();
    const QColor wanted = platform::colorFromStored(static_cast<uint32_t>(color));
    // A matching colour is not enough to stop here: without autoFillBackground a child widget does
    // not paint its Window colour, so both must hold.
    if (palette.color(QPalette::Window) == wanted && widget->autoFillBackground()) return;
    palette.setColor(QPalette::Window, wanted);
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------
// User-defined fields

TUserFieldsPanel::TUserFieldsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlUserFields"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    lblAdditional = new QLabel(QStringLiteral("Additional:"), this);
    lblAdditional->setObjectName(QStringLiteral("lblAdditional"));
    top->addWidget(lblAdditional);
    boxRow_ = new QHBoxLayout;
    boxRow_->setSpacing(12);
    for (int i = 0; i < kUserFieldBoxCount; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chkUdf") + QChar('A' + i));
        box->setProperty("tag", i);
        boxRow_->addWidget(box);
        chkUdf[static_cast<size_t>(i)] = box;
        // setChecked does not emit clicked, so showItem raises no signal here; filling_ is a
        // second guard.
        connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
            if (!filling_) emit fieldToggled(i, checked);
        });
    }
    top->addLayout(boxRow_);
    top->addStretch(1);
    column->addLayout(top);

    selectionGrid_ = new QGridLayout;
    selectionGrid_->setHorizontalSpacing(5);
    selectionGrid_->setVerticalSpacing(2);
    for (int i = 0; i < kUserSelectionRowCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblUdv") + QChar('A' + i));
        label->setProperty("tag", i);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("cbxUdv") + QChar('A' + i));
        combo->setProperty("tag", i);
        combo->setMinimumWidth(150);
        combo->installEventFilter(this);
        label->setBuddy(combo);
        lblUdv[static_cast<size_t>(i)] = label;
        cbxUdv[static_cast<size_t>(i)] = combo;
        // activated comes for a choice by the user, not for setCurrentIndex, and also when the
        // same entry is chosen again. A receiver must therefore cope with an index that changes
        // nothing.
        connect(combo, &QComboBox::activated, this, [this, i](int index) {
            if (!filling_) emit selectionChosen(i, index);
        });
    }
    // The right column's labels stand clear of the left column's combos.
    selectionGrid_->setColumnMinimumWidth(2, 30);
    // Columns 0 and 1 hold the left label and combo, 3 and 4 the right ones. Column 5 stays empty
    // and takes the spare width, so the others keep together at the left.
    selectionGrid_->setColumnStretch(5, 1);
    column->addLayout(selectionGrid_);
}

// Refilling the combos drops their selections, so showItem has to follow before the panel reflects
// an item again.
void TUserFieldsPanel::setElement(const TElement& element) {
    filling_ = true;
    const auto boxes = userFieldBoxes(element);
    for (int i = 0; i < kUserFieldBoxCount; ++i) {
        QCheckBox* box = chkUdf[static_cast<size_t>(i)];
        box->setText(partText(boxes[static_cast<size_t>(i)].caption));
        box->setVisible(boxes[static_cast<size_t>(i)].visible);
    }
    const QFontMetrics metrics(font());
    // The row layout gets its text widths through this callback, measured in pixels in the panel's
    // own font.
    const UserSelectionLayout selections =
        userSelectionRows(element, [&metrics](std::string_view text) {
            return static_cast<int32_t>(metrics.horizontalAdvance(partText(std::string(text))));
        });
    for (int i = 0; i < kUserSelectionRowCount; ++i) {
        const UserSelectionRow& row = selections.rows[static_cast<size_t>(i)];
        QLabel* label = lblUdv[static_cast<size_t>(i)];
        QComboBox* combo = cbxUdv[static_cast<size_t>(i)];
        // Both widgets leave the grid first, because the new element may put the row in another
        // cell or hide it. A hidden row is not added back and so takes up no cell.
        selectionGrid_->removeWidget(label);
        selectionGrid_->removeWidget(combo);
        label->setText(partText(row.label));
        QStringList entries;
        for (const std::string& entry : row.entries) entries << partText(entry);
        combo->clear();
        combo->addItems(entries);
        label->setVisible(row.visible);
        combo->setVisible(row.visible);
        if (!row.visible) continue;
        // A row in the right column moves three grid columns over: row.row 2 with row.column 1
        // puts the label in cell (2, 3) and the combo in (2, 4).
        const int column = row.column == 0 ? 0 : 3;
        selectionGrid_->addWidget(label, row.row, column);
        selectionGrid_->addWidget(combo, row.row, column + 1);
    }
    anyVisible_ = additionalLabelVisible(boxes, selections);
    lblAdditional->setVisible(anyVisible_);
    setVisible(anyVisible_);
    filling_ = false;
}

// `element` must be the one last given to setElement, since the index worked out from it is
// applied to the entries loaded there.
void TUserFieldsPanel::showItem(const TElement& element, const TItem& item) {
    filling_ = true;
    for (int i = 0; i < kUserFieldBoxCount; ++i)
        chkUdf[static_cast<size_t>(i)]->setChecked(hasUdf(item.udf, i));
    for (int i = 0; i < kUserSelectionRowCount; ++i) {
        QComboBox* combo = cbxUdv[static_cast<size_t>(i)];
        const int index = userSelectionIndex(element, i, item.udv[static_cast<size_t>(i)]);
        // An index past the loaded entries falls back to the first: 5 in a combo of three entries
        // selects 0. With no entries at all nothing gets selected. The item's stored value is not
        // touched.
        combo->setCurrentIndex(index < combo->count() ? index : 0);
    }
    filling_ = false;
}

void TUserFieldsPanel::setRights(bool enabled, int32_t comboColor) {
    for (QCheckBox* box : chkUdf) box->setEnabled(enabled);
    for (QLabel* label : lblUdv) label->setEnabled(enabled);
    for (QComboBox* combo : cbxUdv) {
        combo->setEnabled(enabled);
        setEditorFieldColor(combo, comboColor);
    }
}

// Keys other than Enter, and Enter while the list is open, go on to the combo, so an entry
// highlighted in the list can still be taken.
bool TUserFieldsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a selection whose list is closed goes nowhere.
    if (event->type() == QEvent::KeyPress) {
        auto* combo = qobject_cast<QComboBox*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (combo && (key == Qt::Key_Return || key == Qt::Key_Enter) && !combo->view()->isVisible())
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Weight box

TItemWeightBox::TItemWeightBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("gbxWeight"));
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    lblGbxWeight = new QLabel(QStringLiteral("&Weight"), this);
    lblGbxWeight->setObjectName(QStringLiteral("lblGbxWeight"));
    lblGbxWeight->setAlignment(Qt::AlignHCenter);
    edtWeight = new TUintEdit(this);
    edtWeight->setObjectName(QStringLiteral("edtWeight"));
    edtWeight->setMaximumWidth(60);
    edtWeight->installEventFilter(this);
    lblGbxWeight->setBuddy(edtWeight);
    totalLbl = new QLabel(this);
    totalLbl->setObjectName(QStringLiteral("totalLbl"));
    totalPctLbl = new QLabel(this);
    totalPctLbl->setObjectName(QStringLiteral("totalPctLbl"));
    column->addWidget(lblGbxWeight);
    column->addWidget(edtWeight, 0, Qt::AlignHCenter);
    column->addWidget(totalLbl, 0, Qt::AlignHCenter);
    column->addWidget(totalPctLbl, 0, Qt::AlignHCenter);
    // The flag set here is what eventFilter looks at when the field loses the focus; a value
    // written by showWeight must not set it.
    connect(edtWeight, &TUintEdit::OnChange, this, [this] {
        if (filling_) return;
        editedSinceEntry_ = true;
        emit weightEdited();
    });
}

// The second label goes on its own line: "Risk" gives "Risk", a line break, then "&Weight". The
// mark in "&Weight" keeps Alt+W leading to the buddy field.
void TItemWeightBox::setCaption(const std::string& secondLabel) {
    QString caption = partText(secondLabel);
    if (!caption.isEmpty()) caption += QLatin1Char('\n');
    lblGbxWeight->setText(caption + QStringLiteral("&Weight"));
}

void TItemWeightBox::showWeight(int32_t weight, int32_t total) {
    filling_ = true;
    // The field is rewritten only when its value differs, so the cursor stays put if this is
    // called while the user types. A blank field is always filled, and a negative weight such as
    // -3 is entered as 0.
    if (edtWeight->LongValue() != static_cast<uint32_t>(std::max(weight, 0)) ||
        edtWeight->text().isEmpty())
        edtWeight->setLongValue(static_cast<uint32_t>(std::max(weight, 0)));
    filling_ = false;
    totalLbl->setText(QStringLiteral("out of  %1").arg(total));
    totalPctLbl->setText(partText(weightPercentText(weight, total)));
    // showTotalText may have hidden the share, so it is brought back here.
    totalPctLbl->setVisible(true);
}

void TItemWeightBox::showTotalText(const std::string& text) {
    totalLbl->setText(partText(text));
    totalPctLbl->setVisible(false);
}

void TItemWeightBox::setRights(bool enabled, int32_t color) {
    edtWeight->setEnabled(enabled);
    setEditorFieldColor(edtWeight, color);
}

// Typing 5 and then 7 gives a weightEdited for each change but one weightLeft on leaving. The flag
// is cleared before the signal, so a receiver that moves the focus cannot set off a second one.
// The reason for the focus change is not looked at: switching to another window counts as leaving
// too.
bool TItemWeightBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtWeight) {
        if (event->type() == QEvent::FocusIn) editedSinceEntry_ = false;
        if (event->type() == QEvent::FocusOut && editedSinceEntry_) {
            editedSinceEntry_ = false;
            emit weightLeft();
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace korva
