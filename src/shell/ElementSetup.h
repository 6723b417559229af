#pragma once
// What the shell keeps of the element set-up part of the program until its dialogs arrive: the
// words for a step that is not available yet, and the administrator rule. The set-up dialogs
// (Create New Element, the element notes, the baselining hub, a rule of their own for
// administrators) provide themselves as services of the workspace (shell/ServiceRegistry.h).
#include <string>
#include <string_view>

namespace korva {

struct TElement;

// "<what> is not available in this version of KORVA yet." as an information box.
void ShowNotAvailableYet(std::string_view what);
std::string NotAvailableYetText(std::string_view what);

// True in the administrator mode; for an element not kept on the element server, when it is a
// master file; otherwise when one of the element's current users is a person of the element
// with the administrator right.
bool CurrentUserIsAdmin(const TElement& element);

} // namespace korva
