// The Edit Product Risks window on the offscreen platform: opened modally on a product risk or
// problem of the demonstration element, driven by keys and control changes from inside its
// modal loop, and closed with F10.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assessment/qt/ActionListForm.h"
#include "assessment/qt/EditActionForm.h"
#include "assessment/qt/EditProdRisksForm.h"
#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/SpellEdit.h"
#include "model/DemoProgramme.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/PersonRecord.h"
#include "setup/qt/PersonRecordForm.h"
#include "support/AcceptedRecordBoxes.h"

using namespace korva;

namespace {

// Tests open a demonstration element, then Run shows the window modally and executes the test's
// steps from a timer that fires inside the modal loop. The steps type, page and read the controls;
// what the window left in the element, the lock calls and the registry can be checked once Run
// returns. Form builds the window on first use and keeps it until DestroyForm or TearDown.
// Scripted message and warning services stand in for the real ones throughout, so the window has
// to be gone before they are put back.
class EditProdRisksFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both setters hand back the service they replace. TearDown reinstates it, because the
        // scripted ones are members of this fixture and die with it.
        previousUi_ = platform::setUi(&ui);
        previousWarnings_ = setOptionalWarningUi(&warnings);
        OptionalWarningHook = ShowOptionalWarning;
    }
    void TearDown() override {
        // The window goes first, so whatever its destructor does still runs against the scripted
        // services.
        form_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarnings_);
        OptionalWarningHook = nullptr;
    }

    // Every call appends another element. The reference outlives the local pointer, which relies
    // on appendOpenElement taking the element over.
    TElement& openDemo() {
        auto element = makeDemoProgrammeElement(TodayJulian());
        return *appendOpenElement(element);
    }

    // The host is filled in from gElements and gElementCount when the window is built, so a test
    // opens its element before the first call.
    TfrmEditProdRisks& Form() {
        if (!form_) {
            ProdRiskFormHost host;
            host.elements = OpenElements(gElements.data(), gElementCount);
            host.lockMainWindow = [this](bool locked) { lockCalls.push_back(locked); };
            host.refreshDisplay = [this](bool recompute) { refreshes.push_back(recompute); };
            form_ = std::make_unique<TfrmEditProdRisks>(std::move(host));
        }
        return *form_;
    }

    // Opens the window on an item and runs `steps` inside its modal loop; the window is then
    // closed with F10 (and, should a check keep it open, ended).
    bool Run(TElement& element, int32_t kind, int32_t category, int32_t item,
             const std::function<void(TfrmEditProdRisks&)>& steps) {
        TfrmEditProdRisks& form = Form();
        ranSteps = false;
        // A zero timer waits for an event loop, and the next one to run is the modal loop that
        // EditProdRisk starts. The locals captured by reference are still alive then, since
        // EditProdRisk has not returned. With the form as context, destroying it also cancels a
        // call still pending.
        QTimer::singleShot(0, &form, [&] {
            ranSteps = true;
            steps(form);
            if (form.isVisible()) Key(form, Qt::Key_F10);
            if (form.isVisible()) {
                stayedOpen = true;
                // Naming the base class bypasses any override of done in the window, so the modal
                // loop ends even when a check has just refused F10. Without this the test would
                // hang instead of failing on stayedOpen.
                form.QDialog::done(0);
            }
        });
        return form.EditProdRisk(element, kind, category, item);
    }

    // Sends a press and a release straight to one widget and returns after both were handled. The
    // target is the given control, or else the focus widget; a key that opens a modal dialog
    // therefore returns only after that dialog has closed.
    static void Key(QWidget& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    QWidget* control = nullptr) {
        QWidget* target = control ? control : QApplication::focusWidget();
        // A focus widget that belongs to another window, or no focus at all, would lose the key
        // for the window under test, so it goes to the window itself.
        if (!target || target->window() != &window) target = &window;
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &release);
    }

    // Destroys the window, which writes its placement.
    void DestroyForm() { form_.reset(); }

    // The model holds its texts as code page 1252 bytes, so the label is converted before the
    // comparison.
    static std::string Text(const QLabel* label) { return platform::toCp1252(label->text()); }

    platform::ScriptedUi ui;
    ScriptedOptionalWarningUi warnings;
    std::vector<bool> lockCalls;
    std::vector<bool> refreshes;
    // Reset by every Run; still false afterwards means the modal loop never came to the steps.
    bool ranSteps = false;
    // Not reset by Run, so it covers all the runs of one test.
    bool stayedOpen = false;

private:
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::unique_ptr<TfrmEditProdRisks> form_;
};

TEST_F(EditProdRisksFormTest, OpensOnAProductRiskAndPagesThroughTheGroup) {
    TElement& element = openDemo();
    // Group 1 holds the product risks and group 2 the problems. The same number is passed to Run
    // as the kind, while Get counts items from zero.
    TProdRisk* first = asProdRisk(element.riskTypes[1].items.Get(0));
    TProdRisk* second = asProdRisk(element.riskTypes[1].items.Get(1));
    ASSERT_NE(first, nullptr);
    Run(element, 1, first->catIndex, first->idnum, [&](TfrmEditProdRisks& form) {
        EXPECT_TRUE(
            form.windowTitle().startsWith(platform::fromCp1252("Edit " + product_risk + "  ( ")));
        EXPECT_EQ(platform::toCp1252(form.edtRiskId->text()), first->name);
        // The combo lists the ratings from high to low: probability 5 is row 1 and probability 1
        // is row 5.
        EXPECT_EQ(form.cbxProbability->currentIndex(), 6 - first->probability);
        // Searching backwards from position 0 makes this a starts-with test; the total after "of"
        // is left open.
        EXPECT_EQ(Text(form.numTemplateLbl).rfind("( 1 of ", 0), 0u);
        EXPECT_FALSE(form.RiskPrevBtn->isEnabled());
        EXPECT_TRUE(form.RiskNextBtn->isEnabled());
        EXPECT_EQ(platform::toCp1252(form.btnNextRiskItem->text()),
                  "Continue (Next " + product_risk + ")");
        // The lock slot is chosen by the group and holds the object id of the item being edited,
        // with 0 for none.
        EXPECT_EQ(element.editLocks[1], static_cast<int32_t>(first->objectId));
        Key(form, Qt::Key_PageDown);
        // Paging changes the item inside the same modal run, so the session is compared by pointer
        // with the group's second entry.
        EXPECT_EQ(form.session().item(), second);
        EXPECT_EQ(platform::toCp1252(form.edtRiskId->text()), second->name);
        EXPECT_TRUE(form.RiskPrevBtn->isEnabled());
        Key(form, Qt::Key_PageUp);
        EXPECT_EQ(form.session().item(), first);
    });
    EXPECT_TRUE(ranSteps);
    EXPECT_FALSE(stayedOpen);
    // One pair for the whole run: paging to another item neither unlocks nor locks the main window
    // again.
    EXPECT_EQ(lockCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(element.editLocks[1], 0) << "closing releases the item";
}

TEST_F(EditProdRisksFormTest, AProblemTakesItsOwnLabels) {
    TElement& element = openDemo();
    TProdRisk* first = asProdRisk(element.riskTypes[2].items.Get(0));
    ASSERT_NE(first, nullptr);
    // Kind 2 goes through the same window; the title and the button take the word for a problem
    // instead of a product risk.
    Run(element, 2, first->catIndex, first->idnum, [&](TfrmEditProdRisks& form) {
        EXPECT_TRUE(
            form.windowTitle().startsWith(platform::fromCp1252("Edit " + korva::problem + "  ( ")));
        EXPECT_EQ(platform::toCp1252(form.btnNextRiskItem->text()),
                  "Continue (Next " + korva::problem + ")");
    });
    EXPECT_TRUE(ranSteps);
}

// Types a next action, adds an action with its expected ratings in the List of Actions (F7,
// Ins), completes the open actions there (F6) and closes the list: the item takes the last
// action's ratings and its level.
TEST_F(EditProdRisksFormTest, ActionListCompletionMovesTheRatingsAndTheLevel) {
    TElement& element = openDemo();
    TProdRisk* risk = asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_NE(risk, nullptr);
    // A risk already at Low would let the level check at the end pass without any change.
    ASSERT_NE(risk->level, kLevelLow);
    const int32_t before = risk->actions.count;
    bool listShown = false;
    bool editorShown = false;
    Run(element, 1, risk->catIndex, risk->idnum, [&](TfrmEditProdRisks& form) {
        form.actionEdit->setFocus();
        form.actionEdit->setPlainText(QStringLiteral("Survey the depot approach"));
        // The typed text reaches the session's next action at once, without leaving the box.
        EXPECT_EQ(form.session().nextAction()->text, "Survey the depot approach");
        // Queued before F7 is sent, because that key press does not return until the list has
        // closed. The callback runs inside the list's own modal loop; the editor opened by Insert
        // below is handled the same way.
        QTimer::singleShot(0, &form, [&] {
            auto* list = qobject_cast<TActionForm*>(QApplication::activeModalWidget());
            if (list == nullptr) return;
            listShown = true;
            // Every action already there is completed first.
            for (int32_t i = 0; i < before; ++i) Key(*list, Qt::Key_F6);
            QTimer::singleShot(0, list, [&] {
                auto* editor = qobject_cast<TEditActionForm*>(QApplication::activeModalWidget());
                if (editor == nullptr) return;
                editorShown = true;
                // Asks whether the panel itself was hidden, whatever the state of its parents.
                EXPECT_FALSE(editor->pnlRatings->isHidden());
                editor->ActionEdit->setPlainText(QStringLiteral("Fit rail dampers"));
                editor->cbxLikelihood->setCurrentIndex(5); // 1 - Very Low
                for (QComboBox* impact : editor->cbxImpact) impact->setCurrentIndex(5);
                Key(*editor, Qt::Key_F10);
                // Should F10 be refused, the editor is still closed; otherwise the Insert key
                // press below would not return.
                if (editor->isVisible()) editor->reject();
            });
            Key(*list, Qt::Key_Insert);
            // Just one row more than at the start: typing the next action's text added none, and
            // the row comes from Insert alone.
            EXPECT_EQ(list->session().rowCount(), before + 1);
            Key(*list, Qt::Key_F6); // the new action, selected after New
            Key(*list, Qt::Key_F10);
            if (list->isVisible()) list->reject();
        });
        Key(form, Qt::Key_F7);
        // Row 5 is rating 1, so the window already shows the new action's rating when the list has
        // closed.
        EXPECT_EQ(form.cbxProbability->currentIndex(), 5);
        // Every action is completed by now, which leaves no next action and gives the label its
        // text.
        EXPECT_EQ(form.session().nextAction(), nullptr);
        EXPECT_EQ(Text(form.TimeLeftLbl), "No Next Action");
    });
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(editorShown);
    EXPECT_FALSE(stayedOpen);
    ASSERT_EQ(risk->actions.count, before + 1);
    EXPECT_EQ(risk->probability, 1);
    EXPECT_EQ(risk->perfImpact, 1);
    EXPECT_EQ(risk->level, kLevelLow);
    EXPECT_EQ(risk->lastUpdate, TodayJulian());
    EXPECT_NE(element.modified, 0);
}

// A new name typed into a person box is offered for the personnel list once, whichever key
// moves on from the box: the record box taking the focus from the editor is no second leaving.
TEST_F(EditProdRisksFormTest, ANewNameInAPersonBoxIsOfferedOnceByTheKeyThatMovesOn) {
    for (const int key : {int(Qt::Key_PageDown), int(Qt::Key_F10)}) {
        SCOPED_TRACE(key == Qt::Key_F10 ? "F10" : "PgDn");
        // A fresh element for each key, so the name is unknown to its personnel list both times.
        TElement& element = openDemo();
        TProdRisk* first = asProdRisk(element.riskTypes[1].items.Get(0));
        ASSERT_NE(first, nullptr);
        const int32_t persons = element.personnelCount;
        // Must exist before Run, since it deals with the record box that comes up inside the modal
        // loop and counts it.
        AcceptedRecordBoxes boxes;
        Run(element, 1, first->catIndex, first->idnum, [&](TfrmEditProdRisks& form) {
            form.activateWindow();
            // Focus events reach a box only in an active window, and activation arrives through
            // the event queue. The limit of 100 rounds keeps the test from hanging if it never
            // comes.
            for (int i = 0; i < 100 && !form.isActiveWindow(); ++i) QApplication::processEvents();
            form.PerformCBX->setFocus();
            form.PerformCBX->setEditText(QStringLiteral("Quinn Newcomer"));
            Key(form, key);
        });
        EXPECT_EQ(boxes.shown, 1);
        ASSERT_EQ(element.personnelCount, persons + 1);
        // The count taken before is also the zero-based index of the person appended last.
        EXPECT_EQ(element.personnel.Get(persons)->name, "Quinn Newcomer");
        // The item refers to a person by object id, not by position in the list.
        EXPECT_EQ(first->perform, element.personnel.Get(persons)->objectId);
        // The next round opens another element, so the window is dropped and Form builds a new
        // host that includes it.
        DestroyForm();
    }
}

// A person box that keeps the focus while the editor moves to the next item offers its names
// to F4 and to a click on its arrow: opening the list fills it.
TEST_F(EditProdRisksFormTest, APersonBoxThatKeptTheFocusOpensItsListAfterPgDn) {
    TElement& element = openDemo();
    TProdRisk* first = asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_NE(first, nullptr);
    Run(element, 1, first->catIndex, first->idnum, [&](TfrmEditProdRisks& form) {
        form.activateWindow();
        for (int i = 0; i < 100 && !form.isActiveWindow(); ++i) QApplication::processEvents();
        form.MonitorCBX->setFocus();
        // A failed ASSERT leaves just this lambda; Run still closes the window afterwards.
        ASSERT_EQ(QApplication::focusWidget(), form.MonitorCBX);
        Key(form, Qt::Key_PageDown);
        // The box did not lose the focus, so no focus-in event announces the new item and filling
        // the list cannot depend on one.
        ASSERT_EQ(QApplication::focusWidget(), form.MonitorCBX);
        const QString shown = form.MonitorCBX->currentText();
        Key(form, Qt::Key_F4);
        EXPECT_TRUE(form.MonitorCBX->view()->isVisible());
        EXPECT_GT(form.MonitorCBX->count(), 1);
        // Filling the list must leave the assigned name in the edit field as it was.
        EXPECT_EQ(form.MonitorCBX->currentText(), shown);
        form.MonitorCBX->hidePopup();
        Key(form, Qt::Key_PageDown);
        // Alt+Down is the other key that opens a combo's list, tried here on the item after the
        // next PgDn.
        Key(form, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(form.MonitorCBX->view()->isVisible());
        EXPECT_GT(form.MonitorCBX->count(), 1);
        form.MonitorCBX->hidePopup();
    });
    EXPECT_TRUE(ranSteps);
}

TEST_F(EditProdRisksFormTest, GroupWithoutItemsShowsNothing) {
    TElement& element = openDemo();
    const uint16_t count = element.riskTypes[2].itemCount;
    // Only the count is changed; the items stay where they are, so putting the count back at the
    // end restores the group.
    element.riskTypes[2].itemCount = 0;
    bool shown = false;
    // Set up by hand instead of through Run, without steps or F10. If no modal loop starts, it
    // fires in processEvents below, while shown is still in scope.
    QTimer::singleShot(0, [&] { shown = Form().isVisible(); });
    EXPECT_FALSE(Form().EditProdRisk(element, 2, 1, 1));
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    element.riskTypes[2].itemCount = count;
}

} // namespace

// A placement an earlier version wrote one level too deep is taken once, and the next close
// writes it where it belongs and removes the misplaced one.
TEST_F(EditProdRisksFormTest, PlacementUnderTheDoubledKeyIsReadOnceAndWrittenWhereItBelongs) {
    auto& reg = platform::registry();
    constexpr auto hive = platform::Hive::CurrentUser;
    const std::string right = programSettingsKey() + "\\Forms\\frmEditProdRisks";
    const std::string doubled = right + "\\Forms\\frmEditProdRisks";
    // With the proper key gone, a size can come only from the doubled one.
    reg.deleteKey(hive, right);
    for (const auto& [name, value] : {std::pair<const char*, uint32_t>{"Left", 30},
                                      {"Top", 40},
                                      {"Width", 900},
                                      {"Height", 820},
                                      {"WindowState", 0}})
        ASSERT_TRUE(reg.writeDword(hive, doubled, name, value));
    TElement& element = openDemo();
    TProdRisk* first = asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_NE(first, nullptr);
    QSize shownSize;
    // The size is taken while the window shows, before closing it.
    Run(element, 1, first->catIndex, first->idnum,
        [&](TfrmEditProdRisks& form) { shownSize = form.size(); });
    EXPECT_EQ(shownSize, QSize(900, 820));
    // The placement is written when the window is destroyed, not when F10 closes it, so this has
    // to come before the registry checks.
    DestroyForm();
    EXPECT_EQ(reg.readDword(hive, right, "Width"), 900u);
    EXPECT_EQ(reg.readDword(hive, right, "Height"), 820u);
    EXPECT_FALSE(reg.keyExists(hive, doubled));
    // The intermediate key goes too, not just the leaf that held the values.
    EXPECT_FALSE(reg.keyExists(hive, right + "\\Forms"));
}
