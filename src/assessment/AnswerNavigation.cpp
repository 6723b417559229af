// The answer window's navigation list: building it from the main filter's rows or from every
// question, finding a question in it, the counters and navigator panels, the six moves and
// the filter command.
#include "assessment/AnswerSession.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

constexpr const char* kLastQuestionMessage = "You are currently on the last question in this list.";
constexpr const char* kFirstQuestionMessage =
    "You are currently on the first question in this list.";

std::string Counter(int32_t ordinal, int32_t count) {
    return "( " + std::to_string(ordinal) + " of " + std::to_string(count) + " )";
}

// Appends rows while counting the ordinals; the counts per template and category follow in
// a backward pass once every row is in.
class NavBuilder {
public:
    NavBuilder(const TRiskType& group, std::vector<AnswerNavRow>& rows)
        : group_(group), rows_(rows) {}

    // Takes 1-based indexes; a question index of 0 stands for no question. Each row is compared
    // only with the one before it, so rows must arrive grouped by category and then by template: a
    // group that came back later would be counted again as a new one.
    void add(int32_t categoryIndex, int32_t templateIndex, int32_t questionIndex) {
        const TTemplate* item = asTemplate(group_.items.Get(templateIndex - 1));
        const TQuestion* question =
            questionIndex > 0 ? group_.questions.Get(questionIndex - 1) : nullptr;
        const int32_t templateNo = item != nullptr ? item->idnum : 0;
        const int32_t questionNo = question != nullptr ? question->position : 0;
        if (categoryIndex != lastCategory_) {
            ++categoryOrdinal_;
            templateOrdinal_ = 0;
            // Template numbers can repeat from one category to the next. Without this reset,
            // template 1 of a new category directly after template 1 of the old one would not be
            // seen as a change, and its ordinal would stay 0. The question number below is reset
            // for the same reason.
            lastTemplateNo_ = -1;
            lastCategory_ = categoryIndex;
        }
        if (templateNo != lastTemplateNo_) {
            ++templateOrdinal_;
            questionOrdinal_ = 0;
            lastQuestionNo_ = -1;
            lastTemplateNo_ = templateNo;
        }
        if (questionNo != lastQuestionNo_) {
            ++questionOrdinal_;
            lastQuestionNo_ = questionNo;
        }
        AnswerNavRow row;
        row.categoryIndex = static_cast<uint16_t>(categoryIndex);
        row.templateIndex = static_cast<uint16_t>(templateIndex);
        row.questionIndex = static_cast<uint16_t>(questionIndex);
        row.categoryOrdinal = static_cast<uint16_t>(categoryOrdinal_);
        row.templateOrdinal = static_cast<uint16_t>(templateOrdinal_);
        row.questionOrdinal = static_cast<uint16_t>(questionOrdinal_);
        rows_.push_back(row);
    }

    // Call once, after the last add(). Going backwards, the first row met of each group holds the
    // group's highest ordinal, which is its total. With question ordinals 1, 2 in one template and
    // 1 in the next, the last row sets a total of 1, then the second row sets 2, which the first
    // row takes over.
    void finish() {
        uint16_t templates = 0;
        uint16_t questions = 0;
        for (size_t i = rows_.size(); i-- > 0;) {
            AnswerNavRow& row = rows_[i];
            const bool lastOfCategory =
                i + 1 == rows_.size() || rows_[i + 1].categoryOrdinal != row.categoryOrdinal;
            // A change of category must end the template too, because template ordinals start
            // again at 1 and two neighbouring rows of different categories can both have 1.
            const bool lastOfTemplate =
                lastOfCategory || rows_[i + 1].templateOrdinal != row.templateOrdinal;
            if (lastOfCategory) templates = row.templateOrdinal;
            if (lastOfTemplate) questions = row.questionOrdinal;
            row.templatesInCategory = templates;
            row.questionsInTemplate = questions;
        }
    }

private:
    const TRiskType& group_;
    std::vector<AnswerNavRow>& rows_;
    // -1 differs from the 0 that add() uses for a missing template or question, so even such a row
    // starts a new group.
    int32_t lastCategory_ = -1;
    int32_t lastTemplateNo_ = -1;
    int32_t lastQuestionNo_ = -1;
    int32_t categoryOrdinal_ = 0;
    int32_t templateOrdinal_ = 0;
    int32_t questionOrdinal_ = 0;
};

} // namespace

// Rebuilds the list from nothing but leaves navPos_ alone, so a position taken from the old list
// is stale afterwards and the caller has to set a new one. `restrictToTemplate` has an effect only
// together with `filtered`; the unfiltered list covers every category.
void AnswerSession::setNavIndexes(bool restrictToTemplate, bool filtered) {
    navRows_.clear();
    filtered_ = filtered;
    if (element_ == nullptr) return;
    const TRiskType& g = group();
    NavBuilder builder(g, navRows_);
    if (filtered) {
        // The 1-based index of the current template among the group's items: a category whose
        // first item is 5 and template number 3 give 5 + 3 - 1 = 7. Stays 0 when the category is
        // not found.
        int32_t current = 0;
        if (const TCategory* category = g.categories.Get(categoryIndex_ - 1))
            current = category->firstItem + templateNo_ - 1;
        // The smallest of the stored row count and the three column sizes, so no column is read
        // past its end. A negative row count is raised to 0 before the cast, which would otherwise
        // turn it into a huge number.
        const size_t count = std::min({static_cast<size_t>(std::max(g.filterRowCount, 0)),
                                       g.filterRowCategories.size(), g.filterRowItems.size(),
                                       g.filterRowQuestions.size()});
        for (size_t i = 0; i < count; ++i) {
            const int32_t questionIndex = g.filterRowQuestions[i];
            // Filter rows without a question have no place in this list.
            if (questionIndex == 0) continue;
            if (restrictToTemplate && g.filterRowItems[i] != current) continue;
            // Rows naming records the element does not have are left out.
            if (g.categories.Get(g.filterRowCategories[i] - 1) == nullptr ||
                asTemplate(g.items.Get(g.filterRowItems[i] - 1)) == nullptr ||
                g.questions.Get(questionIndex - 1) == nullptr)
                continue;
            builder.add(g.filterRowCategories[i], g.filterRowItems[i], questionIndex);
        }
    } else {
        for (int32_t c = 0; c < g.categoryCount; ++c) {
            const TCategory* category = g.categories.Get(c);
            if (category == nullptr) continue;
            for (int32_t k = 0; k < category->itemCount; ++k) {
                // firstItem and firstQuestion are 1-based, hence the - 1 for Get() here and the c
                // + 1 for the category below.
                const int32_t templateIndex = category->firstItem + k;
                const TTemplate* item = asTemplate(g.items.Get(templateIndex - 1));
                if (item == nullptr) continue;
                for (int32_t j = 0; j < item->questionCount; ++j) {
                    if (templateQuestion(g, *item, j) == nullptr) continue;
                    builder.add(c + 1, templateIndex, item->firstQuestion + j);
                }
            }
        }
    }
    builder.finish();
    if (navRows_.empty()) {
        // An empty list gets zeros so that no bounds of an earlier list remain.
        firstTemplate_ = lastTemplate_ = firstCategory_ = lastCategory_ = 0;
    } else {
        firstTemplate_ = navRows_.front().templateIndex;
        lastTemplate_ = navRows_.back().templateIndex;
        firstCategory_ = navRows_.front().categoryIndex;
        lastCategory_ = navRows_.back().categoryIndex;
    }
}

// Returns a 0-based row of navRows_ or -1, matching by category, template number and question
// number, not by stored index. It may replace the list: a question missing from the filtered rows
// but found among all questions leaves the unfiltered list in place, so older row positions and
// references into navRows_ must not be used after the call.
int32_t AnswerSession::findQuestionIndex(bool restrictToTemplate, int32_t categoryIndex,
                                         int32_t questionNo, int32_t templateNo) {
    if (element_ == nullptr) return -1;
    auto search = [&]() -> int32_t {
        const TRiskType& g = group();
        for (size_t i = 0; i < navRows_.size(); ++i) {
            const AnswerNavRow& row = navRows_[i];
            const TTemplate* item = asTemplate(g.items.Get(row.templateIndex - 1));
            if (item == nullptr || item->catIndex != categoryIndex || item->idnum != templateNo)
                continue;
            const TQuestion* question =
                row.questionIndex > 0 ? g.questions.Get(row.questionIndex - 1) : nullptr;
            const int32_t number = question != nullptr ? question->position : 0;
            if (number == questionNo) return static_cast<int32_t>(i);
        }
        return -1;
    };
    int32_t found = search();
    if (found >= 0 || !filtered_) return found;
    // Not among the filtered rows: walk every question instead.
    setNavIndexes(restrictToTemplate, false);
    found = search();
    // Not found at all: the filtered list is put back, so a failed search leaves the caller with
    // the kind of list it had.
    if (found < 0) setNavIndexes(restrictToTemplate, true);
    return found;
}

void AnswerSession::showNavigator() {
    AnswerDisplay& d = display_;
    const int32_t count = static_cast<int32_t>(navRows_.size());
    // No valid position, as with an empty list: the panels return to their defaults and Continue
    // is disabled.
    if (navPos_ < 0 || navPos_ >= count) {
        d.categoryPanel = d.templatePanel = d.questionPanel = AnswerNavPanelState{};
        d.continueEnabled = false;
        return;
    }
    const AnswerNavRow& row = navRows_[static_cast<size_t>(navPos_)];
    // Category ordinals only grow along the list, so the last row's ordinal is the number of
    // categories.
    d.categoryPanel.counter = Counter(row.categoryOrdinal, navRows_.back().categoryOrdinal);
    d.templatePanel.counter = Counter(row.templateOrdinal, row.templatesInCategory);
    d.questionPanel.counter = Counter(row.questionOrdinal, row.questionsInTemplate);

    d.questionPanel.previousEnabled = navPos_ > 0;
    d.questionPanel.nextEnabled = navPos_ < count - 1;
    d.questionPanel.visible = true;
    // Compares group indexes, not row positions: in a list running from template 3 to template 7,
    // standing on 3 disables Previous and enables Next. The template and category panels show only
    // when one of their buttons can be used, while the question panel shows for every valid
    // position.
    d.templatePanel.previousEnabled = templateIndex_ > firstTemplate_;
    d.templatePanel.nextEnabled = templateIndex_ < lastTemplate_;
    d.templatePanel.visible = d.templatePanel.previousEnabled || d.templatePanel.nextEnabled;
    d.categoryPanel.previousEnabled = categoryIndex_ > firstCategory_;
    d.categoryPanel.nextEnabled = categoryIndex_ < lastCategory_;
    d.categoryPanel.visible = d.categoryPanel.previousEnabled || d.categoryPanel.nextEnabled;
    d.continueEnabled = d.questionPanel.nextEnabled;
}

// ---------------------------------------------------------------------------------------------
// Moves

bool AnswerSession::leaveQuestion(bool checks) {
    // False means the move has to stop: either the checks failed or the save did. Callers test
    // this before they touch the position.
    if (checks && !validateQuestion()) return false;
    return saveQuestion();
}

void AnswerSession::loadRow(int32_t position, bool withTemplate) {
    // Set before loading, because the load functions are given no position of their own.
    navPos_ = position;
    if (withTemplate)
        loadTemplate();
    else
        loadQuestion();
}

void AnswerSession::nextQuestion() {
    // The enabled flags come from the last showNavigator() call, so the moves rely on it having
    // run for the present row.
    if (!display_.questionPanel.nextEnabled) {
        prompts_.message(MessageKind::Information, kLastQuestionMessage, buttons::OK);
        return;
    }
    if (editable_ && !leaveQuestion(true)) return;
    const int32_t count = static_cast<int32_t>(navRows_.size());
    if (navPos_ >= count - 1) return;
    // The next row is in the same template, so loading the question is enough; otherwise the
    // template is loaded with it.
    if (navRows_[static_cast<size_t>(navPos_) + 1].templateIndex == templateIndex_) {
        loadRow(navPos_ + 1, false);
        return;
    }
    int32_t position = navPos_;
    while (position < count - 1 &&
           navRows_[static_cast<size_t>(position)].templateIndex == templateIndex_)
        ++position;
    loadRow(position, true);
}

void AnswerSession::previousQuestion() {
    if (!display_.questionPanel.previousEnabled) {
        prompts_.message(MessageKind::Information, kFirstQuestionMessage, buttons::OK);
        return;
    }
    if (!leaveQuestion(true)) return;
    const int32_t position = std::max(navPos_ - 1, 0);
    // The template is loaded again only when the row above belongs to another one.
    loadRow(position, navRows_[static_cast<size_t>(position)].templateIndex != templateIndex_);
}

void AnswerSession::nextTemplate() {
    if (!display_.templatePanel.nextEnabled || !leaveQuestion(true)) return;
    if (templateIndex_ == lastTemplate_) return;
    const int32_t count = static_cast<int32_t>(navRows_.size());
    int32_t position = navPos_;
    // Skips the remaining rows of this template: with template indexes 4, 4, 5, 5 and position 0
    // it stops at row 2. If it reaches the last row without a change, the test below ends the move
    // without loading anything.
    while (position < count - 1 &&
           navRows_[static_cast<size_t>(position)].templateIndex == templateIndex_)
        ++position;
    if (navRows_[static_cast<size_t>(position)].templateIndex == templateIndex_) return;
    loadRow(position, true);
}

void AnswerSession::previousTemplate() {
    if (!display_.templatePanel.previousEnabled || !leaveQuestion(true)) return;
    auto templateAt = [this](int32_t position) {
        return navRows_[static_cast<size_t>(position)].templateIndex;
    };
    // Goes back in two stages. With template indexes 4, 4, 5, 5, a move from row 3 goes to row 2,
    // the start of the same template. From row 2 the walk reaches row 1, the last row of template
    // 4, and then goes on to row 0, that template's first question.
    int32_t position = navPos_;
    if (position > 0 && templateAt(position - 1) == templateIndex_) {
        // Back to the first question of this template.
        while (position > 0 && templateAt(position - 1) == templateIndex_) --position;
        loadRow(position, false);
        return;
    }
    while (position > 0 && templateAt(position) == templateIndex_) --position;
    if (templateAt(position) == templateIndex_) return;
    const int32_t previous = templateAt(position);
    while (position > 0 && templateAt(position - 1) == previous) --position;
    loadRow(position, true);
}

void AnswerSession::nextCategory() {
    if (!display_.categoryPanel.nextEnabled || !leaveQuestion(true)) return;
    if (categoryIndex_ == lastCategory_) return;
    const int32_t count = static_cast<int32_t>(navRows_.size());
    int32_t position = navPos_;
    // The same forward scan by category; the target is the first row of the next category,
    // whatever template it belongs to.
    while (position < count - 1 &&
           navRows_[static_cast<size_t>(position)].categoryIndex == categoryIndex_)
        ++position;
    if (navRows_[static_cast<size_t>(position)].categoryIndex == categoryIndex_) return;
    loadRow(position, true);
}

void AnswerSession::previousCategory() {
    if (!display_.categoryPanel.previousEnabled || !leaveQuestion(true)) return;
    auto categoryAt = [this](int32_t position) {
        return navRows_[static_cast<size_t>(position)].categoryIndex;
    };
    // Unlike previousTemplate(), this does not stop at the start of the current group. With
    // category indexes 1, 1, 2, 2, a move from row 3 or row 2 reaches row 1 and then goes back to
    // row 0.
    int32_t position = navPos_;
    while (position > 0 && categoryAt(position) == categoryIndex_) --position;
    if (categoryAt(position) == categoryIndex_) return;
    const int32_t previous = categoryAt(position);
    while (position > 0 && categoryAt(position - 1) == previous) --position;
    loadRow(position, true);
}

bool AnswerSession::move(NavMove move) {
    // Refused during a save, so a move cannot start a second one through leaveQuestion().
    if (saving_ || element_ == nullptr || navPos_ < 0) return false;
    const int32_t before = navPos_;
    const TQuestion* questionBefore = question_;
    switch (move) {
    case NavMove::NextQuestion:
        nextQuestion();
        break;
    case NavMove::PreviousQuestion:
        previousQuestion();
        break;
    case NavMove::NextTemplate:
        nextTemplate();
        break;
    case NavMove::PreviousTemplate:
        previousTemplate();
        break;
    case NavMove::NextCategory:
        nextCategory();
        break;
    case NavMove::PreviousCategory:
        previousCategory();
        break;
    }
    touch();
    // The question is compared as well as the position, so ending on the same row number with a
    // different question still counts as a move.
    return navPos_ != before || question_ != questionBefore;
}

// True on every path, so the key counts as handled even when nothing moves. No modifier moves by
// question, exactly one of Shift and Ctrl by template, and Alt alone by category; other
// combinations do nothing.
bool AnswerSession::pageKey(bool pageDown, bool shift, bool ctrl, bool alt) {
    // The weight field has to accept its input before the question may be left.
    if (controls_.weightFocused && !weightExit()) return true;
    if (!shift && !ctrl && !alt) {
        move(pageDown ? NavMove::NextQuestion : NavMove::PreviousQuestion);
    } else if ((shift != ctrl) && !alt) {
        move(pageDown ? NavMove::NextTemplate : NavMove::PreviousTemplate);
    } else if (alt && !shift && !ctrl) {
        move(pageDown ? NavMove::NextCategory : NavMove::PreviousCategory);
    }
    return true;
}

void AnswerSession::continueNext() {
    // Tested before the enabled flag, so the last-question message cannot appear during a save.
    if (saving_) return;
    if (!display_.continueEnabled) {
        prompts_.message(MessageKind::Information, kLastQuestionMessage, buttons::OK);
        return;
    }
    move(NavMove::NextQuestion);
    if (display_.responseEnabled) requestFocus(AnswerFocus::Response);
}

void AnswerSession::filterCommand() {
    if (element_ == nullptr || saving_) return;
    if (!prompts_.showFilterDialog()) return;
    prompts_.refreshDisplay(false);
    // Starts with the filtered rows of the current template only; findQuestionIndex() switches to
    // the list of all questions when the current one is not among them.
    setNavIndexes(true, true);
    int32_t position = findQuestionIndex(true, categoryIndex_, questionNo_, templateNo_);
    if (position < 0) {
        // With no filtered rows for this template, every question is listed. If that list is empty
        // too, there is nothing to show and the position stays as it was.
        if (navRows_.empty()) setNavIndexes(false, false);
        if (navRows_.empty()) return;
        position = 0;
    }
    navPos_ = position;
    const AnswerNavRow& row = navRows_[static_cast<size_t>(position)];
    if (row.questionIndex != questionIndex_ || row.templateIndex != templateIndex_) {
        // The current question has gone from every list: show the list's first one.
        loadTemplate();
        return;
    }
    // Same question as before, so its indexes and display are refreshed in place without loading
    // the template again.
    categoryIndex_ = row.categoryIndex;
    templateIndex_ = row.templateIndex;
    questionIndex_ = row.questionIndex;
    setEditRights();
    showQuestion();
    applyAnswer();
    touch();
}

void AnswerSession::disconnectCommand() {
    // Without a connection there is no logout and no message.
    if (!prompts_.serverConnected()) return;
    prompts_.logout();
    prompts_.message(MessageKind::Information, "Disconnected.", buttons::OK);
}

} // namespace korva
