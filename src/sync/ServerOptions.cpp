/*
 * Moves the connection options between the INI file, the registry and a ServerConnectionOptions,
 * and holds the text rules for the option fields and offline file names. Loading and saving share
 * one table of registry values, bound directly to the struct's fields, so a value added there is
 * both read and written. The remaining functions keep no state and work only on the text they are
 * given.
 */
#include "sync/ServerOptions.h"

#include <algorithm>

#include "controls/RegVars.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

namespace korva {

// These strings are lookup keys in the registry and in the INI's "Notifications" section, so
// rewording one loses the choice stored under it. Wording for display belongs in
// kNotificationCaptions, which must keep the same order.
const std::array<const char*, 6> kNotificationValueNames = {
    "An Item has been assigned", "An Item is due in 2 weeks", "An Item is due in 3 days",
    "An Item is due in 1 week",  "An Item is due today",      "An Item is due overdue"};

const std::array<const char*, 6> kNotificationCaptions = {
    "An Item has been assigned.", "An Item is due in 2 weeks.",
    "An Item is due in 3 days.",  "An Item is due in 1 week.",
    "An Item is due today.",      "An Item is overdue (daily reminder)."};

namespace {

// Binds each value name to a field of `o` by reference, so `o` must outlive the store. The
// optionsChanged flag is not registered and so is never stored.
void Register(TRegVariables& store, ServerConnectionOptions& o) {
    store.AddString(o.server, "Server", "");
    // The default port also stands in the struct and in the INI read in Load; the three have to
    // change together.
    store.AddInteger(o.port, "Port", "2066", TRegVariables::Range{0, 65535});
    store.AddBoolean(o.ipv6, "IPV6", "false");
    store.AddString(o.userName, "User Name", "");
    store.AddString(o.defaultDomain, "Default Domain", "");
    store.AddString(o.offlineDirectory, "Offline Directory", defaultOfflineFolder());
    store.AddString(o.email, "EMail", "");
    for (size_t i = 0; i < o.notifications.size(); ++i) {
        store.AddBoolean(o.notifications[i], kNotificationValueNames[i], "false");
    }
    store.AddString(o.caFile, "CA File", "");
    store.AddInteger(o.readTimeoutMs, "Read Timeout", std::to_string(kDefaultReadTimeoutMs),
                     TRegVariables::Range{1000, 600000});
}

TRegVariables makeStore(ServerConnectionOptions& o) {
    TRegVariables store;
    store.setKey(connectionOptionsKey());
    Register(store, o);
    return store;
}

} // namespace

std::string defaultOfflineFolder() {
    // Offline copies hold changes not yet sent to the server: they must outlive a restart, so
    // they never default to the temporary folder.
    return platform::userDataFolder() + "korva4/KORVA";
}

bool IsTrueText(std::string_view text) {
    return platform::equalsIgnoringAsciiCase(text, "true");
}

// The INI branch does not read caFile or readTimeoutMs; they come from the registry store alone.
void ServerConnectionOptions::Load(const std::string& iniFileName) {
    optionsChanged = false;
    if (!iniFileName.empty()) {
        platform::IniFile ini;
        if (ini.load(iniFileName)) {
            const char* general = "General Settings";
            server = ini.readString(general, "Server", "");
            port = ini.readInteger(general, "Port", 2066);
            ipv6 = IsTrueText(ini.readString(general, "IPV6", "false"));
            userName = ini.readString(general, "User Name", "");
            defaultDomain = ini.readString(general, "Default Domain", "");
            offlineDirectory = ini.readString(general, "Offline Directory", defaultOfflineFolder());
            email = ini.readString("Notifications", "EMail", "");
            for (size_t i = 0; i < notifications.size(); ++i) {
                notifications[i] = IsTrueText(
                    ini.readString("Notifications", kNotificationValueNames[i], "false"));
            }
        }
    }
    // The registry gives every value its default first and then its stored value.
    TRegVariables store = makeStore(*this);
    store.Load();
}

bool ServerConnectionOptions::Save() const {
    // Registration needs writable fields, which a const method cannot offer, so a copy is bound.
    // It is declared before the store that refers to it and so outlives it.
    ServerConnectionOptions copy = *this;
    TRegVariables store = makeStore(copy);
    return store.Save();
}

// Tests for blanks only: a port of "abc" passes here and is left to isPortText.
bool optionsFieldsComplete(std::string_view server, std::string_view port,
                           std::string_view userName, std::string_view defaultDomain,
                           std::string_view offlineDirectory) {
    for (std::string_view field : {server, port, userName, defaultDomain, offlineDirectory}) {
        if (platform::trimmedView(field, " \t\n\v\f\r").empty()) return false;
    }
    return true;
}

// Empty text passes, since all_of is true for an empty range, and the size of the number is not
// checked: "99999" passes too.
bool isPortText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string normalizeOfflineFolder(std::string_view folder) {
    std::string result(folder);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// For domain "LAB/1", the server name "plans\Alpha.v2.k4e" is cut to "Alpha.v2.k4e", then to
// "Alpha.v2", and gives "[LAB_1] Alpha.v2.k4c".
std::string cachedServerFileName(std::string_view domain, std::string_view serverName) {
    const size_t slash = serverName.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? serverName : serverName.substr(slash + 1));
    // The cast keeps bytes above 127, such as those of UTF-8 letters: where char is signed they
    // are negative and would count as control characters.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 32; }),
               name.end());
    // Only the last extension goes. The folder part must be gone by now, or a dot in a folder name
    // could be taken for it; ".k4e" leaves nothing and returns empty.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    if (platform::trimmedView(name, " \t\n\v\f\r").empty()) return {};
    std::string safeDomain(domain);
    for (char& c : safeDomain) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) c = '_';
    }
    // withServerId cuts off exactly this four-character ending to insert the id, and
    // OpenCachedServerElement refuses paths without it.
    return "[" + safeDomain + "] " + name + ".k4c";
}

} // namespace korva
