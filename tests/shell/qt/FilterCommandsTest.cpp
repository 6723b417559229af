/*
 * Drives the filter commands of a real main window over an element file written to a scratch
 * folder. A test arms a callback with WhenShown and then triggers a menu action; the action blocks
 * in the modal filter form until the callback has clicked its controls and closed it, so the
 * arming has to come first. The outcome is read from the global filters, their state strings and
 * the display rows, while an observer counts the refreshes. The fixture puts the scripted UIs in
 * place before the window is built and restores the earlier ones after it is gone.
 */
#include "filtering/qt/FilteringCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDialogState.h"
#include "filtering/FilterText.h"
#include "filtering/qt/FilterForm.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"
#include "support/MenuPaths.h"
#include "support/TestEnv.h"

using namespace korva;
using helppages::menuItem;

namespace {

// Writes a demo element without its classified and transaction parts and returns the path; the
// folder must already exist. The check inside is an EXPECT because gtest's ASSERT macros can't be
// used in a function that returns a value.
std::string writeElement(const std::string& folder) {
    TElementShape shape = demoElementShape();
    shape.classified = false;
    shape.transactions = false;
    const std::string image = fixtureElementImage(shape);
    EXPECT_FALSE(image.empty());
    const std::string path = folder + "/filters.K4e";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anyone opens the path. Binary mode keeps the image's bytes from being translated.
    std::ofstream(path, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    return path;
}

// Runs `act` on the filter form as soon as it shows modally.
void WhenShown(std::function<void(TFilterForm*)> act) {
    // Allocated on the heap because it has to outlive this function: it fires later, inside the
    // form's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<TFilterForm*>(QApplication::activeModalWidget());
        // Until the form is up, the active modal widget is null or of another type; the cast then
        // gives null and the next tick tries again.
        if (form && form->isVisible()) {
            // Stopped before `act` runs, so that an event loop started by `act` can't enter it a
            // second time. Deletion is deferred because the timer's own lambda, which holds `act`,
            // is still running.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

struct RowCounter : WorkspaceObserver {
    int32_t rows = 0;
    void rowsChanged() override { ++rows; }
};

class FilterCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        // Both setters hand back the object they replace, which TearDown puts back.
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        window_ = std::make_unique<Tmain>(std::vector<std::string>{});
        // The plain grid takes the place of the window's own, so tests can move and read the
        // cursor without a widget.
        ws().setGrid(&grid_);
        ws().initDisplayState();
        registerFiltering(ws());
    }
    // The window owns the workspace, so the observer is taken off while ws() still works. The form
    // and then the window go before the scripted UIs are replaced.
    void TearDown() override {
        ws().removeObserver(&counter_);
        releaseFilterForm();
        window_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }

    MainWorkspace& ws() { return window_->workspace(); }
    void openElement() {
        ws().openFiles({platform::NativePath(writeElement(testenv::makeScratchFolder()))});
        ASSERT_EQ(gElementCount, 1);
        // Added after the file is open, so refreshes caused by opening aren't counted and a test
        // starts from zero.
        ws().addObserver(&counter_);
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    std::unique_ptr<Tmain> window_;
    TPlainGridControl grid_{gDisplayData};
    RowCounter counter_;
};

TEST_F(FilterCommandsTest, FilterCommandsWaitForAnElementExceptTheAdditionalFilters) {
    QAction* filter = window_->commandAction(command::kFilter);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_FALSE(menuItem(*window_, command::kHighlightFilter).isEnabled());
    EXPECT_FALSE(menuItem(*window_, command::kResetFilters).isEnabled());
    EXPECT_FALSE(window_->button(PanelButton::Filter)->isEnabled());
    // Additional filters are counted from 0 but named from "2nd": index 0 is the 2nd filter, index
    // 1 the 3rd.
    QAction* second = window_->commandAction(command::additionalFilterCommandId(0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), "Edit 2nd Filter");
    EXPECT_TRUE(second->isEnabled());

    openElement();
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_TRUE(menuItem(*window_, command::kHighlightFilter).isEnabled());
    EXPECT_TRUE(window_->button(PanelButton::HighlightFilter)->isEnabled());
}

TEST_F(FilterCommandsTest, OkRefreshesTheDisplayOnceAndCancelNotAtAll) {
    openElement();
    // The form opens inside trigger() below, which returns after okClick() has closed it; the
    // checks that follow therefore see the finished result.
    WhenShown([](TFilterForm* form) {
        EXPECT_EQ(form->windowTitle(), "Filtering Options (Templates/Questions/Risks)");
        form->showRadio(1)->click();
        form->checkBox(FilterCheck::LevelHigh)->click();
        form->checkBox(FilterCheck::LevelLow)->click();
        form->okClick();
    });
    const int32_t rowsBefore = ws().totalRows();
    menuItem(*window_, command::kFilter).trigger();
    EXPECT_EQ(counter_.rows, 1);
    EXPECT_EQ(gPrimaryFilter.levelHigh, 1);
    // The filter record and its text form must stay in step, so the stored string is compared with
    // one made anew from the record.
    EXPECT_EQ(gFilterState, FilterStateAsStr(gPrimaryFilter, false));
    EXPECT_LT(ws().totalRows(), rowsBefore);

    WhenShown([](TFilterForm* form) {
        EXPECT_EQ(form->windowTitle(), "3rd Filter (Templates/Questions/Risks)");
        // A box is changed before cancelling, so the checks below prove that an edit is thrown
        // away and not merely that nothing was edited.
        form->checkBox(FilterCheck::LevelTbd)->click();
        form->cancelClick();
    });
    menuItem(*window_, command::additionalFilterCommandId(1)).trigger();
    EXPECT_EQ(counter_.rows, 1);
    EXPECT_EQ(gAdditionalFilterStates[1], kResetFilterState);

    WhenShown([](TFilterForm* form) {
        EXPECT_EQ(form->windowTitle(), "Highlighting Options (Templates/Risks)");
        form->checkBox(FilterCheck::LevelTbd)->click();
        form->okClick();
    });
    menuItem(*window_, command::kHighlightFilter).trigger();
    // The cancelled form left the count at 1; OK in the highlight form adds exactly one more.
    EXPECT_EQ(counter_.rows, 2);
    EXPECT_EQ(gHighlightFilter.levelTbd, 1);
    EXPECT_EQ(gHighlightFilterState, FilterStateAsStr(gHighlightFilter, false));
}

TEST_F(FilterCommandsTest, ResetFiltersGivesEveryFilterTheResetState) {
    openElement();
    // Record and text are both dirtied by hand, because the reset has to restore the two together.
    gHighlightFilter.levelLow = 1;
    gHighlightFilterState = "KFSv3`LOW`";
    gPrimaryFilter.levelHigh = 1;
    gFilterState = "KFSv3`HIGH`";
    gAdditionalFilters[0].levelNa = 1;
    gAdditionalFilterStates[0] = "KFSv3`NA`";
    menuItem(*window_, command::kResetFilters).trigger();
    // The highlight filter has a reset text of its own, and its rptInitiate goes to 0 where the
    // primary filter's goes to 1.
    EXPECT_EQ(gHighlightFilterState, "KFSv3`[0]`POR`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`");
    EXPECT_EQ(gHighlightFilter.levelLow, 0);
    EXPECT_EQ(gHighlightFilter.rptInitiate, 0);
    EXPECT_EQ(gFilterState, kResetFilterState);
    EXPECT_EQ(gPrimaryFilter.levelHigh, 0);
    EXPECT_EQ(gPrimaryFilter.rptInitiate, 1);
    ASSERT_EQ(gAdditionalFilterStates.size(), 2u);
    EXPECT_EQ(gAdditionalFilterStates[0], kResetFilterState);
    EXPECT_EQ(gAdditionalFilters[0].levelNa, 0);
    // Four filters are reset, yet the display is refreshed once.
    EXPECT_EQ(counter_.rows, 1);
}

// Clearing the filters shows more rows; the cursor stays on the item it stood on, wherever
// that item's row now is.
TEST_F(FilterCommandsTest, ClearingTheFiltersKeepsTheCursorOnItsItem) {
    openElement();
    // Some rows have to be hidden first, or the reset would bring none back and the cursor's item
    // would not move.
    WhenShown([](TFilterForm* form) {
        form->showRadio(1)->click();
        form->checkBox(FilterCheck::LevelHigh)->click();
        form->checkBox(FilterCheck::LevelLow)->click();
        form->okClick();
    });
    menuItem(*window_, command::kFilter).trigger();
    // The last item shown in the first column.
    int32_t row = -1;
    // There is no early exit: the last matching row wins, which leaves the most room for returning
    // rows above it. The row stays -1 if no item is shown.
    for (int32_t r = 0; r < gDisplayData.rowCount; ++r) {
        const uint8_t kind = gDisplayData.rows[static_cast<size_t>(r)].cells[0].kind;
        if (kind == kCellTemplate || kind == kCellProdRisk || kind == kCellProblem) row = r;
    }
    ASSERT_GE(row, 0);
    grid_.Select(row, 0);
    // Copied rather than referenced, since the reset rebuilds the rows.
    const TDisplayCell before = gDisplayData.rows[static_cast<size_t>(row)].cells[0];

    const int32_t rowsBefore = ws().totalRows();
    menuItem(*window_, command::kResetFilters).trigger();
    ASSERT_GT(ws().totalRows(), rowsBefore);
    const TDisplayCell after = gDisplayData.rows[static_cast<size_t>(grid_.Row())].cells[0];
    EXPECT_NE(grid_.Row(), row); // the item moved down: more rows stand before it now
    EXPECT_EQ(grid_.Col(), 0);
    // Kind, group and value together identify the item, whatever row it has moved to.
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.value, before.value);
}

} // namespace
