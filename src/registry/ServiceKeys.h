#pragma once
// Every service of the program: its key (id and signature) and the part of the program that
// provides it. The registry tests run every part's registration and hold this table to what
// they provide: every key here is provided, by the part named.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"
#include "registry/ServiceRegistry.h"

namespace korva {

struct OverviewRow;
struct TActionItem;
struct TActionItemList;
struct TCategory;
struct TElement;
struct TReportOpts;

namespace service {

// ---- Files ----
// The open dispatcher, one call per choice of files (native paths).
inline constexpr ServiceKey<void(const std::vector<platform::NativePath>& names)> kOpenFiles{
    "files.open"};
// Adds a file to the recent-files list.
inline constexpr ServiceKey<void(const platform::NativePath& name)> kAddRecentFile{
    "files.addRecent"};
// Clears the recent-file list (the newest entry stays while elements are open), asked by the
// Display Options dialog.
inline constexpr ServiceKey<void(bool elementsOpen)> kClearRecentFiles{"files.clearRecent"};
// Forgets the answers of the overdue prompts, so that files opened now ask again.
inline constexpr ServiceKey<void()> kResetOverduePrompts{"files.resetOverduePrompts"};
// Offers the files an earlier run saved automatically.
inline constexpr ServiceKey<void()> kRestoreAutoSavedFiles{"files.restoreAutoSaved"};
// The results window of an XML file applied to an element (the patch, a weight file), shown
// modally with its caption, the file's name and the lines of the results.
inline constexpr ServiceKey<void(std::string_view caption, const std::string& fileName,
                                 const std::vector<std::string>& lines)>
    kShowXmlResults{"files.showXmlResults"};

// ---- Display and start-up ----
// With elements open after the first show, the first element becomes current.
inline constexpr ServiceKey<void()> kShowFirstElement{"display.showFirstElement"};
// The element to start with when nothing else was opened.
inline constexpr ServiceKey<void()> kOpenStartElement{"display.openStartElement"};
// The rows of a one-column display for the Overview Report: element `elementNumber` (1-based;
// -1 all open elements), the groups in `groups` (128 process risks, 64 product risks, 32
// problems), every category expanded when `showAll`.
inline constexpr ServiceKey<std::vector<OverviewRow>(int32_t elementNumber, bool showAll,
                                                     uint8_t groups)>
    kBuildOverviewRows{"display.overviewRows"};
// One tick of the main timer.
inline constexpr ServiceKey<void()> kTimerTick{"timer.tick"};
// The steps of the main window's first activation, in this order.
inline constexpr ServiceKey<void()> kSetUpGridFont{"activation.gridFont"};
inline constexpr ServiceKey<void()> kCheckForUpdates{"activation.checkForUpdates"};
inline constexpr ServiceKey<void()> kApplyDisplayPreferences{"activation.displayPreferences"};
inline constexpr ServiceKey<void()> kShowTips{"activation.tips"};
// Asked when the main window is to close; false keeps the program running.
inline constexpr ServiceKey<bool()> kCloseQuery{"window.closeQuery"};
// Saves the open modified elements before an emergency halt.
inline constexpr ServiceKey<void()> kEmergencyAutosave{"halt.emergencyAutosave"};
// Unpacks the data archives of the program folder (at start, before the settings).
inline constexpr ServiceKey<void()> kUnpackDataArchives{"startup.unpackDataArchives"};

// The help graphics viewer (only while "HELPGRFS.LST" is beside the program).
inline constexpr ServiceKey<void()> kShowHelpGraphics{"display.showHelpGraphics"};

// ---- Saving ----
// May the open element at that index be closed now (it may offer to save)?
inline constexpr ServiceKey<bool(int32_t index)> kSafeToCloseElement{"saving.safeToCloseElement"};
// Save As of the open element at that index; 0 when saved.
inline constexpr ServiceKey<int32_t(int32_t index, bool asMaster)> kSaveElementAs{
    "saving.saveElementAs"};
// Offers saving the open elements and the system file; false: cancelled.
inline constexpr ServiceKey<bool()> kSaveSystem{"saving.saveSystem"};

// ---- The grid's quick adds ----
// The New Product Risk / Problem dialog; true when an item was inserted at `position`
// (1-based).
inline constexpr ServiceKey<bool(TElement& element, int32_t group, int32_t category,
                                 int32_t& position)>
    kAddNewProdRisk{"quickAdd.prodRisk"};
// The New Category dialog; true when `category` was inserted.
inline constexpr ServiceKey<bool(TElement& element, int32_t group, int32_t parent,
                                 TCategory*& category)>
    kAddNewCategory{"quickAdd.category"};

// ---- Element server and extracts ----
// Re-creates the server client's login window once the main window exists.
inline constexpr ServiceKey<void()> kRecreateLoginWindow{"server.recreateLoginWindow"};
// Exchanges pending transactions and updates with the element server; true when it ran.
inline constexpr ServiceKey<bool()> kServerExchange{"server.exchange"};
// Opens a cached server element.
inline constexpr ServiceKey<int32_t(const platform::NativePath& name, int32_t serverFileId)>
    kOpenCachedServerElement{"server.openCachedElement"};
// Whether the element-server client is connected now.
inline constexpr ServiceKey<bool()> kServerConnected{"server.connected"};
// The element-server client's connection came up or went: the main window draws the elements
// kept on the server by it.
inline constexpr ServiceKey<void(bool connected)> kServerConnectionChanged{
    "server.connectionChanged"};
// Logs the element-server client out.
inline constexpr ServiceKey<void()> kServerLogout{"server.logout"};
// Merges dropped extract files into the current master element (the drop has made the element
// under it current); true when it merged.
inline constexpr ServiceKey<bool(const std::vector<platform::NativePath>& names)>
    kDropExtractsForMerge{"merge.dropExtracts"};

// ---- Element set-up ----
// The Create New Element dialog; true when an element was created and appended.
inline constexpr ServiceKey<bool()> kCreateNewElement{"setup.createNewElement"};
// The modal element-notes window.
inline constexpr ServiceKey<void(TElement& element)> kShowElementNotes{"setup.showElementNotes"};
// The baselining hub for the open element at that index.
inline constexpr ServiceKey<void(int32_t elementIndex)> kShowBaselining{"setup.showBaselining"};
// The user-rights rule of the current user.
inline constexpr ServiceKey<bool(const TElement& element)> kCurrentUserIsAdmin{
    "setup.currentUserIsAdmin"};
// The set-up dialogs the baselining hub's buttons open.
inline constexpr ServiceKey<void(TElement& element)> kShowElementProperties{
    "setup.showElementProperties"};
inline constexpr ServiceKey<void(TElement& element)> kSetMilestoneDates{"setup.setMilestoneDates"};
inline constexpr ServiceKey<void(TElement& element)> kEditPersonnel{"setup.editPersonnel"};
inline constexpr ServiceKey<void(TElement& element)> kShowWeightsDialog{"setup.showWeightsDialog"};
inline constexpr ServiceKey<void(TElement& element)> kEditRiskMatrices{"setup.editRiskMatrices"};
inline constexpr ServiceKey<void(TElement& element)> kManageKnowledgeModels{
    "setup.manageKnowledgeModels"};
inline constexpr ServiceKey<void(TElement& element)> kEditSecurityInfo{"setup.editSecurityInfo"};

// ---- Assessment ----
// Opens the Answer Questions window modally on that question (category index 1-based in the
// process-risk group, template number within its category, question number within its
// template) and returns when it closed; false at once when the element has no questions or the
// question on display refused to be left. The browse list passes restrictToTemplate false, the
// process-risk editor true.
inline constexpr ServiceKey<bool(TElement& element, int32_t categoryIndex, int32_t templateNo,
                                 int32_t questionNo, bool restrictToTemplate)>
    kAnswerQuestions{"assessment.answerQuestions"};
// The question-answering form is open and visible (printing waits for it to close).
inline constexpr ServiceKey<bool()> kAnswerFormVisible{"assessment.answerFormVisible"};
// Modal editing of an item in its long-lived editor (category and item 1-based): a process risk
// (group 0) in the process-risk editor, a product risk (group 1) or problem (group 2) in the
// product-risk editor; true when the item was changed.
inline constexpr ServiceKey<bool(TElement& element, int32_t group, int32_t category, int32_t item)>
    kEditTemplate{"assessment.editTemplate"};
inline constexpr ServiceKey<bool(TElement& element, int32_t group, int32_t category, int32_t item)>
    kEditProdRisk{"assessment.editProdRisk"};
// Puts an action into an owner's list and takes one out, keeping the element's object index in
// step (automated data entry fills action lists through them).
inline constexpr ServiceKey<int32_t(TElement& element, TActionItemList& list,
                                    std::unique_ptr<TActionItem>& action)>
    kAddActionToList{"assessment.addActionToList"};
inline constexpr ServiceKey<bool(TElement& element, TActionItemList& list, int32_t index)>
    kDeleteActionFromList{"assessment.deleteActionFromList"};

// ---- Reporting ----
// Previews the Risk Detail Report of `worksheet` on the screen (the risk worksheet of the item
// under the cursor).
inline constexpr ServiceKey<void(TReportOpts& worksheet, bool& printed)> kPreviewRiskWorksheet{
    "reports.previewRiskWorksheet"};
// The impact type of the Risk Matrix and Risk Detail report options.
inline constexpr ServiceKey<void(uint8_t impactType)> kSetGraphicalReportImpact{
    "reports.setGraphicalImpact"};
// Whether reports of that kind (1 Detailed .. 5 Overview) can be made now: a printer was found
// at start, and the Detailed Report has its layout files. The main window learned both at start.
inline constexpr ServiceKey<bool(int32_t kind)> kReportKindAvailable{"reports.kindAvailable"};
// The report dialog opened for `kind` closed with `destination` (1 print, 0 export): the main
// window's print tool button of that kind opens it with that destination next.
inline constexpr ServiceKey<void(int32_t kind, int32_t destination)> kReportDialogClosed{
    "reports.dialogClosed"};
// Shows a line of code-page text on the main window's status line (where a report's file went),
// in the line's own colour: it is no warning.
inline constexpr ServiceKey<void(const std::string& text)> kShowStatusNote{"shell.statusNote"};
// Appends a line of code-page text to the main window's debug log (shown in test mode).
inline constexpr ServiceKey<void(const std::string& line)> kDebugLog{"shell.debugLog"};

// Delivers an HTML report to a report target ("<SCREEN>", "PREVIEW:" + file name, "<PRINTER>" or
// a file path) through the HTML report viewer; `target` then holds the file saved to. True when
// it was written, printed, or the preview printed or saved.
inline constexpr ServiceKey<bool(const std::string& html, std::string& target)> kShowHtmlReport{
    "reports.showHtml"};

} // namespace service

// Who provides each service: "shell", "sync", "setup", "assessment", "reporting" or "update".
struct ServiceProvider {
    std::string_view id;
    std::string_view provider;
};

inline constexpr std::array kServiceProviders{
    ServiceProvider{service::kOpenFiles.id, "shell"},
    ServiceProvider{service::kServerConnectionChanged.id, "shell"},
    ServiceProvider{service::kAddRecentFile.id, "shell"},
    ServiceProvider{service::kClearRecentFiles.id, "shell"},
    ServiceProvider{service::kResetOverduePrompts.id, "shell"},
    ServiceProvider{service::kRestoreAutoSavedFiles.id, "shell"},
    ServiceProvider{service::kShowXmlResults.id, "shell"},
    ServiceProvider{service::kShowFirstElement.id, "shell"},
    ServiceProvider{service::kOpenStartElement.id, "shell"},
    ServiceProvider{service::kBuildOverviewRows.id, "shell"},
    ServiceProvider{service::kTimerTick.id, "shell"},
    ServiceProvider{service::kSetUpGridFont.id, "shell"},
    ServiceProvider{service::kCheckForUpdates.id, "update"},
    ServiceProvider{service::kApplyDisplayPreferences.id, "shell"},
    ServiceProvider{service::kShowTips.id, "shell"},
    ServiceProvider{service::kCloseQuery.id, "shell"},
    ServiceProvider{service::kEmergencyAutosave.id, "shell"},
    ServiceProvider{service::kUnpackDataArchives.id, "shell"},
    ServiceProvider{service::kShowHelpGraphics.id, "shell"},
    ServiceProvider{service::kSafeToCloseElement.id, "shell"},
    ServiceProvider{service::kSaveElementAs.id, "shell"},
    ServiceProvider{service::kSaveSystem.id, "shell"},
    ServiceProvider{service::kAddNewProdRisk.id, "shell"},
    ServiceProvider{service::kAddNewCategory.id, "shell"},
    ServiceProvider{service::kRecreateLoginWindow.id, "sync"},
    ServiceProvider{service::kServerExchange.id, "sync"},
    ServiceProvider{service::kOpenCachedServerElement.id, "sync"},
    ServiceProvider{service::kServerConnected.id, "sync"},
    ServiceProvider{service::kServerLogout.id, "sync"},
    ServiceProvider{service::kDropExtractsForMerge.id, "sync"},
    ServiceProvider{service::kCreateNewElement.id, "setup"},
    ServiceProvider{service::kShowElementNotes.id, "setup"},
    ServiceProvider{service::kShowBaselining.id, "setup"},
    ServiceProvider{service::kCurrentUserIsAdmin.id, "setup"},
    ServiceProvider{service::kShowElementProperties.id, "setup"},
    ServiceProvider{service::kSetMilestoneDates.id, "setup"},
    ServiceProvider{service::kEditPersonnel.id, "setup"},
    ServiceProvider{service::kShowWeightsDialog.id, "setup"},
    ServiceProvider{service::kEditRiskMatrices.id, "setup"},
    ServiceProvider{service::kManageKnowledgeModels.id, "setup"},
    ServiceProvider{service::kEditSecurityInfo.id, "setup"},
    ServiceProvider{service::kAnswerQuestions.id, "assessment"},
    ServiceProvider{service::kAnswerFormVisible.id, "assessment"},
    ServiceProvider{service::kEditTemplate.id, "assessment"},
    ServiceProvider{service::kEditProdRisk.id, "assessment"},
    ServiceProvider{service::kAddActionToList.id, "assessment"},
    ServiceProvider{service::kDeleteActionFromList.id, "assessment"},
    ServiceProvider{service::kPreviewRiskWorksheet.id, "reporting"},
    ServiceProvider{service::kSetGraphicalReportImpact.id, "reporting"},
    ServiceProvider{service::kReportKindAvailable.id, "shell"},
    ServiceProvider{service::kReportDialogClosed.id, "shell"},
    ServiceProvider{service::kShowStatusNote.id, "shell"},
    ServiceProvider{service::kDebugLog.id, "shell"},
    ServiceProvider{service::kShowHtmlReport.id, "reporting"},
};

} // namespace korva
