#include "shell/ElementSetup.h"

#include <algorithm>

#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/UiServices.h"

namespace korva {

std::string NotAvailableYetText(std::string_view what) {
    return std::string(what) + " is not available in this version of KORVA yet.";
}

void ShowNotAvailableYet(std::string_view what) {
    platform::ui().messageBox(platform::MessageKind::Information, NotAvailableYetText(what), "",
                              platform::buttons::OK);
}

bool CurrentUserIsAdmin(const TElement& element) {
    if (gAdminMode) return true;
    if (!IsServerElement(element)) return IsMasterElement(element);
    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    for (const uint32_t id : element.currentUserIds) {
        for (int32_t p = 0; p < persons; ++p) {
            const TPersonnel* person = element.personnel.Get(p);
            if (person != nullptr && person->objectId == id &&
                (person->flags & kPersonFlagAdministrator) != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace korva
