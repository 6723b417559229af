/*
 * Goes through the first group of an element, raises overdue templates to high risk and sets
 * overdue answers to Unknown, as far as the user agrees. CheckOverdueItems makes the date tests,
 * Ask turns them into at most one question per kind and element, and the hooks receive the old and
 * new texts. The two remembered answers outlive a call, so ResetOverduePrompts has to run between
 * batches or a "to All" answer carries over.
 */
#include "model/OverdueCheck.h"

#include <algorithm>

#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"
#include "model/Value.h"
#include "platform/UiServices.h"

namespace korva {

int32_t templatePrompt = 0;
int32_t answerPrompt = 0;
OverdueDebugLog OverdueDebugLogHook;

namespace {

constexpr int32_t kTemplateLevelChangeCode = vtChar;
constexpr int32_t kAnswerChangeCode = vtAnswer;

bool saysYes(int32_t answer) {
    return answer == platform::idYes || answer == platform::idYesToAll;
}

bool saysToAll(int32_t answer) {
    return answer == platform::idNoToAll || answer == platform::idYesToAll;
}

// Asks a prompt once per element and kind, and not at all after a "to All" answer.
void Ask(const char* text, bool& ask, int32_t& remembered) {
    // Returning early leaves the remembered answer as it is, and the caller reads it straight
    // afterwards. A plain Yes thus holds for the rest of this element, while the next element
    // starts with `ask` true and the box appears again.
    if (!ask || saysToAll(remembered)) return;
    remembered =
        platform::ui().messageBox(platform::MessageKind::Warning, text, "",
                                  platform::buttons::Yes | platform::buttons::No |
                                      platform::buttons::NoToAll | platform::buttons::YesToAll);
    ask = false;
}

// Called once before and once after a reset, so that the old and new texts passed to the hook have
// the same form.
std::string answerCodeText(const TQuestion& question) {
    TValue code;
    code.SetWord(GetAnswerCode(question));
    code.SetValueType(vtAnswer);
    return code.AsText();
}

void raiseToHigh(void* mainForm, TElement& element, TTemplate& item) {
    // The old level has to be copied before it is overwritten, because the hook reports both.
    const std::string oldLevel(1, item.level);
    item.level = 'H';
    TemplateChangeHook(mainForm, element, item.objectId, "TRNK", oldLevel, "H",
                       kTemplateLevelChangeCode);
}

} // namespace

void ResetOverduePrompts(bool yesToAll) {
    const int32_t answer = yesToAll ? platform::idYesToAll : 0;
    templatePrompt = answer;
    answerPrompt = answer;
}

void CheckOverdueItems(void* mainForm, TElement* element) {
    if (!element || IsServerElement(*element)) return;
    TElement& e = *element;
    e.overdueChecked = 1;
    bool askTemplates = true;
    bool askAnswers = true;
    bool elementChanged = false;
    const int32_t today = TodayJulian();
    TRiskType& group = e.riskTypes[0];
    const int32_t items = std::clamp<int32_t>(group.itemCount, 0, kMaxItems);

    for (int32_t i = 0; i < items; ++i) {
        // With both kinds refused for the whole batch, nothing further in this element could
        // change.
        if (templatePrompt == platform::idNoToAll && answerPrompt == platform::idNoToAll) break;
        TTemplate* item = asTemplate(group.items.Get(i));
        if (!item) continue;
        bool resetQuestions = false;

        // Still to be determined after its start date. A template without a start date (0)
        // is still to be determined past any date, so it is raised too.
        if (today > item->startDate && item->level == 'T') {
            Ask(kOverdueTemplatesPrompt, askTemplates, templatePrompt);
            if (saysYes(templatePrompt)) raiseToHigh(mainForm, e, *item);
        }

        // Activity begun since the last update.
        if (item->begActivityDate > item->lastUpdate && item->begActivityDate <= today) {
            // Shares its flag and answer with the test above, so a template that meets both
            // conditions leads to one question.
            Ask(kOverdueTemplatesPrompt, askTemplates, templatePrompt);
            if (saysYes(templatePrompt)) {
                resetQuestions = true;
                if (OverdueDebugLogHook) {
                    OverdueDebugLogHook(mainForm,
                                        JulianToText(today) + ": reset " + FormatRiskId(*item));
                }
                raiseToHigh(mainForm, e, *item);
                // Keeps the reset from repeating: the begin date is not after today, so it no
                // longer lies after the last update on the next run.
                item->lastUpdate = today;
            }
        }

        for (int32_t q = 0; q < item->questionCount; ++q) {
            TQuestion* question = templateQuestion(group, *item, q);
            if (!question) continue;
            bool resetThis = false;
            const TActionItemList& actions = question->actions;
            // An action due today is not yet overdue; the due date has to lie before today.
            // Answers other than Yes and Partial are left alone by this test, but a reset of the
            // whole template still reaches them.
            if (actions.nextDueDate > 0 && actions.nextDueIndex >= 0 &&
                actions.nextDueDate < today &&
                (question->answer == kAnswerYes || question->answer == kAnswerPartial)) {
                Ask(kOverdueAnswersPrompt, askAnswers, answerPrompt);
                resetThis = saysYes(answerPrompt);
            }
            if (!resetQuestions && !resetThis) continue;
            const std::string oldText = answerCodeText(*question);
            if (question->answer != kAnswerNotApplicable) {
                // Takes the question's points out of the template's total before they are cleared.
                // A compliance of 10 lowers the total by 10; a negative one counts as 0, so the
                // total cannot rise here. Questions answered as not applicable keep their answer
                // and their points.
                item->scoreTotal -= std::max<int32_t>(question->compliant, 0);
                question->answer = kAnswerUnknown;
                question->compliant = 0;
            }
            elementChanged = true;
            item->flags = kItemFlagChangedByProgram;
            AnswerChangeHook(mainForm, e, question->objectId, "QANS", oldText,
                             answerCodeText(*question), kAnswerChangeCode);
        }

        if (elementChanged) {
            elementChanged = false;
            // Open modes from kOpenModeServer upward are not marked as modified.
            if (e.openMode < kOpenModeServer) e.modified = 1;
        }
    }
}

void resetOverdueCheckState() {
    ResetOverduePrompts(false);
    OverdueDebugLogHook = nullptr;
}

} // namespace korva
