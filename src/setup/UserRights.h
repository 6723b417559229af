#pragma once
// What the user at this workstation may do in an element. The answers come from the element's
// current-user person ids: the persons whose user id matched the element-server login, or the
// one person an extract was written for; the list is empty for local element and master files.
// In the administrator mode (gAdminMode) every check passes.
//
// Every dialog that lets a user change persons, their user ids, the administrator bit or
// anybody's assignments asks here first, so a path that opens such a dialog cannot skip the
// rule.
#include <cstdint>

#include "model/Element.h"

namespace korva {

// The current-user id that stands for "the login matched no person of the element".
inline constexpr uint32_t kNoCurrentUser = 99;

// True in the administrator mode. For an element not kept on the element server: exactly when
// it is a master file. For a server element: the current-user ids are walked in order up to the
// first one that is 99 or names no person of the element; true when a person met before that
// stop carries the administrator bit.
bool CurrentUserIsAdmin(const TElement& element);

// True in the administrator mode, or when a current-user id is one of the three (the
// initiator, monitor and approver of an item). Ids of 0 never match.
bool CurrentUserIsOneOf(const TElement& element, uint32_t initiator, uint32_t monitor,
                        uint32_t approver);

// True in the administrator mode, or when a current-user id is `personId` (0 never matches).
bool CurrentUserIs(const TElement& element, uint32_t personId);

// Whether the user may edit the element's personnel list (add, edit and delete persons, change
// user ids and the administrator bit): an administrator always (CurrentUserIsAdmin); otherwise
// only on a local element file (file type 2, not kept on the server), which is its user's own.
// Server elements, masters and extracts need an administrator.
bool mayEditPersonnel(const TElement& element);

} // namespace korva
