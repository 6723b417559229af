#include "shell/qt/Korva4Program.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

#include "assessment/qt/LookupButtons.h"
#include "controls/FormPlacement.h"
#include "controls/OptWarning.h"
#include "controls/qt/ApplicationExceptions.h"
#include "controls/qt/ExceptionDialog.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/OptWarningForm.h"
#include "controls/qt/PwdQuery.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "model/PreviousVersionFile.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/qt/DesktopStarter.h"
#include "model/qt/UteqQt.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUiServices.h"
#include "shell/EmergencyHalt.h"
#include "shell/MemoryCheck.h"
#include "shell/SingleInstance.h"
#include "shell/StartupSettings.h"
#include "shell/Workspace.h"
#include "shell/qt/AnswerQuestionsWiring.h"
#include "shell/qt/DataArchiveUnpacking.h"
#include "shell/qt/DeferredIcons.h"
#include "shell/qt/EmergencyHaltWindow.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/InstanceServer.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/MainWindowCommands.h"
#include "shell/qt/SplashForm.h"
#include "shell/qt/Subsystems.h"
#include "sync/ChangeLog.h"
#include "sync/qt/ServerCommands.h"

namespace korva {

namespace {

// The version text the server greeting carries ("v4.2.9").
std::string serverVersionText() {
    std::string text = std::string(kVersionText).substr(3);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void SetTitle(QApplication& app, const std::string& title) {
    setApplicationTitle(title);
    app.setApplicationName(platform::fromCp1252(title));
}

// Message boxes, the security-key prompt and the optional-warning box reach the user through
// these seams while the program runs; tests install scripted ones instead.
class ProgramUiSeams {
public:
    ProgramUiSeams()
        : previousUi_(platform::setUi(&qtUi_)),
          previousWarningBox_(setOptionalWarningUi(&warningBox_)) {
        OptionalWarningHook = ShowOptionalWarning;
    }
    ~ProgramUiSeams() {
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarningBox_);
        OptionalWarningHook = nullptr;
    }
    ProgramUiSeams(const ProgramUiSeams&) = delete;
    ProgramUiSeams& operator=(const ProgramUiSeams&) = delete;

private:
    TPasswordQueryUiServices qtUi_;
    QtOptionalWarningUi warningBox_;
    platform::UiServices* previousUi_;
    OptionalWarningUi* previousWarningBox_;
};

// One instance per family and user: the lock, and the server that takes the command lines of
// later starts.
struct InstanceSlot {
    explicit InstanceSlot(const std::string& title)
        : folder(singleInstanceFolder()), user(currentUserId()),
          socketPath(folder.empty() ? std::string()
                                    : folder + singleInstanceSocketName(title, user)),
          lock(folder.empty() ? std::string() : folder + singleInstanceLockName(title, user)) {}

    // The exit code when a running instance took this start's command line over.
    std::optional<int> claim(const std::vector<std::string>& arguments) {
        switch (decideInstanceRole(lock)) {
        case InstanceRole::First:
            server.listen(socketPath);
            break;
        case InstanceRole::Second: {
            const HandOverOutcome outcome = runSecondInstance(arguments, socketPath);
            if (const auto exitCode = secondStartExitCode(outcome)) return *exitCode;
            handOverNotice = handOverFailureNotice(outcome);
            break;
        }
        case InstanceRole::Alone:
            std::fprintf(stderr,
                         "KORVA: no private folder for the single-instance lock and socket (the "
                         "runtime folder, the temporary folder and /tmp are missing, open to "
                         "others or too long for a socket); starting without it, so later "
                         "starts open windows of their own.\n");
            break;
        }
        return std::nullopt;
    }

    const std::string folder;
    const uint32_t user;
    const std::string socketPath;
    SingleInstanceLock lock;
    TSingleInstanceServer server;
    std::string handOverNotice; // why this start opens its own window after all
};

// The splash, shown at once. Before the first window, the icons it and the main window make
// without showing them are deferred. Its picture is drawn on a thread of its own while its
// window is made, and is in place before the window paints.
std::unique_ptr<TSplashForm> showSplash(QApplication& app) {
    std::future<QImage> picture = std::async(std::launch::async, splashPicture);
    installDeferredStandardIcons(app);
    auto splash = std::make_unique<TSplashForm>(TSplashForm::PictureToCome{});
    splash->show();
    splash->setPicture(picture.get());
    QCoreApplication::processEvents();
    splash->repaint();
    return splash;
}

// A start minimised without activation minimises the main window; restoring it returns to the
// state its placement saver loaded. True when it started so.
bool minimiseWhenAsked(Tmain& window) {
    if (startupShowCommand() != swShowMinNoActive) return false;
    Qt::WindowStates loaded = Qt::WindowNoState;
    if (const TFormVars* vars = window.formSaver()->formVars()) {
        if (vars->windowState == wsMaximized) loaded = Qt::WindowMaximized;
    }
    SetChildWindowState(&window, loaded);
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    return true;
}

// Why a later start's hand-over failed, once the window shows.
void showHandOverNotice(Tmain& window, const std::string& notice) {
    if (notice.empty()) return;
    QTimer::singleShot(0, &window, [notice] {
        platform::ui().messageBox(platform::MessageKind::Information, notice, "",
                                  platform::buttons::OK);
    });
}

// A window manager that starts at the same moment as the program can drop the request that
// maps the main window: the window then never reaches the screen and the program waits for
// input it cannot get. While the window is meant to show and is still not on the screen, the
// request is made again (hidden and shown), a few times, a little apart. Never while another
// window of the program is up (a progress window, a box about the files named at the start):
// the main window may well wait behind it for its first picture, and taking it down then would
// only cost what that window needs.
void askAgainUntilMapped(QWidget& window) {
    auto* retry = new QTimer(&window);
    retry->setInterval(700);
    auto tries = std::make_shared<int>(0);
    QObject::connect(retry, &QTimer::timeout, &window, [&window, retry, tries] {
        if (QApplication::activeModalWidget() != nullptr) return;
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != &window && other->isVisible()) return;
        const QWindow* handle = window.windowHandle();
        const bool wanted = window.isVisible() && !window.isMinimized();
        if (!wanted || handle == nullptr || handle->isExposed() || ++*tries > 6) {
            retry->stop();
            retry->deleteLater();
            return;
        }
        std::fprintf(stderr,
                     "The main window is not on the screen yet: asking again to show it.\n");
        window.hide();
        window.show();
    });
    retry->start();
}

} // namespace

std::vector<std::string> NativeArguments() {
    std::vector<std::string> arguments;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) {
        arguments.push_back(platform::nativePath(list[i]).bytes());
    }
    return arguments;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    }
    return arguments;
}

int runKorva4(QApplication& app, const Korva4StartOptions& options) {
    const std::vector<std::string> arguments =
        options.arguments ? *options.arguments : NativeArguments();
    const ProgramUiSeams uiSeams;
    installDesktopStarter();
    installChangeLogHooks();

    // 1-3: title, memory, instance family.
    SetTitle(app, std::string(kDefaultApplicationTitle));
    if (!CheckAvailableMemory(platform::ui())) return 0;
    const std::string title = applicationTitleFor(arguments);
    SetTitle(app, title);

    // 4: one instance per family and user; a later start hands its command line over.
    InstanceSlot instance(title);
    if (const auto exitCode = instance.claim(arguments)) return *exitCode;

    // 5: the splash.
    auto splash = showSplash(app);

    // 6-8: the main window, which reads the settings; the registry of windows; the caption.
    installRecycleBin();
    ClearChildWindows();
    // The workspace holds the program's state; the main window shows it. Each part of the
    // program registers its commands and the services others call here, by id; a part not
    // built yet registers nothing and its commands show disabled.
    platform::shareHeapUnderAddressSpaceLimit();
    MainWorkspace workspace;
    workspace.keepMemoryReserve(kMemoryReserveBytes);
    provideStartServices(workspace);
    installPreviousVersionConverter();
    auto window = std::make_unique<Tmain>(workspace, arguments);
    // The parts of the program register their commands below; the window's menu items and
    // buttons follow once they all have.
    window->holdCommandStates(true);
    RegisterChildWindow(window.get());
    window->setWindowTitle(platform::fromCp1252(ProgramCaption));
    SetTitle(app, ApplicationTitle());

    // 9-10: the handler that every exception escaping an event handler reaches. Its dialog,
    // with the link map beside the program, is made with the other hidden windows below.
    installApplicationExceptionHandler([receiver = window.get()](const TCaughtException& error) {
        receiver->AppException(error);
    });

    // 11: the long-lived editors; the program's own unless the caller gives others.
    // They are hidden until an item is opened, so the first picture of the main window does not
    // wait for them: they are made right after it (before any input reaches the window), or now
    // when the window starts minimised and paints only once restored.
    LongLivedEditors editors(options.editorFactory ? options.editorFactory
                                                   : assessmentEditorFactory(*window));
    provideLongLivedEditors(workspace, editors);
    const auto createEditors = [&editors] {
        editors.createAll();
        // 14: the question-answering form and the product-risk editor start hidden.
        editors.hideAtStart();
    };

    // 12: the element-server client, with its connection options from the registry.
    registerServerCommands(workspace, platform::findProgramFile("KORVA Client.ini"),
                           serverVersionText());
    // 13: the emergency-halt window, hidden until the program's file is lost; the file's path
    // is taken now, while it surely exists.
    programFilePath();
    std::unique_ptr<TfrmEmergencyHalt> emergencyHalt;
    // The exception dialog and the emergency-halt window stay hidden until they are needed, so
    // the first picture of the main window does not wait for them (their icons and fonts are
    // read as they are made): they are made right after it, as the editors are. An exception
    // before then makes its dialog when it is shown.
    const auto createHiddenWindows = [&window, &emergencyHalt] {
        InitExceptionDialog("korva4.map");
        emergencyHalt = std::make_unique<TfrmEmergencyHalt>();
        window->setEmergencyHaltWindow(emergencyHalt.get());
    };

    // 15: the splash goes. It is hidden now; its window is destroyed once the main window has
    // painted, as taking the window down (about a millisecond) need not delay the first picture.
    splash->close();

    // 16: a start minimised without activation minimises the main window.
    const bool startsMinimised = minimiseWhenAsked(*window);

    // 17: the message loop; the hand-overs of later starts reach the main window.
    // The first show runs before any hand-over is taken, as the command line's files come
    // first.
    workspace.initDisplayState();
    applyStartFilters(window->StartupFilterFile);
    installGridPanels(*window, *installMainGrid(*window));
    registerSubsystems(workspace, window.get());
    installLookupDialogs();
    registerMainWindowCommands(*window);
    if (startsMinimised) {
        splash.reset();
        createHiddenWindows();
        createEditors();
    } else {
        window->afterFirstPaint([&splash] { splash.reset(); });
        window->afterFirstPaint(createHiddenWindows);
        window->afterFirstPaint(createEditors);
    }
    window->holdCommandStates(false);
    if (options.mainWindowReady) options.mainWindowReady(*window);
    window->show();
    if (!startsMinimised) askAgainUntilMapped(*window);
    showHandOverNotice(*window, instance.handOverNotice);
    Tmain* receiver = window.get();
    instance.server.setBatchReceiver(
        [receiver](const std::vector<std::string>& texts) { receiver->receiveHandOvers(texts); });
    const int exitCode = app.exec();
    splash.reset();

    // 18: release in order; the instance lock goes with the process.
    instance.server.setReceiver({});
    installApplicationExceptionHandler();
    window->setEmergencyHaltWindow(nullptr);
    unregisterSubsystems(workspace);
    withdrawLongLivedEditors(workspace);
    editors.releaseAll();
    releaseFilterForm();
    unregisterServerCommands(workspace);
    unregisterMainWindowCommands(*window);
    window.reset();
    releaseExceptionDialog();
    return exitCode;
}

} // namespace korva
