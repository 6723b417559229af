/*
 * Plain text edits that underline misspelt words and keep to text that can be stored. Typed,
 * pasted and dropped text passes through keepStorable, which drops characters Windows-1252 lacks,
 * and through line-break and length rules; contentsChanged applies such rules once more to the
 * whole text, then emits OnChange. SpellHighlighter and the context menu ask the same checker, and
 * after a change to it recheck draws the underlines anew. Word spans count whole characters while
 * Qt counts UTF-16 units, so utf16Offsets translates between them.
 */
#include "controls/qt/SpellEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

#include "controls/SpellText.h"
#include "platform/CodePage.h"
#include "platform/qt/QtText.h"

namespace korva {

// Set when an edit gains the focus and not cleared when it loses it, so it stays the last one
// entered; the QPointer turns null when that edit is destroyed.
QPointer<TCustomSpellCheckEdit> gActiveSpellEdit;

TCustomSpellCheckEdit* activeSpellEdit() {
    return gActiveSpellEdit.data();
}

namespace {

std::u32string toU32(const QString& text) {
    const QList<uint> units = text.toUcs4();
    return std::u32string(units.begin(), units.end());
}

QString fromU32(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The character positions of the UTF-16 text of a block, for the spans of WordsOf.
QList<int> utf16Offsets(const QString& text) {
    // For a, a character of two units and b the list is 0, 1, 3, 4: the low half of the pair gets
    // no entry. The last entry is the text's length, so a word that ends the text has an end
    // offset too.
    QList<int> offsets;
    for (int i = 0; i < text.size(); ++i) {
        offsets.append(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) ++i;
    }
    offsets.append(static_cast<int>(text.size()));
    return offsets;
}

bool gLiveSpelling = true;

// The conversion answers '?' for a character it can't map, so a real question mark has to be let
// through by name.
bool storable(char32_t c) {
    return c == U'?' || platform::unicodeToCp1252(c) != '?';
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('\'') || c == QLatin1Char('_');
}

} // namespace

void setLiveSpelling(bool on) {
    if (gLiveSpelling == on) return;
    gLiveSpelling = on;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* edit = qobject_cast<TCustomSpellCheckEdit*>(widget)) edit->recheck();
    }
}

bool liveSpelling() {
    return gLiveSpelling;
}

// Replaces each whole-word match, whatever its case, by the replacement exactly as given. wordAt
// is a position in the original text; caret receives the end of that word's replacement in the
// result, or wordAt if it was not replaced. Changing alot to a lot in "alot of alot" with wordAt
// 8: the first change makes shift 1, the second match is found at 9, 9 - 1 equals 8, and the caret
// becomes 9 + 5 = 14.
QString changeAllInText(const QString& text, const QString& word, const QString& replacement,
                        int wordAt, int* caret) {
    if (caret != nullptr) *caret = wordAt;
    if (word.isEmpty()) return text;
    QString result = text;
    qsizetype from = 0;
    qsizetype shift = 0; // how much longer the result is than the text so far
    while (true) {
        const qsizetype at = result.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) break;
        const qsizetype end = at + word.size();
        const bool whole = (at == 0 || !isWordCharacter(result[at - 1])) &&
                           (end >= result.size() || !isWordCharacter(result[end]));
        if (!whole) {
            from = at + 1;
            continue;
        }
        result.replace(at, word.size(), replacement);
        if (caret != nullptr && at - shift == wordAt)
            *caret = static_cast<int>(at + replacement.size());
        shift += replacement.size() - word.size();
        // Goes on behind the new text; a replacement that contains the word would otherwise be
        // replaced again without end.
        from = at + replacement.size();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(document), checker_(checker) {}

void SpellHighlighter::highlightBlock(const QString& text) {
    // An empty block has no word to check: it must not read the dictionary (every edit's
    // empty document is highlighted when the edit is made).
    if (!gLiveSpelling || text.isEmpty()) return;
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspelt.setUnderlineColor(Qt::red);
    const QList<int> offsets = utf16Offsets(text);
    const std::u32string line = toU32(text);
    for (const WordSpan& word : WordsOf(line)) {
        const std::u32string piece =
            line.substr(static_cast<size_t>(word.start), static_cast<size_t>(word.length));
        if (checker_.check(fromU32(piece).toStdString())) continue;
        const int from = offsets[word.start];
        const int to = offsets[word.start + word.length];
        setFormat(from, to - from, misspelt);
    }
}

// ---------------------------------------------------------------------------------------------

TCustomSpellCheckEdit::TCustomSpellCheckEdit(bool multiLine, QWidget* parent, SpellChecker* checker)
    : QPlainTextEdit(parent), multiLine_(multiLine),
      checker_(checker != nullptr ? *checker : sharedSpellChecker()) {
    setTabChangesFocus(true);
    highlighter_ = new SpellHighlighter(document(), checker_);
    connect(document(), &QTextDocument::contentsChanged, this,
            &TCustomSpellCheckEdit::contentsChanged);
}

QString TCustomSpellCheckEdit::textValue() const {
    return fromU32(trimmedTextValue(toU32(toPlainText())));
}

// Puts the caret at the start. A single-line text has its line breaks replaced before it enters;
// the zeros stand for no maximum, no present text and no selection. Refused characters and the
// maximum are seen to by contentsChanged, which setPlainText sets off.
void TCustomSpellCheckEdit::setTextValue(const QString& text) {
    QString value = text;
    if (!multiLine_) value = fromU32(pastedText(toU32(value), false, 0, 0, 0));
    setPlainText(value);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    if (multiLine_) ensureCursorVisible();
}

// 0 means no maximum, and a negative length becomes 0. Text already present is not cut until its
// next change.
void TCustomSpellCheckEdit::setMaxLength(int32_t length) {
    maxLength_ = std::max(length, 0);
}

// Takes a document position and returns the misspelt word there, or an empty string if there is
// none or the word is known; start is written only when a misspelt word is found. Both ends count:
// in a block that begins at 10, a word at 4 to 7 answers to positions 14 to 17, and start becomes
// 14.
QString TCustomSpellCheckEdit::misspeltWordAt(int position, int* start) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) return {};
    const QString text = block.text();
    const int inBlock = position - block.position();
    const QList<int> offsets = utf16Offsets(text);
    const std::u32string line = toU32(text);
    for (const WordSpan& word : WordsOf(line)) {
        const int from = offsets[word.start];
        const int to = offsets[word.start + word.length];
        if (inBlock < from || inBlock > to) continue;
        const QString found = text.mid(from, to - from);
        if (checker_.check(found.toStdString())) return {};
        if (start != nullptr) *start = block.position() + from;
        return found;
    }
    return {};
}

void TCustomSpellCheckEdit::recheck() {
    highlighter_->rehighlight();
}

void TCustomSpellCheckEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        // The formatting shortcuts of rich text, and the control characters of Ctrl+I, J, M
        // and Enter: nothing of them reaches the text.
        case Qt::Key_Equal:
        case Qt::Key_E:
        case Qt::Key_R:
        case Qt::Key_L:
        case Qt::Key_F:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_5:
        case Qt::Key_I:
        case Qt::Key_J:
        case Qt::Key_M:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        // Ctrl+A selects the whole text in every form, whether the form takes the key or not;
        // with Shift it is left to the form.
        case Qt::Key_A:
            if ((modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
                selectAll();
                event->accept();
            } else {
                event->ignore();
            }
            return;
        default:
            break;
        }
    }
    if (!multiLine_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A single-line field takes no line break; the form's default button may.
        event->ignore();
        return;
    }
    if (!event->text().isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString kept = keepStorable(event->text());
        if (kept != event->text()) {
            QApplication::beep();
            // What is left goes in through insertPlain, which applies the maximum, so the key must
            // not reach the base class as well.
            if (!kept.isEmpty()) insertPlain(kept);
            event->accept();
            return;
        }
    }
    if (maxLength_ > 0 && !event->text().isEmpty() && event->text()[0].isPrint() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // characterCount includes the closing paragraph mark, hence the - 1, and a selection makes
        // room because typing replaces it. With a maximum of 10 and 10 characters present, a
        // selection of 3 gives room 3, while none gives 0 and the key is refused.
        const int room = maxLength_ - static_cast<int>(document()->characterCount() - 1) +
                         static_cast<int>(textCursor().selectedText().size());
        if (room < event->text().size()) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    // Return carries no printable text and so slips past the test above; a line break counts as
    // one character here too.
    if (multiLine_ && (key == Qt::Key_Return || key == Qt::Key_Enter) && maxLength_ > 0 &&
        document()->characterCount() - 1 >= maxLength_ && !textCursor().hasSelection()) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TCustomSpellCheckEdit::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
}

bool TCustomSpellCheckEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void TCustomSpellCheckEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    insertPlain(source->text());
}

// Returns the text without the characters that can't be stored. If there were such, it also keeps
// a message, shows it as a tooltip at the caret and emits charactersRefused. The message names
// each character once and at most 20 of them, but the rest are dropped too.
QString TCustomSpellCheckEdit::keepStorable(const QString& text) {
    std::u32string kept;
    std::u32string refused;
    for (char32_t c : toU32(text)) {
        if (storable(c))
            kept.push_back(c);
        else if (refused.find(c) == std::u32string::npos && refused.size() < 20)
            refused.push_back(c);
    }
    if (refused.empty()) return text;
    lastRefusal_ = QStringLiteral("The element's text cannot hold %1: %2 left out.")
                       .arg(fromU32(refused), refused.size() > 1 ? QStringLiteral("they were")
                                                                 : QStringLiteral("it was"));
    QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), lastRefusal_, this);
    emit charactersRefused(lastRefusal_);
    return fromU32(kept);
}

// Pasted text and the kept part of a typed one come in here. pastedText is told the present length
// and the size of the selection, as the insertion replaces what is selected.
void TCustomSpellCheckEdit::insertPlain(const QString& rawText) {
    const QString text = keepStorable(rawText);
    QTextCursor cursor = textCursor();
    const int current = static_cast<int>(document()->characterCount() - 1);
    const int selected = static_cast<int>(cursor.selectedText().size());
    const std::u32string cleaned =
        pastedText(toU32(text), multiLine_, maxLength_, current, selected);
    QString plain = fromU32(cleaned);
    cursor.insertText(plain);
    setTextCursor(cursor);
}

void TCustomSpellCheckEdit::contentsChanged() {
    // Set while the corrected text is put in below, whose own change signal must not start a
    // second round or a second OnChange.
    if (updating_) return;
    // Text that arrived past the paste rules (drag and drop of another kind, input methods):
    // line breaks of a single-line field become blanks, and the text is cut to its maximum.
    const QString text = toPlainText();
    QString fixed = text;
    if (!multiLine_ && fixed.contains(QChar('\n'))) {
        fixed = fromU32(pastedText(toU32(fixed), false, 0, 0, 0));
    }
    fixed = keepStorable(fixed);
    if (maxLength_ > 0 && fixed.size() > maxLength_) fixed.truncate(maxLength_);
    // setPlainText moves the caret to the start and clears the undo history, so it is called only
    // if the rules changed something, and caret and scroll position are put back. The caret is
    // held within the possibly shorter text.
    if (fixed != text) {
        updating_ = true;
        const int position = std::min(textCursor().position(), static_cast<int>(fixed.size()));
        const int scroll = verticalScrollBar()->value();
        setPlainText(fixed);
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        verticalScrollBar()->setValue(scroll);
        updating_ = false;
    }
    // Comes after the correction, so listeners read the corrected text.
    emit OnChange();
}

void TCustomSpellCheckEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // Coming back from a menu or from another window is no entering of the field: the caret
    // stays where it was, after a word the spelling menu just put in.
    const bool returning =
        event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    // With autoSelect_ on, entering selects the whole text. Otherwise entering by keyboard or by a
    // program call puts the caret at the start, and a mouse click is left to place it.
    if (!returning && autoSelect_) {
        selectAll();
    } else if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
               event->reason() == Qt::ShortcutFocusReason ||
               event->reason() == Qt::OtherFocusReason) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::Start);
        setTextCursor(cursor);
    }
    gActiveSpellEdit = this;
}

void TCustomSpellCheckEdit::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QPlainTextEdit::focusOutEvent(event);
}

void TCustomSpellCheckEdit::wheelEvent(QWheelEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void TCustomSpellCheckEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit OnDblClick();
}

void TCustomSpellCheckEdit::contextMenuEvent(QContextMenuEvent* event) {
    const int position = cursorForPosition(event->pos()).position();
    int start = 0;
    const QString word = misspeltWordAt(position, &start);
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setObjectName(QStringLiteral("EditorPopupMenu"));
    if (const std::string& unavailable = checker_.unavailableText(); !unavailable.empty()) {
        // The dictionary is installed but the spell checker's part of the program is not.
        QAction* first = menu->actions().value(0);
        QAction* none = new QAction(QStringLiteral("(spell checking is not available)"), menu);
        none->setObjectName(QStringLiteral("spellUnavailable"));
        none->setEnabled(false);
        none->setToolTip(platform::fromCp1252(unavailable));
        none->setStatusTip(none->toolTip());
        menu->setToolTipsVisible(true);
        menu->insertAction(first, none);
        menu->insertSeparator(first);
    }
    if (!word.isEmpty()) {
        // Each new entry goes in before this same action, so the entries stand above the older
        // ones in the order they are added. In an empty menu it is null and insertAction appends.
        QAction* first = menu->actions().value(0);
        const auto suggestions = checker_.suggest(word.toStdString());
        int shown = 0;
        for (const std::string& suggestion : suggestions) {
            if (++shown > 8) break;
            const QString replacement = QString::fromStdString(suggestion);
            QAction* action = new QAction(replacement, menu);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            connect(action, &QAction::triggered, this, [this, start, word, replacement] {
                QTextCursor cursor = textCursor();
                cursor.setPosition(start);
                cursor.setPosition(start + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
                cursor.insertText(replacement);
                setTextCursor(cursor); // the caret after the corrected word
            });
            menu->insertAction(first, action);
        }
        // Change All: the chosen word replaces the misspelt one throughout the text.
        if (!suggestions.empty()) {
            QMenu* all = new QMenu(QStringLiteral("Change A&ll to"), menu);
            all->setObjectName(QStringLiteral("spellChangeAll"));
            shown = 0;
            for (const std::string& suggestion : suggestions) {
                if (++shown > 8) break;
                const QString replacement = QString::fromStdString(suggestion);
                connect(all->addAction(replacement), &QAction::triggered, this,
                        [this, start, word, replacement] {
                            // setTextValue leaves the caret at the start, so the caret from
                            // changeAllInText is applied afterwards, clamped because
                            // contentsChanged may have shortened the text. start fits as an index
                            // into toPlainText, where each break between blocks takes one place,
                            // as it does in document positions.
                            int caret = -1;
                            setTextValue(
                                changeAllInText(toPlainText(), word, replacement, start, &caret));
                            QTextCursor cursor = textCursor();
                            cursor.setPosition(std::clamp(caret, 0, int(toPlainText().size())));
                            setTextCursor(cursor);
                        });
            }
            menu->insertMenu(first, all);
        }
        if (suggestions.empty()) {
            QAction* none = new QAction(QStringLiteral("(no suggestions)"), menu);
            none->setEnabled(false);
            menu->insertAction(first, none);
        }
        menu->insertSeparator(first);
        QAction* add = new QAction(QStringLiteral("&Add to Dictionary"), menu);
        add->setObjectName(QStringLiteral("spellAdd"));
        // The checker must know the word before recheck, or the highlighter would underline it
        // again.
        connect(add, &QAction::triggered, this, [this, word] {
            checker_.addWord(word.toStdString());
            recheck();
        });
        menu->insertAction(first, add);
        QAction* ignore = new QAction(QStringLiteral("&Ignore All"), menu);
        ignore->setObjectName(QStringLiteral("spellIgnore"));
        connect(ignore, &QAction::triggered, this, [this, word] {
            checker_.ignoreWord(word.toStdString());
            recheck();
        });
        menu->insertAction(first, ignore);
        menu->insertSeparator(first);
    }
    // exec returns once the menu is closed, so a chosen action has already run when the menu is
    // deleted together with its actions and submenu. createStandardContextMenu leaves that
    // deletion to the caller.
    menu->exec(event->globalPos());
    delete menu;
}

// ---------------------------------------------------------------------------------------------

TSpellCheckEdit::TSpellCheckEdit(QWidget* parent, SpellChecker* checker)
    : TCustomSpellCheckEdit(false, parent, checker) {
    // Long text must scroll sideways and not wrap, as one line is all that shows; without scroll
    // bars the caret's movement does the scrolling.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::NoWrap);
    document()->setDocumentMargin(2);
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TSpellCheckEdit::sizeHint() const {
    // With a font 15 high and a frame of 1 this gives 15 + 2 + 6 = 23; a font 20 high gives 28.
    // Lower results are raised to 23.
    const int height = std::max(23, fontMetrics().height() + 2 * frameWidth() + 6);
    return QSize(QPlainTextEdit::sizeHint().width(), height);
}

QSize TSpellCheckEdit::minimumSizeHint() const {
    return QSize(40, sizeHint().height());
}

} // namespace korva
