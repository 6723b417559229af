// The rows, texts, icons, open requests and identifier search of the browse list.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "assessment/BrowseList.h"
#include "fixtures/FilterFixtures.h"
#include "model/KSecClass.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::openList;

// Three templates (3, 2 and no questions), four product risks in two categories, two problems.
class BrowseListTest : public testing_filters::FilterTest {
protected:
    // Items are numbered through their whole group and questions through all templates, both from
    // 1. "Substation delay" is therefore item 4 of group 1 although it is the first in its
    // category, and the two questions of "Reviews" are numbers 4 and 5. The expected rows below
    // depend on this order of calls.
    void SetUp() override {
        FilterTest::SetUp();
        b.addCategory(0, "Design");
        TTemplate& t1 = b.addTemplate(1, "Requirements", 'H');
        b.addQuestion(t1, "Are requirements written down?");
        b.addQuestion(t1, "Are they reviewed?");
        b.addQuestion(t1, "Are they traced?");
        TTemplate& t2 = b.addTemplate(1, "Reviews", 'L');
        b.addQuestion(t2, "Are reviews held?");
        b.addQuestion(t2, "Are findings closed?");
        b.addTemplate(1, "Tooling", 'T');
        b.addCategory(1, "Track");
        b.addCategory(1, "Power");
        b.addRisk(1, 1, "Rail wear", 'M');
        b.addRisk(1, 1, "Switch failure", 'X');
        b.addRisk(1, 1, "Drainage", 'N');
        b.addRisk(1, 2, "Substation delay", 'L');
        b.addCategory(2, "Site");
        b.addRisk(2, 1, "Flooded cutting", 'H');
        b.addRisk(2, 1, "Late permits", 'Q');
    }

    // The main filter's results by hand: process-risk filter rows (template, question) and the
    // passing items of every group (1-based positions).
    void Show(const std::vector<std::pair<int, int>>& processRows,
              const std::vector<std::vector<int>>& passing) {
        for (int g = 0; g < kGroupCount; ++g) {
            TRiskType& group = b.Group(g);
            // Bits left by an earlier Show in the same test would let old items pass, so they are
            // cleared before the new ones are set. The bit to set is the item's own position
            // field, not its place in the list.
            group.filterBits[fmPrimary].fill(0);
            for (int item : passing[static_cast<size_t>(g)])
                SetBit(group.filterBits[fmPrimary], group.items.Get(item - 1)->position);
        }
        TRiskType& process = b.Group(0);
        // The three row vectors run in parallel and filterRowCount has to equal their common
        // length. The category is 1 throughout because all templates of SetUp stand in category 1.
        process.filterRowItems.clear();
        process.filterRowQuestions.clear();
        process.filterRowCategories.clear();
        for (auto [item, question] : processRows) {
            process.filterRowCategories.push_back(1);
            process.filterRowItems.push_back(static_cast<uint16_t>(item));
            process.filterRowQuestions.push_back(static_cast<uint16_t>(question));
        }
        process.filterRowCount = static_cast<int32_t>(processRows.size());
    }

    // The list keeps the scanned rows, so a test can go on to ask it for counters, single rows and
    // searches after comparing the returned copy.
    std::vector<BrowseRow> Scan() {
        list.scan(b.element());
        return list.rows();
    }

    ElementBuilder b;
    BrowseList list;
};

TEST_F(BrowseListTest, RowsFollowTheFilterRowsAndAddPassingTemplatesWithoutRows) {
    // Template 1 passes but has no row of its own; template 2 has one; template 3 passes after
    // the last row and is not added.
    Show({{2, 0}, {2, 4}, {2, 5}}, {{1, 2, 3}, {}, {}});
    // A row is group, item, question, with question 0 for the item itself. Template 1 is inserted
    // before the first row of template 2; the counter then gives two templates and the two
    // question rows 4 and 5.
    EXPECT_EQ(Scan(), (std::vector<BrowseRow>{{0, 1, 0}, {0, 2, 0}, {0, 2, 4}, {0, 2, 5}}));
    EXPECT_EQ(list.templateCounterText(), "Templates: 2 Questions: 2");
}

TEST_F(BrowseListTest, FilterHidingEveryQuestionShowsTemplatesOnlyAndCountsNoQuestions) {
    Show({{1, 0}, {2, 0}, {3, 0}}, {{1, 2, 3}, {}, {}});
    EXPECT_EQ(Scan(), (std::vector<BrowseRow>{{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}));
    EXPECT_EQ(list.templateCounterText(), "Templates: 3 Questions: 0");
    EXPECT_EQ(list.prodRiskCounterText(), "Product Risks: 0");
    EXPECT_EQ(list.problemCounterText(), "Problems: 0");
}

TEST_F(BrowseListTest, SeparatorsStandOnlyBetweenGroupsThatHaveRows) {
    // No process risks: no separator before the product risks, one before the problems.
    Show({}, {{}, {2, 4}, {1}});
    EXPECT_EQ(Scan(), (std::vector<BrowseRow>{{1, 2, 0}, {1, 4, 0}, {-1, 0, 0}, {2, 1, 0}}));
    EXPECT_EQ(list.prodRiskCounterText(), "Product Risks: 2");
    EXPECT_EQ(list.problemCounterText(), "Problems: 1");

    // Process risks and problems, no product risks: one separator.
    Show({{1, 1}}, {{1}, {}, {2}});
    EXPECT_EQ(Scan(), (std::vector<BrowseRow>{{0, 1, 1}, {-1, 0, 0}, {2, 2, 0}}));

    Show({}, {{}, {}, {}});
    EXPECT_TRUE(Scan().empty());
    // Asking an empty list for a row gives a separator instead of reading past the end.
    EXPECT_EQ(list.row(0).kind, kBrowseSeparator);
}

TEST_F(BrowseListTest, TheRealMainFilterGivesEveryItemAndQuestion) {
    // Here the filter rows come from the real filter code rather than from Show, so the element
    // must first be put into the open list.
    b.Open();
    ApplyFilterToElements(openList(), testing_filters::resetFilter(), fmPrimary, -1);
    list.scan(testing_filters::openElement(0));
    // Three templates with five questions, a separator, four product risks, a separator and two
    // problems: 16 rows.
    EXPECT_EQ(list.count(), 3 + 5 + 1 + 4 + 1 + 2);
    EXPECT_EQ(list.templateCounterText(), "Templates: 3 Questions: 5");
    EXPECT_EQ(list.row(1), (BrowseRow{0, 1, 1}));
    // The process risks fill rows 0 to 7 and the separator is row 8, so the first product risk is
    // row 9.
    EXPECT_EQ(list.row(9), (BrowseRow{1, 1, 0}));
}

TEST_F(BrowseListTest, RowTextsGiveIdentifiersNumbersAndWording) {
    Show({{1, 0}, {1, 2}, {2, 5}}, {{1, 2}, {1, 4}, {}});
    Scan();
    const TElement& e = b.element();
    EXPECT_EQ(browseRowText(e, list.row(0)), "A-1.1 Requirements");
    // The question's number inside its template, then two blanks.
    EXPECT_EQ(browseRowText(e, list.row(1)), "A-1.1.2  Are they reviewed?");
    // Question 5 of the group is the second one of template 2, whose questions start at 4, hence
    // the final 2.
    EXPECT_EQ(browseRowText(e, list.row(2)), "A-1.2.2  Are findings closed?");
    // Row 3 is the separator between process and product risks.
    EXPECT_EQ(browseRowText(e, list.row(3)), "");
    EXPECT_EQ(browseRowText(e, list.row(5)), "B-2.1 Substation delay");
    // Rows outside the element's tables have no text.
    EXPECT_EQ(browseRowText(e, {1, 99, 0}), "");
    EXPECT_EQ(browseRowText(e, {0, 1, 99}), "");
}

TEST_F(BrowseListTest, ClassifiedElementPutsTheQuestionsPortionMarkInFront) {
    // Both forms get the same wording, so the result does not depend on which one the row text
    // takes.
    b.Group(0).questions.Get(0)->currentForm = "(S) Are requirements written down?";
    b.Group(0).questions.Get(0)->futureForm = "(S) Are requirements written down?";
    b.element().flags |= kElementFlagClassified;
    EXPECT_EQ(browseRowText(b.element(), {0, 1, 1}), "(S) A-1.1.1  Are requirements written down?");
    // Without the flag the mark is plain wording and stays where it was typed, behind the number.
    b.element().flags &= static_cast<uint16_t>(~kElementFlagClassified);
    EXPECT_EQ(browseRowText(b.element(), {0, 1, 1}), "A-1.1.1  (S) Are requirements written down?");
}

TEST_F(BrowseListTest, IconsFollowLevelLettersInPairs) {
    const TElement& e = b.element();
    // The listed number is the icon for false. Passing true gives the next higher one, so the
    // numbers go up in twos, while a separator stays at -1 either way.
    const struct {
        BrowseRow row;
        int32_t icon;
    } cases[] = {
        {{0, 2, 0}, 0},   // L
        {{1, 1, 0}, 2},   // M
        {{2, 1, 0}, 4},   // H
        {{1, 2, 0}, 4},   // X shares H's icon
        {{0, 3, 0}, 6},   // T
        {{1, 3, 0}, 8},   // N
        {{2, 2, 0}, 10},  // any other letter
        {{0, 1, 2}, 10},  // a question
        {{-1, 0, 0}, -1}, // a separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row.kind << "/" << c.row.itemIndex);
        EXPECT_EQ(browseRowIcon(e, c.row, false), c.icon);
        EXPECT_EQ(browseRowIcon(e, c.row, true), c.icon < 0 ? -1 : c.icon + 1);
    }
}

TEST_F(BrowseListTest, OpeningARowNamesTheEditorAndTheItem) {
    const TElement& e = b.element();
    // The request carries numbers as the editors count them: question 5 of the group becomes
    // question 2 of its template.
    BrowseOpenRequest q = browseOpenRequestFor(e, {0, 2, 5});
    EXPECT_EQ(q.kind, BrowseOpenRequest::AnswerQuestion);
    EXPECT_EQ(q.categoryIndex, 1);
    EXPECT_EQ(q.itemNumber, 2);
    EXPECT_EQ(q.questionNumber, 2);
    EXPECT_EQ(browseOpenRequestFor(e, {0, 3, 0}).kind, BrowseOpenRequest::EditTemplate);
    EXPECT_EQ(browseOpenRequestFor(e, {0, 3, 0}).itemNumber, 3);
    // Item 4 of the group turns into category 2, number 1 within that category.
    BrowseOpenRequest r = browseOpenRequestFor(e, {1, 4, 0});
    EXPECT_EQ(r.kind, BrowseOpenRequest::EditProdRisk);
    EXPECT_EQ(r.group, 1);
    EXPECT_EQ(r.categoryIndex, 2);
    EXPECT_EQ(r.itemNumber, 1);
    EXPECT_EQ(browseOpenRequestFor(e, {2, 2, 0}).group, 2);
    EXPECT_EQ(browseOpenRequestFor(e, {-1, 0, 0}).kind, BrowseOpenRequest::None);
    // Group 2 has only two problems, so item 9 opens nothing.
    EXPECT_EQ(browseOpenRequestFor(e, {2, 9, 0}).kind, BrowseOpenRequest::None);
}

TEST_F(BrowseListTest, FindGivesTheFirstRowWithAllThreeValues) {
    Show({{1, 0}, {1, 1}, {2, 0}}, {{1, 2}, {1}, {}});
    Scan();
    EXPECT_EQ(list.find({0, 1, 1}), 1);
    // Three process rows and a separator come before it, which makes it row 4.
    EXPECT_EQ(list.find({1, 1, 0}), 4);
    EXPECT_EQ(list.find({0, 1, 2}), -1);
}

TEST(IdentifierSearchTest, KeysBuildTheSearchText) {
    using Step = IdentifierSearch::Step;
    // Keys are fed one at a time and last is the answer to the final key only. "b" alone already
    // gives "B-", so a Backspace after it finds two characters and empties the text, while "B-1"
    // has three and becomes "B-".
    const struct {
        const char* keys;
        const char* text;
        Step last;
    } cases[] = {
        {"b1", "B-1", Step::Search},
        {"C12.3", "C-12.3", Step::Search},
        {"12", "12", Step::Search},
        {"b1-", "B-1", Step::Search}, // "-" leaves the text
        {"b1a", "A-", Step::Search},  // a group letter starts again
        {"b1\b", "B-", Step::Search}, // three characters lose the last one
        {"b\b", "", Step::Search},    // shorter ones are emptied
        {"1\b", "", Step::Search},
        {"b1x", "B-1", Step::NotFound},    // no part of an identifier
        {"b1\t", "B-1", Step::Ignored},    // control characters
        {"b1\xA4", "B-1", Step::NotFound}, // outside ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        IdentifierSearch search;
        Step last = Step::Ignored;
        for (const char* k = c.keys; *k; ++k) last = search.typed(*k);
        EXPECT_EQ(search.text(), c.text);
        EXPECT_EQ(last, c.last);
    }
}

TEST(IdentifierSearchTest, KeysThatTypeNoCharacterEndTheSearch) {
    const struct {
        int32_t key;
        bool modifier;
        bool ends;
    } cases[] = {
        {kSearchKeyOther, false, true}, // arrows, Escape, ...
        {' ', false, true},
        {'1', false, false},
        {'B', false, false},
        {'B', true, true},
        {'-', true, false},
        {'.', false, false},
        {kSearchKeyBackspace, true, false},
    };
    for (const auto& c : cases) {
        IdentifierSearch search;
        // Gives the search the text "B-", so an empty text afterwards shows that keyDown ended the
        // search.
        search.typed('b');
        EXPECT_EQ(search.keyDown(c.key, c.modifier), c.ends) << c.key;
        EXPECT_EQ(search.text().empty(), c.ends) << c.key;
    }
}

TEST_F(BrowseListTest, SearchFindsTheFirstRowWhoseIdentifierBegins) {
    // Gives rows 0 to 2 for process risks, a separator, rows 4 to 6 for product risks, another
    // separator and the problem in row 8.
    Show({{1, 0}, {1, 1}, {2, 0}}, {{1, 2}, {1, 2, 4}, {1}});
    Scan();
    const TElement& e = b.element();
    EXPECT_EQ(findRowByIdentifier(e, list, "B-1"), 4);
    EXPECT_EQ(findRowByIdentifier(e, list, "B-2"), 6);
    // Row 0 reads "A-1.1", which is shorter than the search text and so does not begin with it.
    EXPECT_EQ(findRowByIdentifier(e, list, "A-1.1.1"), 1);
    EXPECT_EQ(findRowByIdentifier(e, list, "C-"), 8);
    EXPECT_EQ(findRowByIdentifier(e, list, "9"), -1);
    // An empty text is the beginning of every identifier, so the first row is found.
    EXPECT_EQ(findRowByIdentifier(e, list, ""), 0);
}

TEST(SearchLabelTest, TheSearchTextLosesCharactersUntilTheLabelFits) {
    // Each character counts as 10 wide. "Not found: " takes 110, so a limit of 140 leaves room for
    // three characters of the search text. With a limit of 20 even the prefix is too wide; it is
    // still kept whole once the search text is used up.
    const TextWidthFunction width = [](std::string_view t) {
        return static_cast<int32_t>(t.size()) * 10;
    };
    EXPECT_EQ(searchLabelText(true, "B-1", width, 200), "Find: B-1");
    EXPECT_EQ(searchLabelText(false, "B-1.2.3", width, 140), "Not found: B-1");
    EXPECT_EQ(searchLabelText(false, "9", width, 20), "Not found: ");
}

TEST(TopRowTest, ARowOutsideTheViewBecomesTheTopOrBottomRow) {
    EXPECT_EQ(topRowShowing(3, 10, 5), 3);   // above: the top row
    // With five visible rows, row 20 is the last one when the view starts at 20 - 5 + 1 = 16.
    EXPECT_EQ(topRowShowing(20, 10, 5), 16); // below: the bottom row
    EXPECT_EQ(topRowShowing(12, 10, 5), 10); // visible: stays
    // No row to show leaves the view where it is.
    EXPECT_EQ(topRowShowing(-1, 10, 5), 10);
}

} // namespace
} // namespace korva
