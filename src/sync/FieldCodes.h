#pragma once
// The four-character field codes that name one field of one record of an element, and the
// access to a record field by its code. Transactions, the change log, the merge report and
// editing conflicts all name the changed field this way.
//
// The first character of a code is the record letter: 'E' the element itself, 'C' category,
// 'U' person, 'T' template, 'Q' question, 'R' product risk or problem, 'O' the initial
// ratings of a product risk or problem, 'A' action item. Codes whose second and third
// characters are "UV" address the eight user-defined selection values of templates, product
// risks and problems (fourth character 'A' .. 'H').
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "model/Value.h"
#include "sync/FieldTable.h"

namespace korva {

// The descriptor of a code (exact, case-sensitive), or nullptr; fields only the merge knows
// have no code here. A "UV" code with a fourth character 'A' .. 'H' gives the shared
// descriptor of the selection values (field::SelectionValue); any other fourth character
// gives nullptr here.
const TFieldDescriptor* findFieldCode(std::string_view code);

// The letter under which changes of the field are compared and logged; 0 when none.
char ValueTypeLetter(std::string_view code);

// True when the code is one of the selection-value codes: four characters with "UV" in the
// middle (whatever the fourth character).
bool isSelectionCode(std::string_view code);

// Reads the field named by `code` of `record` (ignored for 'E' codes, which read the element)
// into `value`, typed as the table says. A code in no row, a record of another kind than the
// code's letter names, the lastUpdate codes and the change-log-only codes leave `value` as it
// was. A "UV" code whose fourth character is outside 'A' .. 'H' throws std::invalid_argument.
void GetFieldByCode(std::string_view code, TValue& value, TModelRecord* record, TElement& element);

// Stores `value` into the field: its raw data at the field's width, or its text, without
// looking at its type; then performs the field's effect. Nothing is stored for a code in no
// row or a record of another kind than the code's letter names; only the question's next-due
// codes (QDUE, QNAI), whose value is ignored, recompute the action list of a product risk or
// problem as well. A "UV" code whose fourth character is outside 'A' .. 'H' throws
// std::invalid_argument.
void SetFieldByCode(std::string_view code, const TValue& value, TModelRecord* record,
                    TElement& element);

// Checks a value that arrived from outside (the element server, a file) before it is stored
// under `code` into `record`:
// - the record's kind fits the code's letter ('E' needs no record; 'R' and 'O' take product
//   risks and problems; a selection code takes a template under 'T' and a product risk or
//   problem under 'R');
// - the value's type is the table's, or a narrower integer type that widens to it
//   (Byte, Word, SmallInt into wider integers; the lastUpdate codes take a day number or an
//   integer);
// - enumerations are in range: likelihood 0 .. 5, impact 0 .. 6, answer 0 .. 4 with partial
//   tenths 0 .. 10.
// True when the value may be stored; `normalised` then holds it converted to the table's type
// (numbers widened with their sign). Codes in no row, codes whose value is ignored (the
// next-due codes) and change-log-only codes always pass with the value unchanged.
bool checkFieldValue(std::string_view code, const TValue& value, const TModelRecord* record,
                     TValue& normalised);

} // namespace korva
