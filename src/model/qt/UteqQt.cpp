#include "model/qt/UteqQt.h"

#include "model/UteqFiles.h"
#include "platform/qt/QtText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

namespace korva {

bool recycleFileToTrash(const std::string& path) {
    if (path.empty()) return false;
    // The trash lives in the user's data folder, which a fresh account may not have yet: it is
    // made as the desktop makes it, for the user alone.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty() && !QFileInfo::exists(dataHome) && QDir().mkpath(dataHome))
        QFile::setPermissions(dataHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
