/*
 * Checks helpers that forms share: a table of open windows that are minimised and restored
 * together, dialog keys, the note shown when Escape closes a window, a painted check box and a
 * navigator panel. A window takes the first free slot, and a window state is kept with the slot so
 * that restoring can bring it back. The table is global and the fixture does not clear it, so
 * windows leave it by being unregistered, destroyed or cleared.
 */
#include "controls/qt/KBaseForms.h"
#include "controls/OptWarning.h"
#include "model/KBase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korva;

namespace {

class ChildWindows : public ::testing::Test {};

// Sends the press alone, and it has been handled when the call returns; the widget does not need
// the focus.
void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace

TEST_F(ChildWindows, TwentySlotsFirstFreeFirst) {
    std::vector<std::unique_ptr<QWidget>> forms;
    // Starting from an empty table, this puts forms[i] into slot i, which the checks on slots 3, 7
    // and 19 rely on.
    for (int i = 0; i < kChildWindowSlots; ++i) {
        forms.push_back(std::make_unique<QWidget>());
        EXPECT_TRUE(RegisterChildWindow(forms.back().get()));
    }
    QWidget extra;
    EXPECT_FALSE(RegisterChildWindow(&extra)); // full: not tracked
    UnregisterChildWindow(&extra);             // not registered: ignored
    EXPECT_EQ(childWindowAt(19), forms[19].get());

    UnregisterChildWindow(forms[3].get());
    EXPECT_EQ(childWindowAt(3), nullptr);
    forms[7].reset(); // a destroyed window frees its slot
    EXPECT_EQ(childWindowAt(7), nullptr);
    // Slots 3 and 7 are both free now, and the lower one has to be taken.
    EXPECT_TRUE(RegisterChildWindow(&extra));
    EXPECT_EQ(childWindowAt(3), &extra);
    EXPECT_TRUE(RegisterChildWindow(&extra)); // again: keeps its slot
    EXPECT_EQ(childWindowAt(7), nullptr);

    SetChildWindowState(&extra, Qt::WindowMaximized);
    EXPECT_EQ(savedChildWindowState(3), Qt::WindowMaximized);
    // Slot 3 is emptied although its window still exists.
    ClearChildWindows();
    EXPECT_EQ(childWindowAt(3), nullptr);
}

TEST_F(ChildWindows, MinimiseAllAndRestoreAll) {
    QWidget main, editor1, editor2;
    main.showMaximized();
    editor1.show();
    editor2.show();
    // The order of registration sets the slots: `main` gets 0, which is the slot whose saved state
    // is read below.
    ASSERT_TRUE(RegisterChildWindow(&main));
    ASSERT_TRUE(RegisterChildWindow(&editor1));
    ASSERT_TRUE(RegisterChildWindow(&editor2));

    MinimizeAllWindows();
    EXPECT_TRUE(editor2.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(editor1.isHidden());
    EXPECT_TRUE(main.windowState() & Qt::WindowMinimized);
    // The maximised state has to be recorded before the window is minimised, or restoring would
    // open it at normal size.
    EXPECT_TRUE(savedChildWindowState(0) & Qt::WindowMaximized);

    RestoreAllWindows();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(editor1.isVisible());
    EXPECT_TRUE(editor2.isVisible());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(editor2.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_TRUE(IsMinimizeAnimationOn()); // switched back on
}

TEST_F(ChildWindows, DialogKeysConfirmCancelAndHelp) {
    QDialog dialog;
    auto* ok = new QPushButton("&OK", &dialog);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({"one", "two"});
    int okClicks = 0, cancelClicks = 0, helps = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
    installDialogKeys(&dialog, ok, cancel, [&] { ++helps; });
    dialog.show();

    // The keys go to the combo box, not to the dialog, so the installed handling has to see keys
    // meant for child widgets.
    PressKey(combo, Qt::Key_F1);
    EXPECT_EQ(helps, 1);
    ok->setEnabled(false);
    PressKey(combo, Qt::Key_F10);
    EXPECT_EQ(okClicks, 0); // nothing while the confirm button is disabled
    ok->setEnabled(true);
    PressKey(combo, Qt::Key_F10);
    EXPECT_EQ(okClicks, 1);

    // Escape that closes the open drop-down list does not cancel.
    combo->showPopup();
    // The open list is a popup window of its own, and Escape is sent to that window.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    PressKey(popup, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 0);
    EXPECT_TRUE(dialog.isVisible());
    // Makes sure the list is closed, so that the next Escape counts as a plain cancel.
    if (QApplication::activePopupWidget()) combo->hidePopup();

    PressKey(combo, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
}

TEST_F(ChildWindows, EscapeWithoutACancelButtonRejects) {
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    installDialogKeys(&dialog, ok, nullptr);
    dialog.show();
    PressKey(ok, Qt::Key_Escape);
    // result() is Rejected even before a dialog finishes, so it is the hidden dialog that shows
    // Escape worked.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ChildWindows, EscapeCloseNoteUsesTheButtonCaption) {
    ScriptedOptionalWarningUi box;
    // The scripted box answers in place of a real message, and its answer has to be queued before
    // the question is asked. The former one is put back at the end because `box` is a local
    // object.
    OptionalWarningUi* previous = setOptionalWarningUi(&box);
    // In a Qt caption && stands for a real ampersand and a single & marks the access key, so the
    // note has to read Save & Close.
    QPushButton button("Save && &Close");
    box.queueAnswer(platform::idOk);
    EXPECT_TRUE(ConfirmEscapeClose(button));
    ASSERT_EQ(box.calls().size(), 1u);
    EXPECT_NE(box.calls()[0].text.find("the \"Save & Close\" button."), std::string::npos);
    EXPECT_NE(XButtonNoteText(button).find("\"Save & Close\""), std::string::npos);
    setOptionalWarningUi(previous);
}

TEST_F(ChildWindows, PaintedCheckBoxTick) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The painter lives in its own block, so drawing has ended before the pixels are read.
        QPainter painter(&image);
        DrawCheckBox(painter, 2, 2, true);
    }
    // The box starts at 2, 2, so the tick's point 5, 8 is pixel 7, 10 of the image. The point 14,
    // 3 lies beyond the box and has to stay red.
    EXPECT_EQ(image.pixelColor(2 + 5, 2 + 8), QColor(Qt::black)); // middle stroke, lowest point
    EXPECT_EQ(image.pixelColor(2 + 6, 2 + 3), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(2 + 14, 2 + 3), QColor(Qt::red)); // nothing outside 12 x 12
    {
        QPainter painter(&image);
        // Painted over the ticked box: an empty box has to fill its inside again, or the black
        // pixel would remain.
        DrawCheckBox(painter, 2, 2, false);
    }
    EXPECT_EQ(image.pixelColor(2 + 5, 2 + 8), QApplication::palette().color(QPalette::Base));
}

TEST_F(ChildWindows, NavigatorPanel) {
    QWidget parent;
    QFrame panel(&parent);
    QPushButton previous(&panel), next(&panel);
    QLabel previousLabel(&panel), nextLabel(&panel);
    parent.show();

    // The two flags in the middle enable `previous` and `next`, and the last one is `visible`. One
    // enabled button is enough to show the panel.
    UpdateNavigatorPanel(panel, previous, previousLabel, false, true, nextLabel, next, false);
    EXPECT_FALSE(previous.isEnabled());
    EXPECT_TRUE(next.isEnabled());
    EXPECT_EQ(nextLabel.palette().color(QPalette::WindowText), QColor(0, 128, 128));
    EXPECT_EQ(previousLabel.palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_FALSE(panel.isHidden()); // shown although `visible` is false
    EXPECT_EQ(panel.frameShadow(), QFrame::Raised);

    // With both buttons disabled and `visible` false, nothing is left to show.
    UpdateNavigatorPanel(panel, previous, previousLabel, false, false, nextLabel, next, false);
    EXPECT_TRUE(panel.isHidden());
    // With `previous` alone enabled the panel returns, its frame sunken where `next` alone gave a
    // raised one.
    UpdateNavigatorPanel(panel, previous, previousLabel, true, false, nextLabel, next, false);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.frameShadow(), QFrame::Sunken);
}
