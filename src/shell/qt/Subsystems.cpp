/*
 * Connects the workspace with the rest of the program: the start services are provided first, the
 * subsystems are then registered around the main window, and on the way out the subsystems are
 * taken away again.
 */
#include "shell/qt/Subsystems.h"

#include "assessment/qt/AssessmentCommands.h"
#include "filtering/qt/FilteringCommands.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "registry/ServiceKeys.h"
#include "reporting/qt/ReportingCommands.h"
#include "setup/qt/SetupCommands.h"
#include "shell/ReportRows.h"
#include "shell/Workspace.h"
#include "shell/qt/DataArchiveUnpacking.h"
#include "sync/qt/SyncCommands.h"
#include "update/commands/UpdateCommands.h"

namespace korva {

void provideStartServices(MainWorkspace& workspace) {
    // The lambda holds a reference to the workspace, so the workspace must still exist whenever
    // this service is called.
    workspace.services().provide(service::kOpenStartElement,
                                 [&workspace] { workspace.openDemoElement(); });
    workspace.services().provide(service::kUnpackDataArchives,
                                 [] { UnzipDataFiles(nullptr, platform::programFolder()); });
    // The Overview Report lists the rows of the display.
    workspace.services().provide(service::kBuildOverviewRows, buildOverviewRows);
}

void registerSubsystems(MainWorkspace& workspace, QWidget* mainWindow) {
    registerFiltering(workspace);
    registerReporting(workspace);
    registerSync(workspace);
    registerSetup(workspace);
    registerAssessment(workspace);
    // testMode is passed as a function, so a later change of gTestMode is seen whenever it is
    // called.
    registerUpdate(workspace, {.programName = ProgramName,
                               .testMode = [] { return gTestMode; },
                               .mainWindow = mainWindow});
}

void unregisterSubsystems(MainWorkspace& workspace) {
    // The exact reverse of registerSubsystems; a subsystem added there belongs at the mirrored
    // place here.
    unregisterUpdate(workspace);
    unregisterAssessment(workspace);
    unregisterSetup(workspace);
    unregisterSync(workspace);
    unregisterReporting(workspace);
    unregisterFiltering(workspace);
}

} // namespace korva
