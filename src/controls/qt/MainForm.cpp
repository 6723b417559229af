#include "controls/qt/MainForm.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace korva {

namespace {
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

void centreOverMainForm(QWidget* window) {
    if (!window) return;
    QWidget* over = gMainForm.data();
    if (!over || over == window) over = QApplication::activeWindow();
    if (!over || over == window) return;
    const QRect frame = over->frameGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2);
}

} // namespace korva
