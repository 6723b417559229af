#pragma once
// One descriptor per field of an element's records: its four-character code, where the field
// lives in its record, the type and value letter it is read, compared and logged with, what
// storing it does besides copying, and how the merge takes it and shows it in its report.
// Field access by code (FieldCodes.h), change detection (Compare.h), the merge (Merge.h) and
// the merge report all work from these descriptors. The comparison and the merge walk the
// fields of item records in the order the field description gives (sync/FieldWalk.h), those of
// persons in lists of their own.
//
// The first character of a code is the record letter: 'E' the element itself, 'C' category,
// 'U' person, 'T' template, 'Q' question, 'R' product risk or problem, 'O' the initial
// ratings of a product risk or problem, 'A' action item. The merge names the fields of a
// problem with 'P' in place of 'R'.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "model/Element.h"
#include "model/Value.h"

namespace korva {

// What storing a field does besides copying the value.
enum class FieldStoreEffect : uint8_t {
    None,
    CutToNameCapacity, // ENAM: at most 64 characters
    CategoryWeights,   // TWGT, RWGT: the item's category sums its weights again
    AnswerCode,        // QANS: answer and partial set, score recomputed
    WeightedAnswer,    // QWAC: answer code from the low word, maxWeight from the high word
    MaxWeight,         // QMXW: score recomputed
    AdminMessage,      // TMSG, QMSG, RMSG: a changed text clears the read mark
    NextDue,           // QDUE, QNAI, RDUE, RNAI: value ignored, next open action recomputed
    StoreOnly,         // TUPD, QUPD, RUPD: stored, never read back
    LogOnly,           // TSEC, QSEC, RSEC: known to the change log only
};

// The range a number of a field must lie in when it arrives from outside.
enum class FieldRange : uint8_t { Any, Likelihood, Impact, Answer };

// How the merge report shows a value besides what its letter says.
enum class FieldShow : uint8_t {
    Value,
    Person,      // a person's identity: "(" + the name + ")", "(---)" for none
    Answer,      // the answer byte: "(Yes)", "(No)", "(Par)", "(Unk)", "(N/A)"
    FlagLetters, // user-defined flags: "[" + "A".."F" or "-" per flag + "]"
};

// Where a field lives: a text of the element (std::string) or of a record (TText), or a number
// of one of the record widths.
using FieldRef = std::variant<std::monostate, std::string*, TText*, uint8_t*, char*, uint16_t*,
                              int16_t*, int32_t*, uint32_t*, float*>;

// The field in a record of the kind its code's letter names (the element for 'E' codes).
using FieldAt = FieldRef (*)(TModelRecord* record, TElement& element);

struct TFieldDescriptor {
    std::string_view code;
    FieldAt at = nullptr;     // nullptr: nothing stored under the code (read and written by effect)
    TValueType type = vtNone; // the type GetFieldByCode gives; vtNone when it gives nothing
    char logLetter = 0;       // a letter of kValueLetters (sync/ValueLetters.h); 0 when none
    FieldStoreEffect effect = FieldStoreEffect::None;
    FieldRange range = FieldRange::Any;
    // The letter the merge compares, copies and shows the field by; 0 when it is not merged.
    char mergeLetter = 0;
    // The code the merge report names the field by, when it is not `code`.
    std::string_view mergeCode = {};
    FieldShow show = FieldShow::Value;
    // False for the fields only the merge knows: no code of the change log or the server.
    bool logged = true;
    // The field as the reports name it: the record's kind ("%s" for the item's kind name),
    // a blank, and the field. The list of field names shipped with the program is made
    // from these.
    std::string_view label = {};

    std::string_view reportCode() const { return mergeCode.empty() ? code : mergeCode; }
};

// The address of a field as a FieldRef, a null pointer for none.
inline void* fieldAddress(const FieldRef& field) {
    return std::visit(
        [](auto pointer) -> void* {
            if constexpr (std::is_same_v<decltype(pointer), std::monostate>)
                return nullptr;
            else
                return pointer;
        },
        field);
}

namespace field {

// A field of a record of type Record; of the element; with nothing stored.
#define KORVA_RECORD_FIELD(Code, Record, member, ...)                                              \
    inline constexpr TFieldDescriptor Code {                                                       \
        .code = #Code,                                                                             \
        .at = [](TModelRecord* r, TElement&) -> FieldRef {                                         \
            return &static_cast<Record*>(r)->member;                                               \
        },                                                                                         \
        __VA_ARGS__                                                                                \
    }
#define KORVA_ELEMENT_FIELD(Code, member, ...)                                                     \
    inline constexpr TFieldDescriptor Code {                                                       \
        .code = #Code, .at = [](TModelRecord*, TElement& e) -> FieldRef { return &e.member; },     \
        __VA_ARGS__                                                                                \
    }
#define KORVA_COMPUTED_FIELD(Code, ...)                                                            \
    inline constexpr TFieldDescriptor Code {                                                       \
        .code = #Code, __VA_ARGS__                                                                 \
    }

using E = FieldStoreEffect;
using Rg = FieldRange;
using Show = FieldShow;

// The element itself
KORVA_ELEMENT_FIELD(ENAM, name, .type = vtString, .effect = E::CutToNameCapacity,
                    .label = "Element Name");
KORVA_ELEMENT_FIELD(EFLG, flags, .type = vtWordBits, .logLetter = 'f', .label = "Element Flags");
KORVA_ELEMENT_FIELD(ENTE, notes, .type = vtString, .logLetter = 'S', .label = "Element Notes");
// Categories
KORVA_RECORD_FIELD(CNAM, TCategory, name, .type = vtString, .label = "Category Name");
KORVA_RECORD_FIELD(CWGT, TCategory, weight, .type = vtWord, .label = "Category Weight");
// Persons
KORVA_RECORD_FIELD(UNAM, TPersonnel, name, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Person Name");
KORVA_RECORD_FIELD(UPHN, TPersonnel, phone, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Person Phone");
KORVA_RECORD_FIELD(UFAX, TPersonnel, fax, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Person Fax");
KORVA_RECORD_FIELD(UEML, TPersonnel, email, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Person E-mail");
KORVA_RECORD_FIELD(UAD1, TPersonnel, address1, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Person Address Line 1");
KORVA_RECORD_FIELD(UAD2, TPersonnel, address2, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Person Address Line 2");
KORVA_RECORD_FIELD(UAD3, TPersonnel, address3, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Person Address Line 3");
KORVA_RECORD_FIELD(UOTH, TPersonnel, othere, .type = vtString, .logLetter = 'S',
                   .label = "Person Other Information");
KORVA_RECORD_FIELD(UNTE, TPersonnel, notes, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Person Notes");
KORVA_RECORD_FIELD(UNTP, TPersonnel, nameType, .type = vtByte, .logLetter = 'B',
                   .label = "Person Name Type");
KORVA_RECORD_FIELD(UUID, TPersonnel, userid, .type = vtString, .logLetter = 'S',
                   .label = "Person User ID");
KORVA_RECORD_FIELD(UFLG, TPersonnel, flags, .type = vtByteBits, .logLetter = 'b',
                   .label = "Person Flags");
// Templates
KORVA_RECORD_FIELD(TNAM, TTemplate, name, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "%s Name");
KORVA_RECORD_FIELD(TRNK, TTemplate, level, .type = vtChar, .logLetter = 'C',
                   .label = "%s Risk Level");
KORVA_RECORD_FIELD(TWGT, TTemplate, weight, .type = vtInteger, .logLetter = 'I',
                   .effect = E::CategoryWeights, .label = "%s Weight");
KORVA_RECORD_FIELD(TINI, TTemplate, initialize, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Initiator");
KORVA_RECORD_FIELD(TMON, TTemplate, monitor, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Monitor");
KORVA_RECORD_FIELD(TAPP, TTemplate, approve, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Approver");
KORVA_RECORD_FIELD(TUPD, TTemplate, lastUpdate, .effect = E::StoreOnly, .label = "%s Last Update");
KORVA_RECORD_FIELD(TSDT, TTemplate, startDate, .type = vtDate, .mergeLetter = 'D',
                   .label = "%s Start Date");
KORVA_RECORD_FIELD(TBDT, TTemplate, begActivityDate, .type = vtDate, .logLetter = 'D',
                   .mergeLetter = 'D', .label = "%s Begin Activity Date");
KORVA_RECORD_FIELD(TBPC, TTemplate, beginActivityPct, .type = vtPointer, .mergeLetter = 'R',
                   .label = "%s Begin Activity Percent");
KORVA_RECORD_FIELD(TBMS, TTemplate, beginActivityMS, .type = vtByte, .logLetter = 'B',
                   .mergeLetter = 'B', .label = "%s Begin Activity Milestone");
KORVA_RECORD_FIELD(TIMP, TTemplate, perfImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Performance Impact");
KORVA_RECORD_FIELD(TIMZ, TTemplate, safeImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Safety Impact");
KORVA_RECORD_FIELD(TIMC, TTemplate, costImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Cost Impact");
KORVA_RECORD_FIELD(TIMS, TTemplate, schdImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Schedule Impact");
KORVA_RECORD_FIELD(TAFC, TTemplate, affectsCost, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Cost");
KORVA_RECORD_FIELD(TAFS, TTemplate, affectsSchd, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Schedule");
KORVA_RECORD_FIELD(TAFP, TTemplate, affectsPerf, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Performance");
KORVA_RECORD_FIELD(TUDF, TTemplate, udf, .type = vtWordBits, .logLetter = 'f', .mergeLetter = 'w',
                   .show = Show::FlagLetters, .label = "%s User-Defined Fields");
KORVA_RECORD_FIELD(TNTE, TTemplate, notes, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "%s Notes");
KORVA_RECORD_FIELD(TMSG, TTemplate, admin.text, .type = vtString, .logLetter = 'S',
                   .effect = E::AdminMessage, .mergeLetter = 'S', .label = "%s Message");
KORVA_RECORD_FIELD(TERN, TTemplate, scoreTotal, .type = vtInteger, .label = "%s Earned Score");
KORVA_RECORD_FIELD(TFLG, TTemplate, flags, .type = vtWord, .label = "%s Flags");
KORVA_RECORD_FIELD(TINF, TTemplate, tempInfo, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "%s Information");
KORVA_RECORD_FIELD(TSEC, TTemplate, classified, .logLetter = 'I', .effect = E::LogOnly,
                   .label = "%s Classification");
// Questions
KORVA_RECORD_FIELD(QFTX, TQuestion, futureForm, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .mergeCode = "QATX", .label = "Question Future Form");
KORVA_RECORD_FIELD(QCTX, TQuestion, currentForm, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .mergeCode = "QPTX", .label = "Question Current Form");
KORVA_RECORD_FIELD(QMXW, TQuestion, maxWeight, .type = vtWord, .logLetter = 'w',
                   .effect = E::MaxWeight, .mergeLetter = 'w', .label = "Question Weight");
// Read and written through the answer code; the merge takes the answer byte.
KORVA_RECORD_FIELD(QANS, TQuestion, answer, .type = vtAnswer, .logLetter = 'c',
                   .effect = E::AnswerCode, .range = Rg::Answer, .mergeLetter = 'B',
                   .show = Show::Answer, .label = "Question Answer");
KORVA_COMPUTED_FIELD(QWAC, .type = vtWeightedAnswer, .effect = E::WeightedAnswer,
                     .range = Rg::Answer, .label = "Question Answer and Weight");
KORVA_RECORD_FIELD(QPAR, TQuestion, partial, .mergeLetter = 'B', .logged = false,
                   .label = "Question Partial Credit");
KORVA_RECORD_FIELD(QRFN, TQuestion, refFile, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Question Reference File");
KORVA_RECORD_FIELD(QKWD, TQuestion, keywords, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Question Keywords");
KORVA_RECORD_FIELD(QPRF, TQuestion, perform, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "Question Performer");
KORVA_RECORD_FIELD(QREF, TQuestion, reference, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Question Reference");
KORVA_RECORD_FIELD(QNTE, TQuestion, notes, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Question Notes");
KORVA_RECORD_FIELD(QMSG, TQuestion, admin.text, .type = vtString, .logLetter = 'S',
                   .effect = E::AdminMessage, .mergeLetter = 'S', .label = "Question Message");
KORVA_RECORD_FIELD(QFLG, TQuestion, flags, .type = vtWord, .mergeLetter = 'w',
                   .label = "Question Flags");
// The next-due codes read and recompute the action list of the record.
KORVA_COMPUTED_FIELD(QDUE, .type = vtDate, .logLetter = 'D', .effect = E::NextDue,
                     .label = "Question Next Action Due Date");
KORVA_COMPUTED_FIELD(QNAI, .type = vtInteger, .effect = E::NextDue,
                     .label = "Question Next Action");
KORVA_RECORD_FIELD(QUPD, TQuestion, lastUpdate, .effect = E::StoreOnly,
                   .label = "Question Last Update");
KORVA_RECORD_FIELD(QSEC, TQuestion, classified, .logLetter = 'I', .effect = E::LogOnly,
                   .label = "Question Classification");
// Product risks and problems
KORVA_RECORD_FIELD(RNAM, TProdRisk, name, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "%s Name");
KORVA_RECORD_FIELD(RWGT, TProdRisk, weight, .type = vtInteger, .logLetter = 'I',
                   .effect = E::CategoryWeights, .label = "%s Weight");
KORVA_RECORD_FIELD(RINI, TProdRisk, initialize, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Initiator");
KORVA_RECORD_FIELD(RMON, TProdRisk, monitor, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Monitor");
KORVA_RECORD_FIELD(RAPP, TProdRisk, approve, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Approver");
KORVA_RECORD_FIELD(RPRF, TProdRisk, perform, .type = vtCardinal, .logLetter = 'W',
                   .mergeLetter = 'W', .show = Show::Person, .label = "%s Performer");
KORVA_RECORD_FIELD(RRNK, TProdRisk, level, .type = vtChar, .label = "%s Risk Level");
KORVA_RECORD_FIELD(RUPD, TProdRisk, lastUpdate, .effect = E::StoreOnly, .label = "%s Last Update");
KORVA_RECORD_FIELD(RBDT, TProdRisk, begActivityDate, .mergeLetter = 'D', .logged = false,
                   .label = "%s Begin Activity Date");
KORVA_RECORD_FIELD(RSDT, TProdRisk, startDate, .mergeLetter = 'D', .logged = false,
                   .label = "%s Start Date");
KORVA_RECORD_FIELD(RBPC, TProdRisk, beginActivityPct, .mergeLetter = 'R', .logged = false,
                   .label = "%s Begin Activity Percent");
KORVA_RECORD_FIELD(RBMS, TProdRisk, beginActivityMS, .mergeLetter = 'B', .logged = false,
                   .label = "%s Begin Activity Milestone");
KORVA_RECORD_FIELD(RIMP, TProdRisk, perfImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Performance Impact");
KORVA_RECORD_FIELD(RIMZ, TProdRisk, safeImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Safety Impact");
KORVA_RECORD_FIELD(RIMC, TProdRisk, costImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Cost Impact");
KORVA_RECORD_FIELD(RIMS, TProdRisk, schdImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "%s Schedule Impact");
KORVA_RECORD_FIELD(RAFC, TProdRisk, affectsCost, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Cost");
KORVA_RECORD_FIELD(RAFS, TProdRisk, affectsSchd, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Schedule");
KORVA_RECORD_FIELD(RAFP, TProdRisk, affectsPerf, .type = vtByte, .logLetter = 'B',
                   .label = "%s Affects Performance");
KORVA_RECORD_FIELD(RUDF, TProdRisk, udf, .type = vtWordBits, .logLetter = 'f', .mergeLetter = 'w',
                   .show = Show::FlagLetters, .label = "%s User-Defined Fields");
KORVA_RECORD_FIELD(RNTE, TProdRisk, notes, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "%s Notes");
KORVA_RECORD_FIELD(RMSG, TProdRisk, admin.text, .type = vtString, .logLetter = 'S',
                   .effect = E::AdminMessage, .mergeLetter = 'S', .label = "%s Message");
KORVA_RECORD_FIELD(RLIK, TProdRisk, probability, .type = vtSmallInt, .logLetter = 'i',
                   .range = Rg::Likelihood, .mergeLetter = 'w', .label = "%s Likelihood");
KORVA_RECORD_FIELD(RFLG, TProdRisk, flags, .type = vtWord, .label = "%s Flags");
KORVA_RECORD_FIELD(RDSC, TProdRisk, desc, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "%s Description");
KORVA_RECORD_FIELD(RRFN, TProdRisk, refFiles, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .mergeCode = "RREF", .label = "%s Reference Files");
KORVA_COMPUTED_FIELD(RDUE, .type = vtInteger, .logLetter = 'D', .effect = E::NextDue,
                     .label = "%s Next Action Due Date");
KORVA_COMPUTED_FIELD(RNAI, .type = vtInteger, .effect = E::NextDue, .label = "%s Next Action");
KORVA_RECORD_FIELD(RSEC, TProdRisk, classified, .logLetter = 'I', .effect = E::LogOnly,
                   .label = "%s Classification");
// Initial ratings of product risks and problems
KORVA_RECORD_FIELD(OLIK, TProdRisk, origProbability, .type = vtSmallInt, .logLetter = 'i',
                   .range = Rg::Likelihood, .mergeLetter = 'w', .mergeCode = "ROLK",
                   .label = "%s Initial Likelihood");
KORVA_RECORD_FIELD(OIMP, TProdRisk, origPerfImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .mergeCode = "ROMP",
                   .label = "%s Initial Performance Impact");
KORVA_RECORD_FIELD(OIMZ, TProdRisk, origSafeImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .mergeCode = "ROMZ",
                   .label = "%s Initial Safety Impact");
KORVA_RECORD_FIELD(OIMC, TProdRisk, origCostImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .mergeCode = "ROMC",
                   .label = "%s Initial Cost Impact");
KORVA_RECORD_FIELD(OIMS, TProdRisk, origSchdImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .mergeCode = "ROMS",
                   .label = "%s Initial Schedule Impact");
// Action items
KORVA_RECORD_FIELD(ATXT, TActionItem, text, .type = vtString, .logLetter = 'S', .mergeLetter = 'S',
                   .label = "Action Text");
KORVA_RECORD_FIELD(ADUE, TActionItem, dueDate, .type = vtDate, .logLetter = 'D', .mergeLetter = 'D',
                   .label = "Action Due Date");
KORVA_RECORD_FIELD(ACMP, TActionItem, completed, .type = vtDate, .logLetter = 'D',
                   .mergeLetter = 'D', .label = "Action Completed");
KORVA_RECORD_FIELD(ABDT, TActionItem, beginDate, .type = vtDate, .logLetter = 'D',
                   .mergeLetter = 'D', .label = "Action Begin Date");
KORVA_RECORD_FIELD(ASTD, TActionItem, started, .type = vtDate, .logLetter = 'D', .mergeLetter = 'D',
                   .label = "Action Started");
KORVA_RECORD_FIELD(ADSC, TActionItem, description, .type = vtString, .logLetter = 'S',
                   .mergeLetter = 'S', .label = "Action Description");
KORVA_RECORD_FIELD(ALIK, TActionItem, probability, .type = vtSmallInt, .logLetter = 'i',
                   .range = Rg::Likelihood, .mergeLetter = 'w', .label = "Action Likelihood");
KORVA_RECORD_FIELD(AIMP, TActionItem, perfImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "Action Performance Impact");
KORVA_RECORD_FIELD(AIMZ, TActionItem, safeImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "Action Safety Impact");
KORVA_RECORD_FIELD(AIMC, TActionItem, costImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "Action Cost Impact");
KORVA_RECORD_FIELD(AIMS, TActionItem, schdImpact, .type = vtByte, .logLetter = 'B',
                   .range = Rg::Impact, .mergeLetter = 'B', .label = "Action Schedule Impact");

// The eight user-defined selection values of templates, product risks and problems: the codes
// "TUVA" .. "TUVH" and "RUVA" .. "RUVH" share this descriptor; the slot is the fourth character.
KORVA_COMPUTED_FIELD(SelectionValue, .type = vtCode, .logLetter = 'I', .label = "%s Selection");

#undef KORVA_RECORD_FIELD
#undef KORVA_ELEMENT_FIELD
#undef KORVA_COMPUTED_FIELD

// Every field known by its code, in the order of the records; SelectionValue apart.
inline constexpr const TFieldDescriptor* kAll[] = {
    &ENAM, &EFLG, &ENTE, &CNAM, &CWGT, &UNAM, &UPHN, &UFAX, &UEML, &UAD1, &UAD2, &UAD3, &UOTH,
    &UNTE, &UNTP, &UUID, &UFLG, &TNAM, &TRNK, &TWGT, &TINI, &TMON, &TAPP, &TUPD, &TSDT, &TBDT,
    &TBPC, &TBMS, &TIMP, &TIMZ, &TIMC, &TIMS, &TAFC, &TAFS, &TAFP, &TUDF, &TNTE, &TMSG, &TERN,
    &TFLG, &TINF, &TSEC, &QFTX, &QCTX, &QMXW, &QANS, &QWAC, &QPAR, &QRFN, &QKWD, &QPRF, &QREF,
    &QNTE, &QMSG, &QFLG, &QDUE, &QNAI, &QUPD, &QSEC, &RNAM, &RWGT, &RINI, &RMON, &RAPP, &RPRF,
    &RRNK, &RUPD, &RBDT, &RSDT, &RBPC, &RBMS, &RIMP, &RIMZ, &RIMC, &RIMS, &RAFC, &RAFS, &RAFP,
    &RUDF, &RNTE, &RMSG, &RLIK, &RFLG, &RDSC, &RRFN, &RDUE, &RNAI, &RSEC, &OLIK, &OIMP, &OIMZ,
    &OIMC, &OIMS, &ATXT, &ADUE, &ACMP, &ABDT, &ASTD, &ADSC, &ALIK, &AIMP, &AIMZ, &AIMC, &AIMS,
};

} // namespace field

} // namespace korva
