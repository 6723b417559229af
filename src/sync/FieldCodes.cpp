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

// The field-code table. Selection values ("?UV?") are recognised by shape and share the row
// kSelectionRow.
constexpr TFieldCodeInfo kFieldCodes[] = {
    // The element itself
    {"ENAM", vtString, 0, E::CutToNameCapacity, Rg::Any},
    {"EFLG", vtWordBits, 'f', E::None, Rg::Any},
    {"ENTE", vtString, 'S', E::None, Rg::Any},
    // Categories
    {"CNAM", vtString, 0, E::None, Rg::Any},
    {"CWGT", vtWord, 0, E::None, Rg::Any},
    // Persons
    {"UNAM", vtString, 'S', E::None, Rg::Any},
    {"UPHN", vtString, 'S', E::None, Rg::Any},
    {"UFAX", vtString, 'S', E::None, Rg::Any},
    {"UEML", vtString, 'S', E::None, Rg::Any},
    {"UAD1", vtString, 'S', E::None, Rg::Any},
    {"UAD2", vtString, 'S', E::None, Rg::Any},
    {"UAD3", vtString, 'S', E::None, Rg::Any},
    {"UOTH", vtString, 'S', E::None, Rg::Any},
    {"UNTE", vtString, 'S', E::None, Rg::Any},
    {"UNTP", vtByte, 'B', E::None, Rg::Any},
    {"UUID", vtString, 'S', E::None, Rg::Any},
    {"UFLG", vtByteBits, 'b', E::None, Rg::Any},
    // Templates
    {"TNAM", vtString, 'S', E::None, Rg::Any},
    {"TRNK", vtChar, 'C', E::None, Rg::Any},
    {"TWGT", vtInteger, 'I', E::CategoryWeights, Rg::Any},
    {"TINI", vtCardinal, 'W', E::None, Rg::Any},
    {"TMON", vtCardinal, 'W', E::None, Rg::Any},
    {"TAPP", vtCardinal, 'W', E::None, Rg::Any},
    {"TUPD", vtNone, 0, E::StoreOnly, Rg::Any},
    {"TSDT", vtDate, 0, E::None, Rg::Any},
    {"TBDT", vtDate, 'D', E::None, Rg::Any},
    {"TBPC", vtPointer, 0, E::None, Rg::Any},
    {"TBMS", vtByte, 'B', E::None, Rg::Any},
    {"TIMP", vtByte, 'B', E::None, Rg::Impact},
    {"TIMZ", vtByte, 'B', E::None, Rg::Impact},
    {"TIMC", vtByte, 'B', E::None, Rg::Impact},
    {"TIMS", vtByte, 'B', E::None, Rg::Impact},
    {"TAFC", vtByte, 'B', E::None, Rg::Any},
    {"TAFS", vtByte, 'B', E::None, Rg::Any},
    {"TAFP", vtByte, 'B', E::None, Rg::Any},
    {"TUDF", vtWordBits, 'f', E::None, Rg::Any},
    {"TNTE", vtString, 'S', E::None, Rg::Any},
    {"TMSG", vtString, 'S', E::AdminMessage, Rg::Any},
    {"TERN", vtInteger, 0, E::None, Rg::Any},
    {"TFLG", vtWord, 0, E::None, Rg::Any},
    {"TINF", vtString, 'S', E::None, Rg::Any},
    {"TSEC", vtNone, 'I', E::LogOnly, Rg::Any},
    // Questions
    {"QFTX", vtString, 'S', E::None, Rg::Any},
    {"QCTX", vtString, 'S', E::None, Rg::Any},
    {"QMXW", vtWord, 'w', E::MaxWeight, Rg::Any},
    {"QANS", vtAnswer, 'c', E::AnswerCode, Rg::Answer},
    {"QWAC", vtWeightedAnswer, 0, E::WeightedAnswer, Rg::Answer},
    {"QRFN", vtString, 'S', E::None, Rg::Any},
    {"QKWD", vtString, 'S', E::None, Rg::Any},
    {"QPRF", vtCardinal, 'W', E::None, Rg::Any},
    {"QREF", vtString, 'S', E::None, Rg::Any},
    {"QNTE", vtString, 'S', E::None, Rg::Any},
    {"QMSG", vtString, 'S', E::AdminMessage, Rg::Any},
    {"QFLG", vtWord, 0, E::None, Rg::Any},
    {"QDUE", vtDate, 'D', E::NextDue, Rg::Any},
    {"QNAI", vtInteger, 0, E::NextDue, Rg::Any},
    {"QUPD", vtNone, 0, E::StoreOnly, Rg::Any},
    {"QSEC", vtNone, 'I', E::LogOnly, Rg::Any},
    // Product risks and problems
    {"RNAM", vtString, 'S', E::None, Rg::Any},
    {"RWGT", vtInteger, 'I', E::CategoryWeights, Rg::Any},
    {"RINI", vtCardinal, 'W', E::None, Rg::Any},
    {"RMON", vtCardinal, 'W', E::None, Rg::Any},
    {"RAPP", vtCardinal, 'W', E::None, Rg::Any},
    {"RPRF", vtCardinal, 'W', E::None, Rg::Any},
    {"RRNK", vtChar, 0, E::None, Rg::Any},
    {"RUPD", vtNone, 0, E::StoreOnly, Rg::Any},
    {"RIMP", vtByte, 'B', E::None, Rg::Impact},
    {"RIMZ", vtByte, 'B', E::None, Rg::Impact},
    {"RIMC", vtByte, 'B', E::None, Rg::Impact},
    {"RIMS", vtByte, 'B', E::None, Rg::Impact},
    {"RAFC", vtByte, 'B', E::None, Rg::Any},
    {"RAFS", vtByte, 'B', E::None, Rg::Any},
    {"RAFP", vtByte, 'B', E::None, Rg::Any},
    {"RUDF", vtWordBits, 'f', E::None, Rg::Any},
    {"RNTE", vtString, 'S', E::None, Rg::Any},
    {"RMSG", vtString, 'S', E::AdminMessage, Rg::Any},
    {"RLIK", vtSmallInt, 'i', E::None, Rg::Likelihood},
    {"RFLG", vtWord, 0, E::None, Rg::Any},
    {"RDSC", vtString, 'S', E::None, Rg::Any},
    {"RRFN", vtString, 'S', E::None, Rg::Any},
    {"RDUE", vtInteger, 'D', E::NextDue, Rg::Any},
    {"RNAI", vtInteger, 0, E::NextDue, Rg::Any},
    {"RSEC", vtNone, 'I', E::LogOnly, Rg::Any},
    // Initial ratings of product risks and problems
    {"OLIK", vtSmallInt, 'i', E::None, Rg::Likelihood},
    {"OIMP", vtByte, 'B', E::None, Rg::Impact},
    {"OIMZ", vtByte, 'B', E::None, Rg::Impact},
    {"OIMC", vtByte, 'B', E::None, Rg::Impact},
    {"OIMS", vtByte, 'B', E::None, Rg::Impact},
    // Action items
    {"ATXT", vtString, 'S', E::None, Rg::Any},
    {"ADUE", vtDate, 'D', E::None, Rg::Any},
    {"ACMP", vtDate, 'D', E::None, Rg::Any},
    {"ABDT", vtDate, 'D', E::None, Rg::Any},
    {"ASTD", vtDate, 'D', E::None, Rg::Any},
    {"ADSC", vtString, 'S', E::None, Rg::Any},
    {"ALIK", vtSmallInt, 'i', E::None, Rg::Likelihood},
    {"AIMP", vtByte, 'B', E::None, Rg::Impact},
    {"AIMZ", vtByte, 'B', E::None, Rg::Impact},
    {"AIMC", vtByte, 'B', E::None, Rg::Impact},
    {"AIMS", vtByte, 'B', E::None, Rg::Impact},
};

constexpr TFieldCodeInfo kSelectionRow = {"?UV?", vtCode, 'I', E::None, Rg::Any};

constexpr bool AllLogLettersKnown() {
    for (const TFieldCodeInfo& info : kFieldCodes)
        if (info.logLetter != 0 && !IsValueLetter(info.logLetter)) return false;
    return IsValueLetter(kSelectionRow.logLetter);
}
static_assert(AllLogLettersKnown(), "a field code names a value letter the change log cannot read");

constexpr uint8_t kMaxLikelihood = 5;
constexpr uint8_t kMaxImpact = 6;
constexpr uint8_t kMaxAnswer = kAnswerNotApplicable;
constexpr uint8_t kMaxPartial = 10;

// Where a field lives: a text, or a number of one of the record widths.
using FieldPtr = std::variant<std::monostate, std::string*, uint8_t*, char*, uint16_t*, int16_t*,
                              int32_t*, uint32_t*, float*>;

// A field found by its code.
struct Located {
    const TFieldCodeInfo* info = nullptr;
    FieldPtr field;
    TAdminMessage* admin = nullptr;     // AdminMessage
    TQuestion* question = nullptr;      // AnswerCode, WeightedAnswer, MaxWeight
    TActionItemList* actions = nullptr; // NextDue
    TItem* item = nullptr;              // CategoryWeights
    int32_t group = 0;                  // CategoryWeights
};

// The selection slot (0 .. 7) of a "UV" code; throws for a fourth character outside A .. H.
size_t SelectionSlot(std::string_view code) {
    const char letter = code[3];
    if (letter < 'A' || letter > 'H') {
        throw std::invalid_argument("Invalid user-defined selection code: " + std::string(code));
    }
    return static_cast<size_t>(letter - 'A');
}

bool LocateElementField(std::string_view code, TElement& element, Located& at) {
    if (code == "ENAM")
        at.field = &element.name;
    else if (code == "EFLG")
        at.field = &element.flags;
    else if (code == "ENTE")
        at.field = &element.notes;
    else
        return false;
    return true;
}

bool LocateCategoryField(std::string_view code, TCategory& category, Located& at) {
    if (code == "CNAM")
        at.field = &category.name;
    else if (code == "CWGT")
        at.field = &category.weight;
    else
        return false;
    return true;
}

bool LocatePersonField(std::string_view code, TPersonnel& person, Located& at) {
    if (code == "UNAM")
        at.field = &person.name;
    else if (code == "UPHN")
        at.field = &person.phone;
    else if (code == "UFAX")
        at.field = &person.fax;
    else if (code == "UEML")
        at.field = &person.email;
    else if (code == "UAD1")
        at.field = &person.address1;
    else if (code == "UAD2")
        at.field = &person.address2;
    else if (code == "UAD3")
        at.field = &person.address3;
    else if (code == "UOTH")
        at.field = &person.othere;
    else if (code == "UNTE")
        at.field = &person.notes;
    else if (code == "UNTP")
        at.field = &person.nameType;
    else if (code == "UUID")
        at.field = &person.userid;
    else if (code == "UFLG")
        at.field = &person.flags;
    else
        return false;
    return true;
}

// The fields templates, product risks and problems share, by the last three characters.
bool LocateItemField(std::string_view tail, TItem& item, Located& at) {
    if (tail == "NAM")
        at.field = &item.name;
    else if (tail == "WGT")
        at.field = &item.weight;
    else if (tail == "INI")
        at.field = &item.initialize;
    else if (tail == "MON")
        at.field = &item.monitor;
    else if (tail == "APP")
        at.field = &item.approve;
    else if (tail == "UPD")
        at.field = &item.lastUpdate;
    else if (tail == "IMP")
        at.field = &item.perfImpact;
    else if (tail == "IMZ")
        at.field = &item.safeImpact;
    else if (tail == "IMC")
        at.field = &item.costImpact;
    else if (tail == "IMS")
        at.field = &item.schdImpact;
    else if (tail == "AFC")
        at.field = &item.affectsCost;
    else if (tail == "AFS")
        at.field = &item.affectsSchd;
    else if (tail == "AFP")
        at.field = &item.affectsPerf;
    else if (tail == "UDF")
        at.field = &item.udf;
    else if (tail == "NTE")
        at.field = &item.notes;
    else if (tail == "FLG")
        at.field = &item.flags;
    else if (tail == "RNK")
        at.field = &item.level;
    else if (tail == "MSG") {
        at.field = &item.admin.text;
        at.admin = &item.admin;
    } else if (tail == "SEC")
        at.field = &item.classified;
    else
        return false;
    return true;
}

bool LocateTemplateField(std::string_view code, TTemplate& item, Located& at) {
    const std::string_view tail = code.substr(1);
    if (tail == "SDT")
        at.field = &item.startDate;
    else if (tail == "BDT")
        at.field = &item.begActivityDate;
    else if (tail == "BPC")
        at.field = &item.beginActivityPct;
    else if (tail == "BMS")
        at.field = &item.beginActivityMS;
    else if (tail == "ERN")
        at.field = &item.scoreTotal;
    else if (tail == "INF")
        at.field = &item.tempInfo;
    else if (!LocateItemField(tail, item, at))
        return false;
    at.item = &item;
    at.group = 0;
    return true;
}

bool LocateRiskField(std::string_view code, TProdRisk& risk, Located& at) {
    const std::string_view tail = code.substr(1);
    if (code[0] == 'O') {
        if (tail == "LIK")
            at.field = &risk.origProbability;
        else if (tail == "IMP")
            at.field = &risk.origPerfImpact;
        else if (tail == "IMZ")
            at.field = &risk.origSafeImpact;
        else if (tail == "IMC")
            at.field = &risk.origCostImpact;
        else if (tail == "IMS")
            at.field = &risk.origSchdImpact;
        else
            return false;
        return true;
    }
    if (tail == "PRF")
        at.field = &risk.perform;
    else if (tail == "LIK")
        at.field = &risk.probability;
    else if (tail == "DSC")
        at.field = &risk.desc;
    else if (tail == "RFN")
        at.field = &risk.refFiles;
    else if (tail == "DUE")
        at.actions = &risk.actions;
    else if (tail == "NAI")
        at.actions = &risk.actions;
    else if (!LocateItemField(tail, risk, at))
        return false;
    at.item = &risk;
    at.group = risk.kind == kKindProblem ? 2 : 1;
    return true;
}

bool LocateQuestionField(std::string_view code, TQuestion& question, Located& at) {
    at.question = &question;
    if (code == "QFTX")
        at.field = &question.futureForm;
    else if (code == "QCTX")
        at.field = &question.currentForm;
    else if (code == "QMXW")
        at.field = &question.maxWeight;
    else if (code == "QANS" || code == "QWAC") {
        // Read and written through the answer code.
    } else if (code == "QRFN")
        at.field = &question.refFile;
    else if (code == "QKWD")
        at.field = &question.keywords;
    else if (code == "QPRF")
        at.field = &question.perform;
    else if (code == "QREF")
        at.field = &question.reference;
    else if (code == "QNTE")
        at.field = &question.notes;
    else if (code == "QMSG") {
        at.field = &question.admin.text;
        at.admin = &question.admin;
    } else if (code == "QFLG")
        at.field = &question.flags;
    else if (code == "QDUE" || code == "QNAI")
        at.actions = &question.actions;
    else if (code == "QUPD")
        at.field = &question.lastUpdate;
    else if (code == "QSEC")
        at.field = &question.classified;
    else
        return false;
    return true;
}

bool LocateActionField(std::string_view code, TActionItem& action, Located& at) {
    if (code == "ATXT")
        at.field = &action.text;
    else if (code == "ADUE")
        at.field = &action.dueDate;
    else if (code == "ACMP")
        at.field = &action.completed;
    else if (code == "ABDT")
        at.field = &action.beginDate;
    else if (code == "ASTD")
        at.field = &action.started;
    else if (code == "ADSC")
        at.field = &action.description;
    else if (code == "ALIK")
        at.field = &action.probability;
    else if (code == "AIMP")
        at.field = &action.perfImpact;
    else if (code == "AIMZ")
        at.field = &action.safeImpact;
    else if (code == "AIMC")
        at.field = &action.costImpact;
    else if (code == "AIMS")
        at.field = &action.schdImpact;
    else
        return false;
    return true;
}

// Finds the field a code names in a record. False for a code in no row and for a record
// that does not have the field (another kind than the code's letter names, or none).
bool Locate(std::string_view code, TModelRecord* record, TElement& element, Located& at) {
    if (IsSelectionCode(code)) {
        const size_t slot = SelectionSlot(code);
        at.info = &kSelectionRow;
        auto* item = dynamic_cast<TItem*>(record);
        if (!item) return false;
        at.field = &item->udv[slot];
        return true;
    }
    at.info = FindFieldCode(code);
    if (!at.info) return false;
    switch (code[0]) {
    case 'E':
        return LocateElementField(code, element, at);
    case 'C':
        if (auto* category = dynamic_cast<TCategory*>(record))
            return LocateCategoryField(code, *category, at);
        return false;
    case 'U':
        if (auto* person = dynamic_cast<TPersonnel*>(record))
            return LocatePersonField(code, *person, at);
        return false;
    case 'T':
        if (auto* item = dynamic_cast<TTemplate*>(record))
            return LocateTemplateField(code, *item, at);
        return false;
    case 'R':
    case 'O':
        if (auto* risk = dynamic_cast<TProdRisk*>(record)) return LocateRiskField(code, *risk, at);
        return false;
    case 'Q':
        if (auto* question = dynamic_cast<TQuestion*>(record))
            return LocateQuestionField(code, *question, at);
        // The question's next-due codes recompute the action list of any owner.
        if (at.info->effect == E::NextDue) {
            if (auto* risk = dynamic_cast<TProdRisk*>(record)) {
                at.actions = &risk->actions;
                return true;
            }
        }
        return false;
    case 'A':
        if (auto* action = dynamic_cast<TActionItem*>(record))
            return LocateActionField(code, *action, at);
        return false;
    default:
        return false;
    }
}

// The number of a numeric field, widened to 32 bits as stored (no sign extension: the value's
// type says how to read it).
uint32_t ReadNumber(const FieldPtr& field) {
    if (auto p = std::get_if<uint8_t*>(&field)) return **p;
    if (auto p = std::get_if<char*>(&field)) return static_cast<uint8_t>(**p);
    if (auto p = std::get_if<uint16_t*>(&field)) return **p;
    if (auto p = std::get_if<int16_t*>(&field)) return static_cast<uint16_t>(**p);
    if (auto p = std::get_if<int32_t*>(&field)) return static_cast<uint32_t>(**p);
    if (auto p = std::get_if<uint32_t*>(&field)) return **p;
    if (auto p = std::get_if<float*>(&field)) return std::bit_cast<uint32_t>(**p);
    return 0;
}

void WriteNumber(const FieldPtr& field, const TValue& value) {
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

void SetTyped(TValue& value, TValueType type, uint32_t number) {
    value.SetCardinal(number);
    value.SetValueType(type);
}

bool IsIntegerType(TValueType type) {
    return type >= vtByte && type <= vtInteger;
}

// Bits of each integer type and whether it is signed.
int32_t IntegerBits(TValueType type) {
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

bool IsSignedType(TValueType type) {
    return type == vtSmallInt || type == vtInteger;
}

// The number of an integer value, sign-extended for the signed types.
int64_t IntegerOf(const TValue& value) {
    switch (value.valueType) {
    case vtByte:
        return value.GetByte();
    case vtWord:
        return value.GetWord();
    case vtSmallInt:
        return value.GetSmallInt();
    case vtInteger:
        return value.GetInteger();
    default:
        return value.GetCardinal();
    }
}

// True when every value of `from` is a value of `to` (Byte into any wider integer, Word into
// Cardinal and Integer, SmallInt into Integer).
bool Widens(TValueType from, TValueType to) {
    if (!IsIntegerType(from) || !IsIntegerType(to)) return false;
    if (from == to) return true;
    const int32_t fromBits = IntegerBits(from);
    const int32_t toBits = IntegerBits(to);
    if (fromBits >= toBits) return false;
    if (IsSignedType(from) && !IsSignedType(to)) return false;
    return true;
}

bool InRange(FieldRange range, const TValue& value) {
    switch (range) {
    case Rg::Likelihood: {
        const int64_t number = IntegerOf(value);
        return number >= 0 && number <= kMaxLikelihood;
    }
    case Rg::Impact: {
        const int64_t number = IntegerOf(value);
        return number >= 0 && number <= kMaxImpact;
    }
    case Rg::Answer:
        return value.raw[1] <= kMaxAnswer && value.raw[0] <= kMaxPartial;
    case Rg::Any:
        break;
    }
    return true;
}

// Whether a record of `kind` may take a field under the code's letter.
bool KindFits(char letter, char kind, bool selection) {
    switch (letter) {
    case 'T':
        return kind == kKindTemplate;
    case 'R':
        return kind == kKindProdRisk || kind == kKindProblem;
    case 'O':
        return !selection && (kind == kKindProdRisk || kind == kKindProblem);
    case 'C':
    case 'U':
    case 'Q':
    case 'A':
        return !selection && kind == letter;
    default:
        return false;
    }
}

} // namespace

const TFieldCodeInfo* FindFieldCode(std::string_view code) {
    if (IsSelectionCode(code)) {
        return code[3] >= 'A' && code[3] <= 'H' ? &kSelectionRow : nullptr;
    }
    for (const TFieldCodeInfo& row : kFieldCodes) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

char ValueTypeLetter(std::string_view code) {
    const TFieldCodeInfo* info = FindFieldCode(code);
    return info ? info->logLetter : 0;
}

bool IsSelectionCode(std::string_view code) {
    return code.size() == 4 && code.substr(1, 2) == "UV";
}

void GetFieldByCode(std::string_view code, TValue& value, TModelRecord* record, TElement& element) {
    Located at;
    if (!Locate(code, record, element, at)) return;
    const TFieldCodeInfo& info = *at.info;
    if (info.effect == E::StoreOnly || info.effect == E::LogOnly) return;
    switch (info.effect) {
    case E::AnswerCode:
        SetTyped(value, vtAnswer, GetAnswerCode(*at.question));
        return;
    case E::WeightedAnswer:
        SetTyped(value, vtWeightedAnswer,
                 static_cast<uint32_t>(at.question->maxWeight) << 16 | GetAnswerCode(*at.question));
        return;
    case E::NextDue: {
        const bool dueDate = code.substr(1) == "DUE";
        const int32_t number = dueDate ? at.actions->nextDueDate : at.actions->nextDueIndex;
        SetTyped(value, info.type, static_cast<uint32_t>(number));
        return;
    }
    default:
        break;
    }
    if (auto text = std::get_if<std::string*>(&at.field)) {
        value.SetString(**text);
    } else if (!std::holds_alternative<std::monostate>(at.field)) {
        SetTyped(value, info.type, ReadNumber(at.field));
    }
}

void SetFieldByCode(std::string_view code, const TValue& value, TModelRecord* record,
                    TElement& element) {
    Located at;
    if (!Locate(code, record, element, at)) return;
    const TFieldCodeInfo& info = *at.info;
    switch (info.effect) {
    case E::LogOnly:
        return;
    case E::NextDue:
        FindNextDueAction(*at.actions);
        return;
    case E::AnswerCode:
        SetAnswerCode(*at.question, value.GetWord());
        return;
    case E::WeightedAnswer:
        SetAnswerCode(*at.question, value.GetWord());
        at.question->maxWeight = static_cast<uint16_t>(value.GetCardinal() >> 16);
        ComputeQuestionScore(*at.question);
        return;
    case E::AdminMessage:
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
    } else {
        WriteNumber(at.field, value);
    }
    if (info.effect == E::MaxWeight) {
        ComputeQuestionScore(*at.question);
    } else if (info.effect == E::CategoryWeights && at.item) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(at.group)];
        if (TCategory* category = group.categories.Get(at.item->catIndex - 1)) {
            SumCategoryWeights(group, *category);
        }
    }
}

bool CheckFieldValue(std::string_view code, const TValue& value, const TModelRecord* record,
                     TValue& normalised) {
    normalised.Assign(value);
    const TFieldCodeInfo* info = FindFieldCode(code);
    if (!info) return true;
    // The value of the next-due codes is ignored; storing them only recomputes.
    if (info->effect == E::NextDue) return true;
    const bool selection = info == &kSelectionRow;
    if (code[0] != 'E' && (!record || !KindFits(code[0], record->kind, selection))) return false;
    if (info->effect == E::LogOnly) return true;

    // The type the field takes; the lastUpdate codes hold a day number.
    const TValueType wanted =
        info->effect == E::StoreOnly ? static_cast<TValueType>(vtDate) : info->type;
    if (value.valueType == wanted) {
        // Same type: nothing to convert.
    } else if (wanted == vtDate && IsIntegerType(value.valueType) &&
               Widens(value.valueType, vtInteger)) {
        normalised.SetInteger(static_cast<int32_t>(IntegerOf(value)));
        normalised.SetValueType(vtDate);
    } else if (Widens(value.valueType, wanted)) {
        normalised.SetCardinal(static_cast<uint32_t>(IntegerOf(value)));
        normalised.SetValueType(wanted);
    } else {
        return false;
    }
    return InRange(info->range, normalised);
}

} // namespace korva
