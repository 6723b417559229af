// The Risk Matrix Report from the main window under a real (virtual) X display: the report
// button opens the Print Report dialog, Preview opens the View Report window on the pages;
// both are saved as screenshots in the folder given as the only argument, and the program ends
// with the number of failed checks as its exit code.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/qt/ApplicationExceptions.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "registry/CommandRegistry.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/ReportViewer.h"
#include "shell/SingleInstance.h"
#include "shell/Workspace.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

int gFailures = 0;
std::string gFolder;

// Counts a failure and carries on, so one run reports as many problems as it can reach; the
// callbacks test their window pointers themselves.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// Grabs the screen rather than one window, so the picture shows the dialog or viewer together with
// what lies behind it.
void Shot(const char* name) {
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    Check(shot.save(QString::fromStdString(gFolder + "/" + name)), std::string("saved ") + name);
}

// The windows are created inside the program's own calls, so the callbacks find them here by type;
// null means that another window, or none, is active.
template <class T> T* Active() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_screens FOLDER\n");
        return 2;
    }
    gFolder = std::filesystem::absolute(argv[1]).string();
    testenv::setUpPrivateFolders();
    unsetenv("XDG_RUNTIME_DIR");
    setSingleInstanceFolderForTests(testenv::makeScratchFolder());

    // The element goes through a file and the command line, so the report is made from what the
    // program has read back.
    auto element = makeDemoProgrammeElement(TodayJulian());
    element->demo.clear();
    prepareElementForWrite(*element);
    std::string image;
    if (encodeElementFile(*element, image).result != 0) return 2;
    const std::string path = testenv::makeScratchFolder() + "/Northgate.K4e";
    std::ofstream(path, std::ios::binary).write(image.data(), std::streamsize(image.size()));

    std::vector<std::string> arguments = {argv[0], path};
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // Qt refers to this count for as long as the application lives, so it is a variable of main
    // and not a temporary. The null at the end of the pointers is left out of it.
    int count = static_cast<int>(arguments.size());
    KorvaApplication app(count, pointers.data());

    // Ends the process after 90 seconds even from within nested modal loops, for instance when a
    // dialog was not found and nobody closes it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "FAIL gave up waiting\n");
        std::_Exit(3);
    });
    watchdog.start(90000);

    Korva4StartOptions options;
    options.mainWindowReady = [](Tmain& window) {
        Showtips = false; // no tips window at the first activation
        QTimer::singleShot(1500, &window, [&window] {
            Check(window.workspace().commands().isAvailable(command::kPrintMatrix),
                  "the Risk Matrix Report command is available");
            Check(window.workspace().commands().isAvailable(command::kPrintSummary) &&
                      window.workspace().commands().isAvailable(command::kPrintOverview),
                  "the Summary and Overview Report commands are available");
            Check(!window.workspace().commands().isAvailable(command::kPrintDetailed),
                  "the Detailed Report command is not built and stays disabled");
            // Set before the trigger below, which does not return while the dialog is open; the
            // callback runs in the dialog's event loop.
            QTimer::singleShot(800, [] {
                auto* dialog = Active<TdlgReportOpts>();
                Check(dialog != nullptr, "the Print Report dialog is open");
                if (dialog == nullptr) {
                    // The remaining steps all need the dialog, so the program is ended here
                    // instead of waiting for the watchdog.
                    QApplication::exit(gFailures + 1);
                    return;
                }
                Shot("report-dialog.png");
                // Set before btnPreviewClick for the same reason: the viewer it opens is modal
                // too.
                QTimer::singleShot(1500, [] {
                    auto* viewer = Active<TfrmReport>();
                    Check(viewer != nullptr, "the View Report window is open");
                    if (viewer != nullptr) {
                        // Three is a lower bound, not the exact number, so the demonstration
                        // element may grow without breaking the check.
                        Check(viewer->pageCount() >= 3,
                              "the viewer has " + std::to_string(viewer->pageCount()) + " pages");
                        Shot("report-viewer.png");
                        viewer->showPage(2);
                        viewer->enlarge();
                        viewer->enlarge();
                        Shot("report-viewer-zoomed.png");
                        // Closes the viewer so that the preview call can return to the Print
                        // Report dialog below it.
                        viewer->reject();
                    }
                    // The dialog is the active modal window again only after the viewer has gone,
                    // hence the pause before it is looked for and cancelled. A second pause lets
                    // the trigger return before the event loop is ended.
                    QTimer::singleShot(300, [] {
                        if (auto* d = Active<TdlgReportOpts>()) d->reject();
                        QTimer::singleShot(300, [] { QApplication::exit(gFailures); });
                    });
                });
                dialog->btnPreviewClick();
            });
            window.workspace().commands().trigger(command::kPrintMatrix);
        });
    };
    // No check runs after this call, so the count given to QApplication::exit is the final one.
    const int code = runKorva4(app, options);
    std::printf("%s: %d failed checks\n", code == 0 ? "passed" : "failed", gFailures);
    testenv::removePrivateFolders();
    return code;
}
