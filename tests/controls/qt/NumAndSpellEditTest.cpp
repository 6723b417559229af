/*
 * Drives the number field and the spell-checked fields with the events a user would cause, and
 * reads back text, selection, caret and spelling marks. Keys go through Type and pastes through
 * Paste, so the widgets' own key handling is run. The spelling tests get their checker from
 * tinyChecker, whose dictionary knows only pump, valve and seal; "vlave" is the misspelling they
 * use. The checker is made before the edits that hold a plain pointer to it, and so outlives them.
 */
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "controls/SpellText.h"
#include "platform/qt/QtText.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Sends the press and the release straight to the widget, so the call returns after both were
// handled and needs no active window. For a Ctrl combination the caller passes the control
// character as the text, as a keyboard would: Ctrl+A is 1, Ctrl+V is 22.
void Type(QWidget* widget, int key, const QString& text = {},
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Pastes by way of Ctrl+V instead of calling a paste method, so the field's filter for keys and
// its rules for pasted text both take part. The text replaces what the clipboard held.
void Paste(QWidget* widget, const QString& text) {
    QApplication::clipboard()->setText(text);
    Type(widget, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
}

// A checker over a dictionary of three words, written by the test; read now or at first use.
std::unique_ptr<SpellChecker> tinyChecker(bool deferred = false) {
    const std::string folder = testenv::makeScratchFolder();
    std::ofstream(folder + "/tiny.aff") << "SET UTF-8\nTRY esiarntolcdugmphbyfvkw\n";
    // The first line of a .dic file is its number of words, so it must change with the list.
    std::ofstream(folder + "/tiny.dic") << "3\npump\nvalve\nseal\n";
    auto checker = std::make_unique<SpellChecker>();
    const platform::NativePath affix(folder + "/tiny.aff");
    const platform::NativePath dictionary(folder + "/tiny.dic");
    if (deferred) {
        checker->loadOnFirstUse(affix, dictionary);
    } else {
        checker->load(affix, dictionary);
    }
    return checker;
}

} // namespace

TEST(UintEditWidget, DigitsOnlyNoLeadingZerosNeverEmpty) {
    TUintEdit edit;
    edit.show();
    edit.setFocus();
    // An empty text becomes a selected "0". The selection matters: the 5 typed next replaces the
    // zero, giving "5" and not "05".
    edit.setText(QString());
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.selectedText(), "0");
    Type(&edit, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(edit.text(), "5");
    Type(&edit, Qt::Key_A, QStringLiteral("a"));
    Type(&edit, Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_EQ(edit.text(), "5");
    edit.setText(QStringLiteral("05"));
    EXPECT_EQ(edit.text(), "5");
    // The caret stands after the only digit left once the leading zero is gone.
    EXPECT_EQ(edit.cursorPosition(), 1);
    Type(&edit, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), "5");
}

TEST(UintEditWidget, ValuesAndLeavingTheField) {
    TUintEdit edit;
    // 70000 is above 65535, the most 16 bits can hold. Value then gives 0 and not the remainder
    // 4464, while LongValue gives the whole number.
    edit.setText(QStringLiteral("70000"));
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.LongValue(), 70000u);
    // The largest unsigned 32-bit number goes in and out without turning negative or being cut.
    edit.setLongValue(4294967295u);
    EXPECT_EQ(edit.text(), "4294967295");
    EXPECT_EQ(edit.LongValue(), 4294967295u);
    // A pasted text that is no number reads 0 and becomes "0" when the field is left.
    edit.setText(QStringLiteral("12a"));
    EXPECT_EQ(edit.Value(), 0);
    // The field was never shown, so leaving it is played by sending the event itself.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), "0");
}

TEST(SpellEditWidget, TextValueAndPasteRules) {
    auto checker = tinyChecker();
    TSpellCheckEdit name(nullptr, checker.get());
    name.setMaxLength(48);
    // The line break at the end is not part of the value.
    name.setTextValue(QStringLiteral("abc\r\n"));
    EXPECT_EQ(name.textValue(), "abc");
    name.setTextValue(QString());
    name.show();
    name.setFocus();
    // A tab in pasted text arrives as a blank.
    Paste(&name, QStringLiteral("a\tb"));
    EXPECT_EQ(name.toPlainText(), "a b");
    name.setTextValue(QString());
    // A paste that is too long is cut to the maximum length, 60 characters to 48, and not refused
    // as a whole.
    Paste(&name, QString(60, QChar('x')));
    EXPECT_EQ(name.toPlainText().size(), 48);
    // Formatting on the clipboard never arrives: only the text does.
    name.setTextValue(QString());
    // The clipboard takes ownership of the data, so it is made with new and not deleted here.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b> words"));
    rich->setText(QStringLiteral("bold words"));
    QApplication::clipboard()->setMimeData(rich);
    Type(&name, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    EXPECT_EQ(name.toPlainText(), "bold words");
}

TEST(SpellEditWidget, KeysThatNeverReachTheText) {
    auto checker = tinyChecker();
    TSpellCheckEdit name(nullptr, checker.get());
    TSpellCheckMemo memo(nullptr, checker.get());
    // Both kinds of field must pass the same checks; the casts give the list one element type.
    for (TCustomSpellCheckEdit* edit :
         {static_cast<TCustomSpellCheckEdit*>(&name), static_cast<TCustomSpellCheckEdit*>(&memo)}) {
        edit->setTextValue(QStringLiteral("ab"));
        Type(edit, Qt::Key_E, QString(QChar(5)), Qt::ControlModifier);
        Type(edit, Qt::Key_R, QString(QChar(18)), Qt::ControlModifier);
        Type(edit, Qt::Key_J, QString(QChar(10)), Qt::ControlModifier);
        Type(edit, Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
        EXPECT_EQ(edit->toPlainText(), "ab");
    }
    Type(&name, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(name.toPlainText(), "ab");
    // Setting the text leaves the caret at the start, so the line break lands before "ab". The
    // single-line field above ignores the same key.
    Type(&memo, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(memo.toPlainText(), "\nab");
    // A single-line field turns line breaks that reach it otherwise into blanks.
    name.setTextValue(QStringLiteral("one\ntwo"));
    EXPECT_EQ(name.toPlainText(), "one two");
    // Typing stops at the maximum length.
    name.setMaxLength(3);
    name.setTextValue(QStringLiteral("abc"));
    Type(&name, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(name.toPlainText(), "abc");
}

// A field on a form that does not take Ctrl+A itself: the field selects its whole text, so
// what is typed next replaces it.
TEST(SpellEditWidget, CtrlASelectsTheWholeTextSoTypingReplacesIt) {
    auto checker = tinyChecker();
    QWidget form;
    auto* name = new TSpellCheckEdit(&form, checker.get());
    auto* memo = new TSpellCheckMemo(&form, checker.get());
    form.show();
    for (TCustomSpellCheckEdit* edit :
         {static_cast<TCustomSpellCheckEdit*>(name), static_cast<TCustomSpellCheckEdit*>(memo)}) {
        edit->setFocus();
        edit->setTextValue(QStringLiteral("old text\nsecond"));
        Type(edit, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        // Only the lengths are compared, because selectedText gives a line break as U+2029 where
        // toPlainText gives "\n".
        EXPECT_EQ(edit->textCursor().selectedText().size(), edit->toPlainText().size());
        Type(edit, Qt::Key_X, QStringLiteral("x"));
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("x"));
    }
}

TEST(SpellEditWidget, UnknownWordsAreUnderlinedAndOfferedForTheDictionary) {
    auto checker = tinyChecker();
    TSpellCheckMemo memo(nullptr, checker.get());
    memo.setTextValue(QStringLiteral("pump vlave seal"));
    // The wavy line lies in the layout's extra formats, not in the text's own character formats,
    // so it has to be read from there. "pump " takes positions 0 to 4, which puts the five letters
    // of "vlave" at 5.
    const QList<QTextLayout::FormatRange> formats =
        memo.document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].start, 5);
    EXPECT_EQ(formats[0].length, 5);
    EXPECT_EQ(formats[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);
    int start = -1;
    // Any position inside the word finds it, and start receives where it begins. Position 1 lies
    // in "pump", which is spelt right, so the answer is empty.
    EXPECT_EQ(memo.misspeltWordAt(7, &start), "vlave");
    EXPECT_EQ(start, 5);
    EXPECT_EQ(memo.misspeltWordAt(1), "");
    checker->ignoreWord("vlave");
    // After the word is ignored a recheck drops the mark, though the text has not changed.
    memo.recheck();
    EXPECT_TRUE(memo.document()->firstBlock().layout()->formats().isEmpty());
}

// The user entered the note (which selects it), corrects a word from the spelling menu and
// types on: the caret is after the corrected word, and the note stays.
TEST(SpellEditWidget, ACorrectionFromTheMenuLeavesTheCaretAfterTheWord) {
    auto checker = tinyChecker();
    QWidget window;
    auto* memo = new TSpellCheckMemo(&window, checker.get());
    memo->resize(300, 100);
    memo->setTextValue(QStringLiteral("pump vlave seal"));
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus needs an active window, so the test waits for it before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    memo->setAutoSelect(false); // as the notes fields are
    memo->setFocus(Qt::MouseFocusReason);

    // A copy of the cursor is moved into the word to find its place on the screen; the memo's own
    // caret stays where it is.
    QTextCursor at = memo->textCursor();
    at.setPosition(7);
    const QPoint point = memo->cursorRect(at).center();
    bool chosen = false;
    // The menu holds up the sendEvent call below until it is closed, so its answer must be queued
    // beforehand; the timer fires once the menu's own event loop runs.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Down); // the first suggestion
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), "valve");
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point,
                                memo->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(memo->viewport(), &menuEvent);
    // A failed ASSERT inside the lambda leaves only the lambda, so the flag tells whether the menu
    // was really answered.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(memo->toPlainText(), "pump valve seal");
    EXPECT_FALSE(memo->textCursor().hasSelection());
    // The word starts at 5 and "valve" has five letters, so the caret belongs at 10, before the
    // blank. " ok" typed there lands between the two words.
    EXPECT_EQ(memo->textCursor().position(), 10);
    QTest::keyClicks(memo, " ok");
    EXPECT_EQ(memo->toPlainText(), "pump valve ok seal");

    // Change All puts the caret after the occurrence the menu was opened on.
    int caret = -1;
    // The menu's occurrence is the second one, at 11, so the caret goes to 11 + 5 = 16. "Vlave" is
    // matched despite its capital and replaced by the word as given.
    EXPECT_EQ(changeAllInText("vlave pump Vlave", "vlave", "valve", 11, &caret),
              "valve pump valve");
    EXPECT_EQ(caret, 16);
}

// The element's text has one byte per character: what it cannot hold is left out as it is
// typed or pasted, and the user is told, instead of turning into "?" once the editor closes.
TEST(SpellEditWidget, CharactersTheElementCannotHoldAreRefusedWithANotice) {
    auto checker = tinyChecker();
    TSpellCheckMemo memo(nullptr, checker.get());
    QSignalSpy notices(&memo, &TCustomSpellCheckEdit::charactersRefused);
    // Typed one character at a time, only the omega is refused, hence a single notice. The real
    // question mark must stay, as it is an ordinary character here.
    for (QChar c : QString::fromUtf8("caf\u00e9 \u03a9? ")) Type(&memo, Qt::Key_unknown, c);
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("caf\u00e9 ? "));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(memo.lastRefusal(),
              QString::fromUtf8("The element's text cannot hold \u03a9: it was left out."));
    // One paste gives one notice, however many characters it loses. The character that occurs
    // twice is named once, and the emoji, two QChars long, is named as one character.
    Paste(&memo, QString::fromUtf8("a\u2264b \u4e2d\U0001F600\u4e2d"));
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("caf\u00e9 ? ab "));
    EXPECT_EQ(memo.lastRefusal(), QString::fromUtf8("The element's text cannot hold "
                                                    "\u2264\u4e2d\U0001F600: they were left out."));
    EXPECT_EQ(notices.count(), 2);
    // The value comes without the blank at the end that toPlainText still shows, and the accented
    // letter becomes the single byte E9.
    EXPECT_EQ(platform::toCp1252(memo.textValue()), "caf\xe9 ? ab");
}

// Making an edit does not read the dictionary; the first word to check does.
TEST(SpellEditWidget, TheDictionaryIsReadForTheFirstWordOnly) {
    auto checker = tinyChecker(true);
    TSpellCheckMemo memo(nullptr, checker.get());
    // An empty text has no word to check, so the dictionary stays unread.
    memo.setTextValue(QString());
    EXPECT_TRUE(checker->loadPending());
    memo.setTextValue(QStringLiteral("pump vlave"));
    EXPECT_FALSE(checker->loadPending());
    EXPECT_TRUE(checker->loaded());
    ASSERT_EQ(memo.document()->firstBlock().layout()->formats().size(), 1);
    EXPECT_EQ(memo.misspeltWordAt(7), "vlave");
}

TEST(SpellEditWidget, TheFocusedEditIsTheActiveOne) {
    auto checker = tinyChecker();
    TSpellCheckEdit first(nullptr, checker.get());
    TSpellCheckEdit second(nullptr, checker.get());
    first.setAutoSelect(false);
    first.setTextValue(QStringLiteral("valve"));
    // The events are sent directly, so neither field has to be shown. With automatic selection
    // off, entering by Tab leaves the caret at 0 and selects nothing.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&first, &in);
    EXPECT_EQ(activeSpellEdit(), &first);
    EXPECT_EQ(first.textCursor().position(), 0);
    EXPECT_FALSE(first.textCursor().hasSelection());
    // The first field gets no FocusOut; gaining the focus is enough for the second to take over.
    QCoreApplication::sendEvent(&second, &in);
    EXPECT_EQ(activeSpellEdit(), &second);
}
