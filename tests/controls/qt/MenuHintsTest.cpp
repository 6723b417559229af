// A greyed menu item says why it is greyed: the menu shows tool tips, and the mouse on the item
// puts its status tip on the main window's status line, which goes when the mouse leaves the
// item or the menu closes.
#include "controls/qt/MenuHints.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

TEST(MenuHints, AGreyedItemShowsItsReasonOnTheStatusLine) {
    QMainWindow window;
    QStatusBar* statusLine = window.statusBar();
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setStatusTip(QStringLiteral("The version of the program"));
    QAction* check = help->addAction(QStringLiteral("&Check for Updates"));
    check->setEnabled(false);
    check->setToolTip(QStringLiteral("No update description file lies beside the program."));
    check->setStatusTip(check->toolTip());
    controls::showHintsOfGreyedItems(help);
    controls::showHintsOfGreyedItems(help); // a second call adds nothing
    EXPECT_TRUE(help->toolTipsVisible());
    window.show();
    help->popup(window.mapToGlobal(QPoint(10, 30)));
    QApplication::processEvents();
    const QPoint onCheck = help->actionGeometry(check).center();
    QMouseEvent move(QEvent::MouseMove, onCheck, help->mapToGlobal(onCheck), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(help, &move);
    EXPECT_EQ(statusLine->currentMessage(), check->statusTip());

    // An item that is not greyed is left to the menu itself.
    const QPoint onAbout = help->actionGeometry(about).center();
    QMouseEvent toAbout(QEvent::MouseMove, onAbout, help->mapToGlobal(onAbout), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(help, &toAbout);
    EXPECT_NE(statusLine->currentMessage(), check->statusTip());

    QApplication::sendEvent(help, &move);
    EXPECT_EQ(statusLine->currentMessage(), check->statusTip());
    help->hide();
    EXPECT_TRUE(statusLine->currentMessage().isEmpty());
}

} // namespace
