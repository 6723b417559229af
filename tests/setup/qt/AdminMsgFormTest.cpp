// The administrator message editor: the automatic read mark and its question, Delete, the
// captions of both uses; and the reference-file picker's choices.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "../PeopleFixture.h"
#include "controls/qt/SpellEdit.h"
#include "setup/AdminMessage.h"
#include "setup/qt/AdminMsgForm.h"

namespace peoplefix {
namespace {

// Two windows on the same unread message show both sides of the delay. The second calls
// markReadAutomatically directly, so the test never waits for the real interval.
TEST_F(PeopleTest, ReviewMarksAnUnreadMessageReadOnlyAfterTheTimer) {
    TAdminMessage message{"Check the dates", 0};
    TfrmEditAdminMsg early(message, true);
    EXPECT_EQ(early.windowTitle(), QString::fromLatin1(kAdminReviewCaption));
    EXPECT_TRUE(early.readTimer->isActive());
    EXPECT_EQ(early.readTimer->interval(), kAdminMessageReadDelayMs);
    early.okClick(); // closed before the timer: still unread, nothing asked
    EXPECT_EQ(early.result(), QDialog::Accepted);
    EXPECT_FALSE(early.readChosen());
    EXPECT_TRUE(ui.calls().empty());

    TfrmEditAdminMsg late(message, true);
    late.markReadAutomatically();
    EXPECT_TRUE(late.readChosen());
    ui.queueAnswer(platform::idCancel);
    late.okClick(); // Cancel on the note keeps the window open
    // Rejected is also the result a QDialog has before it is closed, so this shows that the first
    // Ok accepted nothing.
    EXPECT_EQ(late.result(), QDialog::Rejected);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kAutoReadNote);
    late.okClick();
    EXPECT_EQ(late.result(), QDialog::Accepted);
    EXPECT_TRUE(storeAdminMessage(message, late.memoText(), late.readChosen()));
    EXPECT_TRUE(adminMessageRead(message));
}

TEST_F(PeopleTest, AttachingShowsNoReviewControlsAndDeleteEmptiesTheMessage) {
    TAdminMessage empty;
    TfrmEditAdminMsg attach(empty, false);
    EXPECT_EQ(attach.windowTitle(), QString::fromLatin1(kAdminMessageCaption));
    // The window is never shown, so isVisible would be false for everything in it. isVisibleTo
    // tells whether the control would appear once its window did.
    EXPECT_FALSE(attach.btnDelete->isVisibleTo(&attach));
    EXPECT_FALSE(attach.pnlRead->isVisibleTo(&attach));
    EXPECT_FALSE(attach.readTimer->isActive());

    TAdminMessage message{"Old note", 1};
    TfrmEditAdminMsg review(message, true);
    EXPECT_TRUE(review.pnlRead->isVisibleTo(&review));
    EXPECT_FALSE(review.readTimer->isActive()); // read already
    review.deleteClick();
    EXPECT_EQ(review.result(), QDialog::Accepted);
    EXPECT_TRUE(storeAdminMessage(message, review.memoText(), review.readChosen()));
    EXPECT_EQ(message.text, "");
    // The message went in as read, with the mark 1, and comes out empty and unread, so Delete
    // clears the mark together with the text.
    EXPECT_FALSE(adminMessageRead(message));
}

TEST_F(PeopleTest, FilePickerNeedsNoWindowForOneLine) {
    // Starts with a value of its own, so that the first call has to overwrite it to pass.
    std::string chosen = "x";
    SelectFileFromList("\r\n \r\n", chosen);
    EXPECT_EQ(chosen, "");
    // Lines holding nothing but blanks do not count as choices, which leaves one. Its leading
    // blank is kept, as the expected name shows.
    SelectFileFromList("\r\n plan.pdf\r\n  \r\n", chosen); // would block if a window opened
    EXPECT_EQ(chosen, " plan.pdf");

    // Two files do open a modal window, and SelectFileFromList returns only when it closes. The
    // polling timer therefore has to be started first; it looks every 5 ms until the picker is the
    // active window.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* dialog = qobject_cast<TselectFileDlg*>(QApplication::activeModalWidget())) {
            // Stopped before the click so that it cannot fire again, and deleted later because
            // this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select desired file:"));
            EXPECT_EQ(dialog->list->currentRow(), 0);
            dialog->list->setCurrentRow(1);
            dialog->okBtn->click();
        }
    });
    timer->start();
    SelectFileFromList("a.pdf\r\nb.pdf\r\n", chosen);
    EXPECT_EQ(chosen, "b.pdf");
}

} // namespace
} // namespace peoplefix
