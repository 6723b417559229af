#pragma once
// The overdue check run on every element after it is opened, imported or patched: process risks
// still to be determined whose start date has passed, and those whose activity has begun since
// their last update, become high risks (the latter with their answers reset to Unknown); answers
// Yes or Partial whose next action is overdue become Unknown. The user confirms each kind of
// change once per element, and a "to All" answer holds for the rest of the batch.
//
// Every change is recorded through TemplateChangeHook and AnswerChangeHook (model/ModelState.h),
// which the change log installs; this module does not depend on it.
#include <cstdint>
#include <functional>
#include <string>

#include "model/Element.h"

namespace korva {

// The remembered answers of the two prompts: 0 not asked yet, or the answer code of the box
// (6 Yes, 7 No, 9 No to All, 10 Yes to All).
extern int32_t templatePrompt;
extern int32_t answerPrompt;

// The prompts.
inline constexpr const char* kOverdueTemplatesPrompt =
    "Change status of TBD templates that have passed their start or begin-activity dates ?";
inline constexpr const char* kOverdueAnswersPrompt = "Change overdue items to \"Unknown\" ?";

// Receives the check's lines for the main window's debug log: (main form, line). Empty: the
// lines are dropped.
using OverdueDebugLog = std::function<void(void* mainForm, const std::string& line)>;
extern OverdueDebugLog OverdueDebugLogHook;

// Sets both remembered answers to 0, or to 10 (Yes to All) when `yesToAll` is set. Called
// before each batch of files, so that the prompts are asked once per batch.
void ResetOverduePrompts(bool yesToAll);

// Runs the check on one element; a null element and an element kept on the element server are
// left alone. The levels it sets are not recomputed here.
void CheckOverdueItems(void* mainForm, TElement* element);

// Both answers to 0 and no debug log (tests).
void resetOverdueCheckState();

} // namespace korva
