#pragma once
// The rules of the Edit Process Risks window apart from its widgets: the impact combos, the
// ratings and level of a template (a 'T' level stays until something changes), its weight and
// the category's total, the begin-activity date, the question list with its answer and weight
// columns and the colours of its rows, the classification scan, and who may change what.
//
// The session owns the navigation and save cycle; the window is its ItemEditorHost.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/ItemEditorCycle.h"
#include "assessment/ItemEditorRules.h"
#include "model/Element.h"

namespace korva {

inline constexpr const char* kTemplateEditorHelpTopic = "Editing Process Risks";
inline constexpr const char* kNoQuestionsText = "(none)";
inline constexpr const char* kNoBeginActivityText = "--/--/----";
extern const char* const kTemplateEditorKeyboardHelp;

// ---- Question list ----

// One row of the question list.
enum class AnswerMark { None, Yes, No };
struct QuestionRowText {
    std::string text;   // number + ". " + the question as read today
    std::string answer; // "Yes", " No", "Pa.5", "Unk", "n/a"
    AnswerMark picture = AnswerMark::None;
    std::string weight; // "(10)", "( - )" for not applicable
};
QuestionRowText QuestionRow(const TTemplate& item, const TQuestion& question,
                            int32_t questionIndex);
// Texts the two right-hand columns are measured from.
inline constexpr const char* kAnswerColumnSample = " Yes (xx) ";
inline constexpr const char* kWeightColumnSample = " (100) ";

// The background of a row, as a stored colour; -1 for the list's own colour (or the highlight
// of a selected row). `readOnlyList`: a restricted element whose ratings are disabled.
int32_t questionRowBackground(bool readOnlyList, bool performerIsCurrentUser, bool selected,
                              int32_t highlightColor);
// Each colour byte scaled by 196/255.
int32_t dimmedHighlight(int32_t color);

// " out of  %d  ( %.1f%% )" (" out of  %d  ( 0.0%% )" for a total of 0): the total label after
// leaving a changed weight.
std::string templateWeightLeftText(int32_t weight, int32_t total);

// ---- The session ----

class TemplateEditorSession {
public:
    TemplateEditorSession(ItemEditorHost& host, const OpenElements& elements);

    ItemEditorCycle& cycle() { return cycle_; }
    const ItemEditorCycle& cycle() const { return cycle_; }
    TElement* element() const { return cycle_.element(); }
    TTemplate* item() const;
    TCategory* category() const { return cycle_.currentCategory(); }
    TRiskType* group() const { return cycle_.group(); }

    // Starts on the template with that category index and number; false at once when the
    // element has no process risks (or the template is not there).
    bool start(TElement& element, int32_t categoryIndex, int32_t templateNo);

    // A template was loaded: nothing is changed since.
    void itemLoaded();
    // An edit of the user: marks the item changed (ignored while loading).
    void edited();
    bool editedSinceLoad() const { return editedSinceLoad_; }

    // Stores the weight (the category's total again) and each impact with an entry (-1 none),
    // recomputes the level ('T' kept while nothing changed since the load). True when the
    // record changed; outside loading that marks the item changed.
    bool applyRatings(const std::array<int32_t, 4>& impactIndexes, int32_t weight);

    // The picker's lowest date: the element's first milestone (0 none).
    int32_t beginActivityMinimum() const;
    // The begin-activity label, raising a date before the first milestone to it; `pickerDay`
    // the picker's date (0 without milestones).
    std::string beginActivityText(int32_t& pickerDay) const;
    // A picker change: a date > 0 becomes the begin-activity date, the milestone and fraction
    // and the level follow. True when it was taken.
    bool setBeginActivityDate(int32_t day);

    // The element-wide question indexes of the template's questions that pass the question
    // filter.
    std::vector<int32_t> questionList() const;
    TQuestion* question(int32_t questionIndex) const;

    // The highest marking rank of the template's marking, every line of `notes` and the
    // listed questions (0 none; always 0 for an unclassified element), and its banner text.
    int32_t classificationRank(std::string_view notes) const;
    static std::string bannerText(int32_t rank);

    // May-rate (a manager or an administrator) and is-admin of the current user.
    bool mayRate() const;
    bool isAdmin() const;
    bool restricted() const;
    bool inFilter() const;
    ItemEditorRights rights() const;

    // The level and rank the status panel shows.
    int32_t compliancePercent() const;

private:
    ItemEditorCycle cycle_;
    bool editedSinceLoad_ = false;
};

} // namespace korva
