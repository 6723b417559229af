#pragma once
// The person fields of the item editors: the initiator, performer, monitor and approver of an
// item, typed or picked by name. A field holds a person's name; the item stores the person's
// id (0 nobody). Typing changes the assignment at once for known names and blanks; a new name
// is resolved when the field is validated (on leaving it and before every save), which may add
// the person to the element.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// The role of a person field, by the field's tag.
enum PersonRole : int32_t {
    kRoleInitiate = 1,
    kRolePerform = 2,
    kRoleMonitor = 3,
    kRoleApprove = 4
};

inline constexpr std::string_view kClearAssignment = "<<clear assignment>>";
inline constexpr int32_t kPersonFieldLength = 128;

// The names offered by every person field of an editor: each person whose trimmed name is not
// blank, and "<<clear assignment>>", sorted without regard to case.
std::vector<std::string> personFieldNames(const TElement& element);

// The item's field for a role (nullptr for another tag, and for the performer of a template).
uint32_t* roleField(TItem& item, int32_t tag);

// True when the text, trimmed, is "<<clear assignment>>" in any case.
bool isClearAssignment(std::string_view text);

// The text of a field changed: a known name assigns its person, a blank text or
// "<<clear assignment>>" (then `clearText` is set: the field is emptied) assigns nobody, an
// unknown name changes nothing yet. True when the item's field changed.
bool personFieldEdited(const TElement& element, TItem& item, int32_t tag, std::string_view text,
                       bool& clearText);

// Validates a field: resolves its text (adding a new person after the record editor confirms
// it); "Unable to add name to personnel list!" when the element cannot take another person.
// Returns true when it failed (refused or cancelled). Otherwise the id is stored (`changed`
// set when it differs) and `text` becomes the assigned person's name.
bool validatePersonField(TElement& element, TItem& item, int32_t tag, std::string& text,
                         bool& changed);

} // namespace korva
