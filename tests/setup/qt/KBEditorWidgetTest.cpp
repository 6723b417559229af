// The structure editor, its item dialogs and the Baselining hub on the offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/FormPlacement.h"
#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/ElementFixtures.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "setup/KBItemRules.h"
#include "setup/KnownElement.h"
#include "setup/qt/Baselining.h"
#include "setup/qt/KBEditor.h"
#include "setup/qt/KBItemDialogs.h"
#include "support/ModalDialogs.h"

namespace korva::kb {
namespace {

// Drives the editor, the item dialogs and the hub through their buttons, fields and keys, then
// checks what reached the tree and the element. Each Widgets test gets a new known element with a
// tree built over it, and scripted message and warning services that answer from a queue and
// record their calls. Item dialogs are either made with makeItemDialog and worked directly, or
// opened modally; a modal call blocks, so its whenModalShown callback must be registered first.
// Editor tests open a KBEditorSession on the same element and must take their nodes from
// session.tree(), not from the fixture's tree.
struct Widgets : ::testing::Test {
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    ScriptedOptionalWarningUi optional;
    OptionalWarningUi* previousOptional = nullptr;
    std::unique_ptr<TElement> element = makeKnownElement();
    // Declared after element so that it is destroyed first. It is built over that element, and
    // changes a test makes to the element later, such as a milestone date, are seen through it.
    std::unique_ptr<KBTree> tree;
    void SetUp() override {
        // The service set before is kept for TearDown, since the scripted one is a member and dies
        // with the fixture.
        previousUi = platform::setUi(&ui);
        previousOptional = setOptionalWarningUi(&optional);
        // Without this, state the item dialogs keep between them would carry over from one test to
        // the next.
        resetItemDialogState();
        tree = std::make_unique<KBTree>(*element);
        tree->Build();
    }
    void TearDown() override {
        // Put back while ui and optional still exist, so that neither service is left pointing at
        // a destroyed object.
        platform::setUi(previousUi);
        setOptionalWarningUi(previousOptional);
    }
};

// A new node has no name yet, so OK and Next stay off until one is typed. The dialog is made but
// never run modally, which lets the test read it between steps.
TEST_F(Widgets, NewCategoryNeedsANameAndShowsItsWeightShare) {
    KBNode* parent = tree->group(0)->firstChild();
    KBNode* node = NewCategoryNode(*tree, parent);
    auto dialog = makeItemDialog(nullptr, *tree, node);
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_FALSE(dialog->nextButton()->isEnabled());
    // The keys' labels grey with their buttons.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->property("keyHint").toBool()) {
            EXPECT_FALSE(label->isEnabled()) << label->text().toStdString();
        }
    auto* name = dialog->findChild<TSpellCheckEdit*>("edtName");
    name->setTextValue("Design");
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    // Siblings weigh 30 and 50 and the category 20: 20 per cent of 100.
    for (auto& child : parent->children) {
        // Clears the weights the fixture brought along, so that only the two siblings added below
        // and the node itself count towards the total.
        if (child->category() && child.get() != node) child->category()->weight = 0;
        if (child->item()) child->item()->weight = 0;
    }
    KBNode* a = NewCategoryNode(*tree, parent);
    a->category()->weight = 30;
    KBNode* b = NewCategoryNode(*tree, parent);
    b->category()->weight = 50;
    // The siblings got their weights after the dialog was made, so a total taken when it opened
    // would be wrong here. It has to be read from the tree again: 30 + 50 + 20 = 100.
    dialog->findChild<TUintEdit*>("edtCategoryWeight")->setValue(20);
    EXPECT_EQ(dialog->findChild<QLabel*>("lblTotalParentWeight")->text(), "out of 100 (  20.0% )");
    dialog->okClick();
    EXPECT_EQ(dialog->result(), kResultOk);
    EXPECT_EQ(node->category()->name, "Design");
    // Once OK has accepted the node, the tree must no longer hold it as the unfinished new item.
    EXPECT_EQ(tree->newItemNode, nullptr);
}

// Three nodes end up with the same name apart from case. The first save is refused with No, the
// second accepted with an answer that holds, and the third must pass without a question.
TEST_F(Widgets, DuplicateNameAsksAndTheSessionAnswerHolds) {
    tree->group(0)->firstChild()->category()->name = "Design";
    KBNode* second = tree->group(0)->children[1].get();
    auto dialog = makeItemDialog(nullptr, *tree, second);
    // Lower case on purpose: the comparison with "Design" ignores case, as it must again for
    // "DESIGN" further down.
    dialog->findChild<TSpellCheckEdit*>("edtName")->setTextValue("design");
    // A plain No stops the save and is not remembered, so the next save asks again.
    optional.queueAnswer(platform::idNo);
    EXPECT_FALSE(dialog->save());
    // The true makes the answer hold for later warnings as well, which is why no third answer is
    // queued.
    optional.queueAnswer(platform::idYes, true);
    EXPECT_TRUE(dialog->save());
    ASSERT_EQ(optional.calls().size(), 2u);
    KBNode* third = tree->group(0)->children[2].get();
    auto another = makeItemDialog(nullptr, *tree, third);
    another->findChild<TSpellCheckEdit*>("edtName")->setTextValue("DESIGN");
    EXPECT_TRUE(another->save());
    EXPECT_EQ(optional.calls().size(), 2u); // silenced for the session
}

// A partly answered question needs a weight of at least 4 before OK is enabled: 3 is refused and 4
// is accepted.
TEST_F(Widgets, PartialQuestionWithSmallWeightKeepsOkDisabled) {
    KBNode* question = tree->group(0)->firstChild()->firstChild()->firstChild();
    // Set before the dialog is made, because the dialog takes its starting state from the node.
    question->question()->answer = kAnswerPartial;
    auto dialog = makeItemDialog(nullptr, *tree, question);
    auto* weight = dialog->findChild<TUintEdit*>("edtMaxWeight");
    weight->setValue(3);
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    weight->setValue(4);
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    // Pasted text with line breaks is compacted to one line.
    auto* future = dialog->findChild<QPlainTextEdit*>("futureEdit");
    future->setPlainText("Will you\r\nhave it?");
    EXPECT_EQ(future->toPlainText().contains('\n'), false);
}

// An empty future form is filled with the current form when its field gets the focus, so the user
// edits a copy of the wording instead of starting from nothing.
TEST_F(Widgets, EnteringAnEmptyFutureFormStartsFromTheCurrentForm) {
    KBNode* question = tree->group(0)->firstChild()->firstChild()->firstChild();
    question->question()->futureForm.clear();
    auto dialog = makeItemDialog(nullptr, *tree, question);
    auto* future = dialog->findChild<QPlainTextEdit*>("futureEdit");
    QFocusEvent focus(QEvent::FocusIn);
    // The dialog is never shown, so its fields cannot get real keyboard focus. The event is
    // therefore sent straight to the field.
    QCoreApplication::sendEvent(future, &focus);
    EXPECT_EQ(future->toPlainText(), QString::fromStdString(question->question()->currentForm));
}

// Reading a rating into its box and writing it back must undo each other. Probability goes in as
// 5, is not touched, and must still be 5 after the save.
TEST_F(Widgets, ProductRiskRatingsMapThroughTheInvertedScale) {
    KBNode* node = tree->group(1)->firstChild()->firstChild();
    node->risk()->probability = 5;
    auto dialog = makeItemDialog(nullptr, *tree, node);
    EXPECT_EQ(dialog->findChild<QComboBox*>("cbxProbability")->currentText(), "5 - Very High");
    // Entry 6 of the box must be stored as a safe impact of 6.
    dialog->findChild<QComboBox*>("cbxSafeImpact")->setCurrentIndex(6);
    ASSERT_TRUE(dialog->save());
    EXPECT_EQ(node->risk()->safeImpact, 6);
    EXPECT_EQ(node->risk()->probability, 5);
}

// Without a date on the first milestone, editNodeDialog reports the message and returns cancel
// before any dialog opens. No callback is registered, so a dialog that did open would block the
// test.
TEST_F(Widgets, TemplatesAndRisksNeedMilestoneDates) {
    // A date of 0 counts as not entered.
    element->milestones[0].date = 0;
    KBNode* node = tree->group(0)->firstChild()->firstChild();
    EXPECT_EQ(editNodeDialog(nullptr, *tree, node), kResultCancel);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text,
              "Milestone dates must be entered before you can edit Templates!");
}

TEST_F(Widgets, ANewProcessRiskInAProgrammeThatStartsLaterCanBeSaved) {
    // Pins today to 24 December 2026, so that the dates below are counted from a known day.
    platform::setTimeSource([] { return platform::LocalDateTime{2026, 12, 24, 9, 0, 0, 0}; });
    const int32_t today = EncodeJulian(2026, 12, 24);
    // 120 days on from 24 December 2026 is 23 April 2027, well after today.
    const int32_t start = today + 120;
    element->milestones[0].date = start;
    element->milestones[0].name = "Kick-off";
    KBNode* category = tree->group(0)->firstChild();
    KBNode* node = NewTemplateNode(*tree, category);
    // A new process risk begins on the later of today and the first milestone's date. Here that is
    // the milestone, while the last update is still today.
    EXPECT_EQ(node->templ()->begActivityDate, start);
    EXPECT_EQ(node->templ()->lastUpdate, today);
    auto dialog = makeItemDialog(nullptr, *tree, node);
    dialog->findChild<TSpellCheckEdit*>("edtName")->setTextValue("Late start");
    auto* begin = dialog->findChild<TASDateTimePickerEx*>("dtpBeginActivity");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->Udate(), start);
    EXPECT_TRUE(dialog->save());

    // A date before the programme's start is refused with the date to set.
    begin->setUdate(start - 1);
    // One day too early is enough to be refused. The same dialog is used again, so a successful
    // save must not stop a later one from being checked.
    EXPECT_FALSE(dialog->save());
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text,
              "Begin activity date can not be less then Milestone 0 !\r\rSet the Begin Activity "
              "Date to " +
                  JulianToText(start) + " (the date of Kick-off) or later.");

    // In a programme that has started, a new process risk starts today.
    element->milestones[0].date = today - 30;
    // With the first milestone 30 days in the past, today is the later of the two dates.
    EXPECT_EQ(NewTemplateNode(*tree, category)->templ()->begActivityDate, today);
}

// The number has to be given when the node is created, not when its dialog is accepted, so it is
// read once while the dialog is open and once after.
TEST_F(Widgets, NewItemsShowTheirNumberInTheTreeAtOnce) {
    KBEditorSession session(*element);
    TfrmModiStructure editor(session);
    KBTree& t = session.tree();
    // Read before the item is added, since the new item takes the next number. A counter of 4
    // would give the new item number 5.
    const int32_t counter = element->riskTypes[1].itemNumberCounter;
    // The focused node decides where addEditItem puts the new item, so a category of the second
    // group is chosen for a risk.
    editor.focusNode(t.group(1)->firstChild());
    const std::string number = itemNumberLabel("B-", counter + 1, counter + 1);
    QString whileOpen;
    testui::whenModalShown([&](QWidget* modal) {
        // The new item in the tree behind its dialog already shows its number.
        whileOpen = editor.treeview()->currentItem()->text(0);
        modal->findChild<TSpellCheckEdit*>("edtName")->setTextValue("Late parts");
        static_cast<KBItemDialog*>(modal)->okButton()->click();
    });
    // Blocks until the callback has clicked OK. Afterwards the session's focused node is the new
    // risk.
    editor.addEditItem(4);
    KBNode* created = t.focused;
    ASSERT_TRUE(created && created->risk());
    ASSERT_NE(created->risk()->riskidnum, 0);
    EXPECT_TRUE(whileOpen.startsWith(QString::fromStdString(number)))
        << whileOpen.toStdString() << " / " << number;
    EXPECT_TRUE(
        editor.treeview()->currentItem()->text(0).startsWith(QString::fromStdString(number)))
        << editor.treeview()->currentItem()->text(0).toStdString() << " / " << number;
    session.cancel();
}

TEST_F(Widgets, EditorKeepsItsWindowPlacement) {
    // Declared outside the inner block so that one session serves both editors: the first must be
    // destroyed before the placement is read.
    KBEditorSession session(*element);
    {
        TfrmModiStructure editor(session);
        editor.show();
        editor.resize(1111, 666);
        editor.reject(); // closing stores the placement, destroying writes it
    }
    const TStoredPlacement stored = readStoredPlacement(
        platform::registry(), "\\Software\\NORVEX\\Modify Knowledge Base", "frmModiStructure");
    // A missing value becomes 0, so a placement that was not stored fails the comparison instead
    // of raising an exception.
    EXPECT_EQ(stored.width.value_or(0), 1111);
    EXPECT_EQ(stored.height.value_or(0), 666);
    TfrmModiStructure again(session);
    EXPECT_EQ(again.height(), 666); // the width is held to the test screen's
    session.cancel();
}

// Cancelling the dialog must take the pending node out of the tree again and return the focus to
// the category it was started from.
TEST_F(Widgets, EditorCancelsANewItemWhoseDialogIsCancelled) {
    KBEditorSession session(*element);
    TfrmModiStructure editor(session);
    KBTree& t = session.tree();
    KBNode* category = t.group(0)->firstChild();
    editor.focusNode(category);
    // Counted before the add, as the new node is already in the tree while its dialog is open.
    const size_t children = category->children.size();
    testui::whenModalShown(
        [](QWidget* modal) { static_cast<QDialog*>(modal)->done(kResultCancel); });
    editor.addEditItem(1);
    EXPECT_EQ(category->children.size(), children);
    EXPECT_EQ(t.focused, category);
    EXPECT_TRUE(editor.okButton()->isEnabled());
    // At most one of the two buttons may be enabled at a time; both being disabled is accepted
    // too.
    EXPECT_FALSE(editor.makeNaButton()->isEnabled() && editor.restoreNaButton()->isEnabled());
    session.cancel();
}

// Checks that the name field has the focus as soon as each dialog opens, so that typing goes there
// without a click, and that F6 leads from a new category to a new template inside it.
TEST_F(Widgets, NewCategoryAndItsF6TemplateTakeTheirNamesAsTyped) {
    KBEditorSession session(*element);
    TfrmModiStructure editor(session);
    KBTree& t = session.tree();
    editor.focusNode(t.group(0)->firstChild());
    QString categoryFocus;
    QString templateFocus;
    // The keys go where the focus is, as the keyboard sends them.
    const auto typeIntoFocus = [](QWidget* modal, const char* text) {
        // With no focused field the keys go to the dialog itself, and the object name returned
        // then shows that the focus was not on edtName.
        QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClicks(target, text);
        return target->objectName();
    };
    testui::whenModalShown([&](QWidget* category) {
        categoryFocus = typeIntoFocus(category, "Quay Structure");
        // Registered inside the first callback and before F6, because F6 opens the template's
        // dialog while the category's call is still running.
        testui::whenModalShown([&](QWidget* templ) {
            templateFocus = typeIntoFocus(templ, "Crane rails");
            static_cast<KBItemDialog*>(templ)->okButton()->click();
        });
        QTest::keyClick(category, Qt::Key_F6);
        // Closes the category dialog if F6 did not, so that addEditItem returns and the checks
        // fail instead of the test hanging.
        if (category->isVisible()) static_cast<QDialog*>(category)->done(kResultCancel);
    });
    editor.addEditItem(1);
    EXPECT_EQ(categoryFocus, "edtName");
    EXPECT_EQ(templateFocus, "edtName");
    // The focus ends on the template, the last item made, and its parent leads back to the new
    // category.
    KBNode* created = t.focused;
    ASSERT_TRUE(created && created->templ());
    EXPECT_EQ(created->templ()->name, "Crane rails");
    ASSERT_TRUE(created->parent && created->parent->category());
    EXPECT_EQ(created->parent->category()->name, "Quay Structure");
    session.cancel();
}

// Runs the same drop twice: once to undo it, and once to let OK write it to the element.
TEST_F(Widgets, EditorDropEnablesUndoAndOkRebuilds) {
    KBEditorSession session(*element);
    TfrmModiStructure editor(session);
    KBTree& t = session.tree();
    KBNode* moved = t.group(0)->children[3].get();
    editor.focusNode(moved);
    EXPECT_TRUE(editor.dropAt(t.group(0)->firstChild(), 2 /* on */));
    EXPECT_TRUE(editor.undoButton()->isEnabled());
    editor.btnUndoClick();
    EXPECT_FALSE(editor.undoButton()->isEnabled());
    // Compared by pointer: undo must put the same node back in fourth place, not an equal copy.
    EXPECT_EQ(t.group(0)->children[3].get(), moved);
    editor.focusNode(moved);
    editor.dropAt(t.group(0)->firstChild(), 2);
    // Copied before OK, which rebuilds the element, so the check below does not depend on the node
    // afterwards.
    const std::string name = moved->category()->name;
    editor.okBtnClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The category that stood fourth is now the first one in the element, so the new order was
    // written back and not only shown.
    EXPECT_EQ(element->riskTypes[0].categories[0]->name, name);
}

// A number field could keep Enter or Escape for itself. Each row names a node, its weight field,
// the key pressed there and the result the dialog must then close with.
TEST_F(Widgets, EscapeAndEnterInAWeightFieldReachTheDialog) {
    KBNode* category = tree->group(0)->firstChild();
    KBNode* templ = category->firstChild();
    KBNode* question = templ->firstChild();
    KBNode* risk = tree->group(1)->firstChild()->firstChild();
    const struct {
        KBNode* node;
        const char* field;
        Qt::Key key;
        int32_t result;
    } cases[] = {
        {category, "edtCategoryWeight", Qt::Key_Return, kResultOk},
        {templ, "edtTemplateWeight", Qt::Key_Escape, kResultCancel},
        {question, "edtMaxWeight", Qt::Key_Enter, kResultOk},
        {risk, "edtWeight", Qt::Key_Escape, kResultCancel},
        {risk, "edtWeight", Qt::Key_Return, kResultOk},
    };
    for (const auto& c : cases) {
        // Capturing by reference is sound here, as the callback runs inside the editNodeDialog
        // call below, while c is still in scope.
        testui::whenModalShown([&](QWidget* modal) {
            auto* weight = modal->findChild<TUintEdit*>(c.field);
            weight->setFocus();
            QTest::keyClick(weight, c.key);
            // 999 matches no expected result, so a key that never reached the dialog shows up as a
            // failed comparison and not as a hang.
            if (modal->isVisible()) static_cast<QDialog*>(modal)->done(999); // swallowed
        });
        // A local pointer that may be changed, since the rows of the table are const.
        KBNode* node = c.node;
        EXPECT_EQ(editNodeDialog(nullptr, *tree, node), c.result) << c.field << " " << c.key;
    }
}

// Leaving the field at 0 asks a question. Cancel returns to the field; OK marks the question not
// applicable and restores the weight from when the field was last entered, which need not be the
// stored one.
TEST_F(Widgets, LeavingAQuestionWeightAtZeroAsksAndRestoresTheWeightItHad) {
    KBNode* question = tree->group(0)->firstChild()->firstChild()->firstChild();
    question->question()->maxWeight = 6;
    question->question()->answer = kAnswerUnknown;
    auto dialog = makeItemDialog(nullptr, *tree, question);
    dialog->show();
    dialog->activateWindow();
    // Tab moves the real focus only in an active window, and the question depends on the field
    // losing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* weight = dialog->findChild<TUintEdit*>("edtMaxWeight");
    QRadioButton* notApplicable = nullptr;
    for (QRadioButton* rb : dialog->findChildren<QRadioButton*>())
        if (rb->text() == "&Not Applicable") notApplicable = rb;
    ASSERT_NE(notApplicable, nullptr);
    // Types 7 and leaves, then comes back and clears the field. The weight on entry is then 7
    // while the node still holds 6, so the restored value shows which of the two was used.
    const auto typeZeroAndTab = [&] {
        weight->setFocus();
        QTest::keyClick(weight, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(weight, "7");
        QTest::keyClick(weight, Qt::Key_Tab); // entered with 7 now
        weight->setFocus();
        QTest::keyClick(weight, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(weight, Qt::Key_Backspace);
        QTest::keyClick(weight, Qt::Key_Tab);
        // Lets events that were queued by the focus change run before the test looks at the
        // result.
        QTest::qWait(20);
    };
    // Cancel: back in the field, still 0 and applicable.
    ui.queueAnswer(platform::idCancel);
    typeZeroAndTab();
    ASSERT_EQ(ui.calls().size(), 1u);
    // A result of 0 from rfind with position 0 means the text starts with this sentence; the rest
    // of the message is not checked.
    EXPECT_EQ(ui.calls()[0].text.rfind("The weight of a Question can not be set to zero!", 0), 0u);
    EXPECT_EQ(dialog->focusWidget(), weight);
    EXPECT_EQ(weight->Value(), 0);
    EXPECT_FALSE(notApplicable->isChecked());
    // OK: not applicable, with the weight the field had when it was entered.
    ui.queueAnswer(platform::idOk);
    // The field still has the focus and holds 0, so one more Tab is enough to ask again.
    QTest::keyClick(weight, Qt::Key_Tab);
    QTest::qWait(20);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_TRUE(notApplicable->isChecked());
    EXPECT_EQ(weight->Value(), 7);
    EXPECT_NE(dialog->focusWidget(), weight);
    dialog->okClick();
    EXPECT_EQ(ui.calls().size(), 2u); // asked once
    EXPECT_EQ(question->question()->answer, kAnswerNotApplicable);
    EXPECT_EQ(question->question()->maxWeight, 7);
}

// F10 pressed inside a number field must accept the dialog, and the label naming that key must be
// there.
TEST_F(Widgets, BaseNumbersDialogTakesF10FromItsFields) {
    int32_t bases[3] = {0, 0, 0};
    bool labelled = false;
    testui::whenModalShown([&](QWidget* modal) {
        for (const QLabel* label : modal->findChildren<QLabel*>())
            labelled = labelled || label->text() == "F10:";
        auto* product = modal->findChild<QSpinBox*>("numProdBaseIds");
        product->setFocus();
        QTest::keyClick(product, Qt::Key_A, Qt::ControlModifier);
        // The minus is dropped and the digits are kept, so -1000 is taken as 1000.
        QTest::keyClicks(product, "-1000");
        QTest::keyClick(product, Qt::Key_F10);
        // Rejecting makes the call below return false, so an F10 the field kept fails the
        // assertion instead of blocking.
        if (modal->isVisible()) static_cast<QDialog*>(modal)->reject(); // F10 did nothing
    });
    ASSERT_TRUE(SetRiskIdBaseNumbers(nullptr, bases));
    EXPECT_TRUE(labelled);
    EXPECT_EQ(bases[0], 0);
    EXPECT_EQ(bases[1], 1000); // the minus is not taken
    EXPECT_EQ(bases[2], 0);
}

TEST_F(Widgets, HubDatesAndWeightsGlyphsTakeTheButtonTextColour) {
    const QPalette previous = QApplication::palette();
    QPalette palette = previous;
    // A colour unlikely to turn up in a glyph by chance, so finding it means the palette was used.
    const QColor text(0x12, 0x80, 0x34);
    palette.setColor(QPalette::ButtonText, text);
    // Set before the hub is made, so that its icons are drawn with this colour. The palette
    // belongs to the whole application and has to be put back at the end.
    QApplication::setPalette(palette);
    {
        TBaselining hub(nullptr, OpenElements(gElements.data(), gElementCount));
        for (const int32_t tag : {2, 6}) {
            const QPushButton* button = hub.buttonWithTag(tag);
            ASSERT_FALSE(button->icon().isNull()) << tag;
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            int32_t inText = 0;
            int32_t black = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x) {
                    const QColor c = glyph.pixelColor(x, y);
                    // Only fully opaque pixels are compared, since the soft edges of a glyph blend
                    // its colour with transparency.
                    if (c.alpha() == 255 && c.rgb() == text.rgb()) ++inText;
                    if (c.alpha() == 255 && c.rgb() == QColor(Qt::black).rgb()) ++black;
                }
            // More than 20 matching pixels show that a glyph was really drawn, and no black ones
            // show that no part kept a fixed colour.
            EXPECT_GT(inText, 20) << tag;
            EXPECT_EQ(black, 0) << tag;
        }
    }
    QApplication::setPalette(previous);
}

// The baseline count goes up once for a run in which the element was changed, however many changes
// were made, and stays the same for a run that was only opened and closed.
TEST_F(Widgets, HubCountsRunsThatChangedTheElement) {
    TElement* open = nullptr;
    {
        auto owned = makeFixtureElement(demoElementShape());
        // The pointer is kept because the element is used after owned has gone out of scope.
        open = appendOpenElement(owned);
    }
    ASSERT_NE(open, nullptr);
    // Starts from unmodified, so that only the service below can mark the element as changed.
    open->modified = 0;
    const int32_t count = open->baselineCount;
    ServiceRegistry services;
    int32_t calls = 0;
    // Stands in for the personnel editor: it counts its calls and marks the element as modified.
    // Providing it is what enables the button with tag 4.
    services.provide<void(TElement&)>(service::kEditPersonnel, [&](TElement& e) {
        ++calls;
        e.modified = 1;
    });
    {
        TBaselining hub(&services, OpenElements(gElements.data(), gElementCount));
        EXPECT_FALSE(hub.buttonWithTag(1)->isEnabled()); // nobody provides it yet
        EXPECT_TRUE(hub.buttonWithTag(3)->isEnabled());
        EXPECT_TRUE(hub.buttonWithTag(4)->isEnabled());
        testui::whenModalShown([&](QWidget*) { hub.findChild<QPushButton*>("btnClose")->click(); });
        hub.ShowBaselining(0);
    }
    EXPECT_EQ(open->baselineCount, count);
    EXPECT_EQ(open->modified, 0);
    {
        TBaselining hub(&services, OpenElements(gElements.data(), gElementCount));
        testui::whenModalShown([&](QWidget*) {
            // Two clicks change the element twice in one run: calls reaches 2 but the baseline
            // count rises by 1.
            hub.buttonWithTag(4)->click();
            hub.buttonWithTag(4)->click();
            hub.findChild<QPushButton*>("btnClose")->click();
        });
        hub.ShowBaselining(0);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(open->baselineCount, count + 1);
    // A name of 80 characters is cut so that the whole caption comes to 77.
    EXPECT_EQ(baseliningCaption(std::string(80, 'x')).size(), 77u);
}

// Shows the editor on the demonstration element; with KORVA_SHOW_SECONDS set it stays up that
// long, for a look or a screenshot on a real display.
TEST_F(Widgets, EditorOnTheDemoElement) {
    auto demo = makeDemoProgrammeElement(TodayJulian());
    // The session works on demo, so it is declared after it and destroyed before it.
    KBEditorSession session(*demo);
    TfrmModiStructure editor(session);
    editor.resize(1100, 700);
    editor.expandCollapse(1);
    KBNode* first = session.tree().group(0)->firstChild();
    editor.focusNode(first->firstChild());
    editor.show();
    EXPECT_GT(editor.treeview()->topLevelItemCount(), 2);
    if (const char* seconds = std::getenv("KORVA_SHOW_SECONDS")) {
        // The timer closes the editor, which ends the loop below. The loop handles events itself
        // so that the window is painted and the timer can fire.
        QTimer::singleShot(std::atoi(seconds) * 1000, &editor, &QWidget::close);
        while (editor.isVisible()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    session.cancel();
}

} // namespace
} // namespace korva::kb

namespace korva::kb {
namespace {

// The hub and the item dialogs on the demonstration element; with KORVA_SHOW_SECONDS set each
// stays up that long, for a look or a screenshot on a real display.
TEST(WindowsForALook, HubAndItemDialogs) {
    auto demo = makeDemoProgrammeElement(TodayJulian());
    KBTree tree(*demo);
    tree.Build();
    const char* seconds = std::getenv("KORVA_SHOW_SECONDS");
    // Shows a window and returns at once when no time is set, so an unattended run does not wait.
    // Otherwise it handles events until the timer hides the window; text that is not a number
    // reads as 0 and hides it almost immediately.
    const auto look = [seconds](QWidget& window) {
        window.show();
        if (!seconds) return;
        QTimer::singleShot(std::atoi(seconds) * 1000, &window, &QWidget::hide);
        while (window.isVisible()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    ServiceRegistry services;
    TBaselining hub(&services, OpenElements(gElements.data(), gElementCount));
    hub.setWindowTitle(QString::fromStdString(baseliningCaption(demo->name)));
    look(hub);
    KBNode* category = tree.group(0)->firstChild();
    KBNode* templ = category->firstChild()->firstChild();
    for (KBNode* node :
         {category, templ, templ->firstChild(), tree.group(1)->firstChild()->firstChild()}) {
        // Each pass owns its dialog, which is destroyed before the next is made, so they are shown
        // one after another.
        auto dialog = makeItemDialog(nullptr, tree, node);
        ASSERT_NE(dialog, nullptr);
        look(*dialog);
    }
}

} // namespace
} // namespace korva::kb
