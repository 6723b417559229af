/*
 * Steps an item editor along a navigation list built from a group's filter rows, and saves the
 * current item before each move. A list position leads by 1-based index to the item and category
 * records, which are looked up anew on each use. Loading a row takes a copy of the item, and
 * saving compares the live record with that copy, so a load has to come before a save. Two flags
 * guard this: loading keeps field updates from counting as edits, and saving blocks a second save,
 * move or close. The key and combo functions are stateless.
 */
#include "assessment/ItemEditorCycle.h"

#include <algorithm>
#include <exception>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "model/DeepCopy.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "sync/Compare.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

constexpr int32_t kItemLockSlot = 2;
constexpr int32_t kNextActionLockSlot = 3;
constexpr int32_t kComboEscapeMark = 128;
// Lies between a combo's own indexes (0 to 7) and the smallest marked tag, 128, so one comparison
// tells whether a mark is still on the tag.
constexpr int32_t kComboEscapeThreshold = 100;

std::string counterText(int32_t ordinal, int32_t total) {
    return "( " + std::to_string(ordinal) + " of " + std::to_string(total) + " )";
}

bool NoModifier(KeyModifiers m) {
    return !m.shift && !m.ctrl && !m.alt;
}

bool ctrlOnly(KeyModifiers m) {
    return m.ctrl && !m.shift && !m.alt;
}

// Clears a flag for the length of a scope, whatever way the scope is left.
class FlagScope {
public:
    // The destructor writes false and does not restore the former value, so two scopes on the same
    // flag must not nest: the inner one would end the outer one's protection.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// ---- Keys ----

EditorKeyAction itemEditorKeyAction(EditorKey key, KeyModifiers modifiers, bool comboDroppedDown,
                                    bool release) {
    if (key == EditorKey::PageUp || key == EditorKey::PageDown) {
        // An open combo list pages through its own entries.
        if (comboDroppedDown) return EditorKeyAction::PassOn;
        // The press never reached the focused control, so the release is kept from it as well.
        if (release) return EditorKeyAction::Swallow;
        const bool up = key == EditorKey::PageUp;
        const bool plainOrOne = NoModifier(modifiers) ||
                                (modifiers.shift && !modifiers.ctrl && !modifiers.alt) ||
                                ctrlOnly(modifiers);
        // Shift or Ctrl alone makes no difference here: Ctrl+PageDown moves to the next item just
        // as PageDown does. Alt alone moves by category, and a mix such as Ctrl+Alt is swallowed.
        if (plainOrOne) return up ? EditorKeyAction::PreviousItem : EditorKeyAction::NextItem;
        if (modifiers.alt && !modifiers.shift && !modifiers.ctrl)
            return up ? EditorKeyAction::PreviousCategory : EditorKeyAction::NextCategory;
        return EditorKeyAction::Swallow;
    }
    if (release) return EditorKeyAction::PassOn;
    switch (key) {
    case EditorKey::F9:
        return NoModifier(modifiers) ? EditorKeyAction::Continue : EditorKeyAction::PassOn;
    case EditorKey::F10:
        return NoModifier(modifiers) ? EditorKeyAction::Close : EditorKeyAction::PassOn;
    case EditorKey::Escape:
        return EditorKeyAction::Escape;
    case EditorKey::F:
        return ctrlOnly(modifiers) ? EditorKeyAction::Filter : EditorKeyAction::PassOn;
    case EditorKey::A:
        return ctrlOnly(modifiers) ? EditorKeyAction::SelectAll : EditorKeyAction::PassOn;
    case EditorKey::G: // the Go-to command has nothing to go to here
        return ctrlOnly(modifiers) ? EditorKeyAction::Swallow : EditorKeyAction::PassOn;
    case EditorKey::F1:
        if (ctrlOnly(modifiers)) return EditorKeyAction::KeyboardHelp;
        return NoModifier(modifiers) ? EditorKeyAction::Help : EditorKeyAction::PassOn;
    default:
        return EditorKeyAction::PassOn;
    }
}

// ---- Escape inside combos ----

int32_t comboTagAfterListEscape(int32_t tag, bool dropDownList) {
    // With index 3, an ordinary combo goes to 131 and a drop-down list to 259, enough for one or
    // two Escapes in escapeGoesToCombo.
    return tag + (dropDownList ? 2 : 1) * kComboEscapeMark;
}

// Uses up one mark per Escape: 259 becomes 131, then 3, and the next call returns false with the
// tag untouched.
bool escapeGoesToCombo(int32_t& tag) {
    if (tag <= kComboEscapeThreshold) return false;
    tag -= kComboEscapeMark;
    return true;
}

int32_t comboTagAfterLeaving(int32_t tag) {
    while (tag > kComboEscapeMark) tag -= kComboEscapeMark;
    return tag;
}

// ---- The cycle ----

ItemEditorCycle::ItemEditorCycle(ItemEditorHost& host, const OpenElements& elements)
    : host_(host), elements_(elements), templateCopy_(std::make_unique<TTemplate>()),
      riskCopy_(std::make_unique<TProdRisk>()) {}

ItemEditorCycle::~ItemEditorCycle() = default;

// The kind's number is the index into riskTypes, so the enum values must keep the order of the
// element's groups. Null until Start has set an element.
TRiskType* ItemEditorCycle::group() const {
    const auto index = static_cast<int32_t>(kind_);
    if (!element_ || index < 0 || index >= kGroupCount) return nullptr;
    return &element_->riskTypes[static_cast<size_t>(index)];
}

TItem* ItemEditorCycle::itemAt(int32_t itemIndex) const {
    const TRiskType* g = group();
    if (!g || itemIndex < 1 || itemIndex > g->itemCount) return nullptr;
    return g->items.Get(itemIndex - 1);
}

// Resolved through the index on every call and not kept as a pointer, because an exchange with the
// server can replace the element's records.
TItem* ItemEditorCycle::currentItem() const {
    return currentRow_ < 0 ? nullptr : itemAt(currentItemIndex_);
}

TCategory* ItemEditorCycle::currentCategory() const {
    const TRiskType* g = group();
    if (!g || currentRow_ < 0 || currentCategoryIndex_ < 1 ||
        currentCategoryIndex_ > g->categoryCount)
        return nullptr;
    return g->categories.Get(currentCategoryIndex_ - 1);
}

bool ItemEditorCycle::Start(TElement& element, ItemEditorKind kind, int32_t categoryIndex,
                            int32_t itemNumber) {
    // Everything left from a former item is reset before the checks, so after a false return
    // currentItem() is null, although element() and kind() already name the new target.
    element_ = &element;
    kind_ = kind;
    changed_ = false;
    loading_ = false;
    saving_ = false;
    closeEnabled_ = true;
    copyTaken_ = false;
    currentRow_ = -1;
    currentItemIndex_ = 0;
    currentCategoryIndex_ = 0;
    rows_.clear();
    if (!group() || group()->itemCount == 0) return false;
    findCategoryIndex_ = categoryIndex;
    findItemNumber_ = itemNumber;
    setNavIndexes(true);
    const int32_t row = findRiskIndex(categoryIndex, itemNumber);
    if (row < 0) return false;
    loadRow(row);
    return true;
}

void ItemEditorCycle::addNavRow(int32_t categoryIndex, int32_t itemIndex) {
    const TRiskType* g = group();
    const TItem* item = itemAt(itemIndex);
    // Rows of a damaged group that name no record are left out.
    if (!item || categoryIndex < 1 || categoryIndex > g->categoryCount) return;
    NavRow row;
    row.categoryIndex = static_cast<uint16_t>(categoryIndex);
    row.itemIndex = static_cast<uint16_t>(itemIndex);
    // Relies on rows arriving category by category. Categories 2, 2, 5 get the category ordinals
    // 1, 1, 2 and the item ordinals 1, 2, 1.
    if (rows_.empty() || rows_.back().categoryIndex != row.categoryIndex) {
        row.categoryOrdinal =
            static_cast<uint16_t>(rows_.empty() ? 1 : rows_.back().categoryOrdinal + 1);
        row.itemOrdinal = 1;
    } else {
        // Repeats are skipped before a row is appended, so each row of a category is the
        // next item of it (counted even where a damaged group repeats an item's number).
        row.categoryOrdinal = rows_.back().categoryOrdinal;
        row.itemOrdinal = static_cast<uint16_t>(rows_.back().itemOrdinal + 1);
    }
    rows_.push_back(row);
}

// Renumbers the list without touching currentRow_, so a caller that holds a row must find it again
// afterwards. filteredList_ ends true only when filter rows were really used, not merely asked
// for.
void ItemEditorCycle::setNavIndexes(bool filtered) {
    rows_.clear();
    filteredList_ = false;
    const TRiskType* g = group();
    if (!g) return;
    if (filtered) {
        // A negative row count becomes 0, and a count beyond either table is cut to the shorter
        // one, so that r stays within both.
        const size_t count = std::min({static_cast<size_t>(std::max(g->filterRowCount, 0)),
                                       g->filterRowCategories.size(), g->filterRowItems.size()});
        int32_t lastCategory = -1;
        int32_t lastItem = -1;
        for (size_t r = 0; r < count; ++r) {
            const int32_t category = g->filterRowCategories[r];
            const int32_t item = g->filterRowItems[r];
            // An item's question rows follow its own row: one navigation row serves them all.
            if (category == lastCategory && item == lastItem) continue;
            lastCategory = category;
            lastItem = item;
            addNavRow(category, item);
        }
        filteredList_ = !rows_.empty();
    }
    if (rows_.empty()) {
        // Items are stored category after category, so their indexes run on across them.
        int32_t itemIndex = 0;
        for (int32_t c = 1; c <= g->categoryCount && itemIndex < g->itemCount; ++c) {
            const TCategory* category = g->categories.Get(c - 1);
            if (!category) continue;
            // The index advances even when addNavRow leaves the row out, so later items keep their
            // own indexes. After a first category of 2 items, the second starts at item 3.
            for (int32_t k = 0; k < category->itemCount && itemIndex < g->itemCount; ++k)
                addNavRow(c, ++itemIndex);
        }
    }
    uint16_t itemsInCategory = 0;
    // Walks backwards because the last row of a category carries its highest ordinal: item
    // ordinals 1, 2, 3, 1, 2 give the totals 3, 3, 3, 2, 2.
    for (size_t r = rows_.size(); r-- > 0;) {
        if (r + 1 == rows_.size() || rows_[r + 1].categoryIndex != rows_[r].categoryIndex)
            itemsInCategory = rows_[r].itemOrdinal;
        rows_[r].itemsInCategory = itemsInCategory;
    }
    if (rows_.empty()) {
        firstItemIndex_ = firstCategoryIndex_ = lastItemIndex_ = lastCategoryIndex_ = 0;
        return;
    }
    firstItemIndex_ = rows_.front().itemIndex;
    firstCategoryIndex_ = rows_.front().categoryIndex;
    lastItemIndex_ = rows_.back().itemIndex;
    lastCategoryIndex_ = rows_.back().categoryIndex;
}

// When the item is found only in the full list, that list stays in rows_, and earlier row numbers
// lose their meaning. The number is compared with idnum, not with the row's ordinal, which counts
// listed rows only.
int32_t ItemEditorCycle::findRiskIndex(int32_t categoryIndex, int32_t itemNumber) {
    auto search = [&]() -> int32_t {
        for (size_t r = 0; r < rows_.size(); ++r) {
            const TItem* item = itemAt(rows_[r].itemIndex);
            if (rows_[r].categoryIndex == categoryIndex && item && item->idnum == itemNumber)
                return static_cast<int32_t>(r);
        }
        return -1;
    };
    int32_t row = search();
    if (row >= 0 || !filteredList_) return row;
    setNavIndexes(false);
    row = search();
    if (row >= 0) return row;
    setNavIndexes(true);
    return -1;
}

// The row must be a valid position in rows_, as it is used unchecked. Unsaved edits are not looked
// at here, which is why the moves save first.
void ItemEditorCycle::loadRow(int32_t row) {
    currentRow_ = row;
    currentCategoryIndex_ = rows_[static_cast<size_t>(row)].categoryIndex;
    currentItemIndex_ = rows_[static_cast<size_t>(row)].itemIndex;
    // Remembers the item by its number, since its row may differ once ActFilterExecute has rebuilt
    // the list.
    if (const TItem* item = currentItem()) {
        findCategoryIndex_ = currentCategoryIndex_;
        findItemNumber_ = item->idnum;
    }
    // Reset before the host runs, because the host's own takeItemCopy() call sets it and the test
    // after the load depends on that.
    copyTaken_ = false;
    {
        const FlagScope loading(loading_);
        host_.LoadCurrentItem();
        // An editor that did not take the copy itself compares with the item as loaded.
        if (!copyTaken_) takeItemCopy();
    }
    changed_ = false;
}

void ItemEditorCycle::reloadCurrentItem() {
    if (currentRow_ >= 0 && static_cast<size_t>(currentRow_) < rows_.size()) loadRow(currentRow_);
}

void ItemEditorCycle::takeItemCopy() {
    TItem* item = currentItem();
    if (!item) return;
    // Both copy objects are allocated once in the constructor and overwritten here; only the one
    // matching the item's type is current.
    if (const TTemplate* live = asTemplate(item))
        CopyTemplate(*live, *templateCopy_, element_);
    else if (const TProdRisk* risk = asProdRisk(item))
        CopyProdRisk(*risk, *riskCopy_, element_);
    copyTaken_ = true;
}

void ItemEditorCycle::MarkChanged() {
    if (!loading_) changed_ = true;
}

NavPanelState ItemEditorCycle::navPanel() const {
    NavPanelState state;
    if (currentRow_ < 0 || static_cast<size_t>(currentRow_) >= rows_.size()) return state;
    const bool notFirstRow = currentRow_ > 0;
    const bool notLastRow = static_cast<size_t>(currentRow_) + 1 < rows_.size();
    // The row position alone is not enough: in a list with categories 1, 1, 2 the second row is
    // not the first, yet its category is, so previousCategory stays false.
    state.previousCategory = notFirstRow && firstCategoryIndex_ < currentCategoryIndex_;
    state.nextCategory = notLastRow && currentCategoryIndex_ < lastCategoryIndex_;
    state.previousItem = notFirstRow && firstItemIndex_ < currentItemIndex_;
    state.nextItem = notLastRow && currentItemIndex_ < lastItemIndex_;
    state.continueEnabled = state.nextItem;
    const NavRow& row = rows_[static_cast<size_t>(currentRow_)];
    state.itemCounter = counterText(row.itemOrdinal, row.itemsInCategory);
    // Category ordinals rise without gaps, so the last row's ordinal is the number of categories
    // listed.
    state.categoryCounter = counterText(row.categoryOrdinal, rows_.back().categoryOrdinal);
    return state;
}

// ---- Moves ----

bool ItemEditorCycle::prepareMove(bool enabled) {
    if (saving_ || !enabled) return false;
    // Validation comes before the save, so a rejected field stops the move with nothing saved; a
    // failed save stops it with the editor still on the item.
    if (!host_.ValidateItemFields()) return false;
    return SaveCurrentItem();
}

bool ItemEditorCycle::RiskNextBtnClick() {
    if (!prepareMove(navPanel().nextItem)) return false;
    // Tested again because the save has called out to the host since the button state was read,
    // and the row must still have a successor.
    if (currentItemIndex_ == lastItemIndex_ || static_cast<size_t>(currentRow_) + 1 >= rows_.size())
        return false;
    loadRow(currentRow_ + 1);
    return true;
}

bool ItemEditorCycle::RiskPrevBtnClick() {
    if (!prepareMove(navPanel().previousItem)) return false;
    if (currentRow_ <= 0) return false;
    loadRow(currentRow_ - 1);
    return true;
}

bool ItemEditorCycle::CatNextBtnClick() {
    if (!prepareMove(navPanel().nextCategory)) return false;
    if (currentCategoryIndex_ == lastCategoryIndex_) return false;
    // With categories 1, 1, 2, 2 and the current row 0, the walk stops at row 2, the first row of
    // the next category.
    size_t row = static_cast<size_t>(currentRow_);
    while (row < rows_.size() && rows_[row].categoryIndex == currentCategoryIndex_) ++row;
    if (row >= rows_.size()) return false;
    loadRow(static_cast<int32_t>(row));
    return true;
}

bool ItemEditorCycle::CatPrevBtnClick() {
    if (!prepareMove(navPanel().previousCategory)) return false;
    int32_t row = currentRow_;
    // This walk ends on the last row of the previous category, and the second one goes back to its
    // first. With categories 1, 1, 2, 2 and the current row 3, they stop at rows 1 and 0.
    while (row >= 0 && rows_[static_cast<size_t>(row)].categoryIndex == currentCategoryIndex_)
        --row;
    if (row < 0) return false;
    const uint16_t category = rows_[static_cast<size_t>(row)].categoryIndex;
    while (row > 0 && rows_[static_cast<size_t>(row - 1)].categoryIndex == category) --row;
    loadRow(row);
    return true;
}

bool ItemEditorCycle::btnNextRiskItemClick() {
    if (saving_) return false;
    // Asked before the move, so on the last item the message appears without a validation or a
    // save.
    if (!navPanel().continueEnabled) {
        host_.ShowInformation(kLastItemMessage);
        return false;
    }
    if (!RiskNextBtnClick()) return false;
    host_.FocusFirstRatingField();
    return true;
}

// True means that the action is handled here, even when the move itself was refused. Actions that
// give false, such as Close and SelectAll, are left to the caller.
bool ItemEditorCycle::runKeyAction(EditorKeyAction action) {
    switch (action) {
    case EditorKeyAction::PreviousItem:
        RiskPrevBtnClick();
        return true;
    case EditorKeyAction::NextItem:
        RiskNextBtnClick();
        return true;
    case EditorKeyAction::PreviousCategory:
        CatPrevBtnClick();
        return true;
    case EditorKeyAction::NextCategory:
        CatNextBtnClick();
        return true;
    case EditorKeyAction::Continue:
        btnNextRiskItemClick();
        return true;
    case EditorKeyAction::Filter:
        ActFilterExecute();
        return true;
    default:
        return false;
    }
}

// ---- Filter ----

void ItemEditorCycle::ActFilterExecute() {
    if (!element_ || saving_) return;
    if (!host_.ShowFilterDialog()) return;
    host_.RefreshDisplay(false);
    setNavIndexes(true);
    const int32_t row = findRiskIndex(findCategoryIndex_, findItemNumber_);
    if (row >= 0) {
        // Only the position changes: the copy and changed_ stay, so edits in progress are still
        // compared with the item as loaded. For an item that fails the new filter, findRiskIndex
        // has switched to the full list.
        currentRow_ = row;
    } else if (!rows_.empty()) {
        // The item is gone from its group: the first row takes its place.
        loadRow(0);
    } else {
        // A negative row makes currentItem() null and turns off every button state in navPanel().
        currentRow_ = -1;
    }
    host_.ApplyEditRights();
    host_.ShowItemFields();
}

// ---- Saving ----

void ItemEditorCycle::saveItem() {
    TElement& element = *element_;
    // The locks are cleared first, also when nothing was changed or the item can no longer be
    // found.
    ClearEditLock(kItemLockSlot, element);
    if (kind_ != ItemEditorKind::ProcessRisks) ClearEditLock(kNextActionLockSlot, element);
    TItem* item = currentItem();
    if (!item) {
        changed_ = false;
        return;
    }
    if (changed_) {
        if (TTemplate* live = asTemplate(item)) {
            // The ratings must be in the record before the compare, or their changes would be
            // missing from it.
            host_.ApplyRatings();
            CompareTemplate(element, currentCategoryIndex_, item->idnum, *live, *templateCopy_,
                            changed_);
        } else if (TProdRisk* risk = asProdRisk(item)) {
            CompareRisk(element, static_cast<int32_t>(kind_), currentCategoryIndex_, item->idnum,
                        *risk, *riskCopy_, changed_);
        }
        // Comes after the compare, which queues the changes that are sent here.
        if (IsServerElement(element) && gClientFunctions && gClientFunctions->Connected()) {
            gClientFunctions->SendPendingTransactions(element);
            // The exchange may have brought a new baseline of the whole element, whose records
            // replace the ones the editor had: the item is looked up again by its place.
            item = currentItem();
            if (!item) {
                changed_ = false;
                return;
            }
        }
        // Cleared here for an item that entered the save as changed; a process risk's flag waits
        // for the second test of changed_ below.
        if (kind_ != ItemEditorKind::ProcessRisks) item->flags &= ~kItemFlagChangedByProgram;
    }
    if (changed_) {
        if (host_.ClassificationComboVisible()) host_.ReportClassificationLevel();
        // rows_ is not rebuilt afterwards, so the editor keeps stepping along the list it had,
        // even if the edited item no longer passes the filter.
        ApplyFilterToElements(elements_, gPrimaryFilter, fmPrimary, -1);
        item->lastUpdate = TodayJulian();
        element.modified = 1;
        if (kind_ == ItemEditorKind::ProcessRisks) item->flags &= ~kItemFlagChangedByProgram;
    }
    // The copy is not renewed by a save; the next loadRow, through a move or reloadCurrentItem,
    // takes a new one.
    changed_ = false;
}

bool ItemEditorCycle::SaveCurrentItem() {
    if (!element_ || saving_) return false;
    // Stays set until the function returns, so moves and closing are also refused while the error
    // box is open.
    const FlagScope saving(saving_);
    std::string failure;
    try {
        saveItem();
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    // The edits stay in the record: the item stays changed, so that the next save tries
    // again, and the element is modified, so that closing it asks to keep them.
    changed_ = true;
    element_->modified = 1;
    try {
        host_.ShowSaveError(kSaveFailedMessage + failure);
    } catch (...) { // a failing message box must not leave the editor saving
    }
    return false;
}

// ---- Closing ----

void ItemEditorCycle::setCloseEnabled(bool enabled) {
    closeEnabled_ = enabled;
    host_.SetCloseEnabled(enabled);
}

bool ItemEditorCycle::FormCloseQuery(bool byXButton) {
    // closeEnabled_ is false while a close is under way, so a second request arriving through
    // ProcessPendingEvents is turned away.
    if (saving_ || !closeEnabled_) return false;
    if (byXButton) {
        const std::string note = XButtonNoteText(kItemEditorCloseCaption);
        if (ShowOptionalWarning(note, MessageKind::Warning, platform::buttons::OKCancel,
                                gWarningFlags[kXButtonWarningSlot]) != platform::idOk)
            return false;
    }
    // Must precede the pending events, which could otherwise start another close before this one
    // has validated and saved.
    setCloseEnabled(false);
    host_.ProcessPendingEvents();
    bool allowed = false;
    if (element_ == nullptr || host_.ValidateItemFields()) {
        // A failed save has been shown and left the item changed; the window still closes so
        // that the user is never held in it, and the editor reports the item as changed.
        if (element_) SaveCurrentItem();
        allowed = true;
    }
    // Done on both outcomes, because after a failed validation the window stays open and needs its
    // button again.
    setCloseEnabled(true);
    return allowed;
}

bool ItemEditorCycle::escapePressed(int32_t* focusedComboTag) {
    // A marked combo takes the key first: a tag of 131 drops to 3 and the window stays, and the
    // next Escape reaches the confirmation.
    if (focusedComboTag && escapeGoesToCombo(*focusedComboTag)) return false;
    return ConfirmEscapeClose(kItemEditorCloseCaption);
}

} // namespace korva
