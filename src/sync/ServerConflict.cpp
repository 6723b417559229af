/*
 * Turns the raw parts of an editing conflict (field code, object id, values) into what a dialog
 * can show, and the user's choices back into stored values. The code picks an editor letter; the
 * number, scale, answer and person helpers then convert between stored values and text or list
 * lines. Some functions must be changed together: the two scale functions undo each other, and
 * both editor lookups read the same two tables. Nothing is kept between calls, so they need no
 * order; those that name objects or persons look them up in the element passed in.
 */
#include "sync/ServerConflict.h"

#include <algorithm>
#include <cstdio>

#include "model/ItemCaptions.h"
#include "sync/ApplyEngine.h"

namespace korva {

namespace {

// The editor of each code, looked up as a piece of the codes' text; a later row wins.
constexpr struct {
    char letter;
    const char* codes;
} kEditorTable[] = {
    {'T', "ENTE TNTE QNTE ADSC RNTE UNTE TMSG QMSG RMSG RDSC QRFN QREF RRFN"},
    {'D', "QDUE ADUE ACMP ABDT ASTD TBDT"},
    {'P', "TINI TMON TAPP QPRF RINI RMON RAPP RPRF"},
    {'U', "TUDF RUDF"},
    {'L', "ALIK RLIK"},
    {'I', "TIMP TIMZ TIMC TIMS AIMP AIMZ AIMC AIMS RIMP RIMZ RIMC RIMS"},
    {'S', "UNAM UNAX UPHN UFAX UEML UAD1 UAD2 UAD3 UOTH CNAM TNAM QKWD RNAM ATXT"},
    {'N', "CWGT CCOL CTCT TWGT RWGT QMXW"},
    {'F', "EFLG UFLG"},
    {'A', "QWAC QANS"},
};

// The codes the table above does not name, each given the editor of its kind, so that the
// dialog shows both values as the user knows them and accepting sends a value of the field's
// own type: the initial ratings take the editors of the ratings they follow, numbers the number
// editor, day numbers the date editor, a risk level its one-letter editor, and the texts the
// one-line editor. A field new to the change log is added to one of the two tables
// (CONTRIBUTING.md, "Adding a field").
constexpr struct {
    char letter;
    const char* codes;
} kKindEditorTable[] = {
    {'L', "OLIK"},
    {'I', "OIMP OIMZ OIMC OIMS"},
    {'D', "TSDT RDUE TUPD QUPD RUPD"},
    {'N', "UNTP TBMS TAFC TAFS TAFP RAFC RAFS RAFP TERN TFLG QFLG RFLG QNAI RNAI TSEC QSEC RSEC"},
    {'C', "TRNK RRNK"},
    {'S', "ENAM UUID TINF QFTX QCTX"},
};

// Matches any four-character code with "UV" in the middle; the first character is free and the
// last one carries the slot that conflictSelectionSlot reads.
bool isSelectionCode(std::string_view code) {
    return code.size() == 4 && code[1] == 'U' && code[2] == 'V';
}

// Whether `code` is one of the blank-separated codes of `codes`.
bool namedIn(std::string_view codes, std::string_view code) {
    for (size_t start = 0; start < codes.size();) {
        // find gives npos for the last code, which min cuts to the length of the text; start then
        // lands past the end and the loop stops.
        const size_t end = std::min(codes.find(' ', start), codes.size());
        if (codes.substr(start, end - start) == code) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// The first table is searched for the code as a piece of text, the second by whole codes and only
// when the first had no hit, so a row there cannot override one above. A selection code gives 'V'
// whatever the tables say, and an empty or unknown code falls back to 'S'.
char conflictEditorKind(std::string_view code) {
    char kind = 'S';
    if (code.empty()) return kind;
    bool named = false;
    for (const auto& row : kEditorTable) {
        if (std::string_view(row.codes).find(code) != std::string_view::npos) {
            kind = row.letter;
            named = true;
        }
    }
    if (isSelectionCode(code)) return 'V';
    if (named) return kind;
    for (const auto& row : kKindEditorTable)
        if (namedIn(row.codes, code)) return row.letter;
    return kind;
}

// Tells a deliberate 'S' from the fallback 'S' of conflictEditorKind. It compares whole codes in
// both tables, so it is stricter: "INI" gets 'P' there as a piece of "TINI", but is false here.
bool conflictEditorChosen(std::string_view code) {
    if (code.empty()) return false;
    if (isSelectionCode(code)) return true;
    for (const auto& row : kEditorTable)
        if (namedIn(row.codes, code)) return true;
    for (const auto& row : kKindEditorTable)
        if (namedIn(row.codes, code)) return true;
    return false;
}

// Relies on the declaration order of TValueType: whatever stands from vtByte to vtInteger counts
// as an integer type.
bool isConflictIntegerType(TValueType type) {
    return type >= vtByte && type <= vtInteger;
}

int64_t conflictNumber(const TValue& value) {
    return value.integerNumber();
}

void conflictNumberRange(TValueType type, int64_t& low, int64_t& high) {
    switch (type) {
    case vtByte:
        low = 0, high = 255;
        return;
    case vtWord:
        low = 0, high = 65535;
        return;
    case vtSmallInt:
        low = -32768, high = 32767;
        return;
    case vtCardinal:
        low = 0, high = 4294967295LL;
        return;
    // vtInteger lands here, as does any type without a case of its own: the signed 32-bit range.
    default:
        low = -2147483648LL, high = 2147483647LL;
        return;
    }
}

// Out-of-range numbers are clamped, not refused: 300 as vtByte becomes 255 and -5 as vtWord
// becomes 0. A type that is not an integer type is replaced by vtInteger.
TValue conflictNumberValue(int64_t number, TValueType type) {
    if (!isConflictIntegerType(type)) type = vtInteger;
    int64_t low = 0, high = 0;
    conflictNumberRange(type, low, high);
    number = std::clamp(number, low, high);
    TValue value;
    // The cast keeps the low 32 bits, so a negative number goes in as its two's complement
    // pattern: -5 is stored as 4294967291, and the type set next says how to read it.
    value.SetCardinal(static_cast<uint32_t>(number));
    value.SetValueType(type);
    return value;
}

// The fourth letter counts from 'A': 'A' is slot 0, 'C' is slot 2. A shorter code also gives 0.
int32_t conflictSelectionSlot(std::string_view code) {
    return code.size() >= 4 ? code[3] - 'A' : 0;
}

std::string conflictKindName(char recordKind) {
    switch (recordKind) {
    case kKindAction:
        return "Action Item";
    case kKindElement:
        return "Element";
    case kKindMilestone:
        return "Milestone";
    case kKindProblem:
        return "Problem";
    case kKindQuestion:
        return "Question";
    case kKindProdRisk:
        return "Product Risk";
    case kKindTemplate:
        return "Template";
    case kKindPerson:
        return "Personnel";
    default:
        return "";
    }
}

// There is one more line than there are '~' marks, so the result is never empty: an empty text
// gives one empty line, and "A~~B" gives three with an empty one in the middle.
std::vector<std::string> splitChoices(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('~', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

int32_t scaleLineOfValue(int32_t value, bool impact) {
    if (value >= 1 && value <= 5) return 6 - value;
    if (impact && value == 6) return 6;
    return 0;
}

int32_t scaleValueOfLine(int32_t line, bool impact) {
    if (line >= 1 && line <= 5) return 6 - line;
    if (impact && line == 6) return 6;
    return 0;
}

std::string flagsText(uint32_t bits, const std::vector<std::string>& captions, int32_t width) {
    std::string text;
    for (size_t i = 0; i < captions.size(); ++i) {
        // The first caption belongs to the highest bit: with width 8, caption 0 reads bit 7 and
        // caption 7 reads bit 0. The width must be at least the number of captions and at most 32
        // to keep the shift count valid.
        const bool set = (bits >> (width - 1 - static_cast<int32_t>(i))) & 1u;
        text += "[";
        text += set ? " X " : "    ";
        text += "] " + captions[i] + "     ";
    }
    return text;
}

std::string answerText(uint8_t answer, uint8_t partial) {
    const auto lines = splitChoices(kAnswerChoices);
    if (answer == kAnswerNotApplicable) return "(Not Applicable)";
    // An answer number past the end of the choices gives an empty text instead of reading outside
    // the list.
    const std::string line = answer < lines.size() ? lines[answer] : std::string();
    if (answer == kAnswerPartial) {
        char text[64];
        // The partial answer is kept in tens of percent; the format puts a 0 behind it, so 7 shows
        // as "(70%)".
        std::snprintf(text, sizeof text, "%s (%d0%%)", line.c_str(), static_cast<int>(partial));
        return text;
    }
    return line;
}

// Works like answerText with the weight added at the end, except that a not applicable answer
// returns early and shows no weight.
std::string weightedAnswerText(uint8_t answer, uint8_t partial, int32_t weight) {
    const auto lines = splitChoices(kAnswerChoices);
    if (answer == kAnswerNotApplicable) return "(Not Applicable)";
    const std::string line = answer < lines.size() ? lines[answer] : std::string();
    char text[96];
    if (answer == kAnswerPartial) {
        std::snprintf(text, sizeof text, "%s (%d0%%) - Weight: %d", line.c_str(),
                      static_cast<int>(partial), static_cast<int>(weight));
    } else {
        std::snprintf(text, sizeof text, "%s - Weight: %d", line.c_str(), static_cast<int>(weight));
    }
    return text;
}

// Neither editor table lists a code starting with 'P', so "PLIK" would get the fallback editor,
// while "RLIK" gets 'L'.
std::string conflictDisplayCode(std::string_view code) {
    std::string result(code);
    if (!result.empty() && result[0] == 'P') result[0] = 'R';
    return result;
}

// kindName is filled for templates, product risks and problems only and is left empty for the
// other kinds. An id that is not found gives two empty texts.
std::string conflictObjectName(TElement& element, uint32_t objectId, std::string& kindName) {
    kindName.clear();
    TModelRecord* record = FindObjectById(element, objectId);
    if (record == nullptr) return {};
    switch (record->kind) {
    case kKindTemplate:
    case kKindProdRisk:
    case kKindProblem: {
        const auto* item = static_cast<const TItem*>(record);
        kindName = ItemKindName(record->kind == kKindTemplate   ? 0
                                : record->kind == kKindProdRisk ? 1
                                                                : 2);
        return FormatItemTitle(*item, false);
    }
    case kKindQuestion: {
        const auto* question = static_cast<const TQuestion*>(record);
        TModelRecord* owner = FindObjectById(element, FindParentId(element, objectId));
        // Without an owner the id stays empty and the name starts at the dot.
        std::string id = owner ? FormatRiskId(*static_cast<const TItem*>(owner)) : std::string();
        return id + "." + std::to_string(question->position) + " " + question->currentForm;
    }
    case kKindAction: {
        const auto* action = static_cast<const TActionItem*>(record);
        TModelRecord* owner = FindObjectById(element, FindParentId(element, objectId));
        std::string id;
        int32_t position = 0;
        if (owner) {
            // An action under a question needs one more step up to reach the item that has the id.
            // The second action of question 3 thus reads as the item's id followed by ".3 (2) "
            // and the action's text.
            if (owner->kind == kKindQuestion) {
                TModelRecord* item =
                    FindObjectById(element, FindParentId(element, owner->objectId));
                if (item) id = FormatRiskId(*static_cast<const TItem*>(item));
                id += "." + std::to_string(static_cast<const TQuestion*>(owner)->position);
            } else {
                // Any owner other than a question is read as a TItem, so the cast holds only while
                // actions hang from questions or items.
                id = FormatRiskId(*static_cast<const TItem*>(owner));
            }
            if (TActionItemList* list = ownerActionList(owner)) {
                for (size_t i = 0; i < list->items.size(); ++i) {
                    // The action is found by its address, not its text, so equal texts stay apart.
                    // Positions count from 1; 0 remains when it is not in the list.
                    if (list->items[i].get() == action) position = static_cast<int32_t>(i) + 1;
                }
            }
        }
        return id + " (" + std::to_string(position) + ") " + action->text;
    }
    case kKindPerson:
        return static_cast<const TPersonnel*>(record)->name;
    case kKindElement:
        return element.name;
    default:
        return {};
    }
}

std::vector<std::string> personChoices(const TElement& element) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < element.personnelCount; ++i) {
        if (const TPersonnel* p = element.personnel.Get(i)) names.push_back(p->name);
    }
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), kBlankPerson);
    return names;
}

std::string PersonName(const TElement& element, uint32_t personId) {
    for (int32_t i = 0; i < element.personnelCount; ++i) {
        const TPersonnel* p = element.personnel.Get(i);
        if (p && p->objectId == personId) return p->name;
    }
    return {};
}

// Where two persons share a name, the first one in the list is returned. 0 means no match, which
// is also what the blank choice gives unless a person bears that very text.
uint32_t personIdOfName(const TElement& element, std::string_view name) {
    for (int32_t i = 0; i < element.personnelCount; ++i) {
        const TPersonnel* p = element.personnel.Get(i);
        if (p && p->name == name) return p->objectId;
    }
    return 0;
}

// Only the partial answer depends on the weight: it is refused at weight 3 and accepted from 4 up.
bool partialAllowed(uint8_t answer, int32_t weight) {
    return answer != kAnswerPartial || weight >= 4;
}

} // namespace korva
