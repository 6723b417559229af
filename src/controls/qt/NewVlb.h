#pragma once
// TNewVlb: a list box that holds no items. It knows how many rows there are (NumItems, up to
// 2,147,483,647) and asks its owner for each row's text, colours, protection and selection
// while it paints; the owner keeps the selection. Protected rows are skipped by the keyboard
// and end mouse tracking. The rules live in VlbNavigator (controls/VlbNavigation.h).
//
// Item texts are the element's Windows-1252 bytes; they are cut to 255 characters.
#include "controls/VlbNavigation.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korva {

// A text colour and a background colour.
struct VlbColorPair {
    QColor textColor;
    QColor backColor;
};

class TCustomNewVlb : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCustomNewVlb(QWidget* parent = nullptr);

    // ---- Properties ----
    bool AutoRowHeight() const { return autoRowHeight_; }
    void setAutoRowHeight(bool value);
    int32_t Columns() const { return nav_.columns(); }
    void setColumns(int32_t value);
    const std::string& Header() const { return header_; }
    void setHeader(const std::string& value);
    VlbColorPair HeaderColor() const { return headerColor_; }
    void setHeaderColor(VlbColorPair value);
    bool IntegralHeight() const { return integralHeight_; }
    void setIntegralHeight(bool value);
    bool MultiSelect() const { return nav_.multiSelect(); }
    void setMultiSelect(bool value) { nav_.setMultiSelect(value); }
    int32_t NumItems() const { return nav_.numItems(); }
    void SetNumItems(int32_t value);
    bool OwnerDraw() const { return ownerDraw_; }
    void setOwnerDraw(bool value);
    VlbColorPair ProtectColor() const { return protectColor_; }
    void setProtectColor(VlbColorPair value);
    int32_t RowHeight() const { return rowHeight_; }
    // Turns AutoRowHeight off.
    void setRowHeight(int32_t value);
    VlbColorPair SelectColor() const { return selectColor_; }
    void setSelectColor(VlbColorPair value);
    bool ShowHeader() const { return showHeader_; }
    void setShowHeader(bool value);
    bool UseTabStops() const { return useTabStops_; }
    void setUseTabStops(bool value);
    // Which scroll bars show (vertical by default).
    void setScrollBars(Qt::Orientations bars);

    // ---- Run-time state ----
    int32_t ItemIndex() const { return nav_.itemIndex(); }
    virtual void SetItemIndex(int32_t value);
    int32_t TopIndex() const { return nav_.topIndex(); }
    virtual void SetTopIndex(int32_t value);
    int32_t visibleRows() const { return nav_.visibleRows(); }
    int32_t horizontalOffset() const { return nav_.horizontalOffset(); }
    VlbNavigator& navigator() { return nav_; }

    // ---- Operations ----
    void BeginUpdate();
    void EndUpdate();
    void InvalidateItem(int32_t index);
    int32_t ItemAtPos(QPoint point, bool exact) const;
    // Moves the horizontal offset and the top row by the given amounts.
    void Scroll(int32_t hDelta, int32_t vDelta);
    // A key of the command table that sends a user command (a number above 255).
    void addUserCommand(int key, Qt::KeyboardModifiers modifiers, uint16_t command);

    // ---- The list-box messages ----
    int32_t lbGetCount() const { return nav_.numItems(); }
    int32_t lbGetCurSel() const { return nav_.itemIndex(); }
    int32_t lbGetTopIndex() const { return nav_.topIndex(); }
    int32_t lbGetCaretIndex() const { return nav_.caret(); }
    int32_t lbGetItemHeight() const { return rowHeight_; }
    QRect lbGetItemRect() const { return QRect(0, 0, viewport()->width(), rowHeight_); }
    int32_t lbGetSel(int32_t index) const { return nav_.lbGetSel(index); }
    void lbResetContent() { SetNumItems(0); }
    int32_t lbSetTopIndex(int32_t index) { return nav_.lbSetTopIndex(index); }
    int32_t lbSetCurSel(int32_t index) { return nav_.lbSetCurSel(index); }
    int32_t lbSetSel(bool select, int32_t index) { return nav_.lbSetSel(select, index); }
    int32_t lbSelItemRange(bool select, int32_t first, int32_t last) {
        return nav_.lbSelItemRange(select, first, last);
    }
    bool lbSetTabStops(const std::vector<int32_t>& stops);

    // ---- Events ----
    std::function<void(int32_t first, int32_t last)> OnBeginPaint;
    std::function<void(QChar ch, int32_t& index)> OnCharToItem;
    std::function<void(QPoint point)> OnClickHeader;
    std::function<void(QPainter& painter, int32_t index, QRect rect, const QString& text)>
        OnDrawItem;
    std::function<void(int32_t index, std::string& itemString)> OnGetItem;
    std::function<void(int32_t index, QColor& fg, QColor& bg)> OnGetItemColor;
    std::function<void(int32_t index, bool& protect)> OnGetItemStatus;
    std::function<void(int32_t index, bool& selected)> OnIsSelected;
    std::function<void(int32_t index, bool selected)> OnSelect;
    std::function<void(int32_t newTopIndex)> OnTopIndexChanged;
    std::function<void(uint16_t command)> OnUserCommand;

signals:
    void OnClick();
    void OnDblClick();
    // The wheel turned over the list (in eighths of a degree, as Qt gives it); the list
    // scrolls by itself as well.
    void onMouseWheel(int32_t delta);

protected:
    std::string DoGetItem(int32_t index) const;
    bool DoGetItemStatus(int32_t index) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutRows();
    void updateScrollBars();
    void scrollBarAction(Qt::Orientation orientation, int action);
    VlbGeometry geometry() const;
    int32_t averageCharUnit() const;
    void drawText(QPainter& painter, QRect rect, const QString& text, int32_t offset);

    VlbNavigator nav_;
    bool autoRowHeight_ = true;
    bool integralHeight_ = true;
    bool ownerDraw_ = false;
    bool showHeader_ = false;
    bool useTabStops_ = false;
    bool updating_ = false;
    bool adjustingBars_ = false;
    int32_t rowHeight_ = kVlbDefaultRowHeight;
    std::string header_;
    VlbColorPair headerColor_;
    VlbColorPair protectColor_;
    VlbColorPair selectColor_;
    std::map<std::pair<int, int>, uint16_t> userCommands_;
};

class TNewVlb : public TCustomNewVlb {
    Q_OBJECT
public:
    using TCustomNewVlb::TCustomNewVlb;
};

} // namespace korva
