// The reader's confirmation box driven through its keys: Y and N answer it as they answer the
// program's message boxes, and the box is as large as its question.
#include "reader/qt/ReaderDialogs.h"
#include "platform/UiServices.h"
#include "platform/qt/QtUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace reader;

namespace {

struct KeyAnswer {
    int result = -1;
    bool stayedOpen = false;
};

// Runs `show`, which opens a modal box and gives its answer, and presses the key in the box
// as soon as it is open; a box still open half a second later is closed and said so.
KeyAnswer answerByKey(const std::function<int()>& show, Qt::Key key,
                      Qt::KeyboardModifiers modifiers) {
    KeyAnswer answer;
    QWidget* box = nullptr;
    QElapsedTimer since;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (box == nullptr) {
            if (modal == nullptr) return;
            box = modal;
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key, modifiers);
            since.start();
        } else if (modal == box && since.elapsed() > 500) {
            answer.stayedOpen = true;
            box->close();
        }
    });
    poll.start(20);
    answer.result = show();
    poll.stop();
    return answer;
}

} // namespace

TEST(ReaderConfirmBox, YAndNAnswerItAsTheyAnswerTheMessageBoxes) {
    platform::QtUiServices messageBoxes;
    enum Expect { Yes, No, Open };
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Expect expect;
    };
    const Case cases[] = {
        {"y", Qt::Key_Y, Qt::NoModifier, Yes},
        {"Y", Qt::Key_Y, Qt::ShiftModifier, Yes},
        {"n", Qt::Key_N, Qt::NoModifier, No},
        {"Alt+Y", Qt::Key_Y, Qt::AltModifier, Yes},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, No},
        {"Enter", Qt::Key_Return, Qt::NoModifier, Yes},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, No},
        {"x", Qt::Key_X, Qt::NoModifier, Open},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, Open},
    };
    for (const Case& c : cases) {
        bool checked = false;
        const KeyAnswer confirm = answerByKey(
            [&] {
                return ShowConfirmDialog(nullptr, "Perform QIRN Search with same keywords?",
                                         "Always perform this search", checked,
                                         "5.2  Using the QIRN Search Engine", {});
            },
            c.key, c.modifiers);
        const KeyAnswer message = answerByKey(
            [&] {
                return messageBoxes.messageBox(platform::MessageKind::Confirmation,
                                               "Close this book?", "",
                                               platform::buttons::Yes | platform::buttons::No);
            },
            c.key, c.modifiers);
        EXPECT_EQ(confirm.stayedOpen, c.expect == Open) << c.what;
        EXPECT_EQ(message.stayedOpen, c.expect == Open) << c.what;
        if (c.expect == Open) continue;
        EXPECT_EQ(confirm.result, c.expect == Yes ? QDialog::Accepted : QDialog::Rejected)
            << c.what;
        EXPECT_EQ(message.result, c.expect == Yes ? platform::idYes : platform::idNo) << c.what;
        EXPECT_FALSE(checked) << c.what;
    }
}

TEST(ReaderConfirmBox, IsAsLargeAsItsQuestion) {
    std::string longLine;
    for (int i = 0; i < 30; ++i) longLine += "The reader asks this at length. ";
    struct Case {
        std::string line;
        std::string check;
        std::string help;
        int lines; // how many lines the question takes, 0: more than one
    };
    const Case cases[] = {
        {"Perform QIRN Search with same keywords?", "Always perform this search",
         "5.2  Using the QIRN Search Engine", 1},
        {"Close this book?\r(Print path will be discarded)", "Don't ask me again", "", 2},
        {"Exit Veltrum?", "", "", 1},
        {longLine, "", "", 0},
    };
    for (const Case& c : cases) {
        std::string helpShown;
        ConfirmDialog box(c.line, c.check, false, c.help,
                          [&helpShown](const std::string& topic) { helpShown = topic; });
        box.show();
        QApplication::processEvents();
        const QLabel* label = box.lblLine1;
        const QFontMetrics metrics(label->font());
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 100000),
                                                  Qt::TextWordWrap, label->text());
        // The whole question shows, within the label's bounds of width.
        EXPECT_GE(label->height(), needed.height()) << c.line;
        EXPECT_GE(label->width(), ConfirmDialog::kLineWidth) << c.line;
        EXPECT_LE(label->width(), ConfirmDialog::kWidestLine) << c.line;
        if (c.lines > 0) {
            EXPECT_LT(label->height(), (c.lines + 1) * metrics.lineSpacing()) << c.line;
            EXPECT_GE(label->width(), needed.width()) << c.line;
        } else {
            EXPECT_EQ(label->width(), ConfirmDialog::kWidestLine);
            EXPECT_GT(label->height(), 3 * metrics.lineSpacing());
        }
        EXPECT_EQ(box.checkBox->isVisible(), !c.check.empty()) << c.line;
        EXPECT_EQ(box.btnHelp->isVisible(), !c.help.empty()) << c.line;
        // Nothing below the buttons but the box's margin; nothing cut at its right.
        const int margin = box.layout()->contentsMargins().bottom();
        EXPECT_LE(box.height() - box.btnYes->geometry().bottom() - 1, margin + 1) << c.line;
        EXPECT_LE(label->mapTo(&box, QPoint(label->width(), 0)).x(), box.width()) << c.line;
        // Yes and No, and Help when shown, stand in the middle.
        const QPushButton* last = c.help.empty() ? box.btnNo : box.btnHelp;
        EXPECT_LE(std::abs(box.btnYes->x() - (box.width() - last->geometry().right() - 1)), 2)
            << c.line;
        // Help opens the help at the topic and leaves the question open.
        if (!c.help.empty()) {
            box.btnHelp->click();
            EXPECT_EQ(helpShown, c.help);
            EXPECT_TRUE(box.isVisible());
        }
        box.reject();
    }
}
