// The program's start-up registration end to end: every part registers into a fresh workspace
// as the program does, and what each provides is held to the key table; every command nobody
// carries out says so.
#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "assessment/AssessmentEditors.h"
#include "assessment/qt/AssessmentCommands.h"
#include "filtering/qt/FilteringCommands.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "registry/ServiceKeys.h"
#include "reporting/qt/ReportingCommands.h"
#include "setup/qt/SetupCommands.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/MainWindowCommands.h"
#include "shell/qt/Subsystems.h"
#include "support/TestEnv.h"
#include "sync/qt/ServerCommands.h"
#include "sync/qt/SyncCommands.h"
#include "update/qt/UpdateCommands.h"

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
        record("update", [&] { registerUpdate(workspace); });

        std::set<std::string> listed;
        for (const ServiceProvider& entry : kServiceProviders) {
            listed.emplace(entry.id);
            const auto found = providedBy.find(std::string(entry.id));
            if (entry.provider.empty()) {
                EXPECT_EQ(found, providedBy.end())
                    << entry.id << " is provided now: name its provider in the key table";
            } else {
                ASSERT_NE(found, providedBy.end()) << entry.id << " is provided by nobody";
                EXPECT_EQ(found->second, entry.provider) << entry.id;
            }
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
        unregisterMainWindowCommands(window);
        unregisterServerCommands(workspace);
    }
}

} // namespace
