#pragma once
// The words for a step of the element set-up that is not available yet. The set-up dialogs
// (Create New Element, the element notes, the baselining hub) provide themselves as services
// of the workspace (registry/ServiceKeys.h); the administrator rule is setup/UserRights.h.
#include <string>
#include <string_view>

#include "registry/CommandRegistry.h"

namespace korva {

// "<what> is not available in this version of KORVA yet." as an information box.
void showNotAvailableYet(std::string_view what);

} // namespace korva
