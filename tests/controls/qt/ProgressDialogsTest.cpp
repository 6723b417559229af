#include "controls/qt/ProgressDialogs.h"

#include "controls/qt/ApplicationExceptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace korva;

namespace {

// Lets events run for about `ms` milliseconds, as a work step would between its steps.
void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) processPendingMessages();
}

class ProgressDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        setMainTimerHold([this](bool held) { holds.push_back(held); });
        installApplicationExceptionHandler(
            [this](const TCaughtException& error) { exceptions.push_back(error.message); });
    }
    void TearDown() override {
        setMainTimerHold({});
        installApplicationExceptionHandler({});
    }
    std::vector<bool> holds;
    std::vector<std::string> exceptions;
};

TEST_F(ProgressDialogs, ProcessingClosesByItselfAfterTheWork) {
    TProcessingDialog dialog;
    bool sawWindow = false;
    dialog.setOnStartProcessing([&] {
        ASSERT_NE(dialog.Form(), nullptr);
        sawWindow = dialog.Form()->isVisible();
        EXPECT_TRUE(dialog.Form()->Gauge2->isVisible());
        dialog.setProgress(5);
        dialog.setStatusMessage(QStringLiteral("Step"));
        EXPECT_EQ(dialog.Form()->Gauge1->value(), 5);
        EXPECT_EQ(dialog.Form()->Label1->text(), QStringLiteral("Step"));
        Pump(20);
    });
    EXPECT_TRUE(dialog.Execute(10, 3, true));
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(dialog.Canceled());
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST_F(ProgressDialogs, CancelOnlySetsTheFlagUntilTheWorkReturns) {
    TProcessingDialog dialog;
    int stepsAfterCancel = 0;
    dialog.setOnStartProcessing([&] {
        QTimer::singleShot(30, [&] { dialog.Form()->CancelBtn->click(); });
        while (!dialog.Canceled()) Pump(5);
        // The window stays open while the work still runs.
        EXPECT_TRUE(dialog.Form()->isVisible());
        ++stepsAfterCancel;
    });
    EXPECT_FALSE(dialog.Execute(1, 0, true));
    EXPECT_TRUE(dialog.Canceled());
    EXPECT_EQ(stepsAfterCancel, 1);
}

TEST_F(ProgressDialogs, WithoutAutomaticEndTheOkButtonCloses) {
    TProcessingDialog dialog;
    dialog.setAutomaticEnd(false);
    dialog.setOnStartProcessing([&] {
        EXPECT_FALSE(dialog.Form()->Gauge2->isVisible()); // one bar
        EXPECT_EQ(dialog.Form()->height(), 133);
        QTimer::singleShot(700, [&] {
            ASSERT_NE(dialog.Form(), nullptr);
            EXPECT_EQ(dialog.Form()->CancelBtn->text(), QStringLiteral("OK"));
            dialog.Form()->CancelBtn->click();
        });
    });
    EXPECT_TRUE(dialog.Execute(5, 0, false));
    EXPECT_FALSE(dialog.Canceled());
}

TEST_F(ProgressDialogs, SilentAndMissingWork) {
    TProcessingDialog dialog;
    EXPECT_FALSE(dialog.Execute(1, 1, true)); // no work: the message, no window
    bool ran = false;
    dialog.setSilent(true);
    dialog.setOnStartProcessing([&] {
        ran = true;
        EXPECT_EQ(dialog.Form(), nullptr);
    });
    EXPECT_TRUE(dialog.Execute(1, 1, true));
    EXPECT_TRUE(ran);
}

TEST_F(ProgressDialogs, FailingWorkClosesTheWindowAndReportsAfterwards) {
    TProcessingDialog processing;
    processing.setOnStartProcessing([&] {
        EXPECT_TRUE(exceptions.empty());
        throw std::runtime_error("work failed");
    });
    EXPECT_FALSE(processing.Execute(1, 0, false));
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("work failed"), std::string::npos);

    TPrintingDialog printing;
    printing.setOnStartPrinting([] { throw std::runtime_error("printer jammed"); });
    EXPECT_FALSE(printing.Execute());
    EXPECT_EQ(exceptions.size(), 2u);
}

TEST_F(ProgressDialogs, PrintingShowsFilePrinterAndPages) {
    TPrintingDialog dialog;
    dialog.setFileName(QStringLiteral("plan.rpt"));
    dialog.setAllowCancel(false);
    dialog.setOnStartPrinting([&] {
        TPageProgressForm* form = dialog.Form();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->btnCancel->isVisible()); // opens with Cancel shown
        EXPECT_EQ(form->lblFileName->text(), QStringLiteral("plan.rpt"));
        EXPECT_EQ(form->lblPageNum->text(), QStringLiteral("Page 1"));
        if (QPrinterInfo::defaultPrinter().isNull()) {
            EXPECT_EQ(form->lblPrinterName->text(), QStringLiteral("< unknown >"));
        }
        dialog.NewPage();
        EXPECT_EQ(form->lblPageNum->text(), QStringLiteral("Page 2"));
        dialog.setPageNumber(0);
        EXPECT_EQ(form->lblPageNum->text(), QString());
        dialog.setAllowCancel(false);
        EXPECT_FALSE(form->btnCancel->isVisible());
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_FALSE(dialog.Canceled());
}

TEST_F(ProgressDialogs, GeneratingCancelCallsTheHandlerAndWaitsForTheWork) {
    TGeneratingDialog dialog;
    int cancelCalls = 0;
    dialog.setOnCancel([&] { ++cancelCalls; });
    dialog.setOnStartGenerating([&] {
        dialog.ShowStatusText(QStringLiteral("Preparing"));
        EXPECT_EQ(dialog.GeneratingForm()->lblPageNum->text(), QStringLiteral("Preparing"));
        QTimer::singleShot(20, [&] { static_cast<QDialog*>(dialog.GeneratingForm())->reject(); });
        while (!dialog.Canceled()) dialog.NextPage();
        EXPECT_TRUE(dialog.GeneratingForm()->isVisible());
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(cancelCalls, 1);
}

} // namespace
