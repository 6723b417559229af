// The answer window's response, weight and partial-credit rules, the checks before leaving a
// question, and the performer field.
#include <algorithm>

#include "assessment/AnswerSession.h"
#include "assessment/PersonFields.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "setup/PersonRecord.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

constexpr const char* kPartialWeightMessage =
    "The question weight must be 4 or greater in order to allow partial credit!";
constexpr const char* kBlankReferenceMessage =
    "The reference field is blank. The compliant field will be reset to \"Unknown\".";
constexpr const char* kOverdueMessage =
    "The next action is overdue. The compliant field will be set to \"Unknown\".";

// Converts first, so the comparison is with the value the field would really hold. The result is
// gathered in applyAnswer's `changed`.
template <class T, class V> bool AssignIfChanged(T& field, V value) {
    const T converted = static_cast<T>(value);
    if (field == converted) return false;
    field = converted;
    return true;
}

// These are the answers that earn a score, and so the ones validateQuestion questions when the
// references are blank or the next action is overdue.
bool credited(int32_t answer) {
    return answer == kAnswerYes || answer == kAnswerPartial;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Applying the answer

void AnswerSession::applyAnswer() {
    if (element_ == nullptr || template_ == nullptr || question_ == nullptr ||
        template_->questionCount == 0)
        return;
    TQuestion& q = *question_;
    AnswerControls& c = controls_;
    // The level as it stood before this change (marking the question modified may already
    // recompute a level that was still to be determined).
    const char before = template_->level;
    bool changed = false;
    int32_t w = c.weight;
    int32_t p = c.meter;
    int32_t score = 0;
    int32_t answer = q.answer;
    // The rule starts again at most a few times (N/A reached, or N/A left by a typed weight).
    for (int32_t pass = 0; pass < 4; ++pass) {
        // A weight of 0 turns an answered or unknown question into a not-applicable one. The next
        // pass sees the new answer, so this branch is not taken twice.
        if (w == 0 && q.answer <= kAnswerPartial) {
            changed |= markNotApplicable(q);
            c.responseIndex = kAnswerNotApplicable;
            continue;
        }
        p = c.meter;
        // Leaving not applicable through the response list finds 0 in the weight control, so the
        // stored weight comes back, or 10 if there is none. A question of weight 10 set to not
        // applicable shows 0 and returns to 10 when YES is chosen.
        if (isNotApplicable(q) && w == 0 && c.responseIndex != kAnswerNotApplicable)
            w = q.maxWeight != 0 ? q.maxWeight : 10;
        bool again = false;
        switch (c.responseIndex) {
        case kAnswerYes:
            display_.lampsVisible = false;
            score = w;
            answer = kAnswerYes;
            break;
        case kAnswerNo:
            display_.lampsVisible = false;
            score = 0;
            answer = kAnswerNo;
            break;
        case kAnswerPartial:
            // Too small a weight for partial credit leaves the question untouched and puts the old
            // answer back in the list. While the weight field has focus no message appears, as the
            // user may still be typing; weightExit reports it instead.
            if (w < 4) {
                if (!c.weightFocused)
                    prompts_.message(MessageKind::Error, kPartialWeightMessage, buttons::OK);
                c.responseIndex = q.answer;
                touch();
                return;
            }
            display_.lampsVisible = true;
            if (q.partial == 0) p = 5;
            score = partialScore(w, p);
            answer = kAnswerPartial;
            break;
        case kAnswerNotApplicable:
            if (w > 0 && isNotApplicable(q)) {
                // A weight typed for a not-applicable question brings back the answer its
                // score stands for; a score of 0 always means NO.
                if (q.compliant > 0 && q.compliant >= q.baseWeight)
                    c.responseIndex = kAnswerYes;
                else if (q.compliant == 0)
                    c.responseIndex = kAnswerNo;
                else
                    c.responseIndex = kAnswerPartial;
                again = true;
                break;
            }
            score = 0;
            display_.lampsVisible = false;
            answer = kAnswerNotApplicable;
            break;
        default:
            display_.lampsVisible = false;
            score = 0;
            answer = kAnswerUnknown;
            break;
        }
        if (!again) break;
    }

    c.responseIndex = answer;
    // Not applicable shows a weight of 0, but the question keeps its real weight in maxWeight,
    // which is why a `w` of 0 is replaced below before being stored.
    const int32_t shownWeight = isNotApplicableAnswer(answer) ? 0 : w;
    if (c.weight != shownWeight) c.weight = shownWeight;
    if (w == 0) w = q.maxWeight;

    if (isNotApplicableAnswer(answer)) {
        changed |= markNotApplicable(q);
    } else {
        changed |= AssignIfChanged(q.compliant, score);
        changed |= AssignIfChanged(q.answer, answer);
    }
    changed |= AssignIfChanged(q.maxWeight, w);
    changed |= AssignIfChanged(q.partial, p);
    // Called just when a stored field differs, so displaying a question again does not mark it as
    // changed.
    if (changed) doDataChanged();

    // Has to follow the stores above, since it adds up the weights and scores held in the
    // questions themselves.
    sumTemplateTotals(group(), *template_);
    showTotalWeight();

    char level = ComputeTemplateLevel(*element_, *template_, false, kImpactActive);
    // A level still to be determined stays that way while nothing has been modified, so merely
    // looking at a question does not settle it.
    if (!modified_ && !templateChanged_ && before == kLevelTbd) level = kLevelTbd;
    template_->level = level;
    if (level != before) templateChanged_ = true;

    display_.partialLabel = "Partial " + std::to_string(c.meter) + "0%";
    if (modified_) display_.lastUpdated = JulianToText(TodayJulian());
    showTemplateHeader();
    touch();
}

// ---------------------------------------------------------------------------------------------
// Response, lamps and weight

void AnswerSession::responseChanged(int32_t index) {
    controls_.responseIndex = std::clamp<int32_t>(index, 0, kAnswerNotApplicable);
    if (loading_ || question_ == nullptr) return;
    if (!display_.responseEnabled) {
        // A read-only question keeps its answer whatever reaches the combo.
        controls_.responseIndex = question_->answer;
        return;
    }
    // Must run before applyAnswer, because SetDefaultPerformer needs the stored answer to be still
    // unknown. Choosing "unknown" does not bring in a performer.
    if (controls_.responseIndex != kAnswerUnknown) SetDefaultPerformer();
    applyAnswer();
}

// Lets the keyboard set partial credit in tenths: digits set it directly, plus and minus move it
// by one. The value stays between 1 and 9; key 7 gives "Partial 70%". True means the key was used,
// false leaves it to the caller.
bool AnswerSession::responseKey(char key) {
    if (!display_.lampsVisible || !display_.partialLabelEnabled || question_ == nullptr)
        return false;
    int32_t& meter = controls_.meter;
    if (key == '+' || key == '=')
        meter = std::min(meter + 1, 9);
    else if (key == '-')
        meter = std::max(meter - 1, 1);
    else if (key >= '1' && key <= '9')
        meter = key - '0';
    else
        return false;
    display_.partialLabel = "Partial " + std::to_string(meter) + "0%";
    applyAnswer();
    return true;
}

void AnswerSession::lampsPressed(int32_t lamp) {
    if (!display_.partialLabelEnabled || question_ == nullptr) return;
    // Set before the call, because lampsDragged ignores movement outside a drag. The pressed lamp
    // is then handled as the first step of that drag.
    lampsDragging_ = true;
    lampsDragged(lamp);
}

void AnswerSession::lampsDragged(int32_t lamp) {
    if (!lampsDragging_ || lamp < 0) return;
    // Lamps count from 0, so the first one means 10%, and a tenth lamp is held at 90%. While
    // dragging just the meter and label follow; the score waits for lampsReleased.
    controls_.meter = std::min(lamp + 1, 9);
    display_.partialLabel = "Partial " + std::to_string(controls_.meter) + "0%";
    touch();
}

void AnswerSession::lampsReleased() {
    if (!lampsDragging_) return;
    lampsDragging_ = false;
    applyAnswer();
}

// Applies the weight with each change, limited to 0 to 999. Entering 0 for a question with an
// ordinary answer makes it not applicable through applyAnswer.
void AnswerSession::weightChanged(int32_t value) {
    controls_.weight = std::clamp<int32_t>(value, 0, 999);
    if (loading_) return;
    if (!display_.weightEnabled && question_ != nullptr) {
        // A disabled field returns to the stored weight, or to the 0 that a not-applicable
        // question shows.
        controls_.weight = isNotApplicable(*question_) ? 0 : question_->maxWeight;
        return;
    }
    applyAnswer();
}

void AnswerSession::setWeightFocus(bool focused) {
    controls_.weightFocused = focused;
}

// Refuses to let go of the field while a partial answer has a weight below 4. Such a weight was
// not stored, since applyAnswer turned it away while it was typed. False keeps the focus here.
bool AnswerSession::weightExit() {
    if (question_ != nullptr && question_->answer == kAnswerPartial && controls_.weight < 4) {
        prompts_.message(MessageKind::Error, kPartialWeightMessage, buttons::OK);
        weightCheckFailed_ = true;
        requestFocus(AnswerFocus::Weight);
        touch();
        return false;
    }
    weightCheckFailed_ = false;
    applyAnswer();
    showTotalWeight();
    touch();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The checks before leaving a question

void AnswerSession::takeBackPartial() {
    controls_.responseIndex = kAnswerUnknown;
    controls_.meter = questionCopy_->partial;
    responseChanged(kAnswerUnknown);
}

// Runs the checks before a question may be left: weight, performer, references, next action,
// overdue action. False means the user stays. Some checks alter the question when the user agrees,
// so callers should read its fields and actions again afterwards.
bool AnswerSession::validateQuestion() {
    if (template_ == nullptr || question_ == nullptr) return true;
    // A weight still being typed has not had its exit check yet, so it is made here before the
    // stored values are judged.
    if (controls_.weightFocused && !weightExit()) return false;
    if (template_->questionCount == 0 || questionNo_ == 0 || questionNo_ > template_->questionCount)
        return true;
    if (checkPersonField()) return false;
    TQuestion& q = *question_;
    // Either a reference text or an attached file is enough; blanks alone do not count.
    const bool referencePresent =
        !platform::trimmed(q.reference).empty() || !platform::trimmed(q.refFile).empty();
    if (q.answer == kAnswerPartial && controls_.weight < 4) {
        prompts_.message(MessageKind::Error, kPartialWeightMessage, buttons::OK);
        return false;
    }
    if (!referencePresent && credited(q.answer)) {
        // OK takes the answer back to unknown and goes on; any other button keeps the user on the
        // question.
        if (prompts_.message(MessageKind::Warning, kBlankReferenceMessage, buttons::OKCancel) !=
            platform::idOk)
            return false;
        takeBackPartial();
    }
    bool result = true;
    if (nextActionEdited_ && controls_.dueDate == 0 &&
        platform::trimmed(controls_.actionText).empty()) {
        if (nextAction() != nullptr) return result;
        nextActionEdited_ = false;
    }
    if (!checkNextAction()) result = false;
    // Fetched after checkNextAction, which may have deleted the action that was next before.
    const TActionItem* action = nextAction();
    if (action != nullptr && action->completed == 0 && action->dueDate < TodayJulian() &&
        credited(q.answer) && display_.responseEnabled) {
        // OK sets the answer back to unknown, Ignore keeps it and lets the user leave, and
        // anything else stays on the question.
        const int32_t answer = prompts_.message(MessageKind::Warning, kOverdueMessage,
                                                buttons::OK | buttons::Cancel | buttons::Ignore);
        if (answer == platform::idOk) {
            q.answer = kAnswerUnknown;
            takeBackPartial();
        } else if (answer != platform::idIgnore) {
            return false;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The performer

void AnswerSession::storePerformer(uint32_t personId) {
    if (question_ == nullptr || question_->perform == personId) return;
    question_->perform = personId;
    doDataChanged();
}

// Copies the performer of the previous question into one that has not been worked on: no answer,
// reference, file, action or performer, and not a server element. Callers must therefore call it
// before they store their own change.
void AnswerSession::SetDefaultPerformer() {
    if (element_ == nullptr || template_ == nullptr || question_ == nullptr) return;
    TQuestion& q = *question_;
    if (questionNo_ <= 1 || IsServerElement(*element_) || q.answer != kAnswerUnknown ||
        !platform::trimmed(q.reference).empty() || !platform::trimmed(q.refFile).empty() ||
        q.actions.count > 0 || q.perform != 0)
        return;
    // Question numbers start at 1 and the look-up at 0, so for question 3 the previous one is at
    // index 1. The first question was turned away above.
    const TQuestion* previous = templateQuestion(group(), *template_, questionNo_ - 2);
    if (previous == nullptr || previous->perform == 0) return;
    // Logged like any other change: the question counts as modified, so the comparison on
    // leaving it records the new performer.
    q.perform = previous->perform;
    controls_.performerText = platform::trimmed(PersonName(*element_, q.perform));
    markModified();
}

// Resolves the typed name to a person and stores it. The result is reversed from the other checks:
// true means a problem, with the focus sent back to the field.
bool AnswerSession::checkPersonField() {
    if (element_ == nullptr || question_ == nullptr) return false;
    // The field still shows the stored performer: nothing to resolve. (A performer whose
    // person has gone shows blank and must not be cleared just by passing through.)
    if (question_->perform != 0 &&
        controls_.performerText == PersonName(*element_, question_->perform))
        return false;
    if (question_->perform != 0 && platform::trimmed(controls_.performerText).empty() &&
        PersonName(*element_, question_->perform).empty())
        return false;
    std::string text = controls_.performerText;
    // The entry that clears the assignment is looked up as blank text instead of being taken for a
    // person's name.
    if (isClearAssignment(text)) text.clear();
    bool cancelled = false;
    const uint32_t id = prompts_.personIdByNameOrAdd(*element_, text, cancelled);
    if (id == kCannotAddPerson) {
        prompts_.message(MessageKind::Warning, kUnableToAddNameMessage, buttons::OK);
        requestFocus(AnswerFocus::Performer);
        return true;
    }
    if (cancelled) {
        requestFocus(AnswerFocus::Performer);
        return true;
    }
    // The look-up may have added a person, so the name list is rebuilt before the field shows the
    // stored name.
    rebuildPersonNames();
    storePerformer(id);
    controls_.performerText = PersonName(*element_, id);
    touch();
    return false;
}

void AnswerSession::performerEntered() {
    controls_.performerItems = personNames_;
    touch();
}

// Follows the typing and stores a performer as soon as the text matches a known name. Text that
// matches nobody leaves the stored performer alone until checkPersonField resolves it. With the
// list dropped down, nothing is stored yet.
void AnswerSession::performerTextChanged(const std::string& text) {
    controls_.performerText = text;
    if (loading_ || question_ == nullptr || element_ == nullptr || controls_.performerDroppedDown)
        return;
    if (!display_.performerEnabled) {
        controls_.performerText = PersonName(*element_, question_->perform);
        return;
    }
    if (isClearAssignment(text)) {
        controls_.performerText.clear();
        storePerformer(0);
    } else if (platform::trimmed(text).empty()) {
        storePerformer(0);
    } else if (const uint32_t id = PersonIdByName(*element_, text); id != 0) {
        storePerformer(id);
    }
    touch();
}

void AnswerSession::setPerformerDroppedDown(bool dropped) {
    // Worked out before the flag is overwritten, as it needs the old state.
    const bool closing = controls_.performerDroppedDown && !dropped;
    controls_.performerDroppedDown = dropped;
    if (dropped) controls_.performerItems = personNames_;
    // The selection made while the list was open is stored now; the flag must already be false, or
    // performerTextChanged would return early.
    if (closing) performerTextChanged(controls_.performerText);
    touch();
}

void AnswerSession::performerReturn() {
    // With the list open, Return just closes it and takes the selection. With the list closed, it
    // resolves the typed name.
    if (controls_.performerDroppedDown) {
        setPerformerDroppedDown(false);
        return;
    }
    checkPersonField();
}

// Leaves the field when the name can be resolved; otherwise the focus goes back and false is
// returned.
bool AnswerSession::performerExit() {
    controls_.performerItems.clear();
    if (checkPersonField()) {
        requestFocus(AnswerFocus::Performer);
        touch();
        return false;
    }
    showQuestion();
    return true;
}

void AnswerSession::performerButton() {
    if (element_ == nullptr || question_ == nullptr || !display_.personButtonEnabled) return;
    // The dialog works on a copy of the id, so the question still holds the old performer and
    // storePerformer can see and log the difference.
    uint32_t id = question_->perform;
    bool listChanged = false;
    bool assignmentChanged = false;
    if (!prompts_.assignOrViewPerson(*element_, id, Perform, listChanged, assignmentChanged))
        return;
    if (id != question_->perform) {
        storePerformer(id);
    } else if (assignmentChanged) {
        // The same person may still have a changed assignment, which storePerformer would not
        // notice, so it is recorded here.
        doDataChanged();
    }
    if (listChanged) rebuildPersonNames();
    showQuestion();
}

// Shows the person behind a clicked role label. The performer belongs to the question, the other
// roles to the template. An unknown tag or an unassigned role does nothing.
void AnswerSession::roleLabelClicked(int32_t tag) {
    if (element_ == nullptr || template_ == nullptr) return;
    uint32_t person = 0;
    std::string term;
    switch (tag) {
    case kRoleInitiate:
        person = template_->initialize;
        term = Initiate;
        break;
    case kRolePerform:
        person = question_ != nullptr ? question_->perform : 0;
        term = Perform;
        break;
    case kRoleMonitor:
        person = template_->monitor;
        term = Monitor;
        break;
    case kRoleApprove:
        person = template_->approve;
        term = Approve;
        break;
    default:
        return;
    }
    // Ampersands are removed from the term before it is passed on as plain text.
    if (person != 0) prompts_.viewPersonnelInfo(*element_, person, ReplaceAll(term, "&", ""));
}

} // namespace korva
