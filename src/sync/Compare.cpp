#include "sync/Compare.h"

#include <array>
#include <bit>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/DueDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "sync/ServerSink.h"
#include "sync/ValueLetters.h"

namespace korva {

namespace {

TLogKey gLogKey;
bool gAddedRecord = false;

// Clears the added-record flag however the comparison ends.
struct AddedRecordScope {
    ~AddedRecordScope() { gAddedRecord = false; }
};

uint16_t Fit16(uint32_t number) {
    if (number > std::numeric_limits<uint16_t>::max()) {
        throw std::out_of_range("Change-log key number out of range: " + std::to_string(number));
    }
    return static_cast<uint16_t>(number);
}

uint32_t AsKeyNumber(int32_t number) {
    if (number < 0) {
        throw std::out_of_range("Change-log key number out of range: " + std::to_string(number));
    }
    return static_cast<uint32_t>(number);
}

void SetLogContextFrom(int32_t riskType, int32_t categoryNo, int32_t itemNo, int32_t questionNo,
                       int32_t actionNo) {
    SetLogContext(AsKeyNumber(riskType), AsKeyNumber(categoryNo), AsKeyNumber(itemNo),
                  AsKeyNumber(questionNo), AsKeyNumber(actionNo));
}

bool Differs(char letter, const TLogValue& a, const TLogValue& b) {
    const TValueLetterInfo* info = FindValueLetter(letter);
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

void StripTrailing(std::string& text) {
    while (!text.empty() && (text.back() == '\t' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ')) {
        text.pop_back();
    }
}

// A number field compared and logged under the letter of its type.
template <class T>
void CompareNumber(TElement& element, uint32_t objectId, TValueType type, std::string_view code,
                   T newValue, T oldValue, bool& changed) {
    TLogValue newSide = TLogValue::Number(newValue);
    CompareField(element, objectId, LetterOfType(type), code, newSide, TLogValue::Number(oldValue),
                 changed);
}

// The selection-value codes of the active user-defined selections: prefix + 'A' .. 'H'.
void CompareSelections(TElement& element, uint32_t objectId, char prefix,
                       const std::array<int32_t, kUserVarDefCount>& newValues,
                       const std::array<int32_t, kUserVarDefCount>& oldValues, bool& changed) {
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        if (!element.userVarDefs[static_cast<size_t>(i)].active) continue;
        const std::string code{prefix, 'U', 'V', static_cast<char>('A' + i)};
        CompareIntegerField(element, objectId, code, newValues[static_cast<size_t>(i)],
                            oldValues[static_cast<size_t>(i)], changed);
    }
}

const TActionItem* FindAction(const TActionItemList& list, uint32_t id, int32_t* position) {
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

int32_t UsedActions(const TActionItemList& list) {
    return std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
}

// Gives an added action the identity `id` when no other record holds it.
void RenumberAddedAction(TElement& element, TActionItem& action, uint32_t id) {
    if (id == 0 || action.objectId == id) return;
    if (FindObject(element, kKindAny, id)) return; // taken: renumbering would make a duplicate
    const uint32_t before = action.objectId;
    ChangeObjectId(element, action.objectId, id);
    if (action.objectId == before) action.objectId = id; // not in the index yet
}

} // namespace

void SetLogContext(uint32_t riskType, uint32_t categoryNo, uint32_t itemNo, uint32_t questionNo,
                   uint32_t actionNo) {
    gLogKey = TLogKey{Fit16(riskType), Fit16(categoryNo), Fit16(itemNo), Fit16(questionNo),
                      Fit16(actionNo)};
}

const TLogKey& CurrentLogKey() {
    return gLogKey;
}

bool AddedRecordMode() {
    return gAddedRecord;
}

void CompareField(TElement& element, uint32_t objectId, char letter, std::string_view fieldCode,
                  TLogValue& newValue, const TLogValue& oldValue, bool& changed) {
    try {
        if (!Differs(letter, newValue, oldValue)) return;
        // The change counts even when the texts are equal once stripped.
        if (letter == 'S') StripTrailing(newValue.text);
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
    newValue = std::move(newSide.text);
}

void CompareWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint16_t newValue, uint16_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtWord, fieldCode, newValue, oldValue, changed);
}

void CompareLongWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          uint32_t newValue, uint32_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtCardinal, fieldCode, newValue, oldValue, changed);
}

void CompareByteField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint8_t newValue, uint8_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtByte, fieldCode, newValue, oldValue, changed);
}

void CompareIntegerField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                         int32_t newValue, int32_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtInteger, fieldCode, newValue, oldValue, changed);
}

void CompareSmallintField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          int16_t newValue, int16_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtSmallInt, fieldCode, newValue, oldValue, changed);
}

void CompareDateField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      int32_t newValue, int32_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtDate, fieldCode, newValue, oldValue, changed);
}

void CompareByteFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint8_t newValue, uint8_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtByteBits, fieldCode, newValue, oldValue, changed);
}

void CompareWordFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint16_t newValue, uint16_t oldValue, bool& changed) {
    CompareNumber(element, objectId, vtWordBits, fieldCode, newValue, oldValue, changed);
}

void ComparePersonnel(TElement& element, TPersonnel& newPerson, TPersonnel& oldPerson,
                      bool& changed) {
    changed = false;
    AddedRecordScope scope;
    const uint32_t id = newPerson.objectId;
    SetLogContext(0, 0, 0, id & 0xFFFFu, id >> 16);
    if (oldPerson.userid == kNewRecordMarkText) {
        gAddedRecord = true;
        oldPerson.userid.clear();
        changed = true;
    }
    CompareStringField(element, id, "UUID", newPerson.userid, oldPerson.userid, changed);
    CompareStringField(element, id, "UNAM", newPerson.name, oldPerson.name, changed);
    CompareStringField(element, id, "UPHN", newPerson.phone, oldPerson.phone, changed);
    CompareStringField(element, id, "UFAX", newPerson.fax, oldPerson.fax, changed);
    CompareStringField(element, id, "UEML", newPerson.email, oldPerson.email, changed);
    CompareStringField(element, id, "UAD1", newPerson.address1, oldPerson.address1, changed);
    CompareStringField(element, id, "UAD2", newPerson.address2, oldPerson.address2, changed);
    CompareStringField(element, id, "UAD3", newPerson.address3, oldPerson.address3, changed);
    CompareStringField(element, id, "UOTH", newPerson.othere, oldPerson.othere, changed);
    CompareStringField(element, id, "UNTE", newPerson.notes, oldPerson.notes, changed);
    CompareByteField(element, id, "UNTP", newPerson.nameType, oldPerson.nameType, changed);
    CompareByteFlagsField(element, id, "UFLG", newPerson.flags, oldPerson.flags, changed);
}

void CompareTemplate(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TTemplate& newTemplate, TTemplate& oldTemplate, bool& changed) {
    changed = false;
    SetLogContextFrom(0, categoryNo, templateNo, 0, 0);
    TTemplate& n = newTemplate;
    const TTemplate& o = oldTemplate;
    const uint32_t id = n.objectId;
    CompareStringField(element, id, "TNAM", n.name, o.name, changed);
    CompareIntegerField(element, id, "TWGT", n.weight, o.weight, changed);
    CompareLongWordField(element, id, "TINI", n.initialize, o.initialize, changed);
    CompareLongWordField(element, id, "TMON", n.monitor, o.monitor, changed);
    CompareLongWordField(element, id, "TAPP", n.approve, o.approve, changed);
    CompareDateField(element, id, "TBDT", n.begActivityDate, o.begActivityDate, changed);
    CompareByteField(element, id, "TBMS", n.beginActivityMS, o.beginActivityMS, changed);
    CompareWordFlagsField(element, id, "TUDF", n.udf, o.udf, changed);
    CompareByteField(element, id, "TIMP", n.perfImpact, o.perfImpact, changed);
    CompareByteField(element, id, "TIMZ", n.safeImpact, o.safeImpact, changed);
    CompareByteField(element, id, "TIMC", n.costImpact, o.costImpact, changed);
    CompareByteField(element, id, "TIMS", n.schdImpact, o.schdImpact, changed);
    CompareByteField(element, id, "TAFC", n.affectsCost, o.affectsCost, changed);
    CompareByteField(element, id, "TAFS", n.affectsSchd, o.affectsSchd, changed);
    CompareByteField(element, id, "TAFP", n.affectsPerf, o.affectsPerf, changed);
    CompareStringField(element, id, "TINF", n.tempInfo, o.tempInfo, changed);
    CompareStringField(element, id, "TNTE", n.notes, o.notes, changed);
    CompareStringField(element, id, "TMSG", n.admin.text, o.admin.text, changed);
    CompareSelections(element, id, 'T', n.udv, o.udv, changed);
    if (classifiedProcessing) {
        CompareIntegerField(element, id, "TSEC", n.classified, o.classified, changed);
    }
}

void CompareQuestion(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TQuestion& newQuestion, TQuestion& oldQuestion, bool& changed) {
    changed = false;
    TQuestion& n = newQuestion;
    TQuestion& o = oldQuestion;
    SetLogContextFrom(0, categoryNo, templateNo, n.position, 0);
    const TLogKey questionKey = gLogKey;
    const uint32_t id = n.objectId;

    // The partial tenths count only for a Partial answer.
    const uint16_t newCode = GetAnswerCode(n);
    uint16_t oldCode = GetAnswerCode(o);
    if (newCode >> 8 == oldCode >> 8 && newCode >> 8 != kAnswerPartial) oldCode = newCode;

    CompareStringField(element, id, "QCTX", n.currentForm, o.currentForm, changed);
    CompareStringField(element, id, "QFTX", n.futureForm, o.futureForm, changed);
    CompareWordField(element, id, "QMXW", n.maxWeight, o.maxWeight, changed);
    CompareNumber(element, id, vtAnswer, "QANS", newCode, oldCode, changed);
    CompareStringField(element, id, "QRFN", n.refFile, o.refFile, changed);
    CompareStringField(element, id, "QKWD", n.keywords, o.keywords, changed);
    CompareStringField(element, id, "QREF", n.reference, o.reference, changed);
    CompareLongWordField(element, id, "QPRF", n.perform, o.perform, changed);
    CompareStringField(element, id, "QNTE", n.notes, o.notes, changed);
    CompareStringField(element, id, "QMSG", n.admin.text, o.admin.text, changed);

    CompareActionList(element, 0, categoryNo, templateNo, n.position, id, n.actions, o.actions,
                      changed);
    // The action comparisons moved the key to their actions; the question's own fields follow.
    gLogKey = questionKey;

    if (!changed) n.lastUpdate = o.lastUpdate;
    FindNextDueAction(n.actions);
    CompareDateField(element, id, "QDUE", n.actions.nextDueDate, o.actions.nextDueDate, changed);
    if (classifiedProcessing) {
        CompareIntegerField(element, id, "QSEC", n.classified, o.classified, changed);
    }
}

void CompareRisk(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                 TProdRisk& newItem, TProdRisk& oldItem, bool& changed) {
    changed = false;
    SetLogContextFrom(riskType, categoryNo, itemNo, 0, 0);
    const TLogKey itemKey = gLogKey;
    TProdRisk& n = newItem;
    TProdRisk& o = oldItem;
    const uint32_t id = n.objectId;
    CompareStringField(element, id, "RNAM", n.name, o.name, changed);
    CompareIntegerField(element, id, "RWGT", n.weight, o.weight, changed);
    CompareLongWordField(element, id, "RINI", n.initialize, o.initialize, changed);
    CompareLongWordField(element, id, "RMON", n.monitor, o.monitor, changed);
    CompareLongWordField(element, id, "RAPP", n.approve, o.approve, changed);
    CompareByteField(element, id, "RIMP", n.perfImpact, o.perfImpact, changed);
    CompareByteField(element, id, "RIMZ", n.safeImpact, o.safeImpact, changed);
    CompareByteField(element, id, "RIMC", n.costImpact, o.costImpact, changed);
    CompareByteField(element, id, "RIMS", n.schdImpact, o.schdImpact, changed);
    CompareByteField(element, id, "RAFC", n.affectsCost, o.affectsCost, changed);
    CompareByteField(element, id, "RAFS", n.affectsSchd, o.affectsSchd, changed);
    CompareByteField(element, id, "RAFP", n.affectsPerf, o.affectsPerf, changed);
    CompareWordFlagsField(element, id, "RUDF", n.udf, o.udf, changed);
    CompareStringField(element, id, "RNTE", n.notes, o.notes, changed);
    CompareStringField(element, id, "RMSG", n.admin.text, o.admin.text, changed);
    CompareStringField(element, id, "RDSC", n.desc, o.desc, changed);
    CompareSmallintField(element, id, "RLIK", n.probability, o.probability, changed);
    CompareSmallintField(element, id, "OLIK", n.origProbability, o.origProbability, changed);
    CompareByteField(element, id, "OIMP", n.origPerfImpact, o.origPerfImpact, changed);
    CompareByteField(element, id, "OIMZ", n.origSafeImpact, o.origSafeImpact, changed);
    CompareByteField(element, id, "OIMC", n.origCostImpact, o.origCostImpact, changed);
    CompareByteField(element, id, "OIMS", n.origSchdImpact, o.origSchdImpact, changed);
    CompareStringField(element, id, "RRFN", n.refFiles, o.refFiles, changed);
    CompareLongWordField(element, id, "RPRF", n.perform, o.perform, changed);
    CompareSelections(element, id, 'R', n.udv, o.udv, changed);
    if (classifiedProcessing) {
        CompareIntegerField(element, id, "RSEC", n.classified, o.classified, changed);
    }
    const int32_t oldDue = o.actions.nextDueDate;

    CompareActionList(element, riskType, categoryNo, itemNo, 0, id, n.actions, o.actions, changed);
    gLogKey = itemKey;

    if (!changed) n.lastUpdate = o.lastUpdate;
    FindNextDueAction(n.actions);
    if (n.actions.nextDueDate != oldDue) {
        try {
            RecordFieldChange(element, 0, 0, itemKey, "RDUE", 'C', 'C', 'D',
                              TLogValue::Number(n.actions.nextDueDate), TLogValue::Number(oldDue));
        } catch (const std::exception&) {
            // A derived entry that cannot be recorded is left out.
        }
    }
}

void CompareActionList(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, uint32_t ownerId, TActionItemList& newList,
                       TActionItemList& oldList, bool& changed) {
    const TLogKey ownerKey{Fit16(AsKeyNumber(riskType)), Fit16(AsKeyNumber(categoryNo)),
                           Fit16(AsKeyNumber(itemNo)), Fit16(AsKeyNumber(questionNo)), 0};

    // Deleted actions.
    for (int32_t i = 0; i < UsedActions(oldList); ++i) {
        TActionItem* oldAction = oldList.items[static_cast<size_t>(i)].get();
        if (!oldAction || FindAction(newList, oldAction->objectId, nullptr)) continue;
        try {
            const TLogValue text(oldAction->text);
            RecordFieldChange(element, oldAction->objectId, 0, ownerKey, "ATXT", 'D', 'O', 'S',
                              text, text);
            changed = true;
        } catch (const std::exception&) {
            // Skipped like any field that cannot be recorded.
        }
    }

    // Kept actions.
    for (int32_t i = 0; i < UsedActions(oldList); ++i) {
        TActionItem* oldAction = oldList.items[static_cast<size_t>(i)].get();
        if (!oldAction) continue;
        int32_t position = 0;
        if (!FindAction(newList, oldAction->objectId, &position)) continue;
        TActionItem& newAction = *newList.items[static_cast<size_t>(position)];
        CompareActionItem(element, riskType, categoryNo, itemNo, questionNo, position, newAction,
                          *oldAction, changed);
    }

    // Added actions.
    std::vector<int32_t> added;
    for (int32_t i = 0; i < UsedActions(newList); ++i) {
        const TActionItem* action = newList.items[static_cast<size_t>(i)].get();
        if (action && !FindAction(oldList, action->objectId, nullptr)) added.push_back(i);
    }
    uint32_t runningId = 0;
    for (size_t k = 0; k < added.size(); ++k) {
        TActionItem& action = *newList.items[static_cast<size_t>(added[k])];
        if (k == 0) {
            RequestServerActionId(element, ownerId, action, static_cast<int32_t>(added.size()));
            runningId = action.objectId;
        } else {
            RenumberAddedAction(element, action, runningId + static_cast<uint32_t>(k));
        }
        TActionItem blank;
        InitActionItem(blank);
        blank.text = kNewRecordMarkText;
        CompareActionItem(element, riskType, categoryNo, itemNo, questionNo, added[k], action,
                          blank, changed);
        changed = true;
    }
}

void CompareActionItem(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, int32_t position, TActionItem& newAction,
                       TActionItem& oldAction, bool& changed) {
    AddedRecordScope scope;
    SetLogContextFrom(riskType, categoryNo, itemNo, questionNo, position + 1);
    if (oldAction.text == kNewRecordMarkText) {
        gAddedRecord = true;
        oldAction.text.clear();
    }
    TActionItem& n = newAction;
    const TActionItem& o = oldAction;
    const uint32_t id = n.objectId;
    CompareStringField(element, id, "ATXT", n.text, o.text, changed);
    CompareDateField(element, id, "ADUE", n.dueDate, o.dueDate, changed);
    CompareDateField(element, id, "ACMP", n.completed, o.completed, changed);
    CompareStringField(element, id, "ADSC", n.description, o.description, changed);
    CompareDateField(element, id, "ABDT", n.beginDate, o.beginDate, changed);
    CompareDateField(element, id, "ASTD", n.started, o.started, changed);
    if (riskType > 0) {
        CompareSmallintField(element, id, "ALIK", n.probability, o.probability, changed);
        CompareByteField(element, id, "AIMP", n.perfImpact, o.perfImpact, changed);
        CompareByteField(element, id, "AIMZ", n.safeImpact, o.safeImpact, changed);
        CompareByteField(element, id, "AIMC", n.costImpact, o.costImpact, changed);
        CompareByteField(element, id, "AIMS", n.schdImpact, o.schdImpact, changed);
    }
}

void ResetCompareState() {
    gLogKey = TLogKey{};
    gAddedRecord = false;
}

} // namespace korva
