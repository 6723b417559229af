/*
 * Compares an edited record with its earlier copy, field by field, and reports every difference it
 * can record through RecordFieldChange. Each record-level function sets the log key, walks its
 * fields in table order and lets CompareField test, record and raise the caller's changed flag.
 * Questions and risks also compare their action lists, whose items go through CompareActionItem
 * and move the shared key, so the owner's key is saved and put back afterwards. The new record is
 * not read-only: trailing blanks are stripped from changed texts, added actions may get new ids,
 * and lastUpdate may be restored from the old copy.
 */
#include "sync/Compare.h"

#include <array>
#include <bit>
#include <initializer_list>
#include <limits>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

#include "model/DueDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "sync/FieldTable.h"
#include "sync/FieldWalk.h"
#include "sync/ServerSink.h"
#include "sync/ValueLetters.h"

namespace korva {

namespace {

// The key given to every entry CompareField records. It is shared by all comparisons here, so it
// must be set before the first field of a record and again after a nested record has moved it.
TLogKey gLogKey;
// While set, CompareField logs with verb 'A' instead of 'M'.
bool gAddedRecord = false;

// Clears the added-record flag however the comparison ends.
struct AddedRecordScope {
    ~AddedRecordScope() { gAddedRecord = false; }
};

// Throws rather than cutting the number, since 65,536 would otherwise be logged as 0 and point at
// another object.
uint16_t fit16(uint32_t number) {
    if (number > std::numeric_limits<uint16_t>::max()) {
        throw std::out_of_range("Change-log key number out of range: " + std::to_string(number));
    }
    return static_cast<uint16_t>(number);
}

// Catches negatives before the conversion to unsigned, so the message names -1 and not 4294967295.
uint32_t asKeyNumber(int32_t number) {
    if (number < 0) {
        throw std::out_of_range("Change-log key number out of range: " + std::to_string(number));
    }
    return static_cast<uint32_t>(number);
}

void setLogContextFrom(int32_t riskType, int32_t categoryNo, int32_t itemNo, int32_t questionNo,
                       int32_t actionNo) {
    SetLogContext(asKeyNumber(riskType), asKeyNumber(categoryNo), asKeyNumber(itemNo),
                  asKeyNumber(questionNo), asKeyNumber(actionNo));
}

// Answers whether two sides differ by the rule of the letter. Bits outside the letter's mask are
// ignored. Floats are compared as numbers, so 0.0 and -0.0 are equal although their bits differ.
// An unknown letter counts as no difference, so such a field is passed over silently and does not
// reach the exception in RecordFieldChange.
bool Differs(char letter, const TLogValue& a, const TLogValue& b) {
    const TValueLetterInfo* info = findValueLetter(letter);
    switch (info ? info->compare : LetterCompare::Never) {
    case LetterCompare::Bits:
        return (a.bits & info->mask) != (b.bits & info->mask);
    case LetterCompare::Float:
        return std::bit_cast<float>(a.bits) != std::bit_cast<float>(b.bits);
    case LetterCompare::Text:
        return a.text != b.text;
    case LetterCompare::Never:
        break;
    }
    return false;
}

// Only the end of the text is touched: " abc \r\n" becomes " abc". A text made only of these
// characters becomes empty.
void stripTrailing(std::string& text) {
    while (!text.empty() && (text.back() == '\t' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ')) {
        text.pop_back();
    }
}

// A number field compared and logged under the letter of its type.
template <class T>
void compareNumber(TElement& element, uint32_t objectId, TValueType type, std::string_view code,
                   T newValue, T oldValue, bool& changed) {
    TLogValue newSide = TLogValue::Number(newValue);
    CompareField(element, objectId, letterOfType(type), code, newSide, TLogValue::Number(oldValue),
                 changed);
}

// The selection-value codes of the active user-defined selections: prefix + 'A' .. 'H'.
void compareSelections(TElement& element, uint32_t objectId, char prefix,
                       const std::array<int32_t, kUserVarDefCount>& newValues,
                       const std::array<int32_t, kUserVarDefCount>& oldValues, bool& changed) {
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        // Values of an inactive selection are not compared, so a difference in them is neither
        // logged nor counted as a change.
        if (!element.userVarDefs[static_cast<size_t>(i)].active) continue;
        // Prefix 'T' with index 2 gives "TUVC". The "UV" in the middle is what makes
        // RecordFieldChange send the value to the server as a selection code.
        const std::string code{prefix, 'U', 'V', static_cast<char>('A' + i)};
        CompareIntegerField(element, objectId, code, newValues[static_cast<size_t>(i)],
                            oldValues[static_cast<size_t>(i)], changed);
    }
}

// The number of a field as its own type holds it.
int64_t fieldNumber(const FieldRef& field) {
    if (auto p = std::get_if<uint8_t*>(&field)) return **p;
    if (auto p = std::get_if<char*>(&field)) return **p;
    if (auto p = std::get_if<uint16_t*>(&field)) return **p;
    if (auto p = std::get_if<int16_t*>(&field)) return **p;
    if (auto p = std::get_if<int32_t*>(&field)) return **p;
    if (auto p = std::get_if<uint32_t*>(&field)) return **p;
    return 0;
}

// A number as the change log keeps it under a letter: at the width of the letter's type.
TLogValue loggedNumber(char letter, int64_t number) {
    const TValueLetterInfo* info = findValueLetter(letter);
    switch (info ? info->type : static_cast<TValueType>(vtNone)) {
    case vtByte:
    case vtByteBits:
        return TLogValue::Number(static_cast<uint8_t>(number));
    case vtWord:
    case vtWordBits:
    case vtAnswer:
        return TLogValue::Number(static_cast<uint16_t>(number));
    case vtSmallInt:
        return TLogValue::Number(static_cast<int16_t>(number));
    case vtCardinal:
        return TLogValue::Number(static_cast<uint32_t>(number));
    default:
        return TLogValue::Number(static_cast<int32_t>(number));
    }
}

// One field of a record compared under its value letter.
void compareField(TElement& element, uint32_t objectId, const TFieldDescriptor& field,
                  TModelRecord& newRecord, const TModelRecord& oldRecord, bool& changed) {
    // Both references come from the same descriptor and so should hold the same alternative; the
    // std::get calls on the old side rely on this. The new side points into the record itself,
    // which is how a stripped text gets back into it.
    const FieldRef newField = field.at(&newRecord, element);
    const FieldRef oldField = field.at(const_cast<TModelRecord*>(&oldRecord), element); // read only
    if (auto text = std::get_if<std::string*>(&newField)) {
        CompareStringField(element, objectId, field.code, **text, *std::get<std::string*>(oldField),
                           changed);
        return;
    }
    if (auto text = std::get_if<TText*>(&newField)) {
        CompareStringField(element, objectId, field.code, **text,
                           std::get<TText*>(oldField)->view(), changed);
        return;
    }
    TLogValue newSide = loggedNumber(field.logLetter, fieldNumber(newField));
    CompareField(element, objectId, field.logLetter, field.code, newSide,
                 loggedNumber(field.logLetter, fieldNumber(oldField)), changed);
}

// The fields of one record compared in the order given.
void compareFields(TElement& element, uint32_t objectId,
                   std::span<const TFieldDescriptor* const> fields, TModelRecord& newRecord,
                   const TModelRecord& oldRecord, bool& changed) {
    for (const TFieldDescriptor* field : fields)
        compareField(element, objectId, *field, newRecord, oldRecord, changed);
}

// Finds an action by id, not by place, and returns the first match, or null if there is none.
// Empty slots are skipped. `position` may be null and is written only on a match.
const TActionItem* findAction(const TActionItemList& list, uint32_t id, int32_t* position) {
    const int32_t used = std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
    for (int32_t i = 0; i < used; ++i) {
        const TActionItem* action = list.items[static_cast<size_t>(i)].get();
        if (action && action->objectId == id) {
            if (position) *position = i;
            return action;
        }
    }
    return nullptr;
}

// The list's count and its vector can differ in length, so the smaller one bounds every loop over
// the actions.
int32_t usedActions(const TActionItemList& list) {
    return std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
}

// Gives an added action the identity `id` when no other record holds it.
void renumberAddedAction(TElement& element, TActionItem& action, uint32_t id) {
    if (id == 0 || action.objectId == id) return;
    if (FindObject(element, kKindAny, id)) return; // taken: renumbering would make a duplicate
    // The old id is kept to see whether ChangeObjectId reached this very record; if the id has not
    // moved, it is set directly.
    const uint32_t before = action.objectId;
    ChangeObjectId(element, action.objectId, id);
    if (action.objectId == before) action.objectId = id; // not in the index yet
}

} // namespace

void SetLogContext(uint32_t riskType, uint32_t categoryNo, uint32_t itemNo, uint32_t questionNo,
                   uint32_t actionNo) {
    // All five numbers are checked before the assignment, so a number out of range throws and
    // leaves the previous key in place.
    gLogKey = TLogKey{fit16(riskType), fit16(categoryNo), fit16(itemNo), fit16(questionNo),
                      fit16(actionNo)};
}

const TLogKey& currentLogKey() {
    return gLogKey;
}

bool addedRecordMode() {
    return gAddedRecord;
}

// Tests one field and records it if it differs. `changed` is only ever raised here, never cleared,
// so one flag can gather a whole record. It is raised after recording, which means a field whose
// recording throws does not count as a change. `newValue` is not const because a text comes back
// stripped to the caller.
void CompareField(TElement& element, uint32_t objectId, char letter, std::string_view fieldCode,
                  TLogValue& newValue, const TLogValue& oldValue, bool& changed) {
    try {
        if (!Differs(letter, newValue, oldValue)) return;
        // The change counts even when the texts are equal once stripped.
        if (letter == 'S') stripTrailing(newValue.text);
        RecordFieldChange(element, objectId, 0, gLogKey, fieldCode, gAddedRecord ? 'A' : 'M', 'O',
                          letter, newValue, oldValue);
        changed = true;
    } catch (const std::exception&) {
        // This field is skipped; the comparison goes on with the next one.
    }
}

void CompareStringField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                        std::string& newValue, const std::string& oldValue, bool& changed) {
    if (newValue == oldValue) return;
    TLogValue newSide(newValue);
    CompareField(element, objectId, 'S', fieldCode, newSide, TLogValue(oldValue), changed);
    // Hands the stripped text back, so the record holds the same text as the log. This also
    // happens when recording failed, as stripping comes first.
    newValue = std::move(newSide.text);
}

void CompareStringField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                        TText& newValue, std::string_view oldValue, bool& changed) {
    if (newValue == oldValue) return;
    std::string text = newValue.str();
    CompareStringField(element, objectId, fieldCode, text, std::string(oldValue), changed);
    // Assigned only if stripping altered the text, which spares the record a needless write.
    if (newValue != text) newValue = std::move(text);
}

// This and the typed functions after it differ only in the value type they name; the type selects
// the letter, and the letter decides the width and the logged kind.
void CompareWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint16_t newValue, uint16_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtWord, fieldCode, newValue, oldValue, changed);
}

void CompareLongWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          uint32_t newValue, uint32_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtCardinal, fieldCode, newValue, oldValue, changed);
}

void CompareByteField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint8_t newValue, uint8_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtByte, fieldCode, newValue, oldValue, changed);
}

void CompareIntegerField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                         int32_t newValue, int32_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtInteger, fieldCode, newValue, oldValue, changed);
}

void CompareSmallintField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          int16_t newValue, int16_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtSmallInt, fieldCode, newValue, oldValue, changed);
}

void CompareDateField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      int32_t newValue, int32_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtDate, fieldCode, newValue, oldValue, changed);
}

void CompareByteFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint8_t newValue, uint8_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtByteBits, fieldCode, newValue, oldValue, changed);
}

void CompareWordFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint16_t newValue, uint16_t oldValue, bool& changed) {
    compareNumber(element, objectId, vtWordBits, fieldCode, newValue, oldValue, changed);
}

// Compares two copies of a person. An old copy carrying the new-record mark makes every differing
// field an added one, and the mark is removed from that copy on the way.
void ComparePersonnel(TElement& element, TPersonnel& newPerson, TPersonnel& oldPerson,
                      bool& changed) {
    changed = false;
    AddedRecordScope scope;
    const uint32_t id = newPerson.objectId;
    // A person has no category or item, so the 32-bit id is split over the last two key numbers:
    // 0x00012345 gives question 0x2345 and action 1.
    SetLogContext(0, 0, 0, id & 0xFFFFu, id >> 16);
    if (oldPerson.userid == kNewRecordMarkText) {
        gAddedRecord = true;
        // The mark must go before the fields are compared, or it would be taken for the old user
        // id. The flag is raised at once, so a new person counts as a change even with no field
        // filled.
        oldPerson.userid.clear();
        changed = true;
    }
    using namespace field;
    // Persons are not among the described item records: their list stays here.
    static constexpr const TFieldDescriptor* kPersonFields[] = {
        &UUID, &UNAM, &UPHN, &UFAX, &UEML, &UAD1, &UAD2, &UAD3, &UOTH, &UNTE, &UNTP, &UFLG};
    compareFields(element, id, kPersonFields, newPerson, oldPerson, changed);
}

// Clears `changed` and gathers the result over the table fields, the active selections and, only
// under classified processing, TSEC. The key's question and action numbers are 0.
void CompareTemplate(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TTemplate& newTemplate, TTemplate& oldTemplate, bool& changed) {
    changed = false;
    setLogContextFrom(0, categoryNo, templateNo, 0, 0);
    TTemplate& n = newTemplate;
    const TTemplate& o = oldTemplate;
    const uint32_t id = n.objectId;
    using namespace field;
    compareFields(element, id, walkedFields(FieldWalk::Compare, WalkedRecord::Template), n, o,
                  changed);
    compareSelections(element, id, 'T', n.udv, o.udv, changed);
    if (classifiedProcessing) compareField(element, id, TSEC, n, o, changed);
}

void CompareQuestion(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TQuestion& newQuestion, TQuestion& oldQuestion, bool& changed) {
    changed = false;
    TQuestion& n = newQuestion;
    TQuestion& o = oldQuestion;
    setLogContextFrom(0, categoryNo, templateNo, n.position, 0);
    // Kept because the action list comparison below overwrites the shared key.
    const TLogKey questionKey = gLogKey;
    const uint32_t id = n.objectId;

    // The partial tenths count only for a Partial answer.
    const uint16_t newCode = GetAnswerCode(n);
    uint16_t oldCode = GetAnswerCode(o);
    // The high byte of a code is the answer and the low byte its tenths. If 0x0203 meets 0x0205
    // and answer 2 is not Partial, the old code is made equal to the new and nothing is logged. A
    // different answer is still compared with both bytes.
    if (newCode >> 8 == oldCode >> 8 && newCode >> 8 != kAnswerPartial) oldCode = newCode;

    using namespace field;
    for (const TFieldDescriptor* field : walkedFields(FieldWalk::Compare, WalkedRecord::Question)) {
        // The answer is compared through the codes prepared above rather than read from the field,
        // or the ignored tenths would show up as a change.
        if (field->effect == FieldStoreEffect::AnswerCode)
            compareNumber(element, id, vtAnswer, field->code, newCode, oldCode, changed);
        else
            compareField(element, id, *field, n, o, changed);
    }

    CompareActionList(element, 0, categoryNo, templateNo, n.position, id, n.actions, o.actions,
                      changed);
    // The action comparisons moved the key to their actions; the question's own fields follow.
    gLogKey = questionKey;

    // With no difference so far, the old time stamp is put back, so an edit that altered nothing
    // leaves no trace. This must follow the action list, whose changes count too. The due date and
    // QSEC are compared later and do not affect it.
    if (!changed) n.lastUpdate = o.lastUpdate;
    // Has to run before the next line, which reads nextDueDate from the new list after the actions
    // have been settled.
    FindNextDueAction(n.actions);
    CompareDateField(element, id, QDUE.code, n.actions.nextDueDate, o.actions.nextDueDate, changed);
    if (classifiedProcessing) compareField(element, id, QSEC, n, o, changed);
}

// Works like the question comparison, with the item group in the key and RSEC compared before the
// actions, so a difference in it also keeps the new lastUpdate.
void CompareRisk(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                 TProdRisk& newItem, TProdRisk& oldItem, bool& changed) {
    changed = false;
    setLogContextFrom(riskType, categoryNo, itemNo, 0, 0);
    const TLogKey itemKey = gLogKey;
    TProdRisk& n = newItem;
    TProdRisk& o = oldItem;
    const uint32_t id = n.objectId;
    using namespace field;
    compareFields(element, id, walkedFields(FieldWalk::Compare, WalkedRecord::ProdRisk), n, o,
                  changed);
    compareSelections(element, id, 'R', n.udv, o.udv, changed);
    if (classifiedProcessing) compareField(element, id, RSEC, n, o, changed);
    const int32_t oldDue = o.actions.nextDueDate;

    CompareActionList(element, riskType, categoryNo, itemNo, 0, id, n.actions, o.actions, changed);
    gLogKey = itemKey;

    if (!changed) n.lastUpdate = o.lastUpdate;
    FindNextDueAction(n.actions);
    // The due date of a risk follows from its actions, so it is logged as a derived entry with
    // verb and status 'C' and object id 0. Unlike a question's due date it is not sent to the
    // server and does not raise `changed`.
    if (n.actions.nextDueDate != oldDue) {
        try {
            RecordFieldChange(element, 0, 0, itemKey, RDUE.code, 'C', 'C', RDUE.logLetter,
                              TLogValue::Number(n.actions.nextDueDate), TLogValue::Number(oldDue));
        } catch (const std::exception&) {
            // A derived entry that cannot be recorded is left out.
        }
    }
}

// Matches the two lists by object id in three passes: deleted, kept, then added actions. An action
// that only moved is therefore neither deleted nor added. `changed` is not cleared, so the owner's
// earlier differences survive.
void CompareActionList(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, uint32_t ownerId, TActionItemList& newList,
                       TActionItemList& oldList, bool& changed) {
    // Used for deletions, where the action number is 0 because a deleted action has no place in
    // the new list. Building it first also means a bad number throws before any entry is written.
    const TLogKey ownerKey{fit16(asKeyNumber(riskType)), fit16(asKeyNumber(categoryNo)),
                           fit16(asKeyNumber(itemNo)), fit16(asKeyNumber(questionNo)), 0};

    // Deleted actions.
    for (int32_t i = 0; i < usedActions(oldList); ++i) {
        TActionItem* oldAction = oldList.items[static_cast<size_t>(i)].get();
        if (!oldAction || findAction(newList, oldAction->objectId, nullptr)) continue;
        try {
            // The removed text is passed as both new and old value, so the log entry still shows
            // what was deleted.
            const TLogValue text(oldAction->text);
            RecordFieldChange(element, oldAction->objectId, 0, ownerKey, field::ATXT.code, 'D', 'O',
                              field::ATXT.logLetter, text, text);
            changed = true;
        } catch (const std::exception&) {
            // Skipped like any field that cannot be recorded.
        }
    }

    // Kept actions.
    for (int32_t i = 0; i < usedActions(oldList); ++i) {
        TActionItem* oldAction = oldList.items[static_cast<size_t>(i)].get();
        if (!oldAction) continue;
        int32_t position = 0;
        if (!findAction(newList, oldAction->objectId, &position)) continue;
        // The action is numbered by its place in the new list, even if it stood elsewhere in the
        // old one.
        TActionItem& newAction = *newList.items[static_cast<size_t>(position)];
        CompareActionItem(element, riskType, categoryNo, itemNo, questionNo, position, newAction,
                          *oldAction, changed);
    }

    // Added actions.
    std::vector<int32_t> added;
    // Collected before any is handled, because the request for the first id needs the total number
    // of added actions.
    for (int32_t i = 0; i < usedActions(newList); ++i) {
        const TActionItem* action = newList.items[static_cast<size_t>(i)].get();
        if (action && !findAction(oldList, action->objectId, nullptr)) added.push_back(i);
    }
    uint32_t runningId = 0;
    for (size_t k = 0; k < added.size(); ++k) {
        TActionItem& action = *newList.items[static_cast<size_t>(added[k])];
        if (k == 0) {
            RequestServerActionId(element, ownerId, action, static_cast<int32_t>(added.size()));
            runningId = action.objectId;
        } else {
            // Later additions follow on from the first one's id: if that is 500 after the request,
            // the next two try for 501 and 502 and keep their own id when the wanted one is taken.
            // This comes before the comparison, since the entries carry the id.
            renumberAddedAction(element, action, runningId + static_cast<uint32_t>(k));
        }
        TActionItem blank;
        InitActionItem(blank);
        // An added action is compared with an initialized blank one that carries the mark, so only
        // fields that differ from the blank are logged, with verb 'A'.
        blank.text = kNewRecordMarkText;
        CompareActionItem(element, riskType, categoryNo, itemNo, questionNo, added[k], action,
                          blank, changed);
        // Raised even if no field differed from the blank, because the added action is itself a
        // change.
        changed = true;
    }
}

// Compares one action with its old copy and leaves `changed` as it was if nothing differs. It does
// not restore the log key, so the caller must do so before comparing more fields of the owner.
void CompareActionItem(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, int32_t position, TActionItem& newAction,
                       TActionItem& oldAction, bool& changed) {
    AddedRecordScope scope;
    // Positions start at 0 but action numbers at 1, which keeps 0 free to mean the owner itself:
    // the first action gets number 1.
    setLogContextFrom(riskType, categoryNo, itemNo, questionNo, position + 1);
    if (oldAction.text == kNewRecordMarkText) {
        gAddedRecord = true;
        // Removed so that the text is compared with an empty one and the mark does not reach the
        // log as an old value.
        oldAction.text.clear();
    }
    TActionItem& n = newAction;
    const TActionItem& o = oldAction;
    const uint32_t id = n.objectId;
    using namespace field;
    // The ratings expected after the action belong to product risks and problems.
    compareFields(element, id,
                  walkedFields(FieldWalk::Compare, riskType > 0 ? WalkedRecord::RiskAction
                                                                : WalkedRecord::QuestionAction),
                  n, o, changed);
}

void resetCompareState() {
    gLogKey = TLogKey{};
    gAddedRecord = false;
}

} // namespace korva
