/*
 * Exercises messages that the user can silence through a check box, with the caller holding the
 * flag. The fixture swaps in a scripted box, so each test queues an answer and a tick, calls the
 * function, then reads the recorded calls. A set flag must skip the box entirely, and a clear one
 * may become set only through a positive answer. The remaining tests check the layout arithmetic,
 * the button states while the box is ticked and the note texts, without showing a box.
 */
#include "controls/OptWarning.h"

#include <gtest/gtest.h>

using namespace korva;
namespace buttons = platform::buttons;

namespace {

// The installed box is shared state outside the fixture. SetUp keeps the pointer it replaced and
// TearDown puts it back, so no pointer to the destroyed member box stays installed after a test.
class OptionalWarnings : public ::testing::Test {
protected:
    void SetUp() override { previousBox = setOptionalWarningUi(&box); }
    void TearDown() override { setOptionalWarningUi(previousBox); }

    ScriptedOptionalWarningUi box;
    OptionalWarningUi* previousBox = nullptr;
};

} // namespace

// No answer is queued, because a set flag has to return before the box is reached. The answer is
// then derived from the button set: OKCancel gives idOk, YesNo gives idYes, and OK together with
// Yes gives idOk.
TEST_F(OptionalWarnings, SilencedMessagesAnswerAtOnceWithThePositiveButton) {
    bool dontShow = true;
    EXPECT_EQ(ShowOptionalWarning("x", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idOk);
    EXPECT_EQ(ShowOptionalMessage("x", kDontShowThisSessionText, MessageKind::Warning,
                                  buttons::YesNo, dontShow),
              platform::idYes);
    EXPECT_EQ(ShowOptionalMessage("x", kDontShowAgainText, MessageKind::Warning,
                                  buttons::OK | buttons::Yes, dontShow),
              platform::idOk);
    EXPECT_EQ(ShowOptionalWarningOk("x", dontShow), platform::idOk);
    EXPECT_TRUE(box.calls().empty());
    EXPECT_TRUE(dontShow);
}

// The tick counts only with OK or Yes. In the third case the box was ticked but answered with
// Cancel, so the flag stays false and the message will appear again.
TEST_F(OptionalWarnings, OnlyAPositiveAnswerTakesOverTheCheckBox) {
    struct Case {
        MessageButtons buttons;
        int32_t answer;
        bool checked;
        bool dontShowAfter;
    };
    const Case cases[] = {
        {buttons::OKCancel, platform::idOk, true, true},
        {buttons::OKCancel, platform::idOk, false, false},
        {buttons::OKCancel, platform::idCancel, true, false}, // closed with the [X] while ticked
        {buttons::YesNo, platform::idYes, true, true},
        {buttons::YesNo, platform::idNo, false, false},
    };
    for (const Case& c : cases) {
        bool dontShow = false;
        box.queueAnswer(c.answer, c.checked);
        EXPECT_EQ(ShowOptionalWarning("Text", MessageKind::Warning, c.buttons, dontShow), c.answer);
        EXPECT_EQ(dontShow, c.dontShowAfter) << c.answer;
    }
    // Stops the test on a wrong count, since the lines below index into the recorded calls.
    ASSERT_EQ(box.calls().size(), 5u);
    EXPECT_EQ(box.calls()[0].checkBoxText, "Do not show me this message again.");
    EXPECT_EQ(box.calls()[0].text, "Text");
}

// Two unticked answers leave the flag clear, so the box opens twice. The third answer is OK with a
// tick and sets the flag. The fourth call has no queued answer and must not need one, which is why
// the count stays at 3.
TEST_F(OptionalWarnings, CancelFirstThenReopenedLeavesTheMessageShown) {
    bool dontShow = false;
    box.queueAnswer(platform::idCancel, false);
    box.queueAnswer(platform::idOk, false);
    ShowOptionalWarning("t", MessageKind::Warning, buttons::OKCancel, dontShow);
    ShowOptionalWarning("t", MessageKind::Warning, buttons::OKCancel, dontShow);
    EXPECT_FALSE(dontShow);
    EXPECT_EQ(box.calls().size(), 2u);
    box.queueAnswer(platform::idOk, true);
    ShowOptionalWarning("t", MessageKind::Warning, buttons::OKCancel, dontShow);
    EXPECT_TRUE(dontShow);
    ShowOptionalWarning("t", MessageKind::Warning, buttons::OKCancel, dontShow);
    EXPECT_EQ(box.calls().size(), 3u);
}

// With no box installed, the message goes to the general UI services instead. That route offers no
// tick, so the flag stays false even after the positive idOk.
TEST_F(OptionalWarnings, WithoutAFormTheBoxIsAMessageBoxOfTheUiServices) {
    setOptionalWarningUi(nullptr);
    platform::ScriptedUi scripted;
    platform::UiServices* previous = platform::setUi(&scripted);
    bool dontShow = false;
    scripted.queueAnswer(platform::idNo);
    // Abort is not among the buttons passed on: YesNo with Abort is recorded below as plain YesNo.
    EXPECT_EQ(ShowOptionalMessage("Continue?", kDontShowThisSessionText, MessageKind::Confirmation,
                                  buttons::YesNo | buttons::Abort, dontShow),
              platform::idNo);
    EXPECT_EQ(ShowOptionalWarningOk("Note", dontShow), platform::idOk);
    EXPECT_FALSE(dontShow);
    // Restored before the ASSERT below, which can leave the test early while the local scripted
    // object is about to be destroyed.
    platform::setUi(previous);
    ASSERT_EQ(scripted.calls().size(), 2u);
    EXPECT_EQ(scripted.calls()[0].caption, "Confirm");
    EXPECT_EQ(scripted.calls()[0].buttons, buttons::YesNo);
    EXPECT_EQ(scripted.calls()[1].caption, "Warning");
    EXPECT_EQ(scripted.calls()[1].buttons, buttons::OK);
}

// The width is the label plus 100, but a sum below 300 is replaced by 400. A label of 199 gives
// 299 and so 400, while 200 gives exactly 300 and keeps it.
TEST_F(OptionalWarnings, WidthRuleAndHeight) {
    struct Case {
        int32_t label;
        int32_t width;
    };
    // The threshold is 300, not 400: labels of 200 to 299 pixels give narrower boxes.
    const Case cases[] = {{0, 400},   {150, 400}, {199, 400}, {200, 300},
                          {250, 350}, {299, 399}, {300, 400}, {640, 740}};
    for (const Case& c : cases) EXPECT_EQ(optionalWarningClientWidth(c.label), c.width) << c.label;
    EXPECT_EQ(optionalWarningClientHeight(16), 149);
}

// Each button is 82 wide and the next starts 87 further right, so two take 169 and three take 256.
// The row is centred over the visible buttons only: for OK and Cancel in a 400 wide box it starts
// at 115, and Cancel follows at 202.
TEST_F(OptionalWarnings, CaptionsSymbolsAndTheCentredButtonRow) {
    OptionalWarningLayout l =
        layoutOptionalWarning(MessageKind::Warning, buttons::OKCancel, 150, 16);
    EXPECT_EQ(l.caption, "Warning");
    EXPECT_EQ(l.icon, OptionalWarningIcon::Warning);
    EXPECT_TRUE(l.ok.visible);
    EXPECT_EQ(l.ok.caption, "OK");
    EXPECT_FALSE(l.no.visible);
    EXPECT_TRUE(l.cancel.visible);
    EXPECT_EQ(l.ok.left, (400 - 169) / 2);
    EXPECT_EQ(l.cancel.left, (400 - 169) / 2 + 87);

    l = layoutOptionalWarning(MessageKind::Confirmation, buttons::YesNoCancel, 500, 16);
    EXPECT_EQ(l.caption, "Confirm");
    EXPECT_EQ(l.icon, OptionalWarningIcon::Confirmation);
    EXPECT_EQ(l.ok.caption, "Yes");
    EXPECT_EQ(l.ok.result, platform::idYes);
    EXPECT_EQ(l.ok.left, (600 - 256) / 2);
    EXPECT_EQ(l.no.left, l.ok.left + 87);
    EXPECT_EQ(l.cancel.left, l.no.left + 87);

    l = layoutOptionalWarning(MessageKind::Information, buttons::OK | buttons::Yes, 251, 16);
    EXPECT_EQ(l.caption, "Information");
    EXPECT_EQ(l.ok.caption, "OK");        // OK wins over Yes
    EXPECT_EQ(l.ok.left, (351 - 82) / 2); // halved toward zero

    // Error has no caption or symbol of its own here and is shown as a warning.
    l = layoutOptionalWarning(MessageKind::Error, buttons::OK, 10, 16);
    EXPECT_EQ(l.caption, "Warning");
    EXPECT_EQ(l.icon, OptionalWarningIcon::Warning);
}

// While ticked, only the positive button answers. Escape gives 0, meaning no result, but closing
// the box still gives idCancel, which is why a ticked box can come back cancelled.
TEST_F(OptionalWarnings, TickingDisablesNoAndCancelAndEscape) {
    OptionalWarningBoxState state;
    EXPECT_TRUE(state.noEnabled());
    EXPECT_TRUE(state.cancelEnabled());
    EXPECT_EQ(state.escapeResult(), platform::idCancel);
    state.setChecked(true);
    EXPECT_FALSE(state.noEnabled());
    EXPECT_FALSE(state.cancelEnabled());
    EXPECT_EQ(state.escapeResult(), 0);
    EXPECT_EQ(OptionalWarningBoxState::closeResult(), platform::idCancel);
    state.setChecked(false);
    EXPECT_EQ(state.escapeResult(), platform::idCancel);
}

// The flag lives in gWarningFlags[4], outside the fixture, and must be clear on entry or the first
// call would open no box. Cancel refuses the close and leaves the flag clear; OK with a tick
// allows it and silences the third call.
TEST_F(OptionalWarnings, EscapeCloseNoteIsWarningFour) {
    box.queueAnswer(platform::idCancel);
    EXPECT_FALSE(ConfirmEscapeClose("&Close"));
    box.queueAnswer(platform::idOk, true);
    EXPECT_TRUE(ConfirmEscapeClose("&Close"));
    EXPECT_TRUE(gWarningFlags[4]);
    EXPECT_TRUE(ConfirmEscapeClose("&Close")); // silenced: no box
    ASSERT_EQ(box.calls().size(), 2u);
    EXPECT_EQ(box.calls()[0].buttons, buttons::OKCancel);
    EXPECT_EQ(box.calls()[0].kind, MessageKind::Warning);
    EXPECT_NE(box.calls()[0].text.find("the \"Close\" button."), std::string::npos);
}

// A single & is dropped, a double one becomes a literal &, and a trailing one disappears. The
// notes apply this to the button caption before quoting it, and break their lines with \r alone.
TEST(OptionalWarningNotes, NameTheButtonWithoutItsAccelerator) {
    EXPECT_EQ(stripAccelerator("&Close"), "Close");
    EXPECT_EQ(stripAccelerator("Save && &Exit"), "Save & Exit");
    EXPECT_EQ(stripAccelerator("Trailing&"), "Trailing");
    EXPECT_EQ(XButtonNoteText("&Done"),
              "Actions that you have performed in this window can\rNOT be cancelled, and in this "
              "case the [X] button\racts the same as the \"Done\" button.");
    EXPECT_EQ(escapeCloseNoteText("Save && &Close"),
              "NOTE: All data changes are ALWAYS\rsaved when you close this window!\r\rIn this "
              "context, the \"Escape\" key acts the\rsame as the \"Save & Close\" button.");
}
