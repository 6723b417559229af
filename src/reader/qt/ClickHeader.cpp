/*
 * A horizontal header that gives its last visible section whatever width the others leave, and
 * reports plain clicks by their x position. Resizing the header or dragging an edge leads to
 * fillLastSection, after limitSizedSection has held a dragged section to the room there is. The
 * class's own resizing also raises sectionResized, so limiting_ is set around it to keep
 * limitSizedSection from answering itself.
 */
#include "reader/qt/ClickHeader.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reader {

ClickHeader::ClickHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // The last section is sized here, to the pixel (fillLastSection), not stretched by the
    // view, which keeps it at least its default width even where that runs past the edge.
    setStretchLastSection(false);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    QFont f(QStringLiteral("Arial"), 8);
    f.setBold(true);
    setFont(f);
    // An edge dragged to the left stops 2 pixels right of its section's left edge.
    setMinimumSectionSize(2);
    connect(this, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { limitSizedSection(logical, size); });
}

// Searches from the right in visual order but returns a logical index, or -1 when there is no
// visible section.
int ClickHeader::lastVisibleSection() const {
    for (int v = count() - 1; v >= 0; --v)
        if (!isSectionHidden(logicalIndex(v))) return logicalIndex(v);
    return -1;
}

void ClickHeader::fillLastSection() {
    const int last = lastVisibleSection();
    if (last < 0 || width() <= 0) return;
    int before = 0;
    for (int v = 0; v < count(); ++v) {
        const int s = logicalIndex(v);
        if (!isSectionHidden(s) && s != last) before += sectionSize(s);
    }
    // In a header 300 wide with 220 taken by the others, the last gets 80; if they take 299 or
    // more, it gets the minimum.
    const int size = std::max(minimumSectionSize(), width() - before);
    if (sectionSize(last) == size) return;
    // The old value is put back rather than false, so a call made while the flag is already set
    // does not clear it too early.
    const bool was = limiting_;
    limiting_ = true;
    resizeSection(last, size);
    limiting_ = was;
}

void ClickHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    fillLastSection();
}

void ClickHeader::limitSizedSection(int logical, int size) {
    const int last = lastVisibleSection();
    if (limiting_ || logical == last || isSectionHidden(logical) || width() <= 0) return;
    // The sections right of this one, each at its width (the last at the least it can be).
    int right = minimumSectionSize();
    for (int v = visualIndex(logical) + 1; v < count(); ++v) {
        const int s = logicalIndex(v);
        if (!isSectionHidden(s) && s != last) right += sectionSize(s);
    }
    // With a width of 300, the section at 50 and one of 60 to its right, `right` is 62 and the
    // widest allowed is 300 - 2 - 62 - 50 = 186.
    const int widest =
        std::max(width() - 2 - right - sectionPosition(logical), minimumSectionSize());
    if (size > widest) {
        limiting_ = true;
        resizeSection(logical, widest);
        limiting_ = false;
    }
    // Needed even when nothing was cut back, because a section made narrower leaves a gap at the
    // right.
    fillLastSection();
}

void ClickHeader::keepSectionsInView() {
    const int last = lastVisibleSection();
    if (last < 0 || width() <= 0) return;
    int before = 0;
    std::vector<int> sections;
    for (int v = 0; v < count(); ++v) {
        const int s = logicalIndex(v);
        if (isSectionHidden(s) || s == last) continue;
        sections.push_back(s);
        before += sectionSize(s);
    }
    const int room = width() - 2 - minimumSectionSize();
    if (before > room && before > 0) {
        limiting_ = true;
        // Shrinks the sections in proportion. With 300 and 200 in a header 254 wide, `room` is 250
        // and they become 150 and 100. `before` keeps the old sum throughout, so each share is
        // worked out from the same total; the 64-bit product avoids overflow.
        for (int s : sections)
            resizeSection(s, std::max(minimumSectionSize(),
                                      static_cast<int>(int64_t(sectionSize(s)) * room / before)));
        limiting_ = false;
    }
    fillLastSection();
}

int ClickHeader::sectionForClick(int x) const {
    int left = 0;
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical)) continue;
        const int w = sectionSize(logical);
        if (x >= left && x < left + w) {
            // Leaves out the edges, where sizing starts: in a section from 0 to 100 only x from 5
            // to 94 counts, and one of 10 pixels or less cannot be hit.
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
    // QHeaderView shows the split cursor over an edge that can be dragged, so its shape at the
    // press tells sizing from clicking.
    pressedOnEdge_ = cursor().shape() == Qt::SplitHCursor;
    QHeaderView::mousePressEvent(event);
}

// Only sideways movement matters: pressed at 100, a release at 102 is a click and one at 103 is
// not. The position sent is that of the press.
void ClickHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // A release after sizing a section is no click.
    if (event->button() == Qt::LeftButton && !pressedOnEdge_ &&
        std::abs(event->position().toPoint().x() - mouseX_) < 3)
        emit headerClicked(mouseX_);
}

} // namespace reader
