#include "shell/ElementSetup.h"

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

} // namespace korva
