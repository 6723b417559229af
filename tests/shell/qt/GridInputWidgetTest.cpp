// The main grid's keys, clicks, pop-up and quick adds over a hand-built element, and the two
// quick dialogs.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/OptWarning.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/TreeElement.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/qt/LevelSymbolsQt.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "shell/DisplayData.h"
#include "shell/GridCommands.h"
#include "shell/QuickAdds.h"
#include "shell/Workspace.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/QuickAddDialogs.h"

using namespace korva;

namespace {

// Sends press and release straight to the widget, so no focus or active window is needed, and both
// are handled before this returns.
void Key(QWidget* widget, int key, const QString& text = {},
         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Sends a press without a release. The position is in the widget's own coordinates, so for a grid
// cell the widget must be the viewport.
void Press(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Rows (three columns): 0 element, 1 group headers, 2 categories 1, 3 template / risk 1,
// 4 template / category 2, 5 - / risk 2, 6 end.
class GridInputWidgetTest : public ::testing::Test {
protected:
    // Builds the tree, links grid and workspace in both directions and only then refreshes, so
    // that the rows reach the grid. The two add services are replaced by ones that insert
    // directly, without opening a dialog.
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        // A pair gives a category's parent, 0 for none, and its number of items. The second group
        // thus has category 1 with one risk and, beneath it, category 2 with one risk; the third
        // group is empty.
        element_ =
            &addTreeElement("Pump", {TreeGroup{{0, 2}}, TreeGroup{{0, 1}, {1, 1}}, TreeGroup{}});
        grid_ = std::make_unique<TMainGrid>(gDisplayData, nullptr);
        // Lets show() lay the grid out, which gives cells real rectangles to click on, without a
        // window appearing on the screen.
        grid_->setAttribute(Qt::WA_DontShowOnScreen);
        grid_->resize(1100, 300);
        grid_->show();
        grid_->setWorkspace(&workspace_);
        workspace_.setGrid(grid_.get());
        workspace_.refresh(false);
        workspace_.setCurrentElement(0, kCallerGrid);
        workspace_.services().provide<bool(TElement&, int32_t, int32_t, int32_t&)>(
            service::kAddNewProdRisk,
            [this](TElement& element, int32_t group, int32_t category, int32_t& position) {
                // Recorded before inserting, so tests can check which group and category the grid
                // asked for.
                calls_.push_back({group, category});
                TNewItemInput input;
                input.name = "Added";
                // Positions count from 1, so anything above 0 means the risk was inserted.
                position = insertNewProdRisk(element, group, category, input);
                return position > 0;
            });
        workspace_.services().provide<bool(TElement&, int32_t, int32_t, TCategory*&)>(
            service::kAddNewCategory,
            [this](TElement& element, int32_t group, int32_t parent, TCategory*& category) {
                calls_.push_back({group, parent});
                category = insertNewCategory(element, group, parent, "New", 10);
                return category != nullptr;
            });
    }
    // The workspace lets go of the grid before the grid is destroyed, so it never holds a pointer
    // to a dead one.
    void TearDown() override {
        workspace_.setGrid(nullptr);
        grid_.reset();
        releaseSymbolImages();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }
    // The assertion catches a test that names a cell the cursor can't stand on, before its later
    // checks mislead.
    void Select(int32_t row, int32_t col) {
        ASSERT_TRUE(grid_->canSelectCell(row, col));
        grid_->Select(row, col);
    }
    // Looks the cell up anew at each call, so it is right after a key has rebuilt the rows. The
    // cursor must stand on an existing cell, as the pointer isn't checked.
    const TDisplayCell& Current() const {
        return *displayCellAt(gDisplayData, grid_->Row(), grid_->Col());
    }

    // `place` is the category for a new risk, and the parent category for a new category.
    struct Call {
        int32_t group, place;
    };
    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    TElement* element_ = nullptr;
    MainWorkspace workspace_;
    std::unique_ptr<TMainGrid> grid_;
    std::vector<Call> calls_;
};

} // namespace

TEST_F(GridInputWidgetTest, ArrowsMoveOverSelectableCellsAndMakeTheRowCurrent) {
    Select(3, 0);
    Key(grid_.get(), Qt::Key_Down);
    EXPECT_EQ(grid_->Row(), 4);
    Key(grid_.get(), Qt::Key_Down); // the last selectable row of the column
    EXPECT_EQ(grid_->Row(), 4);
    Key(grid_.get(), Qt::Key_Right);
    EXPECT_EQ(grid_->Col(), 1);
    EXPECT_EQ(Current().kind, kCellCategory);
    // In the second column the last selectable row is risk 2 in row 5; the end row 6 is passed
    // over.
    Key(grid_.get(), Qt::Key_End);
    EXPECT_EQ(grid_->Row(), 5);
    Key(grid_.get(), Qt::Key_Home);
    EXPECT_EQ(grid_->Row(), 0);
    EXPECT_EQ(workspace_.currentElementIndex(), 0);
}

TEST_F(GridInputWidgetTest, MinusOnAnItemCollapsesItsCategoryAndSelectsIt) {
    Select(5, 1);
    Key(grid_.get(), Qt::Key_Minus, QStringLiteral("-"));
    // Categories are numbered from 1 but stored from 0, so categories[1] is category 2, the one
    // that holds risk 2.
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 0);
    EXPECT_EQ(grid_->Row(), 4);
    EXPECT_EQ(Current().kind, kCellCategory);
    // Seven rows become six: row 5 held nothing but this risk, while row 4 stays for the template
    // beside the category.
    EXPECT_EQ(gDisplayData.rowCount, 6); // the risk's row is gone
    Key(grid_.get(), Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 1);
}

TEST_F(GridInputWidgetTest, EnterActsAsADoubleClick) {
    // Category 1 starts expanded, so a double click, and with it Enter, collapses it.
    Select(2, 1);
    Key(grid_.get(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(element_->riskTypes[1].categories[0]->expanded, 0);
}

TEST_F(GridInputWidgetTest, InsertAddsARiskToTheItemsCategoryAndSelectsIt) {
    Select(3, 1); // risk 1 of category 1
    Key(grid_.get(), Qt::Key_Insert);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].group, 1);
    EXPECT_EQ(calls_[0].place, 1);
    EXPECT_EQ(element_->riskTypes[1].itemCount, 3);
    EXPECT_EQ(Current().kind, kCellProdRisk);
    // Risks are numbered through the whole group: the new one takes number 2 and the former risk
    // 2, in category 2, becomes 3. The rows are category 1 in row 2, its first risk in row 3 and
    // the new one in row 4.
    EXPECT_EQ(Current().value, 2); // the new risk sits after category 1's risk
    EXPECT_EQ(grid_->Row(), 4);
}

TEST_F(GridInputWidgetTest, ShiftInsertAddsASubcategoryOfTheRisksCategory) {
    Select(5, 1); // risk 2, in category 2
    Key(grid_.get(), Qt::Key_Insert, {}, Qt::ShiftModifier);
    ASSERT_EQ(calls_.size(), 1u);
    // The selected risk's category is passed as the parent, so the new category 3 goes below
    // category 2.
    EXPECT_EQ(calls_[0].place, 2);
    EXPECT_EQ(element_->riskTypes[1].categoryCount, 3);
    EXPECT_EQ(Current().kind, kCellCategory);
    EXPECT_EQ(Current().value, 3);
}

TEST_F(GridInputWidgetTest, QuickAddsDoNothingOnProcessRisks) {
    // Column 0 is the group of process risks. Its header is tried with Shift+Insert and its
    // category with Insert, and neither may reach an add service.
    Select(1, 0);
    Key(grid_.get(), Qt::Key_Insert, {}, Qt::ShiftModifier);
    Select(2, 0);
    Key(grid_.get(), Qt::Key_Insert);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(GridInputWidgetTest, HiddenEmptyCategoriesAreOfferedAndANoAddsUnseen) {
    displayEmptyCategories = false;
    // A new category has no items, so with empty ones hidden it would not be seen; the user is
    // asked whether to show them. No still adds it, taking the count from 2 to 3, but leaves the
    // setting and the cursor alone.
    ui_.queueAnswer(platform::idNo);
    Select(1, 1);
    const int32_t row = grid_->Row();
    workspace_.commands().trigger(command::kNewCategory);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_NE(ui_.calls()[0].text.find("NOT displaying empty categories"), std::string::npos);
    EXPECT_EQ(element_->riskTypes[1].categoryCount, 3);
    EXPECT_FALSE(displayEmptyCategories);
    EXPECT_EQ(grid_->Row(), row); // nothing selected afterwards
}

TEST_F(GridInputWidgetTest, RightClickOpensThePopupForTheCell) {
    QStringList shown;
    // The hook receives the menu built for the clicked cell; the names of its visible entries are
    // collected, as the entries that don't apply are hidden rather than absent.
    grid_->setPopupHook([&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->isVisible() && !action->isSeparator()) shown << action->objectName();
        }
    });
    // cellRect takes column before row, the reverse of Select and hintText: this is column 1, row
    // 2.
    const QRect category = grid_->cellRect(1, 2);
    Press(grid_->viewport(), category.center(), Qt::RightButton);
    EXPECT_EQ(grid_->Row(), 2);
    EXPECT_TRUE(shown.contains("mnuNewCategory"));
    EXPECT_TRUE(shown.contains("mnuNewRisk"));
    // Column 1 holds product risks, so the entry for a new problem stays hidden, and a category
    // has no worksheet to display.
    EXPECT_FALSE(shown.contains("mnuNewProblem"));
    EXPECT_FALSE(shown.contains("mnuDisplayRiskWorksheet"));
    EXPECT_TRUE(shown.contains("mnuExpandBranch"));
    // An empty cell keeps the selection.
    shown.clear();
    // Column 2 of row 3 is empty because the third group has no items. The menu opens all the
    // same, with the commands that need no item.
    Press(grid_->viewport(), grid_->cellRect(2, 3).center(), Qt::RightButton);
    EXPECT_EQ(grid_->Row(), 2);
    EXPECT_EQ(grid_->Col(), 1);
    EXPECT_TRUE(shown.contains("CloseElement1"));
}

TEST_F(GridInputWidgetTest, HintsShowCutTextsOnly) {
    EXPECT_EQ(grid_->hintText(2, 1), "");
    // The flag is set by hand in place of narrowing the column until the text is cut.
    gDisplayData.rows[2].cells[1].drawFlags = kCellTextShortened;
    EXPECT_EQ(grid_->hintText(2, 1), "B-1.0 Category 1");
}

// ---------------------------------------------------------------------------------------------
// The dialogs

TEST_F(GridInputWidgetTest, NewRiskDialogStateAndInsertion) {
    // The dialog is never shown or executed; its fields and keys are driven directly, so nothing
    // blocks.
    TfrmNewProdRisk dialog(*element_, 1, 1);
    EXPECT_EQ(dialog.windowTitle(), "New Product Risk (B-1.0 Category 1)");
    // The group has two risks, so the next one is number 3.
    EXPECT_EQ(dialog.Label4->text(), "B-03");
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    // Blanks alone don't count as a name, so OK stays disabled.
    dialog.edtName->setTextValue(QStringLiteral("   "));
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    dialog.edtName->setTextValue(QString(48, QChar('n')));
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    // isHidden() reads the label's own flag. isVisible() would be false here in any case, since
    // the dialog itself isn't on the screen.
    EXPECT_FALSE(dialog.lblMaxLen->isHidden());
    dialog.edtName->setTextValue(QStringLiteral("Seal wear"));
    EXPECT_TRUE(dialog.lblMaxLen->isHidden());
    // The total includes the new risk: 10 already there plus its own 10 make 20, of which it has
    // half. With weight 0 the total falls back to 10 and its share to 0.
    EXPECT_EQ(dialog.totalLbl->text(), "out of 20  ( 50.0% )");
    dialog.edtWeight->setValue(0);
    EXPECT_EQ(dialog.totalLbl->text(), "out of 10  (  0.0% )");
    EXPECT_EQ(dialog.cbxProbability->currentIndex(), 0);
    Key(dialog.impacts[0], Qt::Key_4, QStringLiteral("4"));
    Key(dialog.impacts[0], Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(dialog.impacts[0]->currentIndex(), 0);
    // The stored probability is the number in the entry's text, not its index: index 2 reads "4 -
    // High", and the item gets 4.
    dialog.cbxProbability->setCurrentIndex(2); // "4 - High"
    Key(&dialog, Qt::Key_F10);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The position counts from 1, the item list from 0, so position 2 is Get(1).
    EXPECT_EQ(dialog.position(), 2);
    const TItem* item = element_->riskTypes[1].items.Get(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, "Seal wear");
    EXPECT_EQ(item->probability, 4);
    EXPECT_EQ(item->weight, 0);
}

TEST_F(GridInputWidgetTest, AProblemStartsVeryLikelyAndDuplicatesAsk) {
    // A second element is needed, as the third group of the fixture's own has no problem whose
    // name could be repeated.
    element_ = &addTreeElement("Second", {TreeGroup{}, TreeGroup{}, TreeGroup{{0, 1}}});
    TfrmNewProdRisk dialog(*element_, 2, 1);
    EXPECT_EQ(dialog.cbxProbability->currentText(), "5 - Very High");
    dialog.edtName->setTextValue(QStringLiteral("ITEM 1"));
    // No to the duplicate question must leave the dialog open and the group unchanged, so that
    // another name can be typed.
    box_.queueAnswer(platform::idNo);
    Key(&dialog, Qt::Key_F10);
    ASSERT_EQ(box_.calls().size(), 1u);
    EXPECT_EQ(box_.calls()[0].text,
              "There is already a Problem by this name!\r\r(Continue anyway?)");
    EXPECT_EQ(dialog.result(), 0); // still open
    EXPECT_EQ(element_->riskTypes[2].itemCount, 1);
    // Yes inserts the second problem of that name. The extra `true` goes with the run flag checked
    // at the end, which marks the duplicate warning as switched off.
    box_.queueAnswer(platform::idYes, true);
    Key(&dialog, Qt::Key_F10);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(element_->riskTypes[2].itemCount, 2);
    EXPECT_TRUE(gRunWarningFlags[kRunWarningDuplicateItem]);
}

TEST_F(GridInputWidgetTest, NewCategoryDialogLabelsAndInserts) {
    TfrmNewRiskCategory dialog(*element_, 1, 1);
    EXPECT_EQ(dialog.windowTitle(), "New Product Risk Category");
    // Subcategories and items share one numbering below a category: one of each is there already,
    // so the new category is third.
    EXPECT_EQ(dialog.Label4->text(), "B-1.3"); // one child and one item
    EXPECT_EQ(dialog.totalLbl->text(), "out of 20  ( 50.0% )");
    dialog.edtName->setTextValue(QStringLiteral("Bearings"));
    Key(&dialog, Qt::Key_F10);
    ASSERT_NE(dialog.category(), nullptr);
    EXPECT_EQ(dialog.category()->name, "Bearings");
    EXPECT_EQ(dialog.category()->idnum, 2);
    EXPECT_EQ(element_->riskTypes[1].categoryCount, 3);
}

TEST_F(GridInputWidgetTest, AFullGroupIsRefusedBeforeTheDialog) {
    // Just the count is raised, without adding items, because the limit is tested against it.
    element_->riskTypes[1].itemCount = kMaxItems;
    int32_t position = 0;
    EXPECT_FALSE(AddNewProdRisk(*element_, 1, 1, position));
    // A refusal overwrites the caller's 0 with -1 and shows one message that names the limit.
    EXPECT_EQ(position, -1);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_NE(ui_.calls()[0].text.find("2048"), std::string::npos);
}

TEST_F(GridInputWidgetTest, NewRiskDialogAddsATypedPerformerThroughThePersonnelEditor) {
    const int32_t before = element_->personnelCount;
    // Replaces the personnel editor with one that accepts the person's initial fields unchanged,
    // so no window opens.
    setPersonRecordEditor([](TElement& element, TPersonnel& person, bool allowRightsEdit) {
        PersonRecordSession session(element, person, allowRightsEdit);
        bool changed = false;
        return session.accept(session.initialFields(), changed) ==
               PersonRecordSession::Outcome::Accepted;
    });
    TfrmNewProdRisk dialog(*element_, 1, 1);
    EXPECT_TRUE(dialog.showPersonBtn->isEnabled());
    // The blanks around the name must be trimmed, both in the new personnel record and in the box.
    dialog.PerformCBX->setEditText(QStringLiteral("  New Performer "));
    Key(dialog.PerformCBX, Qt::Key_Return);
    ASSERT_EQ(element_->personnelCount, before + 1);
    // Personnel are stored from 0, so the old count is the index of the person just added.
    EXPECT_EQ(element_->personnel.Get(before)->name, "New Performer");
    EXPECT_EQ(dialog.PerformCBX->currentText(), QStringLiteral("New Performer"));
    // The editor is set globally, so it is removed again to keep it out of later tests.
    setPersonRecordEditor({});
}
