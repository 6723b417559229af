/*
 * Connects the server client to the workspace: two menu commands, a set of services and the
 * connection and debug-log callbacks. Registering installs the client first, because the handlers
 * capture it by reference; unregistering removes them before the client is destroyed. Optional
 * services are looked up at the moment of use, so their providers may come later or be absent.
 */
#include "sync/qt/ServerCommands.h"

#include <QApplication>
#include <QGuiApplication>

#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "sync/ServerClient.h"
#include "sync/ServerElements.h"
#include "sync/qt/ServerClientQt.h"

namespace korva {

// Fetches updates and then sends pending transactions for each open element in turn. The result is
// true once at least one element has gone through both steps, even if a later one fails: if the
// connection drops while the second of three is updating, the first still counts and the third is
// not tried.
bool exchangeWithServer(const OpenElements& elements) {
    TClientFunctions* client = gClientFunctions;
    if (client == nullptr || !client->Connected()) return false;
    bool ran = false;
    for (TElement* element : elements) {
        if (element == nullptr || !IsServerElement(*element) || element->serverFileId == 0)
            continue;
        std::string message;
        client->GetUpdates(element, message);
        // GetUpdates can lose the connection, so it is tested again before anything is sent.
        if (!client->Connected()) break;
        client->SendPendingTransactions(*element);
        ran = true;
    }
    // Shown once after the loop, so an error does not interrupt the exchange between elements.
    if (!client->lastError.empty()) client->ShowLastError();
    return ran;
}

void reportServerConnection(Workspace& workspace, TClientFunctions& client) {
    client.onConnectedChanged = [&workspace](bool connected) {
        if (const auto changed = workspace.services().find(service::kServerConnectionChanged))
            changed(connected);
    };
    // The callback above reports later changes; this call reports the state at registration.
    if (const auto changed = workspace.services().find(service::kServerConnectionChanged))
        changed(client.Connected());
}

void registerServerCommands(Workspace& workspace, const std::string& iniFileName,
                            const std::string& versionText) {
    TClientFunctions& client = installServerClient(iniFileName, versionText);
    reportServerConnection(workspace, client);
    // The client's debug lines (timing marks, received and deferred changes) go to the main
    // window's debug log.
    if (QtClientUi* ui = serverClientUi()) {
        ui->debugSink = [&workspace](const std::string& line) {
            if (const auto log = workspace.services().find(service::kDebugLog)) log(line);
        };
    }
    CommandRegistry& commands = workspace.commands();
    commands.add({.id = std::string(command::kConnectToServer),
                  .caption = "&Connect to KORVA Server",
                  .shortcut = "Ctrl+C",
                  .handler = [&workspace, &client] {
                      ConnectToServer(
                          client, workspace.openElements(),
                          [&workspace](const std::string& path, int32_t id) {
                              workspace.openElementList({platform::NativePath(path)}, true, id,
                                                        false);
                          },
                          [&workspace] { workspace.setCurrentElementIndex(0); });
                  }});
    commands.add({.id = std::string(command::kConnectionOptions),
                  .caption = "&Connection Options",
                  .handler = [&client] { client.ShowConnectionOptions(); }});

    ServiceRegistry& services = workspace.services();
    services.provide(service::kOpenCachedServerElement,
                     [&workspace, &client](const platform::NativePath& name, int32_t id) {
                         QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                         // Lets Qt handle waiting events before the open call blocks the event
                         // loop. Override cursors stack, so the set above needs exactly one
                         // restore.
                         QCoreApplication::processEvents();
                         std::string path = name.bytes();
                         const int32_t result = OpenCachedServerElement(workspace, client, path,
                                                                        static_cast<uint32_t>(id));
                         QGuiApplication::restoreOverrideCursor();
                         return result;
                     });
    // The element list is read at each call, so elements opened after registration take part.
    services.provide<bool()>(service::kServerExchange,
                             [&workspace] { return exchangeWithServer(workspace.openElements()); });
    services.provide<bool()>(service::kServerConnected, [&client] { return client.Connected(); });
    services.provide<void()>(service::kServerLogout, [&client] {
        if (client.Connected()) client.Logout();
    });
    services.provide<void()>(service::kRecreateLoginWindow, [] {
        // The UI object is fetched at call time rather than captured; when no client is installed
        // the request does nothing.
        if (QtClientUi* ui = serverClientUi()) ui->recreateLoginWindow();
    });
}

void unregisterServerCommands(Workspace& workspace) {
    // Cleared first so that the logout inside releaseServerClient no longer reports to the
    // workspace. The debug sink still refers to the workspace until that release, so the workspace
    // must outlive this call.
    if (gClientFunctions != nullptr) gClientFunctions->onConnectedChanged = nullptr;
    workspace.commands().remove(command::kConnectToServer);
    workspace.commands().remove(command::kConnectionOptions);
    workspace.services().withdraw(service::kOpenCachedServerElement);
    workspace.services().withdraw(service::kServerExchange);
    workspace.services().withdraw(service::kServerConnected);
    workspace.services().withdraw(service::kServerLogout);
    workspace.services().withdraw(service::kRecreateLoginWindow);
    releaseServerClient();
}

} // namespace korva
