#include "model/qt/UteqQt.h"

#include "model/UteqFiles.h"
#include "platform/qt/QtText.h"

#include <QFile>
#include <QGuiApplication>

namespace korva {

bool recycleFileToTrash(const std::string& path) {
    if (path.empty()) return false;
    return QFile::moveToTrash(platform::displayPath(platform::NativePath(path)));
}

void installRecycleBin() {
    setRecycleFileHandler(recycleFileToTrash);
}

TShiftState CurrentShiftState() {
    // Asks the window system for the keys held now, not the state of the last input event.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    TShiftState state;
    state.shift = keys.testFlag(Qt::ShiftModifier);
    state.ctrl = keys.testFlag(Qt::ControlModifier);
    state.alt = keys.testFlag(Qt::AltModifier);
    return state;
}

} // namespace korva
