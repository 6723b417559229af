/*
 * Reads, writes and checks record fields that are named by the short codes of the change log.
 * Locate turns a code and a record into a pointer to the field, plus the objects that a code with
 * a special effect needs; GetFieldByCode and SetFieldByCode handle those effects first and
 * otherwise go through the pointer. SetFieldByCode checks neither the value's type nor its range,
 * so a caller that needs this runs checkFieldValue first and stores the normalised value it
 * returns. The file keeps no state between calls.
 */
#include "sync/FieldCodes.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <variant>

#include "model/DueDates.h"
#include "model/RiskLevels.h"
#include "sync/ValueLetters.h"

namespace korva {

namespace {

using E = FieldStoreEffect;
using Rg = FieldRange;

// Runs at compile time. A letter of 0 means the field has none and passes; the selection
// descriptor is tested by itself after the loop.
constexpr bool allLogLettersKnown() {
    for (const TFieldDescriptor* info : field::kAll)
        if (info->logLetter != 0 && !isValueLetter(info->logLetter)) return false;
    return isValueLetter(field::SelectionValue.logLetter);
}
static_assert(allLogLettersKnown(), "a field code names a value letter the change log cannot read");

// Compares each pair once, including rows that are not logged. With no code given twice, the order
// of the table cannot change what findFieldCode returns.
constexpr bool codesAreUnique() {
    for (size_t i = 0; i < std::size(field::kAll); ++i)
        for (size_t k = i + 1; k < std::size(field::kAll); ++k)
            if (field::kAll[i]->code == field::kAll[k]->code) return false;
    return true;
}
static_assert(codesAreUnique(), "a field code is given to two fields");

// The highest numbers InRange accepts, themselves included; the lowest is 0.
constexpr uint8_t kMaxLikelihood = 5;
constexpr uint8_t kMaxImpact = 6;
constexpr uint8_t kMaxAnswer = kAnswerNotApplicable;
constexpr uint8_t kMaxPartial = 10;

using FieldPtr = FieldRef;

// A field found by its code.
struct Located {
    // Set by Locate even when it then returns false for a record of the wrong kind.
    const TFieldDescriptor* info = nullptr;
    FieldPtr field;
    TAdminMessage* admin = nullptr;     // AdminMessage
    TQuestion* question = nullptr;      // AnswerCode, WeightedAnswer, MaxWeight
    TActionItemList* actions = nullptr; // NextDue
    TItem* item = nullptr;              // CategoryWeights
    int32_t group = 0;                  // CategoryWeights
};

// The selection slot (0 .. 7) of a "UV" code; throws for a fourth character outside A .. H.
size_t selectionSlot(std::string_view code) {
    // The caller must have tested isSelectionCode, which makes sure there is a fourth character.
    // "RUVC" gives slot 2. For a letter outside the range findFieldCode returns nullptr instead of
    // throwing.
    const char letter = code[3];
    if (letter < 'A' || letter > 'H') {
        throw std::invalid_argument("Invalid user-defined selection code: " + std::string(code));
    }
    return static_cast<size_t>(letter - 'A');
}

// The record itself when it is of the kind a code's letter names, else nullptr.
TModelRecord* recordOfLetter(char letter, TModelRecord* record) {
    // A null record gives nullptr from each cast. 'E' codes are not handled here, as they belong
    // to the element and Locate deals with them before calling.
    switch (letter) {
    case 'C':
        return dynamic_cast<TCategory*>(record);
    case 'U':
        return dynamic_cast<TPersonnel*>(record);
    case 'T':
        return dynamic_cast<TTemplate*>(record);
    // Both letters lead to the same class, so this does not tell product risks from problems.
    case 'R':
    case 'O':
        return dynamic_cast<TProdRisk*>(record);
    case 'Q':
        return dynamic_cast<TQuestion*>(record);
    case 'A':
        return dynamic_cast<TActionItem*>(record);
    default:
        return nullptr;
    }
}

// The action list whose next due action the next-due codes read and recompute.
TActionItemList* actionsOf(TModelRecord* record) {
    if (auto* question = dynamic_cast<TQuestion*>(record)) return &question->actions;
    if (auto* risk = dynamic_cast<TProdRisk*>(record)) return &risk->actions;
    return nullptr;
}

TAdminMessage* adminOf(TModelRecord* record) {
    if (auto* item = dynamic_cast<TItem*>(record)) return &item->admin;
    if (auto* question = dynamic_cast<TQuestion*>(record)) return &question->admin;
    return nullptr;
}

// Finds the field a code names in a record. False for a code in no row and for a record
// that does not have the field (another kind than the code's letter names, or none).
bool Locate(std::string_view code, TModelRecord* record, TElement& element, Located& at) {
    // Selection codes share one descriptor, so the slot comes from the code itself. The first
    // letter is not looked at here and any item is accepted; kindFits is what ties the letter to
    // the record's kind.
    if (isSelectionCode(code)) {
        const size_t slot = selectionSlot(code);
        at.info = &field::SelectionValue;
        auto* item = dynamic_cast<TItem*>(record);
        if (!item) return false;
        at.field = &item->udv[slot];
        return true;
    }
    at.info = findFieldCode(code);
    if (!at.info) return false;
    TModelRecord* owner = nullptr;
    // For an 'E' code the owner stays null and the accessor works on the element.
    if (code[0] != 'E') {
        owner = recordOfLetter(code[0], record);
        if (!owner) {
            // The question's next-due codes recompute the action list of any owner.
            if (code[0] != 'Q' || at.info->effect != E::NextDue) return false;
            auto* risk = dynamic_cast<TProdRisk*>(record);
            if (!risk) return false;
            // Only the action list is filled in, which is enough because the next-due branches of
            // the getter and the setter use nothing else.
            at.actions = &risk->actions;
            return true;
        }
    }
    if (at.info->at) at.field = at.info->at(owner, element);
    // Null for any other record. The answer and weight effects use it without a test, so they may
    // be given only to codes that begin with 'Q'.
    at.question = dynamic_cast<TQuestion*>(owner);
    if (at.info->effect == E::NextDue) at.actions = actionsOf(owner);
    if (at.info->effect == E::AdminMessage) at.admin = adminOf(owner);
    if (auto* item = dynamic_cast<TItem*>(owner)) {
        at.item = item;
        // Index into the element's riskTypes: 0 for templates, 2 for problems, 1 for the rest.
        at.group = item->kind == kKindTemplate ? 0 : item->kind == kKindProblem ? 2 : 1;
    }
    return true;
}

// The number of a numeric field, widened to 32 bits as stored (no sign extension: the value's
// type says how to read it).
uint32_t ReadNumber(const FieldPtr& field) {
    if (auto p = std::get_if<uint8_t*>(&field)) return **p;
    if (auto p = std::get_if<char*>(&field)) return static_cast<uint8_t>(**p);
    if (auto p = std::get_if<uint16_t*>(&field)) return **p;
    // Going through uint16_t keeps the upper half zero: -1 is read as 0x0000FFFF, not 0xFFFFFFFF.
    if (auto p = std::get_if<int16_t*>(&field)) return static_cast<uint16_t>(**p);
    if (auto p = std::get_if<int32_t*>(&field)) return static_cast<uint32_t>(**p);
    if (auto p = std::get_if<uint32_t*>(&field)) return **p;
    // The bit pattern is taken, not the rounded number: 1.0 is read as 0x3F800000. writeNumber
    // turns it back the same way.
    if (auto p = std::get_if<float*>(&field)) return std::bit_cast<uint32_t>(**p);
    return 0;
}

// The field's own type decides which width is taken from the value, whatever type the value
// carries. A text pointer or an empty reference is left alone.
void writeNumber(const FieldPtr& field, const TValue& value) {
    if (auto p = std::get_if<uint8_t*>(&field))
        **p = value.GetByte();
    else if (auto p = std::get_if<char*>(&field))
        **p = static_cast<char>(value.GetByte());
    else if (auto p = std::get_if<uint16_t*>(&field))
        **p = value.GetWord();
    else if (auto p = std::get_if<int16_t*>(&field))
        **p = value.GetSmallInt();
    else if (auto p = std::get_if<int32_t*>(&field))
        **p = value.GetInteger();
    else if (auto p = std::get_if<uint32_t*>(&field))
        **p = value.GetCardinal();
    else if (auto p = std::get_if<float*>(&field))
        **p = std::bit_cast<float>(value.GetCardinal());
}

// The type is set after the number so that it is the one that stays.
void setTyped(TValue& value, TValueType type, uint32_t number) {
    value.SetCardinal(number);
    value.SetValueType(type);
}

bool isIntegerType(TValueType type) {
    // Relies on the integer types standing together in the enumeration, from vtByte to vtInteger.
    // A type added between them would count as an integer, and as 32 bits wide unless integerBits
    // is told otherwise.
    return type >= vtByte && type <= vtInteger;
}

// Bits of each integer type and whether it is signed.
int32_t integerBits(TValueType type) {
    switch (type) {
    case vtByte:
        return 8;
    case vtWord:
    case vtSmallInt:
        return 16;
    default:
        return 32;
    }
}

bool isSignedType(TValueType type) {
    return type == vtSmallInt || type == vtInteger;
}

// The number of an integer value, sign-extended for the signed types.
int64_t integerOf(const TValue& value) {
    return value.integerNumber();
}

// True when every value of `from` is a value of `to` (Byte into any wider integer, Word into
// Cardinal and Integer, SmallInt into Integer).
bool widens(TValueType from, TValueType to) {
    if (!isIntegerType(from) || !isIntegerType(to)) return false;
    if (from == to) return true;
    const int32_t fromBits = integerBits(from);
    const int32_t toBits = integerBits(to);
    // Equal widths with different signs are refused here, such as Word into SmallInt or Cardinal
    // into Integer.
    if (fromBits >= toBits) return false;
    // A SmallInt of -1 would otherwise turn into 4294967295 as a Cardinal.
    if (isSignedType(from) && !isSignedType(to)) return false;
    return true;
}

bool InRange(FieldRange range, const TValue& value) {
    switch (range) {
    case Rg::Likelihood: {
        const int64_t number = integerOf(value);
        return number >= 0 && number <= kMaxLikelihood;
    }
    case Rg::Impact: {
        const int64_t number = integerOf(value);
        return number >= 0 && number <= kMaxImpact;
    }
    case Rg::Answer:
        // The two bytes are checked apart, each against its own limit, so a high answer cannot be
        // made up for by a low partial value.
        return value.raw[1] <= kMaxAnswer && value.raw[0] <= kMaxPartial;
    case Rg::Any:
        break;
    }
    return true;
}

// Whether a record of `kind` may take a field under the code's letter.
bool kindFits(char letter, char kind, bool selection) {
    switch (letter) {
    case 'T':
        return kind == kKindTemplate;
    case 'R':
        return kind == kKindProdRisk || kind == kKindProblem;
    case 'O':
        // User-defined selections are reached through 'T' and 'R' only: "RUVA" fits a product
        // risk, "OUVA" does not.
        return !selection && (kind == kKindProdRisk || kind == kKindProblem);
    case 'C':
    case 'U':
    case 'Q':
    case 'A':
        // For these four letters the record's kind is the code letter itself.
        return !selection && kind == letter;
    default:
        return false;
    }
}

} // namespace

const TFieldDescriptor* findFieldCode(std::string_view code) {
    if (isSelectionCode(code)) {
        return code[3] >= 'A' && code[3] <= 'H' ? &field::SelectionValue : nullptr;
    }
    for (const TFieldDescriptor* row : field::kAll) {
        // Rows that are not logged are passed over, so their codes count as unknown for all
        // functions here.
        if (row->logged && row->code == code) return row;
    }
    return nullptr;
}

char ValueTypeLetter(std::string_view code) {
    const TFieldDescriptor* info = findFieldCode(code);
    // 0 stands both for an unknown code and for a known field without a letter.
    return info ? info->logLetter : 0;
}

bool isSelectionCode(std::string_view code) {
    // The length is tested first because substr throws when its start lies beyond the end.
    return code.size() == 4 && code.substr(1, 2) == "UV";
}

// `value` keeps what it held when the code is unknown, the record does not have the field, or the
// field is not readable by code. A caller that must notice this has to set it beforehand.
void GetFieldByCode(std::string_view code, TValue& value, TModelRecord* record, TElement& element) {
    Located at;
    if (!Locate(code, record, element, at)) return;
    const TFieldDescriptor& info = *at.info;
    if (info.effect == E::StoreOnly || info.effect == E::LogOnly) return;
    switch (info.effect) {
    case E::AnswerCode:
        setTyped(value, vtAnswer, GetAnswerCode(*at.question));
        return;
    case E::WeightedAnswer:
        // The weight goes into the upper 16 bits and the answer into the lower: weight 10 with
        // answer code 0x0300 gives 0x000A0300. Widening before the shift keeps large weights from
        // overflowing.
        setTyped(value, vtWeightedAnswer,
                 static_cast<uint32_t>(at.question->maxWeight) << 16 | GetAnswerCode(*at.question));
        return;
    case E::NextDue: {
        // The first letter is dropped so that the question's and the risk's due-date codes match
        // alike; the other next-due codes give the index.
        const bool dueDate = code.substr(1) == "DUE";
        const int32_t number = dueDate ? at.actions->nextDueDate : at.actions->nextDueIndex;
        setTyped(value, info.type, static_cast<uint32_t>(number));
        return;
    }
    default:
        break;
    }
    if (auto text = std::get_if<std::string*>(&at.field)) {
        value.SetString(**text);
    } else if (auto recordText = std::get_if<TText*>(&at.field)) {
        value.SetString((*recordText)->view());
    } else if (!std::holds_alternative<std::monostate>(at.field)) {
        setTyped(value, info.type, ReadNumber(at.field));
    }
}

void SetFieldByCode(std::string_view code, const TValue& value, TModelRecord* record,
                    TElement& element) {
    Located at;
    if (!Locate(code, record, element, at)) return;
    const TFieldDescriptor& info = *at.info;
    switch (info.effect) {
    case E::LogOnly:
        return;
    case E::NextDue:
        // The incoming value is ignored, since the next due action follows from the action list.
        FindNextDueAction(*at.actions);
        return;
    case E::AnswerCode:
        SetAnswerCode(*at.question, value.GetWord());
        return;
    case E::WeightedAnswer:
        SetAnswerCode(*at.question, value.GetWord());
        // Takes apart what GetFieldByCode packed: 0x000A0300 gives weight 10 here and 0x0300
        // above. The score is computed after both parts are in place.
        at.question->maxWeight = static_cast<uint16_t>(value.GetCardinal() >> 16);
        ComputeQuestionScore(*at.question);
        return;
    case E::AdminMessage:
        // Storing the same text again leaves the read mark as it is.
        if (at.admin->text != value.text) {
            at.admin->text = value.text;
            at.admin->read &= ~0xFFu; // shows as unread
        }
        return;
    case E::CutToNameCapacity:
        element.name = value.text.substr(0, kElementNameCapacity);
        return;
    default:
        break;
    }
    if (auto text = std::get_if<std::string*>(&at.field)) {
        **text = value.text;
    } else if (auto recordText = std::get_if<TText*>(&at.field)) {
        **recordText = value.text;
    } else {
        writeNumber(at.field, value);
    }
    // The dependent sums are refreshed only after the new value is stored, or they would still
    // count the old one.
    if (info.effect == E::MaxWeight) {
        ComputeQuestionScore(*at.question);
    } else if (info.effect == E::CategoryWeights && at.item) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(at.group)];
        // catIndex counts from 1 and the list from 0. With no category there, the item's weight is
        // stored and no sum is touched.
        if (TCategory* category = group.categories.Get(at.item->catIndex - 1)) {
            SumCategoryWeights(group, *category);
        }
    }
}

bool checkFieldValue(std::string_view code, const TValue& value, const TModelRecord* record,
                     TValue& normalised) {
    // Filled before any test, so it holds a plain copy of the value even when the answer is false.
    normalised.Assign(value);
    const TFieldDescriptor* info = findFieldCode(code);
    // A code in no row passes unchanged. SetFieldByCode stores nothing for it, except that a
    // selection code with a wrong slot letter throws there.
    if (!info) return true;
    // The value of the next-due codes is ignored; storing them only recomputes.
    if (info->effect == E::NextDue) return true;
    const bool selection = info == &field::SelectionValue;
    // 'E' codes need no record; for the others a missing record is refused.
    if (code[0] != 'E' && (!record || !kindFits(code[0], record->kind, selection))) return false;
    if (info->effect == E::LogOnly) return true;

    // The type the field takes; the lastUpdate codes hold a day number.
    const TValueType wanted =
        info->effect == E::StoreOnly ? static_cast<TValueType>(vtDate) : info->type;
    if (value.valueType == wanted) {
        // Same type: nothing to convert.
    } else if (wanted == vtDate && isIntegerType(value.valueType) &&
               widens(value.valueType, vtInteger)) {
        // Cardinal does not widen into Integer, so it is refused as a date, while Byte, Word,
        // SmallInt and Integer are taken.
        normalised.SetInteger(static_cast<int32_t>(integerOf(value)));
        normalised.SetValueType(vtDate);
    } else if (widens(value.valueType, wanted)) {
        // The number is sign-extended before the cast, so a SmallInt of -1 becomes 0xFFFFFFFF and
        // reads as -1 once the type is Integer.
        normalised.SetCardinal(static_cast<uint32_t>(integerOf(value)));
        normalised.SetValueType(wanted);
    } else {
        return false;
    }
    // The range is tested on the converted value: 6 passes as an impact but not as a likelihood.
    return InRange(info->range, normalised);
}

} // namespace korva
