/*
 * Checks a results dialog's texts and read-only memo, then runs it modally twice, each time
 * queuing a zero-delay timer first, because exec() blocks until something inside its event loop
 * closes the form.
 */
#include "shell/qt/RestoreForm.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace korva;

TEST(RestoreForm, ShowsTheFileAndTheResultsAndClosesWithOkOrF10) {
    // The single byte \xE9 must come out of the memo as the character U+00E9.
    const std::vector<std::string> lines = {"header:", "personnel: Ann", "  category: A-1.0 Design",
                                            "      template: A-01 Pump caf\xE9"};
    TfrmRestore form("Restore", "/home/ann/plan.xml", lines);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Restore"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("/home/ann/plan.xml"));
    EXPECT_EQ(form.Label10->text(), QStringLiteral("Results..."));
    EXPECT_TRUE(form.Memo1->isReadOnly());
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("Pump caf\u00E9")));
    EXPECT_EQ(form.width(), 724);
    if (const char* shot = std::getenv("KORVA_SHOT")) {
        form.show();
        form.grab().save(QString::fromLocal8Bit(shot));
    }
    QAction* f10 = form.findChild<QAction*>(QStringLiteral("actOk"));
    ASSERT_NE(f10, nullptr);
    EXPECT_EQ(f10->shortcut(), QKeySequence(Qt::Key_F10));
    QTimer::singleShot(0, &form, [f10] { f10->trigger(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);

    // While Ok is disabled, F10 does not close the form.
    form.btnOk->setEnabled(false);
    // The refused F10 leaves exec() running, so the form must still be visible, and it is reject()
    // that lets the test go on.
    QTimer::singleShot(0, &form, [&] {
        f10->trigger();
        EXPECT_TRUE(form.isVisible());
        form.reject();
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}
