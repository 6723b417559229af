/*
 * Keeps a selected row and a changed flag in step with an action list whose rows can move. The
 * button commands first ask buttons() whether they may run, then alter the list and have the next
 * due action found again, which can also re-sort the rows. New and Edit share runEditor(), which
 * finds the edited record again by its address. open() comes first because it sets the starting
 * selection. The free functions at the end format a row's text and object id.
 */
#include "assessment/ActionList.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "assessment/ActionListEdits.h"
#include "controls/OptWarning.h"
#include "model/DueDates.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

const char* const kBlankNextActionWarning =
    "The current action is blank... You must edit the action\r"
    "and correct this before the action list can be viewed!";
const char* const kDeleteActionQuestion = "Do you really want to delete this action?";
const char* const kActionListKeyHelp =
    "Ins: Add new action item\rDel: Delete selected action item\r\rEnter: Edit selected item\r\r"
    "F6 : Mark highlighted action as \"Completed\"\r     (shift-F6 marks action as "
    "\"Incomplete\")\r";

namespace {

bool blankText(const std::string& text) {
    return text == "\xFF" || platform::trimmed(text).empty();
}

struct DemoAction {
    const char* text;
    int32_t days;
};
constexpr std::array<DemoAction, 6> kDemoActions = {{
    {"Distribute material to Design IPT", 7},
    {"Draft plan for conducting FMEA", 21},
    {"Review/Finalize FMEA Plan ", 7},
    {"Allocate/acquire resources for conducting FMEA", 35},
    {"Begin FME Analysis", 14},
    {"Complete FME Analysis", 42},
}};

// One line of a row: the longest prefix of `text` that fits, cut at an earlier carriage
// return, otherwise moved back to the last blank when the text goes on; the rest follows.
std::pair<std::string, std::string> cutLine(std::string_view text, int32_t width,
                                            const TextWidthFunction& textWidth) {
    // Measures the whole prefix each time and stops at the first one too wide; a width too small
    // for one character leaves 0 and an empty first line.
    size_t fits = 0;
    while (fits < text.size() && textWidth(text.substr(0, fits + 1)) <= width) ++fits;
    const size_t cr = text.find('\r');
    // A carriage return at exactly `fits` still counts, since the text before it fits; the return
    // itself goes into neither half.
    if (cr != std::string_view::npos && cr <= fits)
        return {std::string(text.substr(0, cr)), std::string(text.substr(cr + 1))};
    if (fits < text.size()) {
        // With room for 9 characters, "Review plan" is cut after "Review" and the rest is " plan".
        // A blank at position 0 is ignored because it would give an empty line, and a word without
        // a blank is cut where the room ends.
        const size_t blank = text.substr(0, fits).find_last_of(' ');
        if (blank != std::string_view::npos && blank > 0) fits = blank;
    }
    return {std::string(text.substr(0, fits)), std::string(text.substr(fits))};
}

} // namespace

ActionListSession::ActionListSession(TElement& element, TModelRecord& owner, TActionItemList& list,
                                     bool editable, EditAction edit)
    : element_(element), owner_(owner), list_(list), editable_(editable), edit_(std::move(edit)),
      kind_(actionOwnerKindOf(owner)) {}

// Null for a row outside the list or an empty slot. The vector's size is checked as well as the
// count because they can differ: a deletion lowers only the count.
const TActionItem* ActionListSession::action(int32_t row) const {
    if (row < 0 || row >= list_.count || static_cast<size_t>(row) >= list_.items.size())
        return nullptr;
    return list_.items[static_cast<size_t>(row)].get();
}

// A row out of range clears the selection to -1 and is not clamped; deleteAction() therefore
// clamps before calling.
void ActionListSession::select(int32_t row) {
    selected_ = row >= 0 && row < list_.count ? row : -1;
}

bool ActionListSession::open() {
    // Runs before a row is chosen, since sorting afterwards could put another action under the
    // chosen index.
    NextDueDate(&list_);
    selected_ = -1;
    for (int32_t row = 0; row < list_.count; ++row) {
        const TActionItem* item = action(row);
        if (item != nullptr && item->completed == 0) {
            selected_ = row;
            break;
        }
    }
    if (selected_ < 0 && list_.count > 0) selected_ = 0;

    const TActionItem* next = action(list_.nextDueIndex);
    if (list_.count > 0 && next != nullptr && blankText(next->text)) {
        const int32_t answer = ShowOptionalWarning(
            kBlankNextActionWarning, platform::MessageKind::Warning, platform::buttons::OKCancel,
            gWarningFlags[kBlankNextActionWarningSlot]);
        if (answer != platform::idOk) return false;
        runEditor(selected_);
        next = action(list_.nextDueIndex);
        if (next != nullptr && blankText(next->text)) return false;
    }
    return true;
}

ActionListButtons ActionListSession::buttons() const {
    ActionListButtons b;
    const TActionItem* item = action(selected_);
    b.editEnabled = item != nullptr;
    // A read-only list leaves the other flags at their false defaults, which blocks every command
    // but Edit.
    if (!editable_) {
        b.editCaption = "&View";
        return b;
    }
    b.newEnabled = list_.count < element_.maxActionCount;
    b.deleteEnabled = item != nullptr;
    b.completeEnabled = item != nullptr && item->completed == 0;
    b.incompleteEnabled = item != nullptr && item->completed != 0;
    return b;
}

bool ActionListSession::runEditor(int32_t position) {
    if (!edit_) return false;
    int32_t shown = position;
    const bool stored = edit_(shown);
    // `shown` is a row in the order before sorting, so the record's address is taken first. If the
    // editor ends on row 2 and sorting moves that record to row 0, the search below selects 0; a
    // null record clears the selection.
    const TActionItem* last = action(shown);
    if (stored) {
        changed_ = true;
        NextDueDate(&list_);
    }
    // The editor's last item, wherever sorting by due date has put it.
    int32_t row = -1;
    if (last != nullptr) {
        for (int32_t i = 0; i < list_.count; ++i) {
            if (action(i) == last) row = i;
        }
    }
    select(row);
    return stored;
}

bool ActionListSession::newAction() {
    if (!buttons().newEnabled) return false;
    return runEditor(-1);
}

bool ActionListSession::editAction() {
    if (!buttons().editEnabled || list_.count == 0) return false;
    return runEditor(selected_);
}

bool ActionListSession::deleteAction(int32_t visibleRows) {
    if (!buttons().deleteEnabled || list_.count == 0) return false;
    if (platform::ui().messageBox(platform::MessageKind::Warning, kDeleteActionQuestion, "",
                                  platform::buttons::OKCancel) != platform::idOk)
        return false;
    if (!DeleteActionFromList(element_, list_, selected_)) return false;
    changed_ = true;
    // Deleting row 4 of 5 leaves a count of 4 and selects row 3; deleting the only row gives -1,
    // no selection.
    select(std::min(selected_, list_.count - 1));
    // With 9 rows left, 4 visible and a top row of 6, the top becomes 5 so the view stays filled;
    // when fewer rows are left than fit, it becomes 0.
    topRow_ = std::max(0, std::min(topRow_, list_.count - visibleRows));
    return true;
}

bool ActionListSession::complete() {
    if (!buttons().completeEnabled || list_.count == 0) return false;
    TActionItem* item = list_.items[static_cast<size_t>(selected_)].get();
    // The completion date doubles as the flag: 0 means the action is open.
    item->completed = TodayJulian();
    changed_ = true;
    NextDueDate(&list_);
    // Sorting is by due date, so the completed action kept its row.
    if (list_.nextDueIndex > 0) {
        select(list_.nextDueIndex);
    } else if (selected_ + 1 < list_.count) {
        select(selected_ + 1);
    }
    return true;
}

bool ActionListSession::incomplete() {
    if (!buttons().incompleteEnabled || list_.count == 0) return false;
    list_.items[static_cast<size_t>(selected_)]->completed = 0;
    NextDueDate(&list_);
    changed_ = true;
    return true;
}

int32_t ActionListSession::highestRank() const {
    int32_t rank = 0;
    for (int32_t row = 0; row < list_.count; ++row) {
        const TActionItem* item = action(row);
        // `rank` is carried through all lines of all actions, so it ends as the result for the
        // whole list.
        if (item == nullptr) continue;
        for (const std::string& line : platform::splitLines(item->text))
            RankPortionMark(GetPortionMark(line), gPortionMarks, rank);
    }
    return rank;
}

std::string ActionListSession::helpTopic() const {
    switch (kind_) {
    case ActionOwnerKind::ProdRisk:
        return "Edit Action List (Product Risks)";
    case ActionOwnerKind::Problem:
        return "Edit Action List (Problems)";
    case ActionOwnerKind::Question:
        break;
    }
    return "Edit Action List (Process Risks)";
}

bool ActionListSession::demoFillAvailable() const {
    return element_.name.size() >= 4 && element_.name.compare(0, 4, "ZUK ") == 0 &&
           kind_ == ActionOwnerKind::Question && list_.count > 0;
}

bool ActionListSession::demoFillStep(int32_t k) {
    if (k < 0 || k >= static_cast<int32_t>(kDemoActions.size()) || !demoFillAvailable())
        return false;
    const TActionItem* base = action(k);
    if (base == nullptr) return false;
    auto record = std::make_unique<TActionItem>();
    InitActionItem(*record);
    record->text = kDemoActions[static_cast<size_t>(k)].text;
    // Row k supplies the base date. A list with one action due on day 1000 gets 1007, 1028, 1035,
    // 1070, 1084 and 1126 from the six steps, since each new action sorts last and is the next
    // step's base, as long as the latest date is not reached.
    record->dueDate =
        std::min(base->dueDate + kDemoActions[static_cast<size_t>(k)].days, kLatestActionDate);
    if (IsServerElement(element_)) NewProvisionalObjectId(element_, record->objectId);
    // The list takes the record over on success, so its address is kept to find the row after
    // sorting; on failure the record stays here and is freed on return.
    TActionItem* added = record.get();
    if (AddActionToList(element_, list_, record) < 0) return false;
    NextDueDate(&list_);
    for (int32_t i = 0; i < list_.count; ++i) {
        if (action(i) == added) select(i);
    }
    changed_ = true;
    return true;
}

std::pair<std::string, std::string> splitActionRowText(std::string_view text, int32_t width,
                                                       const TextWidthFunction& textWidth) {
    std::string clean;
    if (text != "\xFF") {
        clean.reserve(text.size());
        for (const char c : text) {
            if (c != '\n') clean += c;
        }
    }
    auto [first, rest] = cutLine(clean, width, textWidth);
    const std::string restTrimmed = platform::trimmed(rest);
    auto second = cutLine(restTrimmed, width, textWidth).first;
    return {first, second};
}

std::string actionObjectIdText(uint32_t objectId) {
    char buffer[64];
    // An id of 255 reads "[$000000FF  255]" between the blanks; the longest result has 34
    // characters and fits the buffer.
    std::snprintf(buffer, sizeof buffer, "       [$%08X  %u]    ", objectId, objectId);
    return buffer;
}

} // namespace korva
