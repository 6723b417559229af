#pragma once
// The program's workspace: the state the main window, its grid and the later forms share, and
// the operations that change it. The list of open elements (gElements) and the row model
// (gDisplayData) stay the program-wide globals their modules own; the workspace is the one
// place that opens, closes, refreshes and selects over them, and it tells its observers what
// changed. It holds the current element, the system file, the warnings, the element command
// states, and the registries of commands and services the parts of the program fill at
// start-up.
//
// No Qt here: the windows observe the workspace and call it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryReserve.h"
#include "platform/NativePath.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "shell/CurrentElement.h"

namespace korva {

struct TElement;
class TGridControl;

// What a window hears from the workspace. Every notice comes after the state changed.
class WorkspaceObserver {
public:
    virtual ~WorkspaceObserver() = default;
    // The rows of gDisplayData were rebuilt (its banner text with them).
    virtual void rowsChanged() {}
    // The current element, its label or its command states changed.
    virtual void currentElementChanged() {}
    // The warning flags changed.
    virtual void warningsChanged() {}
    // The level counts of the global summary changed.
    virtual void levelCountsChanged() {}
    // A system file was opened or closed.
    virtual void systemChanged() {}
    // A command was registered or changed, or a rule's inputs changed.
    virtual void commandsChanged() {}
    // The status note changed (statusNote()).
    virtual void statusNoteChanged() {}
};

// The calling places of setCurrentElement, named in its failure message: one code each, so the
// message tells where it came from.
inline constexpr int32_t kCallerOpenList = 1;
inline constexpr int32_t kCallerFirstElement = 2;
inline constexpr int32_t kCallerSystem = 3;
inline constexpr int32_t kCallerNewElement = 4;
inline constexpr int32_t kCallerFreeAll = 5;
inline constexpr int32_t kCallerGrid = 6; // the grid, and the commands that keep its row

// The file name of the demonstration element beside the program.
inline constexpr const char* kDemoElementFileName = "Northgate Tramway (demo).K4e";

// The address space the program keeps back for the moment memory runs out (see
// platform/MemoryReserve.h), and the room that must stay free beside it before it is taken
// again.
inline constexpr size_t kMemoryReserveBytes = size_t{128} << 20;
inline constexpr size_t kMemoryReserveHeadroomBytes = size_t{32} << 20;

class MainWorkspace final : public Workspace {
public:
    MainWorkspace();
    ~MainWorkspace() override;

    // ---- Memory ----
    // Keeps `bytes` of address space back from now on (0: none, as in most tests). Opening
    // gives it back when memory runs out, so that the rows, the window and the box that says
    // so can be drawn; it is taken again afterwards while memory allows.
    void keepMemoryReserve(size_t bytes);
    platform::MemoryReserve& memoryReserve() { return memoryReserve_; }
    // Takes the reserve again after it was given back, when enough memory is free beside it;
    // false while it is not held.
    bool restoreMemoryReserve();
    // Runs right before the box that says which files did not fit in memory: the windows
    // make themselves drawn (and a progress window goes) while the reserve's room is free.
    void setBeforeMemoryWarning(std::function<void()> prepare) {
        beforeMemoryWarning_ = std::move(prepare);
    }
    const std::function<void()>& beforeMemoryWarning() const { return beforeMemoryWarning_; }

    void addObserver(WorkspaceObserver* observer);
    void removeObserver(WorkspaceObserver* observer);

    // The grid the display drives; without one, a plain grid control over gDisplayData.
    TGridControl& grid();
    void setGrid(TGridControl* grid);

    // ---- State ----
    bool hasElements() const override;
    OpenElements openElements() const override;
    int32_t currentElementIndex() const override { return currentElementIndex_; }
    // The current element, nullptr when there is none.
    TElement* currentElement() const override;
    // Reads the current element's label and command states again (after it changed).
    void updateCurrentElement();
    void setCurrentElementIndex(int32_t index) override;
    // The current-element label's text, with "&" doubled as menu captions want it.
    const std::string& currentElementLabel() const { return currentLabel_; }
    const TElementCommandStates& commandStates() const override { return commandStates_; }
    bool displayShowsClassified() const override;
    // The element commands wait for the first element; the system commands (Close All, Save
    // As System) for a second element or a system file.
    bool elementCommandsEnabled() const override { return elementCommandsEnabled_; }
    bool systemCommandsEnabled() const { return systemCommandsEnabled_; }

    const platform::NativePath& systemFileName() const { return systemFileName_; }
    bool systemModified() const { return systemModified_; }
    void setSystemModified(bool modified) { systemModified_ = modified; }
    bool systemReadOnly() const { return systemReadOnly_; }
    // Names the system file (empty: no system) and tells the observers.
    void setSystemFile(const platform::NativePath& path, bool modified, bool readOnly);
    // Close All and Save As System follow (a system was saved or opened, a second element).
    void enableSystemCommands(bool enabled) { setSystemCommandsEnabled(enabled); }
    // The element commands follow (the first element opened, the last one closed).
    void enableElementCommands(bool enabled) { setElementCommandsEnabled(enabled); }

    // CurrentUserIsAdmin of `element`: the service of the set-up part when there is one.
    bool currentUserIsAdmin(const TElement& element) const;

    uint8_t warningPanelFlags() const { return warningPanelFlags_; }
    void setWarningPanelFlags(uint8_t flags);

    // A line the status panel shows until it is cleared (an autosave that could not write, in
    // code-page text); empty for none. A warning is drawn in the warning colour, a plain note
    // (where a report's file went) in the line's own.
    const std::string& statusNote() const { return statusNote_; }
    bool statusNoteIsWarning() const { return statusNoteIsWarning_; }
    void setStatusNote(std::string note, bool warning = true);

    // Sum of the open elements' row counts after the last refresh.
    int32_t totalRows() const { return totalRows_; }

    // Files are opened only from the main display: after the first show, while another window
    // of the program is active, the dispatcher refuses. The windows tell which is the case.
    void setFirstShowOver(bool over) { firstShowOver_ = over; }
    bool firstShowOver() const { return firstShowOver_; }
    void setOtherWindowActive(std::function<bool()> active) {
        otherWindowActive_ = std::move(active);
    }
    // While one lives, the files opened are those named when the program started: they open
    // whatever window the program itself has put up meanwhile (the tips, a login).
    class StartFiles {
    public:
        explicit StartFiles(MainWorkspace& workspace)
            : workspace_(workspace), before_(workspace.openingStartFiles_) {
            workspace_.openingStartFiles_ = true;
        }
        ~StartFiles() { workspace_.openingStartFiles_ = before_; }
        StartFiles(const StartFiles&) = delete;
        StartFiles& operator=(const StartFiles&) = delete;

    private:
        MainWorkspace& workspace_;
        bool before_;
    };

    // ---- Operations ----
    // The start state: no current element, no warnings, the filters in their start state, an
    // empty grid.
    void initDisplayState();
    // The refresh every command ends with: the server exchange while connected, with
    // `recompute` one pass that recomputes the levels, applies the main and highlight filters
    // and rolls the levels up, then the rows, the category counts, the grid's size and row
    // heights, and an Up-arrow nudge when the current cell can no longer be selected.
    // A refresh without recomputation may follow a change the next recomputation has to see
    // (persons edited, an extract made): the next filter change then recomputes everything.
    void refresh(bool recompute) override;
    // The refresh after a filter change (refreshDisplayAfterFilterChange), with the server
    // exchange first; an exchange that brought changes makes it a refresh with recomputation.
    void refreshAfterFilterChange(uint8_t filterKind) override;
    // The refresh after rows were expanded or collapsed, which changes nothing a recomputation
    // reads: refresh(false) that leaves the levels current.
    void refreshExpansion();
    // Recomputes every item's level with its repairs and takes the warnings.
    void recomputeAllElements();
    // Makes the element of grid row `row` current; `caller` names the calling place in the
    // failure message.
    void setCurrentElement(int32_t row, int32_t caller);
    // Selects a cell of the grid when the grid lets it be selected.
    void selectCell(int32_t row, int32_t column);

    // The open dispatcher and what it builds on. Names are native paths.
    void openFiles(const std::vector<platform::NativePath>& names) override;
    // Hears of each name of openEach before it is opened (0-based index, number of names);
    // false stops the names not opened yet.
    using OpenStep =
        std::function<bool(size_t index, size_t count, const platform::NativePath& name)>;
    // Opens each name as a choice of its own through the open dispatcher (openFiles), in order, as
    // the command line and the hand-overs of later starts ask, but refreshes the display once after
    // the last name instead of once after each: the refresh walks every open element, so one per
    // file would make opening many files take time that grows with the square of their number. The
    // elements opened are selected and made current as one list of them would be. Refused as a
    // whole, with the dispatcher's message, while another window of the program is active after the
    // first show.
    void openEach(const std::vector<platform::NativePath>& names, const OpenStep& step = {});
    void openElementList(const std::vector<platform::NativePath>& names, bool recompute,
                         int32_t serverFileId, bool fromSystem) override;
    TElement* addElement(std::unique_ptr<TElement>& element) override;
    bool removeElement(int32_t index, std::unique_ptr<TElement>& removed) override;
    void openSystemFile(const platform::NativePath& path);
    // The Open command's choice: the overdue prompts ask afresh, the names open in alphabetical
    // order, and the grid takes the focus.
    void openChosenFiles(const std::vector<platform::NativePath>& names);
    // Closes every element (offering to save first); false when the user cancelled.
    bool closeAllElements();
    void freeAllElements();

    // The commands Close All and New Element.
    void closeAll();
    void newElement();
    // After the first show with elements open: row 0, column 0, focus, current element.
    void showFirstElement();
    // Opens the demonstration element beside the program, when there is one.
    void openDemoElement();

private:
    template <class Notice> void notify(Notice notice);
    // Runs the server exchange while connected; true when it brought changes.
    bool serverExchanged();
    // The refresh's steps after the display model: the observers told, the grid resized.
    void showRefreshedRows(bool recomputed);
    // What the grid's cursor stands on: the element and the cell's item in its column.
    struct CursorItem {
        int32_t elementIndex = -1;
        int32_t column = -1;
        uint8_t kind = 0; // the cell's kind, group and item as the display gives them
        uint8_t group = 0;
        int32_t value = -1;
    };
    CursorItem cursorItem();
    // Puts the cursor back on that item when a refresh moved it to another row.
    void keepCursorOn(const CursorItem& item);
    void registerOwnCommandsAndServices();
    void setSystemCommandsEnabled(bool enabled);
    void setElementCommandsEnabled(bool enabled);
    bool safeToClose(int32_t index);
    // The steps of openElementList after its files are opened: recomputation and refresh, the
    // selection of the first new row and the element commands.
    void finishOpening(int32_t rowsBefore, int32_t elementsBefore, bool recompute);
    // Recomputes and refreshes after openings. When the rows of every element do not fit in
    // memory, the newest elements (those above `elementsBefore`) are closed again, one at a
    // time, until they do; their files stay as they were and they count as not opened.
    void refreshDroppingNewElements(int32_t elementsBefore, bool recompute);
    // Says once how many of `named` files were not opened for want of memory.
    void warnNotOpened(size_t named);
    // Finishes the openings openEach has held back so far (before a system file replaces them).
    void finishHeldOpenings();
    void openSystemFileNow(const platform::NativePath& path);
    bool saveSystem();
    void showElementNotes(TElement& element);

    std::vector<WorkspaceObserver*> observers_;
    std::unique_ptr<TGridControl> ownGrid_;
    TGridControl* grid_ = nullptr;
    bool serverConnected_ = false; // the element-server client's state, as last told
    std::function<bool()> otherWindowActive_;

    int32_t currentElementIndex_ = -1;
    std::string currentLabel_;
    TElementCommandStates commandStates_;
    bool elementCommandsEnabled_ = false;
    bool systemCommandsEnabled_ = false;
    platform::NativePath systemFileName_;
    bool systemModified_ = false;
    bool systemReadOnly_ = false;
    uint8_t warningPanelFlags_ = 0;
    std::string statusNote_;
    bool statusNoteIsWarning_ = true;
    int32_t totalRows_ = 0;
    bool firstShowOver_ = false;
    bool openingStartFiles_ = false;
    // While openEach runs, openElementList leaves its closing steps to the end of the batch,
    // remembering the state before the first of the held-back openings.
    struct HeldOpenings {
        bool holding = false;
        bool pending = false;
        bool recompute = false;
        int32_t rowsBefore = 0;
        int32_t elementsBefore = 0;
    };
    HeldOpenings held_;
    // The files opened since the last refresh after openings, for the recent-file list: each
    // enters it once the refresh has kept its element open (an element whose rows did not fit
    // is closed again and counts as not opened).
    struct RecentCandidate {
        const TElement* element = nullptr;
        platform::NativePath fileName; // the element's, to know it again
        platform::NativePath name;     // the name the list takes
    };
    std::vector<RecentCandidate> recentCandidates_;
    // Adds the candidates whose elements are still open to the recent-file list, in order.
    void addOpenedToRecentFiles();
    // Memory that ran out while opening: the rest of the names are not tried. In a batch
    // (openEach) the batch says so once at its end; a list alone says so itself.
    struct MemoryStop {
        bool batch = false;
        bool hit = false;
        size_t notTried = 0;            // names after the stop, the one that failed included
        platform::NativePath stoppedAt; // the file that did not fit
        // Files opened and closed again because their rows did not fit, in the order named.
        std::vector<platform::NativePath> dropped;
    };
    MemoryStop memoryStop_;
    platform::MemoryReserve memoryReserve_;
    size_t memoryReserveBytes_ = 0;
    std::function<void()> beforeMemoryWarning_;
};

// The one message of a batch of openings that memory ran out in: how many of the names were
// not opened and the first of them.
std::string notOpenedForMemoryMessage(size_t notOpened, size_t named,
                                      const platform::NativePath& first);

} // namespace korva
