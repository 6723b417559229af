/*
 * Wires the personnel list, its administrator check and the record dialog into a workspace. The
 * menu command and the edit service both end in EditPersonnel. The command's lambdas look up the
 * current element on each call, so they follow whichever element is open at that moment. The two
 * functions are a pair: what the first provides, the second must withdraw.
 */
#include "shell/qt/PersonnelCommands.h"

#include "setup/UserRights.h"
#include "setup/qt/Baselining.h"
#include "setup/qt/PersonRecordForm.h"
#include "setup/qt/PersonnelForm.h"
#include "shell/CommandRegistry.h"
#include "shell/ServiceRegistry.h"
#include "shell/Workspace.h"

namespace korva {

void RegisterPersonnelCommands(Workspace& workspace) {
    InstallPersonRecordEditor();
    workspace.services().provide<bool(const TElement&)>(
        service::kCurrentUserIsAdmin,
        [](const TElement& element) { return CurrentUserIsAdmin(element); });
    workspace.services().provide<void(TElement&)>(
        service::kEditPersonnel, [](TElement& element) { EditPersonnel(element); });
    workspace.commands().add({.id = std::string(command::kEditPersonnel),
                              .caption = "Add/Edit &Personnel",
                              .enabled =
                                  [](const Workspace& w) {
                                      const TElement* element = w.currentElement();
                                      return element != nullptr && MayEditPersonnel(*element);
                                  },
                              .handler =
                                  [&workspace] {
                                      // The enabled rule ran earlier, so the element is fetched
                                      // and tested again here; with none open the handler does
                                      // nothing. The refresh follows the edit so that it sees the
                                      // changed list.
                                      if (TElement* element = workspace.currentElement()) {
                                          EditPersonnel(*element);
                                          workspace.refresh(false);
                                      }
                                  }});
}

void UnregisterPersonnelCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kEditPersonnel);
    workspace.services().withdraw(service::kCurrentUserIsAdmin);
    workspace.services().withdraw(service::kEditPersonnel);
    SetPersonRecordEditor({});
}

} // namespace korva
