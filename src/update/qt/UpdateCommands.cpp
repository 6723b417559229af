/*
 * Connects the update check to the program through two command handlers, a start-up service and a
 * handler for the application's end, which share one state. A check raises the running flag for
 * its length, which disables the commands, and its result may switch updates off or report an
 * installed program waiting. After a menu check the waiting update is remembered and started when
 * the application is about to quit; the start-up check starts the updater at once.
 * registerUpdate() comes first, as it records the registry that the hints are declared in and
 * connects the quit handler.
 */
#include "update/qt/UpdateCommands.h"

#include "platform/LayerReset.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/Workspace.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>

namespace korva {

namespace {

// Outlives unregisterUpdate(); resetUpdateCommands() is what clears it.
UpdateCommandState gState;
// Kept so that a second registration replaces the quit handler instead of adding another, which
// would run beside it.
QMetaObject::Connection gQuitConnection;
CommandRegistry* gCommands = nullptr; // the registry the commands are registered in

std::string runningProgram() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// The description file's own name, for the hints: "korva4_files.inf".
std::string descriptionFileName() {
    const std::string path = updateInfoFilePath(runningProgram());
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

// The hint a greyed command shows in the menu and the status line: why it cannot run.
void explainUnavailable() {
    // No registry is known before registration or after it was withdrawn; the state may still
    // change then, just without a hint.
    if (gCommands == nullptr) return;
    const std::string why =
        UpdateInfoFileExists(runningProgram())
            ? "The update description file " + descriptionFileName() +
                  " beside the program could not be used; updates are off until the next start."
            : "Updates need the update description file " + descriptionFileName() +
                  " beside the program; there is none.";
    gCommands->declare(command::kCheckForUpdates, {}, {}, why);
    gCommands->declare(command::kTestUpdateCheck, {}, {}, why);
}

// Later the file may appear beside the program, yet commandEnabled() stays false until the state
// is reset.
void markUnavailable() {
    gState.unavailable = true;
    explainUnavailable();
}

// Looks for the file at each query, so removing it disables the commands without a check. The
// running flag blocks a second check while the first one handles events.
bool commandEnabled() {
    return !gState.unavailable && !gState.running && UpdateInfoFileExists(runningProgram());
}

void closeMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) {
            // Closing goes through the window's own close event, which may refuse. The return
            // leaves it at that; quit() is for a program without a visible main window.
            main->close();
            return;
        }
    }
    QCoreApplication::quit();
}

// The menu command's reaction to the state code.
void checkFromMenu(bool showStatus) {
    // The file can vanish between the enabling of the command and its run, so it is looked for
    // again.
    if (!UpdateInfoFileExists(runningProgram())) {
        markUnavailable();
        return;
    }
    gState.running = true;
    const uint8_t state = CheckForUpdates(showStatus);
    // Cleared before the message boxes, so the flag covers the check alone.
    gState.running = false;
    auto& ui = platform::ui();
    using platform::MessageKind;
    switch (state) {
    case updatestate::kInstalledProgramWaiting:
        // Set before the question: after a No, or when the window refuses to close, the updater
        // still starts at the later end of the program.
        gState.pending = true;
        if (ui.messageBox(MessageKind::Warning, "KORVA needs to be restarted; do that now?", "",
                          platform::buttons::YesNo) == platform::idYes) {
            closeMainWindow();
        }
        break;
    case updatestate::kNothingTicked:
        ui.messageBox(MessageKind::Information, "Nothing to update", "", platform::buttons::OK);
        break;
    case updatestate::kNoDescriptionFile:
        ui.messageBox(MessageKind::Information, "The auto-update function is not available.", "",
                      platform::buttons::OK);
        markUnavailable();
        break;
    case updatestate::kOffline:
        ui.messageBox(MessageKind::Information, "No connection to the internet was detected!", "",
                      platform::buttons::OK);
        break;
    // The remaining states bring up no message here.
    default:
        break;
    }
}

} // namespace

UpdateCommandState& updateCommandState() {
    return gState;
}

void resetUpdateCommands() {
    // A pending update is no longer started at the end: the handler goes with the state.
    QObject::disconnect(gQuitConnection);
    gState = {};
    // Forgets the registry but leaves its handlers in place; unregisterUpdate() is what removes
    // those.
    gCommands = nullptr;
}

// The registry is kept by address, so unregisterUpdate() must run before the workspace goes away.
void registerUpdate(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    gCommands = &commands;
    commands.setHandler(
        command::kCheckForUpdates, [] { checkFromMenu(true); },
        [](const Workspace&) { return commandEnabled(); });
    commands.setHandler(
        command::kTestUpdateCheck, [] { checkFromMenu(false); },
        [](const Workspace&) { return commandEnabled(); });
    if (!UpdateInfoFileExists(runningProgram())) explainUnavailable();
    workspace.services().provide(service::kCheckForUpdates, [] {
        if (!UpdateInfoFileExists(runningProgram())) {
            markUnavailable();
            return;
        }
        // Unlike the menu commands, the start-up check also asks whether the schedule makes it
        // due, and ends silently when not.
        if (!commandEnabled() || !IsUpdateCheckDue(runningProgram())) return;
        gState.running = true;
        const uint8_t state = CheckForUpdates(false);
        gState.running = false;
        // No question and no pending flag on this path: the updater starts right after the check.
        if (state == updatestate::kInstalledProgramWaiting) StartUpdater();
        if (state == updatestate::kNoDescriptionFile) markUnavailable();
    });
    // A waiting update is installed once the program has closed its window and ends.
    QObject::disconnect(gQuitConnection);
    if (auto* app = QCoreApplication::instance()) {
        gQuitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            if (gState.pending) {
                // Cleared first, so a repeated quit signal does not start the updater twice.
                gState.pending = false;
                StartUpdater();
            }
        });
    }
}

void unregisterUpdate(Workspace& workspace) {
    // Another workspace may have registered since; its registry then stays the one that receives
    // the hints.
    if (gCommands == &workspace.commands()) gCommands = nullptr;
    workspace.commands().clearHandler(command::kCheckForUpdates);
    workspace.commands().clearHandler(command::kTestUpdateCheck);
    workspace.services().withdraw(service::kCheckForUpdates);
    // With the handler gone, an update still pending is not started at the program's end, although
    // its flag stays set.
    QObject::disconnect(gQuitConnection);
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(update, platform::Layer::Update, platform::LayerPart::Qt,
                           korva::resetUpdateCommands);
