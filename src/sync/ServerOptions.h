#pragma once
// The connection options of the element-server client and the rules of the two dialogs that
// edit them (connection options, login), apart from any widget.
//
// Values live in HKEY_CURRENT_USER "\Software\NORVEX\KORVA\Version 4\Connection Options". Two
// values are this program's own: "CA File", a file of certificates the server's certificate
// may be issued by besides the system's trust store, and "Read Timeout", how long a reply may
// take in milliseconds. The login password is never among them: it lives in the login dialog's
// field while the login runs and nowhere else.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Settings.h"

namespace korva {

inline std::string connectionOptionsKey() {
    return programSettingsKey() + "\\Connection Options";
}
inline constexpr int32_t kDefaultReadTimeoutMs = 12000;
// Limits of the login dialog's fields.
inline constexpr int32_t kLoginUserNameMax = 32;
inline constexpr int32_t kLoginPasswordMax = 128;
inline constexpr int32_t kLoginDomainMax = 128;

struct ServerConnectionOptions {
    std::string server;
    int32_t port = 2066;
    bool ipv6 = false;
    std::string userName;
    std::string defaultDomain;
    std::string offlineDirectory; // default: defaultOfflineFolder()
    std::string email;
    std::array<bool, 6> notifications{};
    std::string caFile; // empty: the system's trust store only
    int32_t readTimeoutMs = kDefaultReadTimeoutMs;
    bool optionsChanged = false;

    // Defaults, then the client INI file's values (when it exists), then the registry's.
    void Load(const std::string& iniFileName);
    // Writes every value to the registry; false when nothing could be written.
    bool Save() const;
    // A host and a port.
    bool Complete() const { return !server.empty() && port > 0; }
};

// The registry value names of the six notification choices, in order.
extern const std::array<const char*, 6> kNotificationValueNames;
// Their captions in the dialog.
extern const std::array<const char*, 6> kNotificationCaptions;

// The text equals "true" in any letter case.
bool IsTrueText(std::string_view text);

// The options dialog's OK is enabled only when all five fields are non-blank after trimming.
bool optionsFieldsComplete(std::string_view server, std::string_view port,
                           std::string_view userName, std::string_view defaultDomain,
                           std::string_view offlineDirectory);
// The port field takes only the digits 0-9.
bool isPortText(std::string_view text);
// The folder of the offline copies unless the options name another: "korva4/KORVA" in the
// user's data folder, which outlives a restart (pending changes wait there).
std::string defaultOfflineFolder();

// The offline folder as the file system takes it ("\" becomes "/").
std::string normalizeOfflineFolder(std::string_view folder);

// The cached copy's file name for a server file: "[" + domain + "] " + the server's name with
// its extension replaced by ".k4c". The server's name is reduced to its last path component
// and the domain's separators are replaced, so the name always stays inside the cache folder;
// empty when nothing usable is left.
std::string cachedServerFileName(std::string_view domain, std::string_view serverName);

} // namespace korva
