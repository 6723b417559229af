/*
 * Owns the program's single server client together with the Qt dialogs it talks through.
 * Installing builds the UI object, then the client on top of it, fills the client from the INI
 * file and publishes it as gClientFunctions and as the server sink; releasing undoes this in an
 * order that keeps the client usable until its options are saved. The login and options forms are
 * built at first use and then reused.
 */
#include "sync/qt/ServerClientQt.h"

#include <QApplication>
#include <cstdio>

#include "sync/qt/ConflictDialog.h"
#include "sync/qt/ServerDialogs.h"
#include "sync/qt/SslTransport.h"

namespace korva {

namespace {

std::unique_ptr<QtClientUi> gUi;
// Constructed with *gUi, so it must be destroyed first; declaring it after gUi gives that order at
// program exit too.
std::unique_ptr<TClientFunctions> gClient;

} // namespace

QtClientUi::QtClientUi() = default;
QtClientUi::~QtClientUi() = default;

bool QtClientUi::showLoginDialog(TClientFunctions& client) {
    // The parent is whichever window is active at this first call; later logins keep it until
    // recreateLoginWindow drops the form.
    if (!login_) login_ = std::make_unique<TClientLoginForm>(client, QApplication::activeWindow());
    login_->ApplyValuesToScreen();
    return login_->exec() == QDialog::Accepted;
}

void QtClientUi::showConnectionOptions(TClientFunctions& client) {
    if (!options_) {
        options_ = std::make_unique<TConfigurationOptionsForm>(client.options,
                                                               QApplication::activeWindow());
    }
    options_->exec();
}

bool QtClientUi::resolveConflict(TElement& element, uint32_t objectId, std::string& code,
                                 const std::string& who, TValue& own, TValue& theirs) {
    return ResolveEditingConflict(element, objectId, code, who, own, theirs);
}

int32_t QtClientUi::chooseFromList(const std::string& caption,
                                   const std::vector<std::string>& items) {
    return chooseListIndex(caption, items, "");
}

void QtClientUi::debugLog(const std::string& line) {
    if (debugSink) debugSink(line);
}

void QtClientUi::recreateLoginWindow() {
    login_.reset();
}

TClientFunctions& installServerClient(const std::string& iniFileName,
                                      const std::string& versionText) {
    releaseServerClient();
    gUi = std::make_unique<QtClientUi>();
    gClient = std::make_unique<TClientFunctions>(
        []() -> std::unique_ptr<Transport> {
            // Read each time a transport is made, so a changed caFile applies to the next one.
            return std::make_unique<SslTransport>(gClient ? gClient->options.caFile
                                                          : std::string());
        },
        *gUi);
    TClientFunctions* client = gClient.get();
    client->options.Load(iniFileName);
    client->loginUserName = client->options.userName;
    client->loginDomain = client->options.defaultDomain;
    client->versionText = versionText;
    TDatabuffer::setBeep([] { QApplication::beep(); });
    gClientFunctions = client;
    setServerSink(client);
    return *client;
}

void releaseServerClient() {
    if (!gClient) return;
    // The sink is detached before the logout, and the options are saved while the client that
    // holds them still exists.
    setServerSink(nullptr);
    gClient->Logout();
    gClient->options.Save();
    gClientFunctions = nullptr;
    TDatabuffer::setBeep({});
    gClient.reset();
    gUi.reset();
}

QtClientUi* serverClientUi() {
    return gUi.get();
}

} // namespace korva
