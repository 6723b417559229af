#include "reader/qt/ClickHeader.h"

#include <QMouseEvent>

namespace reader {

ClickHeader::ClickHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setStretchLastSection(true);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    QFont f(QStringLiteral("Arial"), 8);
    f.setBold(true);
    setFont(f);
}

int ClickHeader::sectionForClick(int x) const {
    int left = 0;
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical)) continue;
        const int w = sectionSize(logical);
        if (x >= left && x < left + w) {
            if (x - left < 5 || left + w - x <= 5) return -1;
            return logical;
        }
        left += w;
    }
    return -1;
}

void ClickHeader::mousePressEvent(QMouseEvent* event) {
    mouseX_ = event->position().toPoint().x();
    mouseY_ = event->position().toPoint().y();
    pressedOnEdge_ = cursor().shape() == Qt::SplitHCursor;
    QHeaderView::mousePressEvent(event);
}

void ClickHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // A release after sizing a section is no click.
    if (event->button() == Qt::LeftButton && !pressedOnEdge_ &&
        std::abs(event->position().toPoint().x() - mouseX_) < 3)
        emit headerClicked(mouseX_);
}

} // namespace reader
