#pragma once
// One person of an element: the look-up of persons by the names typed into person fields, the
// rules of the "Edit Personnel Record" dialog (what it shows, when Ok may close it, what Ok
// writes into the element and the change log), and adding a typed unknown name as a new
// person.
//
// A person created but not yet accepted carries the new-record mark (chr(4)) as its user id;
// the editor treats it as new and never stores the mark.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/Element.h"

namespace korva {

// Field lengths of the dialog, in bytes.
inline constexpr int32_t kPersonNameLength = 128;
inline constexpr int32_t kPersonPhoneLength = 128;
inline constexpr int32_t kPersonFaxLength = 128;
inline constexpr int32_t kPersonEmailLength = 256;
inline constexpr int32_t kPersonAddressLength = 256;
inline constexpr int32_t kPersonNotesLength = 4096;
inline constexpr int32_t kPersonUserIdLength = 32;

// PersonIdByNameOrAdd's answer when the element cannot take another person.
inline constexpr uint32_t kCannotAddPerson = 1;

inline constexpr const char* kDuplicateNameMessage = "Duplicate Name !";
inline constexpr const char* kUserExistsMessage = "A user with this name already exists!";
inline constexpr const char* kUnableToAddNameMessage = "Unable to add name to personnel list!";

// 1-based position of the first person whose name matches, -1 when none. The given name is
// trimmed and upper-cased; stored names are upper-cased (ASCII letters) but not trimmed.
int32_t PersonIndexByName(const TElement& element, std::string_view name);
// The object id of that person, 0 when none.
uint32_t PersonIdByName(const TElement& element, std::string_view name);

// True when the element may take another person: fewer than 2048 and an element or master
// file (never an extract).
bool canAddPerson(const TElement& element);

// A new person record: InitPersonnel with the new-record mark as its user id and `name`.
std::unique_ptr<TPersonnel> newPersonRecord(std::string_view name);

// The record editor as the look-ups and the personnel list call it: edits `person` in place
// and answers true when it was accepted and differs from what it was. The program installs
// the dialog; without one every call answers false.
using PersonRecordEditor =
    std::function<bool(TElement& element, TPersonnel& person, bool allowRightsEdit)>;
void setPersonRecordEditor(PersonRecordEditor editor);
bool EditPersonnelRecord(TElement& element, TPersonnel& person, bool allowRightsEdit);

// Resolves a typed name: 0 for a blank name; the id of the person the name matches; 1 when
// the name is new and the element cannot take another person; otherwise the record editor
// opens on a new person of that name (without the user-id panel) and its id is the result,
// or 0 with `cancelled` set when the user cancels. An accepted person is appended to the
// element.
uint32_t PersonIdByNameOrAdd(TElement& element, std::string_view name, bool& cancelled);

// The fields of the dialog, as typed.
struct PersonFields {
    std::string name, phone, fax, email, address1, address2, address3, notes, userid;
    bool admin = false;
};

// One run of the record editor over one person.
class PersonRecordSession {
public:
    enum class Outcome {
        Accepted, // the fields are written and logged; `changed` says whether anything differed
        Retry,    // the server knows the user already and the user wants another try
        Abandoned // nothing was written; a new person left no trace in the element
    };

    PersonRecordSession(TElement& element, TPersonnel& person, bool allowRightsEdit);

    // The user id and the administrator bit are shown and may change: when the caller allows
    // rights edits and the current user may edit the personnel here, or when the current user
    // is an administrator.
    bool rightsPanelVisible() const { return rightsVisible_; }
    // The person carries the new-record mark.
    bool isNew() const { return isNew_; }
    // The fields to show, each trimmed (a new person's user id empty).
    const PersonFields& initialFields() const { return initial_; }
    // Ok may close the dialog: no person of the element has the typed name, or it is the
    // name the dialog opened with (both compared trimmed and upper-cased).
    bool nameAccepted(std::string_view typedName) const;
    // Ok: registers a new person (provisional id on a server element, sent to a connected
    // server), writes the fields back trimmed, and logs each changed field.
    Outcome accept(const PersonFields& fields, bool& changed);
    // Cancel: a new person's provisional entry leaves the object index.
    void cancel();

private:
    bool registerNewPerson(Outcome& outcome);
    void withdrawNewPerson();

    TElement& element_;
    TPersonnel& person_;
    TPersonnel copy_;
    PersonFields initial_;
    std::string openedName_;
    bool rightsVisible_ = false;
    bool isNew_ = false;
    bool registered_ = false;
};

// The text a user-id field holds as typed: lower case.
std::string userIdAsTyped(std::string_view text);

} // namespace korva
