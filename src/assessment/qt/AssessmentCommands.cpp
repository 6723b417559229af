/*
 * Connects the assessment windows to the workspace's command and service registries. The Browse
 * command opens a list window on the current element, and that window reaches the editors through
 * callbacks that look up a service each time a row is opened. What registration adds, withdrawal
 * takes back. The lambdas hold the workspace by reference, so it has to outlive whatever is
 * registered here.
 */
#include "assessment/qt/AssessmentCommands.h"

#include "assessment/ActionListEdits.h"
#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/BrowseQuestionsForm.h"
#include "assessment/qt/RatingHelp.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"

namespace korva {

namespace {

// Builds the callbacks for one browse window. If an editor's service is not provided at the moment
// of the call, the callback returns false and no editor opens. The services are looked up per
// call, but the open elements are read once, just before the window is created.
BrowseOpeners openersOf(Workspace& workspace) {
    BrowseOpeners openers;
    // The answer window is asked for when a row is opened: it may be provided later than the
    // command was registered.
    openers.answerQuestions = [&workspace](TElement& element, int32_t category, int32_t item,
                                           int32_t question, bool restrict) {
        const auto answer = workspace.services().find(service::kAnswerQuestions);
        return answer ? answer(element, category, item, question, restrict) : false;
    };
    openers.editTemplate = [&workspace](TElement& element, int32_t group, int32_t category,
                                        int32_t item) {
        const auto edit = workspace.services().find(service::kEditTemplate);
        return edit ? edit(element, group, category, item) : false;
    };
    openers.editProdRisk = [&workspace](TElement& element, int32_t group, int32_t category,
                                        int32_t item) {
        const auto edit = workspace.services().find(service::kEditProdRisk);
        return edit ? edit(element, group, category, item) : false;
    };
    // Called while the browse window is still open, before it rescans its own list.
    openers.filterChanged = [&workspace] { workspace.refresh(true); };
    openers.elements = workspace.openElements();
    return openers;
}

} // namespace

void registerAssessment(Workspace& workspace) {
    workspace.commands().add(
        {.id = std::string(command::kShowQuestions),
         .caption = "&Browse Questions and Risks",
         .shortcut = "Ctrl+B",
         .hint = "Browse current set of Questions/Risks",
         .enabled = [](const Workspace& w) { return w.currentElement() != nullptr; },
         .handler =
             [&workspace] {
                 // Tested again although the enabled rule asks the same: the element is passed on
                 // as a reference, so there must be one whichever way the handler was reached.
                 if (TElement* element = workspace.currentElement())
                     ShowBrowseQuestions(*element, openersOf(workspace));
             }});
    workspace.services().provide(
        service::kAnswerQuestions, [](TElement& element, int32_t categoryIndex, int32_t templateNo,
                                      int32_t questionNo, bool restrictToTemplate) {
            // The form is fetched on each call. Without one the caller gets false, the same answer
            // openersOf gives for a service that is not provided.
            TfrmAnswerQues* form = answerQuestionsForm();
            return form != nullptr && form->AnswerQuestions(element, categoryIndex, templateNo,
                                                            questionNo, restrictToTemplate);
        });
    workspace.services().provide(service::kAddActionToList, AddActionToList);
    workspace.services().provide(service::kDeleteActionFromList, DeleteActionFromList);
    // The rating explanations go to the report subsystem's HTML viewer, looked up when a page
    // is shown: the viewer may be provided after this registration.
    setHtmlHelpViewer([&workspace](const std::string& html, std::string& target) {
        const auto show = workspace.services().find(service::kShowHtmlReport);
        return show ? show(html, target) : false;
    });
}

void unregisterAssessment(Workspace& workspace) {
    // An empty function replaces the viewer because the registered one refers to the workspace and
    // would otherwise stay set after this call.
    setHtmlHelpViewer({});
    workspace.services().withdraw(service::kAddActionToList);
    workspace.services().withdraw(service::kDeleteActionFromList);
    workspace.commands().remove(command::kShowQuestions);
    workspace.services().withdraw(service::kAnswerQuestions);
}

} // namespace korva
