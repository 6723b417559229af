#pragma once
// The main window's display of the open elements and its open dispatcher: the refresh that
// brings every element up to date and rebuilds the grid's rows, the current element that
// follows the selected row, and the one way every kind of opening takes (the Open command,
// the command line, later starts, reopening the previous run), which reads system files itself
// and element files through the element model.
//
// Parts of the program that come later plug in through TMainDisplayHooks; an unset hook is a
// step that does not exist yet. Where a user would otherwise see nothing happen (New Element,
// the element notes, cached server elements), the display says the step is not available yet.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/CurrentElement.h"
#include "shell/GridControl.h"

class QAction;

namespace korva {

class Tmain;

struct TMainDisplayHooks {
    // While the server client is connected: sends every server element's pending transactions
    // and fetches its updates (showing the client's last error when fetching fails). True when
    // it ran, which makes the refresh recompute.
    std::function<bool()> serverExchange;
    // The offline folder and the opening of a cached server element (".k4c"): the result code
    // of the opening.
    std::function<int32_t(const std::string& name, int32_t serverFileId)> openCachedServerElement;
    // Adds a file to the recent-files list.
    std::function<void(const std::string& name)> addRecentFile;
    // The element commands after the first element arrived, and the system commands (Close All,
    // Save As System) on or off.
    std::function<void()> updateElementCommands;
    std::function<void()> disableElementCommands;
    std::function<void(bool enabled)> setSystemCommandsEnabled;
    // The current element's command states, for the menu items that show them.
    std::function<void(const TElementCommandStates& states)> applyElementCommandStates;
    // May the element at this index be closed now (it may offer to save)?
    std::function<bool(int32_t index)> safeToCloseElement;
    // Offers saving the open elements and the system file; false: cancelled.
    std::function<bool()> saveSystem;
    // The View/Edit Element Notes and Baselining commands on the current element.
    std::function<void()> viewElementNotes;
    std::function<void()> baselining;
};

class TMainDisplay : public QObject {
    Q_OBJECT
public:
    // Without a grid of its own the display drives the grid installed in the window's grid
    // area, or, while the area holds no grid, keeps the grid's state in a plain grid control
    // that repaints the area.
    explicit TMainDisplay(Tmain& window, TGridControl* grid = nullptr);
    ~TMainDisplay() override;

    TMainDisplayHooks& hooks() { return hooks_; }
    TGridControl& grid();
    void setGrid(TGridControl* grid);

    // The start state (once, when the settings are loaded): no current element, empty labels,
    // no warnings, the filters in their start state, an empty grid.
    void InitDisplayState();

    // The refresh every command ends with: server exchange while connected, recomputation with
    // the main and highlight filters and the roll-up (with `recompute`), the rows, the
    // classification banners, the category display counts, the grid's size and row heights,
    // and an Up-arrow nudge when the current cell cannot be selected.
    void RefreshDisplay(bool recompute);

    // Makes the element of grid row `row` current; `caller` names the calling place in the
    // failure message.
    void SetCurrentElement(int32_t row, int32_t caller);
    const TElementCommandStates& commandStates() const { return commandStates_; }
    // The current-element label's text (with "&" doubled), as menu captions use it.
    const std::string& currentElementLabel() const { return currentLabel_; }

    // The open dispatcher, and what it builds on.
    void OpenFiles(const std::vector<std::string>& names);
    void OpenElementList(const std::vector<std::string>& names, bool recompute,
                         int32_t serverFileId, bool fromSystem);
    void OpenSystemFile(const std::string& path);
    bool closeAllElements();
    void FreeAllElements();

    // The commands: Open Element/System, Close All, New Element.
    void OpenSystemBTNClick();
    void CloseMNUClick();
    void btnNewElementClick();

    // After the first show with elements open: row 0, column 0, focus, current element.
    void ShowFirstElement();
    // Opens the demonstration element beside the program, when there is one.
    void OpenDemoElement();

    // Sum of the open elements' row counts after the last refresh.
    int32_t totalRows() const { return totalRows_; }

    QAction* newElementAction() const { return mnuNewElement_; }
    QAction* openAction() const { return OpenSystemMNU_; }
    QAction* closeAllAction() const { return CloseMNU_; }

    // Whether a window of the program other than the main window is active (then the
    // dispatcher refuses to open files). Tests replace it.
    std::function<bool()> otherWindowActive;

private:
    void buildCommands();
    void selectCell(int32_t row, int32_t column);
    void setSystemCommandsEnabled(bool enabled);
    bool safeToClose(int32_t index);
    bool saveSystem();

    Tmain& window_;
    TMainDisplayHooks hooks_;
    std::unique_ptr<TGridControl> ownGrid_;
    TGridControl* grid_ = nullptr; // given by the creator, else the window's
    TElementCommandStates commandStates_;
    std::string currentLabel_;
    int32_t totalRows_ = 0;
    QAction* mnuNewElement_ = nullptr;
    QAction* OpenSystemMNU_ = nullptr;
    QAction* CloseMNU_ = nullptr;
};

// The file name of the demonstration element beside the program.
inline constexpr const char* kDemoElementFileName = "Northgate Tramway (demo).K4e";

// Creates the display of the main window (owned by the window) and installs it in the
// window's hooks: the open dispatcher, the Open command, the overdue prompts, the first
// element after the first show, the demo element at a start with nothing else to open, and the
// refresh and current-element operations.
TMainDisplay* InstallMainDisplay(Tmain& window);

} // namespace korva
