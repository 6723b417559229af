#pragma once
// The process-wide state of the personnel part of the element set-up: the link through which
// personnel edits reach the element server. ResetPeopleState puts it back to its start.

namespace korva {

void resetPeopleState();

} // namespace korva
