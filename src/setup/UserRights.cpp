/*
 * Answers what the current user may do by comparing person ids with the element's current-user
 * ids. The administrator mode passes each check first; mayEditPersonnel builds on
 * CurrentUserIsAdmin, so a change to the administrator rule also changes who may edit persons.
 */
#include "setup/UserRights.h"

#include <algorithm>

#include "model/ModelState.h"
#include "model/ObjectIds.h"

namespace korva {

namespace {

const TPersonnel* personById(const TElement& element, uint32_t id) {
    // The index counts from 1 here, and 0 or less means no such person.
    const int32_t index = FindPersonnelIndex(element, id);
    return index > 0 ? element.personnel.Get(index - 1) : nullptr;
}

bool isCurrentUser(const TElement& element, uint32_t id) {
    if (id == 0) return false;
    return std::find(element.currentUserIds.begin(), element.currentUserIds.end(), id) !=
           element.currentUserIds.end();
}

} // namespace

bool CurrentUserIsAdmin(const TElement& element) {
    if (gAdminMode) return true;
    if (!IsServerElement(element)) return element.fileType == kFileTypeMaster;
    bool admin = false;
    for (const uint32_t id : element.currentUserIds) {
        if (id == kNoCurrentUser) break;
        const TPersonnel* person = personById(element, id);
        if (person == nullptr) break;
        // The walk goes on after an administrator is found, but a later stop does not take the
        // answer back.
        if ((person->flags & kPersonFlagAdministrator) != 0) admin = true;
    }
    return admin;
}

bool CurrentUserIsOneOf(const TElement& element, uint32_t initiator, uint32_t monitor,
                        uint32_t approver) {
    if (gAdminMode) return true;
    return isCurrentUser(element, initiator) || isCurrentUser(element, monitor) ||
           isCurrentUser(element, approver);
}

bool CurrentUserIs(const TElement& element, uint32_t personId) {
    return gAdminMode || isCurrentUser(element, personId);
}

bool mayEditPersonnel(const TElement& element) {
    if (CurrentUserIsAdmin(element)) return true;
    return !IsServerElement(element) && element.fileType == kFileTypeElement;
}

} // namespace korva
