#pragma once
// The program's start-up registration: the services the start-up itself provides, and the
// registration of every subsystem below the shell, each of which registers its own commands
// and services in the workspace.
namespace korva {

class MainWorkspace;

// The services the start-up provides before the main window exists: the start element, the
// unpacking of the program folder's data archives, and the rows of the Overview Report.
void provideStartServices(MainWorkspace& workspace);
// Every subsystem below the shell registers its own commands and services in the workspace
// (filtering, reporting, sync, setup, assessment); the program calls this once at start-up,
// after the main window declared its commands.
void registerSubsystems(MainWorkspace& workspace);
// Withdraws them again, before the main window goes.
void unregisterSubsystems(MainWorkspace& workspace);

} // namespace korva
