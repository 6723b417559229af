/*
 * Builds the not-available text for the given name and shows it in a message box with an OK
 * button.
 */
#include "shell/ElementSetup.h"

#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/UiServices.h"

namespace korva {

void showNotAvailableYet(std::string_view what) {
    platform::ui().messageBox(platform::MessageKind::Information, notAvailableYetText(what), "",
                              platform::buttons::OK);
}

} // namespace korva
