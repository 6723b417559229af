#pragma once
// What making an element the current one changes in the main window: the label that names it
// and which element commands it allows.
#include <cstdint>
#include <string>

#include "registry/WorkspaceApi.h"

namespace korva {

struct TElement;

// The element's name with every "&" doubled (so that the label shows it rather than taking it
// for an accelerator), followed by "  [DEMO]" for a demonstration element (marker beginning
// with "<D>") and "  [MASTER]" for a master file.
std::string CurrentElementLabel(const TElement& element);

// The rules by the element's open mode, file type, server keeping and notes; `isAdmin` is
// whether the current user administers the element.
TElementCommandStates currentElementCommandStates(const TElement& element, bool isAdmin);

} // namespace korva
