#pragma once
// The element-server client of the program: TClientFunctions with the TLS transport and the
// Qt dialogs. InstallServerClient creates it (gClientFunctions), loads the connection options
// and makes it the change log's server sink; ReleaseServerClient saves the options and frees
// it.
#include <memory>
#include <string>

#include "sync/ServerClient.h"

class QWidget;

namespace korva {

class TConfigurationOptionsForm;
class TClientLoginForm;

class QtClientUi : public ClientUi {
public:
    QtClientUi();
    ~QtClientUi() override;
    bool showLoginDialog(TClientFunctions& client) override;
    void showConnectionOptions(TClientFunctions& client) override;
    bool resolveConflict(TElement& element, uint32_t objectId, std::string& code,
                         const std::string& who, TValue& own, TValue& theirs) override;
    int32_t chooseFromList(const std::string& caption,
                           const std::vector<std::string>& items) override;
    void debugLog(const std::string& line) override;

    // Drops the login window so that the next login builds it under the main window.
    void recreateLoginWindow();
    std::function<void(const std::string&)> debugSink;

private:
    std::unique_ptr<TConfigurationOptionsForm> options_;
    std::unique_ptr<TClientLoginForm> login_;
};

// Creates the program's client; `iniFileName` is the client INI file ("KORVA Client.ini" in
// the program folder). Returns it (also in gClientFunctions).
TClientFunctions& installServerClient(const std::string& iniFileName,
                                      const std::string& versionText);
void releaseServerClient();
QtClientUi* serverClientUi();

} // namespace korva
