#pragma once
// The program's start-up registration: the services the start-up itself provides, and the
// registration of every subsystem below the shell, each of which registers its own commands
// and services in the workspace.
class QWidget;

namespace korva {

class MainWorkspace;

// The services the start-up provides before the main window exists: the start element, the
// unpacking of the program folder's data archives, and the rows of the Overview Report.
void provideStartServices(MainWorkspace& workspace);
// Every subsystem below the shell registers its own commands and services in the workspace
// (filtering, reporting, sync, setup, assessment, update); the program calls this once at
// start-up, after the main window read the settings. `mainWindow` is the window the update
// closes for its restart.
void registerSubsystems(MainWorkspace& workspace, QWidget* mainWindow);
// Takes every one of them away again, before the main window goes.
void unregisterSubsystems(MainWorkspace& workspace);

} // namespace korva
