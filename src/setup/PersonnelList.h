#pragma once
// The rules of the personnel window: which persons are used, the name list with its " (*)"
// marks, which commands are available, the choices of the "Replace Person" dialog, and
// deleting a person with the reassignment of everything the person was assigned to.
//
// Deleting runs under the exclusive lock of the server file for a server element and is
// refused to a user who may not edit the personnel (UserRights.h), whichever window asks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/Element.h"

namespace korva {

// The window's modes.
enum class PersonnelMode { Edit = 0, Pick = 1, View = 2 };

inline constexpr std::string_view kUnusedMark = " (*)";
inline constexpr std::string_view kNotAssignedEntry = "*** not assigned ***";
inline constexpr const char* kPersonDeletedMessage = "This person has been deleted!";
inline constexpr int64_t kFileLockLifetimeSeconds = 230;

// One entry of a name list: the text shown and the identity it stands for.
struct PersonEntry {
    std::string text;
    uint32_t id = 0;
};

// Ids assigned anywhere: initiator, monitor or approver of a template, product risk or problem,
// the performer of a product risk or problem, or the performer of a question. Action items are
// not consulted.
std::unordered_set<uint32_t> usedPersonIds(const TElement& element);

// Every person's name, followed by " (*)" when the person is not used, sorted by text
// without regard to case.
std::vector<PersonEntry> personnelNameList(const TElement& element);

// The entry's name without the " (*)" mark.
std::string EntryName(std::string_view text);

// Sorts entries by text without regard to case (stable).
void sortEntries(std::vector<PersonEntry>& entries);

// The commands of the window for the element in a mode.
struct PersonnelButtons {
    bool add = false;    // New
    bool edit = false;   // Edit (and F2)
    bool remove = false; // Delete
};
// Edit and Delete need a person and, for Delete, the edit mode; New needs room for another
// person and an element or master file. In the edit mode every command also needs the right
// to edit the personnel (MayEditPersonnel); the view mode has none.
PersonnelButtons personnelButtonState(const TElement& element, PersonnelMode mode);

// The choices of the "Replace Person" dialog for deleting `deletedId`: "*** not assigned ***"
// (id 0) first, then every other person whose trimmed name is not blank, by that trimmed
// name, sorted. Each entry keeps its person's id, so that the choice is taken by identity.
std::vector<PersonEntry> replacementChoices(const TElement& element, uint32_t deletedId);

// "Are you sure you want to delete <name> ?"
std::string deleteConfirmationText(std::string_view name);

// Lock messages of deleting on a server element.
std::string lockOfflineText();
std::string lockNoReplyText();
std::string lockHeldText(std::string_view holder);
std::string lockFailedText(std::string_view reply);
std::string lockExpiredText();

// Takes the exclusive lock of the server file (always succeeds for an element not kept on the
// server); a failure shows its message.
bool getFileLock(TElement& element);
// Releases it (a server element whose client is connected).
void freeFileLock(TElement& element);

// Rewrites every assignment of `deletedId` to `replacement` (0 leaves it blank), logging each
// as a change of its item or question (field codes ?INI, ?MON, ?APP, QPRF, ?PRF by group
// letter T, R, P), in the order templates, product risks, problems.
void reassignPerson(TElement& element, uint32_t deletedId, uint32_t replacement);

// The decision of the window before a deletion: nullopt cancels; otherwise the replacement
// (0 for none).
using ReplacementQuestion = std::function<std::optional<uint32_t>(bool unused)>;

enum class DeleteResult { Deleted, NotAllowed, Cancelled, LockFailed, LockExpired, NotAccepted };

// Deletes a person: refuses without the right to edit personnel; takes the file lock; asks
// `ask` (with whether the person is unused); re-checks the lock's age and takes it again on a
// server element; reassigns; sends the pending transactions and on 250 logs the removal
// ("UREC", verb 'D') and removes the person; releases the lock. `nowSeconds` gives the clock.
DeleteResult deletePerson(TElement& element, uint32_t personId, const ReplacementQuestion& ask,
                          const std::function<int64_t()>& nowSeconds);

} // namespace korva
