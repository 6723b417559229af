#pragma once
// For the widget tests of the person boxes: the program's "Edit Personnel Record" box, accepted
// as soon as it is the active modal window; every box that comes up is counted.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "setup/qt/PersonRecordForm.h"

namespace korva {

struct AcceptedRecordBoxes {
    int shown = 0;
    QPointer<QWidget> last;
    QTimer timer;

    AcceptedRecordBoxes() {
        installPersonRecordEditor();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<TEditPersonRecForm*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            if (last != box) ++shown;
            last = box;
            box->OKBtn->click();
        });
        timer.start();
    }
    ~AcceptedRecordBoxes() { setPersonRecordEditor({}); }
};

} // namespace korva
