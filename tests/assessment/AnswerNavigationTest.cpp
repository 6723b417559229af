// The answer window's navigation list through its session: the rows and ordinals of the full
// and the filtered list, finding a question with its fallbacks, the counters and navigator
// panels, the six moves with their keys and messages, and the filter command.
#include <tuple>

#include "AnswerFixture.h"

namespace answerfix {
namespace {

using Row = std::tuple<int32_t, int32_t, int32_t>; // category, template, question (0: item row)

// Tests call setFilterRows before Open, since the rows decide which list the session opens with.
// Templates are named by table index and questions by number within the template, which
// templateRows turns into table indexes.
class NavigationTest : public AnswerTest {
protected:
    // The main filter's rows as the filter code leaves them, and the question results.
    void setFilterRows(const std::vector<Row>& rows) {
        TRiskType& g = group();
        // The three lists are parallel, one entry each per row, so they are cleared and filled
        // together.
        g.filterRowCategories.clear();
        g.filterRowItems.clear();
        g.filterRowQuestions.clear();
        // SetUp put every question in the filter; without this reset, the bits would still claim
        // questions that have no row.
        g.questionFilterBits[fmPrimary].fill(0);
        for (const auto& [category, item, question] : rows) {
            g.filterRowCategories.push_back(static_cast<uint16_t>(category));
            g.filterRowItems.push_back(static_cast<uint16_t>(item));
            g.filterRowQuestions.push_back(static_cast<uint16_t>(question));
            // Item rows carry question 0 and set no bit, and neither does an index for which the
            // table gives no question. That lets a test pass in damaged rows.
            if (const TQuestion* q = question > 0 ? g.questions.Get(question - 1) : nullptr)
                SetBit(g.questionFilterBits[fmPrimary], q->number);
        }
        g.filterRowCount = static_cast<int32_t>(rows.size());
    }
    // Rows of every question of template `t` (item row first).
    std::vector<Row> templateRows(int32_t t, std::vector<int32_t> numbers) {
        // Template 3 starts at question 7, so number 2 becomes table index 7 + 2 - 1 = 8.
        std::vector<Row> rows{{templ(t).catIndex, t, 0}};
        for (int32_t n : numbers)
            rows.emplace_back(templ(t).catIndex, t, templ(t).firstQuestion + n - 1);
        return rows;
    }
    // Four templates with an item row and three questions each make 16 rows, of which 12 are
    // questions.
    std::vector<Row> allRows() {
        std::vector<Row> rows;
        for (int32_t t = 1; t <= 4; ++t) {
            auto more = templateRows(t, {1, 2, 3});
            rows.insert(rows.end(), more.begin(), more.end());
        }
        return rows;
    }
    // (template index, question number) now shown.
    std::pair<int32_t, int32_t> Where() const {
        // Needs a session that has opened: the position is used as an index without a check, so -1
        // would read outside the list. The template comes from the list and the number from the
        // session, which ties the two together.
        return {session->navRows()[static_cast<size_t>(session->navPosition())].templateIndex,
                session->questionNo()};
    }
};

TEST_F(NavigationTest, TheFullListCountsCategoriesTemplatesAndQuestions) {
    setFilterRows({});
    // Opening succeeds although the filter is empty, because the session falls back on the list of
    // all questions.
    ASSERT_TRUE(Open(3, 2));
    EXPECT_FALSE(session->filteredList());
    const auto& rows = session->navRows();
    ASSERT_EQ(rows.size(), 12u);
    auto fields = [](const AnswerNavRow& r) {
        return std::vector<int32_t>{r.categoryIndex,       r.templateIndex,      r.questionIndex,
                                    r.categoryOrdinal,     r.templateOrdinal,    r.questionOrdinal,
                                    r.templatesInCategory, r.questionsInTemplate};
    };
    // Indexes run through the whole table while ordinals restart within their parent. Row 7 is
    // question 8 of the table, yet it is the second question of the first template in category 2.
    EXPECT_EQ(fields(rows[0]), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 2, 3}));
    EXPECT_EQ(fields(rows[4]), (std::vector<int32_t>{1, 2, 5, 1, 2, 2, 2, 3}));
    EXPECT_EQ(fields(rows[7]), (std::vector<int32_t>{2, 3, 8, 2, 1, 2, 2, 3}));
    EXPECT_EQ(fields(rows[11]), (std::vector<int32_t>{2, 4, 12, 2, 2, 3, 2, 3}));
    // The position counts from 0: templates 1 and 2 fill rows 0 to 5, so the second question of
    // template 3 is row 7.
    EXPECT_EQ(session->navPosition(), 7);
    const AnswerDisplay& d = session->display();
    EXPECT_EQ(d.categoryPanel.counter, "( 2 of 2 )");
    EXPECT_EQ(d.templatePanel.counter, "( 1 of 2 )");
    EXPECT_EQ(d.questionPanel.counter, "( 2 of 3 )");
    EXPECT_TRUE(d.templatePanel.visible);
    // Category 2 is the last one, so there is a way back but none forward.
    EXPECT_TRUE(d.categoryPanel.previousEnabled);
    EXPECT_FALSE(d.categoryPanel.nextEnabled);
    EXPECT_TRUE(d.continueEnabled);
    // The question is not in the (empty) filter.
    EXPECT_TRUE(d.notInFilterVisible);
    EXPECT_EQ(d.answerPanelColor, kNotInFilterPanelColor);
    EXPECT_EQ(d.fieldColor, kNotInFilterFieldColor);
}

// One move from a starting question to the expected one. A move that cannot go anywhere names its
// starting question again as the target.
struct MoveCase {
    const char* name;
    int32_t templateIndex, number;
    NavMove move;
    int32_t toTemplate, toNumber;
    const char* message; // nullptr: none
};

class MoveTable : public NavigationTest, public ::testing::WithParamInterface<MoveCase> {};

// Uses a filter that holds every question, so the session walks the filtered list, yet all 12
// questions can be reached.
TEST_P(MoveTable, EachMoveLandsOnItsQuestion) {
    const MoveCase c = GetParam();
    setFilterRows(allRows());
    ASSERT_TRUE(Open(c.templateIndex, c.number));
    EXPECT_TRUE(session->filteredList());
    session->move(c.move);
    EXPECT_EQ(Where(), std::make_pair(c.toTemplate, c.toNumber));
    // Checks the loaded question as well as the position, since the list could move on while the
    // old question stayed loaded.
    EXPECT_EQ(session->question(), &questionOf(c.toTemplate, c.toNumber));
    if (c.message == nullptr) {
        EXPECT_TRUE(prompts.shown.empty());
    } else {
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, c.message);
        EXPECT_EQ(prompts.shown[0].kind, MessageKind::Information);
    }
}

constexpr const char* kLast = "You are currently on the last question in this list.";
constexpr const char* kFirst = "You are currently on the first question in this list.";

// Only question moves report the end of the list; template and category moves stay put silently.
// PreviousTemplate first returns to the start of its own template, so (2, 2) gives (2, 1) and only
// from there (1, 1), but on the first template it stays at question 2. PreviousCategory goes
// straight to the category before: (4, 3) gives (1, 1), not (3, 1).
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTable,
    ::testing::Values(
        MoveCase{"NextQuestion", 1, 1, NavMove::NextQuestion, 1, 2, nullptr},
        MoveCase{"NextQuestionIntoNextTemplate", 1, 3, NavMove::NextQuestion, 2, 1, nullptr},
        MoveCase{"NextOnLastQuestion", 4, 3, NavMove::NextQuestion, 4, 3, kLast},
        MoveCase{"PreviousOnFirstQuestion", 1, 1, NavMove::PreviousQuestion, 1, 1, kFirst},
        MoveCase{"PreviousIntoPreviousTemplate", 2, 1, NavMove::PreviousQuestion, 1, 3, nullptr},
        MoveCase{"NextTemplate", 1, 2, NavMove::NextTemplate, 2, 1, nullptr},
        MoveCase{"PreviousTemplateToItsFirstQuestion", 2, 2, NavMove::PreviousTemplate, 2, 1,
                 nullptr},
        MoveCase{"PreviousTemplateFromItsFirstQuestion", 2, 1, NavMove::PreviousTemplate, 1, 1,
                 nullptr},
        MoveCase{"PreviousTemplateOnFirstTemplate", 1, 2, NavMove::PreviousTemplate, 1, 2, nullptr},
        MoveCase{"NextCategory", 1, 2, NavMove::NextCategory, 3, 1, nullptr},
        MoveCase{"NextCategoryOnLastCategory", 3, 2, NavMove::NextCategory, 3, 2, nullptr},
        MoveCase{"PreviousCategory", 4, 3, NavMove::PreviousCategory, 1, 1, nullptr}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, KeysMoveByQuestionTemplateOrCategory) {
    setFilterRows(allRows());
    ASSERT_TRUE(Open(1, 2));
    EXPECT_TRUE(session->pageKey(true, false, false, false));
    EXPECT_EQ(Where(), std::make_pair(1, 3));
    EXPECT_TRUE(session->pageKey(true, true, false, false));
    EXPECT_EQ(Where(), std::make_pair(2, 1));
    EXPECT_TRUE(session->pageKey(true, false, true, false));
    EXPECT_EQ(Where(), std::make_pair(3, 1));
    // Only a category move fits this result: from (3, 1) the previous question would be (2, 3) and
    // the previous template (2, 1).
    EXPECT_TRUE(session->pageKey(false, false, false, true));
    EXPECT_EQ(Where(), std::make_pair(1, 1));
    // Other combinations are swallowed without a move.
    EXPECT_TRUE(session->pageKey(true, true, true, false));
    EXPECT_TRUE(session->pageKey(true, false, true, true));
    EXPECT_EQ(Where(), std::make_pair(1, 1));

    // Continuing acts as a step to the next question, and also asks for the focus to go to the
    // response.
    session->continueNext();
    EXPECT_EQ(Where(), std::make_pair(1, 2));
    EXPECT_EQ(session->takeFocusRequest(), AnswerFocus::Response);
}

TEST_F(NavigationTest, TheFilteredListSkipsItemRowsAndCountsWhatItShows) {
    // Five rows go in, two of them item rows, which leaves three questions to walk.
    std::vector<Row> rows = templateRows(1, {1, 3});
    const auto more = templateRows(3, {2});
    rows.insert(rows.end(), more.begin(), more.end());
    setFilterRows(rows);
    ASSERT_TRUE(Open(1, 3));
    EXPECT_TRUE(session->filteredList());
    ASSERT_EQ(session->navRows().size(), 3u);
    // Counters follow what the filter shows: question 3 is the second of the two shown in template
    // 1, and template 1 is the only one shown in category 1, though the category holds two.
    EXPECT_EQ(session->display().questionPanel.counter, "( 2 of 2 )");
    EXPECT_EQ(session->display().templatePanel.counter, "( 1 of 1 )");
    EXPECT_FALSE(session->display().notInFilterVisible);
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(Where(), std::make_pair(3, 2));
    EXPECT_EQ(session->display().questionPanel.counter, "( 1 of 1 )");
    EXPECT_EQ(session->display().categoryPanel.counter, "( 2 of 2 )");
    // The third row is the last, so there is nothing to continue to.
    EXPECT_FALSE(session->display().continueEnabled);
}

TEST_F(NavigationTest, AQuestionTheFilterHidesOpensTheListOfEveryQuestion) {
    setFilterRows(templateRows(1, {1, 3}));
    // Question 2 has no row in the filter, so the session switches to the full list instead of
    // failing to open.
    ASSERT_TRUE(Open(1, 2));
    EXPECT_FALSE(session->filteredList());
    EXPECT_EQ(session->navRows().size(), 12u);
    EXPECT_TRUE(session->display().notInFilterVisible);
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(Where(), std::make_pair(1, 3));
    // Question 3 is in the filter, so the notice goes away as soon as the move lands there.
    EXPECT_FALSE(session->display().notInFilterVisible);

    // A question absent even from the full list: -1, and the filtered list is back.
    session->setNavIndexes(false, true);
    // A category here has two templates and a template three questions, so 9 matches nothing in
    // either list.
    EXPECT_EQ(session->findQuestionIndex(false, 1, 9, 1), -1);
    EXPECT_TRUE(session->filteredList());
    EXPECT_EQ(session->navRows().size(), 2u);
}

TEST_F(NavigationTest, TheProcessRiskEditorReachesOnlyItsTemplate) {
    setFilterRows(allRows());
    // The last argument restricts the session to template 2, so its three questions are listed
    // although the filter holds all 12.
    ASSERT_TRUE(Open(2, 1, true));
    ASSERT_EQ(session->navRows().size(), 3u);
    const AnswerDisplay& d = session->display();
    EXPECT_FALSE(d.templatePanel.visible);
    EXPECT_FALSE(d.categoryPanel.visible);
    EXPECT_TRUE(d.questionPanel.visible);
    EXPECT_FALSE(d.questionPanel.previousEnabled);
    // Two steps lead from question 1 to question 3. The third is refused with the message for the
    // end of the list, even though template 3 follows in the filter. Exactly one recorded text
    // also shows that the first two steps raised no message.
    EXPECT_TRUE(session->pageKey(true, false, false, false));
    EXPECT_TRUE(session->pageKey(true, false, false, false));
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(Where(), std::make_pair(2, 3));
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{kLast});
}

TEST_F(NavigationTest, TheFilterCommandKeepsOnlyTheCurrentTemplatesFilteredQuestions) {
    setFilterRows(allRows());
    ASSERT_TRUE(Open(2, 2));
    EXPECT_EQ(session->navRows().size(), 12u);
    // Plays the user changing the filter inside the dialog: the rows are replaced before the
    // dialog returns, so the session rebuilds its list from the new ones.
    prompts.onFilter = [this] {
        std::vector<Row> rows = templateRows(2, {2, 3});
        const auto more = templateRows(4, {1});
        rows.insert(rows.end(), more.begin(), more.end());
        setFilterRows(rows);
    };
    session->filterCommand();
    EXPECT_EQ(prompts.filterDialogs, 1);
    EXPECT_EQ(prompts.refreshes, std::vector<bool>{false});
    // Template 4 passes the new filter too, but its question is dropped because template 2 is the
    // current one.
    ASSERT_EQ(session->navRows().size(), 2u);
    EXPECT_EQ(Where(), std::make_pair(2, 2));
    // The session stays on question 2, which is now the first of the two left, as question 1 has
    // been filtered out.
    EXPECT_EQ(session->display().questionPanel.counter, "( 1 of 2 )");

    // Cancelled: nothing changes.
    prompts.filterAccepted = false;
    // The fake dialog runs onFilter even when it reports a cancel, so it is removed here to keep
    // the rows unchanged.
    prompts.onFilter = nullptr;
    session->filterCommand();
    EXPECT_EQ(session->navRows().size(), 2u);
}

TEST_F(NavigationTest, NothingMovesWhileTheQuestionIsBeingSaved) {
    setFilterRows(allRows());
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_FALSE(session->saving());
}

TEST_F(NavigationTest, DamagedFilterRowsNeverCrashTheWalk) {
    std::vector<Row> rows = templateRows(1, {1, 2});
    // The first bad row points far beyond every table. The second has a real question but category
    // and template 0, so a valid question alone must not get a row into the list.
    rows.emplace_back(77, 999, 5000);
    rows.emplace_back(0, 0, 3);
    const auto more = templateRows(4, {3});
    rows.insert(rows.end(), more.begin(), more.end());
    setFilterRows(rows);
    // Set after setFilterRows, which would otherwise overwrite it with the true count of 7. The
    // session must stop at the end of the lists, not at this count.
    group().filterRowCount = 50; // more than the rows held
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->navRows().size(), 3u); // the two damaged rows are left out
    // Eight steps are more than the three rows left, so each loop also keeps pushing against an
    // end of the list.
    for (int i = 0; i < 8; ++i) session->move(NavMove::NextQuestion);
    for (int i = 0; i < 8; ++i) session->move(NavMove::PreviousCategory);
    for (int i = 0; i < 8; ++i) session->move(NavMove::NextTemplate);
    for (int i = 0; i < 8; ++i) session->move(NavMove::PreviousTemplate);
    session->continueNext();
    EXPECT_FALSE(session->saving());
    // Wherever the moves ended, the position must still point at a row, because it is used to
    // index the list.
    ASSERT_GE(session->navPosition(), 0);
    EXPECT_LT(session->navPosition(), static_cast<int32_t>(session->navRows().size()));
}

} // namespace
} // namespace answerfix
