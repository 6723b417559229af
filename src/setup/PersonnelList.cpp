/*
 * Builds the name lists of the personnel window, decides which commands are open, and deletes a
 * person after handing their assignments to someone else. Both the unused marks and the
 * reassignment walk the items through forEachItem, so they look at the same places; a new kind of
 * assignment has to be added to usedPersonIds and reassignPerson alike. deletePerson ties the
 * parts together: right, file lock, question to the user, lock check, reassignment, sending, and
 * only then removal of the record. The steps before the reassignment can still end the deletion
 * with the element's assignments unchanged.
 */
#include "setup/PersonnelList.h"

#include <algorithm>

#include "model/ObjectIds.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "setup/PersonnelServer.h"
#include "setup/UserRights.h"
#include "sync/ApplyEngine.h"
#include "sync/ChangeLog.h"
#include "sync/Compare.h"
#include "sync/FieldNames.h"
#include "sync/ServerSink.h"

namespace korva {

namespace {

int32_t Persons(const TElement& element) {
    // Keeps loops inside the list even if the stored count is negative or above the maximum; slots
    // within the range may still be null.
    return std::clamp(element.personnelCount, 0, kMaxPersonnel);
}

void Warn(const std::string& text, platform::MessageKind kind = platform::MessageKind::Warning) {
    platform::ui().messageBox(kind, text, "", platform::buttons::OK);
}

// Visits every template, product risk and problem with its group index.
template <class F> void forEachItem(TElement& element, F&& visit) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const int32_t count = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 0; i < count; ++i) {
            if (TItem* item = group.items.Get(i)) visit(g, group, *item);
        }
    }
}

} // namespace

std::unordered_set<uint32_t> usedPersonIds(const TElement& element) {
    std::unordered_set<uint32_t> used;
    // The cast serves forEachItem, which hands out writable items for reassignPerson; this visitor
    // only reads them.
    forEachItem(const_cast<TElement&>(element), [&](int32_t g, TRiskType& group, TItem& item) {
        used.insert(item.initialize);
        used.insert(item.monitor);
        used.insert(item.approve);
        // Group 0 holds the templates, whose performers sit on the single questions; items of the
        // other groups have one performer of their own.
        if (g != 0) {
            used.insert(item.perform);
            return;
        }
        if (const TTemplate* t = asTemplate(&item)) {
            for (int32_t q = 0; q < t->questionCount; ++q) {
                if (const TQuestion* question = templateQuestion(group, *t, q))
                    used.insert(question->perform);
            }
        }
    });
    // Unassigned fields hold 0 and were inserted like the rest, so one erase here replaces a test
    // at each insert.
    used.erase(0);
    return used;
}

std::string EntryName(std::string_view text) {
    if (text.ends_with(kUnusedMark)) text.remove_suffix(kUnusedMark.size());
    return std::string(text);
}

void sortEntries(std::vector<PersonEntry>& entries) {
    // Stability keeps persons with equal names in the order of the personnel list.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PersonEntry& a, const PersonEntry& b) {
                         return platform::lessIgnoringAsciiCase(a.text, b.text);
                     });
}

std::vector<PersonEntry> personnelNameList(const TElement& element) {
    const std::unordered_set<uint32_t> used = usedPersonIds(element);
    std::vector<PersonEntry> entries;
    for (int32_t p = 0; p < Persons(element); ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        if (person == nullptr) continue;
        std::string text = person->name;
        // The mark becomes part of the text before sorting and so takes part in the order. Code
        // that needs the plain name must pass the text through EntryName.
        if (!used.contains(person->objectId)) text += kUnusedMark;
        entries.push_back({std::move(text), person->objectId});
    }
    sortEntries(entries);
    return entries;
}

PersonnelButtons personnelButtonState(const TElement& element, PersonnelMode mode) {
    PersonnelButtons state;
    if (mode == PersonnelMode::View) return state;
    // Picking a person does not ask for the right to edit personnel. With no persons in the
    // element, Pick mode can still offer New, but not Edit.
    const bool allowed = mode == PersonnelMode::Pick || mayEditPersonnel(element);
    const bool persons = element.personnelCount > 0;
    state.add = allowed && canAddPerson(element);
    state.edit = allowed && persons;
    state.remove = allowed && persons && mode == PersonnelMode::Edit;
    return state;
}

std::vector<PersonEntry> replacementChoices(const TElement& element, uint32_t deletedId) {
    std::vector<PersonEntry> others;
    for (int32_t p = 0; p < Persons(element); ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        if (person == nullptr || person->objectId == deletedId) continue;
        std::string name = platform::trimmed(person->name);
        if (!name.empty()) others.push_back({std::move(name), person->objectId});
    }
    sortEntries(others);
    // Added after the sort so that it stays on top, even when a name begins with a character that
    // sorts before the asterisk.
    std::vector<PersonEntry> choices{{std::string(kNotAssignedEntry), 0}};
    choices.insert(choices.end(), others.begin(), others.end());
    return choices;
}

std::string deleteConfirmationText(std::string_view name) {
    return "Are you sure you want to delete <" + std::string(name) + "> ?";
}

std::string lockOfflineText() {
    return "Deleting personnel is an adminstrative function\r\nthat can not be performed while "
           "off-line.\r\n\r\nPlease try again when you are connected to the server.";
}

std::string lockNoReplyText() {
    return "Deleting personnel is an adminstrative function\r\nthat requires an exclusive lock on "
           "the file;  a\r\nlock can not be established at this time because\r\nof a "
           "communications error.\r\n\r\nPlease try this operation later.";
}

std::string lockHeldText(std::string_view holder) {
    return "Deleting personnel is an adminstrative function\r\nthat requires an exclusive lock on "
           "the file;  a\r\nlock can not be established at this time because\r\nthe file has "
           "been locked by another user. " +
           std::string(holder) + "\r\n\r\nPlease try this operation later.";
}

std::string lockFailedText(std::string_view reply) {
    return "Deleting personnel is an adminstrative function that\r\nrequires an exclusive lock on "
           "the file;  an attempt\r\nto establish a lock failed with the following "
           "message:\r\n\r\n[" +
           std::string(reply) + "]\r\n\r\nPlease try this operation later.";
}

std::string lockExpiredText() {
    return "Deleting personnel is an adminstrative function that\r\nrequires an exclusive lock on "
           "the file;  the existing\r\nlock had expired, so this operation can not "
           "continue.\r\n\r\nPlease try this operation again.";
}

bool getFileLock(TElement& element) {
    if (!IsServerElement(element)) return true;
    PersonnelServerLink& server = personnelServer();
    if (!server.connected()) {
        Warn(lockOfflineText(), platform::MessageKind::Error);
        return false;
    }
    // Three failures are told apart: no reply at all, a refusal that names the holder in square
    // brackets, and a refusal with some other text.
    const FileLockReply reply = server.lockFile(element.serverFileId);
    if (!reply.received) {
        Warn(lockNoReplyText());
        return false;
    }
    if (reply.word == kReplyOk) return true;
    const size_t open = reply.text.find('[');
    if (open != std::string::npos) {
        // The brackets stay in the holder's text: "Locked [Ann] now" has them at 7 and 11, so 5
        // characters from 7 give "[Ann]". If the closing one is absent, the rest of the reply is
        // taken and a bracket added.
        const size_t close = reply.text.find(']', open);
        std::string holder = close == std::string::npos ? reply.text.substr(open) + "]"
                                                        : reply.text.substr(open, close - open + 1);
        Warn(lockHeldText(holder));
    } else {
        Warn(lockFailedText(reply.text));
    }
    return false;
}

void freeFileLock(TElement& element) {
    if (IsServerElement(element) && personnelServer().connected())
        personnelServer().unlockFile(element.serverFileId);
}

void reassignPerson(TElement& element, uint32_t deletedId, uint32_t replacement) {
    static constexpr char kLetters[kGroupCount] = {'T', 'R', 'P'};
    // Logs the change before overwriting the field and does nothing for a field that holds another
    // person, so it can be called on each assignment in turn.
    auto swap = [&](uint32_t& field, uint32_t objectId, const std::string& code) {
        if (field != deletedId) return;
        bool changed = false;
        CompareLongWordField(element, objectId, code, replacement, deletedId, changed);
        field = replacement;
    };
    forEachItem(element, [&](int32_t g, TRiskType& group, TItem& item) {
        const std::string letter(1, kLetters[g]);
        // Negative values become 0 before the conversion; -1 would otherwise turn into 4294967295
        // in the log context.
        const auto category = static_cast<uint32_t>(std::max(item.catIndex, 0));
        const auto number = static_cast<uint32_t>(std::max(item.idnum, 0));
        // The log calls below receive only an object id and a field code, so the place of the item
        // must be set before the first of them.
        SetLogContext(static_cast<uint32_t>(g), category, number, 0, 0);
        swap(item.initialize, item.objectId, letter + "INI");
        swap(item.monitor, item.objectId, letter + "MON");
        swap(item.approve, item.objectId, letter + "APP");
        if (g != 0) {
            swap(item.perform, item.objectId, letter + "PRF");
            return;
        }
        if (const TTemplate* t = asTemplate(&item)) {
            for (int32_t q = 0; q < t->questionCount; ++q) {
                TQuestion* question = templateQuestion(group, *t, q);
                // Tested before the context is set, so questions that do not change leave it
                // alone.
                if (question == nullptr || question->perform != deletedId) continue;
                // Questions are numbered from 1 in the log: q = 0 is logged as question 1. They
                // come after the item's own fields, which must be logged with question number 0.
                SetLogContext(0, category, number, static_cast<uint32_t>(q + 1), 0);
                swap(question->perform, question->objectId, "QPRF");
            }
        }
    });
}

DeleteResult deletePerson(TElement& element, uint32_t personId, const ReplacementQuestion& ask,
                          const std::function<int64_t()>& nowSeconds) {
    if (!mayEditPersonnel(element)) return DeleteResult::NotAllowed;
    // Positions start at 1, so 0 means the person is no longer in the element. No lock is held
    // yet, so none has to be released.
    if (FindPersonnelIndex(element, personId) == 0) return DeleteResult::Cancelled;
    if (!getFileLock(element)) return DeleteResult::LockFailed;
    // Taken right after the lock, because the question below may stay open for as long as the user
    // likes.
    const int64_t lockedAt = nowSeconds();
    const bool unused = !usedPersonIds(element).contains(personId);
    const std::optional<uint32_t> replacement = ask(unused);
    // An empty optional is a cancel, whereas a contained 0 goes on and leaves the assignments
    // blank.
    if (!replacement) {
        freeFileLock(element);
        return DeleteResult::Cancelled;
    }
    if (IsServerElement(element)) {
        // An age of exactly 230 seconds still passes; 231 ends the deletion. The lock is then
        // taken to have lapsed, so this way out does not release it.
        if (nowSeconds() - lockedAt > kFileLockLifetimeSeconds) {
            Warn(lockExpiredText());
            return DeleteResult::LockExpired;
        }
        // Asked for once more directly before the data changes; a refusal here leaves the
        // assignments as they were.
        if (!getFileLock(element)) return DeleteResult::LockFailed;
    }
    // Runs before the record is removed, so that the items and questions visited no longer point
    // at the person by then.
    reassignPerson(element, personId, *replacement);
    element.modified = 1;

    DeleteResult result = DeleteResult::NotAccepted;
    // The removal depends on this answer. Without an OK the person stays in the list, while the
    // reassignments made above remain in the element, and the result is NotAccepted.
    if (personnelServer().sendPendingTransactions(element, false) == kReplyOk) {
        if (const int32_t index = FindPersonnelIndex(element, personId); index > 0) {
            // The name is copied now because the log entry needs it and the record is about to go.
            // The position is looked up anew after sending instead of being carried over from the
            // start.
            const std::string name = element.personnel.Get(index - 1)->name;
            TLogKey key;
            // The 32-bit id is split over two 16-bit key fields: 0x00012345 gives questionNo
            // 0x2345 and actionNo 0x0001. Code that reads the key has to join them in the same
            // order.
            key.questionNo = static_cast<uint16_t>(personId & 0xFFFFu);
            key.actionNo = static_cast<uint16_t>(personId >> 16);
            RecordFieldChange(element, personId, 0, key, std::string(kPersonRecordCode), 'D', 'O',
                              'S', TLogValue(name), TLogValue(name));
            std::string outcome;
            DeletePersonnelRecord(element, personId, outcome);
        }
        result = DeleteResult::Deleted;
    }
    // Reached whether or not the changes were accepted, so the lock is released in both cases.
    freeFileLock(element);
    return result;
}

} // namespace korva
