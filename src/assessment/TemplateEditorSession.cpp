/*
 * Runs the template editor's rules over an ItemEditorCycle, which holds the current element,
 * category and item. The accessors look these up on each call and the methods return early when
 * one they need is missing, so no pointer is kept between items. Edits are written straight into
 * the template, then reported through the cycle's MarkChanged. The flag editedSinceLoad_ ties the
 * edit methods together: it decides whether a level of 'T' may be replaced by a computed one. The
 * free functions at the top only format texts and colours for the view.
 */
#include "assessment/TemplateEditorSession.h"

#include <cmath>
#include <cstdio>

#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/MilestoneDates.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "setup/UserRights.h"

namespace korva {

const char* const kTemplateEditorKeyboardHelp =
    "Page-up/Page-down: Previous/Next Template\rAlt-PgUp/Alt-PgDn : Previous/Next "
    "Category\r\rF3: Additional Info on why current Template is Important\r\rF4: "
    "Pull-down/Expanded options (editing fields)\rF5: Detailed Editing/Additional Options\r(F4/F5 "
    "may also be used for first & second option buttons after field)\r\rF9: Advance to Next "
    "Template, Reset to First Field";

QuestionRowText QuestionRow(const TTemplate& item, const TQuestion& question,
                            int32_t questionIndex) {
    QuestionRowText row;
    // Numbering restarts for each template: with firstQuestion 12 and firstQuestionNum 1, index 14
    // is shown as 3.
    const int32_t number = questionIndex - item.firstQuestion + firstQuestionNum;
    row.text = std::to_string(number) + ". " + QuestionText(item, question);
    // Inverting swaps only the word shown; the picture keeps following the stored answer, so a
    // stored Yes reads "No" beside the Yes mark.
    const bool inverted = (question.flags & kQuestionFlagInvertYesNo) != 0;
    switch (question.answer) {
    case kAnswerYes:
        row.answer = inverted ? " No" : "Yes";
        row.picture = AnswerMark::Yes;
        break;
    case kAnswerNo:
        row.answer = inverted ? "Yes" : "No";
        row.picture = AnswerMark::No;
        break;
    case kAnswerPartial:
        row.answer = "Pa." + std::to_string(question.partial);
        break;
    case kAnswerUnknown:
        row.answer = "Unk";
        break;
    case kAnswerNotApplicable:
        row.answer = "n/a";
        break;
    default:
        break;
    }
    row.weight = question.answer == kAnswerNotApplicable
                     ? "( - )"
                     : "(" + std::to_string(question.maxWeight) + ")";
    return row;
}

int32_t dimmedHighlight(int32_t color) {
    // The bits above the three colour bytes pass through unchanged; each colour byte is scaled by
    // 196/255, rounding down, so 255 becomes 196 and 128 becomes 98.
    int32_t out = color & ~0xFFFFFF;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t byte = (color >> shift) & 0xFF;
        out |= (byte * 196 / 255) << shift;
    }
    return out;
}

// A result of -1 means that no special colour applies. In a read-only list the current user's own
// rows get the editable colour, and a selected row of somebody else gets the dimmed highlight.
int32_t questionRowBackground(bool readOnlyList, bool performerIsCurrentUser, bool selected,
                              int32_t highlightColor) {
    if (!readOnlyList) return -1;
    if (selected) return performerIsCurrentUser ? -1 : dimmedHighlight(highlightColor);
    return performerIsCurrentUser ? kEditableFieldColor : -1;
}

std::string templateWeightLeftText(int32_t weight, int32_t total) {
    char buffer[80];
    // A total of 0 has its own text because the percentage would divide by it. Otherwise weight 1
    // of 8 gives 12.5%.
    if (total == 0) {
        std::snprintf(buffer, sizeof buffer, " out of  %d  ( 0.0%% )", total);
    } else {
        std::snprintf(buffer, sizeof buffer, " out of  %d  ( %.1f%% )", total,
                      weight * 100.0 / total);
    }
    return buffer;
}

// ---- The session ----

TemplateEditorSession::TemplateEditorSession(ItemEditorHost& host, const OpenElements& elements)
    : cycle_(host, elements) {}

TTemplate* TemplateEditorSession::item() const {
    return asTemplate(cycle_.currentItem());
}

bool TemplateEditorSession::start(TElement& element, int32_t categoryIndex, int32_t templateNo) {
    if (element.riskTypes[0].itemCount == 0) return false;
    return cycle_.Start(element, ItemEditorKind::ProcessRisks, categoryIndex, templateNo);
}

// Has to run for each newly loaded template; otherwise an edit of the previous one would let
// applyRatings replace a 'T' on this one.
void TemplateEditorSession::itemLoaded() {
    editedSinceLoad_ = false;
}

void TemplateEditorSession::edited() {
    // Control events fired while the cycle fills the fields are not user edits and must not mark
    // the item changed.
    if (cycle_.loading()) return;
    editedSinceLoad_ = true;
    cycle_.MarkChanged();
}

// Takes over the combo indexes and the weight, then brings the level into line. A negative weight
// leaves the stored one alone, and so does an index that converts to a negative impact. The result
// tells whether anything in the record differs, including the level.
bool TemplateEditorSession::applyRatings(const std::array<int32_t, 4>& impactIndexes,
                                         int32_t weight) {
    TTemplate* t = item();
    TElement* e = element();
    if (!t || !e) return false;
    bool recordChanged = false;
    if (weight >= 0 && weight != t->weight) {
        t->weight = weight;
        // The category's sum includes this weight, so it is renewed as soon as the weight changes.
        if (TCategory* c = category()) SumCategoryWeights(*group(), *c);
        recordChanged = true;
    }
    uint8_t* impacts[4] = {&t->perfImpact, &t->safeImpact, &t->costImpact, &t->schdImpact};
    for (size_t i = 0; i < 4; ++i) {
        const int32_t stored = impactFromComboIndex(impactIndexes[i]);
        if (stored < 0 || *impacts[i] == stored) continue;
        *impacts[i] = static_cast<uint8_t>(stored);
        recordChanged = true;
    }
    // A 'T' set on the template stays until the user changes something of it.
    const bool keepTbd = t->level == kLevelTbd && !editedSinceLoad_ && !recordChanged;
    // recordChanged already covers this call's weight and impacts, so the first real rating change
    // replaces the 'T' at once.
    if (!keepTbd) {
        const char level = ComputeTemplateLevel(*e, *t, false, kImpactActive);
        if (level != t->level) {
            t->level = level;
            recordChanged = true;
        }
    }
    // During loading the new values are stored and true is returned, but the item does not count
    // as edited.
    if (recordChanged && !cycle_.loading()) {
        editedSinceLoad_ = true;
        cycle_.MarkChanged();
    }
    return recordChanged;
}

int32_t TemplateEditorSession::beginActivityMinimum() const {
    const TElement* e = element();
    if (!e || e->milestoneCount <= 0 || e->milestones.empty()) return 0;
    return e->milestones.front().date;
}

// Besides giving the text, this raises a stored date before the first milestone to that
// milestone's date, without marking the item changed. pickerDay stays 0 when there is no template
// or no milestone date.
std::string TemplateEditorSession::beginActivityText(int32_t& pickerDay) const {
    pickerDay = 0;
    TTemplate* t = item();
    const int32_t first = beginActivityMinimum();
    if (!t || first <= 0) return kNoBeginActivityText;
    if (t->begActivityDate < first) t->begActivityDate = first;
    pickerDay = t->begActivityDate;
    return JulianToText(t->begActivityDate);
}

bool TemplateEditorSession::setBeginActivityDate(int32_t day) {
    TTemplate* t = item();
    TElement* e = element();
    if (!t || !e || day <= 0) return false;
    if (day == t->begActivityDate) return false;
    t->begActivityDate = day;
    // The date must be stored before this call and the level computed after it, since both work on
    // the template as it stands. The level is computed even from a 'T', because choosing a date is
    // an edit.
    ActivityDateToMilestone(*e, *t);
    t->level = ComputeTemplateLevel(*e, *t, false, kImpactActive);
    edited();
    return true;
}

std::vector<int32_t> TemplateEditorSession::questionList() const {
    std::vector<int32_t> list;
    const TTemplate* t = item();
    const TRiskType* g = group();
    if (!t || !g || t->firstQuestion <= 0) return list;
    for (int32_t k = 0; k < t->questionCount; ++k) {
        // Question indexes are 1-based within the group: firstQuestion 4 with 3 questions covers
        // 4, 5 and 6. The loop ends at the first index the group does not have.
        const int32_t index = t->firstQuestion + k;
        const TQuestion* q = question(index);
        if (!q) break;
        // The filter bit is looked up by the question's own number, not by its index.
        if (TestBit(g->questionFilterBits[fmPrimary], q->number)) list.push_back(index);
    }
    return list;
}

TQuestion* TemplateEditorSession::question(int32_t questionIndex) const {
    const TRiskType* g = group();
    if (!g || questionIndex < 1 || questionIndex > g->questionCount) return nullptr;
    // The list itself counts from 0, hence the - 1 after the range check.
    return g->questions.Get(questionIndex - 1);
}

// Starts from the template's own mark, then passes the portion mark of each notes line and each
// listed question through the same rank. The notes come from the caller, so text not yet stored
// can be ranked. Questions outside the primary filter do not count, and an unclassified element
// gives 0.
int32_t TemplateEditorSession::classificationRank(std::string_view notes) const {
    const TElement* e = element();
    const TTemplate* t = item();
    if (!e || !t || (e->flags & kElementFlagClassified) == 0) return 0;
    int32_t rank = FindSecMarkIndex(*e, t->classified);
    for (const std::string& line : splitTextLines(notes))
        RankPortionMark(GetPortionMark(line), gPortionMarks, rank);
    for (const int32_t index : questionList())
        if (const TQuestion* q = question(index))
            RankPortionMark(GetPortionMark(QuestionText(*t, *q)), gPortionMarks, rank);
    return rank;
}

std::string TemplateEditorSession::bannerText(int32_t rank) {
    // Rank 0 means no mark, so entry 0 of the levels is not used; a rank past the end also falls
    // back to the unclassified text.
    if (rank > 0 && rank < static_cast<int32_t>(gClassificationLevels.size()))
        return gClassificationLevels[static_cast<size_t>(rank)];
    return kUnclassifiedLevel;
}

bool TemplateEditorSession::isAdmin() const {
    const TElement* e = element();
    return e && CurrentUserIsAdmin(*e);
}

bool TemplateEditorSession::mayRate() const {
    const TElement* e = element();
    const TTemplate* t = item();
    if (!e || !t) return false;
    // Being any one of the three assigned persons is enough; an administrator needs no assignment.
    return CurrentUserIsOneOf(*e, t->initialize, t->monitor, t->approve) || CurrentUserIsAdmin(*e);
}

bool TemplateEditorSession::restricted() const {
    const TElement* e = element();
    return e && (e->fileType == kFileTypeExtract || IsServerElement(*e));
}

bool TemplateEditorSession::inFilter() const {
    const TTemplate* t = item();
    const TRiskType* g = group();
    return t && g && TestBit(g->filterBits[fmPrimary], t->position);
}

ItemEditorRights TemplateEditorSession::rights() const {
    ItemEditorRightsInput in;
    in.kind = ItemEditorKind::ProcessRisks;
    in.restricted = restricted();
    in.serverElement = element() && IsServerElement(*element());
    in.mayRate = mayRate();
    // Templates have no separate manager right here: whoever may rate counts as manager.
    in.manager = in.mayRate;
    in.isAdmin = isAdmin();
    in.inFilter = inFilter();
    return computeItemEditorRights(in);
}

int32_t TemplateEditorSession::compliancePercent() const {
    const TTemplate* t = item();
    // Without any weight the result is 0 rather than a division by zero. Halves round away from
    // zero: 5 of 8 is 62.5 and gives 63.
    if (!t || t->weightTotal == 0) return 0;
    return static_cast<int32_t>(std::lround(t->scoreTotal * 100.0 / t->weightTotal));
}

} // namespace korva
