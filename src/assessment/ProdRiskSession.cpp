// The product-risk and problem editor's session: loading through the item editor cycle, the
// rights, the ratings, the texts, the next action, the action list and the reference files.
#include "assessment/ProdRiskSession.h"

#include <algorithm>
#include <set>

#include "assessment/ActionListEdits.h"
#include "assessment/AnswerRules.h"
#include "assessment/ItemEditorParts.h"
#include "controls/OptWarning.h"
#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ItemCaptions.h"
#include "model/KBase.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "setup/UserRights.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

// The item and its next action hold separate edit locks, so the action's lock can move to another
// action or be cleared while the item stays locked.
constexpr int32_t kItemSlot = 2;
constexpr int32_t kNextActionSlot = 3;

// A text that is just the single byte FF counts as blank too, besides an empty one or one of
// blanks only.
bool blankActionText(std::string_view text) {
    return text == "\xFF" || platform::trimmed(text).empty();
}

// Finds an action by its id rather than its place, for callers whose list may have lost entries
// meanwhile. The search stops at the smaller of the count and the vector's size and skips empty
// entries; nullptr means the action is gone.
TActionItem* actionWithId(TActionItemList& actions, uint32_t objectId) {
    const int32_t used =
        std::min<int32_t>(actions.count, static_cast<int32_t>(actions.items.size()));
    for (int32_t i = 0; i < used; ++i) {
        TActionItem* action = actions.items[static_cast<size_t>(i)].get();
        if (action != nullptr && action->objectId == objectId) return action;
    }
    return nullptr;
}

std::string Limited(const std::string& text, size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

} // namespace

// ---- Combos and labels ----

int32_t likelihoodComboIndex(int32_t likelihood) {
    return InvertScale(likelihood);
}

// The combo lists the likelihoods from high to low after its blank entry: index 1 gives 5, index 2
// gives 6 - 2 = 4, index 5 gives 1. Index 0 and everything outside 1 to 5 give 0, no rating.
int16_t likelihoodFromComboIndex(int32_t index) {
    return static_cast<int16_t>(index >= 1 && index <= 5 ? 6 - index : 0);
}

std::string prodRiskKindLabel(ItemEditorKind kind) {
    return kind == ItemEditorKind::Problems ? problem : product_risk;
}

// Empty when both labels are the same, so that a caller can tell that there is no separate second
// label.
std::string prodRiskKindLabel2(ItemEditorKind kind) {
    const std::string& first = prodRiskKindLabel(kind);
    const std::string& second = kind == ItemEditorKind::Problems ? problem2 : product_risk2;
    return second == first ? std::string() : second;
}

std::string prodRiskHelpTopic(ItemEditorKind kind) {
    return kind == ItemEditorKind::Problems ? "Editing Problems" : "Editing Product Risks";
}

std::string prodRiskContinueCaption(ItemEditorKind kind) {
    return "Continue (Next " + prodRiskKindLabel(kind) + ")";
}

std::string prodRiskKeyboardHelp(ItemEditorKind kind) {
    const std::string label = prodRiskKindLabel(kind);
    return "Page-up/Page-down: Previous/Next " + label +
           "\rAlt-PgUp/Alt-PgDn : Previous/Next Category\r\rF4: Pull-down/Expanded options "
           "(editing fields)\rF5: Detailed Editing/Additional Options\r\rF6: Mark \"Next Action\" "
           "as \"Completed\"\rF7: View Action Item List (Edit Actions)\rF9: Advance to Next " +
           label + ", Reset to First Field";
}

// The start of the item's title up to and including its first blank, or its second when
// `classified` is set. A title "(U) R-12 Pump fails" gives "(U) R-12 " when classified and "(U) "
// otherwise. Without the blank looked for, the whole title comes back. Each "&" is doubled so that
// a caption shows it instead of marking an Alt letter.
std::string prodRiskTitlePrefix(const TItem& item, bool classified) {
    const std::string title = ReplaceAll(FormatItemTitle(item, false), "&", "&&");
    size_t blank = title.find(' ');
    if (classified && blank != std::string::npos) blank = title.find(' ', blank + 1);
    return blank == std::string::npos ? title : title.substr(0, blank + 1);
}

// ---- View defaults ----

int32_t ProdRiskView::message(MessageKind kind, const std::string& text,
                              platform::MessageButtons buttonSet) {
    return platform::ui().messageBox(kind, text, platform::defaultCaption(kind), buttonSet);
}

// A slot outside the flag table has no "don't show" flag to keep, so the text goes out as a plain
// warning. Otherwise the flag is handed over by reference and written back after the answer, which
// carries the user's choice to the next warning of that slot.
int32_t ProdRiskView::optionalWarning(const std::string& text, platform::MessageButtons buttonSet,
                                      int32_t slot) {
    if (slot < 0 || slot >= kWarningFlagCount)
        return message(MessageKind::Warning, text, buttonSet);
    bool dontShow = gWarningFlags[static_cast<size_t>(slot)];
    const int32_t answer = ShowOptionalWarning(text, MessageKind::Warning, buttonSet, dontShow);
    gWarningFlags[static_cast<size_t>(slot)] = dontShow;
    return answer;
}

// Without a dialog of its own a view chooses nothing, and attachFile then ends without touching
// the item.
bool ProdRiskView::chooseReferenceFile(const std::string&, std::string&) {
    return false;
}

// Without a dialog the first line that is not blank is taken, trimmed. An empty result means there
// is nothing to open, and launchFile then does nothing.
std::string ProdRiskView::selectFileFromList(std::string_view fileList) {
    const std::vector<std::string> lines = splitTextLines(fileList);
    for (const std::string& line : lines)
        if (!platform::trimmed(line).empty()) return platform::trimmed(line);
    return {};
}

void ProdRiskView::openReference(const TElement& element, std::string_view reference) {
    OpenReference(element, reference);
}

bool ProdRiskView::editAdminMessage(TAdminMessage&, bool) {
    return false;
}

// False stands for a cancelled list, so openActionList puts the performer back and takes over
// nothing.
bool ProdRiskView::showActionList(TElement&, TProdRisk&, bool) {
    return false;
}

bool ProdRiskView::slipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate) {
    return SlipActionDueDate(actions, index, newDueDate);
}

// Does nothing without a client or for an element that is not on the server. A failed update is
// reported to the user but not returned, so loading goes on with the element as it is.
void ProdRiskView::getUpdates(TElement& element) {
    if (gClientFunctions == nullptr || !IsServerElement(element)) return;
    std::string text;
    gClientFunctions->GetUpdates(&element, text);
    if (!gClientFunctions->lastError.empty()) gClientFunctions->ShowLastError();
}

void ProdRiskView::showInformation(std::string_view text) {
    message(MessageKind::Information, std::string(text), buttons::OK);
}

void ProdRiskView::showSaveError(std::string_view text) {
    message(MessageKind::Error, std::string(text), buttons::OK);
}

// ---- The session ----

ProdRiskSession::ProdRiskSession(ProdRiskView& view, const OpenElements& elements)
    : view_(view), cycle_(*this, elements) {}

ProdRiskSession::~ProdRiskSession() = default;

TProdRisk* ProdRiskSession::item() const {
    return asProdRisk(cycle_.currentItem());
}

// The index is tested against both the count and the vector, so an unset or outdated one gives
// nullptr. It is only as fresh as the last FindNextDueAction, and the pointer must be fetched
// again after anything that may delete or replace actions.
TActionItem* ProdRiskSession::nextAction() const {
    const TProdRisk* risk = item();
    if (risk == nullptr) return nullptr;
    const TActionItemList& actions = risk->actions;
    if (actions.nextDueIndex < 0 || actions.nextDueIndex >= actions.count ||
        static_cast<size_t>(actions.nextDueIndex) >= actions.items.size())
        return nullptr;
    return actions.items[static_cast<size_t>(actions.nextDueIndex)].get();
}

// Refuses other item kinds and a kind without items before anything is loaded. The kind doubles as
// the index into the element's risk types. The markings are loaded before the cycle starts, ahead
// of anything it does with the first item.
bool ProdRiskSession::start(TElement& element, ItemEditorKind kind, int32_t categoryIndex,
                            int32_t itemNumber) {
    if (kind != ItemEditorKind::ProductRisks && kind != ItemEditorKind::Problems) return false;
    if (element.riskTypes[static_cast<size_t>(kind)].itemCount == 0) return false;
    LoadElementMarkings(element, false);
    return cycle_.Start(element, kind, categoryIndex, itemNumber);
}

void ProdRiskSession::changed() {
    cycle_.MarkChanged();
}

// Makes the action lock follow the next action, or clears it when there is none. It reads the
// current index, so call it after FindNextDueAction or a deletion, not before.
void ProdRiskSession::lockNextAction() {
    TElement* e = element();
    if (e == nullptr) return;
    if (const TActionItem* next = nextAction())
        SetEditLock(kNextActionSlot, *e, next->objectId);
    else
        ClearEditLock(kNextActionSlot, *e);
}

// Reading the request clears it, so a refused field gets the focus back once and not on every
// later query.
ProdRiskFocus ProdRiskSession::takeFocusRequest() {
    const ProdRiskFocus focus = focus_;
    focus_ = ProdRiskFocus::None;
    return focus;
}

// ---- Loading and rights ----

void ProdRiskSession::LoadCurrentItem() {
    TElement& e = *element();
    // Updates are fetched before the item is looked up, so the pointer used below belongs to the
    // element as it stands after them.
    view_.getUpdates(e);
    TProdRisk* risk = item();
    if (risk == nullptr) return;
    // The next due index has to be known before lockNextAction, which locks whichever action it
    // points at.
    FindNextDueAction(risk->actions);
    SetEditLock(kItemSlot, e, risk->objectId);
    lockNextAction();
    if (UpdateIndexHook)
        UpdateIndexHook(static_cast<int32_t>(kind()), cycle_.currentItemIndex(), 0);
    // Copied before ApplyRatings runs, because that may correct the first ratings or the level and
    // mark the item changed; the copy keeps the values from before this.
    cycle_.takeItemCopy();
    nextActionEdited_ = false;
    actionEditTag_ = 0;
    ApplyEditRights();
    ApplyRatings();
    scanClassification();
    view_.itemLoaded();
}

// The rights nest: an administrator counts as manager, and a manager may rate. Initiator, monitor
// and approver are managers, while the performer gains only the right to rate. All of it rests on
// the person ids stored in the item, so it must run again whenever an assignment changes.
void ProdRiskSession::ApplyEditRights() {
    const TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr) return;
    isAdmin_ = CurrentUserIsAdmin(*e);
    manager_ = CurrentUserIsOneOf(*e, risk->initialize, risk->monitor, risk->approve) || isAdmin_;
    mayRate_ = CurrentUserIs(*e, risk->perform) || manager_;
    restricted_ = IsExtractElement(*e) || IsServerElement(*e);
    ItemEditorRightsInput in;
    in.kind = kind();
    in.restricted = restricted_;
    in.serverElement = IsServerElement(*e);
    in.mayRate = mayRate_;
    in.manager = manager_;
    in.isAdmin = isAdmin_;
    in.inFilter = TestBit(group()->filterBits[fmPrimary], risk->position);
    rights_ = computeItemEditorRights(in);
}

// Typing into an open next action stays possible in a full list, since it only alters that action.
// With no open action typing would add one, so the field is read-only once the count reaches the
// maximum: 10 completed actions of at most 10 lock it.
bool ProdRiskSession::actionEditReadOnly() const {
    const TProdRisk* risk = item();
    const TElement* e = element();
    if (risk == nullptr || e == nullptr || !editable()) return true;
    return nextAction() == nullptr && risk->actions.count >= e->maxActionCount;
}

bool ProdRiskSession::dueDateEnabled() const {
    return editable() && nextAction() != nullptr;
}

bool ProdRiskSession::actionCompletedEnabled() const {
    return dueDateEnabled();
}

// A user without edit rights may still open a list that has actions, to view it; openActionList
// passes the missing right on to the view.
bool ProdRiskSession::actionListEnabled() const {
    const TProdRisk* risk = item();
    return risk != nullptr && (editable() || risk->actions.count > 0);
}

bool ProdRiskSession::launchEnabled() const {
    const TProdRisk* risk = item();
    return risk != nullptr && !platform::trimmed(risk->refFiles).empty();
}

// ---- Ratings ----

bool ProdRiskSession::applyDefaultPerformer() {
    TProdRisk* risk = item();
    if (risk == nullptr || group() == nullptr) return false;
    return ApplyDefaultPerformer(*group(), *risk);
}

// Area 0 is the likelihood; 1 to 4 are the performance, safety, cost and schedule impacts, in the
// order of the array below. Choosing a real rating, not the blank entry, also fills in the default
// performer.
void ProdRiskSession::ratingChanged(int32_t area, int32_t comboIndex) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !editable() || area < 0 || area > 4) return;
    if (comboIndex != 0) applyDefaultPerformer();
    bool differs = false;
    if (area == 0) {
        differs = AssignIfChangedSmallInt(risk->probability, likelihoodFromComboIndex(comboIndex));
    } else {
        uint8_t* impacts[4] = {&risk->perfImpact, &risk->safeImpact, &risk->costImpact,
                               &risk->schdImpact};
        const int32_t stored = impactFromComboIndex(comboIndex);
        // A negative value means that the combo entry stands for no storable impact, and the
        // rating stays as it is.
        if (stored >= 0) {
            differs = AssignIfChangedByte(*impacts[area - 1], static_cast<uint8_t>(stored));
        }
    }
    if (differs) changed();
    ApplyRatings();
}

void ProdRiskSession::weightChanged(int32_t weight) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !rights_.weight.enabled) return;
    if (risk->weight != weight) {
        risk->weight = weight;
        // The category's sums depend on the weights of its items, so they are redone as soon as
        // one weight differs.
        if (TCategory* c = category()) SumCategoryWeights(*group(), *c);
        changed();
    }
    ApplyRatings();
}

// Brings the values derived from the ratings up to date: the ratings before any action, and the
// risk level. The item is marked changed only when one of them really differs, so this can run on
// every load and after every rating event without making an untouched item look edited.
void ProdRiskSession::ApplyRatings() {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr) return;
    bool modified = false;
    // While no action is completed the ratings typed are the ratings before any action.
    ResetLikelihoodWithoutActions(risk->origProbability, risk->probability, risk->actions,
                                  modified);
    ResetImpactWithoutActions(risk->origPerfImpact, risk->perfImpact, risk->actions, modified);
    ResetImpactWithoutActions(risk->origSafeImpact, risk->safeImpact, risk->actions, modified);
    ResetImpactWithoutActions(risk->origCostImpact, risk->costImpact, risk->actions, modified);
    ResetImpactWithoutActions(risk->origSchdImpact, risk->schdImpact, risk->actions, modified);
    if (AssignIfChangedChar(risk->level, ComputeRiskLevel(*e, *risk, kImpactActive)))
        modified = true;
    if (modified) changed();
}

void ProdRiskSession::takeRatingsFromActionList() {
    TProdRisk* risk = item();
    if (risk == nullptr) return;
    const ItemRatings r = ratingsFromActionList(*risk);
    bool differs = AssignIfChangedSmallInt(risk->probability, r.likelihood);
    // The assignment stands before `|| differs` on purpose: the other way round, the first
    // difference would skip the remaining assignments and leave old impacts in the item.
    differs = AssignIfChangedByte(risk->perfImpact, r.impacts[0]) || differs;
    differs = AssignIfChangedByte(risk->safeImpact, r.impacts[1]) || differs;
    differs = AssignIfChangedByte(risk->costImpact, r.impacts[2]) || differs;
    differs = AssignIfChangedByte(risk->schdImpact, r.impacts[3]) || differs;
    if (differs) changed();
}

// ---- Texts and choices ----

void ProdRiskSession::nameChanged(const std::string& text) {
    TProdRisk* risk = item();
    // Filling the window's fields can raise the same change events as typing. The loading test
    // here and in the other handlers keeps those from writing back into the item or marking it
    // changed.
    if (risk == nullptr || cycle_.loading() || !rights_.identifierEditable) return;
    if (AssignIfChangedStr(risk->name, Limited(text, kRiskIdLength))) changed();
}

void ProdRiskSession::descriptionChanged(const std::string& text) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !rights_.identifierEditable) return;
    if (AssignIfChangedStr(risk->desc, Limited(text, kRiskDescriptionLength))) changed();
}

void ProdRiskSession::notesChanged(const std::string& text) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !rights_.notes.enabled) return;
    if (AssignIfChangedStr(risk->notes, text)) changed();
}

void ProdRiskSession::refFilesChanged(const std::string& text) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !rights_.reference.enabled) return;
    const std::string limited = Limited(text, kReferenceFilesLimit);
    // Compared trimmed but stored as typed: a blank or line break added at the end stays in the
    // text, yet does not by itself mark the item changed.
    const bool differs = platform::trimmed(limited) != platform::trimmed(risk->refFiles);
    risk->refFiles = limited;
    if (differs) changed();
}

void ProdRiskSession::classificationChanged(int32_t index) {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || cycle_.loading() || !rights_.classification.enabled)
        return;
    if (AssignIfChangedInt(risk->classified, classificationCode(*e, index))) changed();
    // The item's own marking is the starting rank of the banner, so the banner is worked out again
    // after each choice.
    scanClassification();
}

void ProdRiskSession::userFieldToggled(int32_t field, bool checked) {
    TProdRisk* risk = item();
    if (risk == nullptr || cycle_.loading() || !rights_.userFields.enabled || field < 0 ||
        field > 5)
        return;
    // Each check box is one bit of the same word; setting or clearing it leaves the other five
    // fields as they were.
    const uint16_t bit = udfBit(field);
    const auto value = static_cast<uint16_t>(checked ? (risk->udf | bit) : (risk->udf & ~bit));
    if (AssignIfChangedWord(risk->udf, value)) changed();
}

void ProdRiskSession::selectionChanged(int32_t selection, int32_t index) {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || cycle_.loading() || !rights_.userFields.enabled ||
        selection < 0 || selection >= kUserVarDefCount)
        return;
    // The item stores the selection's code, not its place in the combo, so the index is translated
    // through the element first.
    if (AssignIfChangedInt(risk->udv[static_cast<size_t>(selection)],
                           userSelectionCode(*e, selection, index)))
        changed();
}

void ProdRiskSession::adminMessage() {
    TProdRisk* risk = item();
    if (risk == nullptr || !rights_.adminMessageVisible) return;
    if (view_.editAdminMessage(risk->admin, isAdmin_)) changed();
}

void ProdRiskSession::assignmentChanged() {
    if (cycle_.loading()) return;
    changed();
    // The rights depend on who is assigned, so a user who removes himself from the item can lose
    // the right to edit it at once.
    ApplyEditRights();
}

// ---- Next action ----

void ProdRiskSession::actionTextChanged(const std::string& typed) {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || cycle_.loading() || actionEditReadOnly()) return;
    const std::string text = Limited(typed, kNextActionLength);
    TActionItem* action = nextAction();
    if (action == nullptr) {
        // An emptied field adds nothing; the first text typed into it creates the action, and
        // later typing goes on in that same action.
        if (text.empty()) return;
        applyDefaultPerformer();
        auto created = std::make_unique<TActionItem>();
        InitActionItem(*created);
        created->text = text;
        // A new action is due today, so it already has a date when it is checked, and it starts
        // from the item's present ratings.
        created->dueDate = TodayJulian();
        created->completed = 0;
        created->description.clear();
        created->probability = risk->probability;
        created->perfImpact = risk->perfImpact;
        created->safeImpact = risk->safeImpact;
        created->costImpact = risk->costImpact;
        created->schdImpact = risk->schdImpact;
        // A negative result means that the action was not added, so the item is neither locked
        // anew nor marked changed.
        if (AddActionToList(*e, risk->actions, created) < 0) return;
        // Every other action is completed, so the new one is the next.
        FindNextDueAction(risk->actions);
        lockNextAction();
        changed();
        return;
    }
    if (text != action->text) {
        action->text = text;
        // Set only when the text of an existing action is altered. ValidateItemFields uses it to
        // tell an action the user has just emptied from one that was blank before.
        nextActionEdited_ = true;
        changed();
    }
}

// True when the user may go on. An action with only a date or only a text raises a warning: OK
// deletes the action and goes on, Cancel returns false and sets the tag so that the user can
// complete it. With no next action there is nothing to check.
bool ProdRiskSession::validateNextAction() {
    TProdRisk* risk = item();
    TElement* e = element();
    actionEditTag_ = 0;
    const TActionItem* action = nextAction();
    if (risk == nullptr || e == nullptr || action == nullptr) return true;
    const NextActionProblem problem = CheckNextAction(*action);
    if (problem == NextActionProblem::None) return true;
    const char* text = problem == NextActionProblem::DateWithoutText ? kDueDateWithoutTextWarning
                                                                     : kActionWithoutDueDateWarning;
    if (view_.message(MessageKind::Warning, text, buttons::OKCancel) != platform::idOk) {
        actionEditTag_ = 1;
        return false;
    }
    DeleteActionFromList(*e, risk->actions, risk->actions.nextDueIndex);
    lockNextAction();
    nextActionEdited_ = false;
    changed();
    return true;
}

// Leaving the field runs the same check, and a refusal also asks for the focus to return to the
// action text. openActionList calls this first, so an incomplete action keeps the list closed.
bool ProdRiskSession::actionEditExit() {
    const bool accepted = validateNextAction();
    if (!accepted) focus_ = ProdRiskFocus::ActionEdit;
    return accepted;
}

bool ProdRiskSession::ValidateItemFields() {
    // The person fields come first: a name that is refused or cancelled stops here, before the
    // action check can offer to delete anything.
    if (!view_.validatePersonFields()) return false;
    const TActionItem* action = nextAction();
    if (action == nullptr) {
        nextActionEdited_ = false;
        return validateNextAction();
    }
    // An action that the user has just emptied, with no text and no due date, passes without a
    // question. With a date still set it goes on to validateNextAction like any other.
    if (nextActionEdited_ && action->dueDate == 0 && blankActionText(action->text)) return true;
    const bool valid = validateNextAction();
    if (!valid) focus_ = ProdRiskFocus::ActionEdit;
    return valid;
}

void ProdRiskSession::dueDateChanged(int32_t day) {
    TProdRisk* risk = item();
    TActionItem* action = nextAction();
    if (risk == nullptr || action == nullptr || cycle_.loading() || !dueDateEnabled()) return;
    applyDefaultPerformer();
    // A blank picker leaves the action as it is; leaving the edit offers to discard it.
    if (day <= 0 || day == action->dueDate) return;
    // When the view refuses the new date, the action, the lock and the changed mark all stay as
    // they were.
    if (!view_.slipActionDueDate(risk->actions, risk->actions.nextDueIndex, day)) return;
    changed();
    // Another open action may now be due earlier, so the index is found again, and only then is
    // the lock moved.
    FindNextDueAction(risk->actions);
    lockNextAction();
}

void ProdRiskSession::actionCompleted() {
    TProdRisk* risk = item();
    TActionItem* action = nextAction();
    if (risk == nullptr || action == nullptr || !actionCompletedEnabled()) return;
    // The id is kept because the checks below may delete the action, which would leave the pointer
    // dangling.
    const uint32_t id = action->objectId;
    // Completed before the checks run, so that they see the action in its final state; a refusal
    // takes the date back.
    action->completed = TodayJulian();
    if (!ValidateItemFields()) {
        // The checks keep the user here: the action is open again, when it is still there.
        if (TActionItem* again = actionWithId(risk->actions, id)) again->completed = 0;
        return;
    }
    // Order matters here: the ratings are taken over from the list, the next open action is found
    // and locked, and ApplyRatings comes last so that the level is computed from the new ratings.
    takeRatingsFromActionList();
    FindNextDueAction(risk->actions);
    lockNextAction();
    changed();
    ApplyRatings();
}

// Opens the action list on the item itself. What the list looked like is noted beforehand, because
// the view edits it in place and the decision about the ratings afterwards needs both states.
// Cancelling restores only the performer, the one value set here before the list opens.
void ProdRiskSession::openActionList() {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || !actionListEnabled()) return;
    if (!actionEditExit()) return;
    const uint32_t performer = risk->perform;
    const bool hadNext = nextAction() != nullptr;
    const int32_t countBefore = risk->actions.count;
    // The ids present before opening, so that actions added in the list can be recognised whatever
    // their place.
    std::set<uint32_t> before;
    for (int32_t i = 0; i < countBefore && static_cast<size_t>(i) < risk->actions.items.size(); ++i)
        if (const TActionItem* a = risk->actions.items[static_cast<size_t>(i)].get())
            before.insert(a->objectId);
    applyDefaultPerformer();
    // The lock on the next action is given up while the list is open and taken again at the end,
    // by then perhaps for a different action.
    ClearEditLock(kNextActionSlot, *e);
    if (view_.showActionList(*e, *risk, editable())) {
        // The list may have been replaced with the element's records: look the item up again.
        risk = item();
        if (risk == nullptr) return;
        FindNextDueAction(risk->actions);
        bool firstAddedCompleted = false;
        for (int32_t i = 0;
             i < risk->actions.count && static_cast<size_t>(i) < risk->actions.items.size(); ++i) {
            const TActionItem* a = risk->actions.items[static_cast<size_t>(i)].get();
            // Only the first new action in list order counts. With ids 4 and 7 before and 4, 9, 7,
            // 12 after, the search stops at 9, and whether that one is completed is passed on.
            if (a != nullptr && before.count(a->objectId) == 0) {
                firstAddedCompleted = a->completed != 0;
                break;
            }
        }
        if (ratingsFollowActionList(hadNext, nextAction() != nullptr, countBefore,
                                    risk->actions.count, firstAddedCompleted))
            takeRatingsFromActionList();
        changed();
        ApplyRatings();
    } else {
        // Undoes the default performer filled in before the list was shown, so that a cancelled
        // list leaves the assignment as it was.
        risk->perform = performer;
    }
    lockNextAction();
}

// ---- Reference files ----

void ProdRiskSession::attachFile() {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || !rights_.reference.enabled) return;
    if (view_.optionalWarning(kAttachReferenceWarning, buttons::OKCancel, kAttachWarningSlot) !=
        platform::idOk)
        return;
    // An element without a file has no folder, and the empty text is passed on. The same folder
    // serves the file dialog and the form in which the chosen path is stored.
    const std::string folder = e->fileName.empty() ? std::string() : e->fileName.folder().bytes();
    std::string chosen;
    if (!view_.chooseReferenceFile(folder, chosen) || chosen.empty()) return;
    // The reference is added to a copy, so a refusal shows its message and leaves the item's list
    // untouched.
    std::string list = risk->refFiles;
    std::string message;
    if (!appendReference(list, referencePathFor(folder, chosen), message)) {
        view_.message(MessageKind::Warning, message, buttons::OK);
        return;
    }
    risk->refFiles = list;
    changed();
}

void ProdRiskSession::launchFile() {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr || !launchEnabled()) return;
    const std::string line = view_.selectFileFromList(risk->refFiles);
    if (!line.empty()) view_.openReference(*e, line);
}

// Opens the reference on the line that holds the caret, without asking for a choice as launchFile
// does. No edit right is tested, so references open from a read-only item too; a blank line opens
// nothing.
void ProdRiskSession::refFilesDoubleClicked(int32_t caret) {
    TProdRisk* risk = item();
    TElement* e = element();
    if (risk == nullptr || e == nullptr) return;
    const std::string line = lineAtCaret(risk->refFiles, caret);
    if (!line.empty()) view_.openReference(*e, line);
}

// ---- What the view shows ----

std::string ProdRiskSession::caption() const {
    // Before an item is loaded there may be no element or category; the caption then names only
    // the kind.
    const TElement* e = element();
    const TCategory* c = category();
    if (e == nullptr || c == nullptr) return "Edit " + prodRiskKindLabel(kind());
    return itemEditorCaption(prodRiskKindLabel(kind()), e->name,
                             CategoryCaption(static_cast<int32_t>(kind()), *c));
}

std::string ProdRiskSession::rankText() const {
    const TProdRisk* risk = item();
    return risk == nullptr ? std::string() : riskRankText(*risk);
}

std::string ProdRiskSession::timeLeftText() const {
    return nextActionTimeText(nextAction(), TodayJulian());
}

// Works out the banner from the item's own marking and the portion marks of its texts. The
// unclassified result is set first, so that an element without classification, or no item, leaves
// no banner of an earlier item standing.
void ProdRiskSession::scanClassification() {
    bannerRank_ = 0;
    bannerText_ = kUnclassifiedLevel;
    const TProdRisk* risk = item();
    const TElement* e = element();
    if (risk == nullptr || e == nullptr || (e->flags & kElementFlagClassified) == 0) return;
    int32_t rank = FindSecMarkIndex(*e, risk->classified);
    // The rank is captured by reference and carried from line to line and from text to text, so
    // the order of the calls below does not restart it.
    const auto rankLines = [&rank](std::string_view text) {
        for (const std::string& line : splitTextLines(text))
            RankPortionMark(GetPortionMark(line), gPortionMarks, rank);
    };
    rankLines(risk->desc);
    rankLines(risk->notes);
    rankLines(risk->refFiles);
    if (const TActionItem* next = nextAction()) rankLines(next->text);
    bannerRank_ = rank;
    // Rank 0, or one beyond the level table, keeps the unclassified text set at the start,
    // although the rank itself is stored.
    if (rank > 0 && rank < static_cast<int32_t>(gClassificationLevels.size()))
        bannerText_ = gClassificationLevels[static_cast<size_t>(rank)];
}

// ---- The cycle's calls that belong to the window ----

void ProdRiskSession::ShowItemFields() {
    // This and the calls below pass straight on to the view. The cycle decides when they happen,
    // the session adds nothing, and so no window is needed to run it.
    view_.showFields();
}

void ProdRiskSession::FocusFirstRatingField() {
    view_.focusFirstRatingField();
}

bool ProdRiskSession::ClassificationComboVisible() const {
    return view_.classificationComboVisible();
}

void ProdRiskSession::ReportClassificationLevel() {
    view_.reportClassificationLevel();
}

bool ProdRiskSession::ShowFilterDialog() {
    return view_.showFilterDialog();
}

void ProdRiskSession::RefreshDisplay(bool recompute) {
    view_.refreshDisplay(recompute);
}

void ProdRiskSession::ShowInformation(std::string_view text) {
    view_.showInformation(text);
}

void ProdRiskSession::ShowSaveError(std::string_view text) {
    view_.showSaveError(text);
}

void ProdRiskSession::SetCloseEnabled(bool enabled) {
    view_.setCloseEnabled(enabled);
}

void ProdRiskSession::ProcessPendingEvents() {
    view_.processPendingEvents();
}

} // namespace korva
