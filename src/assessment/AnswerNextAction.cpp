// The answer window's next action, due date, action list, references, notes, administrator
// message and classification.
#include <algorithm>

#include "assessment/ActionListEdits.h"
#include "assessment/AnswerSession.h"
#include "controls/DateField.h"
#include "model/DueDates.h"
#include "model/ItemCaptions.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

// Counted in chars of the std::string, since actionTextChanged cuts with substr. Longer input is
// shortened without a message.
constexpr int32_t kActionTextLimit = 180;
// Index into gWarningFlags, where the default optionalWarning keeps this warning's "don't show
// again" choice. Two warnings sharing a slot would silence each other.
constexpr int32_t kAttachWarningSlot = 3;

// checkNextAction shows one of these two messages when just one half of the action, text or date,
// is filled in. OK discards the action and Cancel keeps the user in the field.
constexpr const char* kDateWithoutTextMessage =
    "A due date has been specified without a text description - the due date will be discarded.";
constexpr const char* kTextWithoutDateMessage =
    "A next action has been specified without a due date - the action will be discarded.";
constexpr const char* kSharedDriveWarning =
    "In order to be sure that other users will be able\rto view your referenced files, please try "
    "to locate\rfiles that you want to reference on a shared network\rdrive where other users "
    "will have access.";

// Finds an action by its id rather than its position, because a position or pointer taken earlier
// may no longer hold once a check has removed an entry. Null slots are skipped, and null comes
// back when the action is gone.
TActionItem* findAction(TActionItemList& actions, uint32_t objectId) {
    // Bounded by both the stored count and the real vector size, so a count larger than the vector
    // cannot index past its end.
    for (int32_t i = 0; i < actions.count && static_cast<size_t>(i) < actions.items.size(); ++i) {
        TActionItem* action = actions.items[static_cast<size_t>(i)].get();
        if (action != nullptr && action->objectId == objectId) return action;
    }
    return nullptr;
}

} // namespace

// Copies the next due action into the edit controls and works out what may be edited. The paths
// that change the action, its date or its completion come back here or to showQuestion, so the
// enabled flags follow the list.
void AnswerSession::showNextAction() {
    AnswerDisplay& d = display_;
    AnswerControls& c = controls_;
    if (question_ == nullptr || element_ == nullptr) {
        c.actionText.clear();
        c.dueDate = 0;
        d.actionEditReadOnly = true;
        d.dueDateEnabled = false;
        d.actionCompletedEnabled = false;
        d.timeLeftText = "No Next Action";
        return;
    }
    const TActionItem* action = nextAction();
    // An existing action stays editable even when the list is full; the maximum matters just when
    // typing would create a new one. With a maximum of 3, three stored actions and no next action,
    // the field is locked.
    d.actionEditReadOnly =
        !editable_ || (action == nullptr && question_->actions.count >= element_->maxActionCount);
    if (action == nullptr) {
        c.actionText.clear();
        c.dueDate = 0;
        d.dueDateEnabled = false;
        d.timeLeftText = "No Next Action";
    } else {
        c.actionText = action->text;
        c.dueDate = action->dueDate;
        d.dueDateEnabled = !d.actionEditReadOnly;
        // Completion is tested first, so a finished action shows its completion day even if its
        // due date has passed. An action due today is not yet over due, as the comparison is
        // strict, and falls through to the time remaining.
        if (action->completed > 0) {
            d.timeLeftText = "(Completed: " + JulianToText(action->completed) + " )";
        } else if (action->dueDate < TodayJulian()) {
            d.timeLeftText = "(Over Due)";
        } else {
            std::string left;
            DueDateText(action->dueDate, left);
            d.timeLeftText = "(Time remaining: " + left + ")";
        }
    }
    d.actionCompletedEnabled = d.dueDateEnabled;
    touch();
}

// ---------------------------------------------------------------------------------------------
// The next-action edit

void AnswerSession::actionTextChanged(const std::string& text) {
    controls_.actionText = text.substr(0, kActionTextLimit);
    if (loading_ || question_ == nullptr || element_ == nullptr) return;
    TQuestion& q = *question_;
    TActionItem* action = nextAction();
    if (display_.actionEditReadOnly) {
        // A read-only field gets the stored text back, which undoes whatever was typed into it.
        controls_.actionText = action != nullptr ? action->text.str() : std::string();
        return;
    }
    if (action == nullptr) {
        if (controls_.actionText.empty() || display_.actionEditReadOnly ||
            q.actions.count >= element_->maxActionCount)
            return;
        // Must come before the action is added: SetDefaultPerformer does nothing once the question
        // has an action.
        SetDefaultPerformer();
        auto created = std::make_unique<TActionItem>();
        InitActionItem(*created);
        created->text = controls_.actionText;
        created->dueDate = TodayJulian();
        created->completed = 0;
        created->description.clear();
        const int32_t position = AddActionToList(*element_, q.actions, created);
        if (position < 0) return;
        // The action is fetched again from its place in the list, which owns it from here on;
        // `created` is not used after the call.
        TActionItem* placed = q.actions.items[static_cast<size_t>(position)].get();
        SetEditLock(3, *element_, placed->objectId);
        // checkNextAction and dueDateChanged delete and reschedule by nextDueIndex, so it has to
        // point at the new action before the user goes on typing.
        q.actions.nextDueIndex = position;
        q.actions.nextDueDate = placed->dueDate;
        // The new action is a change of the question like any other, so leaving it logs it.
        doDataChanged();
        showQuestion();
        return;
    }
    if (controls_.actionText != action->text) {
        // Tells validateQuestion that the user touched the action text during this visit.
        nextActionEdited_ = true;
        action->text = controls_.actionText;
        doDataChanged();
        reApplyWhenTbd();
    }
}

// Runs the check when the edit loses focus. On refusal the focus is asked back, and the false
// result lets openActionList stop before its dialog opens. The question is redrawn in both cases,
// since the check may have deleted the action.
bool AnswerSession::actionEditExit() {
    const bool accepted = checkNextAction();
    if (!accepted) requestFocus(AnswerFocus::ActionEdit);
    showQuestion();
    return accepted;
}

// Checks that text and due date are either both present or both blank. For example, text of two
// spaces with a due date set trims to empty and gives the first message; "Call" with due date 0
// gives the second. True means the user may leave, including after agreeing to discard the action.
bool AnswerSession::checkNextAction() {
    // Cleared on entry, so the flag describes just the latest check; it is set when the user
    // declines the discard.
    actionCheckRefused_ = false;
    if (question_ == nullptr || element_ == nullptr) return true;
    TQuestion& q = *question_;
    if (nextAction() == nullptr) return true;
    // A negative day counts as blank, the same as 0.
    const int32_t due = std::max(controls_.dueDate, 0);
    const std::string text = platform::trimmed(controls_.actionText);
    const char* message = nullptr;
    if (text.empty() && due != 0)
        message = kDateWithoutTextMessage;
    else if (due == 0 && !text.empty())
        message = kTextWithoutDateMessage;
    if (message == nullptr) return true;
    if (prompts_.message(MessageKind::Warning, message, buttons::OKCancel) != platform::idOk) {
        actionCheckRefused_ = true;
        return false;
    }
    // Deleting can bring another action forward, so nextAction() is asked again and the edit lock
    // moves to that action, or is released when none is left.
    DeleteActionFromList(*element_, q.actions, q.actions.nextDueIndex);
    if (const TActionItem* next = nextAction())
        SetEditLock(3, *element_, next->objectId);
    else
        ClearEditLock(3, *element_);
    // Removing the action is a change the comparison must see.
    doDataChanged();
    showNextAction();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Due date and completion

void AnswerSession::dueDateChanged(int32_t day) {
    controls_.dueDate = std::max(day, 0);
    if (loading_ || question_ == nullptr || element_ == nullptr) return;
    TActionItem* action = nextAction();
    if (action == nullptr) return;
    SetDefaultPerformer();
    // An unchanged date ends here, before any prompt or logging, so a control that reports the
    // same day again does no harm.
    if (controls_.dueDate == action->dueDate) return;
    // A blank picker leaves the action as it is; the check on leaving offers to discard it.
    if (controls_.dueDate == 0) return;
    TQuestion& q = *question_;
    if (!prompts_.slipActionDueDate(q.actions, q.actions.nextDueIndex, controls_.dueDate)) {
        // The move was refused, so the picker returns to the date the action still has.
        controls_.dueDate = action->dueDate;
        touch();
        return;
    }
    doDataChanged();
    // The moved action may no longer be the earliest, so the next due one is chosen again before
    // the redraw.
    FindNextDueAction(q.actions);
    showQuestion();
}

// Passes a typed day on when it differs from the stored one, so keys that leave the date as it was
// cause no work.
void AnswerSession::dueDateKeyReleased(int32_t day) {
    const TActionItem* action = nextAction();
    if (action != nullptr && day != action->dueDate) dueDateChanged(day);
}

// Turns typed text into a day. A negative result is unreadable text and is rejected; 0 is a blank
// and skips the range test; other days must lie within the date field's limits. True means the
// text was accepted, not that the date was stored, since dueDateChanged may still put the old date
// back.
bool AnswerSession::dueDateTextEntered(const std::string& text) {
    const int32_t day = TextToJulian(text);
    if (day < 0) return false;
    if (day > 0 && !dayInRange(day, kDateFieldMinDay, kDateFieldMaxDay)) return false;
    dueDateChanged(day);
    return true;
}

// Marks the next action as done today, provided the question passes the checks for leaving it.
void AnswerSession::actionCompleted() {
    if (!display_.actionCompletedEnabled || question_ == nullptr) return;
    TQuestion& q = *question_;
    TActionItem* action = nextAction();
    if (action == nullptr) return;
    // The id is kept because validateQuestion can delete this very action through checkNextAction,
    // after which the pointer must not be used.
    const uint32_t id = action->objectId;
    // Set before the checks on purpose: validateQuestion asks about an overdue action just while
    // `completed` is 0, so finishing a late action does not raise that warning.
    action->completed = TodayJulian();
    if (validateQuestion()) {
        FindNextDueAction(q.actions);
        doDataChanged();
        showQuestion();
        return;
    }
    // The checks kept the user here: the action is open again (when it is still there).
    if (TActionItem* again = findAction(q.actions, id)) again->completed = 0;
    touch();
}

// Settles the pending edit first, then hands the whole list to the dialog. A refused check leaves
// the user in the action edit.
void AnswerSession::openActionList() {
    if (!display_.actionListEnabled || question_ == nullptr || element_ == nullptr) return;
    if (!actionEditExit()) return;
    TQuestion& q = *question_;
    // Remembered before SetDefaultPerformer may fill in another one, so that cancelling the dialog
    // can put it back.
    const uint32_t performer = q.perform;
    SetDefaultPerformer();
    // The lock on the single action is released while the dialog works on the list, and taken
    // again below for whichever action is next by then.
    ClearEditLock(3, *element_);
    if (prompts_.showActionList(*element_, q, editable_)) {
        doDataChanged();
        showQuestion();
    } else {
        q.perform = performer;
        controls_.performerText = PersonName(*element_, performer);
    }
    if (const TActionItem* next = nextAction())
        SetEditLock(3, *element_, next->objectId);
    else
        ClearEditLock(3, *element_);
    touch();
}

// ---------------------------------------------------------------------------------------------
// References, notes, administrator message, classification

void AnswerSession::referenceChanged(const std::string& text) {
    controls_.reference = text.substr(0, kReferenceFieldLimit);
    if (loading_ || question_ == nullptr) return;
    if (display_.textReadOnly) {
        controls_.reference = question_->reference;
        return;
    }
    // Runs before the text is stored, because SetDefaultPerformer skips a question that already
    // has a reference. Blank text does not bring in a performer.
    if (!platform::trimmed(controls_.reference).empty()) SetDefaultPerformer();
    if (question_->reference != controls_.reference) {
        question_->reference = controls_.reference;
        doDataChanged();
        reApplyWhenTbd();
    }
}

void AnswerSession::refFilesChanged(const std::string& text) {
    controls_.refFiles = text.substr(0, kReferenceFieldLimit);
    if (loading_ || question_ == nullptr) return;
    if (display_.textReadOnly) {
        controls_.refFiles = question_->refFile;
        return;
    }
    if (!platform::trimmed(controls_.refFiles).empty()) SetDefaultPerformer();
    // Compared before the store below overwrites the old value. Blanks at either end do not count
    // as a change, yet the text is stored exactly as typed.
    const bool differs =
        platform::trimmed(controls_.refFiles) != platform::trimmed(question_->refFile);
    question_->refFile = controls_.refFiles;
    if (differs) doDataChanged();
    display_.launchEnabled = !platform::trimmed(controls_.refFiles).empty();
    touch();
}

// Adds a chosen file to the question's list: shared-drive warning, file choice, then the length
// check. Cancelling or failing at any of these leaves the stored list as it was.
void AnswerSession::attachFile() {
    if (question_ == nullptr || element_ == nullptr || !display_.attachEnabled ||
        display_.textReadOnly)
        return;
    if (prompts_.optionalWarning(kSharedDriveWarning, buttons::OKCancel, kAttachWarningSlot) !=
        platform::idOk)
        return;
    std::string folder = element_->fileName.folder().bytes();
    // attachReferenceFile compares a plain prefix, so the folder needs its closing slash; without
    // it "/a/proj" would also match "/a/projects/x.txt".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string chosen;
    if (!prompts_.chooseReferenceFile(folder, chosen) || chosen.empty()) return;
    std::string list;
    // An element without a file name has no folder to be relative to, so the file keeps its full
    // name.
    if (!attachReferenceFile(question_->refFile, chosen, element_->fileName.empty() ? "" : folder,
                             kReferenceFieldLimit, list)) {
        prompts_.message(MessageKind::Warning, referenceLimitMessage(kReferenceFieldLimit),
                         buttons::OK);
        return;
    }
    question_->refFile = list;
    controls_.refFiles = list;
    doDataChanged();
    display_.launchEnabled = !platform::trimmed(list).empty();
    touch();
}

void AnswerSession::launchFile() {
    if (question_ == nullptr || element_ == nullptr) return;
    // The user picks one line of the stored list; an empty line means nothing was picked, and
    // nothing is opened.
    const std::string line = prompts_.selectFileFromList(question_->refFile);
    if (!line.empty()) prompts_.openReference(*element_, line);
}

void AnswerSession::refFilesDoubleClicked(int32_t caret) {
    if (question_ == nullptr || element_ == nullptr) return;
    // Uses the text in the control, not the stored list, because the caret position belongs to
    // what is displayed.
    const std::string line = lineAtCaret(controls_.refFiles, caret);
    if (!line.empty()) prompts_.openReference(*element_, line);
}

// Works like referenceChanged, but writing notes does not bring in the default performer.
void AnswerSession::notesChanged(const std::string& text) {
    controls_.notes = text.substr(0, kReferenceFieldLimit);
    if (loading_ || question_ == nullptr) return;
    if (display_.textReadOnly) {
        controls_.notes = question_->notes;
        return;
    }
    if (question_->notes != controls_.notes) {
        question_->notes = controls_.notes;
        doDataChanged();
    }
}

void AnswerSession::adminMessage() {
    if (question_ == nullptr || !display_.adminMessageVisible) return;
    // The editor works directly on the question's message, so a true result means the data has
    // already changed and just needs recording.
    if (prompts_.editAdminMessage(question_->admin, administrator_)) doDataChanged();
}

// Turns the selected list entry into a classification code.
void AnswerSession::classificationChanged(int32_t index) {
    controls_.classificationIndex = std::max(index, 0);
    if (loading_ || question_ == nullptr || element_ == nullptr) return;
    if (!display_.classificationEnabled) {
        // When the field is disabled, the selection is looked up again from the stored code.
        controls_.classificationIndex = FindSecMarkIndex(*element_, question_->classified);
        return;
    }
    const std::vector<int32_t>& codes = element_->secClassInfo.definitionCodes;
    int32_t code = 0;
    // Entry 0 stands for no classification, so entry 1 maps to codes[0] and entry 2 to codes[1].
    // An index outside the list gives code 0.
    if (index > 0 && static_cast<size_t>(index) <= codes.size())
        code = codes[static_cast<size_t>(index) - 1];
    if (question_->classified != code) {
        question_->classified = code;
        doDataChanged();
    }
    showQuestion();
}

} // namespace korva
