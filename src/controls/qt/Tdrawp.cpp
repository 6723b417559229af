/*
 * Stores a caption that only the owner's callback can draw, and keeps the colour in the palette's
 * Window role.
 */
#include "controls/qt/Tdrawp.h"

#include <QPalette>

namespace korva {

TDrawPanel::TDrawPanel(QWidget* parent) : QFrame(parent) {
    // Without this a child panel shows its parent's background, whatever setColor stored.
    setAutoFillBackground(true);
}

void TDrawPanel::setCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

QColor TDrawPanel::color() const {
    return palette().color(QPalette::Window);
}

void TDrawPanel::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void TDrawPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Calling an empty std::function would throw.
    if (OnPaint) OnPaint(*this);
}

} // namespace korva
