#pragma once
// The Tools menu's XML and administrator-message commands: export the current element as XML,
// import an XML file as a new element, patch the current element from XML, and show, filter on
// and clear the administrator messages of the items. The commands are registered by id; what
// needs a window (file dialogs, the results window, the progress window, Save As) comes in
// through XmlCommandHooks, so the rules run and are tested without Qt.
//
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/XmlImport.h"

namespace korva {

class MainWorkspace;

namespace command {
inline constexpr std::string_view kExportXml = "tools.exportXml";
inline constexpr std::string_view kImportXml = "tools.importXml";
inline constexpr std::string_view kPatchXml = "tools.patchXml";
inline constexpr std::string_view kShowAdminMessages = "tools.showAdminMessages";
inline constexpr std::string_view kFilterAdminMessages = "tools.filterAdminMessages";
inline constexpr std::string_view kClearAdminMessages = "tools.clearAdminMessages";
} // namespace command

struct XmlCommandHooks {
    // The Save dialog of the export, starting at `proposed`; empty when cancelled.
    std::function<std::string(const std::string& proposed)> chooseExportPath;
    // The Open dialog of the import or the patch ("XML Files|*.xml"); empty when cancelled.
    std::function<std::string(std::string_view caption)> chooseXmlFile;
    // The results window, shown modally until the user closes it.
    std::function<void(std::string_view caption, const std::string& fileName,
                       const std::vector<std::string>& lines)>
        showResults;
    // The progress of the import in percent; false when the user cancelled.
    XmlImportProgress progress;
    // The progress of the patch, whose second half cannot be cancelled (empty: `progress`).
    XmlImportProgress patchProgress;
    // Runs the import with the main timer held.
    std::function<void(const std::function<void()>& work)> withMainTimerHeld;
    // Save As of the open element at `index`: 0 when it was saved.
    std::function<int32_t(int32_t index)> saveElementAs;
    // Gives the focus back to the grid after a command.
    std::function<void()> focusGrid;
    // Shows report markup in the rich-text report viewer (Show all Admin Messages).
    std::function<void(const std::string& markup)> showMarkupReport;
};

// Registers the six commands with their rules and handlers.
void registerXmlCommands(MainWorkspace& workspace, XmlCommandHooks hooks);
// Takes the handlers away again (the window that provided the hooks is going).
void unregisterXmlCommands(MainWorkspace& workspace);

// Empties `text` and returns true when it held something.
bool ClearIfSet(std::string& text);
bool ClearIfSet(TText& text);

// Clears every administrator message marked as read, logging each as a change of its field
// (TMSG, RMSG, PMSG, QMSG) and marking the element modified.
struct AdminClearOutcome {
    int32_t cleared = 0;
    bool unreadRemain = false;
};
AdminClearOutcome clearReadAdminMessages(TElement& element);

// Report markup listing the element's administrator messages. The element's texts are escaped
// (backslashes doubled, bars written as a code) so they cannot carry markup codes or directives.
std::string adminMessagesMarkup(TElement& element);
std::string escapeReportMarkup(std::string_view text);

// The filter state that shows only items with administrator messages, keeping the part of
// `current` from "[4]`" on.
std::string adminMessageFilterState(std::string_view current);
// The primary filter state after all messages were cleared.
extern const char* const kDefaultPrimaryFilterState;

// Clears the flag $8000 of every template, product risk and problem (after import and patch).
void clearImportedItemFlags(TElement& element);

// The proposed name of the export: the file name cut after its last "." followed by "xml".
std::string proposedXmlExportName(std::string_view fileName);

} // namespace korva
