#pragma once
// Filter definitions: the keywords that name the fields of a filter in its text forms, the
// empty filter the dialog produces after Reset, copying, the cuts of the fixed-capacity texts
// and the small formats kept inside the string fields (marked selection options, lists of
// user-defined fields).
//
// The record TFilter itself is declared with the element model (model/Element.h) together with
// InitFilter; this module gives it its behaviour.
//
// One-byte bit sets of a filter (searchFields, personRoles, compliance, likelihoods, impacts,
// rptImpacts) are numbered from the most significant bit: bit n is mask 0x80 >> n.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"

namespace korva {

// ---------------------------------------------------------------------------------------------
// Bits of the one-byte sets

constexpr uint8_t filterBit(int32_t n) {
    return (n >= 0 && n < 8) ? static_cast<uint8_t>(0x80u >> n) : 0;
}

// searchFields
constexpr int32_t kSearchNotes = 0;     // item and question notes
constexpr int32_t kSearchText = 1;      // question text or risk description
constexpr int32_t kSearchReference = 2; // references and referenced files
constexpr int32_t kSearchActions = 3;   // action texts and descriptions
constexpr int32_t kSearchNames = 4;     // identifiers and names of items and categories

// personRoles, in the order of the role records of the query test
constexpr int32_t kRoleInitiate = 0;
constexpr int32_t kRoleMonitor = 1;
constexpr int32_t kRoleApprove = 2;
constexpr int32_t kRolePerform = 3;

// Units of the date-window counts.
constexpr uint8_t kUnitDays = 0;
constexpr uint8_t kUnitWeeks = 1;
constexpr uint8_t kUnitMonths = 2;
constexpr uint8_t kUnitYears = 3;

// impactArea: 0 performance .. 3 schedule, 4 the highest of the four.
constexpr uint8_t kImpactAreaHighestChoice = 4;

// rptActions
constexpr uint8_t kReportActionsNone = 0;
constexpr uint8_t kReportActionsCurrent = 1;
constexpr uint8_t kReportActionsIncomplete = 2;
constexpr uint8_t kReportActionsAll = 3;

// combineOp
constexpr uint8_t kCombineOr = 0;
constexpr uint8_t kCombineAnd = 1;

// ---------------------------------------------------------------------------------------------
// Keywords

// What a keyword does to a filter when a text form names it.
enum class FilterKeywordKind : uint8_t {
    Flag,    // sets a one-byte Boolean field to 1
    Bit,     // sets one bit of a one-byte set
    Choice,  // sets a byte field to a fixed value (POR/PAND, ACTX..ACTA)
    Text,    // "=" and a text (cut to the field's capacity, 0 = no cut)
    Count,   // "=" and a decimal integer
    Unit,    // "=" and a unit letter W, M or Y
    Byte,    // "=" and a decimal integer in 0 .. 255 (IMPT)
    Ignored, // recognised and skipped (PERF, COST, SCHD)
};

// When and how the writer puts a Text keyword's value.
enum class FilterTextWrite : uint8_t {
    Always,         // as it stands, also when empty
    TrimmedWhenSet, // blanks around it removed; left out when nothing remains
    UpperWhenSet,   // upper-cased; left out when empty
};

// The section a keyword is written in: 0 the options, 1 .. 3 the criteria pages, 4 the report
// options; the file header (file form only); or never (read, but not written back).
constexpr uint8_t kFilterFileHeaderPage = 0xFE;
constexpr uint8_t kFilterNotWritten = 0xFF;
constexpr int32_t kFilterPageCount = 5;

struct FilterKeyword {
    const char* name; // two to four letters, as written
    FilterKeywordKind kind;
    uint8_t TFilter::*byteField;     // Flag, Bit, Choice, Unit, Byte
    std::string TFilter::*textField; // Text
    int32_t TFilter::*countField;    // Count
    uint8_t value;                   // Bit: the bit number; Choice: the value
    size_t capacity;                 // Text: characters kept, 0 = all
    uint8_t page;                    // the section the writer puts it in
    FilterTextWrite textWrite;       // Text: when and how it is written
};

constexpr int32_t kFilterKeywordCount = 95;

// The keywords of the filter text forms, each with the field it sets, in the order they are
// written.
const std::array<FilterKeyword, kFilterKeywordCount>& FilterKeywords();

// The keyword whose name, padded with blanks to four characters, equals `key` (four upper-case
// characters, as the reader forms them); nullptr when there is none.
const FilterKeyword* findFilterKeyword(std::string_view key);

// ---------------------------------------------------------------------------------------------
// Filters held for the program's life besides those of the model

// What the filter dialog reads back from its controls just after Reset. It holds an
// initialised filter until the dialog sets it; an additional filter equal to it is skipped.
extern TFilter gEmptyFilter;

// The values of the dialog's controls after Reset: the three page senses set, the perform
// role, no criterion, every Report Options field on (current actions, all four impact areas,
// all fields and selections) except N/A questions, OR, no description.
void setResetFilterValues(TFilter& filter);

// Copies every field; the copy is independent of later changes to the source.
void CopyFilter(const TFilter& source, TFilter& dest);

// ---------------------------------------------------------------------------------------------
// Fixed-capacity texts

// The value cut to the capacity of its field.
std::string cutFilterText(std::string_view value, size_t capacity);
// The stored forms of what the user typed: the phrase trimmed, each cut to its capacity.
void setFilterSearchPhrase(TFilter& filter, std::string_view phrase);
void setFilterPersonName(TFilter& filter, std::string_view name);
void setFilterDescription(TFilter& filter, std::string_view description);

// ---------------------------------------------------------------------------------------------
// Formats inside the string fields

constexpr char kUdsFieldSeparator = '\x04';   // between selection name and option text
constexpr char kUdsEntryEnd = '\r';           // after each marked option
constexpr char kUdsNoValueOption = '\xBF';    // the option text of "no value" ("(Unknown)")
constexpr char kUdfNameTerminator = '\xAC';   // after each user-defined field name
constexpr const char* kAllReportFields = "*"; // rptUdfs / rptUdss: every field chosen

// One entry of udsMarked: selection name, chr(4), option text, chr(4), CR.
std::string udsMarkedEntry(std::string_view selectionName, std::string_view optionText);
// One entry of udfMarked, udfNotMarked, rptUdfs, rptUdss: the name upper-cased and chr(172).
std::string udfListEntry(std::string_view fieldName);

// Puts the module's program-wide state back as at start (gEmptyFilter initialised).
void resetFilterDefinitionState();

} // namespace korva
