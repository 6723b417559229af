#include "update/commands/UpdateCommands.h"

#include "platform/LayerReset.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace korva {

namespace {

UpdateCommandState gState;
QMetaObject::Connection gQuitConnection;

platform::NativePath runningProgram() {
    return platform::nativePath(QCoreApplication::applicationFilePath());
}

// Marks a check as running while it lives, so the commands wait for it; also when the check
// throws.
class RunningCheck {
public:
    RunningCheck() { gState.running = true; }
    ~RunningCheck() { gState.running = false; }
    RunningCheck(const RunningCheck&) = delete;
    RunningCheck& operator=(const RunningCheck&) = delete;
};

// The description file's own name, for the hints: "korva4_files.inf".
std::string descriptionFileName() {
    return std::string(updateInfoFilePath(runningProgram()).fileName());
}

// The hint a greyed command shows in the menu and the status line: why it cannot run.
// `commands` is the registry the update commands are registered in.
void explainUnavailable(CommandRegistry& commands) {
    const std::string why =
        UpdateInfoFileExists(runningProgram())
            ? "The update description file " + descriptionFileName() +
                  " beside the program could not be used; updates are off until the next start."
            : "Updates need the update description file " + descriptionFileName() +
                  " beside the program; there is none.";
    commands.setHint(command::kCheckForUpdates, why);
    commands.setHint(command::kTestUpdateCheck, why);
}

void markUnavailable(CommandRegistry& commands) {
    gState.unavailable = true;
    explainUnavailable(commands);
}

// Looks for the update description file beside the program; without it the commands are
// unavailable until the program restarts.
bool descriptionFileFound(CommandRegistry& commands) {
    if (UpdateInfoFileExists(runningProgram())) return true;
    markUnavailable(commands);
    return false;
}

bool commandEnabled() {
    return !gState.unavailable && !gState.running;
}

void closeMainWindow(QWidget* mainWindow) {
    if (mainWindow != nullptr && mainWindow->isVisible()) {
        mainWindow->close();
        return;
    }
    QCoreApplication::quit();
}

// The menu command's reaction to the state code.
void checkFromMenu(bool showStatus, QWidget* mainWindow, CommandRegistry& commands) {
    if (!descriptionFileFound(commands)) return;
    uint8_t state = 0;
    {
        const RunningCheck running;
        state = CheckForUpdates(showStatus);
    }
    auto& ui = platform::ui();
    using platform::MessageKind;
    switch (state) {
    case updatestate::kInstalledProgramWaiting:
        gState.pending = true;
        if (ui.messageBox(MessageKind::Warning, "KORVA needs to be restarted; do that now?", "",
                          platform::buttons::YesNo) == platform::idYes) {
            closeMainWindow(mainWindow);
        }
        break;
    case updatestate::kNothingTicked:
        ui.messageBox(MessageKind::Information, "Nothing to update", "", platform::buttons::OK);
        break;
    case updatestate::kNoDescriptionFile:
        ui.messageBox(MessageKind::Information, "The auto-update function is not available.", "",
                      platform::buttons::OK);
        markUnavailable(commands);
        break;
    case updatestate::kOffline:
        ui.messageBox(MessageKind::Information, "No connection to the internet was detected!", "",
                      platform::buttons::OK);
        break;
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
}

void registerUpdate(Workspace& workspace, UpdateCommandHost host) {
    CommandRegistry& commands = workspace.commands();
    const auto enabled = [](const Workspace&) { return commandEnabled(); };
    const QPointer<QWidget> mainWindow(host.mainWindow);
    commands.add(
        {.id = std::string(command::kCheckForUpdates),
         .caption = "Check for " + host.programName + " &Updates",
         .enabled = enabled,
         .handler = [mainWindow, &commands] { checkFromMenu(true, mainWindow, commands); }});
    commands.add(
        {.id = std::string(command::kTestUpdateCheck),
         .caption = "TEST",
         .hint = "Check for updates without showing the status",
         .enabled = enabled,
         .handler = [mainWindow, &commands] { checkFromMenu(false, mainWindow, commands); },
         .visible = [testMode = std::move(host.testMode)](
                        const Workspace&) { return testMode && testMode(); }});
    descriptionFileFound(commands);
    // The registry holds the handlers and the service is withdrawn with them: both may keep it.
    workspace.services().provide(service::kCheckForUpdates, [&commands] {
        if (!descriptionFileFound(commands)) return;
        if (!commandEnabled() || !IsUpdateCheckDue(runningProgram())) return;
        uint8_t state = 0;
        {
            const RunningCheck running;
            state = CheckForUpdates(false);
        }
        if (state == updatestate::kInstalledProgramWaiting) StartUpdater();
        if (state == updatestate::kNoDescriptionFile) markUnavailable(commands);
    });
    // A waiting update is installed once the program has closed its window and ends.
    QObject::disconnect(gQuitConnection);
    if (auto* app = QCoreApplication::instance()) {
        gQuitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            if (gState.pending) {
                gState.pending = false;
                StartUpdater();
            }
        });
    }
}

void unregisterUpdate(Workspace& workspace) {
    workspace.commands().remove(command::kCheckForUpdates);
    workspace.commands().remove(command::kTestUpdateCheck);
    workspace.services().withdraw(service::kCheckForUpdates);
    QObject::disconnect(gQuitConnection);
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(update_commands, platform::Layer::Update, platform::LayerPart::Qt,
                           korva::resetUpdateCommands);
