// The answer window's session: opening, loading a template and a question, the edit rights,
// the display state, saving and closing.
#include "assessment/AnswerSession.h"

#include <cstdio>
#include <stdexcept>

#include "assessment/PersonFields.h"
#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ItemCaptions.h"
#include "model/KBase.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "setup/UserRights.h"
#include "sync/Compare.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

// Keeps a literal ampersand visible in caption text, where a single one marks an accelerator:
// "R&D" becomes "R&&D".
std::string doubleAmpersands(const std::string& text) {
    return ReplaceAll(text, "&", "&&");
}

// The term without its accelerator mark.
std::string termWithoutMark(const std::string& term) {
    return ReplaceAll(term, "&", "");
}

// An element that is neither an extract nor a server element. setEditRights opens such an element
// for editing without asking who the user is.
bool LocalElement(const TElement& element) {
    return !IsExtractElement(element) && !IsServerElement(element);
}

} // namespace

// The prompts are held by reference and the open elements by value. Both working copies are
// allocated here because saveQuestion dereferences them, and loadQuestion fills the question copy
// only when a row has a question.
AnswerSession::AnswerSession(AnswerPrompts& prompts, const OpenElements& elements)
    : prompts_(prompts), elements_(elements) {
    questionCopy_ = std::make_unique<TQuestion>();
    templateCopy_ = std::make_unique<TTemplate>();
    // The position in this list is the answer code, so the order must stay. showQuestion replaces
    // the list to suit the question's polarity.
    display_.responseItems = {"YES", "NO", "PARTIAL", "UNKNOWN", "NOT APPLICABLE"};
}

AnswerSession::~AnswerSession() = default;

// Adding 4 before the integer division rounds up to the next multiple of 5: width 31 gives 55 / 5
// * 5 = 55, while width 30 gives 54 / 5 * 5 = 50.
int32_t AnswerSession::questionMemoLeft(int32_t numberLabelWidth) {
    return (numberLabelWidth + 20 + 4) / 5 * 5;
}

// Dereferences element_ without a test, so callers must have an element loaded.
TRiskType& AnswerSession::group() const {
    return element_->riskTypes[0];
}

// Reading the request also clears it, so the view moves the focus once per request. There is a
// single slot: a later request replaces one that was not yet read.
AnswerFocus AnswerSession::takeFocusRequest() {
    const AnswerFocus focus = focus_;
    focus_ = AnswerFocus::None;
    return focus;
}

// Relies on nextDueIndex, which loadQuestion refreshes through FindNextDueAction. The index is
// checked against both the stored count and the real size of the list, because the two are kept
// separately; a negative index yields nullptr.
TActionItem* AnswerSession::nextAction() const {
    if (question_ == nullptr) return nullptr;
    const TActionItemList& actions = question_->actions;
    if (actions.nextDueIndex < 0 || actions.nextDueIndex >= actions.count ||
        static_cast<size_t>(actions.nextDueIndex) >= actions.items.size())
        return nullptr;
    return actions.items[static_cast<size_t>(actions.nextDueIndex)].get();
}

void AnswerSession::rebuildPersonNames() {
    personNames_ = personFieldNames(*element_);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool AnswerSession::open(TElement& element, uint16_t categoryIndex, uint16_t templateNo,
                         uint16_t questionNo, bool restrictToTemplate) {
    navPos_ = -1;
    if (element.riskTypes[0].questionCount <= 0) return false;
    LoadElementMarkings(element, false);
    // The question still on display is checked and saved while element_ and the record pointers
    // belong to the old element. This has to come before the flags are reset and element_ is
    // replaced, or its edits would be skipped or saved against the wrong element.
    if (showing_ && element_ != nullptr) {
        if (!validateQuestion()) return false;
        if (!saveQuestion()) return false;
    }
    modified_ = false;
    templateChanged_ = false;
    nextActionEdited_ = false;
    weightCheckFailed_ = false;
    actionCheckRefused_ = false;
    element_ = &element;
    rebuildPersonNames();
    // "(Unknown)" takes position 0, so the first marking line of the element lands at index 1, in
    // step with classificationIndex.
    display_.classificationItems = {"(Unknown)"};
    for (const std::string& line : splitTextLines(element.secClassInfo.definitionTexts))
        display_.classificationItems.push_back(line);

    categoryIndex_ = categoryIndex;
    templateNo_ = templateNo;
    questionNo_ = questionNo;
    restricted_ = restrictToTemplate;
    setNavIndexes(restrictToTemplate, true);
    // This call takes the question number before the template number, the reverse of the order in
    // open's own parameters. All of them are integers, so the compiler would not notice a swap.
    navPos_ = findQuestionIndex(restrictToTemplate, categoryIndex, questionNo, templateNo);
    if (navPos_ < 0) {
        // The question is not there at all: start on the list's first question instead.
        if (navRows_.empty()) setNavIndexes(false, false);
        if (navRows_.empty()) return false;
        navPos_ = 0;
    }
    loadTemplate();
    // The lock is taken only on the path that returns true, and closed() releases it. A caller
    // that got false must therefore not expect a lock to undo.
    prompts_.lockMainWindow(true);
    return true;
}

void AnswerSession::shown() {
    saving_ = false;
    if (display_.responseEnabled) requestFocus(AnswerFocus::Response);
    touch();
}

// Returns true when the window may close. Checks run from the cheapest to the final save: a
// running save or a disabled Close button refuses at once, then come the [X] note, the weight edit
// and the question's own checks.
bool AnswerSession::closeQuery(CloseReason reason) {
    if (saving_ || !display_.closeEnabled) return false;
    if (reason == CloseReason::XButton) {
        const int32_t answer = prompts_.optionalWarning(
            XButtonNoteText(stripAccelerator(kAnswerCloseCaption)), buttons::OKCancel, 14);
        if (answer != platform::idOk) return false;
    }
    // A weight edit that still has the focus has not been through its exit check, so the check is
    // run here.
    if (controls_.weightFocused && !weightExit()) return false;
    // While this is false a second close request is turned away at the top, so a message box shown
    // by the checks or the save cannot lead to a nested close.
    display_.closeEnabled = false;
    const bool ok = validateQuestion();
    // A save that fails has been reported and its edits stay in the element, which is marked
    // modified: the window still closes, so a failure that keeps recurring cannot trap the user.
    if (ok) saveQuestion();
    display_.closeEnabled = true;
    touch();
    return ok;
}

void AnswerSession::closed() {
    showing_ = false;
    prompts_.refreshDisplay(true);
    prompts_.lockMainWindow(false);
}

// ---------------------------------------------------------------------------------------------
// Loading

void AnswerSession::loadTemplate() {
    if (element_ == nullptr || navPos_ < 0 || navPos_ >= static_cast<int32_t>(navRows_.size()))
        return;
    loading_ = true;
    const AnswerNavRow& row = navRows_[static_cast<size_t>(navPos_)];
    categoryIndex_ = row.categoryIndex;
    templateIndex_ = row.templateIndex;
    // Row indexes are 1-based and Get takes a 0-based one, so row index 1 reads entry 0.
    category_ = group().categories.Get(row.categoryIndex - 1);
    template_ = asTemplate(group().items.Get(row.templateIndex - 1));
    if (template_ == nullptr || category_ == nullptr) {
        loading_ = false;
        return;
    }
    // This copy is the baseline that saveQuestion passes to CompareTemplate, so it is taken before
    // the steps below touch the template.
    DeepCopyTemplate(true, *template_, templateCopy_, element_);
    display_.caption = "Answer Questions  ( " +
                       platform::trimmed(element_->name + ":  " + CategoryCaption(0, *category_)) +
                       " )";
    templateNo_ = template_->idnum;
    // A number beyond this template is dropped, for example 7 in a template with 4 questions.
    // loadQuestion then takes the number from the row's question.
    if (questionNo_ > template_->questionCount) questionNo_ = 0;
    loadQuestion();
    showTemplateHeader();
    modified_ = false;
    // loadQuestion deliberately carries templateChanged_ over from question to question, so a
    // newly loaded template has to clear it here.
    templateChanged_ = false;
    nextActionEdited_ = false;
    loading_ = false;
    display_.closeEnabled = true;
    touch();
}

void AnswerSession::showTemplateHeader() {
    if (template_ == nullptr) return;
    showNavigator();
    std::string title = doubleAmpersands(FormatItemTitle(*template_, false));
    display_.titleHint.clear();
    if (titleWidth_ > 0) {
        std::string shortened = title;
        auto width = [this](std::string_view text) { return prompts_.titleTextWidth(text); };
        if (EllipsizeText(width, shortened, titleWidth_)) {
            display_.titleHint = title;
            title = shortened;
        }
    }
    display_.title = title;
    display_.whyEnabled = !platform::trimmed(template_->tempInfo).empty();
    const int32_t firstMilestone = element_->milestoneCount > 0 && !element_->milestones.empty()
                                       ? element_->milestones.front().date
                                       : 0;
    // The activity cannot begin before the first milestone. An earlier date is raised in the
    // template record itself, not just on display: day 100 with a first milestone on day 120
    // becomes 120. Without a dated milestone the record is left alone and dashes are shown.
    if (firstMilestone > 0) {
        if (template_->begActivityDate < firstMilestone)
            template_->begActivityDate = firstMilestone;
        display_.beginActivityText = JulianToText(template_->begActivityDate);
    } else {
        display_.beginActivityText = "--/--/----";
    }
    touch();
}

// Loads the question of the current row: fetch server updates, take the record, set the edit
// locks, copy the baseline, work out the user's rights, then fill the display. loading_ stays true
// meanwhile, so doDataChanged ignores changes caused by filling the controls.
void AnswerSession::loadQuestion() {
    if (element_ == nullptr || template_ == nullptr || navPos_ < 0 ||
        navPos_ >= static_cast<int32_t>(navRows_.size()))
        return;
    loading_ = true;
    if (IsServerElement(*element_)) {
        prompts_.getUpdates(*element_);
        // The update may have replaced the records that the pointers refer to, so they are fetched
        // again before use. A template that no longer exists ends the load here.
        relinkRecords();
        if (template_ == nullptr) {
            loading_ = false;
            return;
        }
    }
    // The flag covers the whole template, so its value is kept aside and put back after the
    // display steps, whatever they do to it.
    const bool keepTemplateChanged = templateChanged_;
    modified_ = false;
    const AnswerNavRow& row = navRows_[static_cast<size_t>(navPos_)];
    questionIndex_ = row.questionIndex;
    question_ = row.questionIndex > 0 ? group().questions.Get(row.questionIndex - 1) : nullptr;
    if (question_ != nullptr) {
        // Must run before nextAction() is used below, since that reads the index computed here.
        FindNextDueAction(question_->actions);
        questionNo_ = question_->position;
    } else {
        questionNo_ = 0;
    }
    if (UpdateIndexHook) UpdateIndexHook(0, templateIndex_, questionIndex_);
    // Inverted polarity changes only how the answers are worded. The stored answer code stays the
    // same; showQuestion swaps the first two captions.
    negativePolarity_ = question_ != nullptr && (question_->flags & kQuestionFlagInvertYesNo) != 0;

    if (question_ != nullptr) {
        // Lock kind 1 holds the question and kind 3 its next action. Without a next action, kind 3
        // is cleared so that no lock from a previous question remains. saveQuestion releases both.
        SetEditLock(1, *element_, question_->objectId);
        if (const TActionItem* action = nextAction())
            SetEditLock(3, *element_, action->objectId);
        else
            ClearEditLock(3, *element_);
        // Baseline for CompareQuestion. It is taken after FindNextDueAction, so record and copy
        // start with the same next-action index.
        DeepCopyQuestion(true, *question_, questionCopy_);
    }
    // A template with an owner of its own is judged by that owner, otherwise by the element. This
    // must be known before manager_, which includes administrators.
    administrator_ =
        CurrentUserIsAdmin(template_->owner != nullptr ? *template_->owner : *element_);
    manager_ = CurrentUserIsOneOf(*element_, template_->initialize, template_->monitor,
                                  template_->approve) ||
               administrator_;
    display_.classificationPanelVisible = (element_->flags & kElementFlagClassified) != 0;

    // The order matters: the rights use administrator_ and manager_ from above, and
    // scanClassifiedStatus reads the control texts that showQuestion fills in.
    setEditRights();
    showQuestion();
    applyAnswer();
    scanClassifiedStatus();

    modified_ = false;
    templateChanged_ = keepTemplateChanged;
    nextActionEdited_ = false;
    loading_ = false;
    applyAnswer();
    touch();
}

// Derives colours and enabled states from three levels: the performer may answer, a manager may
// also reassign and classify, and an administrator may also change the weight. A local element
// grants all of this to everyone.
void AnswerSession::setEditRights() {
    if (element_ == nullptr) return;
    AnswerDisplay& d = display_;
    // Being outside the primary filter changes the notice and the colours only; it does not take
    // away the right to edit.
    notInFilter_ =
        question_ != nullptr && !TestBit(group().questionFilterBits[fmPrimary], question_->number);
    d.notInFilterVisible = notInFilter_;
    d.answerPanelColor = notInFilter_ ? kNotInFilterPanelColor : kAnswerPanelColor;
    d.fieldColor = notInFilter_ ? kNotInFilterFieldColor : kEditableFieldColor;
    d.performerColor = d.fieldColor;
    d.classificationColor = d.fieldColor;

    const bool local = LocalElement(*element_);
    if (local) {
        editable_ = true;
    } else {
        const uint32_t performer = question_ != nullptr ? question_->perform : 0;
        editable_ = CurrentUserIs(*element_, performer) || manager_ || administrator_;
        if (!editable_) d.fieldColor = kReadOnlyFieldColor;
        // A performer who is no manager can edit the answer but sees the performer and
        // classification fields in the read-only colour.
        if (!manager_) {
            d.performerColor = kReadOnlyFieldColor;
            d.classificationColor = kReadOnlyFieldColor;
        }
    }
    d.lampColor = editable_ ? kLampOnColor : kLampOffColor;
    // Being a manager is not enough here: on an extract or server element the weight is reserved
    // for administrators.
    d.weightEnabled = local || administrator_;
    d.weightColor = d.weightEnabled ? kEditFieldColor : kReadOnlyFieldColor;
    d.textColor = EnabledTextColor(editable_);
    d.textReadOnly = !editable_;
    d.performerEnabled = local || manager_;
    d.classificationEnabled = d.performerEnabled;
    // The button also views a person, so it stays usable without edit rights as long as a
    // performer is assigned.
    d.personButtonEnabled = d.performerEnabled || (question_ != nullptr && question_->perform != 0);
    d.responseEnabled = editable_;
    d.partialLabelEnabled = editable_;
    d.attachEnabled = editable_;
    d.dueDateEnabled = editable_;
    d.actionCompletedEnabled = editable_;
    // Users without edit rights can still open the list to read it, provided the question has
    // actions.
    d.actionListEnabled = prompts_.actionListAvailable() &&
                          (editable_ || (question_ != nullptr && question_->actions.count > 0));
    d.adminMessageVisible =
        editable_ && (IsExtractElement(*element_) || IsServerElement(*element_) || administrator_);
    touch();
}

// ---------------------------------------------------------------------------------------------
// The display

void AnswerSession::showQuestion() {
    if (element_ == nullptr || template_ == nullptr) return;
    showNavigator();
    showRoles();
    AnswerDisplay& d = display_;
    AnswerControls& c = controls_;
    d.performerCaption = Perform + ":";
    if (question_ == nullptr) {
        d.numberLabel.clear();
        d.questionText.clear();
        d.lastUpdated.clear();
        c.reference.clear();
        c.refFiles.clear();
        c.notes.clear();
        c.performerText.clear();
        showNextAction();
        touch();
        return;
    }
    TQuestion& q = *question_;
    // firstQuestionNum shifts the displayed number: position 2 shows as 2 when it is 1, and as 1
    // when it is 0.
    std::string number =
        FormatRiskId(*template_) + "." + std::to_string(questionNo_ + firstQuestionNum - 1);
    std::string text = QuestionText(*template_, q);
    if ((element_->flags & kElementFlagClassified) != 0) TakeLeadingMark(text, number);
    d.numberLabel = number;
    d.questionText = text;
    // loadQuestion clears modified_ before coming here, so merely browsing to a question does not
    // change its date.
    if (modified_) q.lastUpdate = TodayJulian();
    d.lastUpdated = JulianToText(q.lastUpdate);
    // A question that does not apply shows weight 0, while its stored maxWeight is kept.
    c.weight = isNotApplicable(q) ? 0 : q.maxWeight;
    c.meter = q.partial;
    d.partialLabel = "Partial " + std::to_string(c.meter) + "0%";
    showTotalWeight();
    c.responseIndex = q.answer;
    d.responseItems = {negativePolarity_ ? "NO" : "YES", negativePolarity_ ? "YES" : "NO",
                       "PARTIAL", "UNKNOWN", "NOT APPLICABLE"};
    c.performerText = PersonName(*element_, q.perform);
    c.reference = q.reference;
    c.refFiles = q.refFile;
    c.notes = q.notes;
    c.classificationIndex = FindSecMarkIndex(*element_, q.classified);
    d.launchEnabled = !platform::trimmed(q.refFile).empty();
    showNextAction();
    touch();
}

// Shows the question's share of the template's weight: 5 of 40 gives " out of  40  ( 12.5% )".
// Testing total first avoids a division by zero; a question that does not apply counts as 0.0%.
void AnswerSession::showTotalWeight() {
    if (template_ == nullptr) return;
    char buffer[96];
    const int32_t total = template_->weightTotal;
    if (total > 0 && question_ != nullptr && !isNotApplicable(*question_)) {
        std::snprintf(buffer, sizeof buffer, " out of  %d  ( %.1f%% )", total,
                      question_->maxWeight * 100.0 / total);
    } else {
        std::snprintf(buffer, sizeof buffer, " out of  %d  ( 0.0%% )", total);
    }
    display_.totalLabel = buffer;
}

void AnswerSession::showRoles() {
    if (template_ == nullptr) return;
    auto role = [this](RoleLabelState& state, const std::string& term, uint32_t person) {
        state.caption = term + ":";
        state.personId = person;
        state.name = person != 0 ? PersonName(*element_, person) : std::string();
        const bool assigned = person != 0;
        state.color = assigned ? kRoleAssignedColor : kRoleUnassignedColor;
        state.handCursor = assigned;
        state.hint = assigned ? "Click to view " + termWithoutMark(term) + " info" : std::string();
        // The letter after the last "&" that stands before the term's last character.
        state.shortcut = 0;
        const size_t mark = term.rfind('&');
        if (mark != std::string::npos && mark + 1 < term.size() && term[mark + 1] != '&') {
            // For "Mo&nitor" this is 'n', and subtracting 32 turns the ASCII letter into 'N'. A
            // term with no mark, or with the mark as its last character, keeps shortcut 0.
            const char letter = term[mark + 1];
            state.shortcut =
                letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
        }
    };
    role(display_.initiator, Initiate, template_->initialize);
    role(display_.monitor, Monitor, template_->monitor);
    role(display_.approver, Approve, template_->approve);
}

// Works out the banner from the question's own marking and the portion marks found in the texts.
// It reads the control values rather than the record, so it reflects what the window currently
// holds. An unclassified element stops at the default banner.
void AnswerSession::scanClassifiedStatus() {
    if (element_ == nullptr) return;
    display_.bannerRank = 0;
    display_.bannerText = kUnclassifiedLevel;
    if ((element_->flags & kElementFlagClassified) == 0) return;
    int32_t rank = question_ != nullptr ? FindSecMarkIndex(*element_, question_->classified) : 0;
    auto rankText = [&rank](std::string_view text) {
        RankPortionMark(GetPortionMark(text), gPortionMarks, rank);
    };
    // Memo texts are ranked line by line, so a mark at the start of any line counts. The title and
    // the action text are ranked as single texts.
    auto rankLines = [&rankText](std::string_view text) {
        for (const std::string& line : splitTextLines(text)) rankText(line);
    };
    if (template_ != nullptr) rankText(doubleAmpersands(FormatItemTitle(*template_, false)));
    rankLines(controls_.reference);
    rankLines(controls_.refFiles);
    rankText(controls_.actionText);
    rankLines(controls_.notes);
    display_.bannerRank = rank;
    // Rank 0, or one beyond the known levels, leaves the unclassified text in place and protects
    // the look-up.
    if (rank > 0 && rank < static_cast<int32_t>(gClassificationLevels.size()))
        display_.bannerText = gClassificationLevels[static_cast<size_t>(rank)];
    touch();
}

// ---------------------------------------------------------------------------------------------
// Changes and saving

void AnswerSession::doDataChanged() {
    if (loading_ || element_ == nullptr) return;
    markModified();
}

// Only the displayed date changes here; the record's own lastUpdate is written by showQuestion or
// by saveQuestion.
void AnswerSession::markModified() {
    modified_ = true;
    const int32_t today = TodayJulian();
    display_.lastUpdated = JulianToText(today);
    // A level still to be determined is computed once the template's start date has been reached.
    // Both dates are day numbers, so they compare directly.
    if (template_ != nullptr && template_->level == kLevelTbd && today >= template_->startDate)
        template_->level = ComputeTemplateLevel(*element_, *template_, true, kImpactActive);
    scanClassifiedStatus();
    touch();
}

// Works from the stored 1-based indexes, not from the old pointers, which may already be dangling.
// A missing category clears the template and a missing template clears the question, so callers
// need to test template_ only.
void AnswerSession::relinkRecords() {
    category_ = group().categories.Get(categoryIndex_ - 1);
    template_ = category_ != nullptr ? asTemplate(group().items.Get(templateIndex_ - 1)) : nullptr;
    question_ = template_ != nullptr && questionIndex_ > 0
                    ? group().questions.Get(questionIndex_ - 1)
                    : nullptr;
}

void AnswerSession::reApplyWhenTbd() {
    if (template_ != nullptr && template_->level == kLevelTbd) applyAnswer();
}

// Logs the differences from the working copies, sends them to a connected server, reapplies the
// filter and refreshes the copies. With nothing loaded it counts as saved. While saving_ is set,
// closeQuery refuses to close.
bool AnswerSession::saveQuestion() {
    if (element_ == nullptr || template_ == nullptr) return true;
    saving_ = true;
    try {
        ClearEditLock(1, *element_);
        ClearEditLock(3, *element_);
        if (modified_) {
            bool changed = false;
            if (question_ != nullptr)
                CompareQuestion(*element_, categoryIndex_, templateNo_, *question_, *questionCopy_,
                                changed);
            else
                CompareTemplate(*element_, categoryIndex_, templateNo_, *template_, *templateCopy_,
                                changed);
            // From here on modified_ means that the comparison found a real difference, not just
            // that a control was touched. Without one, the filter pass and the new date are
            // skipped.
            modified_ = changed;
            if (IsServerElement(*element_) && prompts_.serverConnected()) {
                prompts_.sendPendingTransactions(*element_);
                // Sending can replace the records as well, and the code below writes through these
                // pointers. If the template is gone there is nothing left to stamp or copy, and
                // the save ends as successful.
                relinkRecords();
                if (template_ == nullptr) {
                    modified_ = false;
                    saving_ = false;
                    touch();
                    return true;
                }
            }
        }
        if (modified_) {
            // A changed record may now pass or fail the primary filter differently, so the filter
            // is applied to the open elements again.
            ApplyFilterToElements(elements_, gPrimaryFilter, fmPrimary, -1);
            if (question_ != nullptr)
                question_->lastUpdate = TodayJulian();
            else
                template_->lastUpdate = TodayJulian();
            element_->modified = 1;
        }
        modified_ = false;
        if (templateChanged_) {
            element_->modified = 1;
            // Clears bit 0 and everything above the low byte, keeping bits 1 to 7: 0x03 becomes
            // 0x02.
            template_->flags &= 0x00FE;
        }
        // The copies now hold what was saved, so a second save logs nothing twice.
        if (question_ != nullptr) DeepCopyQuestion(true, *question_, questionCopy_);
        DeepCopyTemplate(true, *template_, templateCopy_, element_);
    } catch (const std::exception& error) {
        saving_ = false;
        // Set even if the comparison had already lowered it, so that the next attempt compares and
        // saves again.
        modified_ = true;
        // The edits stay in the record: the element keeps them for its own save.
        element_->modified = 1;
        prompts_.message(MessageKind::Error,
                         std::string("The question could not be saved: ") + error.what() +
                             "\r\rIts changes are kept; please try again.",
                         buttons::OK);
        touch();
        return false;
    }
    saving_ = false;
    touch();
    return true;
}

} // namespace korva
