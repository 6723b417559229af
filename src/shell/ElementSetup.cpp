#include "shell/ElementSetup.h"

#include <algorithm>

#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

TElementSetupServices gServices;

} // namespace

TElementSetupServices& ElementSetupServices() {
    return gServices;
}

std::string NotAvailableYetText(std::string_view what) {
    return std::string(what) + " is not available in this version of KORVA yet.";
}

void ShowNotAvailableYet(std::string_view what) {
    platform::ui().messageBox(platform::MessageKind::Information, NotAvailableYetText(what), "",
                              platform::buttons::OK);
}

bool CreateNewElement() {
    if (gServices.createNewElement) return gServices.createNewElement();
    ShowNotAvailableYet("Creating a new element from a knowledge model");
    return false;
}

void ShowElementNotes(TElement& element) {
    if (gServices.showElementNotes) {
        gServices.showElementNotes(element);
    } else {
        ShowNotAvailableYet("Viewing and editing element notes");
    }
}

void ShowBaselining(int32_t elementIndex) {
    if (gServices.showBaselining) {
        gServices.showBaselining(elementIndex);
    } else {
        ShowNotAvailableYet("Baselining");
    }
}

bool CurrentUserIsAdmin(const TElement& element) {
    if (gServices.currentUserIsAdmin) return gServices.currentUserIsAdmin(element);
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

void ResetElementSetupServices() {
    gServices = TElementSetupServices{};
}

} // namespace korva
