#pragma once
// Services one part of the program offers the others, registered by id at start-up: the open
// dispatcher, the steps of the first show and the first activation, the element set-up
// dialogs, saving before closing. A part that is not built yet provides nothing; whoever needs
// its service asks whether it is there (find) and does without it.
//
// A service is a std::function of a fixed signature; asking with another signature than the
// one it was provided with finds nothing, rather than calling it wrongly.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace korva {

class ServiceRegistry {
public:
    // Provides (or replaces) the service `id`. An empty function withdraws it.
    template <class Signature> void provide(std::string_view id, std::function<Signature> service) {
        if (!service) {
            withdraw(id);
            return;
        }
        services_.insert_or_assign(std::string(id), std::any(std::move(service)));
        if (changed_) changed_();
    }
    template <class Signature, class Callable>
    void provide(std::string_view id, Callable&& service) {
        provide<Signature>(id, std::function<Signature>(std::forward<Callable>(service)));
    }

    // The service, or an empty function when none of that signature is provided.
    template <class Signature> std::function<Signature> find(std::string_view id) const {
        const auto it = services_.find(id);
        if (it == services_.end()) return {};
        if (const auto* service = std::any_cast<std::function<Signature>>(&it->second)) {
            return *service;
        }
        return {};
    }

    bool has(std::string_view id) const { return services_.find(id) != services_.end(); }
    void withdraw(std::string_view id) {
        if (const auto it = services_.find(id); it != services_.end()) {
            services_.erase(it);
            if (changed_) changed_();
        }
    }

    // Told whenever a service is provided or withdrawn (commands may depend on them).
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    std::map<std::string, std::any, std::less<>> services_;
    std::function<void()> changed_;
};

// The ids of the services the shell knows of.
namespace service {
// void(const std::vector<std::string>& names): the open dispatcher, one call per choice of files.
inline constexpr std::string_view kOpenFiles = "files.open";
// void(const std::string& name): adds a file to the recent-files list.
inline constexpr std::string_view kAddRecentFile = "files.addRecent";
// void(): forget the answers of the overdue prompts, so files opened now ask again.
inline constexpr std::string_view kResetOverduePrompts = "files.resetOverduePrompts";
// void(): offer the files an earlier run saved automatically.
inline constexpr std::string_view kRestoreAutoSavedFiles = "files.restoreAutoSaved";
// void(): with elements open after the first show, the first element becomes current.
inline constexpr std::string_view kShowFirstElement = "display.showFirstElement";
// void(): the element to start with when nothing else was opened.
inline constexpr std::string_view kOpenStartElement = "display.openStartElement";
// void(): re-creates the server client's login window once the main window exists.
inline constexpr std::string_view kRecreateLoginWindow = "server.recreateLoginWindow";
// bool(): exchanges pending transactions and updates with the element server; true when it ran.
inline constexpr std::string_view kServerExchange = "server.exchange";
// int32_t(const std::string& name, int32_t serverFileId): opens a cached server element.
inline constexpr std::string_view kOpenCachedServerElement = "server.openCachedElement";
// bool(): whether the element-server client is connected now.
inline constexpr std::string_view kServerConnected = "server.connected";
// void(): logs the element-server client out.
inline constexpr std::string_view kServerLogout = "server.logout";
// bool(const std::vector<std::string>& names): merges dropped extract files into the current
// master element (the drop has made the element under it current); true when it merged.
inline constexpr std::string_view kDropExtractsForMerge = "merge.dropExtracts";
// void(): one tick of the main timer.
inline constexpr std::string_view kTimerTick = "timer.tick";
// void(): the steps of the main window's first activation, in this order.
inline constexpr std::string_view kInstallModalEndHandler = "activation.modalEndHandler";
inline constexpr std::string_view kSetUpGridFont = "activation.gridFont";
inline constexpr std::string_view kCheckForUpdates = "activation.checkForUpdates";
inline constexpr std::string_view kApplyDisplayPreferences = "activation.displayPreferences";
inline constexpr std::string_view kShowTips = "activation.tips";
// bool(): asked when the main window is to close; false keeps the program running.
inline constexpr std::string_view kCloseQuery = "window.closeQuery";
// void(): saves the open modified elements before an emergency halt.
inline constexpr std::string_view kEmergencyAutosave = "halt.emergencyAutosave";
// bool(int32_t index): may the open element at that index be closed now (it may offer to save)?
inline constexpr std::string_view kSafeToCloseElement = "saving.safeToCloseElement";
// int32_t(int32_t index, bool asMaster): Save As of the open element at that index; 0 saved.
inline constexpr std::string_view kSaveElementAs = "saving.saveElementAs";
// bool(): offers saving the open elements and the system file; false: cancelled.
inline constexpr std::string_view kSaveSystem = "saving.saveSystem";
// bool(): the Create New Element dialog; true when an element was created and appended.
inline constexpr std::string_view kCreateNewElement = "setup.createNewElement";
// void(TElement& element): the modal element-notes window.
inline constexpr std::string_view kShowElementNotes = "setup.showElementNotes";
// void(int32_t elementIndex): the baselining hub.
inline constexpr std::string_view kShowBaselining = "setup.showBaselining";
// void(): unpacks the data archives of the program folder (at start, before the settings).
inline constexpr std::string_view kUnpackDataArchives = "startup.unpackDataArchives";
// bool(const TElement& element): the user-rights rule of the current user.
inline constexpr std::string_view kCurrentUserIsAdmin = "setup.currentUserIsAdmin";
} // namespace service

} // namespace korva
