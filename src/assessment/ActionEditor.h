#pragma once
// The Edit Action Item dialog without its widgets. One session edits the action items of one
// owner (a question, a product risk or a problem) one at a time: it moves back and forth
// through the owner's list, creates new items at its end, keeps a copy of the list as it was
// at opening so that Cancel can put everything back, and decides what the dialog shows.
//
// How the dialog uses it: `open(position)`, then after every change of a control
// `changed(controls, fromRating)`; the buttons call `next()`, `previous()`, `ok()` and
// `cancel()`; after the modal loop `finish()` gives the result of EditActionItem. After each
// call the dialog reads `controls()` (the values to show) and `display()`.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Element.h"

namespace korva {

// Who owns the list: a question of a process risk, a product risk or a problem.
enum class ActionOwnerKind : int32_t { Question = 0, ProdRisk = 1, Problem = 2 };

// The owner kind of a record by its kind letter: 'R' product risk, 'P' problem, else question.
ActionOwnerKind actionOwnerKindOf(const TModelRecord& owner);

// The items of the rating combos: likelihood "(Unknown)", "5 - Very High" ... "1 - Very Low";
// impact "(unk)", "5" ... "1", "n/a".
extern const std::array<const char*, 6> kActionLikelihoodItems;
extern const std::array<const char*, 7> kActionImpactItems;

// The warning under a blank title.
extern const char* const kBlankActionTitleWarning;
// Asked before Delete clears a date picker (optional warning slot 2).
extern const char* const kClearActionDateWarning;
inline constexpr int32_t kClearDateWarningSlot = 2;

// The controls as plain values. Dates are day numbers, 0 for none. Rating combos hold the
// index of their item: likelihood 0 .. 5, impacts 0 .. 6, -1 for no selection.
struct ActionEditControls {
    std::string title;
    std::string notes;
    int32_t dueDate = 0;
    int32_t beginDate = 0;
    int32_t startedDate = 0;
    int32_t completedDate = 0;
    int32_t likelihoodIndex = 0;
    std::array<int32_t, 4> impactIndex{0, 0, 0, 0}; // performance, safety, cost, schedule
    bool operator==(const ActionEditControls&) const = default;
};

struct ActionEditDisplay {
    std::string caption;      // "Edit Action Item" or "New Action Item"
    std::string positionText; // "Action Item: (1 of 3)"
    bool ratingsVisible = false;
    bool editable = true;
    bool warningVisible = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool okEnabled = true;
    bool plusVisible = false; // the next button would create a new item
    // The current-settings line: its caption ("  Initial Risk Settings:" or "  Risk Settings
    // (after prev action):"), the likelihood part and the impact part.
    std::string settingsCaption;
    std::string settingsLikelihood;
    std::string settingsImpacts;
    std::string newLevelText; // "  " + level name + "  "
    char newLevel = 0;
    // Picker limits, day numbers: the started picker accepts nothing after startedMax, the
    // completion picker nothing before completedMin (0 for no limit) or after today.
    int32_t startedMax = 0;
    int32_t completedMin = 0;
    int32_t today = 0;
};

class ActionEditSession {
public:
    // `owner` is the question, product risk or problem whose list `list` is. Nothing is read
    // or changed before open().
    ActionEditSession(TElement& element, ActionOwnerKind kind, TActionItemList& list, bool editable,
                      TModelRecord& owner);
    ~ActionEditSession();
    ActionEditSession(const ActionEditSession&) = delete;
    ActionEditSession& operator=(const ActionEditSession&) = delete;

    // Keeps a copy of every action and shows the item at `position`; a position outside the
    // list starts with a new item.
    void open(int32_t position);

    // A control changed; `fromRating` when it was a rating combo (the level preview follows).
    void changed(const ActionEditControls& controls, bool fromRating);

    // Next (PgDn) and Previous (PgUp): false when the button is disabled, the title is blank
    // or the due-date move was refused; the item is then kept on show.
    bool next();
    bool previous();
    // OK (F10): false keeps the dialog open. On true every new item is confirmed.
    bool ok();
    // Cancel: the list, its count and the object index are as they were at opening.
    void cancel();
    // After the dialog closed (OK or not): registers any stored item still without object id;
    // the result of EditActionItem (true when anything was stored).
    bool finish();

    // The hidden numbering aid's pass: presses Next when there is a title, then numbers the
    // item shown with its position ("00001"). False once Next can go no further.
    bool numberingPass();

    const ActionEditControls& controls() const { return controls_; }
    const ActionEditDisplay& display() const { return display_; }
    int32_t position() const { return position_; }
    bool modified() const { return modified_; }
    bool saved() const { return saved_; }
    ActionOwnerKind ownerKind() const { return kind_; }
    // The help topic: "Edit Action Item " + "(Process Risks)", "(Product Risks)" or
    // "(Problems)".
    std::string helpTopic() const;

private:
    struct Backup;

    void showItem(int32_t position);
    void store();
    bool titleValid() const;
    bool moveBy(int32_t step);
    bool slipDueDate();
    void refreshDisplay(bool ratingChanged);
    void updateSettingsLine();
    TActionItem* current() const;
    TItem* ownerItem() const;

    TElement& element_;
    ActionOwnerKind kind_;
    TActionItemList& list_;
    bool editable_;
    TModelRecord& owner_;
    std::vector<Backup> backup_;
    int32_t backupNextDueDate_ = 0;
    int32_t backupNextDueIndex_ = -1;
    int32_t position_ = 0;
    bool modified_ = false;
    bool saved_ = false;
    bool newUntouched_ = false; // the item shown was created here and not typed into
    ActionEditControls controls_;
    ActionEditDisplay display_;
};

// The current-settings impact text of four impact combo items: for each "  " + trimmed item +
// "   "; longer than 8 characters without blanks, "   " becomes "  "; longer than 15, "  "
// becomes " ".
std::string actionSettingsImpactText(const std::array<int32_t, 4>& impactIndex);

// The first due date of a new item: today + 1 at position 0, else the previous due date + 1
// (at most the latest date); a Saturday or Sunday moves on to the Monday.
int32_t newActionDueDate(int32_t position, int32_t previousDueDate, int32_t today);

} // namespace korva
