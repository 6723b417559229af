/*
 * Shows a block of LEDs whose states and geometry live in `model_`, while `style_` holds the LED
 * colours, size and pen. Setters that can alter the size go through relayout(), which copies the
 * style into the model and resizes the widget; the others just request a repaint. A style reports
 * its own changes to its owner through changed(), which ends in the same two paths.
 */
#include "controls/qt/LedBlock.h"

#include <QMouseEvent>
#include <QPainter>

namespace korva {

// A style without an owner merely stores its values.
void TLEDStyle::changed(bool layout) {
    if (owner_) owner_->styleChanged(layout);
}
void TLEDStyle::setLEDHeight(int32_t value) {
    ledHeight_ = value;
    changed(true);
}
void TLEDStyle::SetLEDWidth(int32_t value) {
    ledWidth_ = value;
    changed(true);
}
void TLEDStyle::SetOnColor(QColor value) {
    onColor_ = value;
    changed(false);
}
void TLEDStyle::setOffColor(QColor value) {
    offColor_ = value;
    changed(false);
}
void TLEDStyle::setIdleColor(QColor value) {
    idleColor_ = value;
    changed(false);
}
void TLEDStyle::setErrorColor(QColor value) {
    errorColor_ = value;
    changed(false);
}
// Counts as a layout change because a clear pen is passed to the model, which works out the size.
void TLEDStyle::SetPen(const QPen& value) {
    pen_ = value;
    changed(true);
}
// The owner is not copied: the style goes on reporting to its own block, once for the whole set of
// values.
void TLEDStyle::Assign(const TLEDStyle& other) {
    ledWidth_ = other.ledWidth_;
    ledHeight_ = other.ledHeight_;
    onColor_ = other.onColor_;
    offColor_ = other.offColor_;
    pen_ = other.pen_;
    changed(true);
}

TLEDBlock::TLEDBlock(QWidget* parent) : QWidget(parent) {
    color_ = palette().color(QPalette::Button);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    relayout();
}

void TLEDBlock::relayout() {
    model_.ledWidth = style_.LEDWidth();
    model_.ledHeight = style_.LEDHeight();
    model_.framePenClear = pen_.style() == Qt::NoPen;
    model_.ledPenClear = style_.Pen().style() == Qt::NoPen;
    // The model's size is read after its inputs are set, and a negative result becomes 0.
    setFixedSize(std::max(model_.width(), 0), std::max(model_.height(), 0));
    update();
}

void TLEDBlock::styleChanged(bool layout) {
    if (layout)
        relayout();
    else
        update();
}

void TLEDBlock::SetOrientation(TLEDOrientation value) {
    model_.orientation = value;
    relayout();
}
void TLEDBlock::SetColor(QColor value) {
    color_ = value;
    update();
}
void TLEDBlock::setLEDCount(uint8_t value) {
    model_.setLedCount(value);
    relayout();
}
void TLEDBlock::setLEDStyle(const TLEDStyle& value) {
    // Assign ends in changed(true), which lays out the owning block again.
    style_.Assign(value);
}
void TLEDBlock::SetMargin(int32_t value) {
    model_.margin = value;
    relayout();
}
void TLEDBlock::SetMeter(int32_t value) {
    // Repaints only if the model returns true.
    if (model_.setMeter(value)) update();
}
void TLEDBlock::SetPen(const QPen& value) {
    pen_ = value;
    relayout();
}
void TLEDBlock::SetSpacing(int32_t value) {
    model_.setSpacing(value);
    relayout();
}
void TLEDBlock::SwitchLED(int32_t index, bool on) {
    if (model_.switchLed(index, on)) update();
}
void TLEDBlock::SetLEDState(int32_t index, TLEDState state) {
    if (model_.setLedState(index, state)) update();
}
void TLEDBlock::AllLEDsOff() {
    model_.allLedsOff();
    update();
}

void TLEDBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame (or, with a clear pen, just the background).
    painter.fillRect(rect(), color_);
    if (pen_.style() != Qt::NoPen) {
        QPen framePen = pen_;
        framePen.setWidth(1);
        painter.setPen(framePen);
        // A one-pixel pen covers one pixel more than the given size: for a width of 100, 99 is
        // passed and columns 0 to 99 are drawn.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    const bool ledPen = style_.Pen().style() != Qt::NoPen;
    for (int32_t i = 0; i < model_.ledCount(); ++i) {
        const TLEDState state = model_.ledState(i);
        // Idle is the fallback for a state that is not on, off or error.
        QColor color = style_.IdleColor();
        if (state == lsOn)
            color = style_.OnColor();
        else if (state == lsOff)
            color = style_.OffColor();
        else if (state == lsError)
            color = style_.ErrorColor();
        if (OnSetLEDColor) OnSetLEDColor(state, color, i);
        const LedRect r = model_.ledRect(i);
        if (ledPen) {
            painter.fillRect(QRect(r.x, r.y, r.width, r.height), color);
            QPen pen = style_.Pen();
            pen.setWidth(1);
            painter.setPen(pen);
            painter.drawRect(r.x, r.y, r.width - 1, r.height - 1);
        } else {
            // Without a pen the fill is a pixel larger each way: a 10 x 6 LED fills 11 x 7.
            painter.fillRect(QRect(r.x, r.y, r.width + 1, r.height + 1), color);
        }
    }
}

// A click counts on release and only inside the widget, so dragging out before letting go cancels
// it.
void TLEDBlock::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QWidget::mouseReleaseEvent(event);
}

} // namespace korva
