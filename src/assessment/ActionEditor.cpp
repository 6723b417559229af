/*
 * Loads one action item at a time from the owner's list into plain control values and writes them
 * back when the user leaves the item or confirms. showItem() fills the controls and the display
 * from a record, changed() takes in edits and recomputes what is enabled, and moveBy() and ok()
 * settle the due date before they store. The list is edited in place, so open() has to run first:
 * it takes the copies that cancel() restores. The current item is known by its index, in a list
 * that a due-date move may reorder and a dropped item may shorten.
 */
#include "assessment/ActionEditor.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"

namespace korva {

// The place in the array is the combo index, so the order has to match what LikelihoodIndex()
// returns: index 1 reads "5 - Very High", index 5 "1 - Very Low".
const std::array<const char*, 6> kActionLikelihoodItems = {
    "(Unknown)", "5 - Very High", "4 - High", "3 - Moderate", "2 - Low", "1 - Very Low"};
// Impacts have a seventh item, "n/a" at index 6, which is why they are converted by a function of
// their own.
const std::array<const char*, 7> kActionImpactItems = {"(unk)", "5", "4", "3", "2", "1", "n/a"};

const char* const kBlankActionTitleWarning = "Note:  The action title cannot be blank!";
const char* const kClearActionDateWarning =
    "Pressing the [Delete] key will clear the entire date - continue?";

namespace {

// Marks an item created in this session from its first store() until ok() turns it into
// kKindAction.
constexpr char kKindNewAction = 'a';
// A title made of this one character is an empty title.
constexpr const char* kEmptyTitleMark = "\xFF";

int32_t LikelihoodIndex(int32_t likelihood) {
    return InvertScale(likelihood);
}
int32_t ImpactIndex(int32_t impact) {
    return InvertScaleNA(impact);
}
// Both scales are their own inverse.
int16_t likelihoodFromIndex(int32_t index) {
    return static_cast<int16_t>(InvertScale(index));
}
// Callers test for -1 (no selection) before they convert, and then leave the old rating alone.
uint8_t impactFromIndex(int32_t index) {
    return static_cast<uint8_t>(InvertScaleNA(index));
}

// Replaces in one pass from left to right. The search goes on behind the inserted text, so
// replacements are not replaced again: five blanks with three-to-two become four, not two. `from`
// must not be empty, or the loop would not end.
std::string replaceEvery(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

const char* likelihoodItem(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(kActionLikelihoodItems.size())
               ? kActionLikelihoodItems[static_cast<size_t>(index)]
               : "";
}

} // namespace

ActionOwnerKind actionOwnerKindOf(const TModelRecord& owner) {
    if (owner.kind == kKindProdRisk) return ActionOwnerKind::ProdRisk;
    if (owner.kind == kKindProblem) return ActionOwnerKind::Problem;
    return ActionOwnerKind::Question;
}

// The width is judged once, on the text without blanks, before anything is shortened. The items
// "5", "4", "3", "2" make 4 characters and keep five blanks between them. Four times "(unk)" makes
// 20, so both steps run: the five blanks between items become four and then two.
std::string actionSettingsImpactText(const std::array<int32_t, 4>& impactIndex) {
    std::string text;
    for (const int32_t index : impactIndex) {
        const char* item = index >= 0 && index < static_cast<int32_t>(kActionImpactItems.size())
                               ? kActionImpactItems[static_cast<size_t>(index)]
                               : "";
        text += "  " + platform::trimmed(item) + "   ";
    }
    std::string solid = text;
    solid.erase(std::remove(solid.begin(), solid.end(), ' '), solid.end());
    if (solid.size() > 8) text = replaceEvery(text, "   ", "  ");
    if (solid.size() > 15) text = replaceEvery(text, "  ", " ");
    return text;
}

int32_t newActionDueDate(int32_t position, int32_t previousDueDate, int32_t today) {
    int32_t due = position == 0 ? today + 1 : std::min(previousDueDate + 1, kLatestActionDate);
    // The weekday is taken once, before any shift, so at most one of the two lines below applies.
    // With today 697 the first date is 698, remainder 5, and moves to 700, remainder 0, a Monday.
    const int32_t weekday = due % 7; // 5 Saturday, 6 Sunday
    if (weekday == 5) due += 2;
    if (weekday == 6) due += 1;
    return due;
}

// An action as it was when the dialog opened: the record itself (the object index points at
// it) and a copy of its values.
struct ActionEditSession::Backup {
    // Not owned. cancel() uses the address to tell the records that were there at opening from
    // those created since; null where the list slot was empty.
    TActionItem* record = nullptr;
    TActionItem values;
};

// The element, list and owner are held by reference and must outlive the session.
ActionEditSession::ActionEditSession(TElement& element, ActionOwnerKind kind, TActionItemList& list,
                                     bool editable, TModelRecord& owner)
    : element_(element), kind_(kind), list_(list), editable_(editable), owner_(owner) {}

// Defined here because Backup is an incomplete type in the header and the vector of them needs it
// complete to be destroyed.
ActionEditSession::~ActionEditSession() = default;

// Null for a question. Callers take that as "no ratings": no starting values from the owner, no
// settings line and no level preview.
TItem* ActionEditSession::ownerItem() const {
    return kind_ == ActionOwnerKind::Question ? nullptr : static_cast<TItem*>(&owner_);
}

// Null when the position lies outside the counted items or the slots really there, or when the
// slot is empty. The pointer can dangle once store() has dropped an untouched item.
TActionItem* ActionEditSession::current() const {
    if (position_ < 0 || position_ >= list_.count ||
        static_cast<size_t>(position_) >= list_.items.size())
        return nullptr;
    return list_.items[static_cast<size_t>(position_)].get();
}

void ActionEditSession::open(int32_t position) {
    backup_.clear();
    const size_t used = std::min<size_t>(list_.count, list_.items.size());
    backup_.reserve(used);
    for (size_t i = 0; i < used; ++i) {
        Backup entry;
        entry.record = list_.items[i].get();
        if (entry.record != nullptr) {
            CopyActionItem(*entry.record, entry.values);
            // The kind is set explicitly here and again in cancel(), so that a restored item has
            // its old kind whatever CopyActionItem does with it.
            entry.values.kind = entry.record->kind;
        }
        // Empty slots get an entry too, so that an index in the backup is also the item's original
        // index in the list.
        backup_.push_back(std::move(entry));
    }
    backupNextDueDate_ = list_.nextDueDate;
    backupNextDueIndex_ = list_.nextDueIndex;
    display_.ratingsVisible = kind_ != ActionOwnerKind::Question;
    display_.editable = editable_;
    saved_ = false;
    showItem(position);
}

// Any position outside the list means "new item", and that item goes to the end whatever the
// number was. The record joins the list at once, without an object id; store() later registers it
// or takes it out again.
void ActionEditSession::showItem(int32_t position) {
    const int32_t today = TodayJulian();
    const int32_t count = list_.count;
    newUntouched_ = false;
    if (position < 0 || position >= count) {
        auto record = std::make_unique<TActionItem>();
        InitActionItem(*record);
        if (count == 0) {
            // The first action starts with the owner's current ratings, later ones with those of
            // the action before.
            record->dueDate = newActionDueDate(0, 0, today);
            if (const TItem* owner = ownerItem()) {
                record->probability = owner->probability;
                record->perfImpact = owner->perfImpact;
                record->safeImpact = owner->safeImpact;
                record->costImpact = owner->costImpact;
                record->schdImpact = owner->schdImpact;
            }
        } else {
            const TActionItem* previous = list_.items[static_cast<size_t>(count) - 1].get();
            // An empty last slot has no date to follow, so today stands in for it.
            record->dueDate = newActionDueDate(count, previous ? previous->dueDate : today, today);
            if (previous != nullptr) {
                record->probability = previous->probability;
                record->perfImpact = previous->perfImpact;
                record->safeImpact = previous->safeImpact;
                record->costImpact = previous->costImpact;
                record->schdImpact = previous->schdImpact;
            }
        }
        if (appendActionItem(list_, record) == nullptr) {
            // The list cannot take another action: stay on its last item.
            position = count - 1;
        } else {
            position = count;
            newUntouched_ = true;
        }
    }
    // Has to be set before the calls below: current(), the settings line and the button states all
    // work from it.
    position_ = position;
    display_.caption = newUntouched_ ? "New Action Item" : "Edit Action Item";

    const TActionItem* item = current();
    // Starting from defaults keeps the last item's values from showing through when there is no
    // current item.
    controls_ = ActionEditControls{};
    if (item != nullptr) {
        controls_.title = item->text == kEmptyTitleMark ? std::string() : item->text.str();
        controls_.notes = item->description;
        controls_.dueDate = item->dueDate;
        controls_.beginDate = item->beginDate;
        controls_.startedDate = item->started;
        controls_.completedDate = item->completed;
        controls_.likelihoodIndex = LikelihoodIndex(item->probability);
        controls_.impactIndex = {ImpactIndex(item->perfImpact), ImpactIndex(item->safeImpact),
                                 ImpactIndex(item->costImpact), ImpactIndex(item->schdImpact)};
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Action Item: (%d of %d)", position_ + 1,
                  static_cast<int>(list_.count));
    display_.positionText = buffer;
    updateSettingsLine();
    refreshDisplay(true);
    // Filling the controls is not an edit. Without this reset, leaving the item would store it.
    modified_ = false;
    display_.plusVisible = position_ == list_.count - 1 && editable_;
}

// Shows the ratings in force before this action: the owner's original ones for the first item,
// those of the preceding item for later ones. At position 2 the ratings come from item 1.
void ActionEditSession::updateSettingsLine() {
    display_.settingsCaption.clear();
    display_.settingsLikelihood.clear();
    display_.settingsImpacts.clear();
    const TItem* owner = ownerItem();
    if (owner == nullptr) return;
    int32_t likelihood = 0;
    std::array<int32_t, 4> impacts{};
    if (position_ == 0) {
        display_.settingsCaption = "  Initial Risk Settings:";
        likelihood = owner->origProbability;
        impacts = {owner->origPerfImpact, owner->origSafeImpact, owner->origCostImpact,
                   owner->origSchdImpact};
    } else {
        display_.settingsCaption = "  Risk Settings (after prev action):";
        const TActionItem* previous = list_.items[static_cast<size_t>(position_) - 1].get();
        if (previous != nullptr) {
            likelihood = previous->probability;
            impacts = {previous->perfImpact, previous->safeImpact, previous->costImpact,
                       previous->schdImpact};
        }
    }
    display_.settingsLikelihood = std::string(":  ") + likelihoodItem(LikelihoodIndex(likelihood));
    std::array<int32_t, 4> indexes{};
    for (size_t i = 0; i < 4; ++i) indexes[i] = ImpactIndex(impacts[i]);
    display_.settingsImpacts = ":" + actionSettingsImpactText(indexes);
}

bool ActionEditSession::titleValid() const {
    // A title of blanks counts as blank.
    if (!platform::trimmed(controls_.title).empty()) return true;
    // An untouched new item at the end may be left blank: it is simply not kept.
    return newUntouched_ && !modified_ && position_ == list_.count - 1;
}

// Derives the button states, date limits and level preview from controls_, position_ and the list.
// The preview is redone only when a rating changed; otherwise the level shown before stays.
void ActionEditSession::refreshDisplay(bool ratingChanged) {
    const int32_t today = TodayJulian();
    display_.today = today;
    display_.warningVisible = !titleValid();
    const bool valid = !display_.warningVisible;
    const bool last = position_ >= list_.count - 1;
    bool next = !controls_.title.empty();
    // On the last item Next would add a new one, so it also needs an editable list with room left
    // under maxActionCount.
    if (last && !editable_) next = false;
    if (last && list_.count >= element_.maxActionCount) next = false;
    display_.nextEnabled = valid && next;
    display_.previousEnabled = valid && position_ > 0;
    display_.okEnabled = valid;
    // Work cannot start after it was completed: completed on day 90 with today 100 gives 90, no
    // completion date gives 100.
    display_.startedMax =
        controls_.completedDate > 0 ? std::min(controls_.completedDate, today) : today;
    display_.completedMin = controls_.startedDate > 0 ? controls_.startedDate : 0;

    const TItem* owner = ownerItem();
    if (ratingChanged && owner != nullptr) {
        // The level is computed on a scratch copy carrying the combo values, so the owner keeps
        // its own ratings.
        TProdRisk preview;
        CopyProdRisk(static_cast<const TProdRisk&>(*owner), preview, nullptr);
        preview.probability = likelihoodFromIndex(controls_.likelihoodIndex);
        uint8_t* impacts[4] = {&preview.perfImpact, &preview.safeImpact, &preview.costImpact,
                               &preview.schdImpact};
        for (size_t i = 0; i < 4; ++i) {
            // With no selection the copy keeps the owner's rating.
            if (controls_.impactIndex[i] >= 0)
                *impacts[i] = impactFromIndex(controls_.impactIndex[i]);
        }
        display_.newLevel = ComputeRiskLevel(element_, preview, kImpactActive);
        std::string name;
        LevelName(display_.newLevel, name);
        display_.newLevelText = "  " + name + "  ";
    }
}

void ActionEditSession::changed(const ActionEditControls& controls, bool fromRating) {
    if (!editable_) return;
    // The whole set is replaced, so the caller passes every control's value, not just the changed
    // one.
    controls_ = controls;
    // The limits count bytes, not characters.
    if (controls_.title.size() > 180) controls_.title.resize(180);
    if (controls_.notes.size() > 8192) controls_.notes.resize(8192);
    // Set before the refresh because titleValid() reads it: once touched, a new item can no longer
    // be left blank.
    modified_ = true;
    refreshDisplay(fromRating);
    display_.plusVisible = position_ == list_.count - 1 && editable_;
}

// Writes the controls to the record if anything was changed. An unchanged item that has an id is
// left as it is; an unchanged one without an id is taken out of the list, which lowers the count.
void ActionEditSession::store() {
    TActionItem* item = current();
    if (item == nullptr) return;
    if (modified_) {
        // Id 0 means the item was not registered yet. In a server element it first gets a
        // provisional id, and the registration then uses that.
        if (item->objectId == 0) {
            item->kind = kKindNewAction;
            if (IsServerElement(element_)) NewProvisionalObjectId(element_, item->objectId);
            RegisterObject(element_, item->objectId, item, true);
        }
        item->text = controls_.title;
        item->dueDate = controls_.dueDate;
        item->completed = controls_.completedDate;
        item->beginDate = controls_.beginDate;
        item->started = controls_.startedDate;
        item->description = controls_.notes;
        item->probability = likelihoodFromIndex(controls_.likelihoodIndex);
        uint8_t* impacts[4] = {&item->perfImpact, &item->safeImpact, &item->costImpact,
                               &item->schdImpact};
        for (size_t i = 0; i < 4; ++i) {
            if (controls_.impactIndex[i] >= 0)
                *impacts[i] = impactFromIndex(controls_.impactIndex[i]);
        }
        saved_ = true;
        modified_ = false;
        newUntouched_ = false;
    } else if (item->objectId == 0) {
        // An untouched new item is not kept.
        const size_t at = static_cast<size_t>(position_);
        std::unique_ptr<TActionItem> dropped = std::move(list_.items[at]);
        // Closes the gap by moving later items down one place; the slot behind the new end is then
        // cleared. For an item at the end nothing moves.
        for (size_t i = at; i + 1 < list_.count; ++i)
            list_.items[i] = std::move(list_.items[i + 1]);
        --list_.count;
        list_.items[list_.count].reset();
    }
}

// False means the move was refused and the caller must stop. It runs before store(), which writes
// controls_.dueDate into the record.
bool ActionEditSession::slipDueDate() {
    TActionItem* item = current();
    if (item == nullptr || !editable_) return true;
    if (!SlipActionDueDate(list_, position_, controls_.dueDate)) return false;
    // Moving a due date sorts the list again: follow the item to its new place.
    for (int32_t i = 0; i < list_.count; ++i) {
        if (list_.items[static_cast<size_t>(i)].get() == item) {
            position_ = i;
            break;
        }
    }
    // Takes over the date the record has now, so that store() does not write a different one back.
    controls_.dueDate = item->dueDate;
    return true;
}

bool ActionEditSession::moveBy(int32_t step) {
    if (step > 0 ? !display_.nextEnabled : !display_.previousEnabled) return false;
    if (!titleValid()) return false;
    if (!slipDueDate()) return false;
    // Compared after store() to see whether the item was dropped.
    const int32_t before = list_.count;
    store();
    // Counted from the place the item has after a possible re-sort, not from where the user first
    // saw it.
    int32_t target = position_ + step;
    // Leaving an untouched new item from its end: it is gone, the previous one is still there.
    if (list_.count < before && step < 0) target = std::min(target, list_.count - 1);
    showItem(target);
    return true;
}

bool ActionEditSession::next() {
    return moveBy(1);
}

bool ActionEditSession::previous() {
    return moveBy(-1);
}

bool ActionEditSession::ok() {
    if (!display_.okEnabled || !titleValid()) return false;
    if (!slipDueDate()) return false;
    store();
    // Covers the whole list, since several items may have been created while moving through it.
    for (int32_t i = 0; i < list_.count; ++i) {
        TActionItem* item = list_.items[static_cast<size_t>(i)].get();
        if (item != nullptr && item->kind == kKindNewAction) item->kind = kKindAction;
    }
    return true;
}

void ActionEditSession::cancel() {
    // Looked up by address, because the list may have been sorted since opening and positions no
    // longer tell which record is which.
    std::unordered_map<TActionItem*, const Backup*> original;
    for (const Backup& entry : backup_) original.emplace(entry.record, &entry);

    // Take every record out of the list; records the dialog created leave the object index
    // and are freed, the others go back to their places with their values.
    std::unordered_map<TActionItem*, std::unique_ptr<TActionItem>> kept;
    for (size_t i = 0; i < std::min<size_t>(list_.count, list_.items.size()); ++i) {
        std::unique_ptr<TActionItem> record = std::move(list_.items[i]);
        if (!record) continue;
        if (original.count(record.get()) != 0) {
            kept.emplace(record.get(), std::move(record));
        } else if (record->objectId != 0) {
            // The index entry has to go before the record is freed at the end of this pass, or it
            // would point at freed memory. Items without an id have no entry to remove.
            RemoveObjectRefs(element_, record->objectId);
        }
    }
    for (size_t i = 0; i < backup_.size(); ++i) {
        const Backup& entry = backup_[i];
        auto found = kept.find(entry.record);
        if (found == kept.end()) continue;
        // The values go back into the same record object, so pointers to it in the object index
        // stay good.
        CopyActionItem(entry.values, *found->second);
        found->second->kind = entry.values.kind;
        list_.items[i] = std::move(found->second);
    }
    list_.count = static_cast<uint16_t>(backup_.size());
    list_.nextDueDate = backupNextDueDate_;
    list_.nextDueIndex = backupNextDueIndex_;
    // Makes a later finish() report that nothing was stored.
    saved_ = false;
    modified_ = false;
}

bool ActionEditSession::finish() {
    if (!saved_) return false;
    for (int32_t i = 0; i < list_.count; ++i) {
        TActionItem* item = list_.items[static_cast<size_t>(i)].get();
        if (item != nullptr && item->objectId == 0) RegisterObject(element_, *item, true);
    }
    return true;
}

bool ActionEditSession::numberingPass() {
    // With a blank title the item shown is numbered where it is; with a title the pass has to move
    // on first, and a disabled Next ends the numbering.
    if (!display_.nextEnabled && !controls_.title.empty()) return false;
    if (!controls_.title.empty()) next();
    ActionEditControls values = controls_;
    char number[16];
    std::snprintf(number, sizeof number, "%05d", position_ + 1);
    values.title = number;
    // Goes through changed() so that the number counts as an edit and is stored on the next move.
    // Position 4 gives "00005".
    changed(values, false);
    return true;
}

std::string ActionEditSession::helpTopic() const {
    switch (kind_) {
    case ActionOwnerKind::ProdRisk:
        return "Edit Action Item (Product Risks)";
    case ActionOwnerKind::Problem:
        return "Edit Action Item (Problems)";
    case ActionOwnerKind::Question:
        break;
    }
    return "Edit Action Item (Process Risks)";
}

} // namespace korva
