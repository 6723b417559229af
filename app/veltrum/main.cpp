// Veltrum: the handbook reader.
#include "platform/UiServices.h"
#include "platform/qt/NoDisplayGuard.h"
#include "platform/qt/QtUiServices.h"
#include "reader/qt/ReaderWindow.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[]) {
    // Without a display the reader ends with a message of its own.
    std::optional<platform::NoDisplayGuard> noDisplay(std::in_place, "Veltrum");
    QApplication app(argc, argv);
    // The guard spans only the construction of the application object, the step that connects to
    // the display.
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Veltrum"));
    platform::QtUiServices ui;
    platform::setUi(&ui);
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name; the arguments stay the raw bytes of argv.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    reader::ReaderWindow window;
    reader::ReaderWindow::endOnTerminationSignals(window);
    // A false result ends the process with status 0, before the window is shown or the event loop
    // runs.
    if (!window.startUp(args)) return 0;
    window.show();
    window.formShow();
    const int rc = QApplication::exec();
    platform::setUi(nullptr);
    return rc;
}
