/*
 * Drives the modal password box from code and checks what it shows, which keys it takes and what
 * it hands back. Some tests build the form directly and read its widgets without showing it.
 * Others make a blocking call, so they arm whenShown first, and its timer acts on the box from
 * inside the box's own event loop. Strings outside the box hold one byte per character, so \xE9
 * there matches the UTF-8 pair \xC3\xA9 in the widgets.
 */
#include "controls/qt/PwdQuery.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace korva;

namespace {

// Runs `act` on the password box as soon as it is shown (exec() blocks the test).
void whenShown(std::function<void(TPasswordQueryForm*)> act) {
    // On the heap because it outlives this call. It polls, since the box does not exist yet, and
    // starts ticking once the blocking call runs an event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<TPasswordQueryForm*>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            // Stopped before acting, so that an event loop nested in `act` cannot run it twice.
            // deleteLater rather than delete, as the timer is still emitting the signal that runs
            // this lambda.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

void pressKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Types `text` into the widget key by key, as the user would.
void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        // The line edit inserts the event's text, so key code 0 is enough.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

} // namespace

TEST(PasswordQuery, ShowsCaptionPromptMaskedSelectedValueAndButtons) {
    TPasswordQueryForm form("Security Key Needed", "Enter key:    [Plan \xE9]", "old");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Security Key Needed"));
    EXPECT_EQ(form.Label()->text(), QString::fromUtf8("Enter key:    [Plan \xC3\xA9]"));
    EXPECT_EQ(form.Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.Edit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                              form.Edit()),
              '*');
    EXPECT_EQ(form.Edit()->text(), QStringLiteral("old"));
    EXPECT_EQ(form.Edit()->selectedText(), QStringLiteral("old"));
    EXPECT_EQ(form.Edit()->maxLength(), 255);
    EXPECT_EQ(form.OkButton()->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(form.OkButton()->isDefault());
    // The form has not been shown, so the buttons must have their places once the constructor
    // returns.
    EXPECT_LT(form.OkButton()->x(), form.CancelButton()->x());
}

TEST(PasswordQuery, EnterConfirmsWithTheTypedTextReplacingTheSelection) {
    std::string value = "old";
    whenShown([](TPasswordQueryForm* form) {
        typeText(form->Edit(), QString::fromUtf8("n\xC3\xA9w"));
        pressKey(form->Edit(), Qt::Key_Return);
    });
    EXPECT_TRUE(PasswordQuery("Caption", "Enter key:", value));
    EXPECT_EQ(value, "n\xE9w");
}

TEST(PasswordQuery, EscapeAndCancelLeaveTheValueUnchanged) {
    std::string value = "kept";
    whenShown([](TPasswordQueryForm* form) {
        typeText(form->Edit(), QStringLiteral("typed"));
        pressKey(form->Edit(), Qt::Key_Escape);
    });
    EXPECT_FALSE(PasswordQuery("Caption", "Enter key:", value));
    EXPECT_EQ(value, "kept");

    // The first timer deleted itself after its box, so the second call needs its own.
    whenShown([](TPasswordQueryForm* form) {
        typeText(form->Edit(), QStringLiteral("typed"));
        form->CancelButton()->click();
    });
    EXPECT_FALSE(PasswordQuery("Caption", "Enter key:", value));
    EXPECT_EQ(value, "kept");
}

TEST(PasswordQuery, TypingStopsAtTheFieldLimit) {
    TPasswordQueryForm form("c", "p", "");
    typeText(form.Edit(), QString(300, QLatin1Char('k')));
    EXPECT_EQ(form.Value().size(), 255u);
}

TEST(PasswordQuery, ALargerFontGrowsTheBoxFieldAndButtons) {
    QFont smallFont = QApplication::font();
    smallFont.setPixelSize(10);
    QFont largeFont = smallFont;
    largeFont.setPixelSize(30);
    // The application font is global. It is put back before the sizes are compared, so each box
    // must keep the size it was built with.
    const QFont saved = QApplication::font();

    QApplication::setFont(smallFont);
    TPasswordQueryForm small("c", "p", "");
    QApplication::setFont(largeFont);
    TPasswordQueryForm large("c", "p", "");
    QApplication::setFont(saved);

    // The fonts differ by 3 to 1; asking for more than 2 leaves room for rounding.
    EXPECT_GT(large.width(), 2 * small.width());
    EXPECT_GT(large.height(), 2 * small.height());
    EXPECT_GT(large.Edit()->width(), 2 * small.Edit()->width());
    EXPECT_GT(large.OkButton()->height(), 2 * small.OkButton()->height());
}

TEST(PasswordQuery, ALongPromptWidensTheBoxInsteadOfBeingCut) {
    TPasswordQueryForm form("c", "Enter key:    [" + std::string(64, 'W') + "]", "");
    EXPECT_LE(form.Label()->x() + form.Label()->width(), form.width());
}

TEST(PasswordQuery, TheProgramsPasswordRequestsShowThisBoxWithTheKeyLimit) {
    TPasswordQueryUiServices services;
    std::string value;
    int32_t maxLength = 0;
    whenShown([&](TPasswordQueryForm* form) {
        maxLength = form->Edit()->maxLength();
        typeText(form->Edit(), QStringLiteral("secret"));
        form->OkButton()->click();
    });
    EXPECT_TRUE(services.passwordBox("Security Key Needed", "Enter key:", value));
    EXPECT_EQ(value, "secret");
    // This path sets its own limit, below the 255 of a form built directly.
    EXPECT_EQ(maxLength, 128);
}
