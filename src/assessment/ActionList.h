#pragma once
// The List of Actions window without its widgets: one owner's action list (a question, a
// product risk or a problem), the row selected, which buttons are enabled, and what New, Edit,
// Delete, Complete and Incomplete do to the list. Adding and removing go through
// AddActionToList and DeleteActionFromList; the action item editor runs through `EditAction`.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "assessment/ActionEditor.h"
#include "model/Element.h"
#include "model/ItemCaptions.h"

namespace korva {

// Asked when the next action of a list has a blank text (optional warning slot 8).
extern const char* const kBlankNextActionWarning;
inline constexpr int32_t kBlankNextActionWarningSlot = 8;
extern const char* const kDeleteActionQuestion;
// The window's own lines of the keyboard help.
extern const char* const kActionListKeyHelp;

struct ActionListButtons {
    bool newEnabled = false;
    bool editEnabled = false;
    bool deleteEnabled = false;
    bool completeEnabled = false;
    bool incompleteEnabled = false;
    const char* editCaption = "&Edit"; // "&View" for a read-only list
};

class ActionListSession {
public:
    // Runs the action item editor on the list with a 0-based position (-1 for a new item);
    // true when it stored anything, with the position of the item it showed last.
    using EditAction = std::function<bool(int32_t& position)>;

    ActionListSession(TElement& element, TModelRecord& owner, TActionItemList& list, bool editable,
                      EditAction edit);

    // Finds the next due action, selects the first open action (the first row when all are
    // completed) and asks about a blank next action. False when the window is not to be
    // shown: the warning was cancelled or the text is still blank after editing.
    bool open();

    int32_t rowCount() const { return list_.count; }
    int32_t selected() const { return selected_; }
    void select(int32_t row);
    int32_t topRow() const { return topRow_; }
    void setTopRow(int32_t row) { topRow_ = row; }
    ActionListButtons buttons() const;

    // The commands; each does nothing (false) while its button is disabled.
    bool newAction();
    bool editAction();
    // Asks first; `visibleRows` is how many rows the list shows (for the top row).
    bool deleteAction(int32_t visibleRows);
    bool complete();
    bool incomplete();

    bool changed() const { return changed_; }
    bool editable() const { return editable_; }
    ActionOwnerKind ownerKind() const { return kind_; }
    const TActionItemList& list() const { return list_; }
    const TActionItem* action(int32_t row) const;
    // The row of the list's next action; -1 for none.
    int32_t nextActionRow() const { return list_.nextDueIndex; }

    // The best rank of the portion marks of the actions' text lines (0 none).
    int32_t highestRank() const;
    // "Edit Action List " + "(Process Risks)", "(Product Risks)" or "(Problems)".
    std::string helpTopic() const;

    // The hidden demonstration fill: available for a question's non-empty list in an element
    // whose name begins with "ZUK ". Each step adds the k-th of six actions; false when no
    // step was taken (all six added, or the fill is not available).
    bool demoFillAvailable() const;
    bool demoFillStep(int32_t k);

private:
    bool runEditor(int32_t position);

    TElement& element_;
    TModelRecord& owner_;
    TActionItemList& list_;
    bool editable_;
    EditAction edit_;
    ActionOwnerKind kind_;
    int32_t selected_ = -1;
    int32_t topRow_ = 0;
    bool changed_ = false;
};

// The two lines an action's text takes in a row `width` pixels wide: the first is the longest
// prefix that fits, cut at an earlier carriage return or moved back to a word break; the second
// is the rest, trimmed and cut the same way. A text of the single character 0xFF is empty and
// line feeds are dropped.
std::pair<std::string, std::string> splitActionRowText(std::string_view text, int32_t width,
                                                       const TextWidthFunction& textWidth);

// "       [$" + 8 hexadecimal digits + "  " + the decimal id + "]    ".
std::string actionObjectIdText(uint32_t objectId);

} // namespace korva
