/*
 * Holds the one pointer to the main form and places top-level windows over another window or on a
 * screen. Owner placement falls back to main-form placement, which falls back to the active
 * window; both end in the same centring arithmetic. A null window is ignored throughout.
 */
#include "controls/qt/MainForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace korva {

namespace {
// Clears itself when the form is destroyed, so later readers get null instead of a dangling
// pointer.
QPointer<QWidget> gMainForm;
}

void setApplicationMainForm(QWidget* form) {
    gMainForm = form;
}

QWidget* applicationMainForm() {
    return gMainForm.data();
}

QWidget* askingWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

namespace {

void centreOver(QWidget* window, const QRect& area) {
    const QSize size = window->frameGeometry().size();
    window->move(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
}

} // namespace

void centreOverMainForm(QWidget* window) {
    if (!window) return;
    QWidget* over = gMainForm.data();
    // The main form cannot be centred over itself, so it takes the active window instead.
    if (!over || over == window) over = QApplication::activeWindow();
    if (!over || over == window) return;
    centreOver(window, over->frameGeometry());
}

void centreOverOwner(QWidget* window) {
    if (!window) return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || owner == window) {
        centreOverMainForm(window);
        return;
    }
    centreOver(window, owner->frameGeometry());
}

void centreOnScreen(QWidget* window) {
    if (!window) return;
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A window wider or taller than the work area keeps its top left corner on it.
    const QRect area = screen->availableGeometry();
    centreOver(window, area);
    // A 1200 wide frame on an area from 0 to 999 is centred at 499 - 600 = -101, then pulled back
    // to 0.
    window->move(std::max(window->x(), area.left()), std::max(window->y(), area.top()));
}

} // namespace korva
