// The presentation export path under a real (virtual) X display: Korva4 with the demonstration
// element runs Reporting > Export a Report > Risk Matrix Report (*.pptx), chooses a file and
// exports; then the Risk Matrix preview exports pages 2 to 3 through the viewer's Export
// dialog. Screenshots of the Print Report dialog in export mode and of the Export dialog are
// left in the folder given as the only argument. LibreOffice (where installed) converts the
// exported file, whose page count must match the viewer's. The exit code is the number of
// failed checks.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/qt/ApplicationExceptions.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "registry/CommandRegistry.h"
#include "reporting/qt/PptxPackage.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/ReportExportDialog.h"
#include "reporting/qt/ReportViewer.h"
#include "shell/SingleInstance.h"
#include "shell/Workspace.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/StatusNoteLabel.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Raised by Check during the run and after the event loop has ended; its value at the end of the
// window steps is handed to QApplication::exit.
int gFailures = 0;
std::string gFolder;
// Filled in while the View Report window is open and compared in main after the program has ended;
// it stays 0 when that window was not found.
int gViewerPages = 0;
int gMenuSlides = 0;
// One offer is expected for each of the two exports, so the run must end with 2.
int gOffersAnswered = 0;

// A failed check is printed and counted but does not stop the run, so a caller that goes on to use
// a pointer must test it for null itself.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// Pending events are handled first so that the windows are painted, then the whole screen is
// grabbed, which brings in a modal dialog lying over the main window. A picture that cannot be
// saved counts as a failed check.
void Shot(const char* name) {
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    Check(shot.save(QString::fromStdString(gFolder + "/" + name)), std::string("saved ") + name);
}

// Gives null both when no modal window is open and when the active one is of another type, so a
// callback that comes too early or meets another box fails its check instead of using the wrong
// dialog.
template <class T> T* Active() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Slides of a presentation file; -1 when it cannot be read.
int slideCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    pptx::Package package;
    QString error;
    if (!package.read(QByteArray(bytes.data(), qsizetype(bytes.size())), error)) return -1;
    int slides = 0;
    // Counts the slide parts alone: "ppt/slides/slide1.xml" matches, while
    // "ppt/slides/_rels/slide1.xml.rels" already differs after "ppt/slides/".
    for (const std::string& name : package.names())
        if (name.rfind("ppt/slides/slide", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0)
            ++slides;
    return slides;
}

// A program that cannot be started gives an empty text, so a check on its output fails without a
// separate error path. The wait ends after ms milliseconds, and a process still running then is
// killed when the QProcess goes out of scope.
QString Run(const QString& program, const QStringList& args, int ms = 60000) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(ms);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The desktop's documents folder, else the home folder.
std::string whereReportsGo() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that does not exist, so the name alone is not enough.
    return (!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath())
        .toStdString();
}

// The status line names the file just written, in its own colour: it is no warning.
void checkStatusLineNames(Tmain& window, const std::string& file) {
    QApplication::processEvents();
    const std::string note = window.workspace().statusNote();
    Check(note == "Presentation file written: " + file,
          "the status line names the presentation written (" + note + ")");
    Check(!window.statusNoteLabel()->styleSheet().contains(QStringLiteral("#c00000")),
          "in the status line's own colour, not the warning colour");
}

// The command opens a modal dialog and comes back only when that is closed. The steps for the
// dialog are therefore put on a timer before the trigger and run inside the dialog's own event
// loop; the checks on the file follow once the trigger has returned.
void exportThroughTheMenu(Tmain& window) {
    const std::string file = gFolder + "/e2e-risk-matrix.pptx";
    // The folder is the caller's and may hold the file of an earlier run, which would satisfy the
    // check for existence below.
    std::filesystem::remove(file);
    QTimer::singleShot(800, [file] {
        auto* dialog = Active<TdlgReportOpts>();
        Check(dialog != nullptr, "the Print Report dialog is open in export mode");
        if (dialog == nullptr) return;
        Check(dialog->windowTitle() == QStringLiteral("Export Risk Matrix Report"),
              "its caption is Export Risk Matrix Report");
        // A new user's first choice starts where reports go, with the report's name; the next
        // one in the folder chosen, with the file's name.
        std::vector<std::string> starts;
        // Stands in for the file chooser and notes the path it was asked to start from. The list
        // is a local captured by reference, so both clicks have to happen within this callback.
        dialog->saveFileDialog = [file, &starts](const std::string& start) {
            starts.push_back(start);
            return file;
        };
        dialog->getOutputFileDLGClick();
        dialog->getOutputFileDLGClick();
        Check(starts.size() == 2 && starts[0] == whereReportsGo() + "/Risk Matrix Report.pptx",
              "Select Output File starts where reports go with the report's name (" +
                  (starts.empty() ? std::string() : starts[0]) + ")");
        Check(starts.size() == 2 && starts[1] == file,
              "and then in the folder chosen last (" +
                  (starts.size() < 2 ? std::string() : starts[1]) + ")");
        Shot("pptx-print-report-dialog.png");
        dialog->OKBtnClick();
    });
    window.workspace().commands().trigger(command::kExportMatrix);
    Check(std::filesystem::exists(file), "the presentation file is written");
    gMenuSlides = slideCount(file);
    checkStatusLineNames(window, file);
}

// Has to run after exportThroughTheMenu, because the viewer is expected to offer the file written
// there. Three windows open one inside the other, and the steps for each are put on a timer just
// before the call that opens it: 800 ms for the dialog, 1500 ms for the viewer, 800 ms for the
// Export dialog.
void previewAndExportARange(Tmain& window) {
    const std::string file = gFolder + "/e2e-range.pptx";
    std::filesystem::remove(file);
    QTimer::singleShot(800, [file] {
        auto* dialog = Active<TdlgReportOpts>();
        Check(dialog != nullptr, "the Print Report dialog is open for the preview");
        if (dialog == nullptr) return;
        QTimer::singleShot(1500, [file] {
            auto* viewer = Active<TfrmReport>();
            Check(viewer != nullptr, "the View Report window is open");
            if (viewer == nullptr) return;
            gViewerPages = viewer->pageCount();
            // Set before exportReport is called, since that call does not return while the Export
            // dialog is open.
            viewer->saveFileDialog = [file](const std::string& start) {
                Check(start == gFolder + "/e2e-risk-matrix.pptx",
                      "the viewer's Export offers the file exported last (" + start + ")");
                return file;
            };
            QTimer::singleShot(800, [] {
                auto* exportDialog = Active<TfrmReportsExportDlg>();
                Check(exportDialog != nullptr, "the Export dialog is open");
                if (exportDialog == nullptr) return;
                // The dialog offers the file of the last export; choose another.
                exportDialog->selectFile();
                // The range includes both ends, so 2 to 3 must give the two slides counted after
                // the trigger returns.
                exportDialog->pagesRB->setChecked(true);
                exportDialog->fromEdit->setText(QStringLiteral("2"));
                exportDialog->toEdit->setText(QStringLiteral("3"));
                Shot("pptx-viewer-export-dialog.png");
                exportDialog->okClick();
            });
            viewer->exportReport();
        });
        dialog->btnPreviewClick();
    });
    window.workspace().commands().trigger(command::kPrintMatrix);
    Check(slideCount(file) == 2,
          "pages 2-3 from the viewer give two slides (" + std::to_string(slideCount(file)) + ")");
    checkStatusLineNames(window, file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: presentation_export FOLDER\n");
        return 2;
    }
    // Made absolute once, because the checks compare whole paths with those the dialogs offer and
    // the status line shows.
    gFolder = std::filesystem::absolute(argv[1]).string();
    testenv::setUpPrivateFolders();
    unsetenv("XDG_RUNTIME_DIR");
    // Gives this run a single-instance folder of its own, before the program starts.
    setSingleInstanceFolderForTests(testenv::makeScratchFolder());

    // The demonstration element is written to a real file and named on the command line, so the
    // program opens it as it would a user's file.
    auto element = makeDemoProgrammeElement(TodayJulian());
    element->demo.clear();
    prepareElementForWrite(*element);
    std::string image;
    // Without an element file there is nothing to test, so the run ends here with the same code as
    // wrong usage.
    if (encodeElementFile(*element, image).result != 0) return 2;
    const std::string path = testenv::makeScratchFolder() + "/Northgate.K4e";
    std::ofstream(path, std::ios::binary).write(image.data(), std::streamsize(image.size()));

    std::vector<std::string> arguments = {argv[0], path};
    std::vector<char*> pointers;
    // Qt keeps using the argument count and the pointers while the application lives. They are
    // locals of main declared before it, and the strings are not changed once their addresses are
    // taken. The closing null is not counted: count is 2.
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = static_cast<int>(arguments.size());
    KorvaApplication app(count, pointers.data());

    // Bounds the part with windows, where a dialog nobody answers would wait for ever. _Exit ends
    // the process at once, however many modal loops are running. The conversions after the event
    // loop are bounded by the time limits of Run instead.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "FAIL gave up waiting\n");
        std::_Exit(3);
    });
    watchdog.start(150000);
    // The offer to open the finished file is answered No, as a user who only saves would.
    QTimer offers;
    QObject::connect(&offers, &QTimer::timeout, [] {
        // The box comes up in the middle of an export, which waits for its answer, so it is looked
        // for every 200 ms. Any other message box is left alone and not counted.
        auto* box = Active<QMessageBox>();
        if (box == nullptr || !box->text().contains(QStringLiteral("Presentation file created")))
            return;
        ++gOffersAnswered;
        if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
    });
    offers.start(200);

    Korva4StartOptions options;
    options.mainWindowReady = [](Tmain& window) {
        // A tips window could otherwise be the active modal window when the callbacks look for
        // their dialogs.
        Showtips = false;
        // The window is the timer's context, so the callback is dropped if the window goes first.
        QTimer::singleShot(1500, &window, [&window] {
            Check(window.workspace().commands().isAvailable(command::kExportMatrix),
                  "Export a Report > Risk Matrix Report (*.pptx) is available");
            exportThroughTheMenu(window);
            previewAndExportARange(window);
            Check(gOffersAnswered == 2, "the finished files are offered to open (" +
                                            std::to_string(gOffersAnswered) + ")");
            QTimer::singleShot(300, [] { QApplication::exit(gFailures); });
        });
    };
    const int code = runKorva4(app, options);

    // LibreOffice converts the file; its page count matches the viewer's.
    const std::string file = gFolder + "/e2e-risk-matrix.pptx";
    // The file is counted again because the second export came after the first count: had it
    // written over this file, two slides would be found here.
    Check(gMenuSlides == gViewerPages && slideCount(file) == gMenuSlides,
          "the file has as many slides as the viewer has pages (" + std::to_string(gMenuSlides) +
              " and " + std::to_string(gViewerPages) + ")");
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!soffice.isEmpty()) {
        const QString folder = QString::fromStdString(gFolder);
        // A profile folder of its own keeps the conversion apart from a LibreOffice the user has
        // open. The limit is raised to three minutes, as a first start with a new profile is slow.
        Run(soffice,
            {QStringLiteral("-env:UserInstallation=file://") +
                 QString::fromStdString(testenv::makeScratchFolder()),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
             QStringLiteral("--outdir"), folder, QString::fromStdString(file)},
            180000);
        // LibreOffice names its output after the input: e2e-risk-matrix.pptx becomes
        // e2e-risk-matrix.pdf in the output folder.
        const QString pdf = folder + QStringLiteral("/e2e-risk-matrix.pdf");
        const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
        // The closing word boundary keeps a count of 3 from matching "Pages: 30".
        Check(
            info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(gViewerPages))),
            "LibreOffice reads " + std::to_string(gViewerPages) + " pages");
        // Leaves a small picture of page 2 beside the screenshots for a person to look at; no
        // check depends on it.
        Run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
             QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
             pdf, folder + QStringLiteral("/pptx-risk-matrix-slide")});
    } else {
        std::printf("skip LibreOffice is not installed\n");
    }
    std::printf("%s: %d failed checks\n", code == 0 && gFailures == 0 ? "passed" : "failed",
                gFailures);
    testenv::removePrivateFolders();
    return code != 0 ? code : gFailures;
}
