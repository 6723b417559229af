#pragma once
// The part the two long-lived item editors share: stepping through the items of one group of
// an element (previous and next item, first item of the previous and next category, Continue)
// along the rows the main display shows under the primary filter, and the cycle every step
// and every close runs: validate the current item, save it (compare with the copy taken at
// load, which logs and queues the changes; send them to a connected server; filter again;
// stamp the item), then load the next one.
//
// Everything here is plain C++. What only an editor knows (its fields, its ratings, its
// rights, the focus, its message boxes, the filter dialog and the main window) comes through
// ItemEditorHost, which the process-risk editor and the product-risk and problem editor
// implement and the tests script.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

// The group an editor works on; the value is the group's index in the element.
enum class ItemEditorKind : int32_t { ProcessRisks = 0, ProductRisks = 1, Problems = 2 };

inline constexpr const char* kLastItemMessage = "You are currently on the last item in this list.";
// The caption of the editors' close button; the [X] and Escape notes name it.
inline constexpr const char* kItemEditorCloseCaption = "Close/E&xit";
// The modal result of a close by Escape (not Cancel).
inline constexpr int32_t kEscapeModalResult = 27;
// The optional-warning slot of the [X] note.
inline constexpr int32_t kXButtonWarningSlot = 14;
// What a failed save shows before the reason.
inline constexpr const char* kSaveFailedMessage =
    "The changes to this item could not be saved; they are kept in the open element.\r\r";

// One navigation row.
struct NavRow {
    uint16_t categoryIndex = 0;   // 1-based index into the group's categories
    uint16_t itemIndex = 0;       // 1-based index into the group's items
    uint16_t categoryOrdinal = 0; // 1 for the first category of the list, +1 at each change
    uint16_t itemOrdinal = 0;     // 1 for the first item of its category in the list
    uint16_t itemsInCategory = 0; // the item ordinal of its category's last row
};

// What the navigation panels show for the current row.
struct NavPanelState {
    bool previousCategory = false; // CatPrevBtn, lblAltPgUp
    bool nextCategory = false;     // CatNextBtn, lblAltPgDn
    bool previousItem = false;     // RiskPrevBtn, lblPgUp
    bool nextItem = false;         // RiskNextBtn, lblPgDn
    bool continueEnabled = false;  // btnNextRiskItem, lblF9: as nextItem
    std::string itemCounter;       // numTemplateLbl: "( 2 of 5 )"
    std::string categoryCounter;   // catNameLbl: "( 1 of 3 )"
};

// What the cycle asks of the editor that runs it.
class ItemEditorHost {
public:
    virtual ~ItemEditorHost() = default;
    // The person fields (and, in the product-risk editor, the next action) are valid. On
    // failure the editor has said why and put the focus into the failing field.
    virtual bool ValidateItemFields() = 0;
    // Stores the rating fields into the record before a save (the process-risk editor; the
    // product-risk editor applies them on every change and is not asked).
    virtual void ApplyRatings() = 0;
    // Loads the cycle's current item (currentItem()) into the fields: fetches a server
    // element's updates, locks the item, calls the current-item hook, calls takeItemCopy()
    // once the record is as loaded, shows the fields and applies the rights.
    virtual void LoadCurrentItem() = 0;
    virtual void ShowItemFields() = 0;
    virtual void ApplyEditRights() = 0;
    // After Continue: the first rating field of the editor, when it can take the focus.
    virtual void FocusFirstRatingField() = 0;
    // The classification combo is shown; a save then reports the element's level to the main
    // window (updateClassifiedStatus), as leaving the combo does.
    virtual bool ClassificationComboVisible() const = 0;
    virtual void ReportClassificationLevel() = 0;
    // The filter dialog on the primary filter: true when the user confirmed a new filter.
    virtual bool ShowFilterDialog() = 0;
    // The main window's RefreshDisplay.
    virtual void RefreshDisplay(bool recompute) = 0;
    // An information box with OK.
    virtual void ShowInformation(std::string_view text) = 0;
    // An error box telling that the item could not be saved.
    virtual void ShowSaveError(std::string_view text) = 0;
    // Enables or disables btnClose and lblF10.
    virtual void SetCloseEnabled(bool enabled) = 0;
    // Lets the pending window messages run.
    virtual void ProcessPendingEvents() = 0;
};

// ---- Keys ----

enum class EditorKey { PageUp, PageDown, F1, F9, F10, Escape, A, F, G, Other };

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

enum class EditorKeyAction {
    PassOn,  // the key goes on to the focused control
    Swallow, // the key is eaten and does nothing
    PreviousItem,
    NextItem,
    PreviousCategory,
    NextCategory,
    Continue,
    Close,  // F10: close with modal result OK
    Escape, // see ItemEditorCycle::escapePressed
    Filter,
    SelectAll, // in the focused edit, combo or numeric field
    KeyboardHelp,
    Help,
};

// What the editor form does with a key it previews. `comboDroppedDown`: the focused control is
// a combo whose list is open; `release`: the key goes up.
EditorKeyAction itemEditorKeyAction(EditorKey key, KeyModifiers modifiers, bool comboDroppedDown,
                                    bool release);

// ---- Escape inside combos ----
// A combo keeps its own small index in its tag (0 .. 7); while Escape has just closed its list
// the tag carries 128 more, so that the Escape key press that follows goes to the combo and
// does not close the window.

// Escape on a combo whose list is open: the tag + 128 (+ 256 for a drop-down-list combo, whose
// Escape reaches the form twice).
int32_t comboTagAfterListEscape(int32_t tag, bool dropDownList);
// An Escape key press on a combo: true when it goes to the combo (the tag was over 100 and
// loses 128) instead of asking to close the window.
bool escapeGoesToCombo(int32_t& tag);
// Leaving a combo takes off the 128s still on its tag.
int32_t comboTagAfterLeaving(int32_t tag);

// ---- The cycle ----

class ItemEditorCycle {
public:
    // A saved change applies the primary filter to `elements` again.
    ItemEditorCycle(ItemEditorHost& host, const OpenElements& elements);
    ~ItemEditorCycle();
    ItemEditorCycle(const ItemEditorCycle&) = delete;
    ItemEditorCycle& operator=(const ItemEditorCycle&) = delete;

    // Starts editing the item with that category index and number within its category:
    // builds the filtered list, finds the item (in the full list when it does not pass the
    // filter) and loads it. False when the group has no items or the item is not there.
    bool Start(TElement& element, ItemEditorKind kind, int32_t categoryIndex, int32_t itemNumber);

    // Builds the rows: the primary filter's rows of the group (repeats skipped), or every item
    // of the group; an empty filtered list gives the full one.
    void setNavIndexes(bool filtered);
    // The first row of the item with that category index and number within its category; when
    // the filtered list lacks it, the full list is built and searched; when that lacks it
    // too, the filtered list is built again and the result is -1.
    int32_t findRiskIndex(int32_t categoryIndex, int32_t itemNumber);

    // The moves: validate, save, change row, load. Each does nothing while saving or while
    // its button is disabled; true when another item was loaded.
    bool RiskPrevBtnClick();
    bool RiskNextBtnClick();
    bool CatPrevBtnClick();
    bool CatNextBtnClick();
    // Continue: the next item and the focus on its first rating field; on the last item the
    // message kLastItemMessage.
    bool btnNextRiskItemClick();
    // Runs a move, Continue or the filter command of the key table; false for other actions.
    bool runKeyAction(EditorKeyAction action);

    // Ctrl+F: the filter dialog; on OK the main window refreshes, the rows are built again
    // and the current item is found in them; the item is neither saved nor reloaded.
    void ActFilterExecute();

    // Saves the current item (before every move, before the answer form, on close). True when
    // it was saved; false after a failure, which was shown: the item then stays changed and
    // the element modified, and the caller stays on the item.
    bool SaveCurrentItem();
    // Loads the current row again (after the answer form).
    void reloadCurrentItem();

    // Whether the window may close: never while saving or while the close button is
    // disabled; the [X] button first shows its note (optional warning 14); then the item is
    // validated (a failure keeps the window open) and saved.
    bool FormCloseQuery(bool byXButton);
    // An Escape key press: true when the window is to close with kEscapeModalResult.
    // `focusedComboTag`: the tag of the focused combo, nullptr when no combo has the focus.
    bool escapePressed(int32_t* focusedComboTag);

    // Called by the editor for every edit; ignored while loading.
    void MarkChanged();
    // Takes the private copy of the current item that the save compares with.
    void takeItemCopy();

    NavPanelState navPanel() const;

    TElement* element() const { return element_; }
    ItemEditorKind kind() const { return kind_; }
    TRiskType* group() const;
    TItem* currentItem() const;
    TCategory* currentCategory() const;
    int32_t currentRow() const { return currentRow_; }
    int32_t currentItemIndex() const { return currentItemIndex_; }
    int32_t currentCategoryIndex() const { return currentCategoryIndex_; }
    const std::vector<NavRow>& rows() const { return rows_; }
    bool filteredList() const { return filteredList_; }
    bool changed() const { return changed_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool closeEnabled() const { return closeEnabled_; }

private:
    TItem* itemAt(int32_t itemIndex) const;
    void addNavRow(int32_t categoryIndex, int32_t itemIndex);
    void loadRow(int32_t row);
    bool prepareMove(bool enabled);
    void setCloseEnabled(bool enabled);
    void saveItem();

    ItemEditorHost& host_;
    OpenElements elements_;
    TElement* element_ = nullptr;
    ItemEditorKind kind_ = ItemEditorKind::ProcessRisks;
    std::vector<NavRow> rows_;
    bool filteredList_ = false;
    int32_t currentRow_ = -1;
    int32_t currentItemIndex_ = 0;
    int32_t currentCategoryIndex_ = 0;
    int32_t firstItemIndex_ = 0;
    int32_t firstCategoryIndex_ = 0;
    int32_t lastItemIndex_ = 0;
    int32_t lastCategoryIndex_ = 0;
    // The item to find again after a filter change: the caller's, then the last one loaded.
    int32_t findCategoryIndex_ = 0;
    int32_t findItemNumber_ = 0;
    std::unique_ptr<TTemplate> templateCopy_;
    std::unique_ptr<TProdRisk> riskCopy_;
    bool copyTaken_ = false;
    bool changed_ = false;
    bool loading_ = false;
    bool saving_ = false;
    bool closeEnabled_ = true;
};

} // namespace korva
