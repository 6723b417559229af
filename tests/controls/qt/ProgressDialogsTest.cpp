#include "controls/qt/ProgressDialogs.h"

#include "controls/qt/ApplicationExceptions.h"
#include "platform/UiServices.h"
#include "platform/qt/QtUiServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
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
    // A silent run has no window that could close with OK.
    EXPECT_FALSE(dialog.Execute(1, 1, true));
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

// Work reporting in percent shows its window at the first report; Escape cancels it while the
// work can still stop, and from `cancelBelow` on Cancel is greyed and Escape does nothing.
TEST_F(ProgressDialogs, APercentWindowShowsAtOnceAndOffersCancelOnlyWhileTheWorkCanStop) {
    QWidget main;
    main.show();
    const auto window = [] {
        return QApplication::activeModalWidget()
                   ? QApplication::activeModalWidget()->findChild<QPushButton*>(
                         QStringLiteral("CancelBtn"))
                   : nullptr;
    };
    auto progress =
        percentProgressWindow(&main, QStringLiteral("Reading..."), QStringLiteral("work"), 50);
    ASSERT_TRUE(progress(0));
    QPushButton* cancel = window();
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(progress(60));
    EXPECT_FALSE(cancel->isEnabled());
    QTest::keyClick(cancel->window(), Qt::Key_Escape);
    EXPECT_TRUE(progress(80)); // goes on to its end
    EXPECT_TRUE(progress(100));
    EXPECT_EQ(window(), nullptr); // gone at 100
    EXPECT_TRUE(progress(100));   // and not made again

    ASSERT_TRUE(progress(10));
    QTest::keyClick(window()->window(), Qt::Key_Escape);
    EXPECT_FALSE(progress(20));
    EXPECT_EQ(window(), nullptr); // gone when cancelled
}

// A user at the keyboard: once a box has stood for a while (long enough for any window that
// comes up late to come up), a key goes to the window that has the keyboard, as the display
// gives it. What the key reached is noted; a box the key could not reach is closed after a few
// seconds, so that a test of a box that cannot be answered fails instead of hanging.
class KeyboardUser {
public:
    KeyboardUser(Qt::Key key, int waitMs) : key_(key), waitMs_(waitMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    int boxes = 0;            // boxes answered by the key
    int unanswered = 0;       // boxes the key did not reach
    QWidget* owner = nullptr; // the last box's owner

private:
    void look() {
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                box = shown;
        }
        if (box == nullptr) {
            seen_ = nullptr;
            return;
        }
        if (box != seen_) {
            seen_ = box;
            clock_.start();
            pressed_ = false;
            owner = box->parentWidget();
        }
        if (!pressed_ && clock_.elapsed() >= waitMs_) {
            pressed_ = true;
            if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, key_);
            if (!box->isVisible()) ++boxes;
        } else if (pressed_ && clock_.elapsed() >= waitMs_ + 3000) {
            ++unanswered;
            box->done(QMessageBox::Cancel);
        }
    }
    Qt::Key key_;
    int waitMs_;
    QTimer timer_;
    // Boxes come and go at the same address: a guarded pointer tells a new one from the last.
    QPointer<QMessageBox> seen_;
    QElapsedTimer clock_;
    bool pressed_ = false;
};

class BoxesInsideWork : public ProgressDialogs {
protected:
    void SetUp() override {
        ProgressDialogs::SetUp();
        previous_ = platform::setUi(&qtUi_);
        main_.resize(400, 300);
        main_.show();
        main_.activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        platform::setUi(previous_);
        ProgressDialogs::TearDown();
    }
    int Box(const char* text) {
        return platform::ui().messageBox(platform::MessageKind::Error, text, "",
                                         platform::buttons::OKCancel);
    }
    platform::QtUiServices qtUi_;
    platform::UiServices* previous_ = nullptr;
    QWidget main_;
};

// Whatever progress window the work runs in, a box it raises stands over that window and takes
// the keyboard: Return answers it, the window does not come up over it later, and the work goes
// on to its end.
TEST_F(BoxesInsideWork, ABoxRaisedByTheWorkStandsOverItsProgressWindowAndAnswersTheKeyboard) {
    KeyboardUser user(Qt::Key_Return, 700);

    // Work that reports in percent (reading an XML file): the box comes before the window
    // would be due and after it shows.
    const auto percent =
        percentProgressWindow(&main_, QStringLiteral("Reading..."), QStringLiteral("percentWork"));
    ASSERT_TRUE(percent(0));
    EXPECT_EQ(Box("Closing tag \"</notes>\" not found!"), platform::idOk);
    Pump(400);
    ASSERT_TRUE(percent(50));
    EXPECT_EQ(Box("Malformed XML file!"), platform::idOk);
    EXPECT_TRUE(percent(100));

    // The processing window, the work started from its own window.
    TProcessingDialog processing;
    int answer = 0;
    processing.setOnStartProcessing([&] {
        answer = Box("The element already holds 2048 persons");
        EXPECT_EQ(user.owner, processing.Form());
    });
    EXPECT_TRUE(processing.Execute(10, 0, true));
    EXPECT_EQ(answer, platform::idOk);

    // The generating window.
    TGeneratingDialog generating;
    generating.setOnStartGenerating([&] { answer = Box("No records found!"); });
    EXPECT_TRUE(generating.Execute());

    // Files opened one after another (a hand-over): the window is due after a while, and the
    // question of an opening comes before it shows and after.
    StepProgressWindow opening(&main_, QStringLiteral("Opening Files"), QStringLiteral("openFiles"),
                               2, 300);
    ASSERT_TRUE(opening.step(0, QStringLiteral("Opening file 1 of 2")));
    EXPECT_EQ(Box("This element includes important notes - view them now?"), platform::idOk);
    ASSERT_TRUE(opening.step(1, QStringLiteral("Opening file 2 of 2")));
    EXPECT_TRUE(opening.isVisible());
    EXPECT_EQ(Box("This element includes important notes - view them now?"), platform::idOk);
    EXPECT_EQ(user.owner, &opening);

    EXPECT_EQ(user.unanswered, 0);
    EXPECT_EQ(user.boxes, 6);
}

} // namespace
