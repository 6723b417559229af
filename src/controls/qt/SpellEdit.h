#pragma once
// The spell-checking edits of every free-text field: TSpellCheckMemo (several lines) and
// TSpellCheckEdit (one line), both on TCustomSpellCheckEdit. Their content is plain text:
// pasted text loses its formatting and tabs, a single-line field never takes a line break,
// and a maximum length (counted in characters; 0 for none) holds for typing and pasting alike.
// Misspelt words are underlined in red as the user types (SpellHighlighter over the shared
// checker of controls/SpellText.h); the context menu offers the checker's suggestions, "Add to
// Dictionary" (the user's own word list) and "Ignore All" above the usual edit commands.
#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>

#include <cstdint>

namespace korva {

class SpellChecker;

// Underlines the words the checker does not know with a red wavy line.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument* document, SpellChecker& checker);

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker& checker_;
};

class TCustomSpellCheckEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // `checker`: nullptr uses the shared checker.
    explicit TCustomSpellCheckEdit(bool multiLine, QWidget* parent = nullptr,
                                   SpellChecker* checker = nullptr);

    // The text without trailing carriage returns, line feeds and blanks.
    QString textValue() const;
    // Replaces the whole text; the caret goes to the start with nothing selected.
    void setTextValue(const QString& text);
    QString GetRawText() const { return toPlainText(); }
    void GetTrimmedText(QString& text) const { text = textValue(); }

    int32_t maxLength() const { return maxLength_; }
    void setMaxLength(int32_t length);
    // Selects the whole text when the field gets the focus (the forms switch it off).
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }
    bool multiLine() const { return multiLine_; }

    SpellChecker& checker() const { return checker_; }
    // The misspelt word under the text position, empty when there is none.
    QString misspeltWordAt(int position, int* start = nullptr) const;
    // Rechecks the whole text (after the word list changed).
    void recheck();

    // The element keeps its texts in a single-byte character set: characters it has no byte
    // for (Ω, ≤, 中) are left out as they are typed, pasted or dropped, with a notice that
    // says which; the notice of the last time, empty when none was needed.
    const QString& lastRefusal() const { return lastRefusal_; }

signals:
    // The text changed (the form's OnChange).
    void OnChange();
    void OnDblClick();
    // Characters were left out (the notice's text).
    void charactersRefused(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void contentsChanged();
    void insertPlain(const QString& text);
    // `text` without the characters the element's text cannot hold; tells the user of those.
    QString keepStorable(const QString& text);

    bool multiLine_;
    SpellChecker& checker_;
    SpellHighlighter* highlighter_ = nullptr;
    int32_t maxLength_ = 0;
    bool autoSelect_ = true;
    bool updating_ = false;
    QString lastRefusal_;
};

class TSpellCheckMemo : public TCustomSpellCheckEdit {
    Q_OBJECT
public:
    explicit TSpellCheckMemo(QWidget* parent = nullptr, SpellChecker* checker = nullptr)
        : TCustomSpellCheckEdit(true, parent, checker) {}
};

class TSpellCheckEdit : public TCustomSpellCheckEdit {
    Q_OBJECT
public:
    explicit TSpellCheckEdit(QWidget* parent = nullptr, SpellChecker* checker = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Live spelling (the passive spell-checking preference): while off, no word is underlined.
void setLiveSpelling(bool on);
bool liveSpelling();

// Change All of the spelling pop-up: every whole-word occurrence of `word`, in any letter case,
// replaced by `replacement`, the search going on after each inserted replacement (so a
// replacement that contains the word is not replaced again). `caret`, when given, receives
// the place just after the replacement of the occurrence that began at `wordAt` in `text`
// (`wordAt` itself when none began there).
QString changeAllInText(const QString& text, const QString& word, const QString& replacement,
                        int wordAt = -1, int* caret = nullptr);

// The spell-checking edit that last had the focus (nullptr when none is left).
TCustomSpellCheckEdit* activeSpellEdit();
extern QPointer<TCustomSpellCheckEdit> gActiveSpellEdit;

} // namespace korva
