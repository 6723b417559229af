/*
 * Checks the box for optional messages, both as a form and through the functions that show it and
 * return an answer. Tests of layout and of keys call Prepare on a form of their own; the rest call
 * ShowOptionalWarning and its relatives, which reach the form through the QtOptionalWarningUi
 * installed by the fixture. Those calls do not return until the box is closed, so the action that
 * answers it is handed to whenModalShown first. The tick travels back in the caller's dontShow.
 */
#include "controls/qt/OptWarningForm.h"
#include "model/KBase.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>

using namespace korva;
namespace buttons = platform::buttons;

namespace {

// The press alone is sent, straight to the widget, since a dialog acts on Escape when the key goes
// down.
void pressEscape(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class OptionalWarningForm : public ::testing::Test {
protected:
    void SetUp() override { previous = setOptionalWarningUi(&qtBox); }
    // qtBox is a member and goes with the fixture, so the former interface must be put back before
    // the global pointer would dangle.
    void TearDown() override { setOptionalWarningUi(previous); }

    QtOptionalWarningUi qtBox;
    OptionalWarningUi* previous = nullptr;
};

} // namespace

TEST_F(OptionalWarningForm, ShowsTheButtonsCentredAndSizesToTheText) {
    TfrmOptionalWarning form;
    form.Prepare("Short", kDontShowAgainText, MessageKind::Warning, buttons::OKCancel);
    EXPECT_EQ(form.windowTitle(), "Warning");
    EXPECT_EQ(form.chkDontShow->text(), "Do not show me this message again.");
    EXPECT_EQ(form.width(), 400);
    // At least the label's height + 133; a check box taller than 20 pixels in the font in use
    // adds what it needs.
    EXPECT_GE(form.height(), form.messageLabel()->height() + 133);
    EXPECT_LE(form.height(), form.messageLabel()->height() + 133 +
                                 std::max(0, form.chkDontShow->sizeHint().height() - 20));
    EXPECT_FALSE(form.imgWarning->isHidden());
    EXPECT_TRUE(form.imgConfirmation->isHidden());
    EXPECT_FALSE(form.btnOk->isHidden());
    EXPECT_TRUE(form.btnNo->isHidden());
    EXPECT_FALSE(form.btnCancel->isHidden());
    // Two buttons of 82 with a gap of 5 make a row of 169, and whole-number division puts the
    // first at 115. The second follows 82 + 5 = 87 further on.
    EXPECT_EQ(form.btnOk->x(), (400 - 169) / 2);
    EXPECT_EQ(form.btnCancel->x(), form.btnOk->x() + 87);
    EXPECT_EQ(form.btnOk->size(), QSize(82, 29));
    // Buttons and check box keep their distance from the bottom edge.
    EXPECT_EQ(form.height() - form.btnOk->geometry().bottom() - 1, 16);
    EXPECT_LT(form.chkDontShow->geometry().bottom(), form.btnOk->y());

    // Wide enough to leave the smallest width of 400: with 100 added, a label of 300 or more sets
    // the width itself.
    const std::string wide(120, 'W');
    TfrmOptionalWarning wideForm;
    wideForm.Prepare(wide, kDontShowAgainText, MessageKind::Confirmation, buttons::YesNo);
    ASSERT_GE(wideForm.messageLabel()->width(), 300);
    EXPECT_EQ(wideForm.width(), wideForm.messageLabel()->width() + 100);
    EXPECT_EQ(wideForm.windowTitle(), "Confirm");
    EXPECT_FALSE(wideForm.imgConfirmation->isHidden());
    EXPECT_TRUE(wideForm.imgWarning->isHidden());
    // One button serves as OK and as Yes; Prepare gives it the text that suits the button set.
    EXPECT_EQ(wideForm.btnOk->text(), "Yes");
}

TEST_F(OptionalWarningForm, TickingDisablesNoAndCancelAndEscape) {
    TfrmOptionalWarning form;
    form.Prepare("Question", kDontShowThisSessionText, MessageKind::Warning, buttons::YesNoCancel);
    form.show();
    // Someone who ticks the box can only agree: with No or Cancel silenced, later calls would have
    // no sensible answer to repeat.
    form.chkDontShow->setChecked(true);
    EXPECT_FALSE(form.btnNo->isEnabled());
    EXPECT_FALSE(form.btnCancel->isEnabled());
    EXPECT_TRUE(form.btnOk->isEnabled());
    pressEscape(&form);
    EXPECT_TRUE(form.isVisible()); // Escape does nothing while ticked

    form.chkDontShow->setChecked(false);
    EXPECT_TRUE(form.btnNo->isEnabled());
    EXPECT_TRUE(form.btnCancel->isEnabled());
    pressEscape(&form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), platform::idCancel);
}

TEST_F(OptionalWarningForm, TickAndOkSilencesTheMessage) {
    bool dontShow = false;
    // A failed check in here returns from the lambda only, so the tests of the result below still
    // matter.
    testui::whenModalShown([](QWidget* w) {
        auto* form = qobject_cast<TfrmOptionalWarning*>(w);
        ASSERT_NE(form, nullptr);
        form->chkDontShow->click();
        form->btnOk->click();
    });
    EXPECT_EQ(ShowOptionalWarning("Careful", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idOk);
    // The flag is now set, and no answer is queued for the next call, which must therefore return
    // without opening the box.
    EXPECT_TRUE(dontShow);
    // Silenced: answered at once, no window.
    EXPECT_EQ(ShowOptionalWarning("Careful", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idOk);
}

TEST_F(OptionalWarningForm, OkOnlyBoxClosedWithEscapeGivesCancel) {
    bool dontShow = false;
    // The box has no Cancel button, yet closing it by Escape is told apart from OK.
    testui::whenModalShown([](QWidget* w) { pressEscape(w); });
    EXPECT_EQ(ShowOptionalWarningOk("Note", dontShow), platform::idCancel);
    EXPECT_FALSE(dontShow);
}

TEST_F(OptionalWarningForm, YesAndNoAnswerWithTheirCodes) {
    bool dontShow = false;
    testui::whenModalShown(
        [](QWidget* w) { qobject_cast<TfrmOptionalWarning*>(w)->btnOk->click(); });
    EXPECT_EQ(ShowOptionalMessage("Go on?", kDontShowThisSessionText, MessageKind::Confirmation,
                                  buttons::YesNo, dontShow),
              platform::idYes);
    // An answer is queued afresh for the second question. It is asked again because the box was
    // not ticked and dontShow is still false.
    testui::whenModalShown(
        [](QWidget* w) { qobject_cast<TfrmOptionalWarning*>(w)->btnNo->click(); });
    EXPECT_EQ(ShowOptionalMessage("Go on?", kDontShowThisSessionText, MessageKind::Confirmation,
                                  buttons::YesNo, dontShow),
              platform::idNo);
    EXPECT_FALSE(dontShow);
}

TEST_F(OptionalWarningForm, CloseButtonGivesCancelEvenWhenTicked) {
    bool dontShow = false;
    testui::whenModalShown([](QWidget* w) {
        // Unlike Escape, closing the window works while the box is ticked. It counts as Cancel,
        // and the tick is then dropped: dontShow stays false.
        qobject_cast<TfrmOptionalWarning*>(w)->chkDontShow->click();
        w->close();
    });
    EXPECT_EQ(ShowOptionalWarning("x", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idCancel);
    EXPECT_FALSE(dontShow);
}

// Every text of the box is shown whole in the font in use, also one wider than the box's own.
TEST_F(OptionalWarningForm, EveryTextFitsTheBoxInTheFontInUse) {
    struct Case {
        const char* text;
        const char* checkBoxText;
        int pixelSize; // 0: the box's own font
    };
    const Case cases[] = {
        {"Short", kDontShowAgainText, 0},
        {"Short", kDontShowThisSessionText, 0},
        {"Short", kDontShowThisSessionText, 19},
        {"A longer message on the first line\rand a second line under it", kDontShowAgainText, 17},
        {"Go on?", kDontShowThisSessionText, 24},
    };
    for (const Case& c : cases) {
        TfrmOptionalWarning form;
        // The font has to be in place before Prepare, which sizes the box to its texts.
        if (c.pixelSize > 0) {
            QFont font = form.font();
            font.setPixelSize(c.pixelSize);
            form.setFont(font);
        }
        form.Prepare(c.text, c.checkBoxText, MessageKind::Confirmation, buttons::YesNo);
        form.show();
        // Names the case in each failure message, as all of them run through the same checks.
        const std::string what =
            std::string(c.checkBoxText) + " at " + std::to_string(c.pixelSize) + " px";

        QCheckBox* box = form.chkDontShow;
        EXPECT_GE(box->width(), box->sizeHint().width()) << what;
        EXPECT_GE(box->height(), box->sizeHint().height()) << what;
        EXPECT_LE(box->geometry().right(), form.width() - 1) << what;
        // The bare text is measured as well, so the check does not rest on the style's size hint
        // alone.
        const int textWidth = box->fontMetrics().horizontalAdvance(box->text());
        EXPECT_GE(box->width(), textWidth) << what;

        QLabel* label = form.messageLabel();
        // Each line is measured by itself, since a text of two lines needs only the width of the
        // longer one. contentsRect leaves out frame and margins.
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << what;
        }
        EXPECT_LE(label->geometry().right(), form.width() - 1) << what;
        EXPECT_LT(label->geometry().bottom(), box->y()) << what;
        EXPECT_LT(box->geometry().bottom(), form.btnOk->y()) << what;
        // The buttons stay centred in the wider box.
        const int rowWidth = form.btnNo->geometry().right() - form.btnOk->x() + 1;
        EXPECT_EQ(form.btnOk->x(), (form.width() - rowWidth) / 2) << what;
    }
}
