/*
 * Supplies the command handlers that carry elements to and from XML files and that show, filter on
 * and clear administrator messages. registerXmlCommands puts them into the workspace's registry,
 * all sharing one set of hooks through which they reach dialogs, progress and result windows; a
 * missing hook makes a handler skip that step or act as if the user had cancelled. Import and
 * patch follow the same course: build or change the model, close the progress window, recompute
 * around an overdue check, then refresh the display. The filter and clear commands work on the
 * program-wide gFilterState and gPrimaryFilter, which have to change together before a refresh.
 * The helpers outside the unnamed namespace work on an element or a string passed in and leave the
 * display alone.
 */
#include "shell/XmlCommands.h"

#include "filtering/FilterText.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/XmlPatch.h"
#include "model/XmlWriter.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "reporting/ReportMarkup.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"
#include "shell/Workspace.h"
#include "sync/ApplyEngine.h"
#include "sync/ChangeLog.h"

#include <algorithm>

namespace korva {

namespace {

using platform::MessageKind;

// The top bit of an item's 16-bit flags; clearImportedItemFlags takes it off once the first
// recomputation after an import or patch is done.
constexpr uint16_t kItemFlagImported = 0x8000;
// Ends each token of a filter state text, the last one included.
constexpr char kGrave = '`';

void Message(MessageKind kind, std::string_view text) {
    platform::ui().messageBox(kind, text, "", platform::buttons::OK);
}

// Joins tokens with a grave after each, so "[1]", "HIDE" gives "[1]`HIDE`". Because the last token
// is closed too, a further section can be appended without a separator.
std::string Tokens(std::initializer_list<const char*> tokens) {
    std::string out;
    for (const char* token : tokens) {
        out += token;
        out += kGrave;
    }
    return out;
}

// Enables the export. An element that exists only in memory has an empty file name and so does not
// qualify, nor does one opened read-only.
bool openForWritingWithFile(const Workspace& workspace) {
    const TElement* element = workspace.currentElement();
    return element && element->openMode != kOpenModeReadOnly && !element->fileName.empty();
}

// Looks at the program-wide mode and not at the current element, unlike administersCurrentElement
// below; the patch command is shown by this rule.
bool isAdministrator(const Workspace&) {
    return gAdminMode;
}

// The administrator messages are offered to whoever administers the current element.
bool administersCurrentElement(const MainWorkspace& workspace) {
    const TElement* element = workspace.currentElement();
    return element != nullptr && workspace.currentUserIsAdmin(*element);
}

void exportCommand(MainWorkspace& workspace, const XmlCommandHooks& hooks) {
    TElement* element = workspace.currentElement();
    if (!element) return;
    // Compares the first five characters in lower case, so "HTTP:" is caught as well. A name
    // shorter than five characters is compared whole and does not match.
    if (platform::toAsciiLower(element->fileName.bytes().substr(0, 5)) == "http:") {
        Message(MessageKind::Warning,
                "XML file could not be created !\r\r(Internet files must be saved locally first.)");
        return;
    }
    const std::string path =
        hooks.chooseExportPath
            ? hooks.chooseExportPath(proposedXmlExportName(element->fileName.bytes()))
            : std::string();
    // A cancelled dialog and a missing hook both arrive here as an empty path; nothing is written
    // and the focus goes back to the grid.
    if (path.empty()) {
        if (hooks.focusGrid) hooks.focusGrid();
        return;
    }
    ExportElementToXml(*element, platform::NativePath(path));
}

// Ends the progress window of a run that stopped early (a report of 100 with no window open
// does nothing).
void endProgress(const XmlImportProgress& progress) {
    if (progress) progress(100);
}

// Builds a new element from a chosen file, adds it to the open ones and makes it current. A
// cancelled dialog, a name without the .xml ending or a failed import leaves the open elements as
// they were, and each of these paths still ends by giving the grid the focus.
void importCommand(MainWorkspace& workspace, const XmlCommandHooks& hooks) {
    const std::string path = hooks.chooseXmlFile ? hooks.chooseXmlFile("Restore") : std::string();
    XmlImportResult result;
    bool imported = false;
    if (!path.empty() &&
        platform::endsWithIgnoringAsciiCase(platform::NativePath(path).fileName(), ".xml")) {
        imported = importXmlFile(platform::NativePath(path), result, hooks.progress);
        // Runs whether or not the import succeeded, so the progress window is gone before the
        // results or a message box come up.
        endProgress(hooks.progress);
        if (imported && hooks.showResults) hooks.showResults("Restore", path, result.lines);
    }
    if (imported) {
        // addElement answers nullptr when the element limit is reached; nothing was added then, so
        // all the steps that rely on the new index stay in the other branch.
        TElement* element = workspace.addElement(result.element);
        if (!element) {
            Message(MessageKind::Error, kOpenElementLimitMessage);
            imported = false;
        } else {
            // The new element is the last of the open ones, so its index is one below the count.
            const int32_t index = gElementCount - 1;
            if (gElementCount == 1) element->expanded = 1;
            // The overdue check stands between two recomputations, so whatever it changes is in
            // the levels the refresh shows. The warning flags the first pass raised are set to 0,
            // which leaves the panel with those of the second pass.
            workspace.recomputeAllElements();
            workspace.setWarningPanelFlags(0);
            clearImportedItemFlags(*element);
            ResetOverduePrompts(false);
            CheckOverdueItems(nullptr, element);
            workspace.recomputeAllElements();
            // An answer of 0 means the element was saved. Any other answer, or no hook to ask
            // with, leaves it without a file, and the user is told so; the import itself stands
            // either way.
            if (!hooks.saveElementAs || hooks.saveElementAs(index) != 0) {
                Message(MessageKind::Warning,
                        "The new Element only exists in memory, and\rwill be identified as "
                        "\"read-only\" until you\ruse \"save-as\" to give it a file name.");
            }
            // The imported element becomes the current one everywhere: the grid's cursor on its
            // first row, the status line and the commands follow that row.
            workspace.refresh(true);
            // The row can be looked up only after the refresh above has rebuilt gDisplayData with
            // the new element in it. A negative answer means it has no row there, and row 0 is
            // taken instead.
            const int32_t first = elementFirstRow(gDisplayData, index);
            const int32_t row = first >= 0 ? first : 0;
            workspace.selectCell(row, 0);
            // The first element switches on the element commands. From the second on there is a
            // set of elements worth saving as a system, so Close All and Save As System are
            // enabled and the system counts as modified.
            if (gElementCount == 1) {
                workspace.enableElementCommands(true);
            } else {
                workspace.enableSystemCommands(true);
                workspace.setSystemModified(true);
            }
            workspace.setCurrentElement(row, kCallerNewElement);
        }
    }
    if (hooks.focusGrid) hooks.focusGrid();
}

// Applies an XML file to the current element in place. It follows the import's course from the
// recomputation on, but keeps the grid's cursor and the current element, and does not reset the
// overdue prompts first.
void patchCommand(MainWorkspace& workspace, const XmlCommandHooks& hooks) {
    TElement* element = workspace.currentElement();
    if (!element) return;
    const std::string path =
        hooks.chooseXmlFile ? hooks.chooseXmlFile("Patch Element File") : std::string();
    if (path.empty()) return;
    XmlPatchResult result;
    // The patch has a progress hook of its own; without one it reports through the import's.
    const XmlPatchProgress& progress = hooks.patchProgress ? hooks.patchProgress : hooks.progress;
    const bool patched =
        patchElementFromXmlFile(*element, platform::NativePath(path), result, progress);
    endProgress(progress);
    // Not failing and having patched are separate answers: a run that did not fail but patched
    // nothing still shows its result lines, and the next test then ends it without a
    // recomputation.
    if (!result.failed && hooks.showResults)
        hooks.showResults("Patch Element File", path, result.lines);
    if (!patched) return;
    workspace.recomputeAllElements();
    workspace.setWarningPanelFlags(0);
    clearImportedItemFlags(*element);
    CheckOverdueItems(nullptr, element);
    workspace.recomputeAllElements();
    workspace.refresh(true);
}

void showAdminCommand(MainWorkspace& workspace, const XmlCommandHooks& hooks) {
    TElement* element = workspace.currentElement();
    if (!element || !hooks.showMarkupReport) return;
    hooks.showMarkupReport(adminMessagesMarkup(*element));
}

// Filters the grid on the items and questions that carry administrator messages; with none, the
// filters are reset, otherwise the browse list opens on them.
void filterAdminCommand(MainWorkspace& workspace) {
    // Only the sections before the fourth are replaced, so the user's other settings survive. The
    // parsed form has to follow the text at once, since the refresh filters by it.
    gFilterState = adminMessageFilterState(gFilterState);
    ParseFilterText(gFilterState, gPrimaryFilter);
    workspace.refresh(true);
    // The refresh has just recounted the levels, so their sum tells whether anything passed the
    // filter. It is held in 64 bits because several 32-bit counts are added.
    int64_t shown = 0;
    for (const int32_t count : gGlobalLevelCounts) shown += count;
    if (shown <= 0) {
        Message(MessageKind::Information,
                "No admin messages found!\r\rFilter has been reset to show all Risks.");
        workspace.commands().trigger(command::kResetFilters);
    } else {
        workspace.commands().trigger(command::kShowQuestions);
    }
}

void clearCommand(MainWorkspace& workspace) {
    TElement* element = workspace.currentElement();
    if (!element) return;
    const int answer = platform::ui().messageBox(
        MessageKind::Confirmation,
        "This will erase those admin messages marked\ras having been read during this "
        "session.\r\rDo you want to continue?",
        "", platform::buttons::YesNo);
    // Any answer but Yes, closing the box included, leaves the messages untouched.
    if (answer != platform::idYes) return;
    const AdminClearOutcome outcome = clearReadAdminMessages(*element);
    if (outcome.cleared == 0) {
        Message(MessageKind::Information,
                "All Admin messages are currently\runread... no messages cleared.");
    } else if (outcome.unreadRemain) {
        Message(MessageKind::Information,
                "Admin messages have been cleared.\rSome unread messages still remain.");
    } else {
        Message(MessageKind::Information, "All Admin messages have been cleared.");
        // With no message left, a filter on administrator messages would leave the grid empty, so
        // the default filter returns. While unread ones remain, the filter stays as it is.
        gFilterState = kDefaultPrimaryFilterState;
        ParseFilterText(gFilterState, gPrimaryFilter);
    }
    workspace.refresh(true);
}

// Clears one message when it was read; notes unread ones.
void clearOne(TElement& element, uint32_t objectId, TAdminMessage& message, const char* code,
              AdminClearOutcome& outcome) {
    // Only the low byte of the read mark counts, and it must be exactly 1. An unread message of
    // nothing but blanks is not reported as remaining.
    if ((message.read & 0xFF) != 1) {
        if (!platform::trimmedView(message.text).empty()) outcome.unreadRemain = true;
        return;
    }
    // The copy has to be taken before the text is cleared, because the change log records the old
    // text beside the new empty one.
    const std::string old = message.text;
    // A message marked as read but already empty ends here: it is not counted, not logged, and
    // does not mark the element as modified.
    if (!ClearIfSet(message.text)) return;
    ++outcome.cleared;
    TLogKey key;
    GetLogKey(element, objectId, key);
    RecordFieldChange(element, objectId, 0, key, code, 'O', 'U', 'S', TLogValue(""),
                      TLogValue(old));
    element.modified = 1;
}

} // namespace

// The filter state as text: tokens each closed by a grave, with bracketed numbers opening the
// sections. adminMessageFilterState relies on this form when it looks for the fourth section.
const char* const kDefaultPrimaryFilterState =
    "KFSv3`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`[4]`TINI`TMON`TAPP`TBDT`TUPD`TNTE`QCMP`QWGT`QREF`QPRF`"
    "QUPD`QNTE`ACTC`ADSC`";

// Tells whether there was text to clear, so that callers can count and log real changes alone.
bool ClearIfSet(std::string& text) {
    if (text.empty()) return false;
    text.clear();
    return true;
}

bool ClearIfSet(TText& text) {
    if (text.empty()) return false;
    text.clear();
    return true;
}

// Walks the items of every group and, where an item is a template, its questions too, passing each
// message to clearOne. The outcome gathers over the whole element, so one unread message anywhere
// sets unreadRemain.
AdminClearOutcome clearReadAdminMessages(TElement& element) {
    // The change log's field code for an item's message, by group index; the order must match that
    // of element.riskTypes. Questions use QMSG in every group.
    static constexpr const char* kCodes[kGroupCount] = {"TMSG", "RMSG", "PMSG"};
    AdminClearOutcome outcome;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            TItem* item = group.items.Get(i);
            if (!item) continue;
            clearOne(element, item->objectId, item->admin, kCodes[g], outcome);
            if (const TTemplate* tmpl = asTemplate(item)) {
                for (int32_t q = 0; q < tmpl->questionCount; ++q) {
                    if (TQuestion* question = templateQuestion(group, *tmpl, q))
                        clearOne(element, question->objectId, question->admin, "QMSG", outcome);
                }
            }
        }
    }
    return outcome;
}

std::string escapeReportMarkup(std::string_view text) {
    return escapeMarkupText(text);
}

// Builds the report as one string: a heading, then an entry for each item message followed by
// those of its questions. Names, titles and messages are escaped before they join the backslash
// codes, so their own characters are not read as codes.
std::string adminMessagesMarkup(TElement& element) {
    std::string heading = "\\C\\BAdmin Messages  [ " + escapeReportMarkup(element.name);
    // The opening takes 22 characters, which leaves 64 for the escaped name. The closing codes add
    // 10, so the heading comes to 96 at most.
    if (heading.size() > 86) heading.resize(86);
    heading += " ]\\b\\*\\c\\*";
    if (heading.size() > 96) heading.resize(96);
    std::string markup = heading;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const TItem* item = group.items.Get(i);
            if (!item) continue;
            if (!item->admin.text.empty()) {
                markup += "\\B" + escapeReportMarkup(FormatItemTitle(*item, false)) +
                          "\\b\\*\\*\\N\\I" + escapeReportMarkup(item->admin.text) + "\\i\\*\\*";
            }
            const TTemplate* tmpl = asTemplate(item);
            if (!tmpl) continue;
            for (int32_t q = 0; q < tmpl->questionCount; ++q) {
                const TQuestion* question = templateQuestion(group, *tmpl, q);
                if (!question) continue;
                std::string message = question->admin.text;
                // Trailing blanks and line ends would add empty lines to the entry, and a message
                // of nothing else is left out.
                while (!message.empty() && (message.back() == '\t' || message.back() == '\n' ||
                                            message.back() == '\r' || message.back() == ' '))
                    message.pop_back();
                if (message.empty()) continue;
                markup += "\\B" + escapeReportMarkup(FormatRiskId(*tmpl)) + "." +
                          std::to_string(question->position) + "\\N" +
                          escapeReportMarkup(QuestionText(*tmpl, *question)) + "\\b\\*\\*\\N\\I" +
                          escapeReportMarkup(message) + "\\i\\*\\*";
            }
        }
    }
    // Drops the blank line after the last entry. A report without entries keeps its heading whole,
    // since that ends in "\c\*" and not in "\*\*".
    if (markup.size() >= 4 && markup.compare(markup.size() - 4, 4, "\\*\\*") == 0)
        markup.resize(markup.size() - 4);
    return markup;
}

// Writes sections one to three anew with AMSG in the third and keeps the current state from "[4]`"
// on. The default state thus gives a text ending "SHO3`AMSG`[4]`TINI`TMON`" and so on; a state
// without that section ends after AMSG.
std::string adminMessageFilterState(std::string_view current) {
    std::string state =
        Tokens({"KFSV3", "[1]", "HIDE", "[2]", "SHO2", "NPRF", "[3]", "SHO3", "AMSG"});
    const size_t from = current.find("[4]`");
    if (from != std::string_view::npos) state += current.substr(from);
    return state;
}

// Takes off the import mark and keeps the other 15 bits: 0x8003 becomes 0x0003.
void clearImportedItemFlags(TElement& element) {
    for (TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            if (TItem* item = group.items.Get(i))
                item->flags = static_cast<uint16_t>(item->flags & ~kItemFlagImported);
        }
    }
}

// Replaces what follows the last dot, so "Northgate Tramway (demo).K4e" proposes "Northgate
// Tramway (demo).xml"; a name without a dot gets ".xml" added.
std::string proposedXmlExportName(std::string_view fileName) {
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos) return std::string(fileName) + ".xml";
    return std::string(fileName.substr(0, dot + 1)) + "xml";
}

void registerXmlCommands(MainWorkspace& workspace, XmlCommandHooks hooks) {
    CommandRegistry& commands = workspace.commands();
    // The handlers outlive this call, so they share ownership of the hooks; the last one removed
    // frees them. The workspace is held by a bare pointer and must outlive the registrations.
    auto shared = std::make_shared<XmlCommandHooks>(std::move(hooks));
    MainWorkspace* w = &workspace;
    // The registry hands its rules the Workspace interface, while currentUserIsAdmin is declared
    // on MainWorkspace, hence the captured pointer in place of the argument.
    const auto administers = [w](const Workspace&) { return administersCurrentElement(*w); };
    commands.add({.id = std::string(command::kExportXml),
                  .caption = "&Export Element to XML file",
                  .hint = "Export the current element to an XML file (an element saved to a file "
                          "and open for writing)",
                  .enabled = openForWritingWithFile,
                  .handler = [w, shared] { exportCommand(*w, *shared); }});
    commands.add({.id = std::string(command::kImportXml),
                  .caption = "&Import from XML file",
                  .handler = [w, shared] {
                      // No autosave or other tick runs while the import builds and saves the
                      // new element.
                      if (shared->withMainTimerHeld) {
                          // The inner function refers to the handler's own captures, so the hook
                          // has to run it before returning and must not keep it for later.
                          shared->withMainTimerHeld([&] { importCommand(*w, *shared); });
                      } else {
                          importCommand(*w, *shared);
                      }
                  }});
    commands.add({.id = std::string(command::kPatchXml),
                  .caption = "&Patch from XML file",
                  .enabled = [](const Workspace& ws) { return ws.currentElement() != nullptr; },
                  .handler = [w, shared] { patchCommand(*w, *shared); },
                  .visible = isAdministrator});
    const auto current = [](const Workspace& ws) { return ws.currentElement() != nullptr; };
    commands.add({.id = std::string(command::kShowAdminMessages),
                  .caption = "&Show all Admin Messages",
                  .enabled = current,
                  .handler = [w, shared] { showAdminCommand(*w, *shared); },
                  .visible = administers});
    commands.add({.id = std::string(command::kFilterAdminMessages),
                  .caption = "&Filter on Admin Messages",
                  .enabled = current,
                  .handler = [w] { filterAdminCommand(*w); },
                  .visible = administers});
    commands.add({.id = std::string(command::kClearAdminMessages),
                  .caption = "&Clear Admin Messages",
                  .enabled = [](const Workspace& ws) { return ws.currentElement() != nullptr; },
                  .handler = [w] { clearCommand(*w); },
                  .visible = administers});
    // The weights dialog shows the results of a weight file in the same window.
    if (shared->showResults) {
        workspace.services().provide(service::kShowXmlResults,
                                     [shared](std::string_view caption, const std::string& fileName,
                                              const std::vector<std::string>& lines) {
                                         shared->showResults(caption, fileName, lines);
                                     });
    }
}

// Undoes registerXmlCommands, id by id; a command added there has to be listed here too, or its
// handler stays registered with the hooks it holds. The service is withdrawn even if no results
// hook was given and none was provided.
void unregisterXmlCommands(MainWorkspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    for (const std::string_view id :
         {command::kExportXml, command::kImportXml, command::kPatchXml, command::kShowAdminMessages,
          command::kFilterAdminMessages, command::kClearAdminMessages})
        commands.remove(id);
    workspace.services().withdraw(service::kShowXmlResults);
}

} // namespace korva
