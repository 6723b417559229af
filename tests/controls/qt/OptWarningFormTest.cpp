#include "controls/qt/OptWarningForm.h"
#include "model/KBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace korva;
namespace buttons = platform::buttons;

namespace {

// Runs `act` on the modal dialog as soon as it is shown (exec() blocks the test).
void WhenModalShown(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

void pressEscape(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class OptionalWarningForm : public ::testing::Test {
protected:
    void SetUp() override { previous = setOptionalWarningUi(&qtBox); }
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
    EXPECT_EQ(form.height(), form.messageLabel()->height() + 133);
    EXPECT_FALSE(form.imgWarning->isHidden());
    EXPECT_TRUE(form.imgConfirmation->isHidden());
    EXPECT_FALSE(form.btnOk->isHidden());
    EXPECT_TRUE(form.btnNo->isHidden());
    EXPECT_FALSE(form.btnCancel->isHidden());
    EXPECT_EQ(form.btnOk->x(), (400 - 169) / 2);
    EXPECT_EQ(form.btnCancel->x(), form.btnOk->x() + 87);
    EXPECT_EQ(form.btnOk->size(), QSize(82, 29));
    // Buttons and check box keep their distance from the bottom edge.
    EXPECT_EQ(form.height() - form.btnOk->geometry().bottom() - 1, 16);
    EXPECT_LT(form.chkDontShow->geometry().bottom(), form.btnOk->y());

    const std::string wide(120, 'W');
    TfrmOptionalWarning wideForm;
    wideForm.Prepare(wide, kDontShowAgainText, MessageKind::Confirmation, buttons::YesNo);
    ASSERT_GE(wideForm.messageLabel()->width(), 300);
    EXPECT_EQ(wideForm.width(), wideForm.messageLabel()->width() + 100);
    EXPECT_EQ(wideForm.windowTitle(), "Confirm");
    EXPECT_FALSE(wideForm.imgConfirmation->isHidden());
    EXPECT_TRUE(wideForm.imgWarning->isHidden());
    EXPECT_EQ(wideForm.btnOk->text(), "Yes");
}

TEST_F(OptionalWarningForm, TickingDisablesNoAndCancelAndEscape) {
    TfrmOptionalWarning form;
    form.Prepare("Question", kDontShowThisSessionText, MessageKind::Warning, buttons::YesNoCancel);
    form.show();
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
    WhenModalShown([](QWidget* w) {
        auto* form = qobject_cast<TfrmOptionalWarning*>(w);
        ASSERT_NE(form, nullptr);
        form->chkDontShow->click();
        form->btnOk->click();
    });
    EXPECT_EQ(ShowOptionalWarning("Careful", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idOk);
    EXPECT_TRUE(dontShow);
    // Silenced: answered at once, no window.
    EXPECT_EQ(ShowOptionalWarning("Careful", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idOk);
}

TEST_F(OptionalWarningForm, OkOnlyBoxClosedWithEscapeGivesCancel) {
    bool dontShow = false;
    WhenModalShown([](QWidget* w) { pressEscape(w); });
    EXPECT_EQ(ShowOptionalWarningOk("Note", dontShow), platform::idCancel);
    EXPECT_FALSE(dontShow);
}

TEST_F(OptionalWarningForm, YesAndNoAnswerWithTheirCodes) {
    bool dontShow = false;
    WhenModalShown([](QWidget* w) { qobject_cast<TfrmOptionalWarning*>(w)->btnOk->click(); });
    EXPECT_EQ(ShowOptionalMessage("Go on?", kDontShowThisSessionText, MessageKind::Confirmation,
                                  buttons::YesNo, dontShow),
              platform::idYes);
    WhenModalShown([](QWidget* w) { qobject_cast<TfrmOptionalWarning*>(w)->btnNo->click(); });
    EXPECT_EQ(ShowOptionalMessage("Go on?", kDontShowThisSessionText, MessageKind::Confirmation,
                                  buttons::YesNo, dontShow),
              platform::idNo);
    EXPECT_FALSE(dontShow);
}

TEST_F(OptionalWarningForm, CloseButtonGivesCancelEvenWhenTicked) {
    bool dontShow = false;
    WhenModalShown([](QWidget* w) {
        qobject_cast<TfrmOptionalWarning*>(w)->chkDontShow->click();
        w->close();
    });
    EXPECT_EQ(ShowOptionalWarning("x", MessageKind::Warning, buttons::OKCancel, dontShow),
              platform::idCancel);
    EXPECT_FALSE(dontShow);
}
