#include "filtering/qt/FilterForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

#include "controls/qt/HelpInfo.h"

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterText.h"
#include "fixtures/FilterFixtures.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::openList;
using C = FilterCheck;

// Runs `act` on the filter form as soon as it shows modally (exec() blocks the test).
void WhenShown(std::function<void(TFilterForm*)> act) {
    // Call this before the dialog is opened: the timer runs inside the event loop of exec(). It
    // polls every 5 ms until a filter form is the active modal widget, so each call needs a dialog
    // to follow it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<TFilterForm*>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            // Stopped before `act` runs, so that a second tick cannot run the same clicks again if
            // `act` processes events. The timer is deleted later because this lambda is running
            // from its own signal.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

// Sends one key press straight to the widget, with no release and no need for real window focus. A
// line edit inserts the event's text, not its key code, so typing a character needs `text` as
// well; shortcuts can leave it empty.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
}

// Answers the file dialogs without showing them. Proposed save names are recorded in call order,
// so a test can check what the user would have been offered.
class ScriptedChooser : public FilterFileChooser {
public:
    std::string chooseOpenFile(QWidget*) override { return openAnswer; }
    std::string chooseSaveFile(QWidget*, const std::string& proposed) override {
        proposals.push_back(proposed);
        return saveAnswer;
    }
    std::string openAnswer;
    std::string saveAnswer;
    std::vector<std::string> proposals;
};

// Base for the form tests. The scripted services are members, so the pointers installed in SetUp()
// stay valid only while the test object lives.
class FilterFormTest : public testing_filters::FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        // The setters hand back what was installed before, which TearDown() needs to put back.
        previousUi = platform::setUi(&ui);
        previousBox = setOptionalWarningUi(&box);
        setFilterFileChooser(&chooser);
    }
    void TearDown() override {
        // The form goes first, while the scripted services are still installed. Without this
        // release the form would outlive the test, and the check that FilterForm() starts out null
        // would depend on test order.
        releaseFilterForm();
        setFilterFileChooser(nullptr);
        platform::setUi(previousUi);
        setOptionalWarningUi(previousBox);
        FilterTest::TearDown();
    }

    // One product risk at each of the levels L and H, and the selection "Area" defined in
    // three elements with different options; fields "Cost" and "Safety".
    void openElements() {
        ElementBuilder a, b, c;
        a.addCategory(1, "Cat");
        low = &a.addRisk(1, 1, "Low one", 'L');
        high = &a.addRisk(1, 1, "High one", 'H');
        // North is offered by two elements, so the three lists hold four entries but only three
        // different options. The selections tree must merge them by text.
        const std::pair<ElementBuilder*, const char*> areas[] = {
            {&a, "North"}, {&b, "South\r\nNorth"}, {&c, "West"}};
        for (const auto& [builder, options] : areas) {
            TUserVarDef& definition = builder->element().userVarDefs[0];
            definition.name = "Area";
            definition.optionTexts = options;
            definition.active = true;
        }
        // Deliberately not in alphabetical order: the form lists Cost in row (a) and Safety in row
        // (b).
        a.element().udfNames = "Safety\r\nCost";
        a.element().udfActive = 0xC0;
        a.addPerson("Zoe");
        // Opened first, so this element becomes gElements[0], where the tests look for the two
        // risks.
        a.Open();
        b.Open();
        c.Open();
        // Filters once now, so that the risks already carry a result which the tests can compare
        // with the one after the dialog.
        ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, -1);
    }

    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    ScriptedOptionalWarningUi box;
    OptionalWarningUi* previousBox = nullptr;
    ScriptedChooser chooser;
    // Both are set by openElements() and stay null in tests that do not call it.
    TProdRisk* low = nullptr;
    TProdRisk* high = nullptr;
};

TEST_F(FilterFormTest, CreatedOnceWithTheEmptyFilterFromReset) {
    EXPECT_EQ(FilterForm(), nullptr);
    TFilterForm* form = FilterForm(true);
    // Asking for creation again must return the existing form.
    EXPECT_EQ(FilterForm(true), form);
    TFilter expected;
    setResetFilterValues(expected);
    EXPECT_EQ(FilterStateAsStr(gEmptyFilter, true), FilterStateAsStr(expected, true));
    EXPECT_EQ(form->pages()->currentIndex(), 0);
}

TEST_F(FilterFormTest, CaptionPanelAndPagesFollowTheKindOfFilter) {
    TFilterForm* form = FilterForm(true);
    TFilter filter;
    setResetFilterValues(filter);

    form->prepare(openList(), filter, fmPrimary, -1);
    EXPECT_EQ(form->windowTitle(), "Filtering Options (Templates/Questions/Risks)");
    // The form is never shown in this test, so isVisible() would be false for each of its widgets.
    // isHidden() reports whether the panel itself was hidden.
    EXPECT_TRUE(form->combinePanel()->isHidden());
    EXPECT_TRUE(form->pages()->isTabVisible(3));

    // Moves to the last page first, so that hiding that page has to bring the form back to page 0.
    form->pages()->setCurrentIndex(3);
    form->prepare(openList(), filter, fmHighlight, -1);
    EXPECT_EQ(form->windowTitle(), "Highlighting Options (Templates/Risks)");
    EXPECT_TRUE(form->combinePanel()->isHidden());
    EXPECT_FALSE(form->pages()->isTabVisible(3));
    EXPECT_EQ(form->pages()->currentIndex(), 0);

    filter.combineOp = kCombineAnd;
    form->prepare(openList(), filter, fmAdditional, 1);
    // Additional filters count from 0 and come after the primary one, so index 1 is the 3rd
    // filter.
    EXPECT_EQ(form->windowTitle(), "3rd Filter (Templates/Questions/Risks)");
    EXPECT_FALSE(form->combinePanel()->isHidden());
    EXPECT_FALSE(form->pages()->isTabVisible(3));
    EXPECT_TRUE(form->combineAndRadio()->isChecked());
    EXPECT_FALSE(form->combineOrRadio()->isChecked());
}

TEST_F(FilterFormTest, ControlsShowTheFilterAndTheOpenElements) {
    openElements();
    TFilterForm* form = FilterForm(true);
    TFilter filter;
    // A hex escape takes in all hex digits that follow it. \x04 ends here because S is not one; an
    // option such as East would have to start a new string literal.
    ASSERT_TRUE(ParseFilterText("KFSv3`[1]`MED`IUDS=Area\x04South\x04\r`[2]`SRCH=tank`NAME=Zoe`"
                                "NMON`NALC=14`NALU=W`OVRD`[3]`LIK2`IMPT=3`UFN3=COST\xAC`",
                                filter));
    form->prepare(openList(), filter, fmPrimary, -1);

    // A missing keyword means opposite things on the two pages: page 1 then shows what matches,
    // page 2 hides it.
    EXPECT_TRUE(form->showRadio(1)->isChecked()); // no HIDE
    EXPECT_EQ(form->pageNoteLabel(1)->text(), "(hide everything else)");
    EXPECT_TRUE(form->hideRadio(2)->isChecked()); // no SHO2
    EXPECT_EQ(form->pageNoteLabel(2)->text(), "(show everything else)");
    EXPECT_TRUE(form->checkBox(C::LevelMedium)->isChecked());
    EXPECT_TRUE(form->checkBox(C::RoleMonitor)->isChecked());
    EXPECT_FALSE(form->checkBox(C::RolePerform)->isChecked());
    EXPECT_TRUE(form->checkBox(C::Overdue)->isChecked());
    EXPECT_TRUE(form->checkBox(C::Likelihood2)->isChecked());
    EXPECT_EQ(form->phraseEdit()->text(), "tank");
    EXPECT_EQ(form->nameCombo()->currentText(), "Zoe");
    EXPECT_EQ(form->countEdit(FilterCount::NextActionDueLast)->text(), "14");
    EXPECT_EQ(form->unitCombo(FilterCount::NextActionDueLast)->currentText(), "Weeks");
    EXPECT_EQ(form->impactAreaCombo()->currentIndex(), 3);
    // isVisibleTo() also takes hidden parents into account, which isHidden() on the check box
    // would miss.
    EXPECT_FALSE(form->checkBox(C::ActiveTemplates)->isVisibleTo(form)); // its group is hidden
    EXPECT_TRUE(form->checkBox(C::AdminMsg)->isHidden());

    // The selections tree: the name once, bold, with the union of the options expanded.
    QTreeWidget* tree = form->selectionsTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* area = tree->topLevelItem(0);
    EXPECT_EQ(area->text(0), "Area:");
    EXPECT_TRUE(area->font(0).bold());
    EXPECT_TRUE(area->isExpanded());
    // North, South and West once each, plus the "(Unknown)" entry at the end.
    ASSERT_EQ(area->childCount(), 4);
    EXPECT_EQ(area->child(0)->text(0), "North");
    EXPECT_EQ(area->child(1)->text(0), "South");
    EXPECT_EQ(area->child(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(area->child(3)->text(0), "(Unknown)");
    EXPECT_FALSE(form->collapseAllButton()->isHidden());

    // The field lists with their row letters.
    QTableWidget* udfs = form->udfList();
    ASSERT_EQ(udfs->rowCount(), 2);
    EXPECT_EQ(udfs->item(0, 0)->text(), "(a)");
    EXPECT_EQ(udfs->item(0, 1)->text(), "Cost");
    EXPECT_EQ(udfs->item(0, 2)->text(), "Not Cost");
    // Column 1 marks the field and column 2 its negation; UFN3=COST in the filter text ticks the
    // second.
    EXPECT_EQ(udfs->item(0, 2)->checkState(), Qt::Checked);
    // One row more than the field list: the selection "Area" is listed here too, in the last row.
    EXPECT_EQ(form->reportList()->rowCount(), 3);
    EXPECT_EQ(form->reportList()->item(2, 1)->text(), "Area");

    // Person names join the name combo while it has the focus; its text stays.
    EXPECT_EQ(form->nameCombo()->count(), 0);
    // Sent directly, so the test does not depend on the window system granting focus.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(form->nameCombo(), &in);
    ASSERT_EQ(form->nameCombo()->count(), 2);
    EXPECT_EQ(form->nameCombo()->itemText(0), "(blank)");
    EXPECT_EQ(form->nameCombo()->itemText(1), "Zoe");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form->nameCombo(), &out);
    EXPECT_EQ(form->nameCombo()->count(), 0);
    EXPECT_EQ(form->nameCombo()->currentText(), "Zoe");
}

TEST_F(FilterFormTest, CountEditsTakeDigitsOnlyAndPairsExcludeEachOther) {
    TFilterForm* form = FilterForm(true);
    form->prepare(openList(), gEmptyFilter, fmPrimary, -1);
    QLineEdit* count = form->countEdit(FilterCount::LastUpdatedLast);
    count->setFocus();
    // The x must be dropped without disturbing the digits around it, giving 42.
    for (const QChar c : QStringLiteral("4x2"))
        Key(count, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_X, Qt::NoModifier,
            QString(c));
    EXPECT_EQ(count->text(), "42");
    count->clear();
    // Pasting mixed text keeps its digits instead of refusing the whole: 12ab3 becomes 123.
    QApplication::clipboard()->setText(QStringLiteral("12ab3"));
    count->paste();
    EXPECT_EQ(count->text(), "123");
    // The form's state follows the edit at once, without Ok.
    EXPECT_EQ(form->state().countText(FilterCount::LastUpdatedLast), "123");

    // Checked in both directions: ticking either box of the pair clears the other.
    form->checkBox(C::Overdue)->click();
    form->checkBox(C::NotOverdue)->click();
    EXPECT_FALSE(form->checkBox(C::Overdue)->isChecked());
    form->checkBox(C::Overdue)->click();
    EXPECT_FALSE(form->checkBox(C::NotOverdue)->isChecked());
    form->checkBox(C::NotCompleted)->click();
    form->checkBox(C::Completed)->click();
    EXPECT_FALSE(form->checkBox(C::NotCompleted)->isChecked());
}

TEST_F(FilterFormTest, OkStoresAppliesAndCancelLeavesEverythingUntouched) {
    openElements();
    const std::string stateBefore = gFilterState;
    const std::string textBefore = FilterStateAsStr(gPrimaryFilter, true);
    TElement& element = *gElements[0];
    const auto bitsBefore = element.riskTypes[1].filterBits[fmPrimary];
    ASSERT_TRUE(testing_filters::Passed(element, 1, *low));

    // Cancel after changing everything.
    WhenShown([](TFilterForm* form) {
        form->showRadio(1)->click();
        // Toggles every check box, so that any value leaking through Cancel would show up in the
        // comparisons below.
        for (const FilterCheckInfo& info : filterChecks()) form->checkBox(info.id)->click();
        form->phraseEdit()->setText("pump");
        form->descriptionEdit()->setText("changed");
        form->countEdit(FilterCount::NextActionDueNext)->setText("9");
        form->udfList()->item(1, 1)->setCheckState(Qt::Checked);
        form->selectionsTree()->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
        form->cancelClick();
    });
    EXPECT_FALSE(ShowFilterDialog(openList(), gPrimaryFilter, fmPrimary, -1));
    EXPECT_EQ(gFilterState, stateBefore);
    EXPECT_EQ(FilterStateAsStr(gPrimaryFilter, true), textBefore);
    EXPECT_EQ(element.riskTypes[1].filterBits[fmPrimary], bitsBefore);

    // Ok with only "High Risk" shown.
    WhenShown([](TFilterForm* form) {
        form->showRadio(1)->click();
        // One click ticks the box only if the form was loaded from the filter again. Had the
        // cancelled clicks survived, this click would clear it.
        form->checkBox(C::LevelHigh)->click();
        form->okClick();
    });
    EXPECT_TRUE(ShowFilterDialog(openList(), gPrimaryFilter, fmPrimary, -1));
    EXPECT_EQ(gPrimaryFilter.levelHigh, 1);
    EXPECT_EQ(gPrimaryFilter.page1Hide, 0);
    EXPECT_EQ(gFilterState, FilterStateAsStr(gPrimaryFilter, false));
    EXPECT_TRUE(testing_filters::Passed(element, 1, *high));
    EXPECT_FALSE(testing_filters::Passed(element, 1, *low));

    // Reset then Ok gives the empty filter, which an additional filter skips.
    addlFilterCount = 2;
    TFilter* second = programFilter(fmAdditional, 0);
    ASSERT_NE(second, nullptr);
    // Gives Reset something to clear.
    second->levelLow = 1;
    WhenShown([](TFilterForm* form) {
        form->combineAndRadio()->click();
        form->resetClick();
        form->okClick();
    });
    EXPECT_TRUE(ShowFilterDialog(openList(), *second, fmAdditional, 0));
    EXPECT_TRUE(FiltersEqual(*second, gEmptyFilter));
    // And was clicked before Reset and is still in force after Ok, so Reset leaves the filter's
    // way of combining in place.
    EXPECT_EQ(second->combineOp, kCombineAnd);
    EXPECT_EQ(gAdditionalFilterStates[0], FilterStateAsStr(*second, false));
}

TEST_F(FilterFormTest, OpenLoadsAFileAndClosesAsOkButStaysOpenWhenItCannotRead) {
    const std::string folder = testenv::makeScratchFolder();
    TFilter saved;
    setResetFilterValues(saved);
    saved.levelTbd = 1;
    saved.description = "From file";
    ASSERT_TRUE(saveFilterFile(folder + "/saved.kff", saved));
    TFilterForm* form = FilterForm(true);
    form->prepare(openList(), gEmptyFilter, fmHighlight, -1);
    form->show();

    // A file that cannot be read gives one message and leaves the form open for another try.
    chooser.openAnswer = folder + "/missing.kff";
    form->openClick();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kFilterFileAccessDenied);

    // A file that loads closes the form as Ok does, with the file's values in the edited filter.
    chooser.openAnswer = folder + "/saved.kff";
    form->openClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->editedFilter().levelTbd, 1);
    EXPECT_EQ(form->editedFilter().description, "From file");
}

TEST_F(FilterFormTest, SaveProposesTheDescriptionFirstAndKeepsTheLastName) {
    const std::string folder = testenv::makeScratchFolder();
    TFilterForm* form = FilterForm(true);
    form->prepare(openList(), gEmptyFilter, fmPrimary, -1);
    form->descriptionEdit()->setText("High risks: mine");
    form->checkBox(C::LevelHigh)->click();
    chooser.saveAnswer = folder + "/high.kff";
    form->saveClick();
    // Queued only for the second save. The single recorded call below shows that the first one, to
    // a new file, asked nothing.
    ui.queueAnswer(platform::idNo);
    form->saveClick(); // the file exists now: asked first
    ASSERT_EQ(chooser.proposals.size(), 2u);
    EXPECT_EQ(chooser.proposals[0], proposedFilterFileName("High risks: mine"));
    EXPECT_EQ(chooser.proposals[1], folder + "/high.kff");
    std::string text;
    ASSERT_TRUE(
        platform::fileSystem().readFile(platform::NativePath(folder + "/high.kff"), 10000, text));
    TFilter read;
    ASSERT_TRUE(ParseFilterText(text, read));
    EXPECT_EQ(read.levelHigh, 1);
    EXPECT_EQ(read.description, "High risks: mine");
    ASSERT_EQ(ui.calls().size(), 1u);
    // rfind from position 0 tests whether the message starts with the question.
    EXPECT_EQ(ui.calls()[0].text.rfind(kOverwriteFilterFileQuestion, 0), 0u);
}

TEST_F(FilterFormTest, SaveAsDefaultOfTheHighlightFilterChangesOnlyItsDefault) {
    TFilterForm* form = FilterForm(true);
    form->prepare(openList(), gEmptyFilter, fmHighlight, -1);
    form->checkBox(C::LevelLow)->click();
    // Cancelling the warning must leave the stored default empty; only the Ok queued next stores
    // the state.
    box.queueAnswer(platform::idCancel);
    form->saveAsDefaultClick();
    EXPECT_EQ(defaultLowFilterStr, "");
    box.queueAnswer(platform::idOk);
    form->saveAsDefaultClick();
    EXPECT_EQ(defaultLowFilterStr, FilterStateAsStr(form->state().readBack(), false));
    EXPECT_EQ(defaultFilterStr, "");
}

TEST_F(FilterFormTest, KeysReachTheFormBeforeItsControls) {
    openElements();
    TFilterForm* form = FilterForm(true);
    form->prepare(openList(), gEmptyFilter, fmPrimary, -1);
    form->show();
    QLineEdit* description = form->descriptionEdit();
    // Sent to a text field on purpose: the form has to take the shortcut first, and the field must
    // stay empty.
    Key(description, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(form->checkBox(C::LevelLow)->isChecked());
    EXPECT_TRUE(description->text().isEmpty());

    // Alt+3, then Ctrl+Y and the letter of the second row marks it; the awaited column shows
    // highlighted until the letter comes.
    Key(description, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(form->pages()->currentIndex(), 2);
    Key(description, Qt::Key_Y, Qt::ControlModifier);
    // Row 1 is Safety, lettered (b). Its changed background shows that the form is waiting for a
    // row letter.
    EXPECT_NE(form->udfList()->item(1, 1)->background(), QBrush());
    Key(description, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(form->udfList()->item(1, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(form->udfList()->item(1, 1)->background(), QBrush());
    EXPECT_TRUE(description->text().isEmpty());

    std::string keyHelp;
    setKeyboardHelpHook([&keyHelp](std::string_view extra) { keyHelp = std::string(extra); });
    Key(description, Qt::Key_F1, Qt::ControlModifier);
    // The hook refers to the local string, so it is removed before that string goes out of scope.
    setKeyboardHelpHook({});
    // The help text starts with the page now showing, which Alt+3 selected.
    EXPECT_EQ(keyHelp.rfind("PAGE 3:", 0), 0u);

    // F10 closes the form and keeps the edits: both the field marked by letter and the level
    // ticked by Ctrl+B are in the edited filter.
    Key(description, Qt::Key_F10);
    EXPECT_FALSE(form->isVisible());
    // Marked fields are kept as upper-cased names, each ended by \xAC, the same form as in the
    // filter text parsed above.
    EXPECT_EQ(form->editedFilter().udfMarked, "SAFETY\xAC");
    EXPECT_EQ(form->editedFilter().levelLow, 1);
}

} // namespace
} // namespace korva
