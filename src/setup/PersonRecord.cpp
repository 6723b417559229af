/*
 * Finds persons by typed name, creates records for unknown names, and carries one edit of a person
 * from opening to Ok or Cancel. PersonIdByNameOrAdd tries the look-up first, then builds a marked
 * record, hands it to the installed editor and appends it only after acceptance. A
 * PersonRecordSession keeps a copy of the record as it was, and accept compares against that copy
 * to log the changes. A new person enters the object index before its fields are written, so each
 * way out short of acceptance has to take that entry back.
 */
#include "setup/PersonRecord.h"

#include <algorithm>

#include "model/ObjectIds.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/PersonnelServer.h"
#include "setup/UserRights.h"
#include "sync/ChangeLog.h"
#include "sync/Compare.h"
#include "sync/ServerSink.h"

namespace korva {

namespace {

PersonRecordEditor gEditor;

bool isNewPerson(const TPersonnel& person) {
    return person.userid == kNewRecordMarkText;
}

} // namespace

int32_t PersonIndexByName(const TElement& element, std::string_view name) {
    const std::string wanted = platform::toAsciiUpper(platform::trimmed(name));
    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    // Empty slots are passed over but still count towards the position: with slot 1 empty, a match
    // in slot 2 answers 3. Callers subtract 1 to get back to the slot.
    for (int32_t p = 0; p < persons; ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        if (person != nullptr && platform::toAsciiUpper(person->name) == wanted) return p + 1;
    }
    return -1;
}

uint32_t PersonIdByName(const TElement& element, std::string_view name) {
    const int32_t index = PersonIndexByName(element, name);
    // The look-up answers a position only for a slot it found filled, so Get needs no null check
    // here.
    return index > 0 ? element.personnel.Get(index - 1)->objectId : 0;
}

bool canAddPerson(const TElement& element) {
    return element.personnelCount < kMaxPersonnel &&
           (element.fileType == kFileTypeElement || element.fileType == kFileTypeMaster);
}

std::unique_ptr<TPersonnel> newPersonRecord(std::string_view name) {
    auto person = std::make_unique<TPersonnel>();
    InitPersonnel(*person);
    person->userid = std::string(kNewRecordMarkText);
    person->name = std::string(name);
    return person;
}

void setPersonRecordEditor(PersonRecordEditor editor) {
    gEditor = std::move(editor);
}

bool EditPersonnelRecord(TElement& element, TPersonnel& person, bool allowRightsEdit) {
    return gEditor ? gEditor(element, person, allowRightsEdit) : false;
}

uint32_t PersonIdByNameOrAdd(TElement& element, std::string_view name, bool& cancelled) {
    cancelled = false;
    const std::string trimmed = platform::trimmed(name);
    if (trimmed.empty()) return 0;
    if (const uint32_t id = PersonIdByName(element, trimmed); id != 0) return id;
    // The answer 1 is a code and not a person's id, so callers must test for it before they store
    // the result in an assignment.
    if (!canAddPerson(element)) return kCannotAddPerson;
    std::unique_ptr<TPersonnel> person = newPersonRecord(trimmed);
    if (!EditPersonnelRecord(element, *person, false)) {
        cancelled = true;
        return 0;
    }
    // Read before appendPerson receives the owning pointer, so the id does not depend on what the
    // pointer holds afterwards.
    const uint32_t id = person->objectId;
    if (appendPerson(element, person) == nullptr) {
        // The list filled meanwhile: the accepted person cannot stay in the index either.
        RemoveObjectRefs(element, id);
        return kCannotAddPerson;
    }
    element.modified = 1;
    return id;
}

std::string userIdAsTyped(std::string_view text) {
    return ToLower(text);
}

namespace {

// The name, contact and notes texts, trimmed, between the person record and the window's fields
// (both name them alike).
template <typename From, typename To> void copyTrimmedContact(const From& from, To& to) {
    to.name = platform::trimmed(from.name);
    to.phone = platform::trimmed(from.phone);
    to.fax = platform::trimmed(from.fax);
    to.email = platform::trimmed(from.email);
    to.address1 = platform::trimmed(from.address1);
    to.address2 = platform::trimmed(from.address2);
    to.address3 = platform::trimmed(from.address3);
    to.notes = platform::trimmed(from.notes);
}

} // namespace

// ---------------------------------------------------------------------------------------------

PersonRecordSession::PersonRecordSession(TElement& element, TPersonnel& person,
                                         bool allowRightsEdit)
    : element_(element), person_(person), copy_(person) {
    // An administrator sees the rights panel even when the caller passes false, as
    // PersonIdByNameOrAdd does.
    rightsVisible_ = (allowRightsEdit && mayEditPersonnel(element)) || CurrentUserIsAdmin(element);
    copyTrimmedContact(person, initial_);
    initial_.userid = platform::trimmed(person.userid);
    initial_.admin = (person.flags & kPersonFlagAdministrator) != 0;
    openedName_ = initial_.name;
    // Must be read before the mark is cleared below; from then on only isNew_ remembers that the
    // person is new.
    isNew_ = isNewPerson(person);
    if (isNew_) {
        // The copy keeps the mark, so that the comparison logs the person as added.
        copy_.name.clear();
        person_.userid.clear();
        initial_.userid.clear();
    }
}

// The second test lets an existing person keep its name, because the look-up finds the edited
// person itself.
bool PersonRecordSession::nameAccepted(std::string_view typedName) const {
    return PersonIndexByName(element_, typedName) == -1 ||
           platform::toAsciiUpper(platform::trimmed(typedName)) ==
               platform::toAsciiUpper(openedName_);
}

void PersonRecordSession::withdrawNewPerson() {
    // The index holds a pointer to person_, which the caller may discard after a cancel, so the
    // entry must go first. The id is zeroed even when nothing was registered; cancel therefore
    // belongs only to a session that has not been accepted.
    if (registered_) RemoveObjectRefs(element_, person_.objectId);
    registered_ = false;
    person_.objectId = 0;
}

bool PersonRecordSession::registerNewPerson(Outcome& outcome) {
    const bool server = IsServerElement(element_);
    uint32_t id = 0;
    if (server) {
        NewProvisionalObjectId(element_, id);
    } else {
        NewObjectId(element_, id);
    }
    person_.objectId = id;
    RegisterObject(element_, person_.objectId, &person_, true);
    registered_ = true;
    // A local element keeps its new id. A server element without a connection goes on with the
    // provisional one.
    if (!server || !personnelServer().connected()) return true;

    ServerChangeSink& sink = serverSink();
    TTransaction& tx = sink.scratchTransaction();
    tx.Clear();
    tx.command = 'A';
    tx.objectId = person_.objectId;
    tx.fieldCode = "UXXX";
    tx.newValue.SetString(platform::trimmed(person_.name));
    if (sink.SendUpdateTransaction(element_, tx) != kReplyOk) {
        sink.ShowLastError();
        withdrawNewPerson();
        outcome = Outcome::Abandoned;
        return false;
    }
    // The transaction carries the answer too: after a successful send its objectId is the id the
    // server gave the person.
    const uint32_t serverId = tx.objectId;
    // An id already in this element's index belongs to an object known here, so the new entry is
    // withdrawn before the outcome is set. Ok gives Retry, and as isNew_ stays true the next
    // accept registers the person afresh; any other answer gives Abandoned.
    if (FindObject(element_, kKindAny, serverId) != nullptr) {
        const int answer = platform::ui().messageBox(
            platform::MessageKind::Error, kUserExistsMessage, "", platform::buttons::OKCancel);
        withdrawNewPerson();
        outcome = answer == platform::idOk ? Outcome::Retry : Outcome::Abandoned;
        return false;
    }
    ChangeObjectId(element_, person_.objectId, serverId);
    return true;
}

PersonRecordSession::Outcome PersonRecordSession::accept(const PersonFields& fields,
                                                         bool& changed) {
    changed = false;
    // Registration comes before any field is written, so a refusal leaves the record's texts as
    // they were. The comparison further down also needs the final object id.
    if (isNew_) {
        Outcome outcome = Outcome::Accepted;
        if (!registerNewPerson(outcome)) return outcome;
    }
    // copy_ still holds the untrimmed texts, so a stored "Ann " accepted as "Ann" reaches the
    // comparison as a difference.
    copyTrimmedContact(fields, person_);
    // With the panel hidden, user id and flags stay as they are; for a new person the user id is
    // then the empty one set by the constructor.
    if (rightsVisible_) {
        person_.userid = platform::trimmed(fields.userid);
        person_.flags = fields.admin ? kPersonFlagAdministrator : 0;
    }
    registered_ = false; // the person stays now

    ComparePersonnel(element_, person_, copy_, changed);

    if (IsServerElement(element_) && personnelServer().connected()) {
        personnelServer().sendPendingTransactions(element_, true);
        const std::string error = personnelServer().takeLastReportedError();
        // A report such as "Object $12 not found!" is dropped silently, while other errors are
        // shown. Neither alters the outcome, since the fields are already written and compared.
        if (!error.empty() && !(error.starts_with("Object $") && error.ends_with("not found!"))) {
            platform::ui().messageBox(platform::MessageKind::Error, error, "",
                                      platform::buttons::OK);
        }
    }
    return Outcome::Accepted;
}

void PersonRecordSession::cancel() {
    if (isNew_) withdrawNewPerson();
}

} // namespace korva
