/*
 * Shows a scrolling list whose rows exist only as numbers, painting just the rows in view and
 * fetching their text and state through callbacks. Keyboard, mouse, wheel and scroll-bar input
 * goes to nav_, which holds the position, caret and tracking state and answers through hooks
 * installed in the constructor; those hooks repaint, move the thumb and emit clicks. Row height,
 * header and viewport height feed layoutRows, which must run after a change to one of them so that
 * nav_ knows how many rows fit. The scroll bars mirror nav_ and are rewritten from it after each
 * change.
 */
#include "controls/qt/NewVlb.h"

#include "platform/qt/QtText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace korva {

TCustomNewVlb::TCustomNewVlb(QWidget* parent) : QAbstractScrollArea(parent) {
    const QPalette pal = palette();
    // These colours are taken from the palette once, here; a later palette change does not reach
    // them, while the ordinary row colours are read afresh at each paint.
    headerColor_ = {pal.color(QPalette::ButtonText), pal.color(QPalette::Button)};
    protectColor_ = {Qt::white, Qt::red};
    selectColor_ = {pal.color(QPalette::HighlightedText), pal.color(QPalette::Highlight)};
    resize(100, 150);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    // Qt does not erase the viewport before a paint, so paintEvent has to cover it itself: header,
    // rows and the strip below the last row.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    VlbHooks& h = nav_.hooks();
    h.isProtected = [this](int32_t i) { return DoGetItemStatus(i); };
    // Asked only with multiple selection, where both events are required.
    h.isSelected = [this](int32_t i, bool selected) {
        if (!OnIsSelected) throw EOnIsSelectedNotAssigned();
        // The handler gets the state nav_ passed in and may overwrite it; a handler that leaves it
        // alone confirms that state.
        OnIsSelected(i, selected);
        return selected;
    };
    h.select = [this](int32_t i, bool selected) {
        if (!OnSelect) throw EOnSelectNotAssigned();
        OnSelect(i, selected);
    };
    h.topIndexChanged = [this](int32_t, int32_t top) {
        // The flag is up while updateScrollBars runs, and that method sets the thumb itself, so a
        // top index change arriving then only repaints and notifies.
        if (!adjustingBars_) {
            adjustingBars_ = true;
            verticalScrollBar()->setValue(nav_.thumbPosition());
            adjustingBars_ = false;
        }
        viewport()->update();
        if (OnTopIndexChanged) OnTopIndexChanged(top);
    };
    h.invalidateRow = [this](int32_t i) { InvalidateItem(i); };
    h.itemIndexChangedByUser = [this] {
        // During a mouse drag the index may change many times; OnClick is held back here and sent
        // once by mouseReleaseEvent.
        if (!nav_.tracking()) emit OnClick();
    };
    // Listening to actions and not to value changes keeps the setValue calls made by this class
    // from coming back as user input.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollBarAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollBarAction(Qt::Horizontal, action); });
    layoutRows();
}

std::string TCustomNewVlb::DoGetItem(int32_t index) const {
    std::string text;
    if (OnGetItem)
        OnGetItem(index, text);
    else
        text = std::to_string(index) + ". *** Warning *** OnGetItem not assigned!";
    // The texts are single-byte Windows-1252, so a cut at a byte count cannot split a character.
    if (text.size() > kVlbMaxTextLength) text.resize(kVlbMaxTextLength);
    return text;
}

// Without a handler no row is protected.
bool TCustomNewVlb::DoGetItemStatus(int32_t index) const {
    bool protect = false;
    if (OnGetItemStatus) OnGetItemStatus(index, protect);
    return protect;
}

// Switching this off keeps the current row height; switching it on replaces it with the font's.
void TCustomNewVlb::setAutoRowHeight(bool value) {
    autoRowHeight_ = value;
    layoutRows();
}

void TCustomNewVlb::setColumns(int32_t value) {
    nav_.setColumns(value);
    updateScrollBars();
    viewport()->update();
}

void TCustomNewVlb::setHeader(const std::string& value) {
    header_ = value;
    viewport()->update();
}

void TCustomNewVlb::setHeaderColor(VlbColorPair value) {
    headerColor_ = value;
    viewport()->update();
}

void TCustomNewVlb::setIntegralHeight(bool value) {
    integralHeight_ = value;
    layoutRows();
}

void TCustomNewVlb::SetNumItems(int32_t value) {
    // The count goes to nav_ first, because updateScrollBars computes the range from it.
    nav_.setNumItems(value);
    updateScrollBars();
    viewport()->update();
}

void TCustomNewVlb::setOwnerDraw(bool value) {
    ownerDraw_ = value;
    viewport()->update();
}

void TCustomNewVlb::setProtectColor(VlbColorPair value) {
    protectColor_ = value;
    viewport()->update();
}

void TCustomNewVlb::setRowHeight(int32_t value) {
    // Has to be cleared before layoutRows, which would otherwise replace the new height with the
    // font's.
    autoRowHeight_ = false;
    rowHeight_ = value > 0 ? value : kVlbDefaultRowHeight;
    layoutRows();
}

void TCustomNewVlb::setSelectColor(VlbColorPair value) {
    selectColor_ = value;
    viewport()->update();
}

void TCustomNewVlb::setShowHeader(bool value) {
    showHeader_ = value;
    layoutRows();
}

void TCustomNewVlb::setUseTabStops(bool value) {
    useTabStops_ = value;
    viewport()->update();
}

void TCustomNewVlb::setScrollBars(Qt::Orientations bars) {
    setVerticalScrollBarPolicy(bars & Qt::Vertical ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bars & Qt::Horizontal ? Qt::ScrollBarAlwaysOn
                                                       : Qt::ScrollBarAlwaysOff);
    // Showing or hiding the horizontal bar changes the viewport height, and with it the number of
    // rows that fit.
    layoutRows();
}

void TCustomNewVlb::SetItemIndex(int32_t value) {
    nav_.setItemIndex(value);
}

void TCustomNewVlb::SetTopIndex(int32_t value) {
    nav_.setTopIndex(value);
}

void TCustomNewVlb::BeginUpdate() {
    // This is a flag, not a count: after nested calls the first EndUpdate already turns painting
    // on again.
    updating_ = true;
}

void TCustomNewVlb::EndUpdate() {
    updating_ = false;
    // Paint events that arrived in between drew nothing, so the whole viewport is repainted.
    viewport()->update();
}

void TCustomNewVlb::InvalidateItem(int32_t index) {
    // Widened to 64 bits because row numbers span the full int32 range. With top index 100, a
    // header and 16 pixel rows, index 103 is row 3 and its strip starts at (3 + 1) * 16 = 64. Rows
    // out of view need no repaint.
    const int64_t row = int64_t{index} - nav_.topIndex();
    if (row < 0 || row >= nav_.visibleRows()) return;
    const int32_t y = static_cast<int32_t>(row + (showHeader_ ? 1 : 0)) * rowHeight_;
    viewport()->update(0, y, viewport()->width(), rowHeight_);
}

int32_t TCustomNewVlb::ItemAtPos(QPoint point, bool exact) const {
    return nav_.itemAtPos(point.y(), exact, geometry());
}

void TCustomNewVlb::Scroll(int32_t hDelta, int32_t vDelta) {
    nav_.setHorizontalOffset(nav_.horizontalOffset() + hDelta);
    // Summed in 64 bits and clamped before narrowing, so a large delta near the end of a huge list
    // stops at the last full page instead of overflowing.
    const int64_t top =
        std::clamp<int64_t>(int64_t{nav_.topIndex()} + vDelta, 0, nav_.lastFullPage());
    nav_.setTopIndex(static_cast<int32_t>(top));
    updateScrollBars();
    viewport()->update();
}

void TCustomNewVlb::addUserCommand(int key, Qt::KeyboardModifiers modifiers, uint16_t command) {
    // Adding the same key and modifiers again replaces the command. keyPressEvent looks up with
    // only Shift, Ctrl and Alt kept, so an entry registered with another modifier, such as the
    // keypad one, is not found.
    userCommands_[{key, static_cast<int>(modifiers.toInt())}] = command;
}

bool TCustomNewVlb::lbSetTabStops(const std::vector<int32_t>& stops) {
    return nav_.lbSetTabStops(stops, averageCharUnit());
}

VlbGeometry TCustomNewVlb::geometry() const {
    // Uses the viewport's height, which already excludes the margin layoutRows sets aside, so hit
    // testing and painting agree on the rows area.
    return VlbGeometry{rowHeight_, viewport()->height(), showHeader_};
}

int32_t TCustomNewVlb::averageCharUnit() const {
    // A quarter of the average capital letter's width. If the alphabet measures 208 pixels the
    // average is 8 and the unit 2. Integer division can give 0 for a tiny font, which is why
    // drawText raises its own widths to at least 1.
    return fontMetrics().horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 / 4;
}

// Works in a fixed order: row height, then the margin that depends on it, then the visible row
// count that depends on both, and last the scroll bars. It is the one place that tells nav_ how
// many rows fit.
void TCustomNewVlb::layoutRows() {
    if (autoRowHeight_) {
        rowHeight_ = fontMetrics().height();
        if (rowHeight_ <= 0) rowHeight_ = kVlbDefaultRowHeight;
    }
    // Whole rows only: what is left below them stays outside the rows area.
    setViewportMargins(0, 0, 0, 0);
    // The margins were reset just above so that the spare height is measured on the full area.
    // With 150 pixels and 16 pixel rows, 150 % 16 = 6 pixels become the bottom margin and 9 rows
    // remain, or 8 below a header. A viewport no taller than one row is left as it is.
    if (integralHeight_) {
        const int spare = viewport()->height() % rowHeight_;
        if (spare > 0 && viewport()->height() > rowHeight_) setViewportMargins(0, 0, 0, spare);
    }
    nav_.setVisibleRows(viewport()->height() / rowHeight_ - (showHeader_ ? 1 : 0));
    updateScrollBars();
    viewport()->update();
}

void TCustomNewVlb::updateScrollBars() {
    adjustingBars_ = true;
    // The vertical bar works in its own units, reduced by the factor, so a count too large for it
    // still fits. A page of 20 rows is a step of 20 at factor 1; at factor 64 the division gives 0
    // and the step is raised to 1.
    const VlbScrollBar bar = vlbVerticalScrollBar(nav_.numItems(), nav_.visibleRows());
    // The range comes before the value, since the bar clamps a value to the range it has at that
    // moment.
    verticalScrollBar()->setRange(0, bar.range);
    verticalScrollBar()->setPageStep(std::max(1, nav_.visibleRows() / bar.factor));
    verticalScrollBar()->setValue(nav_.thumbPosition());
    horizontalScrollBar()->setRange(0, nav_.columns());
    horizontalScrollBar()->setPageStep(10);
    horizontalScrollBar()->setValue(nav_.horizontalOffset());
    adjustingBars_ = false;
}

// Runs while Qt has already moved the slider position but not yet the bar's value. nav_ performs
// the action by its own rules, and the position is then overwritten with its result, which Qt goes
// on to adopt as the value.
void TCustomNewVlb::scrollBarAction(Qt::Orientation orientation, int action) {
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (orientation == Qt::Vertical) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            nav_.lineDown();
            break;
        case QAbstractSlider::SliderSingleStepSub:
            nav_.lineUp();
            break;
        case QAbstractSlider::SliderPageStepAdd:
            nav_.pageDown();
            break;
        case QAbstractSlider::SliderPageStepSub:
            nav_.pageUp();
            break;
        case QAbstractSlider::SliderToMinimum:
            nav_.setTopIndex(0);
            break;
        case QAbstractSlider::SliderToMaximum:
            nav_.setTopIndex(nav_.lastFullPage());
            break;
        case QAbstractSlider::SliderMove:
            // The slider position is in the bar's reduced units; thumbTo turns it into a top row.
            nav_.thumbTo(bar->sliderPosition());
            break;
        default:
            return;
        }
        // One bar unit can stand for many rows, so Qt's own step would put the thumb elsewhere
        // than nav_'s position.
        bar->setSliderPosition(nav_.thumbPosition());
    } else {
        int32_t offset = nav_.horizontalOffset();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            ++offset;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            --offset;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            offset += 10;
            break;
        case QAbstractSlider::SliderPageStepSub:
            offset -= 10;
            break;
        case QAbstractSlider::SliderMove:
            offset = bar->sliderPosition();
            break;
        default:
            return;
        }
        nav_.setHorizontalOffset(offset);
        // The bar takes the offset nav_ kept, which need not be the one asked for.
        bar->setSliderPosition(nav_.horizontalOffset());
        viewport()->update();
    }
}

void TCustomNewVlb::scrollContentsBy(int, int) {
    // The list moves through its navigator (scrollBarAction); the bars only show where it is.
}

void TCustomNewVlb::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // After the base class, since the row count is read from the viewport's new height.
    layoutRows();
}

void TCustomNewVlb::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) layoutRows();
}

// Draws one line of text, expanding tabs if they are enabled. The text arrives with its first
// `offset` characters already cut off; `offset` is needed again only to place the tab stops.
void TCustomNewVlb::drawText(QPainter& painter, QRect rect, const QString& text, int32_t offset) {
    const QRect textRect = rect.adjusted(2, 0, 0, 0);
    if (!useTabStops_ || !text.contains(QLatin1Char('\t'))) {
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    // Columns stay aligned while scrolled: the tab origin moves left by the cut-off width.
    const QFontMetrics fm = painter.fontMetrics();
    const std::vector<int32_t>& stops = nav_.tabStops();
    const int32_t defaultStop = std::max(1, averageCharUnit() * 32);
    // With a unit of 2, a character counts as 8 pixels. At offset 3 the origin is 2 - 24 = -22, so
    // a stop at 40 is drawn at 18.
    const int32_t origin = textRect.left() - offset * std::max(1, averageCharUnit() * 4);
    int32_t x = textRect.left();
    size_t column = 0;
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // Stops the text has reached or passed are skipped, so a part ending exactly on a stop
            // jumps to the following one. `column` does not go back, as x only grows.
            int32_t next = 0;
            while (column < stops.size() && origin + stops[column] <= x) ++column;
            if (column < stops.size()) {
                next = origin + stops[column];
            } else {
                // Past the last set stop, stops repeat every 32 units. From origin 2 with a step
                // of 64, x = 70 gives (68 / 64 + 1) * 64 + 2 = 130.
                next = origin + ((x - origin) / defaultStop + 1) * defaultStop;
            }
            x = next;
        }
        painter.drawText(QRect(x, textRect.top(), textRect.right() - x, textRect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
        x += fm.horizontalAdvance(parts[i]);
    }
}

// Draws top down: header, visible rows, then the empty rest. `y` is the top of the next strip to
// draw, and every row advances it, drawn or skipped.
void TCustomNewVlb::paintEvent(QPaintEvent* event) {
    if (updating_) return;
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    const int32_t width = viewport()->width();
    const int32_t offset = nav_.horizontalOffset();
    int32_t y = 0;
    if (showHeader_) {
        // The header fill stops one pixel short; the black line takes that last pixel row.
        const QRect header(0, 0, width, rowHeight_ - 1);
        painter.fillRect(header, headerColor_.backColor);
        painter.setPen(headerColor_.textColor);
        drawText(painter, header, platform::fromCp1252(vlbVisibleText(header_, offset)), offset);
        painter.setPen(Qt::black);
        painter.drawLine(0, rowHeight_ - 1, width, rowHeight_ - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 0, width, 0);
        painter.drawLine(0, 0, 0, rowHeight_ - 1);
        y = rowHeight_;
    }
    const int32_t n = std::min(nav_.visibleRows(), nav_.numItems());
    // The range is inclusive: top index 10 with 5 rows announces 10 to 14. It names all rows in
    // view, even if only some of them need repainting, so an owner can fetch them in one go.
    if (OnBeginPaint && n > 0) OnBeginPaint(nav_.topIndex(), nav_.topIndex() + n - 1);
    const QColor baseBack = palette().color(QPalette::Base);
    const QColor baseText = palette().color(QPalette::Text);
    for (int32_t i = 0; i < n; ++i, y += rowHeight_) {
        const int32_t index = nav_.topIndex() + i;
        const QRect rect(0, y, width, rowHeight_);
        // Checked before the callbacks, so the owner is not asked for rows that need no repaint.
        if (!event->region().intersects(rect)) continue;
        QColor fg = baseText;
        QColor bg = baseBack;
        // Protection wins over selection, and a protected row's selection is not even asked for.
        // OnGetItemColor comes afterwards and may override either pair.
        if (DoGetItemStatus(index)) {
            fg = protectColor_.textColor;
            bg = protectColor_.backColor;
        } else if (nav_.doIsSelected(index)) {
            fg = selectColor_.textColor;
            bg = selectColor_.backColor;
        }
        if (OnGetItemColor) OnGetItemColor(index, fg, bg);
        const QString text = platform::fromCp1252(vlbVisibleText(DoGetItem(index), offset));
        // The handler must fill the row's background as well, since the fill below is skipped, and
        // so is the focus frame. A row with empty text is still drawn here in the normal way.
        if (ownerDraw_ && OnDrawItem && !text.isEmpty()) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            OnDrawItem(painter, index, rect, text);
            painter.restore();
            continue;
        }
        painter.fillRect(rect, bg);
        if (!text.isEmpty()) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.setPen(fg);
            drawText(painter, rect, text, offset);
            painter.restore();
        }
        // The frame is shrunk by one pixel because drawRect paints its right and bottom lines just
        // outside the given size.
        if (index == nav_.caret() && hasFocus()) {
            painter.setPen(QPen(fg, 1, Qt::DotLine));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    // Reached when the list is shorter than the view or a partial row's height is left over.
    if (y < viewport()->height())
        painter.fillRect(QRect(0, y, width, viewport()->height() - y), baseBack);
}

void TCustomNewVlb::keyPressEvent(QKeyEvent* event) {
    const auto mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // User commands come first, so they can take over even the navigation keys. A match consumes
    // the key whether or not OnUserCommand is set.
    if (auto it = userCommands_.find({event->key(), static_cast<int>(mods.toInt())});
        it != userCommands_.end()) {
        if (OnUserCommand) OnUserCommand(it->second);
        event->accept();
        return;
    }
    // Exact comparisons: Ctrl or Alt together with an arrow key is no navigation command and goes
    // on to the steps below.
    const bool shift = mods == Qt::ShiftModifier;
    const bool plain = mods == Qt::NoModifier;
    std::optional<VlbCommand> cmd;
    if (plain || shift) {
        switch (event->key()) {
        case Qt::Key_Down:
            cmd = shift ? VlbCommand::ExtendDown : VlbCommand::Down;
            break;
        case Qt::Key_Up:
            cmd = shift ? VlbCommand::ExtendUp : VlbCommand::Up;
            break;
        case Qt::Key_Home:
            cmd = shift ? VlbCommand::ExtendHome : VlbCommand::Home;
            break;
        case Qt::Key_End:
            cmd = shift ? VlbCommand::ExtendEnd : VlbCommand::End;
            break;
        case Qt::Key_PageDown:
            cmd = shift ? VlbCommand::ExtendPageDown : VlbCommand::PageDown;
            break;
        case Qt::Key_PageUp:
            cmd = shift ? VlbCommand::ExtendPageUp : VlbCommand::PageUp;
            break;
        case Qt::Key_Left:
            // There is no extending variant sideways, so Shift with Left or Right yields no
            // command.
            if (plain) cmd = VlbCommand::Left;
            break;
        case Qt::Key_Right:
            if (plain) cmd = VlbCommand::Right;
            break;
        default:
            break;
        }
    }
    if (cmd) {
        const bool horizontalBar = horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        // A command nav_ declines is not accepted here and falls through to the character handling
        // and the base class.
        if (nav_.command(*cmd, horizontalBar)) {
            updateScrollBars();
            viewport()->update();
            event->accept();
            return;
        }
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & Qt::ControlModifier)) {
        // Starts from the current row, so a handler that leaves it alone keeps the selection where
        // it is. An answer outside 0 to the last index, such as -1, means no match and moves
        // nothing, yet the key is still consumed.
        int32_t index = nav_.itemIndex();
        if (OnCharToItem) OnCharToItem(text.at(0), index);
        if (index >= 0 && index <= nav_.lastIndex()) nav_.setItemIndex(index);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TCustomNewVlb::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // The header is the first row height of the viewport: with 16 pixel rows, y = 15 is the header
    // and y = 16 the first row. Clicks there must not reach nav_.
    if (showHeader_ && pos.y() < rowHeight_) {
        if (OnClickHeader) OnClickHeader(pos);
        return;
    }
    if (nav_.numItems() <= 0) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // When nav_ starts tracking, the row under the mouse is tracked at once, without waiting for
    // the first move.
    if (nav_.mouseDown(nav_.trackRowAt(pos.y(), geometry()), ctrl, shift))
        nav_.trackTo(nav_.trackRowAt(pos.y(), geometry()));
    updateScrollBars();
    viewport()->update();
}

void TCustomNewVlb::mouseMoveEvent(QMouseEvent* event) {
    // Tracking can end while the button is still down, for example on a protected row; later moves
    // are then ignored.
    if (nav_.tracking() && (event->buttons() & Qt::LeftButton)) {
        nav_.trackTo(nav_.trackRowAt(event->position().toPoint().y(), geometry()));
        updateScrollBars();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TCustomNewVlb::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && nav_.tracking()) {
        nav_.endTracking();
        // The single OnClick of a tracked press, matching the hook that stays silent during
        // tracking. If nav_ has ended tracking already, the release sends none from here.
        emit OnClick();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TCustomNewVlb::mouseDoubleClickEvent(QMouseEvent* event) {
    if (showHeader_ && event->position().y() < rowHeight_) return;
    emit OnDblClick();
}

void TCustomNewVlb::wheelEvent(QWheelEvent* event) {
    const int32_t delta = event->angleDelta().y();
    emit onMouseWheel(delta);
    const int32_t lines = std::max(1, QApplication::wheelScrollLines());
    // A usual wheel notch is 120, so at 3 lines a turn away from the user gives -120 * 3 / 120 =
    // -3 and the list moves up three rows.
    const int64_t rows = -int64_t{delta} * lines / 120;
    if (rows != 0) {
        const int64_t top =
            std::clamp<int64_t>(int64_t{nav_.topIndex()} + rows, 0, nav_.lastFullPage());
        nav_.setTopIndex(static_cast<int32_t>(top));
    }
    // Accepted even when nothing moved, so an enclosing scroll area does not scroll along.
    event->accept();
}

} // namespace korva
