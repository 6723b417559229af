/*
 * Drives the real Qt dialogs behind messageBox and passwordBox. Both calls block until their
 * dialog closes, so each test first registers a handler with whenModalShown; it runs while the
 * dialog is open, reads what is shown and closes it by a click, a key or accept and reject. What
 * the handler sees goes into locals captured by reference, which are checked after the call has
 * returned together with its answer. Text goes in and comes out as code page 1252 bytes, while the
 * widgets hold Unicode.
 */
#include "platform/qt/QtUiServices.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/ModalDialogs.h"

using namespace platform;

TEST(QtUiServices, MessageBoxShowsKindTextAndButtonsAndAnswersTheDefault) {
    QtUiServices services;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton defaultShown = QMessageBox::NoButton;
    testui::whenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shown = box->standardButtons();
        // Translates the default push button back to its standard code, so that it can be compared
        // after the box is gone.
        defaultShown = box->standardButton(box->defaultButton());
        box->defaultButton()->click();
    });
    // The empty caption makes the box use the title for its kind, "Confirm". In the text, the byte
    // E9 becomes é and the lone "\r" a newline.
    const int answer = services.messageBox(MessageKind::Confirmation, "Save caf\xE9?\rNow <b>?", "",
                                           buttons::YesNoCancel, idNo);
    EXPECT_EQ(answer, idNo);
    EXPECT_EQ(title, QStringLiteral("Confirm"));
    EXPECT_EQ(text, QString::fromUtf8("Save caf\xC3\xA9?\nNow <b>?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(shown, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(defaultShown, QMessageBox::No);
}

TEST(QtUiServices, MessageBoxMapsEachClickedButtonAndEscape) {
    QtUiServices services;
    const MessageButtons all =
        buttons::Yes | buttons::No | buttons::YesToAll | buttons::NoToAll | buttons::Cancel;
    struct Case {
        QMessageBox::StandardButton click;
        int expected;
    };
    // Each pass opens a new box, so the handler has to be registered again every time.
    for (const Case& c : {Case{QMessageBox::YesToAll, idYesToAll},
                          Case{QMessageBox::NoToAll, idNoToAll}, Case{QMessageBox::Yes, idYes}}) {
        testui::whenModalShown(
            [&](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(c.click)->click(); });
        EXPECT_EQ(services.messageBox(MessageKind::Warning, "Replace?", "Copy", all), c.expected);
    }
    // Escape is sent to the box itself and must answer Cancel, which is in this set.
    testui::whenModalShown([](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    });
    EXPECT_EQ(services.messageBox(MessageKind::Warning, "Replace?", "Copy", all), idCancel);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    testui::whenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        icon = box->icon();
        box->button(QMessageBox::Abort)->click();
    });
    EXPECT_EQ(services.messageBox(MessageKind::Error, "x", "y", buttons::AbortRetryIgnore),
              idAbort);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// The buttons stand left to right in the order the messages name them, as the overdue
// check's question names "Yes, No, No to All, Yes to All".
TEST(QtUiServices, MessageBoxButtonsStandInTheOrderTheMessagesNameThem) {
    QtUiServices services;
    struct Case {
        MessageButtons set;
        std::vector<QMessageBox::StandardButton> order;
    };
    // The set is a combination of bits and carries no order of its own, so each case lists the
    // expected order from left to right.
    for (const Case& c :
         {Case{buttons::Yes | buttons::No | buttons::NoToAll | buttons::YesToAll,
               {QMessageBox::Yes, QMessageBox::No, QMessageBox::NoToAll, QMessageBox::YesToAll}},
          Case{buttons::YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
          Case{buttons::OKCancel, {QMessageBox::Ok, QMessageBox::Cancel}}}) {
        std::vector<int> lefts;
        testui::whenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QMessageBox::StandardButton button : c.order)
                lefts.push_back(box->button(button)->mapTo(box, QPoint(0, 0)).x());
            // Any button would do to close the box, since this test ignores the answer.
            box->button(c.order.back())->click();
        });
        services.messageBox(MessageKind::Warning,
                            "Change status of TBD templates that have passed their start or "
                            "begin-activity dates ?",
                            "", c.set);
        // Without this check an empty list would pass as sorted, for instance if the handler had
        // never run.
        ASSERT_EQ(lefts.size(), c.order.size());
        // Sorted with no equal neighbours means strictly increasing, so buttons stacked at the
        // same left edge fail as well.
        EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()) &&
                    std::adjacent_find(lefts.begin(), lefts.end()) == lefts.end())
            << c.set;
    }
}

TEST(QtUiServices, PasswordBoxIsMaskedAndConvertsTheTypedText) {
    QtUiServices services;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    int maxLength = 0;
    QString initial;
    testui::whenModalShown([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        mode = edit->echoMode();
        maxLength = edit->maxLength();
        // Read before the new text is set, to show that the box opens with the caller's current
        // value.
        initial = edit->text();
        edit->setText(QString::fromUtf8("n\xC3\xA9w"));
        dialog->accept();
    });
    // The value goes in and comes out through the same string: the byte E9 is shown as é, and the
    // typed "néw" returns as three bytes, not as UTF-8.
    std::string value = "old\xE9";
    EXPECT_TRUE(services.passwordBox("Security Key", "Key:", value));
    EXPECT_EQ(value, "n\xE9w");
    EXPECT_EQ(mode, QLineEdit::Password);
    EXPECT_EQ(maxLength, 255);
    EXPECT_EQ(initial, QString::fromUtf8("old\xC3\xA9"));

    // Rejecting returns false and must leave the value confirmed by the first call untouched.
    testui::whenModalShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(services.passwordBox("Security Key", "Key:", value));
    EXPECT_EQ(value, "n\xE9w");
}
