// The browse list window on the offscreen platform: opening rows, the identifier search, the
// filter, the current-item hook; and a look at it over the demo element.
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "assessment/qt/BrowseQuestionsForm.h"
#include "controls/qt/NewVlb.h"
#include "fixtures/FilterFixtures.h"
#include "model/DemoProgramme.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/qt/LevelSymbolsQt.h"
#include "platform/qt/QtText.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::openList;

// sendEvent delivers the press synchronously, so the window's handlers have finished when this
// returns and the test can check the result at once. The event lives on the stack because
// sendEvent takes no ownership of it.
void Key(QWidget* target, int key, const QString& text = {},
         Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

// Qt's key codes for Latin letters, digits and the dot equal the upper-case character code, so 'b'
// is sent as Qt::Key_B while the event text stays "b", as from a keyboard without Shift.
void Type(QWidget* target, const char* keys) {
    for (const char* k = keys; *k; ++k) {
        const QChar c = QChar::fromLatin1(*k);
        Key(target, c.toUpper().unicode(), QString(c));
    }
}

// Two templates with questions, three product risks, one problem; every item and question
// passes the main filter.
class BrowseFormTest : public testing_filters::FilterTest {
protected:
    // The order of the additions fixes the row numbers used in the tests: 0 first template, 1-2
    // its questions, 3 second template, 4 its question, 5 separator, 6 B-1.1, 7 B-2.1, 8 B-2.2, 9
    // separator, 10 the problem. Adding an item here shifts the rows below it and the expected
    // counters.
    void SetUp() override {
        FilterTest::SetUp();
        b.addCategory(0, "Design");
        TTemplate& t1 = b.addTemplate(1, "Requirements", 'H');
        b.addQuestion(t1, "Are requirements written down?");
        b.addQuestion(t1, "Are they reviewed?");
        TTemplate& t2 = b.addTemplate(1, "Reviews", 'L');
        b.addQuestion(t2, "Are reviews held?");
        b.addCategory(1, "Track");
        b.addCategory(1, "Power");
        b.addRisk(1, 1, "Rail wear", 'M');
        b.addRisk(1, 2, "Substation delay", 'L');
        b.addRisk(1, 2, "Cable theft", 'H');
        b.addCategory(2, "Site");
        b.addRisk(2, 1, "Flooded cutting", 'H');
        b.Open();
        ApplyFilterToElements(openList(), testing_filters::resetFilter(), fmPrimary, -1);
        // The openers stand in for the real editor windows and only record their arguments. A test
        // that replaces one does so before it constructs the form.
        openers.answerQuestions = [this](TElement& e, int32_t c, int32_t t, int32_t q, bool r) {
            EXPECT_EQ(&e, &element());
            answered.emplace_back(c, t, q, r);
            return true;
        };
        // The template and product risk editors share one log, where the group number g tells them
        // apart. The fourth value is a constant filler that gives the log the same tuple type as
        // answered.
        openers.editTemplate = [this](TElement&, int32_t g, int32_t c, int32_t n) {
            edited.emplace_back(g, c, n, false);
            return false;
        };
        openers.editProdRisk = [this](TElement&, int32_t g, int32_t c, int32_t n) {
            edited.emplace_back(g, c, n, false);
            return false;
        };
    }

    TElement& element() { return testing_filters::openElement(0); }

    ElementBuilder b;
    BrowseOpeners openers;
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> answered;
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> edited;
};

TEST_F(BrowseFormTest, ShowsTheRowsAndCountersAndSelectsTheFirstRow) {
    TfrmBrowseQues form(element(), openers);
    // 2 templates, 3 questions, a separator, 3 product risks, a separator, 1 problem.
    EXPECT_EQ(form.rowList()->NumItems(), 11);
    EXPECT_EQ(form.rowList()->RowHeight(), 23);
    EXPECT_EQ(form.selectedRow(), 0);
    EXPECT_EQ(form.templateCounter()->text(), QStringLiteral("Templates: 2 Questions: 3"));
    EXPECT_EQ(form.prodRiskCounter()->text(), QStringLiteral("Product Risks: 3"));
    EXPECT_EQ(form.problemCounter()->text(), QStringLiteral("Problems: 1"));
    EXPECT_EQ(form.closeButton()->text(), QStringLiteral("&Close"));
    // isHidden is true here only if the shape itself was hidden. Checking isVisible would prove
    // nothing, since the form was never shown.
    EXPECT_TRUE(form.searchShape()->isHidden());
}

TEST_F(BrowseFormTest, EnterOpensTheSelectedRowInItsEditor) {
    TfrmBrowseQues form(element(), openers);
    form.selectRow(2);
    Key(form.rowList(), Qt::Key_Return);
    ASSERT_EQ(answered.size(), 1u);
    // Row 2 is the second question of the first template: category 1, template 1, question 2.
    EXPECT_EQ(answered[0], std::make_tuple(1, 1, 2, false));

    form.selectRow(3); // template
    // The keypad's Enter has its own key code, different from Return, so both need a check.
    Key(form.rowList(), Qt::Key_Enter, {}, Qt::KeypadModifier);
    form.selectRow(8); // B-2.2
    form.openSelected();
    form.selectRow(5); // the separator: nothing
    form.openSelected();
    // Row 3 gives group 0, category 1, number 2, and row 8 gives group 1, category 2, number 2. A
    // third entry would mean that the separator had opened something.
    EXPECT_EQ(edited, (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>>{{0, 1, 2, false},
                                                                                {1, 2, 2, false}}));
    EXPECT_EQ(answered.size(), 1u);
}

TEST_F(BrowseFormTest, WithoutTheAnswerWindowAQuestionOpensNothing) {
    // An opener may be empty. Return on a question must then do nothing, and must not fall back to
    // the template editor either.
    openers.answerQuestions = nullptr;
    TfrmBrowseQues form(element(), openers);
    form.selectRow(1);
    Key(form.rowList(), Qt::Key_Return);
    EXPECT_TRUE(answered.empty());
    EXPECT_TRUE(edited.empty());
}

TEST_F(BrowseFormTest, TypingAnIdentifierSelectsItsRowAndAnArrowEndsTheSearch) {
    TfrmBrowseQues form(element(), openers);
    // The form has to be shown because isVisible below is true only when all of a widget's parents
    // are visible too.
    form.show();
    // The search puts the letter in upper case and inserts the dash itself. "B-2" is only the
    // start of an identifier, and the first row matching it is B-2.1 in row 7.
    Type(form.rowList(), "b2");
    EXPECT_EQ(form.search().text(), "B-2");
    EXPECT_EQ(form.selectedRow(), 7);
    EXPECT_EQ(form.searchLabel()->text(), QStringLiteral("Find: B-2"));
    EXPECT_TRUE(form.searchShape()->isVisible());
    EXPECT_TRUE(form.hintLabel()->isHidden());
    EXPECT_TRUE(form.searchShape()->styleSheet().contains(QStringLiteral("#00ff00")));

    // A miss keeps the typed text and leaves the selection on the last hit. Backspace can
    // therefore take "B-2.9" back to "B-2." one character at a time.
    Type(form.rowList(), ".9");
    EXPECT_EQ(form.searchLabel()->text(), QStringLiteral("Not found: B-2.9"));
    EXPECT_TRUE(form.searchShape()->styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_EQ(form.selectedRow(), 7);

    Key(form.rowList(), Qt::Key_Backspace);
    EXPECT_EQ(form.search().text(), "B-2.");
    Key(form.rowList(), Qt::Key_Down);
    EXPECT_EQ(form.search().text(), "");
    EXPECT_TRUE(form.searchShape()->isHidden());
    EXPECT_TRUE(form.hintLabel()->isVisible());
    EXPECT_EQ(form.selectedRow(), 8); // the arrow still moves
}

TEST_F(BrowseFormTest, CtrlFReselectsTheRememberedRowAfterTheFilterChanged) {
    int changes = 0;
    openers.filterChanged = [&changes] { ++changes; };
    // Returning true stands for an accepted dialog. The lambda changes the element directly, as an
    // accepted filter would.
    openers.filterDialog = [this] {
        // The new filter hides the first template and its questions.
        TRiskType& process = element().riskTypes[0];
        ClearBit(process.filterBits[fmPrimary], process.items.Get(0)->position);
        process.filterRowCount = 2;
        // The two lists are read in parallel, one pair per row: (2, 0) is template 2 itself and
        // (2, 3) its question. Question numbers run on through the group, so the only question of
        // the second template is number 3.
        process.filterRowItems = {2, 2};
        process.filterRowQuestions = {0, 3};
        return true;
    };
    TfrmBrowseQues form(element(), openers);
    form.selectRow(7); // B-2.1
    Key(form.rowList(), Qt::Key_F, {}, Qt::ControlModifier);
    EXPECT_EQ(changes, 1);
    // Three of the 11 rows are gone, which moves B-2.1 from row 7 to row 4. The selection has to
    // follow the item, not the row number.
    EXPECT_EQ(form.rowList()->NumItems(), 8);
    EXPECT_EQ(form.selectedRow(), 4);
    EXPECT_EQ(form.list().row(4), (BrowseRow{1, 2, 0}));
    EXPECT_EQ(form.templateCounter()->text(), QStringLiteral("Templates: 1 Questions: 1"));

    // Ctrl+F works while the Close button has the focus too.
    Key(form.closeButton(), Qt::Key_F, {}, Qt::ControlModifier);
    // The second run sets the same filter again, yet the change is reported: what counts is that
    // the dialog was accepted, not that the rows differ.
    EXPECT_EQ(changes, 2);
}

TEST_F(BrowseFormTest, ACancelledFilterChangesNothingAndAVanishedRowSelectsTheFirst) {
    bool ok = false;
    // Captured by reference, so the dialog's answer can be switched while the form is already
    // open.
    openers.filterDialog = [&ok] { return ok; };
    TfrmBrowseQues form(element(), openers);
    form.selectRow(2);
    form.editFilter();
    EXPECT_EQ(form.selectedRow(), 2);

    ok = true;
    element().riskTypes[0].filterRowCount = 0; // every process risk is gone
    form.editFilter();
    EXPECT_EQ(form.selectedRow(), 0);
    // With the process group empty the list starts directly with B-1.1; no separator is left at
    // the top.
    EXPECT_EQ(form.list().row(0), (BrowseRow{1, 1, 0}));
}

TEST_F(BrowseFormTest, TheCurrentItemHookMovesTheSelectionAndIsGivenBack) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> calls;
    // The recorder must be in place before the form is built, because the form puts its own hook
    // in front and passes calls on to this one.
    UpdateIndexHook = [&calls](int32_t g, int32_t i, int32_t q) { calls.emplace_back(g, i, q); };
    {
        TfrmBrowseQues form(element(), openers);
        // Item 2 with question 3 is the second template's question, in row 4.
        UpdateIndexHook(0, 2, 3); // the answer form moved to
        EXPECT_EQ(form.selectedRow(), 4);
        UpdateIndexHook(1, 9, 0); // not listed: no selection
        EXPECT_EQ(form.selectedRow(), -1);
        EXPECT_EQ(calls.size(), 2u); // the main window follows too
    }
    // The form has been destroyed at the end of the block, so this call must reach the recorder
    // alone.
    UpdateIndexHook(2, 1, 0);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back(), std::make_tuple(2, 1, 0));
}

TEST(LevelIconTest, TwelveIconsInPairsOfNormalAndSelectedBackground) {
    for (int32_t i = 0; i < kLevelIconCount; ++i) {
        const QImage& icon = levelIconImage(i);
        // The assertion ends the test on a wrong size, before any pixel is read from a missing
        // image.
        ASSERT_EQ(icon.size(), QSize(21, 21)) << i;
        EXPECT_EQ(icon.pixelColor(0, 0) == QColor(Qt::white), i % 2 == 0) << i;
    }
    // The high symbol is filled with the high level's colour.
    EXPECT_EQ(levelIconImage(4).pixelColor(10, 10),
              platform::colorFromStored(static_cast<uint32_t>(hiColor)));
    // Valid indexes run from 0 to 11; one outside on either side gives a null image.
    EXPECT_TRUE(levelIconImage(12).isNull());
    EXPECT_TRUE(levelIconImage(-1).isNull());
}

// Shows the window over the demo element; with KORVA_SHOT_WAIT (milliseconds) set it stays on
// screen that long, so that a screenshot can be taken of it.
TEST(BrowseFormDemoTest, ShowsTheDemoElement) {
    std::unique_ptr<TElement> demo = makeDemoProgrammeElement(testing_filters::kToday);
    TElement* opened = appendOpenElement(demo);
    ASSERT_NE(opened, nullptr);
    SetFilterElementCount(128);
    // An element opened from its file has every item in its extract scope.
    for (TRiskType& group : opened->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    ApplyFilterToElements(openList(), testing_filters::resetFilter(), fmPrimary, -1);
    // No openers are needed, as the test only searches and never opens a row.
    TfrmBrowseQues form(*opened, {});
    form.resize(760, 560);
    form.show();
    // The zero is kept and the dash added, giving "A-05". Kind 0 below confirms that the hit lies
    // in the process group.
    Type(form.rowList(), "a05");
    EXPECT_GT(form.list().count(), 10);
    EXPECT_EQ(form.searchLabel()->text(), QStringLiteral("Find: A-05"));
    EXPECT_EQ(form.list().row(form.selectedRow()).kind, 0);
    if (const char* wait = std::getenv("KORVA_SHOT_WAIT")) {
        const int ms = std::atoi(wait);
        // No event loop runs here, so events are processed by hand every 50 ms to keep the window
        // painted. A value of 120 gives three rounds, about 150 ms; text that is not a number
        // counts as 0 and skips the wait.
        for (int t = 0; t < ms; t += 50) {
            QApplication::processEvents();
            QThread::msleep(50);
        }
    }
}

} // namespace
} // namespace korva
