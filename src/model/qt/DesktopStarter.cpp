/*
 * Hands addresses, files and programs to the desktop and reports whether the hand-over worked, not
 * what the started program does later. For a file, associatedProgram finds the default
 * application, and openWith accepts its answer, either the name of a .desktop entry or that of the
 * generic opener. Programs are started detached; only the association query is waited for.
 */
#include "model/qt/DesktopStarter.h"

#include "platform/FileSystem.h"
#include "platform/qt/QtText.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace korva {

namespace {

// How long the desktop's association query may take.
constexpr int kQueryTimeoutMs = 5000;
// The answer of AssociatedProgram when the desktop has a generic opener but no way to say
// which program it would pick.
constexpr char kDesktopOpener[] = "xdg-open";

// Paths and program names here are the system's bytes, not element text.
QString FromNative(const std::string& path) {
    return platform::displayPath(platform::NativePath(path));
}

// Shows the busy cursor while it lives.
class BusyCursor {
public:
    BusyCursor() {
        if (QGuiApplication::instance())
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyCursor() {
        if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
    }
    // Each object pushes one override cursor and pops one; a copy would pop a cursor it never
    // pushed.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

bool openWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FromNative(path)));
}

} // namespace

bool TQtDesktopStarter::openAddress(const std::string& url) {
    // The address is element text; check it once more as the URL the browser will get.
    if (!isOpenableAddress(url)) return false;
    const QUrl address(platform::fromCp1252(url), QUrl::TolerantMode);
    // openUrl also accepts other schemes, such as file, so just these three get through.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
         scheme != QLatin1String("mailto")))
        return false;
    BusyCursor busy;
    return QDesktopServices::openUrl(address);
}

std::string TQtDesktopStarter::associatedProgram(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(FromNative(path));
    // The default type, application/octet-stream, only says that the content is unknown, so no
    // program is looked up for it.
    if (!type.isValid() || type.isDefault()) return {};
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return kDesktopOpener;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    // This is false both when the query could not be started and when it ran past the limit; the
    // second wait collects the killed process before its QProcess is destroyed.
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return kDesktopOpener;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    const QString answer = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // The first line is the entry name, such as viewer.desktop; no output gives an empty result,
    // meaning no association.
    return platform::nativePath(answer.section(QLatin1Char('\n'), 0, 0).trimmed()).bytes();
}

bool TQtDesktopStarter::openWith(const std::string& program, const std::string& path,
                                 int32_t& errorCode) {
    BusyCursor busy;
    errorCode = 2;
    const QString entry = FromNative(program);
    // A .desktop entry is a description, not an executable, so gio launches it from its full path.
    // Without the entry or gio the generic opener takes over; a gio that fails to start gives
    // false.
    if (entry.endsWith(QLatin1String(".desktop"))) {
        const QString desktopFile =
            QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (!desktopFile.isEmpty() && !launcher.isEmpty())
            return QProcess::startDetached(
                launcher, {QStringLiteral("launch"), desktopFile, FromNative(path)});
    }
    // The desktop's own opener picks the associated program itself.
    return openWithDesktop(path);
}

bool TQtDesktopStarter::StartProgram(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     int32_t& errorCode) {
    BusyCursor busy;
    QStringList list;
    for (const std::string& argument : arguments) list << platform::fromCp1252(argument);
    if (QProcess::startDetached(FromNative(program), list)) return true;
    errorCode = startErrorCode(program);
    return false;
}

// For /opt/tool/run the result is 11 if that path exists, 2 if only /opt/tool does, and 3 if
// neither does.
int32_t startErrorCode(const std::string& program) {
    platform::FileSystem& fs = platform::fileSystem();
    const platform::NativePath path(program);
    if (fs.info(path).exists()) return 11;
    return fs.isDirectory(path.folder()) ? 2 : 3;
}

void installDesktopStarter() {
    // Static, because the registered pointer has to stay valid after this function returns.
    static TQtDesktopStarter starter;
    setDesktopStarter(&starter);
}

} // namespace korva
