// The program's start-up registration end to end: every part registers into a fresh workspace
// as the program does, and what each provides is held to the key table; every command the
// window places is registered once, by the part that carries it out, and its rules follow the
// current element.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "assessment/AssessmentEditors.h"
#include "assessment/qt/AssessmentCommands.h"
#include "filtering/qt/FilteringCommands.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/JulianDay.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "registry/ServiceKeys.h"
#include "reporting/ReportOptions.h"
#include "reporting/qt/ReportingCommands.h"
#include "setup/qt/SetupCommands.h"
#include "shell/CommandMap.h"
#include "shell/GridCommands.h"
#include "shell/Workspace.h"
#include "shell/XmlCommands.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/MainWindowCommands.h"
#include "shell/qt/StatusNoteLabel.h"
#include "shell/qt/Subsystems.h"
#include "support/HelpPages.h"
#include "support/MenuPaths.h"
#include "support/TestEnv.h"
#include "sync/ServerElements.h"
#include "sync/qt/ServerCommands.h"
#include "sync/qt/SyncCommands.h"
#include "update/commands/UpdateCommands.h"

using namespace korva;

namespace {

std::set<std::string> providedIds(const Workspace& workspace) {
    std::set<std::string> ids;
    workspace.services().forEachId([&ids](std::string_view id) { ids.emplace(id); });
    return ids;
}

class ProgramRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        folder_ = testenv::makeScratchFolder();
        platform::setProgramFolderForTests(folder_);
    }
    void TearDown() override {
        platform::setProgramFolderForTests("");
        platform::setUi(previousUi_);
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    std::string folder_;
};

TEST_F(ProgramRegistrationTest, EachPartProvidesTheServicesTheKeyTableNamesItFor) {
    MainWorkspace workspace;
    std::map<std::string, std::string> providedBy;
    // The workspace's own services.
    for (const std::string& id : providedIds(workspace)) providedBy.emplace(id, "shell");
    auto record = [&](const std::string& part, auto registration) {
        const std::set<std::string> before = providedIds(workspace);
        registration();
        for (const std::string& id : providedIds(workspace)) {
            if (!before.count(id)) providedBy.emplace(id, part);
        }
    };
    {
        record("shell", [&] { provideStartServices(workspace); });
        std::optional<Tmain> main;
        record("shell", [&] { main.emplace(workspace, std::vector<std::string>{}); });
        Tmain& window = *main;
        record("shell", [&] { installMainGrid(window); });
        record("sync",
               [&] { registerServerCommands(workspace, folder_ + "/KORVA Client.ini", "4"); });
        record("shell", [&] { registerMainWindowCommands(window); });
        record("filtering", [&] { registerFiltering(workspace); });
        record("reporting", [&] { registerReporting(workspace); });
        record("sync", [&] { registerSync(workspace); });
        record("setup", [&] { registerSetup(workspace); });
        record("assessment", [&] { registerAssessment(workspace); });
        LongLivedEditors editors;
        editors.createAll();
        record("assessment", [&] { provideLongLivedEditors(workspace, editors); });
        record("update",
               [&] { registerUpdate(workspace, {.programName = "KORVA", .mainWindow = &window}); });

        std::set<std::string> listed;
        for (const ServiceProvider& entry : kServiceProviders) {
            listed.emplace(entry.id);
            const auto found = providedBy.find(std::string(entry.id));
            ASSERT_NE(found, providedBy.end()) << entry.id << " is provided by nobody";
            EXPECT_EQ(found->second, entry.provider) << entry.id;
        }
        for (const auto& [id, part] : providedBy)
            EXPECT_TRUE(listed.count(id)) << id << " (" << part << ") is not in the key table";

        // Every command nobody carries out is disabled and says why, menus and buttons alike.
        const CommandRegistry& commands = workspace.commands();
        for (const std::string& id : commands.ids()) {
            if (commands.isCarriedOut(id)) continue;
            const std::string hint = notAvailableHint(commands.find(id)->caption);
            EXPECT_FALSE(commands.isAvailable(id)) << id;
            EXPECT_EQ(commands.hintOf(id), hint) << id;
            if (QAction* action = window.commandAction(id)) {
                EXPECT_FALSE(action->isEnabled()) << id;
                EXPECT_EQ(action->toolTip(), platform::fromCp1252(hint)) << id;
            }
        }
        // Without the update description file beside the program, Check for Updates is greyed
        // and its hint, shown in the menu and on the status line, names the file it needs.
        const QString program = QCoreApplication::applicationFilePath();
        const QString description = program.mid(program.lastIndexOf('/') + 1) + "_files.inf";
        QAction* check = window.commandAction(command::kCheckForUpdates);
        ASSERT_NE(check, nullptr);
        EXPECT_FALSE(check->isEnabled());
        EXPECT_TRUE(check->toolTip().contains(description)) << check->toolTip().toStdString();
        EXPECT_EQ(check->statusTip(), check->toolTip());
        // File > New Element and the notes window are set-up's; the text reports' commands
        // and the presentation exports are reporting's.
        for (const std::string_view id :
             {command::kNewElement, command::kViewNotes, command::kShowChanges, command::kWhatsNew,
              command::kExportMatrix, command::kExportRiskDetail, command::kExportSummary,
              command::kExportOverview})
            EXPECT_TRUE(commands.isCarriedOut(id)) << id;

        withdrawLongLivedEditors(workspace);
        unregisterUpdate(workspace);
        unregisterAssessment(workspace);
        unregisterSetup(workspace);
        unregisterSync(workspace);
        unregisterReporting(workspace);
        unregisterFiltering(workspace);
        unregisterMainWindowCommands(window);
        unregisterServerCommands(workspace);
    }
}

// The whole program as it starts: the window, its grid and panels, the server client, every
// subsystem, the window's own commands and the long-lived editors.
struct WholeProgram {
    explicit WholeProgram(const std::string& folder) {
        provideStartServices(workspace);
        window.emplace(workspace, std::vector<std::string>{});
        installGridPanels(*window, *installMainGrid(*window));
        registerServerCommands(workspace, folder + "/KORVA Client.ini", "4");
        commandsBefore = workspace.commands().ids();
        servicesBefore = providedIds(workspace);
        registerSubsystems(workspace, &*window);
        registerMainWindowCommands(*window);
        editors.createAll();
        provideLongLivedEditors(workspace, editors);
    }
    ~WholeProgram() {
        withdrawLongLivedEditors(workspace);
        unregisterMainWindowCommands(*window);
        unregisterSubsystems(workspace);
        unregisterServerCommands(workspace);
        workspace.freeAllElements();
    }

    MainWorkspace workspace;
    std::optional<Tmain> window;
    LongLivedEditors editors;
    std::vector<std::string> commandsBefore;
    std::set<std::string> servicesBefore;
};

TEST_F(ProgramRegistrationTest,
       EveryPlacedCommandIsRegisteredOnceAndEveryServiceItNeedsIsProvided) {
    std::vector<std::string> afterUnregistering;
    std::set<std::string> servicesAfter;
    {
        WholeProgram program(folder_);
        const CommandRegistry& commands = program.workspace.commands();
        // A second registration of an id throws in a Debug build; in any build it is noted.
        EXPECT_TRUE(commands.refusedIds().empty());
        for (const std::string& id : program.window->placedCommandIds()) {
            const Command* command = commands.find(id);
            ASSERT_NE(command, nullptr) << id << " is placed but registered by nobody";
            EXPECT_FALSE(command->caption.empty()) << id;
            EXPECT_TRUE(commands.isCarriedOut(id)) << id;
        }
        for (const std::string& id : commands.ids()) {
            const CommandService& service = commands.find(id)->service;
            EXPECT_TRUE(service.isProvided(program.workspace.services()))
                << id << " hands its work to " << service.id() << ", provided by nobody";
        }
        // Every key of the table is provided by the whole program.
        const std::set<std::string> provided = providedIds(program.workspace);
        for (const ServiceProvider& entry : kServiceProviders)
            EXPECT_TRUE(provided.count(std::string(entry.id))) << entry.id;

        // The captions, keys and scopes the menus show.
        auto caption = [&](std::string_view id) { return commands.find(id)->caption; };
        EXPECT_EQ(caption(command::kAbout), "&About " + ProgramName);
        EXPECT_EQ(caption(command::kCheckForUpdates), "Check for " + ProgramName + " &Updates");
        EXPECT_EQ(caption(command::kExportDetailed), caption(command::kPrintDetailed) + " (*.RTF)");
        EXPECT_EQ(caption(command::kExportSummary), caption(command::kPrintSummary) + " (*.pptx)");
        EXPECT_EQ(commands.find(command::kPrintSummary)->shortcut, "Ctrl+P");
        // Ctrl+C is Copy in a text editor and Connect to KORVA Server elsewhere in the window.
        EXPECT_EQ(commands.find(command::kEditCopy)->scope, Command::Scope::Editor);
        EXPECT_EQ(commands.find(command::kConnectToServer)->scope, Command::Scope::Window);
        EXPECT_EQ(commands.find(command::kConnectToServer)->shortcut, "Ctrl+C");
        // Connecting without server options sends the user to them by their menu path.
        EXPECT_NE(
            std::string(kConfigureServerFirst)
                .find("Options > " + plainCaption(caption(command::kConnectionOptions)) + ")"),
            std::string::npos)
            << kConfigureServerFirst;

        // Unregistering every subsystem (filtering too) leaves what was there before them.
        withdrawLongLivedEditors(program.workspace);
        unregisterMainWindowCommands(*program.window);
        unregisterSubsystems(program.workspace);
        afterUnregistering = program.workspace.commands().ids();
        servicesAfter = providedIds(program.workspace);
        EXPECT_EQ(afterUnregistering, program.commandsBefore);
        EXPECT_EQ(servicesAfter, program.servicesBefore);
        // The fixture's own end registers nothing twice either: start again.
        registerSubsystems(program.workspace, &*program.window);
        registerMainWindowCommands(*program.window);
        provideLongLivedEditors(program.workspace, program.editors);
        EXPECT_TRUE(commands.refusedIds().empty());
    }
}

// Each update leaves every menu item with its command's caption and key: a changed caption comes
// through, and so do the caption and key of an item changed elsewhere since the last update.
TEST_F(ProgramRegistrationTest, EveryUpdateLeavesEachItemWithItsCommandsCaptionAndKey) {
    WholeProgram program(folder_);
    program.window->updateCommandStates();
    QAction* save = program.window->commandAction(command::kSaveElement);
    ASSERT_NE(save, nullptr);
    const Command* command = program.workspace.commands().find(command::kSaveElement);
    ASSERT_NE(command, nullptr);
    ASSERT_FALSE(command->shortcut.empty());
    const QString caption = save->text();
    const QKeySequence key = save->shortcut();
    EXPECT_FALSE(key.isEmpty());

    save->setText(QStringLiteral("Elsewhere"));
    save->setShortcut(QKeySequence(Qt::Key_F12));
    program.window->updateCommandStates();
    EXPECT_EQ(save->text(), caption);
    EXPECT_EQ(save->shortcut(), key);

    ASSERT_TRUE(program.workspace.commands().setCaption(command::kSaveElement, "Keep &Element"));
    program.window->updateCommandStates();
    EXPECT_EQ(save->text(), QStringLiteral("Keep &Element"));
    EXPECT_EQ(save->shortcut(), key);
}

// The help pages of Korva4 name only menu items the main window has, give a command only the
// key it has, and list on the keyboard page only keys the main window answers.
TEST_F(ProgramRegistrationTest, HelpPagesNameOnlyTheMainWindowsMenuItemsAndKeys) {
    WholeProgram program(folder_);
    program.window->updateCommandStates();
    const std::map<std::string, std::string> paths =
        helppages::menuPathsOf(program.window->menuBar());
    ASSERT_TRUE(paths.count("File > Save Element"));
    std::set<std::string> keys;
    for (QAction* action : program.window->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            keys.insert(key.toString(QKeySequence::PortableText).toStdString());

    int32_t checked = 0;
    for (const helppages::Page& page : helppages::readPages(KORVA_HELP_PAGES)) {
        if (page.reader) continue;
        for (const helppages::MenuPath& path : helppages::menuPaths(page.html)) {
            if (path.program == "Veltrum") continue;
            EXPECT_TRUE(paths.count(path.text()))
                << page.file << " names the menu item " << path.text();
            ++checked;
        }
        checked += helppages::expectMenuItemKeys(page, paths);
    }
    // The keyboard page's table of the main window and the menus page name only its keys.
    const std::vector<helppages::Page> pages = helppages::readPages(KORVA_HELP_PAGES);
    for (const helppages::Page& page : pages) {
        std::string text;
        if (page.file == "keys.html") text = helppages::section(page.html, "<H3>Main window</H3>");
        if (page.file == "menus.html") text = page.html;
        for (const std::string& chord : helppages::chords(helppages::plainText(text))) {
            EXPECT_TRUE(keys.count(chord)) << page.file << " names the key " << chord;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// A report's PDF file is named in full on the main window's status line once it is written
// (shortened to the line's width when it must be, with the whole name as its tip).
TEST_F(ProgramRegistrationTest, TheStatusLineSaysWhereAReportsPdfFileWasWritten) {
    WholeProgram program(testenv::makeScratchFolder());
    EXPECT_FALSE(program.window->statusNoteLabel()->isVisibleTo(&*program.window));
    ASSERT_TRUE(static_cast<bool>(gReportFileWritten));
    gReportFileWritten("/home/u/Documents/Summary Report.pdf");
    const QString written =
        QStringLiteral("PDF file written: /home/u/Documents/Summary Report.pdf");
    EXPECT_EQ(program.window->statusNoteLabel()->note(), written);
    EXPECT_EQ(program.window->statusNoteLabel()->toolTip(), written);
    EXPECT_TRUE(program.window->statusNoteLabel()->isVisibleTo(&*program.window));
    // The next file written replaces it, whatever its kind; news is drawn in the line's own
    // colour, a warning (an autosave that could not write) in the warning colour.
    gReportFileWritten("/home/u/Documents/Summary Report.pptx");
    EXPECT_EQ(program.window->statusNoteLabel()->note(),
              QStringLiteral("Presentation file written: /home/u/Documents/Summary Report.pptx"));
    EXPECT_FALSE(
        program.window->statusNoteLabel()->styleSheet().contains(QStringLiteral("#c00000")));
    program.window->workspace().setStatusNote("Autosave: No space left on device");
    EXPECT_TRUE(
        program.window->statusNoteLabel()->styleSheet().contains(QStringLiteral("#c00000")));
}

// The rules of the element commands over fixture elements: open modes, file types, server
// keeping and the current user's rights, as the whole program registers them.

TEST_F(ProgramRegistrationTest, CommandStatesFollowOpenModeFileTypeServerAndRights) {
    struct Case {
        const char* what;
        uint8_t openMode, fileType;
        bool server, admin;
        bool save, baselining, personnel, saveAsMaster, createExtracts, mergeExtracts,
            masterVisible, adminVisible;
    };
    // clang-format off
    const Case cases[] = {
        // what                             mode type server admin save  base   pers  mstr   crea   merg   mvis   adm
        {"writable element",                1, kFileTypeElement, false, false, true,  true,  true,  true,  false, false, true,  false},
        {"read-only element",               0, kFileTypeElement, false, false, false, true,  true,  true,  false, false, true,  false},
        {"internet element",                4, kFileTypeElement, false, false, false, true,  true,  true,  false, false, true,  false},
        {"master file",                     1, kFileTypeMaster,  false, false, true,  true,  true,  false, true,  true,  true,  true},
        {"extract",                         1, kFileTypeExtract, false, false, true,  false, false, false, false, false, true,  false},
        {"server element, user",            2, kFileTypeElement, true,  false, false, false, false, true,  false, false, false, false},
        {"server element, administrator",   2, kFileTypeElement, true,  true,  false, false, true,  true,  false, false, false, true},
    };
    // clang-format on
    WholeProgram program(folder_);
    MainWorkspace& workspace = program.workspace;
    const CommandRegistry& commands = workspace.commands();

    // Without an element only the program's own commands are enabled.
    program.window->updateCommandStates();
    for (const auto id :
         {command::kSaveElement, command::kSaveElementAs, command::kCloseElement,
          command::kBaselining, command::kEditPersonnel, command::kShowQuestions, command::kFilter,
          command::kResetFilters, command::kPrintMatrix, command::kExportMatrix,
          command::kShowChanges, command::kCloseAll, command::kSaveAsSystem})
        EXPECT_FALSE(commands.isAvailable(id)) << id;
    for (const auto id : {command::kOpen, command::kExit, command::kDisplayOptions,
                          command::kOnlineHelp, command::kKeyboardHelp, command::kAbout})
        EXPECT_TRUE(commands.isAvailable(id)) << id;
    for (const auto id :
         {command::kClearAdminMessages, command::kTestUpdateCheck, command::kPatchXml})
        EXPECT_FALSE(commands.isVisible(id)) << id;

    for (const Case& c : cases) {
        auto element = std::make_unique<TElement>();
        element->name = "Plan";
        element->openMode = c.openMode;
        element->fileType = c.fileType;
        element->fileName = platform::NativePath(folder_ + "/plan.K4e");
        if (c.server) {
            element->svrInfo = std::make_unique<TSvrInfo>();
            element->svrInfo->serverType = kServerTypeKept;
        }
        gAdminMode = c.admin;
        workspace.addElement(element);
        workspace.enableElementCommands(true);
        workspace.setCurrentElementIndex(0);
        workspace.updateCurrentElement();
        auto enabled = [&](std::string_view id) { return commands.isAvailable(id); };
        auto visible = [&](std::string_view id) { return commands.isVisible(id); };
        EXPECT_EQ(enabled(command::kSaveElement), c.save) << c.what;
        EXPECT_TRUE(enabled(command::kSaveElementAs)) << c.what;
        EXPECT_TRUE(enabled(command::kCopyElementAs)) << c.what;
        EXPECT_EQ(enabled(command::kBaselining), c.baselining) << c.what;
        EXPECT_EQ(enabled(command::kEditPersonnel), c.personnel) << c.what;
        EXPECT_EQ(enabled(command::kSaveAsMaster), c.saveAsMaster) << c.what;
        EXPECT_EQ(enabled(command::kCreateExtracts), c.createExtracts) << c.what;
        EXPECT_EQ(enabled(command::kMergeExtracts), c.mergeExtracts) << c.what;
        for (const auto id :
             {command::kSaveAsMaster, command::kCreateExtracts, command::kMergeExtracts})
            EXPECT_EQ(visible(id), c.masterVisible) << c.what << " " << id;
        for (const auto id : {command::kShowAdminMessages, command::kFilterAdminMessages,
                              command::kClearAdminFilter, command::kClearAdminMessages})
            EXPECT_EQ(visible(id), c.adminVisible) << c.what << " " << id;
        for (const auto id :
             {command::kShowQuestions, command::kCloseElement, command::kFilter,
              command::kPrintSummary, command::kExportOverview, command::kShowChanges})
            EXPECT_TRUE(enabled(id)) << c.what << " " << id;
        gAdminMode = false;
        workspace.freeAllElements();
    }
}

// Export to XML and the extract commands, greyed on an element they do not serve, say in their
// tool tip and status text which element they serve.
TEST_F(ProgramRegistrationTest, GreyedXmlAndExtractCommandsSayWhatTheyNeed) {
    WholeProgram program(folder_);
    MainWorkspace& workspace = program.workspace;
    auto element = std::make_unique<TElement>();
    element->name = "Imported";
    element->openMode = kOpenModeReadOnly;
    element->fileType = kFileTypeElement;
    workspace.addElement(element);
    workspace.enableElementCommands(true);
    workspace.setCurrentElementIndex(0);
    workspace.updateCurrentElement();
    program.window->updateCommandStates();
    for (const auto& [id, name] : {std::pair{command::kExportXml, "mnuExportElementToXml"},
                                   std::pair{command::kCreateExtracts, "mnuCreateExtractFiles"},
                                   std::pair{command::kMergeExtracts, "mnuMergeExtractFiles"}}) {
        EXPECT_FALSE(workspace.commands().isAvailable(id)) << id;
        const QAction* action = nullptr;
        for (const QAction* candidate : program.window->findChildren<QAction*>())
            if (candidate->objectName().startsWith(QLatin1String(name))) action = candidate;
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
        EXPECT_TRUE(action->statusTip().contains(QLatin1String("master file")) ||
                    action->statusTip().contains(QLatin1String("saved to a file")))
            << name << ": " << action->statusTip().toStdString();
        EXPECT_EQ(action->toolTip(), action->statusTip()) << name;
    }
    workspace.freeAllElements();
}

// Clicking the impact label moves the display and both graphical reports to the next impact
// type.
TEST_F(ProgramRegistrationTest, ClickingTheImpactLabelAlsoSetsTheGraphicalReportsImpactType) {
    WholeProgram program(folder_);
    auto* panel = program.window->findChild<TImpactPanel*>();
    ASSERT_NE(panel, nullptr);
    const uint8_t before = activeImpactFactor;
    reportOptions(rkRiskMatrix).impactType = 0;
    reportOptions(rkRiskDetail).impactType = 0;
    panel->lblRiskTypeClick();
    const uint8_t next = activeImpactFactor;
    EXPECT_NE(next, before);
    EXPECT_EQ(reportOptions(rkRiskMatrix).impactType, next);
    EXPECT_EQ(reportOptions(rkRiskDetail).impactType, next);
    activeImpactFactor = before;
}

} // namespace

// The test mode's TEST button runs the check without its status box and shows the check's
// state code; it does so also where no description file lies beside the program, which greys
// the menu's check.
TEST_F(ProgramRegistrationTest, TheTestButtonShowsTheStateCodeOfTheQuietCheck) {
    gTestMode = true;
    {
        WholeProgram program(folder_);
        program.window->updateCommandStates();
        QToolButton* test = program.window->testButton();
        EXPECT_TRUE(test->isVisibleTo(&*program.window));
        EXPECT_FALSE(program.workspace.commands().isAvailable(command::kCheckForUpdates));
        ASSERT_TRUE(test->isEnabled());
        test->click();
        ASSERT_EQ(ui_.calls().size(), 1u);
        EXPECT_EQ(ui_.calls()[0].text, "res = 9");
    }
    gTestMode = false;
}
