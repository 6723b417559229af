#pragma once
// The commands of the main window by id: caption, shortcut, hint, the rules that enable and show
// them over the workspace's state, and the handler that runs them. Each part of the program
// registers every command it carries out, whole and once, from its own registration function;
// the window places the commands by id in its menus and tool bars and builds its actions from the
// registry.
//
// A command whose handler hands its work to a service names that service: while nobody provides
// it, the command is unavailable, shown disabled with the hint that says so (hintOf).
//
// Adding a command: register it in the registration function of the part that carries it out,
//     workspace.commands().add({.id = std::string(command::kPrintSummary),
//                               .caption = "&Summary Report",
//                               .shortcut = "Ctrl+P",
//                               .enabled = [](const Workspace& w) { return w.hasElements(); },
//                               .handler = [] { ... }});
// and place its id in the window's menu or tool-bar table.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "registry/ServiceRegistry.h"

namespace korva {

class Workspace;

// The service a command hands its work to, named by its typed key (registry/ServiceKeys.h).
class CommandService {
public:
    constexpr CommandService() = default;
    template <class Signature>
    constexpr CommandService(ServiceKey<Signature> key) // NOLINT: converts from any key
        : id_(key.id), provided_(&providedIn<Signature>) {}

    bool empty() const { return provided_ == nullptr; }
    std::string_view id() const { return id_; }
    // Whether `services` provides it with its signature (true for no service).
    bool isProvided(const ServiceRegistry& services) const {
        return provided_ == nullptr || provided_(services, id_);
    }

private:
    template <class Signature>
    static bool providedIn(const ServiceRegistry& services, std::string_view id) {
        return services.has(ServiceKey<Signature>{id});
    }

    std::string_view id_{};
    bool (*provided_)(const ServiceRegistry&, std::string_view) = nullptr;
};

// Every member has an initializer, so a registration names only what it gives.
struct Command {
    std::string id{};
    std::string caption{};  // Windows-1252, "&" marks the accelerator
    std::string shortcut{}; // key sequence in portable text ("Ctrl+O"), empty for none
    std::string hint{};     // tool-tip of the tool button, empty for none
    // Whether the command may run in the workspace's present state; empty: always.
    std::function<bool(const Workspace&)> enabled{};
    std::function<void()> handler{};
    // Whether the command is shown at all in the present state; empty: always.
    std::function<bool(const Workspace&)> visible{};
    // Where its shortcut acts: the whole main window, or only the focused text editor (the
    // standard edit commands), so that one key may mean one thing in an editor and another
    // elsewhere in the window (Ctrl+C: Copy in an editor, Connect to KORVA Server elsewhere).
    enum class Scope { Window, Editor };
    Scope scope = Scope::Window;
    // The service the handler hands the work to, when it only does that: while nobody provides
    // it, the command counts as one nobody carries out.
    CommandService service{};
};

class CommandRegistry {
public:
    // The rules are asked over `workspace`; a command naming a service asks `services` for it.
    CommandRegistry(const Workspace& workspace, const ServiceRegistry& services)
        : workspace_(workspace), services_(services) {}

    // Registers the command. An id is registered once: a second registration of it is refused
    // (false, the first stays); in a Debug build it throws std::logic_error, so that a start-up
    // registering one command from two places stops at once.
    bool add(Command command);
    // Gives a registered command another caption (a name the settings give, a recent file);
    // false when the id is not registered.
    bool setCaption(std::string_view id, std::string caption);
    // Gives a registered command another hint (why it is greyed now); false when the id is not
    // registered.
    bool setHint(std::string_view id, std::string hint);
    // Takes the command away (its part of the program is unregistered).
    void remove(std::string_view id);

    const Command* find(std::string_view id) const;
    // Registered with a handler (and its service, when it names one, is provided).
    bool isCarriedOut(std::string_view id) const;
    // Carried out, and its rule allows it now.
    bool isAvailable(std::string_view id) const;
    // Shown: not registered, or its visibility rule allows it.
    bool isVisible(std::string_view id) const;
    // Runs the command when it is available; false when it is not.
    bool trigger(std::string_view id) const;
    // The tool-tip the command shows: for a command nobody carries out, NotAvailableHint of its
    // caption; otherwise its own hint (empty for none).
    std::string hintOf(std::string_view id) const;
    // The ids of every registered command, in id order.
    std::vector<std::string> ids() const;
    // The ids whose second registration was refused, in the order refused (the registration
    // test holds the whole program's start-up to none).
    const std::vector<std::string>& refusedIds() const { return refused_; }

    // Told whenever a command is added, changed or removed.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    void notify() const;

    const Workspace& workspace_;
    const ServiceRegistry& services_;
    std::map<std::string, Command, std::less<>> commands_;
    std::vector<std::string> refused_;
    std::function<void()> changed_;
};

// The ids of the main window's commands.
namespace command {
inline constexpr std::string_view kNewElement = "file.newElement";
inline constexpr std::string_view kOpen = "file.open";
inline constexpr std::string_view kCloseAll = "file.closeAll";
inline constexpr std::string_view kExit = "file.exit";
inline constexpr std::string_view kSaveElement = "element.save";
inline constexpr std::string_view kAutomaticDataEntry = "element.automaticDataEntry";
inline constexpr std::string_view kViewNotes = "element.notes";
inline constexpr std::string_view kFilter = "filter.edit";
inline constexpr std::string_view kHighlightFilter = "filter.highlight";
inline constexpr std::string_view kEditAdditionalFilter = "filter.editAdditional";
inline constexpr std::string_view kAdditionalFiltersHelp = "filter.additionalHelp";
inline constexpr std::string_view kResetFilters = "filter.reset";
inline constexpr std::string_view kPrintSummary = "report.summary";
inline constexpr std::string_view kPrintMatrix = "report.matrix";
inline constexpr std::string_view kPrintRiskDetail = "report.riskDetail";
inline constexpr std::string_view kPrintOverview = "report.overview";
inline constexpr std::string_view kPrintDetailed = "report.detailed";
inline constexpr std::string_view kShowQuestions = "questions.browse";
// File menu.
inline constexpr std::string_view kConnectToServer = "server.connect";
inline constexpr std::string_view kSaveElementAs = "element.saveAs";
inline constexpr std::string_view kCopyElementAs = "element.makeCopy";
inline constexpr std::string_view kSaveAsSystem = "file.saveAsSystem";
inline constexpr std::string_view kRecentFile = "file.recent"; // see RecentFileCommandId
// Options menu.
inline constexpr std::string_view kDisplayOptions = "options.display";
inline constexpr std::string_view kConnectionOptions = "options.connection";
inline constexpr std::string_view kBaselining = "element.baselining";
inline constexpr std::string_view kEditPersonnel = "element.personnel";
// Reporting menu: the export twins of the five print commands, and the session's changes.
inline constexpr std::string_view kExportSummary = "report.export.summary";
inline constexpr std::string_view kExportMatrix = "report.export.matrix";
inline constexpr std::string_view kExportRiskDetail = "report.export.riskDetail";
inline constexpr std::string_view kExportOverview = "report.export.overview";
inline constexpr std::string_view kExportDetailed = "report.export.detailed";
inline constexpr std::string_view kShowChanges = "changes.showSession";
// Tools menu (the XML and administrator-message ids are with the shell's XML commands).
inline constexpr std::string_view kClearAdminFilter = "tools.clearAdminFilter";
inline constexpr std::string_view kSaveAsMaster = "element.saveAsMaster";
inline constexpr std::string_view kCreateExtracts = "extract.create";
inline constexpr std::string_view kMergeExtracts = "extract.merge";
inline constexpr std::string_view kCaptureAssociations = "tools.captureAssociations";
// Help menu.
inline constexpr std::string_view kOnlineHelp = "help.online";
inline constexpr std::string_view kHelpGraphics = "help.graphics";
inline constexpr std::string_view kKeyboardHelp = "help.keyboard";
inline constexpr std::string_view kShowTips = "help.tips";
inline constexpr std::string_view kCheckForUpdates = "help.checkForUpdates";
inline constexpr std::string_view kAbout = "help.about";
inline constexpr std::string_view kWhatsNew = "help.whatsNew";
// The test mode's TEST button.
inline constexpr std::string_view kTestUpdateCheck = "test.updateCheck";
// The standard edit commands of the text editors (their shortcuts act in the editor only).
inline constexpr std::string_view kEditUndo = "edit.undo";
inline constexpr std::string_view kEditCut = "edit.cut";
inline constexpr std::string_view kEditCopy = "edit.copy";
inline constexpr std::string_view kEditPaste = "edit.paste";
inline constexpr std::string_view kEditDelete = "edit.delete";
inline constexpr std::string_view kEditSelectAll = "edit.selectAll";
// The command that edits additional filter k (kEditAdditionalFilter, "." and k).
std::string additionalFilterCommandId(int32_t k);
// The recent-file item `slot` of the File menu, 1 (the newest) to 5: kRecentFile, "." and slot.
// Its caption is the file's menu text; an item whose caption is empty is hidden.
std::string recentFileCommandId(int32_t slot);
} // namespace command

// ---- The report commands ----
// Report kinds 1 Detailed, 2 Risk Matrix, 3 Risk Detail, 4 Summary, 5 Overview; each has a print
// command and an export command.
inline constexpr int32_t kFirstReportKind = 1;
inline constexpr int32_t kLastReportKind = 5;
inline constexpr int32_t kReportToPrinter = 1;
inline constexpr int32_t kReportToFile = 0;
// The print or export command of a report kind (empty for another kind).
std::string_view reportCommandId(int32_t kind, int32_t destination);
// The report kind and destination of a print or export command; false for other ids.
bool reportCommandOf(std::string_view id, int32_t& kind, int32_t& destination);

// The tool-tip of a command nobody carries out (its service is provided by nobody).
std::string notAvailableHint(std::string_view caption);
// The caption without its accelerator marks ("&&" stays one "&").
std::string plainCaption(std::string_view caption);

} // namespace korva
