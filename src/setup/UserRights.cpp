#include "setup/UserRights.h"

#include <algorithm>

#include "model/ModelState.h"
#include "model/ObjectIds.h"

namespace korva {

namespace {

const TPersonnel* PersonById(const TElement& element, uint32_t id) {
    const int32_t index = FindPersonnelIndex(element, id);
    return index > 0 ? element.personnel.Get(index - 1) : nullptr;
}

bool IsCurrentUser(const TElement& element, uint32_t id) {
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
        const TPersonnel* person = PersonById(element, id);
        if (person == nullptr) break;
        if ((person->flags & kPersonFlagAdministrator) != 0) admin = true;
    }
    return admin;
}

bool CurrentUserIsOneOf(const TElement& element, uint32_t initiator, uint32_t monitor,
                        uint32_t approver) {
    if (gAdminMode) return true;
    return IsCurrentUser(element, initiator) || IsCurrentUser(element, monitor) ||
           IsCurrentUser(element, approver);
}

bool CurrentUserIs(const TElement& element, uint32_t personId) {
    return gAdminMode || IsCurrentUser(element, personId);
}

bool MayEditPersonnel(const TElement& element) {
    if (CurrentUserIsAdmin(element)) return true;
    return !IsServerElement(element) && element.fileType == kFileTypeElement;
}

} // namespace korva
