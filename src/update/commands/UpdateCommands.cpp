#include "update/commands/UpdateCommands.h"

#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace korva {

namespace {

// What one registration of the commands knows: the command was disabled for good, a check
// runs, an update waits for the program's end. The commands, the service and the end-of-program
// handler share it; it goes when the last of them is removed, so a new registration starts
// afresh.
struct UpdateCommandState {
    bool unavailable = false;
    bool running = false;
    bool pending = false;
    // The end-of-program handler lives as long as this state.
    QObject quitContext;
};
using SharedState = std::shared_ptr<UpdateCommandState>;

platform::NativePath runningProgram() {
    return platform::nativePath(QCoreApplication::applicationFilePath());
}

// Marks a check as running while it lives, so the commands wait for it; also when the check
// throws.
class RunningCheck {
public:
    explicit RunningCheck(UpdateCommandState& state) : state_(state) { state_.running = true; }
    ~RunningCheck() { state_.running = false; }
    RunningCheck(const RunningCheck&) = delete;
    RunningCheck& operator=(const RunningCheck&) = delete;

private:
    UpdateCommandState& state_;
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
}

void markUnavailable(UpdateCommandState& state, CommandRegistry& commands) {
    state.unavailable = true;
    explainUnavailable(commands);
}

// Looks for the update description file beside the program; without it the commands are
// unavailable until the program restarts.
bool descriptionFileFound(UpdateCommandState& state, CommandRegistry& commands) {
    if (UpdateInfoFileExists(runningProgram())) return true;
    markUnavailable(state, commands);
    return false;
}

bool commandEnabled(const UpdateCommandState& state) {
    return !state.unavailable && !state.running;
}

void closeMainWindow(QWidget* mainWindow) {
    if (mainWindow != nullptr && mainWindow->isVisible()) {
        mainWindow->close();
        return;
    }
    QCoreApplication::quit();
}

// The menu command's reaction to the state code.
void checkFromMenu(UpdateCommandState& commandState, bool showStatus, QWidget* mainWindow,
                   CommandRegistry& commands) {
    if (!descriptionFileFound(commandState, commands)) return;
    uint8_t state = 0;
    {
        const RunningCheck running(commandState);
        state = CheckForUpdates(showStatus);
    }
    auto& ui = platform::ui();
    using platform::MessageKind;
    switch (state) {
    case updatestate::kInstalledProgramWaiting:
        commandState.pending = true;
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
        markUnavailable(commandState, commands);
        break;
    case updatestate::kOffline:
        ui.messageBox(MessageKind::Information, "No connection to the internet was detected!", "",
                      platform::buttons::OK);
        break;
    default:
        break;
    }
}

// The test mode's TEST button: the check without the status box, and its bare state code.
// It also runs without a description file (the code then says so), for the tester's sake; a
// program file it installed is put in place when the program ends, as after the menu's check.
void testCheck(UpdateCommandState& commandState) {
    uint8_t state = 0;
    {
        const RunningCheck running(commandState);
        state = CheckForUpdates(false);
    }
    if (state == updatestate::kInstalledProgramWaiting) commandState.pending = true;
    platform::ui().messageBox(platform::MessageKind::Information, "res = " + std::to_string(state),
                              "", platform::buttons::OK);
}

} // namespace

void registerUpdate(Workspace& workspace, UpdateCommandHost host) {
    CommandRegistry& commands = workspace.commands();
    const SharedState state = std::make_shared<UpdateCommandState>();
    const auto enabled = [state](const Workspace&) { return commandEnabled(*state); };
    const QPointer<QWidget> mainWindow(host.mainWindow);
    commands.add({.id = std::string(command::kCheckForUpdates),
                  .caption = "Check for " + host.programName + " &Updates",
                  .enabled = enabled,
                  .handler = [state, mainWindow, &commands] {
                      checkFromMenu(*state, true, mainWindow, commands);
                  }});
    commands.add({.id = std::string(command::kTestUpdateCheck),
                  .caption = "TEST",
                  .hint = "Check for updates without showing the status",
                  .enabled = [state](const Workspace&) { return !state->running; },
                  .handler = [state] { testCheck(*state); },
                  .visible = [testMode = std::move(host.testMode)](
                                 const Workspace&) { return testMode && testMode(); }});
    descriptionFileFound(*state, commands);
    // The registry holds the handlers and the service is withdrawn with them: both may keep it.
    workspace.services().provide(service::kCheckForUpdates, [state, &commands] {
        if (!descriptionFileFound(*state, commands)) return;
        if (!commandEnabled(*state) || !IsUpdateCheckDue(runningProgram())) return;
        uint8_t result = 0;
        {
            const RunningCheck running(*state);
            result = CheckForUpdates(false);
        }
        if (result == updatestate::kInstalledProgramWaiting) StartUpdater();
        if (result == updatestate::kNoDescriptionFile) markUnavailable(*state, commands);
    });
    // A waiting update is installed once the program has closed its window and ends. The
    // handler goes with the state (its context), when the commands and the service are removed.
    if (auto* app = QCoreApplication::instance()) {
        UpdateCommandState* const s = state.get();
        QObject::connect(app, &QCoreApplication::aboutToQuit, &s->quitContext, [s] {
            if (s->pending) {
                s->pending = false;
                StartUpdater();
            }
        });
    }
}

void unregisterUpdate(Workspace& workspace) {
    workspace.commands().remove(command::kCheckForUpdates);
    workspace.commands().remove(command::kTestUpdateCheck);
    workspace.services().withdraw(service::kCheckForUpdates);
}

} // namespace korva
