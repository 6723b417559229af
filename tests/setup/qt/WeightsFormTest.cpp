// The weights window on the offscreen platform: its buttons run the commands through the
// dialog's hooks, loading shows "Processing..." with Close disabled, and Escape and the close
// box close only after their notes.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "../WeightsFixture.h"
#include "controls/OptWarning.h"
#include "controls/qt/AdvDialogForm.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "setup/qt/WeightsForm.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

class WeightsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        previousWarnings_ = setOptionalWarningUi(&warnings_);
    }
    void TearDown() override {
        setOptionalWarningUi(previousWarnings_);
        platform::setUi(previousUi_);
    }

    platform::ScriptedUi ui_;
    ScriptedOptionalWarningUi warnings_;
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
};

TEST_F(WeightsFormTest, LoadingShowsProcessingWithCloseDisabled) {
    auto element = weightsfix::makeWeightsElement();
    const std::string folder = testenv::makeScratchFolder();
    const std::string path = folder + "/w.xwgt";
    // The file holds the element's own weights, so the load gets text in the format the program
    // itself writes.
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path),
                                                 weightFileText(*element, "w")));
    Tsetweights form(*element, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Category/Risk/Question Weights"));
    form.show();
    bool sawBusy = false;
    form.hooks.chooseLoadName = [&](platform::NativePath& name) {
        name = platform::NativePath(path);
        return true;
    };
    form.hooks.showXmlResults = [&](const std::string&, const std::vector<std::string>&) {
        // The results come after the buttons are back.
        EXPECT_TRUE(form.Panel1->isVisible());
        EXPECT_TRUE(form.btnClose->isEnabled());
    };
    // The form's own hook is kept and called first, so the checks see the window after it has
    // switched. sawBusy then proves that the busy state was really entered, as the checks inside
    // would otherwise be skipped unnoticed.
    const auto setBusy = form.hooks.setBusy;
    form.hooks.setBusy = [&](bool busy) {
        setBusy(busy);
        if (busy) {
            sawBusy = true;
            EXPECT_FALSE(form.Panel1->isVisible());
            EXPECT_TRUE(form.Panel2->isVisible());
            EXPECT_FALSE(form.btnClose->isEnabled());
        }
    };
    form.LoadBTN->click();
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(form.Panel1->isVisible());
    EXPECT_FALSE(form.Panel2->isVisible());

    form.btnResetWeights->click();
    EXPECT_EQ(ui_.calls().back().text, "All weights have been reset!");
    EXPECT_EQ(element->riskTypes[2].weight, 2);
}

TEST_F(WeightsFormTest, SaveAsListsTheFilesAsSmallIcons) {
    auto element = weightsfix::makeWeightsElement();
    Tsetweights form(*element, nullptr);
    form.show();
    int32_t style = -1;
    QString title;
    // Set up before the click, because the click does not return until the modal dialog closes.
    // Rejecting the dialog ends it without a file being chosen.
    testui::whenModalShown([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* dialog = qobject_cast<TAdvDialogForm*>(modal)) style = dialog->viewStyle();
        static_cast<QDialog*>(modal)->reject();
    });
    form.SaveBTN->click();
    EXPECT_EQ(title, "Save Weights as:");
    EXPECT_EQ(style, vsxSmallIcon);
}

TEST_F(WeightsFormTest, EscapeAndTheCloseBoxCloseOnlyAfterTheirNotes) {
    auto element = weightsfix::makeWeightsElement();
    Tsetweights form(*element, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Only the first Escape has a queued answer, Cancel, which keeps the window open. The second
    // finds the queue empty and the window closes.
    warnings_.queueAnswer(platform::idCancel);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // The form sets a result of its own here: QDialog's plain Rejected would be 0.
    EXPECT_EQ(form.result(), 27);
    ASSERT_EQ(warnings_.calls().size(), 2u);

    form.show();
    warnings_.queueAnswer(platform::idCancel);
    // close() returns false when the window refuses the close event, here after the queued Cancel.
    // The call count goes on from the two Escape warnings, so this one is at index 2.
    EXPECT_FALSE(form.close());
    ASSERT_EQ(warnings_.calls().size(), 3u);
    EXPECT_NE(warnings_.calls()[2].text.find("acts the same as the \"Close\" button."),
              std::string::npos);
    EXPECT_TRUE(form.close());
}

} // namespace
} // namespace korva
