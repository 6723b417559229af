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

signals:
    void headerClicked(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int mouseX_ = 0;
    int mouseY_ = 0;
    bool pressedOnEdge_ = false;
};

} // namespace reader
