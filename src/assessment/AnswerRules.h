#pragma once
// The small rules of answering a question that do not need the window: not applicable, the
// partial-credit score, the template's totals, the picture of a question's actions and the
// name under which an attached reference file is kept.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// ---- Not applicable ----
// Every test and every store of the not-applicable answer goes through these two, so the
// rule that such a question leaves the template's totals is kept in one place.
inline bool isNotApplicable(const TQuestion& question) {
    return question.answer == kAnswerNotApplicable;
}
inline bool isNotApplicableAnswer(int32_t answer) {
    return answer == kAnswerNotApplicable;
}
// Makes the question not applicable: answer 4, score 0, and the weight it had kept as the
// weight before not applicable (`baseWeight`). True when anything changed.
bool markNotApplicable(TQuestion& question);

// ---- Scores ----
// The score of a partial answer: weight x tenths / 10 rounded half away from zero, kept
// between 1 and weight - 1. A stored partial of 0 counts as 5.
int32_t partialScore(int32_t weight, int32_t tenths);

// The template's totals over its questions that are not not-applicable: total weight and
// total score. True when either changed.
bool sumTemplateTotals(const TRiskType& group, TTemplate& item);

// ---- The action squares ----
// Size of the squares and the gap between them for `count` actions in a picture of
// width x height pixels.
struct ActionSquaresLayout {
    int32_t size = 12;
    int32_t gap = 3;
    int32_t columns = 0;
    int32_t rows = 0;
};
ActionSquaresLayout layoutActionSquares(int32_t width, int32_t height, int32_t count);

// One square as drawn: the rectangle from (x, y) to (x + size, y + size).
struct ActionSquare {
    int32_t x = 0;
    int32_t y = 0;
    int32_t size = 0;
    bool completed = false; // filled black
    bool shaded = false;    // an open action drawn without gap: fill and outline in the shade
};
// The squares of the actions (count entries of the list, in list order).
std::vector<ActionSquare> placeActionSquares(int32_t width, int32_t height,
                                             const TActionItemList& actions);
// The panel colour with each of its four bytes halved.
int32_t ShadeColor(int32_t panelColor);

// ---- Reference files ----
inline constexpr int32_t kReferenceFieldLimit = 8192;
// The list after attaching `chosen` (a full file name with "/" separators): the list is
// trimmed; a name inside `elementFolder` (compared in upper case; the folder ends with "/")
// loses that folder; a non-empty list gets CR LF before the name. False (and `result`
// untouched) when the list and the name would exceed `limit` characters.
bool attachReferenceFile(std::string_view list, std::string_view chosen,
                         std::string_view elementFolder, int32_t limit, std::string& result);
// "Unable to add reference file;  field is limited to " + limit + " characters."
std::string referenceLimitMessage(int32_t limit);
// The line of a multi-line text around a caret position (from the character after the previous
// line feed to the next carriage return), trimmed.
std::string lineAtCaret(std::string_view text, int32_t caret);

} // namespace korva
