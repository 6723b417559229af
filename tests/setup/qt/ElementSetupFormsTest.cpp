// The element set-up windows as a user meets them: the selection editor in both code modes and
// its typing limits, Element Properties (Ok rule, the hidden field, dragging selections, Cancel
// leaving the saved file as it was), the notes window's Cancel question and read-only form, the
// security information dialog, the level editor and the hub's Graphics button.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "../PeopleFixture.h"
#include "controls/OptWarning.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "model/ElementFile.h"
#include "model/ItemCaptions.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "registry/ServiceKeys.h"
#include "setup/ElementProps.h"
#include "setup/qt/Baselining.h"
#include "setup/qt/ClassLevelsForm.h"
#include "setup/qt/ElementPropsForm.h"
#include "setup/qt/NotesForm.h"
#include "setup/qt/SecurityInfoForm.h"
#include "setup/qt/UdsEditor.h"

namespace peoplefix {
namespace {

// Sends press and release straight to the widget and returns once both are handled, so neither
// focus nor an active window is needed. An edit field inserts the event's text and not its key
// code, so a key meant to type something has to come with its text.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types the text key by key, as the keyboard would.
void Type(QWidget* widget, const QString& text) {
    // Qt numbers the letter keys by their upper-case characters, while the text keeps the case
    // asked for: 'b' is sent as key 0x42 with the text "b".
    for (const QChar c : text) Key(widget, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Shows the window with KORVA_SHOW_SECONDS set, for a look or a screenshot on a real display.
void Look(QWidget& window) {
    const char* seconds = std::getenv("KORVA_SHOW_SECONDS");
    // Without the variable nothing is shown or waited for, so normal runs lose no time here.
    if (!seconds) return;
    window.show();
    // A value that is not a number counts as 0 seconds. The loop below also ends if somebody
    // closes the window by hand.
    QTimer::singleShot(std::atoi(seconds) * 1000, &window, &QWidget::hide);
    while (window.isVisible()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    window.show(); // the test goes on with the window as it was
}

// The file image the element would be saved as (the file key kept, so that two images of
// an unchanged element are equal).
std::string fileImage(const TElement& element) {
    std::string image;
    EXPECT_EQ(encodeElementFile(element, image).result, 0);
    return image;
}

// Whether the label is drawn in the key labels' teal anywhere (a disabled one is grey).
bool drawnInKeyColour(QLabel* label) {
    const QImage image = label->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // In a grey all three parts are equal, so none can have red below 60 and green above
            // 90 at once. One matching pixel is enough, because the smoothed edges of the letters
            // blend into the background.
            if (c.red() < 60 && c.green() > 90 && c.blue() > 90) return true;
        }
    return false;
}

// Adds scripted answers for the optional warnings to the people fixture, so that no warning opens
// a real window and holds up a test.
class SetupForms : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        setOptionalWarningUi(&warnings);
    }
    void TearDown() override {
        // The registered pointer refers to a member of this fixture, so it is taken back before
        // the fixture goes away.
        setOptionalWarningUi(nullptr);
        PeopleTest::TearDown();
    }
    ScriptedOptionalWarningUi warnings;
};

TEST_F(SetupForms, SelectionEditorInBothCodeModes) {
    auto element = SmallElement();
    // The editor works on this copy of the definitions, with the first one emptied, so the test
    // does not depend on the options of the sample element.
    std::array<TUserVarDef, kUserVarDefCount> defs = element->userVarDefs;
    defs[0] = TUserVarDef{};
    defs[0].name = "Priority";
    // A program-wide setting that outlives the window. It is set before the editor is built and
    // put back at the end, because ticking chkShowCodes switches it on for whatever runs next.
    displayUdsCodes = false;
    TfrmEditUdsDef editor(0, defs);
    editor.show();
    EXPECT_FALSE(editor.edtCode->isVisible());
    EXPECT_TRUE(editor.btnAdd->isVisible());
    EXPECT_TRUE(editor.lblCodeHeader->text().isEmpty());
    EXPECT_TRUE(editor.lblNoOptions->isVisible());
    for (const char* text : {"Very High", "Medium", "Low"}) {
        Type(editor.edtOption, text);
        Key(editor.edtOption, Qt::Key_Return, Qt::NoModifier, "\r"); // Enter adds
    }
    EXPECT_EQ(editor.session().entries.size(), 3u);
    EXPECT_TRUE(editor.edtOption->text().isEmpty());
    Look(editor);

    editor.chkShowCodes->setChecked(true);
    EXPECT_TRUE(displayUdsCodes);
    EXPECT_TRUE(editor.edtCode->isVisible());
    EXPECT_TRUE(editor.btnPlus->isVisible());
    EXPECT_FALSE(editor.btnAdd->isVisible());
    EXPECT_EQ(editor.lblCodeHeader->text(), "Code");
    // The options were typed while the code field was hidden, yet each can be asked for a code
    // once codes are shown: "Very High" has VRYH.
    EXPECT_EQ(optionEntryCode(editor.session().entries[0]), "VRYH");
    Type(editor.edtOption, "Option 1");
    // Typed in lower case on purpose: the clash is found only after upper-casing, since MEDM is
    // then already the code of "Medium".
    Type(editor.edtCode, "medm");
    EXPECT_EQ(editor.edtCode->text(), "MEDM"); // upper-cased as typed
    EXPECT_TRUE(editor.lblCodeUnique->isVisible());
    EXPECT_FALSE(editor.btnOk->isEnabled());
    editor.edtCode->clear();
    Type(editor.edtCode, "ABCDE");
    EXPECT_EQ(editor.edtCode->text(), "ABCD"); // four characters at most
    Look(editor);

    // The answers are used up in the order the questions come. The No leaves "Option 1" out, which
    // is why just three texts are stored below, joined by line ends with none after the last.
    ui.queueAnswer(platform::idNo);  // the option not yet added
    ui.queueAnswer(platform::idYes); // make it active
    editor.okClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(defs[0].active);
    EXPECT_EQ(defs[0].optionTexts, "Very High\r\nMedium\r\nLow");
    displayUdsCodes = false;
}

TEST_F(SetupForms, SelectionEditorKeysAndPastedName) {
    auto element = SmallElement();
    std::array<TUserVarDef, kUserVarDefCount> defs = element->userVarDefs;
    defs[1] = TUserVarDef{};
    defs[1].name = "Phase";
    const std::array<TUserVarDef, kUserVarDefCount> before = defs;
    TfrmEditUdsDef editor(1, defs);
    editor.show();
    for (const char* text : {"b", "a", "c"}) {
        editor.edtOption->setText(text);
        editor.addOption();
    }
    editor.vlbOptions->setFocus();
    // The options were added as b, a, c and the last one added is the selected one. Ctrl+Up moves
    // it above its neighbour, giving b, c, a, so entry 1 is now "c".
    Key(editor.vlbOptions, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(optionEntryText(editor.session().entries[1]), "c");
    // F9 goes to the window and not to the list. It sorts b, c, a into a, b, c; the Delete that
    // follows leaves two, which is still enough for Sort to be offered.
    Key(&editor, Qt::Key_F9);
    EXPECT_EQ(optionEntryText(editor.session().entries[0]), "a");
    Key(editor.vlbOptions, Qt::Key_Delete);
    EXPECT_EQ(editor.session().entries.size(), 2u);
    EXPECT_TRUE(editor.btnSort->isEnabled());

    // W is among the widest letters, so eighty of them press on both limits: at most 32 characters
    // may stay, and their drawn width has to fit the field less 7 pixels.
    const QString longName(80, QChar('W'));
    editor.edtName->setText(longName); // as a paste does
    EXPECT_LT(editor.edtName->text().size(), 33);
    EXPECT_LE(editor.edtName->fontMetrics().horizontalAdvance(editor.edtName->text()),
              editor.edtName->width() - 7);

    editor.reject(); // nothing reaches the definitions
    // Compares the option texts of every definition and not just those of the edited one, so a
    // cancelled editor is shown to have left the others alone too.
    for (int i = 0; i < kUserVarDefCount; ++i) {
        EXPECT_EQ(defs[static_cast<size_t>(i)].optionTexts,
                  before[static_cast<size_t>(i)].optionTexts);
    }
}

TEST_F(SetupForms, ElementPropertiesOkRuleHiddenFieldAndDrag) {
    auto element = SmallElement();
    element->userVarDefs[0].name = "Cost";
    element->userVarDefs[2].name = "Phase";
    TElementpropertiesForm form(*element, OpenElements(gElements.data(), gElementCount));
    form.show();
    EXPECT_TRUE(form.btnOk->isEnabled());
    // Two blanks, not an empty text: a name made of spaces counts as blank.
    form.ElemNameEdit->setText("  ");
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_TRUE(form.lblNameBlank->isVisible());
    form.ElemNameEdit->setText("Renamed");
    // Only the first key field is filled, so the two differ. Ok stays off until the second holds
    // the same text.
    form.edtSecKey1->setText("abc");
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_TRUE(form.lblKeysMatch->isVisible());
    EXPECT_TRUE(form.lblReenter->styleSheet().contains("red"));
    form.edtSecKey2->setText("abc");
    EXPECT_TRUE(form.btnOk->isEnabled());
    // The names differ only in case and still clash once both fields are active. That blocks Ok as
    // well as Apply, and renaming one of them is enough to free Ok.
    form.edtUdf[0]->setText("Same");
    form.edtUdf[1]->setText("SAME");
    form.chkUdfActive[0]->setChecked(true);
    form.chkUdfActive[1]->setChecked(true);
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_FALSE(form.btnApplyUdf->isEnabled());
    EXPECT_TRUE(form.edtUdf[1]->styleSheet().contains("red"));
    form.edtUdf[1]->setText("Other");
    EXPECT_TRUE(form.btnOk->isEnabled());

    EXPECT_FALSE(form.hiddenFieldShown());
    // The typed keys are collected outside the window, so anything left by an earlier test has to
    // be cleared or it could spoil the sequence.
    resetTypedKeys();
    form.ElemNameEdit->setFocus();
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // An upper-case letter's character value is also its Qt key code, so it can be passed on as it
    // is. Each key carries its text as well, so a key that was not swallowed would show up in the
    // name checked below.
    for (const char c : std::string("QUELPAR")) Key(form.ElemNameEdit, c, all, QString(QChar(c)));
    EXPECT_TRUE(form.hiddenFieldShown());
    EXPECT_EQ(form.ElemNameEdit->text(), "Renamed"); // the keys were swallowed

    // Dropping the first selection on the third swaps the two: Cost and Phase change places on the
    // buttons at once, and in the element after Ok.
    EXPECT_TRUE(form.dropSelection(0, 2));
    EXPECT_EQ(form.btnEditUds[0]->text(), "Phase");
    EXPECT_EQ(form.btnEditUds[2]->text(), "Cost");
    Look(form);
    form.okClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(element->name, "Renamed");
    EXPECT_EQ(element->securityKey, "abc");
    EXPECT_EQ(element->userVarDefs[0].name, "Phase");
}

TEST_F(SetupForms, TheF10LabelIsGreyWhileOkIsDisabled) {
    auto element = SmallElement();
    // Starts from an element without classification, so ticking the box is what brings in the
    // required entries. The cast is needed because & on a uint16_t yields an int.
    element->flags = static_cast<uint16_t>(element->flags & ~kElementFlagClassified);
    InitSecClassInfo(element->secClassInfo);
    {
        TSecurityInfoForm form(*element, OpenElements(gElements.data(), gElementCount));
        form.show();
        EXPECT_TRUE(drawnInKeyColour(form.lblF10));
        form.chkEnableSecInfo->click(); // nobody named as classifier yet
        ASSERT_FALSE(form.OKBtn->isEnabled());
        EXPECT_FALSE(drawnInKeyColour(form.lblF10));
        form.edtClassLines[0]->setText("J. Smith");
        form.edtClassLines[2]->setText("2035");
        form.chkReason[0]->click();
        ASSERT_TRUE(form.OKBtn->isEnabled());
        EXPECT_TRUE(drawnInKeyColour(form.lblF10));
    }
    TElementpropertiesForm form(*element, OpenElements(gElements.data(), gElementCount));
    form.show();
    EXPECT_TRUE(drawnInKeyColour(form.lblF10));
    form.ElemNameEdit->setText(" ");
    ASSERT_FALSE(form.btnOk->isEnabled());
    EXPECT_FALSE(drawnInKeyColour(form.lblF10));
}

TEST_F(SetupForms, AnOffsetBelowItsBoundIsRefusedWithAMessage) {
    auto element = SmallElement();
    // Process risks numbered from 11: offsets down to -10 are allowed there.
    TRiskType& processes = element->riskTypes[0];
    // The counter moves up by the same 10 as the numbers, so it keeps its distance from the
    // highest number in use.
    processes.itemNumberCounter += 10;
    for (int32_t i = 0; i < processes.itemCount; ++i) processes.items.Get(i)->riskidnum += 10;
    const int32_t firstProcessId = processes.items.Get(0)->riskidnum;
    const int32_t firstProductId = element->riskTypes[1].items.Get(0)->riskidnum;
    TElementpropertiesForm form(*element, OpenElements(gElements.data(), gElementCount));
    form.show();
    form.activateWindow();
    // Leaving a field with Tab depends on real keyboard focus, which Qt gives only to a window
    // that is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSpinBox* products = form.numAdjIds[1];
    // The lower bound is 0, yet the field lets a minus be typed; the refusal comes when the value
    // is taken over. The text check after typing confirms that -5 really got in.
    ASSERT_EQ(products->minimum(), 0);
    const auto typeInto = [](QSpinBox* field, const char* text) {
        field->setFocus();
        // Selects what is in the field, so the typed text replaces the old value and is not added
        // to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    };
    // Leaving the field with -5: the message, the field back at 0 and in the focus.
    typeInto(products, "-5");
    EXPECT_EQ(products->text(), "-5");
    QTest::keyClick(products, Qt::Key_Tab);
    // Runs the event loop for a moment, so that work queued by the change of focus is done before
    // the message and the focus are checked.
    QTest::qWait(20);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, riskIdOffsetRangeText(0, 99999));
    EXPECT_EQ(products->text(), "0");
    EXPECT_EQ(form.focusWidget(), products);
    // F10 with -5 still in the field: the message, and the window stays open.
    typeInto(products, "-5");
    QTest::keyClick(products, Qt::Key_F10);
    EXPECT_EQ(ui.calls().size(), 2u);
    EXPECT_FALSE(form.result() == QDialog::Accepted);
    EXPECT_EQ(products->text(), "0");
    // Within the bound the minus is taken.
    typeInto(form.numAdjIds[0], "-5");
    QTest::keyClick(form.numAdjIds[0], Qt::Key_Tab);
    QTest::qWait(20);
    // Still the two earlier messages, so an offset inside the bound raises no question.
    EXPECT_EQ(ui.calls().size(), 2u);
    form.okClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // With numbers starting at 11, an offset of -5 makes the first one 6. The product risk keeps
    // its number because its refused offset went back to 0.
    EXPECT_EQ(element->riskTypes[0].items.Get(0)->riskidnum, firstProcessId - 5);
    EXPECT_EQ(element->riskTypes[1].items.Get(0)->riskidnum, firstProductId);
}

// The places of a window's fields and buttons, as "name x,y".
std::vector<std::string> fieldPlaces(QWidget& window) {
    std::vector<std::string> places;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<QCheckBox*>(w)) {
            const QPoint at = w->mapTo(&window, QPoint(0, 0));
            places.push_back(w->objectName().toStdString() + " " + std::to_string(at.x()) + "," +
                             std::to_string(at.y()));
        }
    return places;
}

TEST_F(SetupForms, WarningsComingAndGoingMoveNoField) {
    auto element = SmallElement();
    {
        TElementpropertiesForm form(*element, OpenElements(gElements.data(), gElementCount));
        form.show();
        // Lets the layout settle before the places are noted; without it the first list could hold
        // positions from before the window was laid out.
        QApplication::processEvents();
        const std::vector<std::string> before = fieldPlaces(form);
        form.ElemNameEdit->setText("");
        form.edtSecKey1->setText("a");
        form.edtUdf[0]->setText("");
        form.chkUdfActive[0]->setChecked(true);
        form.chkUdfActive[1]->setChecked(true);
        form.edtUdf[1]->setText("");
        // All the warnings have to be showing, otherwise the comparison below would pass without
        // having tested anything.
        ASSERT_TRUE(form.lblNameBlank->isVisible() && form.lblKeysMatch->isVisible() &&
                    form.lblUdfBlank->isVisible() && form.btnResetUdf->isVisible());
        QApplication::processEvents();
        EXPECT_EQ(fieldPlaces(form), before);
    }
    std::array<TUserVarDef, kUserVarDefCount> defs = element->userVarDefs;
    defs[0] = TUserVarDef{};
    defs[0].name = "Priority";
    TfrmEditUdsDef editor(0, defs);
    editor.show();
    QApplication::processEvents();
    const std::vector<std::string> before = fieldPlaces(editor);
    // Covers both directions in one go: adding an option makes the hint about missing options go
    // away, and emptying the name makes another warning appear.
    Type(editor.edtOption, "High");
    Key(editor.edtOption, Qt::Key_Return, Qt::NoModifier, "\r");
    editor.edtName->setText("");
    QApplication::processEvents();
    EXPECT_TRUE(editor.lblNameBlank->isVisible());
    EXPECT_FALSE(editor.lblNoOptions->isVisible());
    EXPECT_EQ(fieldPlaces(editor), before);
}

TEST_F(SetupForms, CancelLeavesTheSavedElementByteIdentical) {
    auto element = SmallElement();
    const std::string before = fileImage(*element);
    {
        TElementpropertiesForm form(*element, OpenElements(gElements.data(), gElementCount));
        // Stands in for the notes window and writes to the element the form hands over. The final
        // comparison thereby shows that this is a scratch copy and not the caller's element.
        form.editNotes = [](TElement& scratch) { scratch.notes = "Edited in the window"; };
        form.btnViewNotes->click();
        form.ElemNameEdit->setText("Other name");
        form.edtSecKey1->setText("k");
        form.edtSecKey2->setText("k");
        form.numAdjIds[0]->setValue(5);
        form.dropSelection(1, 3);
        // By now the notes, name, key, offset and selection order have all been changed, so the
        // comparison covers each of those edits.
        form.reject();
    }
    // Compared inside EXPECT_TRUE, so that a failure does not print two binary file images.
    EXPECT_TRUE(fileImage(*element) == before);
}

TEST_F(SetupForms, NotesCancelQuestionAndReadOnlyExtract) {
    auto element = SmallElement();
    element->notes = "Read me first";
    element->flags |= kElementFlagNotifyNotes;
    // Together with the flag above this makes the notes unread, the state in which the
    // notification box starts unticked.
    element->notesViewed = 0;
    {
        TfrmNotes notes(*element, true);
        notes.show();
        EXPECT_EQ(notes.windowTitle(),
                  "General Element Notes:  " + QString::fromStdString(element->name));
        EXPECT_FALSE(notes.cbxNotesNotify->isChecked()); // unread: saving acknowledges
        ui.queueAnswer(platform::idNo);
        notes.reject();
        EXPECT_TRUE(notes.isVisible()); // No keeps it open
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].text, kNotesCancelQuestion);
        Look(notes);
        notes.notesEditor->setTextValue("Read me first, then the plan");
        // The box starts unticked, so this click asks for the notification again. Saving then
        // keeps the flag set while the notes count as viewed for the person who wrote them.
        notes.cbxNotesNotify->click();
        notes.saveClick();
    }
    EXPECT_EQ(element->notes, "Read me first, then the plan");
    EXPECT_NE(element->flags & kElementFlagNotifyNotes, 0);
    EXPECT_EQ(element->notesViewed, 1);

    auto extract = SmallElement(kFileTypeExtract);
    // The second argument allows editing, but the extract file type overrules it.
    TfrmNotes readOnly(*extract, notesEditable(*extract, true));
    EXPECT_TRUE(readOnly.notesEditor->isReadOnly());
    EXPECT_FALSE(readOnly.btnSave->isEnabled());
    EXPECT_FALSE(readOnly.cbxNotesNotify->isEnabled());
    // The fixed start of the caption takes 24 characters, so 88 in all leaves 64 for a name of
    // 100.
    EXPECT_EQ(notesCaption(std::string(100, 'n')).size(), 88u);
}

TEST_F(SetupForms, SecurityInfoPerTypeAndLevelEditor) {
    auto element = SmallElement();
    element->flags = static_cast<uint16_t>(element->flags & ~kElementFlagClassified);
    InitSecClassInfo(element->secClassInfo);
    TSecurityInfoForm form(*element, OpenElements(gElements.data(), gElementCount));
    form.show();
    EXPECT_TRUE(form.OKBtn->isEnabled());
    // The type choice is locked until the information is switched on by the box below.
    EXPECT_FALSE(form.pnlType->isEnabled());
    form.chkEnableSecInfo->click();
    EXPECT_TRUE(form.rbOriginal->isChecked());
    EXPECT_EQ(form.session().info.definitionCount, 7);
    EXPECT_TRUE(form.pnlReasons->isVisible());
    EXPECT_FALSE(form.OKBtn->isEnabled());
    form.edtClassLines[0]->setText("J. Smith");
    form.edtClassLines[2]->setText("2035");
    form.chkReason[0]->click();
    EXPECT_TRUE(form.OKBtn->isEnabled());
    Look(form);

    // Multiple sources puts a fixed text in the first line and locks it. The demand for reasons is
    // replaced by a demand for at least one source.
    form.rbMultiple->click();
    EXPECT_EQ(form.edtClassLines[0]->text(), "Multiple Sources");
    EXPECT_FALSE(form.edtClassLines[0]->isEnabled());
    EXPECT_TRUE(form.pnlSources->isVisible());
    EXPECT_FALSE(form.pnlReasons->isVisible());
    EXPECT_FALSE(form.OKBtn->isEnabled()); // needs a source
    form.edtSourceLines[0]->setText("Report 12");
    form.edtSourceLines[1]->setText("Annex B");
    form.edtSourceLines[2]->setText("2031");
    // Filling in the three source lines is not enough; the source counts once it has been added to
    // the list, and that is what enables Ok.
    form.btnAddSourceClick();
    EXPECT_TRUE(form.OKBtn->isEnabled());
    Look(form);

    form.rbDerived->click();
    EXPECT_EQ(form.lblClassBy->text(), "Derived &from:");
    EXPECT_FALSE(form.pnlReasons->isVisible());
    EXPECT_FALSE(form.pnlSources->isVisible());
    // Derived information needs neither reasons nor sources, so the empty panel is shown in place
    // of both.
    EXPECT_TRUE(form.pnlEmpty->isVisible());
    Look(form);

    // The level editor is opened on the information held by the security window's session, so that
    // window has to stay alive while the editor is in use.
    TfrmEditSecDef levels(form.session().info);
    levels.show();
    EXPECT_FALSE(levels.OKBtn->isEnabled() && levels.lblBadStart->isVisible());
    Type(levels.edtMarker, "(X)");
    EXPECT_EQ(levels.edtMarker->text(), "X"); // parentheses are refused
    Type(levels.edtOption, "Restricted");
    EXPECT_TRUE(levels.lblBadStart->isVisible());
    EXPECT_FALSE(levels.OKBtn->isEnabled());
    levels.edtOption->setText("Special");
    levels.addLevel();
    // A new level goes to the top of the list. Its line holds the code, the marker and the text in
    // that order, with blanks padding the marker to a fixed column.
    EXPECT_EQ(levels.session().lines.front(), "SPCL X           Special");
    // The last line is one that may be neither edited nor deleted. The session's selection and the
    // list's row are set to the same index, so that the buttons are judged for that line.
    levels.session().selected = static_cast<int32_t>(levels.session().lines.size()) - 1;
    levels.vlbOptions->SetItemIndex(levels.session().selected);
    EXPECT_FALSE(levels.btnEdit->isEnabled() || levels.btnDelete->isEnabled());
    Look(levels);
}

TEST_F(SetupForms, HubGraphicsButtonNeedsTheListAndTheViewer) {
    const std::string folder = platform::tempFolder() + "program/";
    platform::fileSystem().createDirectory(platform::NativePath(folder));
    // Points the whole process at an empty folder, so that a graphics list installed on the
    // machine cannot decide the result. The last line of the test undoes it.
    platform::setProgramFolderForTests(folder);
    ServiceRegistry services;
    int shown = 0;
    // Offers a service that only counts its calls, which shows that the button reaches it exactly
    // once.
    services.provide<void()>(service::kShowHelpGraphics, [&] { ++shown; });
    {
        TBaselining hub(&services, OpenElements(gElements.data(), gElementCount));
        EXPECT_FALSE(hub.findChild<QPushButton*>("HelpGrfsBtn")->isEnabled());
    }
    // The temporary stream closes at the end of the statement, so the list is complete on disk
    // before the next hub is built.
    std::ofstream(folder + "helpgrfs.lst") << "Overview|overview.png\n";
    // A second hub is built because the first was made without the list; the same services are
    // passed, so the file is the only difference.
    TBaselining hub(&services, OpenElements(gElements.data(), gElementCount));
    QPushButton* graphics = hub.findChild<QPushButton*>("HelpGrfsBtn");
    ASSERT_TRUE(graphics->isEnabled());
    graphics->click();
    EXPECT_EQ(shown, 1);
    ServiceRegistry none;
    // The list is still there and only the service is missing, so this covers the other half of
    // the rule.
    TBaselining withoutViewer(&none, OpenElements::none());
    EXPECT_FALSE(withoutViewer.findChild<QPushButton*>("HelpGrfsBtn")->isEnabled());
    platform::setProgramFolderForTests("");
}

} // namespace
} // namespace peoplefix
