#pragma once
// What the shell uses of the element set-up part of the program: creating a new element,
// showing an element's notes, the baselining hub, and the administrator rule. The set-up
// dialogs install themselves in ElementSetupServices(); until they do, the commands that need
// them tell the user that they are not available yet instead of doing nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korva {

struct TElement;

struct TElementSetupServices {
    // The Create New Element dialog: true when an element was created and appended to the
    // list of open elements.
    std::function<bool()> createNewElement;
    // The modal element-notes window.
    std::function<void(TElement& element)> showElementNotes;
    // The baselining hub for the element at that index of the list of open elements.
    std::function<void(int32_t elementIndex)> showBaselining;
    // The user-rights rule; empty: CurrentUserIsAdmin's own rule.
    std::function<bool(const TElement& element)> currentUserIsAdmin;
};

TElementSetupServices& ElementSetupServices();

// "<what> is not available in this version of KORVA yet." as an information box.
void ShowNotAvailableYet(std::string_view what);
std::string NotAvailableYetText(std::string_view what);

// Creates a new element through the set-up dialog; without one, says so and returns false.
bool CreateNewElement();
// Shows the element's notes; without the notes window, says so.
void ShowElementNotes(TElement& element);
// Shows the baselining hub; without it, says so.
void ShowBaselining(int32_t elementIndex);

// True in the administrator mode; for an element not kept on the element server, when it is a
// master file; otherwise when one of the element's current users is a person of the element
// with the administrator right.
bool CurrentUserIsAdmin(const TElement& element);

// Back to no installed services (tests).
void ResetElementSetupServices();

} // namespace korva
