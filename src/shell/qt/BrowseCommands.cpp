/*
 * Connects the browse list to the editors its rows can open. The registered handler keeps a
 * reference to the workspace and looks up the current element on each run, so it follows changes
 * of the open element and does nothing when there is none. A fresh set of openers goes with each
 * call.
 */
#include "shell/qt/BrowseCommands.h"

#include "assessment/AnswerService.h"
#include "assessment/qt/BrowseQuestionsForm.h"
#include "shell/AssessmentEditors.h"
#include "shell/CommandRegistry.h"
#include "shell/ServiceRegistry.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

using AnswerQuestionsService = bool(TElement&, int32_t, int32_t, int32_t, bool);

// The returned callbacks hold the workspace by reference, so it must outlive them. Without an
// answer service the opener reports false.
BrowseOpeners OpenersOf(Workspace& workspace) {
    BrowseOpeners openers;
    // The answer window is asked for when a row is opened: it may be provided later than the
    // command was registered.
    openers.answerQuestions = [&workspace](TElement& element, int32_t category, int32_t item,
                                           int32_t question, bool restrict) {
        const auto answer =
            workspace.services().find<AnswerQuestionsService>(service::kAnswerQuestions);
        return answer ? answer(element, category, item, question, restrict) : false;
    };
    openers.editTemplate = &EditTemplate;
    openers.editProdRisk = &EditProdRisk;
    openers.filterChanged = [&workspace] { workspace.refresh(true); };
    return openers;
}

} // namespace

void RegisterBrowseCommands(Workspace& workspace) {
    workspace.commands().setHandler(command::kShowQuestions, [&workspace] {
        if (TElement* element = workspace.currentElement())
            ShowBrowseQuestions(*element, OpenersOf(workspace));
    });
}

void UnregisterBrowseCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kShowQuestions);
}

} // namespace korva
