#pragma once
// The library's column header: sections that the user widens by dragging an edge, the last
// one always reaching the right edge, and a click that reports where the mouse was pressed.
#include <QHeaderView>

namespace reader {

class ClickHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ClickHeader(QWidget* parent = nullptr);
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }
    // The visible section under x, -1 when x lies within 5 pixels of a section's edge or
    // beyond the sections.
    int sectionForClick(int x) const;
    // Narrows the visible sections before the last, in proportion, until the last one keeps
    // room within the header: the list has no horizontal scroll bar, so a column pushed past
    // the right edge could not be reached.
    void keepSectionsInView();
    // The last visible section reaches the right edge: the header's width less the sections
    // before it.
    void fillLastSection();

signals:
    void headerClicked(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A section being sized never puts its right edge past the header's width less 2 and the
    // room of the sections to its right.
    void limitSizedSection(int logical, int size);
    int lastVisibleSection() const;

    bool limiting_ = false;
    int mouseX_ = 0;
    int mouseY_ = 0;
    bool pressedOnEdge_ = false;
};

} // namespace reader
