/*
 * Links the set-up dialogs to the workspace: registerSetup provides them as services under keys
 * and adds two menu commands, and unregisterSetup takes them back. Callers reach a dialog through
 * its key and hand over the element to work on. Several lambdas hold the workspace by reference,
 * so it must outlive the registrations. What is added in one function needs its counterpart in the
 * other.
 */
#include "setup/qt/SetupCommands.h"

#include "model/Element.h"
#include "model/ModelState.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "setup/UserRights.h"
#include "setup/qt/Baselining.h"
#include "setup/qt/ElementPropsForm.h"
#include "setup/qt/ModelForms.h"
#include "setup/qt/NotesForm.h"
#include "setup/qt/PersonRecordForm.h"
#include "setup/qt/PersonnelForm.h"
#include "setup/qt/RiskMatricesForm.h"
#include "setup/qt/RtfDataEntryForm.h"
#include "setup/qt/SecurityInfoForm.h"
#include "setup/qt/SetDatesForm.h"
#include "setup/qt/WeightsForm.h"

namespace korva {

void registerSetup(Workspace& workspace) {
    // Undone by the setPersonRecordEditor call at the end of unregisterSetup.
    installPersonRecordEditor();
    workspace.services().provide(service::kCurrentUserIsAdmin, [](const TElement& element) {
        return CurrentUserIsAdmin(element);
    });
    workspace.services().provide(service::kEditPersonnel,
                                 [](TElement& element) { EditPersonnel(element); });
    // openElements() is asked for when the service runs, not at registration.
    workspace.services().provide(service::kShowElementProperties, [&workspace](TElement& element) {
        ShowElementProperties(element, workspace.openElements());
    });
    // The administrator right is worked out for the given element on each call, so a change of
    // rights counts the next time the notes are opened.
    workspace.services().provide(service::kShowElementNotes, [](TElement& element) {
        ShowElementNotes(element, CurrentUserIsAdmin(element));
    });
    // The result of EditSecurityInfo is dropped, so a caller of this service does not learn
    // whether the user chose OK or Cancel.
    workspace.services().provide(service::kEditSecurityInfo, [&workspace](TElement& element) {
        EditSecurityInfo(element, workspace.openElements());
    });
    workspace.commands().add({.id = std::string(command::kEditPersonnel),
                              .caption = "Add/Edit &Personnel",
                              .enabled =
                                  [](const Workspace& w) {
                                      const TElement* element = w.currentElement();
                                      // The null test has to stay on the left, because
                                      // mayEditPersonnel takes a reference.
                                      return element != nullptr && mayEditPersonnel(*element);
                                  },
                              .handler =
                                  [&workspace] {
                                      // The handler looks up the element again instead of relying
                                      // on the enabled test, which ran at another moment. Without
                                      // an element nothing opens and nothing is refreshed.
                                      if (TElement* element = workspace.currentElement()) {
                                          EditPersonnel(*element);
                                          workspace.refresh(false);
                                      }
                                  }});

    // As with the security information, the answer of the dialog is not passed on.
    workspace.services().provide(service::kSetMilestoneDates,
                                 [](TElement& element) { SetMilestoneDates(element); });
    workspace.services().provide(service::kManageKnowledgeModels,
                                 [](TElement& element) { ManageKnowledgeModels(element); });
    // Here the result does go back to the caller, and no current element is needed.
    workspace.services().provide(service::kCreateNewElement, [&workspace] {
        return CreateNewElement(workspace.openElements());
    });
    // The dialog gets the service registry itself, so that it can look up other services.
    workspace.services().provide(service::kShowWeightsDialog, [&workspace](TElement& element) {
        ShowWeightsDialog(element, &workspace.services());
    });
    workspace.services().provide(service::kEditRiskMatrices, [&workspace](TElement& element) {
        EditRiskMatrices(element, workspace.openElements());
    });

    // The main window's Baselining command opens the hub through this service, keeping the
    // display still while it is open.
    installBaselining(workspace.services(), workspace.openElements(),
                      [&workspace] { workspace.refresh(true); });

    // Automated data entry: the actions it collects enter the question's list through the
    // assessment's list edits.
    workspace.commands().add(
        {.id = std::string(command::kAutomaticDataEntry),
         .caption = "Automated Data Entry...",
         .hint = "Automated Data Entry",
         .enabled =
             [](const Workspace& w) {
                 // Needs both an open element and the automaticDataEntry state; the element is
                 // tested first.
                 return w.currentElement() != nullptr && w.commandStates().automaticDataEntry;
             },
         .handler =
             [&workspace] {
                 TElement* element = workspace.currentElement();
                 if (element == nullptr) return;
                 // Both list edits are looked up when the command runs, so their provider may
                 // register after this set-up. The initialisers go by position: add first, then
                 // remove.
                 AdeActionListEdits edits{
                     workspace.services().find(service::kAddActionToList),
                     workspace.services().find(service::kDeleteActionFromList)};
                 // With either edit missing the dialog does not open, since it could not both add
                 // and take back an action.
                 if (!edits.add || !edits.remove) return;
                 ShowRtfDataEntry(*element, edits);
                 workspace.refresh(true);
             },
         .service = service::kAddActionToList});
}

// The commands go before the services, so no command is on offer while the services behind the
// dialogs are being withdrawn.
void unregisterSetup(Workspace& workspace) {
    workspace.commands().remove(command::kAutomaticDataEntry);
    workspace.commands().remove(command::kEditPersonnel);
    workspace.services().withdraw(service::kCurrentUserIsAdmin);
    workspace.services().withdraw(service::kEditPersonnel);
    workspace.services().withdraw(service::kShowElementProperties);
    workspace.services().withdraw(service::kShowElementNotes);
    workspace.services().withdraw(service::kEditSecurityInfo);
    // This key has no provide call in registerSetup itself; it belongs to the installBaselining
    // call there.
    workspace.services().withdraw(service::kShowBaselining);
    workspace.services().withdraw(service::kSetMilestoneDates);
    workspace.services().withdraw(service::kManageKnowledgeModels);
    workspace.services().withdraw(service::kCreateNewElement);
    workspace.services().withdraw(service::kEditRiskMatrices);
    workspace.services().withdraw(service::kShowWeightsDialog);
    // An empty editor takes the place of the one set by installPersonRecordEditor.
    setPersonRecordEditor({});
}

} // namespace korva
