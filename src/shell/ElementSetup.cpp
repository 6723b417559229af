#include "shell/ElementSetup.h"

#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/UiServices.h"

namespace korva {

void ShowNotAvailableYet(std::string_view what) {
    platform::ui().messageBox(platform::MessageKind::Information, NotAvailableYetText(what), "",
                              platform::buttons::OK);
}

} // namespace korva
