/*
 * Holds the calculations behind answering a question, working on the data passed in and without
 * any window state. The scoring functions change a question or template in place and report
 * whether anything changed, so a caller can tell when to record it. The drawing functions first
 * choose a square size that fits and then place one square per action. The reference functions
 * build, limit and split the text list of attached files.
 */
#include "assessment/AnswerRules.h"

#include "model/UteqText.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"

namespace korva {

// The weight is saved just on the step into not applicable, so a second call cannot overwrite it.
// The score is cleared on each call, even if the answer was already set.
bool markNotApplicable(TQuestion& question) {
    bool changed = false;
    if (!isNotApplicable(question)) {
        // The weight the question had is kept, so that leaving not applicable can restore it.
        question.baseWeight = question.maxWeight;
        question.answer = kAnswerNotApplicable;
        changed = true;
    }
    if (question.compliant != 0) {
        question.compliant = 0;
        changed = true;
    }
    return changed;
}

// Weight 10 with 7 tenths gives 7. Weight 4 with 9 tenths gives 3.6, rounds to 4 and is cut to 3;
// weight 4 with 1 tenth gives 0.4, rounds to 0 and is raised to 1. applyAnswer lets no weight
// below 4 through.
int32_t partialScore(int32_t weight, int32_t tenths) {
    if (tenths == 0) tenths = 5;
    int32_t score = MulDiv(weight, tenths, 10);
    // A partial answer never earns the full weight nor nothing at all.
    if (score >= weight) score = weight - 1;
    if (score <= 0) score = 1;
    return score;
}

bool sumTemplateTotals(const TRiskType& group, TTemplate& item) {
    int32_t weight = 0;
    int32_t score = 0;
    for (int32_t i = 0; i < item.questionCount; ++i) {
        const TQuestion* question = templateQuestion(group, item, i);
        if (question == nullptr || isNotApplicable(*question)) continue;
        weight += question->maxWeight;
        score += question->compliant;
    }
    // Compared before the new totals are stored, otherwise the result would be false each time.
    const bool changed = weight != item.weightTotal || score != item.scoreTotal;
    item.weightTotal = weight;
    item.scoreTotal = score;
    return changed;
}

ActionSquaresLayout layoutActionSquares(int32_t width, int32_t height, int32_t count) {
    ActionSquaresLayout layout;
    int32_t n = 12;
    int32_t g = 3;
    // Tries ever smaller pitches until `count` squares fit: 11 to 8 with gap 3, 8 to 6 with gap 2,
    // 6 to 4 with gap 1, then 4 to 1 with no gap. For 100 x 20 pixels and 10 actions, size 8 with
    // gap 2 holds 9 x 1, and size 7 with gap 2 holds 11 x 2, so it stops there. Size 1 ends the
    // search even if the squares do not fit.
    for (;;) {
        if (n == 8 && g == 3) {
            g = 2;
        } else if (n == 6 && g == 2) {
            g = 1;
        } else if (n == 4 && g == 1) {
            g = 0;
        } else {
            --n;
        }
        const int32_t pitch = n + g;
        layout.size = n;
        layout.gap = g;
        layout.columns = (width - 1) / pitch;
        layout.rows = (height - 1) / pitch;
        if (static_cast<int64_t>(layout.columns) * layout.rows >= count || n <= 1) break;
    }
    return layout;
}

std::vector<ActionSquare> placeActionSquares(int32_t width, int32_t height,
                                             const TActionItemList& actions) {
    std::vector<ActionSquare> squares;
    const int32_t count =
        std::min<int32_t>(actions.count, static_cast<int32_t>(actions.items.size()));
    const ActionSquaresLayout layout = layoutActionSquares(width, height, count);
    const int32_t pitch = layout.size + layout.gap;
    int32_t x = 0;
    int32_t y = 2;
    for (int32_t i = 0; i < count; ++i) {
        const TActionItem* action = actions.items[static_cast<size_t>(i)].get();
        // An empty slot takes no room, so the squares after it close up.
        if (action == nullptr) continue;
        // Wraps on the square alone, as the gap after the last square of a row may run past the
        // edge.
        if (x + layout.size > width) {
            x = 0;
            y += pitch;
        }
        ActionSquare square;
        square.x = x;
        square.y = y;
        square.size = layout.size;
        square.completed = action->completed > 0;
        square.shaded = !square.completed && layout.gap == 0;
        squares.push_back(square);
        x += pitch;
    }
    return squares;
}

int32_t ShadeColor(int32_t panelColor) {
    // The mask drops the bit that the shift carries over from the neighbouring byte: 0x01FF shifts
    // to 0x00FF and is masked to 0x007F.
    return static_cast<int32_t>((static_cast<uint32_t>(panelColor) >> 1) & 0x7F7F7F7Fu);
}

bool attachReferenceFile(std::string_view list, std::string_view chosen,
                         std::string_view elementFolder, int32_t limit, std::string& result) {
    std::string text = platform::trimmed(list);
    std::string name(chosen);
    if (!elementFolder.empty() && name.size() >= elementFolder.size() &&
        ToUpper(name.substr(0, elementFolder.size())) == ToUpper(elementFolder)) {
        name.erase(0, elementFolder.size());
    }
    if (!text.empty()) name = "\r\n" + name;
    // The CR LF is already part of `name` and counts too: with a limit of 8192, a list of 8180 and
    // a name of 11 make 8193 and are refused.
    if (static_cast<int64_t>(text.size()) + static_cast<int64_t>(name.size()) > limit) return false;
    result = text + name;
    return true;
}

std::string referenceLimitMessage(int32_t limit) {
    return "Unable to add reference file;  field is limited to " + std::to_string(limit) +
           " characters.";
}

std::string lineAtCaret(std::string_view text, int32_t caret) {
    if (caret < 0) caret = 0;
    size_t at = std::min(static_cast<size_t>(caret), text.size());
    size_t start = 0;
    // At position 0 there is no previous character, and at - 1 would wrap round to a huge value.
    if (at > 0) {
        const size_t feed = text.rfind('\n', at - 1);
        if (feed != std::string_view::npos) start = feed + 1;
    }
    size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    if (end < start) end = start;
    return platform::trimmed(text.substr(start, end - start));
}

} // namespace korva
