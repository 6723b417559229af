// A greyed menu item says why it is greyed: the menu shows tool tips, and the mouse on the item
// puts its status tip on the main window's status line, which goes when the mouse leaves the
// item or the menu closes.
#include "controls/qt/MenuHints.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// The mouse moved to `at` in `menu`, as the menu and its hints both see it.
void moveTo(QMenu* menu, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    QApplication::processEvents();
}

TEST(MenuHints, AGreyedItemShowsItsReasonOnTheStatusLine) {
    QMainWindow window;
    QStatusBar* statusLine = window.statusBar();
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* read = help->addAction(QStringLiteral("&Read Help file"));
    QAction* check = help->addAction(QStringLiteral("&Check for Updates"));
    check->setEnabled(false);
    check->setToolTip(QStringLiteral("No update description file lies beside the program."));
    check->setStatusTip(check->toolTip());
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setStatusTip(QStringLiteral("The version of the program"));
    controls::showHintsOfGreyedItems(help);
    controls::showHintsOfGreyedItems(help); // a second call adds nothing
    EXPECT_TRUE(help->toolTipsVisible());
    window.show();
    // Opened from the menu bar, as a user opens it.
    window.menuBar()->setActiveAction(help->menuAction());
    QApplication::processEvents();
    ASSERT_TRUE(help->isVisible());

    // From an item that is not greyed (whose empty tip the menu puts on the status line as the
    // mouse leaves it) onto the greyed one.
    // The menu takes the mouse as moved after a few motions.
    for (int i = 0; i < 8; ++i) moveTo(help, help->actionGeometry(read).center() + QPoint(i, 0));
    moveTo(help, help->actionGeometry(check).center());
    EXPECT_EQ(statusLine->currentMessage(), check->statusTip());
    // An item that is not greyed shows its own tip, as the menu gives it.
    moveTo(help, help->actionGeometry(about).center());
    EXPECT_EQ(statusLine->currentMessage(), about->statusTip());
    // Onto the greyed item again, then onto the separator: the reason goes.
    moveTo(help, help->actionGeometry(check).center());
    EXPECT_EQ(statusLine->currentMessage(), check->statusTip());
    moveTo(help, help->actionGeometry(help->actions().at(2)).center());
    EXPECT_TRUE(statusLine->currentMessage().isEmpty())
        << statusLine->currentMessage().toStdString();
    moveTo(help, help->actionGeometry(check).center());
    help->hide();
    QApplication::processEvents();
    EXPECT_TRUE(statusLine->currentMessage().isEmpty());
}

} // namespace
