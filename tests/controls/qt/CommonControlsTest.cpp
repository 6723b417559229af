/*
 * Checks the virtual list box, the LED block and the speed button by sending them made-up key,
 * mouse and wheel events and reading back their state. The events go through sendEvent, which
 * returns after the widget has handled them, so the outcome can be checked on the next line. The
 * list holds no texts of its own: the fixture supplies them, and the protected rows, through
 * callbacks.
 */
#include "controls/qt/LedBlock.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/SpeedButtonEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <set>

using namespace korva;

namespace {

// Only the press is sent, which is enough for the list to move its selection.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w, &press);
}

void click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QCoreApplication::sendEvent(w, &press);
    // The button that changed is the left one, but none is held any more, hence NoButton as the
    // state after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

// A list of 1000 rows with rows 3 to 5 protected and a header.
struct ListFixture {
    TNewVlb list;
    std::set<int32_t> selected;
    int headerClicks = 0;
    int clicks = 0;

    ListFixture() {
        // Room for twelve rows of 17 pixels and 4 pixels more. The header takes the first row's
        // place, so row n starts at 17 * (n + 1) while the list is at the top.
        list.resize(200, 17 * 12 + 4);
        list.setRowHeight(17);
        list.setShowHeader(true);
        list.setHeader("Header");
        list.SetNumItems(1000);
        list.OnGetItem = [](int32_t i, std::string& s) { s = "Row " + std::to_string(i); };
        list.OnGetItemStatus = [](int32_t i, bool& p) { p = i >= 3 && i <= 5; };
        // The handlers keep a pointer to this object, so the fixture must stay where it was built.
        list.OnClickHeader = [this](QPoint) { ++headerClicks; };
        QObject::connect(&list, &TNewVlb::OnClick, [this] { ++clicks; });
        list.show();
        // Lets the pending show and layout events run, so that the number of visible rows is
        // settled before a test uses it.
        QApplication::processEvents();
    }
};

} // namespace

TEST(NewVlbWidget, KeysSkipProtectedRowsAndTheHeaderTakesNoSelection) {
    ListFixture f;
    f.list.SetItemIndex(2);
    key(f.list.viewport(), Qt::Key_Down);
    // Rows 3 to 5 are protected, so Down goes from 2 straight to 6, and Up goes back the same way.
    EXPECT_EQ(f.list.ItemIndex(), 6);
    key(f.list.viewport(), Qt::Key_Up);
    EXPECT_EQ(f.list.ItemIndex(), 2);
    key(f.list.viewport(), Qt::Key_End);
    EXPECT_EQ(f.list.ItemIndex(), 999);
    // The last row sits at the bottom: with 11 visible rows, for example, the top one is 999 - 11
    // + 1 = 989.
    EXPECT_EQ(f.list.TopIndex(), 999 - f.list.visibleRows() + 1);

    click(f.list.viewport(), QPoint(10, 5));
    EXPECT_EQ(f.headerClicks, 1);
    EXPECT_EQ(f.list.ItemIndex(), 999);

    // A click on a row selects it; on a protected row nothing is taken.
    f.list.SetTopIndex(0);
    // y is 37, in the third strip of 17 pixels; less the header that is row 1. The click below, at
    // y = 88, falls on protected row 4.
    click(f.list.viewport(), QPoint(10, 17 * 2 + 3));
    EXPECT_EQ(f.list.ItemIndex(), 1);
    click(f.list.viewport(), QPoint(10, 17 * 5 + 3));
    EXPECT_EQ(f.list.ItemIndex(), 1);
    EXPECT_EQ(f.list.ItemAtPos(QPoint(5, 17 * 2 + 3), true), 1);
    // y = 2 is inside the header, which counts as no item.
    EXPECT_EQ(f.list.ItemAtPos(QPoint(5, 2), true), -1);
}

TEST(NewVlbWidget, WheelScrollsAndIntegralHeightKeepsWholeRows) {
    ListFixture f;
    EXPECT_EQ(f.list.viewport()->height() % 17, 0);
    // An angle of -120 is one notch towards the user and scrolls down by the system's number of
    // lines.
    QWheelEvent wheel(QPointF(10, 40), f.list.mapToGlobal(QPointF(10, 40)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.list.viewport(), &wheel);
    EXPECT_EQ(f.list.TopIndex(), QApplication::wheelScrollLines());
    EXPECT_EQ(f.list.lbGetTopIndex(), f.list.TopIndex());
    // A negative count stands for the largest possible one.
    f.list.SetNumItems(-1);
    EXPECT_EQ(f.list.lbGetCount(), 2147483647);
    // The top is held back so that a full page stays visible. Row numbers are this close to the
    // 32-bit limit, so adding the page size to the requested top would overflow.
    f.list.SetTopIndex(2147483647 - 1);
    EXPECT_EQ(f.list.TopIndex(), 2147483647 - f.list.visibleRows());
    // Painting a far row asks only for the visible rows.
    int32_t asked = 0;
    f.list.OnGetItem = [&](int32_t i, std::string& s) {
        ++asked;
        s = std::string(300, 'x') + std::to_string(i);
    };
    f.list.viewport()->repaint();
    // One request per visible row, even at the far end and with texts much wider than the list.
    EXPECT_EQ(asked, f.list.visibleRows());
}

TEST(LedBlockWidget, SizeAndSharedBorders) {
    TLEDBlock led;
    EXPECT_EQ(led.size(), QSize(55, 9));
    EXPECT_EQ(led.LEDAtPos(2, 2), 0);
    led.SetSpacing(255);
    // With four LEDs the three gaps now take away 3 pixels where they added 3 in the default
    // width: 2 + 48 + 3 + 2 = 55 becomes 49. A spacing of 255 thus acts as -1, and neighbours
    // share a border.
    EXPECT_EQ(led.width(), 2 + 4 * 12 - 3 + 2);
    led.SetOrientation(loVertical);
    // In the vertical block LED 0 is at the bottom.
    EXPECT_EQ(led.LEDAtPos(5, led.height() - 3), 0);
    led.SetMeter(10);
    // 10 is cut to the number of LEDs, so the last one, number 3, is lit.
    EXPECT_EQ(led.Meter(), 4);
    EXPECT_EQ(led.GetLEDState(3), lsOn);
    // The owner may choose colours while the block paints.
    int calls = 0;
    led.OnSetLEDColor = [&](TLEDState, QColor& c, int32_t) {
        ++calls;
        c = Qt::green;
    };
    const QImage image = led.grab().toImage();
    // The handler is asked once for each LED in a paint.
    EXPECT_EQ(calls, 4);
    const LedRect r = LedBlockModel().ledRect(0);
    EXPECT_EQ(QColor(image.pixel(r.x + 3, led.height() - 4)), QColor(Qt::green));
}

TEST(SpeedButtonWidget, GroupsAndAllowAllUp) {
    QWidget parent;
    TSpeedButtonEx a(&parent), b(&parent);
    for (TSpeedButtonEx* s : {&a, &b}) {
        s->SetFlat(true);
        s->setGroupIndex(1);
        s->setAllowAllUp(true);
        s->resize(40, 30);
    }
    int clicks = 0;
    QObject::connect(&a, &TSpeedButtonEx::OnClick, [&] { ++clicks; });
    click(&a, QPoint(5, 5));
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(clicks, 1);
    // Both buttons are in group 1, so putting one down releases the other.
    b.SetDown(true);
    EXPECT_FALSE(a.Down());
    click(&b, QPoint(5, 5));
    // AllowAllUp lets a click release the button that is down, leaving the group with none.
    EXPECT_FALSE(b.Down());

    // Without AllowAllUp the down button stays down.
    a.setAllowAllUp(false);
    b.setAllowAllUp(false);
    click(&a, QPoint(5, 5));
    click(&a, QPoint(5, 5));
    EXPECT_TRUE(a.Down());
    // A button without a group is never down.
    TSpeedButtonEx loose(&parent);
    loose.SetDown(true);
    EXPECT_FALSE(loose.Down());

    QPixmap glyph(64, 16);
    glyph.fill(Qt::red);
    loose.setGlyph(glyph);
    // The count comes from the shape of the picture: 64 by 16 makes four square glyphs.
    EXPECT_EQ(loose.NumGlyphs(), 4);
    EXPECT_EQ(loose.glyphImage(TSpeedButtonEx::bsUp).width(), 16);
    loose.SetMargin(-5);
    // Margins below -1 are raised to -1.
    EXPECT_EQ(loose.Margin(), -1);
}
