/*
 * Keeps the list of open elements, the grid rows built from it, the current element and the
 * command switches in step while files are opened and closed. Openings run from openFiles or
 * openEach into openElementList, which appends elements, and end in finishOpening, which refreshes
 * the rows and places the cursor. During a batch held_ postpones that last step, and memoryStop_
 * collects what did not fit in memory. Observers hear of state changes through notify. Services
 * are looked up when they are needed, so a service that is not registered leads to a fallback or a
 * skipped step.
 */
#include "shell/Workspace.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "model/Element.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "setup/UserRights.h"
#include "shell/DisplayData.h"
#include "shell/DisplayRefresh.h"
#include "shell/Expansion.h"
#include "shell/GridCommands.h"
#include "shell/GridControl.h"
#include "shell/OpenDispatch.h"
#include "shell/RecomputeLevels.h"
#include "shell/SystemFile.h"

namespace korva {

namespace {

constexpr const char* kBaseliningQuestion =
    "After creating a new element file, it is recommended\rthat you go to the baselining panel "
    "to set initial\rvalues for the file's global settings.\r\rWould you like to do this now?";

int Ask(platform::MessageKind kind, const std::string& text, platform::MessageButtons buttons) {
    return platform::ui().messageBox(kind, text, "", buttons);
}

void Warn(const std::string& text) {
    Ask(platform::MessageKind::Warning, text, platform::buttons::OK);
}

// Gives null for an index outside the list, including the -1 that stands for no current element,
// so callers test the pointer and not the index.
TElement* ElementAt(int32_t index) {
    if (index < 0 || index >= gElementCount) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

} // namespace

// The own grid is made before anything else, so grid() has one to return until setGrid supplies
// another. The listeners are set after the own registrations, which therefore do not pass through
// notify.
MainWorkspace::MainWorkspace() : ownGrid_(std::make_unique<TPlainGridControl>(gDisplayData)) {
    registerOwnCommandsAndServices();
    commands().setChangeListener([this] { notify(&WorkspaceObserver::commandsChanged); });
    services().setChangeListener([this] { notify(&WorkspaceObserver::commandsChanged); });
}

MainWorkspace::~MainWorkspace() {
    UpdateIndexHook = nullptr;
    // Both listeners capture this and read observers_. Emptying them keeps a change made during
    // destruction from calling into an object that is going away.
    commands().setChangeListener({});
    services().setChangeListener({});
}

void MainWorkspace::registerOwnCommandsAndServices() {
    using WS = const Workspace&;
    registerGridCommands(*this);
    commands().add({.id = std::string(command::kNewElement),
                    .caption = "&New Element",
                    .handler = [this] { newElement(); },
                    .service = service::kCreateNewElement});
    commands().add({.id = std::string(command::kCloseAll),
                    .caption = "C&lose All",
                    .enabled = [this](WS) { return systemCommandsEnabled(); },
                    .handler = [this] { closeAll(); }});
    commands().add({.id = std::string(command::kViewNotes),
                    .caption = "&View/Edit Element Notes",
                    .shortcut = "Ctrl+N",
                    .hint = "Read/Edit Element Notes",
                    .enabled = [](WS w) { return w.currentElement() != nullptr; },
                    .handler =
                        [this] {
                            // The element is looked up again when the command runs, so the handler
                            // does not depend on the enabled test having been made just before.
                            if (TElement* element = currentElement()) showElementNotes(*element);
                        },
                    .service = service::kShowElementNotes});

    services().provide(service::kOpenFiles, [this](const std::vector<platform::NativePath>& names) {
        openFiles(names);
    });
    services().provide<void()>(service::kResetOverduePrompts, [] { ResetOverduePrompts(false); });
    services().provide<void()>(service::kShowFirstElement, [this] { showFirstElement(); });
    services().provide<void(bool)>(service::kServerConnectionChanged, [this](bool connected) {
        // The state is stored as well as passed on, because a grid set later receives it from
        // setGrid.
        serverConnected_ = connected;
        if (grid_) grid_->setServerConnected(connected);
    });
}

// Calls one observer method on each observer, in the order they joined. As the round works on a
// copy, an observer that joins during it is first told in the next round, and one removed during
// it is still called, so it has to live until the round ends.
template <class Notice> void MainWorkspace::notify(Notice notice) {
    // A copy: an observer may leave while it is told.
    const std::vector<WorkspaceObserver*> observers = observers_;
    for (WorkspaceObserver* observer : observers) (observer->*notice)();
}

// Null and repeated observers are ignored, so an observer is told once per notice however often it
// was added.
void MainWorkspace::addObserver(WorkspaceObserver* observer) {
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void MainWorkspace::removeObserver(WorkspaceObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

TGridControl& MainWorkspace::grid() {
    return grid_ != nullptr ? *grid_ : *ownGrid_;
}

// Passing null makes grid() fall back to the own grid. A new grid is given the connection state at
// once, since the service reports only changes.
void MainWorkspace::setGrid(TGridControl* grid) {
    grid_ = grid;
    if (grid_) grid_->setServerConnected(serverConnected_);
}

// ---------------------------------------------------------------------------------------------
// State

bool MainWorkspace::displayShowsClassified() const {
    return gDisplayData.classState != kClassNone;
}

OpenElements MainWorkspace::openElements() const {
    return OpenElements(gElements.data(), gElementCount);
}

bool MainWorkspace::hasElements() const {
    return gElementCount > 0;
}

TElement* MainWorkspace::currentElement() const {
    return ElementAt(currentElementIndex_);
}

// Stores the index unchecked and leaves the label and command states as they were;
// updateCurrentElement derives those. With an index outside the list, currentElement() returns
// null.
void MainWorkspace::setCurrentElementIndex(int32_t index) {
    currentElementIndex_ = index;
    notify(&WorkspaceObserver::currentElementChanged);
}

// Derives the label and the command states anew from the current element. When there is none, both
// keep their last values, but the observers are told all the same.
void MainWorkspace::updateCurrentElement() {
    if (TElement* element = currentElement()) {
        currentLabel_ = CurrentElementLabel(*element);
        commandStates_ = currentElementCommandStates(*element, currentUserIsAdmin(*element));
    }
    notify(&WorkspaceObserver::currentElementChanged);
}

void MainWorkspace::setSystemFile(const platform::NativePath& path, bool modified, bool readOnly) {
    systemFileName_ = path;
    systemModified_ = modified;
    systemReadOnly_ = readOnly;
    notify(&WorkspaceObserver::systemChanged);
}

void MainWorkspace::setStatusNote(std::string note, bool warning) {
    // The same text with a different warning mark still counts as a change; only an identical pair
    // is dropped without a notice.
    if (note == statusNote_ && warning == statusNoteIsWarning_) return;
    statusNote_ = std::move(note);
    statusNoteIsWarning_ = warning;
    notify(&WorkspaceObserver::statusNoteChanged);
}

void MainWorkspace::setWarningPanelFlags(uint8_t flags) {
    warningPanelFlags_ = flags;
    notify(&WorkspaceObserver::warningsChanged);
}

void MainWorkspace::setSystemCommandsEnabled(bool enabled) {
    // Openings ask for the same state again and again, so the notice goes out only when the switch
    // really changes.
    if (systemCommandsEnabled_ == enabled) return;
    systemCommandsEnabled_ = enabled;
    notify(&WorkspaceObserver::commandsChanged);
}

void MainWorkspace::setElementCommandsEnabled(bool enabled) {
    if (elementCommandsEnabled_ == enabled) return;
    elementCommandsEnabled_ = enabled;
    notify(&WorkspaceObserver::commandsChanged);
}

// ---------------------------------------------------------------------------------------------
// Start state and refresh

void MainWorkspace::initDisplayState() {
    currentElementIndex_ = -1;
    currentLabel_.clear();
    warningPanelFlags_ = 0;
    statusNote_.clear();
    initDisplayModelState();
    totalRows_ = 0;
    SetGridRowCount(grid(), 0, gDisplayData.numDisplayColumns);
    // The notices come after all fields and the grid are reset, so an observer that reads the
    // workspace while it is told finds the complete start state.
    notify(&WorkspaceObserver::currentElementChanged);
    notify(&WorkspaceObserver::warningsChanged);
    notify(&WorkspaceObserver::rowsChanged);
}

// Runs the exchange service if there is one. A true answer makes the callers recompute, since the
// rows can no longer be built from the levels known so far; without the service the answer is
// false.
bool MainWorkspace::serverExchanged() {
    const auto exchange = services().find<bool()>(service::kServerExchange);
    return exchange && exchange();
}

// The cursor's item is read first, because the rebuild replaces the rows it is read from. The
// server exchange comes before the choice of path, as it can turn a plain refresh into a
// recomputing one. The cursor is moved last, when the grid has its new row count.
void MainWorkspace::refresh(bool recompute) {
    const CursorItem onItem = cursorItem();
    if (serverExchanged()) recompute = true;
    if (!recompute) forgetCurrentLevels();
    totalRows_ = refreshDisplayModel(recompute, warningPanelFlags_);
    showRefreshedRows(recompute);
    keepCursorOn(onItem);
}

void MainWorkspace::refreshAfterFilterChange(uint8_t filterKind) {
    const CursorItem onItem = cursorItem();
    // After an exchange more than the filter may differ, so the shorter path for one filter kind
    // is taken only when nothing was exchanged.
    if (serverExchanged()) {
        totalRows_ = refreshDisplayModel(true, warningPanelFlags_);
    } else {
        totalRows_ = refreshDisplayAfterFilterChange(filterKind, warningPanelFlags_);
    }
    showRefreshedRows(true);
    keepCursorOn(onItem);
}

// Describes the cell under the cursor by element, column, kind, group and value instead of by row
// number, because row numbers shift when the rows are rebuilt. A cursor outside the rows or
// outside columns 0 to 2 gives an item with its default values.
MainWorkspace::CursorItem MainWorkspace::cursorItem() {
    CursorItem item;
    const int32_t row = grid().Row();
    const int32_t column = grid().Col();
    if (row < 0 || row >= gDisplayData.rowCount || column < 0 || column >= 3) return item;
    const TDisplayRow& shown = gDisplayData.rows[static_cast<size_t>(row)];
    item.elementIndex = shown.elementIndex;
    item.column = column;
    const TDisplayCell& cell = shown.cells[static_cast<size_t>(column)];
    item.kind = cell.kind;
    item.group = cell.group;
    item.value = cell.value;
    return item;
}

// Moves the cursor to the row that now shows the noted item. If the item was on row 5 and a filter
// removed two rows above it, row 5 no longer matches, the search finds row 3 and selects it there.
void MainWorkspace::keepCursorOn(const CursorItem& item) {
    if (item.elementIndex < 0 || item.kind == kCellEmpty) return;
    const auto same = [&](int32_t row) {
        const TDisplayRow& shown = gDisplayData.rows[static_cast<size_t>(row)];
        const TDisplayCell& cell = shown.cells[static_cast<size_t>(item.column)];
        return shown.elementIndex == item.elementIndex && cell.kind == item.kind &&
               cell.group == item.group && cell.value == item.value;
    };
    const int32_t row = grid().Row();
    // Tested before the search: when several rows match, the cursor stays where it is instead of
    // jumping to the first of them.
    if (row >= 0 && row < gDisplayData.rowCount && same(row)) return;
    // The item may be filtered out now: the cursor then stays on its row.
    for (int32_t r = 0; r < gDisplayData.rowCount; ++r) {
        if (!same(r)) continue;
        // The first match ends the search even if its cell cannot be selected; the cursor then
        // does not move.
        if (grid().canSelectCell(r, item.column)) grid().Select(r, item.column);
        return;
    }
}

// Rebuilds the rows without recomputing levels, as folding changes only which rows are shown.
// Unlike refresh(false) it does not forget the current levels and does not search for the cursor's
// item. A server exchange turns it into a recomputing refresh.
void MainWorkspace::refreshExpansion() {
    if (serverExchanged()) {
        refresh(true);
        return;
    }
    totalRows_ = refreshDisplayModel(false, warningPanelFlags_);
    showRefreshedRows(false);
}

// Brings the grid and the observers in line with rebuilt display data. The row count is set before
// the heights and the cursor test, since both refer to the new rows, and rowsChanged goes out
// last, when the grid is ready to be read.
void MainWorkspace::showRefreshedRows(bool recomputed) {
    if (recomputed) notify(&WorkspaceObserver::warningsChanged);
    // With no rows the counts are cleared and announced even when nothing was recomputed, so that
    // the totals of elements shown earlier do not stay on display.
    if (gDisplayData.rowCount == 0) gGlobalLevelCounts = {};
    if (recomputed || gDisplayData.rowCount == 0) notify(&WorkspaceObserver::levelCountsChanged);

    SetGridRowCount(grid(), gDisplayData.rowCount, gDisplayData.numDisplayColumns);
    if (gElementCount > 0) {
        grid().SetRowHeights(displayRowHeights(gDisplayData, grid().DefaultRowHeight()));
    }
    // The cursor may still stand on a cell that cannot be selected among the new rows; the key
    // press lets the grid move it by its own rules.
    if (!grid().canSelectCell(grid().Row(), grid().Col())) grid().pressUpArrow();
    notify(&WorkspaceObserver::rowsChanged);
}

void MainWorkspace::recomputeAllElements() {
    // The levels may change: the filter tables of the last refresh no longer hold.
    forgetKeptFilterTables();
    RecomputeAllElements(warningPanelFlags_);
    notify(&WorkspaceObserver::warningsChanged);
}

// ---------------------------------------------------------------------------------------------
// The current element

void MainWorkspace::setCurrentElement(int32_t row, int32_t caller) {
    // An empty list resets the current element whatever row is given; freeAllElements relies on
    // this when it passes row 0 after the last element is gone.
    if (gElementCount == 0) {
        currentElementIndex_ = -1;
        currentLabel_.clear();
        notify(&WorkspaceObserver::currentElementChanged);
        return;
    }
    // A row outside the display is ignored and the previous current element stays.
    if (row < 0 || row >= gDisplayData.rowCount) return;
    try {
        // Both a row missing from the vector and a row whose element index is not in the list end
        // in the message box below. The current index is assigned only after the element was
        // found.
        const int32_t index = gDisplayData.rows.at(static_cast<size_t>(row)).elementIndex;
        TElement* element = ElementAt(index);
        if (element == nullptr) throw std::out_of_range("row without element");
        currentElementIndex_ = index;
        currentLabel_ = CurrentElementLabel(*element);
        commandStates_ = currentElementCommandStates(*element, currentUserIsAdmin(*element));
        notify(&WorkspaceObserver::currentElementChanged);
    } catch (const std::exception&) {
        // Large enough: the fixed text, two numbers of up to 11 characters and the terminator take
        // 52 bytes.
        char text[64];
        std::snprintf(text, sizeof text, "Error in SetCurrentElement(%d,%d)", static_cast<int>(row),
                      static_cast<int>(caller));
        Ask(platform::MessageKind::Error, text, platform::buttons::OK);
    }
}

// A registered rule replaces the built-in test entirely; the two are not combined.
bool MainWorkspace::currentUserIsAdmin(const TElement& element) const {
    if (const auto rule = services().find<bool(const TElement&)>(service::kCurrentUserIsAdmin)) {
        return rule(element);
    }
    return CurrentUserIsAdmin(element);
}

void MainWorkspace::showElementNotes(TElement& element) {
    if (const auto notes = services().find<void(TElement&)>(service::kShowElementNotes)) {
        notes(element);
    }
}

void MainWorkspace::selectCell(int32_t row, int32_t column) {
    // Out-of-range cells are dropped silently, so callers may ask for row 0 of a grid that has no
    // rows.
    if (row < 0 || row >= grid().RowCount() || column < 0 || column >= grid().ColCount()) return;
    if (grid().canSelectCell(row, column)) grid().Select(row, column);
}

// ---------------------------------------------------------------------------------------------
// Opening

void MainWorkspace::openFiles(const std::vector<platform::NativePath>& names) {
    const bool hadElements = gElementCount > 0;
    // One refusal test covers all the names, before the first is opened. The question about
    // another active window is left out for start files and when no such test was supplied.
    const std::string refusal = openFilesRefusal(
        names, !openingStartFiles_ && otherWindowActive_ && otherWindowActive_(), firstShowOver_);
    if (!refusal.empty()) {
        Warn(refusal);
        return;
    }
    for (const auto& name : names) {
        switch (openKindOf(name.fileName())) {
        case TOpenKind::System:
            openSystemFile(name);
            break;
        case TOpenKind::Element:
            // Each element file is a list of one, marked as not coming from a system: it can enter
            // the recent files, and expandElements decides how it is expanded.
            openElementList({name}, true, 0, false);
            systemModified_ = true;
            break;
        case TOpenKind::Refused:
            Warn(refusedTypeMessage(name));
            break;
        case TOpenKind::Skipped:
            break;
        }
    }
    // Only the first elements send the cursor to the top. When elements were open before, it stays
    // on the row finishOpening chose.
    if (!hadElements && gElementCount > 0) {
        selectCell(0, 0);
        grid().Focus();
    }
}

void MainWorkspace::openElementList(const std::vector<platform::NativePath>& names, bool recompute,
                                    int32_t serverFileId, bool fromSystem) {
    // This becomes the row of the first new element, because elements are appended: with 12 rows
    // before, the new ones start at row 12. Without elements it is 0, whatever the grid counts.
    const int32_t rowsBefore = gElementCount > 0 ? grid().RowCount() : 0;
    const int32_t elementsBefore = gElementCount;
    const auto openCached = services().find(service::kOpenCachedServerElement);
    std::set<int32_t> warnedOpen; // elements already said to be open
    // Outside a batch the list starts with an empty record and puts the old one back at the end,
    // also when an exception leaves. Inside a batch it writes to the batch's record. The members
    // own and was are initialised before the constructor body clears stop, so they hold the
    // earlier state.
    struct OwnStop {
        MemoryStop& stop;
        const bool own = !stop.batch;
        const MemoryStop was = stop;
        explicit OwnStop(MemoryStop& s) : stop(s) {
            if (own) stop = {};
        }
        ~OwnStop() {
            if (own) stop = was;
        }
    } ownStop(memoryStop_);

    for (size_t at = 0; at < names.size(); ++at) {
        const platform::NativePath& name = names[at];
        const bool cached = fileExtension(name.fileName()) == ".K4C";
        if (cached && !openCached) {
            // Without the server client a cached element cannot be read: it stays closed.
            if (fromSystem) systemModified_ = true;
            continue;
        }
        int32_t result = 0;
        if (const int32_t open = openElementWithFileName(name); open >= 0) {
            // A list naming one element many times says so once, not once for each time.
            if (warnedOpen.insert(open).second) Warn(alreadyOpenMessage(name));
            result = kOpenAlreadyOpen;
        } else if (cached) {
            result = openCached(name, serverFileId);
        } else {
            // Running out of memory here is turned into the same result and error text that the
            // test below looks for, so both ways of failing end the list alike.
            try {
                result = OpenElementFile(name);
            } catch (const std::bad_alloc&) {
                result = kLoadFailed;
                setLastElementFileError(kElementMemoryMessage);
            }
        }
        if (result == kLoadFailed && !cached && lastElementFileError() == kElementMemoryMessage) {
            // Every further file would fail the same way, each with a box of its own: the
            // rest are not tried, and the user is told once. The element that did not fit is
            // gone again.
            memoryStop_.hit = true;
            // Counts the failed file too: with 5 names and a failure at index 2, 3 were not
            // opened.
            memoryStop_.notTried = names.size() - at;
            memoryStop_.stoppedAt = name;
            if (fromSystem) systemModified_ = true;
            break;
        }
        if (result != 0) {
            const std::string message =
                openResultMessage(result, name, cached ? std::string() : lastElementFileError());
            if (!message.empty()) Warn(message);
            // The open elements no longer match the list in the system file, so the system counts
            // as changed.
            if (fromSystem) systemModified_ = true;
            continue;
        }

        // A successful opening appends its element, so the new one is the last in the list.
        const int32_t index = gElementCount - 1;
        TElement* element = ElementAt(index);
        if (element == nullptr) continue;
        if (element->openMode == kOpenModeReadOnly) {
            ShowOptionalWarningOk(readOnlyWarning(element->name), gWarningFlags[0]);
        }
        // A converted file of the previous generation is the element file it was converted
        // to, which enters the list when it is first written (saving adds it); a cached server
        // element keeps the name it was opened by.
        const bool notWrittenYet = !cached && element->fileName != name &&
                                   !platform::fileSystem().exists(element->fileName);
        if (!fromSystem && !notWrittenYet && fileExtension(name.fileName()) != ".KSV4") {
            // Only noted for now, since the refresh may still drop the element for lack of memory;
            // addOpenedToRecentFiles decides later. Elements of a system are left out because the
            // system file itself is added.
            recentCandidates_.push_back(
                {element, element->fileName, cached ? name : element->fileName});
        }
        const int32_t expansion = expansionAfterOpen(fromSystem ? expandSystems : expandElements);
        // A negative value leaves the element as it was opened, 1 expands it and 0 collapses it.
        if (expansion >= 0) ExpandElement(*element, expansion == 1);
        // The question is asked only while the notes can be shown.
        if (element->notesViewed == 0 && services().has(service::kShowElementNotes) &&
            Ask(platform::MessageKind::Information, unreadNotesQuestion(element->name),
                platform::buttons::YesNo) == platform::idYes) {
            // Set before the notes open, so that currentElement() already answers with the element
            // they belong to. No notice is sent, as the element has no row yet.
            currentElementIndex_ = index;
            showElementNotes(*element);
        }
    }

    // Only elements appended by this call are checked: with 3 open before and 2 added, indexes 3
    // and 4. It has to come before the refresh, which takes in what the check changes.
    for (int32_t index = elementsBefore; index < gElementCount; ++index) {
        CheckOverdueItems(this, ElementAt(index));
    }
    if (held_.holding) {
        // Only the first held list records where the batch began. If 2 elements were open before
        // the batch, later lists would report 3 or 4, but the final step must cover everything
        // from index 2 on. A single list that needs recomputing is enough for the whole batch.
        if (!held_.pending) {
            held_.pending = true;
            held_.rowsBefore = rowsBefore;
            held_.elementsBefore = elementsBefore;
        }
        held_.recompute = held_.recompute || recompute;
        return;
    }
    finishOpening(rowsBefore, elementsBefore, recompute);
    // A list on its own says itself what did not fit; a batch says it once at its end.
    if (ownStop.own) warnNotOpened(names.size());
}

// Adds the files that were not tried to the elements dropped during the refresh. With 6 names, a
// stop at index 4 gives 2, and one dropped element makes it 3 of the 6.
void MainWorkspace::warnNotOpened(size_t named) {
    const size_t notOpened = memoryStop_.notTried + memoryStop_.dropped.size();
    if (notOpened == 0) return;
    // The earliest name that is not open: a dropped one came before the stop.
    const platform::NativePath& first =
        memoryStop_.dropped.empty() ? memoryStop_.stoppedAt : memoryStop_.dropped.front();
    const std::string message =
        notOpenedForMemoryMessage(notOpened, std::max(named, notOpened), first);
    // The rows are built in what memory is left (they let elements go when they do not fit);
    // the reserve makes room for drawing the window and the box.
    memoryReserve_.release();
    if (beforeMemoryWarning_) beforeMemoryWarning_();
    Warn(message);
    restoreMemoryReserve();
}

// The size is remembered apart from the memory itself, so that restoreMemoryReserve can take the
// same amount again after a release. Zero gives the reserve up and turns restoring off.
void MainWorkspace::keepMemoryReserve(size_t bytes) {
    memoryReserveBytes_ = bytes;
    if (bytes == 0) {
        memoryReserve_.release();
    } else {
        memoryReserve_.hold(bytes);
    }
}

bool MainWorkspace::restoreMemoryReserve() {
    if (memoryReserveBytes_ == 0) return false;
    return memoryReserve_.restore(memoryReserveBytes_, kMemoryReserveHeadroomBytes);
}

// Repeats the refresh and gives up the newest element after each memory failure until the rows
// fit. With 2 elements before and 5 now, a first failure removes index 4 and the refresh runs
// again with 4. Elements that were open earlier are not touched: once only those are left, the
// exception goes on to the caller.
void MainWorkspace::refreshDroppingNewElements(int32_t elementsBefore, bool recompute) {
    for (;;) {
        try {
            // The levels the overdue check raised are recomputed once: by the refresh's own
            // pass when it recomputes, here when it does not.
            if (!recompute) recomputeAllElements();
            refresh(recompute);
            return;
        } catch (const std::bad_alloc&) {
            if (gElementCount <= elementsBefore) throw;
        }
        std::unique_ptr<TElement> dropped;
        if (!removeElement(gElementCount - 1, dropped)) throw std::bad_alloc();
        if (currentElementIndex_ >= gElementCount) currentElementIndex_ = -1;
        // Removal runs from the end, so inserting at the front restores the opening order, and
        // front() is the earliest name, as warnNotOpened expects. The name is taken before the
        // element is closed.
        memoryStop_.dropped.insert(memoryStop_.dropped.begin(), dropped->fileName);
        CloseElement(dropped);
    }
}

void MainWorkspace::addOpenedToRecentFiles() {
    std::vector<RecentCandidate> candidates;
    // The list is emptied first, so each candidate is considered once, even when there is no
    // service to add it.
    candidates.swap(recentCandidates_);
    const auto addRecentFile = services().find(service::kAddRecentFile);
    if (!addRecentFile) return;
    for (const RecentCandidate& candidate : candidates) {
        for (int32_t index = 0; index < gElementCount; ++index) {
            const TElement* open = ElementAt(index);
            // The stored pointer is only compared and not followed, as its element may have been
            // closed. The file name is compared too, because a later element could have been given
            // the same address.
            if (open != candidate.element || open->fileName != candidate.fileName) continue;
            addRecentFile(candidate.name);
            break;
        }
    }
}

// Refreshes, settles the recent files, places the cursor and turns commands on. It runs once per
// list, or once for a whole held batch, with the row and element counts from before the opening.
void MainWorkspace::finishOpening(int32_t rowsBefore, int32_t elementsBefore, bool recompute) {
    try {
        refreshDroppingNewElements(elementsBefore, recompute);
    } catch (...) {
        // The noted candidates belong to this opening; left in place they would be offered again
        // by a later one.
        recentCandidates_.clear();
        throw;
    }
    addOpenedToRecentFiles();

    const int32_t column = grid().ColCount() >= 2 ? 1 : 0;
    // There is a row at this position only if something new is shown. If every new element was
    // dropped or filtered out, the cursor goes to the top.
    if (rowsBefore < grid().RowCount()) {
        selectCell(rowsBefore, column);
        setCurrentElement(rowsBefore, kCallerOpenList);
    } else {
        selectCell(0, column);
    }
    grid().SetTag(0);
    grid().Repaint();

    // These were the first elements, so the element at index 0 becomes current and the element
    // commands are turned on. System commands need at least two elements.
    if (gElementCount > 0 && elementsBefore == 0) {
        currentElementIndex_ = 0;
        setElementCommandsEnabled(true);
        setCurrentElement(0, kCallerOpenList);
    }
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

// Pending is cleared and the counts are copied before the work starts, so an opening made
// meanwhile can begin a record of its own and the same one is not finished twice.
void MainWorkspace::finishHeldOpenings() {
    if (!held_.pending) return;
    held_.pending = false;
    const HeldOpenings held = held_;
    held_.recompute = false;
    finishOpening(held.rowsBefore, held.elementsBefore, held.recompute);
}

// Opens the names one by one with a single refresh at the end. The step is called before each name
// with its position; when it returns false the batch stops there, and the elements opened so far
// stay and are shown.
void MainWorkspace::openEach(const std::vector<platform::NativePath>& names, const OpenStep& step) {
    if (names.empty()) return;
    // No names are passed, so this asks only whether opening is possible now; the names are
    // examined one at a time by openFiles.
    const std::string refusal = openFilesRefusal(
        {}, !openingStartFiles_ && otherWindowActive_ && otherWindowActive_(), firstShowOver_);
    if (!refusal.empty()) {
        Warn(refusal);
        return;
    }
    const bool hadElements = gElementCount > 0;
    {
        // Asked once for the whole batch: a progress window of the batch is active meanwhile.
        const StartFiles named(*this);
        // An exception leaving an opening ends the holding back too; the next refresh shows
        // what was opened.
        struct Hold {
            HeldOpenings& held;
            const bool was = held.holding;
            explicit Hold(HeldOpenings& h) : held(h) { held.holding = true; }
            ~Hold() {
                held.holding = was;
                if (!was) held.pending = false;
            }
        } hold(held_);
        struct Batch {
            MemoryStop& stop;
            const MemoryStop was = stop;
            explicit Batch(MemoryStop& s) : stop(s) {
                stop = {};
                stop.batch = true;
            }
            ~Batch() { stop = was; }
        } batch(memoryStop_);
        for (size_t i = 0; i < names.size(); ++i) {
            if (step && !step(i, names.size(), names[i])) break;
            openFiles({names[i]});
            if (memoryStop_.hit) {
                // Counted against the whole batch, not the one-name list it was opened in.
                memoryStop_.notTried = names.size() - i;
                memoryStop_.stoppedAt = names[i];
                break;
            }
        }
        // Only the outermost batch finishes; a nested one leaves its openings to the batch around
        // it. Holding is switched off first, so that an opening made while finishing is shown
        // directly.
        if (!hold.was) {
            held_.holding = false;
            finishHeldOpenings();
        }
        warnNotOpened(names.size());
    }
    // As the dispatcher does after its first elements, which it could not while the rows
    // waited for the batch's refresh.
    if (!hadElements && gElementCount > 0) {
        selectCell(0, 0);
        grid().Focus();
    }
}

void MainWorkspace::openSystemFile(const platform::NativePath& path) {
    // A system replaces the elements open so far, whose openings must be finished first; its
    // own elements open as one list.
    finishHeldOpenings();
    const bool wasHolding = held_.holding;
    // With holding off, the system's list is refreshed before openElementList returns, and
    // openSystemFileNow can choose a row from the finished grid. The batch resumes holding for the
    // names that follow.
    held_.holding = false;
    openSystemFileNow(path);
    held_.holding = wasHolding;
}

void MainWorkspace::openSystemFileNow(const platform::NativePath& path) {
    // If the user keeps an element with changes, the old list stays as it is and the system is not
    // opened.
    if (!closeAllElements() || gElementCount > 0) return;

    systemFileName_ = path;
    TSystemFileContents contents;
    bool readOnly = false;
    std::string reason;
    const TSystemOpenResult opened = loadSystemFile(path, contents, readOnly, reason);
    if (opened != TSystemOpenResult::Opened) {
        // The message converts the name once; converting it here as well would turn every
        // accented letter of it into '?'.
        Warn(opened == TSystemOpenResult::CannotOpen ? "Could not open " + platform::pathText(path)
                                                     : damagedSystemFileMessage(path, reason));
        systemFileName_ = {};
        systemModified_ = false;
        return;
    }
    systemReadOnly_ = readOnly;
    systemModified_ = false;
    notify(&WorkspaceObserver::systemChanged);
    if (contents.entryCount == 0) {
        Ask(platform::MessageKind::Information, kEmptySystemMessage, platform::buttons::OK);
    }
    const std::vector<platform::NativePath> paths = resolveSystemEntries(contents.entries, path);
    if (!paths.empty()) openElementList(paths, true, 0, true);

    // The entry count is used as a row number: with 3 entries and 12 rows the cursor goes to row
    // 3; with only 3 rows there is no such row and it goes to row 0.
    if (contents.entryCount < grid().RowCount()) {
        selectCell(contents.entryCount, grid().Col());
        setCurrentElement(contents.entryCount, kCallerSystem);
    } else {
        selectCell(0, grid().Col());
    }
    setSystemCommandsEnabled(true);
    if (const auto addRecentFile = services().find(service::kAddRecentFile)) {
        addRecentFile(path);
    }
}

void MainWorkspace::openChosenFiles(const std::vector<platform::NativePath>& names) {
    ResetOverduePrompts(false);
    // Sorting decides the order in the grid, since elements are appended as their names are
    // reached.
    openFiles(sortedFileNames(names));
    grid().Focus();
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

bool MainWorkspace::safeToClose(int32_t index) {
    if (const auto safe = services().find<bool(int32_t)>(service::kSafeToCloseElement)) {
        return safe(index);
    }
    // Until saving before closing is part of the program, an element with changes is closed
    // only when the user agrees to lose them.
    const TElement* element = ElementAt(index);
    // An index without an element has nothing to lose and does not stop the closing.
    if (element == nullptr || element->modified == 0) return true;
    return Ask(platform::MessageKind::Confirmation,
               "The element \"" + element->name +
                   "\" has changes that have not been saved.\r\rClose it and lose the changes?",
               platform::buttons::YesNo) == platform::idYes;
}

// True means that closing may go on. Without the service nothing is written: each element with
// changes is asked about, and the first refusal ends the round.
bool MainWorkspace::saveSystem() {
    if (const auto save = services().find<bool()>(service::kSaveSystem)) return save();
    for (int32_t index = 0; index < gElementCount; ++index) {
        if (!safeToClose(index)) return false;
    }
    return true;
}

// All questions are asked before the first element is freed, so a refusal leaves the whole list
// open.
bool MainWorkspace::closeAllElements() {
    if (systemFileName_.empty()) {
        for (int32_t index = 0; index < gElementCount; ++index) {
            if (!safeToClose(index)) return false;
        }
    } else if (!saveSystem()) {
        return false;
    }
    freeAllElements();
    return true;
}

TElement* MainWorkspace::addElement(std::unique_ptr<TElement>& element) {
    forgetCurrentLevels();
    return appendOpenElement(element);
}

// Hands the element's ownership to the caller through removed, which is null when nothing was
// taken out. The current levels are forgotten first, because they were found for a list that is
// about to change.
bool MainWorkspace::removeElement(int32_t index, std::unique_ptr<TElement>& removed) {
    forgetCurrentLevels();
    removed = removeOpenElement(index);
    return removed != nullptr;
}

// Takes the elements out of the list and empties the display while they are still alive, then
// saves server elements and closes everything. Nobody is asked here; closeAllElements has done
// that before.
void MainWorkspace::freeAllElements() {
    std::vector<std::unique_ptr<TElement>> closing;
    while (gElementCount > 0) {
        std::unique_ptr<TElement> removed;
        // Index 0 is removed each time, as the rest move up. Stopping when nothing was removed
        // keeps the loop from running without end.
        if (!removeElement(0, removed)) break;
        closing.push_back(std::move(removed));
    }
    systemFileName_ = {};
    systemModified_ = false;
    BuildDisplayRows(-1, false, gDisplayData);
    totalRows_ = 0;
    gGlobalLevelCounts = {};
    notify(&WorkspaceObserver::levelCountsChanged);
    SetGridRowCount(grid(), 0, gDisplayData.numDisplayColumns);
    notify(&WorkspaceObserver::rowsChanged);
    notify(&WorkspaceObserver::systemChanged);
    currentLabel_.clear();
    // Elements held on a server are kept in their local copy; the client then logs out once.
    const auto connected = services().find<bool()>(service::kServerConnected);
    const bool online = connected && connected();
    bool savedServerElement = false;
    for (auto& element : closing) {
        if (!element) continue;
        element->modified = 0;
        if (online && IsServerElement(*element)) {
            SaveElement(*element, false);
            savedServerElement = true;
        }
    }
    // One logout follows the last save, and comes before the elements are closed.
    if (savedServerElement) {
        if (const auto logout = services().find<void()>(service::kServerLogout)) logout();
    }
    for (auto& element : closing) {
        if (element) CloseElement(element);
    }
    setSystemCommandsEnabled(false);
    setElementCommandsEnabled(false);
    // With the list empty this sets the current element to none and tells the observers.
    setCurrentElement(0, kCallerFreeAll);
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWorkspace::closeAll() {
    if (!closeAllElements()) return;
    // Clears bits 0 and 1 and keeps the others: 0x0F becomes 0x0C.
    setWarningPanelFlags(static_cast<uint8_t>(warningPanelFlags_ & ~0x03u));
}

void MainWorkspace::newElement() {
    const auto create = services().find<bool()>(service::kCreateNewElement);
    // The service appends the element itself; a false answer ends the command with nothing changed
    // here.
    if (!create || !create()) return;
    const int32_t index = gElementCount - 1;
    TElement* element = ElementAt(index);
    if (element == nullptr) return;
    ExpandElement(*element, expandElements != 1);
    refresh(true);
    // A negative row means that the element has no row in the display; the cursor then goes to the
    // top.
    const int32_t first = elementFirstRow(gDisplayData, index);
    const int32_t row = first >= 0 ? first : 0;
    selectCell(row, grid().ColCount() >= 2 ? 1 : 0);
    setCurrentElement(row, kCallerNewElement);
    if (gElementCount == 1) setElementCommandsEnabled(true);
    if (Ask(platform::MessageKind::Information, kBaseliningQuestion, platform::buttons::YesNo) ==
        platform::idYes) {
        // The Baselining command, as the menu runs it: the window keeps its display still and
        // the timer waits while the hub is open, and the display follows what the hub changed.
        if (commands().find(command::kBaselining) != nullptr) {
            commands().trigger(command::kBaselining);
        } else if (const auto baselining =
                       services().find<void(int32_t)>(service::kShowBaselining)) {
            baselining(index);
        }
    }
    if (gElementCount > 1) {
        // From the second element on, the list is a system that can be saved, and the new element
        // is not in its file yet.
        setSystemCommandsEnabled(true);
        systemModified_ = true;
    }
}

void MainWorkspace::showFirstElement() {
    selectCell(0, 0);
    grid().Focus();
    setCurrentElement(0, kCallerFirstElement);
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

// Goes through openFiles, so the refusal test and the check for an element already open apply here
// too. If the file is not found, nothing happens.
void MainWorkspace::openDemoElement() {
    const std::string path = platform::findProgramFile(kDemoElementFileName);
    if (path.empty()) return;
    openFiles({platform::NativePath(path)});
}

// With 3, 10 and a path, the text says that 3 of the 10 files were not opened and names the first
// of them.
std::string notOpenedForMemoryMessage(size_t notOpened, size_t named,
                                      const platform::NativePath& first) {
    return "Not enough memory to open more elements: " + std::to_string(notOpened) + " of the " +
           std::to_string(named) + " files were not opened, starting with \"" +
           platform::pathText(first) +
           "\".\r\rClose elements you do not need, then open the others again.";
}

} // namespace korva
