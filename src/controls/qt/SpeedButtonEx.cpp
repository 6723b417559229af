/*
 * Paints a button from a glyph strip and a caption and turns mouse and shortcut events into click
 * signals. Two values carry its condition: down_ is the lasting choice within a group, while
 * state_ is the look of the moment, which the mouse handlers, enabling and painting keep in step
 * with it. glyphImage builds the picture for a state on first use, and dropImages empties that
 * cache. Buttons of one group find each other through their parent and speak by tellGroup and
 * groupWentDown.
 */
#include "controls/qt/SpeedButtonEx.h"

#include <QBitmap>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace korva {

TSpeedButtonEx::TSpeedButtonEx(QWidget* parent) : QWidget(parent) {
    resize(22, 23);
    color_ = palette().color(QPalette::Button);
    setAttribute(Qt::WA_Hover);
}

// The flag belongs to the group as a whole: tellGroup makes the siblings copy it through
// groupWentDown.
void TSpeedButtonEx::setAllowAllUp(bool value) {
    allowAllUp_ = value;
    tellGroup();
}

// Joining a group while down raises a sibling that is already down there, so the newcomer wins.
void TSpeedButtonEx::setGroupIndex(int32_t value) {
    groupIndex_ = value;
    tellGroup();
}

// A button outside a group can't be put down, and one that is down can't be raised here unless
// allowAllUp_ is set; it then goes up only when a sibling goes down.
void TSpeedButtonEx::SetDown(bool value) {
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (down_ && !allowAllUp_) return;
    down_ = value;
    if (value) {
        // A button under a pressed mouse keeps bsDown until the release picks its state.
        if (state_ == bsUp) state_ = bsExclusive;
        tellGroup();
    } else {
        state_ = bsUp;
    }
    update();
}

void TSpeedButtonEx::tellGroup() {
    if (groupIndex_ == 0 || !parentWidget()) return;
    for (TSpeedButtonEx* other :
         parentWidget()->findChildren<TSpeedButtonEx*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->groupIndex_ == groupIndex_) other->groupWentDown(this);
}

void TSpeedButtonEx::groupWentDown(TSpeedButtonEx* other) {
    if (other->down_ && down_) {
        down_ = false;
        state_ = isEnabled() ? bsUp : bsDisabled;
        update();
    }
    // Written straight to the field, as setAllowAllUp would call tellGroup and set the buttons
    // calling each other without end.
    allowAllUp_ = other->allowAllUp_;
}

void TSpeedButtonEx::SetCaption(const QString& value) {
    caption_ = value;
    updateShortcut();
    update();
}

void TSpeedButtonEx::updateShortcut() {
    // The old mnemonic is given back first, or its key would go on reaching this button after a
    // caption change.
    if (shortcutId_) releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
    if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
}

void TSpeedButtonEx::SetFlat(bool value) {
    flat_ = value;
    update();
}

// Images depend on the glyph, the number of glyphs and the palette, so a change to one of these
// has to come through here.
void TSpeedButtonEx::dropImages() {
    for (QPixmap& image : images_) image = QPixmap();
}

void TSpeedButtonEx::setGlyph(const QPixmap& value) {
    glyph_ = value;
    dropImages();
    if (!glyph_.isNull())
        numGlyphs_ = numGlyphsForBitmap(glyph_.width(), glyph_.height(), numGlyphs_);
    update();
}

void TSpeedButtonEx::SetLayout(TButtonLayout value) {
    layout_ = value;
    update();
}

void TSpeedButtonEx::SetMargin(int32_t value) {
    if (value < -1) return;
    margin_ = value;
    update();
}

void TSpeedButtonEx::setNumGlyphs(int32_t value) {
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    dropImages();
    update();
}

void TSpeedButtonEx::SetSpacing(int32_t value) {
    spacing_ = value;
    update();
}

void TSpeedButtonEx::setTransparent(bool value) {
    transparent_ = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TSpeedButtonEx::SetColor(QColor value) {
    color_ = value;
    update();
}

// Cuts the state's picture out of the strip and clears its background. With a glyph 64 wide and 4
// images, each is 16 wide and bsExclusive (3) starts at x = 48. A state without a picture of its
// own uses the first: with 2 images, bsDown (2) falls back to index 0.
QPixmap TSpeedButtonEx::glyphImage(ButtonState state) {
    if (glyph_.isNull()) return {};
    QPixmap& built = images_[static_cast<size_t>(state)];
    if (!built.isNull()) return built;
    const int32_t w = glyph_.width() / numGlyphs_;
    const int32_t h = glyph_.height();
    int32_t index = static_cast<int32_t>(state);
    if (state == bsDown && numGlyphs_ < 3) index = 0;
    if (index >= numGlyphs_) index = 0;
    const QImage source =
        glyph_.copy(index * w, 0, w, h).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = source.pixel(0, h - 1);
    const QPalette pal = palette();
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    if (state == bsDisabled && numGlyphs_ < 2) {
        // An embossed shape: the image as one colour, light one pixel down and right, then
        // dark in place.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (source.pixel(x, y) != transparent) {
                    if (x + 1 < w && y + 1 < h)
                        out.setPixel(x + 1, y + 1, pal.color(QPalette::Light).rgba());
                }
        // Dark covers light where both fall, so the light edge stays only where the pixel itself
        // is background.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (source.pixel(x, y) != transparent)
                    out.setPixel(x, y, pal.color(QPalette::Dark).rgba());
    } else {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                QRgb px = source.pixel(x, y);
                if (px == transparent) continue;
                // Even a supplied disabled image takes its white and mid grey from the palette,
                // whatever their alpha; other colours stay as drawn.
                if (state == bsDisabled) {
                    if ((px & 0xFFFFFF) == 0xFFFFFF)
                        px = pal.color(QPalette::Light).rgba();
                    else if ((px & 0xFFFFFF) == 0x808080)
                        px = pal.color(QPalette::Dark).rgba();
                }
                out.setPixel(x, y, px);
            }
    }
    built = QPixmap::fromImage(out);
    return built;
}

// Settles state_ before drawing: disabling ends a press in progress, and a button enabled again
// gets back the look that down_ and its group call for.
void TSpeedButtonEx::paintEvent(QPaintEvent*) {
    if (!isEnabled()) {
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    QPainter painter(this);
    auto pal = [this](QPalette::ColorRole role) { return palette().color(role); };
    QRect r = rect();
    const bool pressed = state_ == bsDown || state_ == bsExclusive;
    if (!flat_) {
        painter.fillRect(r, color_);
        painter.setPen(pal(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pal(QPalette::Shadow));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    } else {
        if (pressed || (hot_ && state_ != bsDisabled)) {
            painter.setPen(pressed ? Qt::black : Qt::white);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(pressed ? Qt::white : Qt::black);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        } else if (!transparent_) {
            painter.fillRect(r, color_);
        }
        r.adjust(1, 1, -1, -1);
    }
    const int32_t offset = pressed ? 1 : 0;
    const QPixmap image = glyphImage(state_);
    const QFontMetrics fm = fontMetrics();
    const int32_t textW = caption_.isEmpty() ? 0 : fm.horizontalAdvance(caption_);
    const int32_t textH = caption_.isEmpty() ? 0 : fm.height();
    const ButtonContentLayout lay = layoutButtonContent(
        r.width(), r.height(), image.width(), image.height(), textW, textH, layout_, margin_,
        spacing_, layoutDirection() == Qt::RightToLeft, offset);
    if (!image.isNull()) painter.drawPixmap(r.left() + lay.glyph.x, r.top() + lay.glyph.y, image);
    if (!caption_.isEmpty()) {
        const QRect textRect(r.left() + lay.text.x, r.top() + lay.text.y, textW, textH);
        QString shown = caption_;
        shown.remove(QLatin1Char('&'));
        if (state_ == bsDisabled) {
            painter.setPen(pal(QPalette::Light));
            painter.drawText(textRect.translated(1, 1), Qt::AlignCenter, shown);
            painter.setPen(pal(QPalette::Dark));
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
        }
        painter.drawText(textRect, Qt::AlignCenter, shown);
    }
}

void TSpeedButtonEx::Click() {
    emit OnClick();
}

void TSpeedButtonEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    if (!down_) {
        state_ = bsDown;
        update();
    }
    dragging_ = true;
}

void TSpeedButtonEx::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint p = event->position().toPoint();
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
    // Only a button that is up changes its look as the pointer leaves and returns; one held down
    // stays bsExclusive.
    const ButtonState next = inside ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
    if (next != state_) {
        state_ = next;
        update();
    }
}

void TSpeedButtonEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    const QPoint p = event->position().toPoint();
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
    // Letting go outside cancels the click: no signal is sent and down_ is unchanged.
    if (!inside) {
        state_ = down_ ? bsExclusive : bsUp;
        update();
        return;
    }
    if (groupIndex_ == 0) {
        state_ = bsUp;
        hot_ = false;
    } else {
        // SetDown may refuse, so the state is read back from down_: a down button with allowAllUp_
        // off stays down and shows bsExclusive, yet OnClick is still sent.
        SetDown(!down_);
        state_ = down_ ? bsExclusive : bsUp;
    }
    update();
    emit OnClick();
    // Worked out after the click handlers have run, as the pointer or the button may have moved
    // meanwhile; the button must still exist when they return.
    hot_ = flat_ && rect().contains(mapFromGlobal(QCursor::pos()));
}

// Qt sends this in place of the second press, so it is passed on as a press; without that the
// second release would find dragging_ unset and give no click.
void TSpeedButtonEx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (down_) emit OnDblClick();
    mousePressEvent(event);
}

void TSpeedButtonEx::enterEvent(QEnterEvent* event) {
    // While another widget holds the mouse, its drag passing over must not light this button up.
    if (flat_ && isEnabled() && !QWidget::mouseGrabber()) {
        hot_ = true;
        update();
    }
    QWidget::enterEvent(event);
}

void TSpeedButtonEx::leaveEvent(QEvent* event) {
    // During a press the hot look is kept; the release works it out afresh.
    if (flat_ && !dragging_) {
        hot_ = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void TSpeedButtonEx::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        state_ = isEnabled() ? (down_ && groupIndex_ != 0 ? bsExclusive : bsUp) : bsDisabled;
        if (!isEnabled()) hot_ = false;
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        // The disabled images have palette colours baked in.
        dropImages();
        update();
    } else if (event->type() == QEvent::FontChange) {
        update();
    }
    QWidget::changeEvent(event);
}

bool TSpeedButtonEx::event(QEvent* event) {
    // The id tells this button's own mnemonic from other shortcuts. The event counts as handled
    // even when the button is disabled or hidden, in which case no click follows.
    if (event->type() == QEvent::Shortcut &&
        static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
        if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) Click();
        return true;
    }
    return QWidget::event(event);
}

} // namespace korva
