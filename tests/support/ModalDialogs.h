#pragma once
// Tests of windows that open modal dialogs: a dialog's exec() blocks the test, so what the
// test does in the dialog is set up before it opens.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace testui {

// Runs `act` on the modal dialog as soon as it is shown.
inline void whenModalShown(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

} // namespace testui
