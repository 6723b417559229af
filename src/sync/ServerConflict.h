#pragma once
// The rules of the editing-conflict dialog, apart from its widgets: which editor a field code
// gets, how the server's value is shown, the choice lists, and the value the user's choice
// becomes. The dialog (sync/qt/ConflictDialog.h) and the tests both call these.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/Value.h"

namespace korva {

// The editor letter of a field code: T long text, D date, P person, U user-defined flags,
// L likelihood, I impact, S short text, N number, F eight flags, A answer, V selection, and C
// for a one-letter value (a risk level).
char conflictEditorKind(std::string_view code);
// Whether the editor of `code` was chosen for it: the code is named in one of the tables of
// editors or is a selection code.
bool conflictEditorChosen(std::string_view code);

// The number editor works in the type of the user's own value, the type the field travels in,
// so that accepting sends what the field takes: the integer types 1 to 5 (others count as
// type 5), the number of a value by its type, the range of a type, and a number as a value of
// that type (held inside the range).
bool isConflictIntegerType(TValueType type);
int64_t conflictNumber(const TValue& value);
void conflictNumberRange(TValueType type, int64_t& low, int64_t& high);
TValue conflictNumberValue(int64_t number, TValueType type);

// The selection slot of a "V" code (fourth character minus 'A').
int32_t conflictSelectionSlot(std::string_view code);
// The kind name put before "field" in the heading ("Action Item", "Product Risk", ...), empty
// for other kinds.
std::string conflictKindName(char recordKind);

// The choice lists ("~" separates the lines).
inline constexpr const char* kAnswerChoices = "YES~NO~PARTIAL~UNKNOWN~NOT APPLICABLE";
inline constexpr const char* kImpactChoices = "(unk)~5~4~3~2~1~n/a";
inline constexpr const char* kLikelihoodChoices =
    "(Unknown)~5 - Very High~4 - High~3 - Moderate~2 - Low~1 - Very Low";
inline constexpr const char* kBlankPerson = "(blank)";
inline constexpr const char* kQwacMessage =
    "\r\n\r\nThe combination of Partial Compliance and a Weight less than 4 is NOT valid!\r\n\r\n"
    "You MUST change one or both values.";
inline constexpr const char* kUnaxMessage =
    "\r\n\r\nYou have tried to change the personnel name to one that\r\nalready exists elsewhere "
    "in the personnel list!\r\n\r\nYou MUST enter a new personnel name.";
inline constexpr const char* kPartialWeightMessage =
    "The question weight must be 4 or greater in order to allow partial credit!";

std::vector<std::string> splitChoices(std::string_view text);

// The scale inversion of impacts and likelihoods: stored value to list line and back.
int32_t scaleLineOfValue(int32_t value, bool impact);
int32_t scaleValueOfLine(int32_t line, bool impact);

// Eight flags (bit 0 the most significant of the byte) as the current value shows them.
std::string flagsText(uint32_t bits, const std::vector<std::string>& captions, int32_t width);
// The answer of an answer value (type 16 or 17): line "YES" .. and partial tenths.
std::string answerText(uint8_t answer, uint8_t partial);
std::string weightedAnswerText(uint8_t answer, uint8_t partial, int32_t weight);

// The code a conflict is shown and resolved under: "P..." becomes "R...".
std::string conflictDisplayCode(std::string_view code);

// The name of the record (lblObjectName) and the kind name for the caption.
std::string conflictObjectName(TElement& element, uint32_t objectId, std::string& kindName);

// The person names of the element, sorted, behind "(blank)"; and a person's line.
std::vector<std::string> personChoices(const TElement& element);
std::string PersonName(const TElement& element, uint32_t personId);
uint32_t personIdOfName(const TElement& element, std::string_view name);

// A partial-credit answer needs a question weight of 4 or more.
bool partialAllowed(uint8_t answer, int32_t weight);

} // namespace korva
