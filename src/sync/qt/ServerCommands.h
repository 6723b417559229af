#pragma once
// The element-server client joins the main window: Connect to KORVA Server and Connection
// Options get their handlers, and the services that open cached server elements, exchange
// changes on refresh and re-create the login window are provided.
#include <string>

#include "registry/OpenElements.h"

namespace korva {

class TClientFunctions;
class Workspace;

// From now on every change of the client's connection is told to the workspace (which draws
// the server elements by it), and the state it has now at once.
void reportServerConnection(Workspace& workspace, TClientFunctions& client);

// Creates the client (its options from `iniFileName`, `versionText` the version its greeting
// carries, "v4.2.9") and registers its commands and services.
void registerServerCommands(Workspace& workspace, const std::string& iniFileName,
                            const std::string& versionText);
// Withdraws them and releases the client (its options are saved).
void unregisterServerCommands(Workspace& workspace);

// One exchange with the server for every open server element while connected: updates in,
// pending changes out. True when it ran.
bool exchangeWithServer(const OpenElements& elements);

} // namespace korva
