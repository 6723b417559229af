/*
 * Limits what can be typed into a line edit, by character, count or pixel width. A LimitFilter on
 * the edit hands key presses to acceptTypedKey and swallows those it refuses. Text that arrives in
 * other ways, such as by pasting, meets the edit's own maximum length and the textChanged
 * handlers, which turn it to capitals or cut it to the field's width.
 */
#include "setup/qt/FieldLimits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

namespace korva {

namespace {

// Keys exempt from the tests in acceptTypedKey; a percent sign thus passes the refused characters
// and the width test too.
bool alwaysPasses(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return key.text() == QStringLiteral("%");
    }
}

// The text as it would stand after the key: with BC selected in ABCD, typing x gives AxD.
QString textWithKey(const QLineEdit& edit, const QString& typed) {
    QString text = edit.text();
    if (edit.hasSelectedText()) {
        text.remove(edit.selectionStart(), edit.selectedText().size());
        text.insert(edit.selectionStart(), typed);
    } else {
        text.insert(edit.cursorPosition(), typed);
    }
    return text;
}

// A child of the edit, so it is deleted together with it.
class LimitFilter : public QObject {
public:
    LimitFilter(QLineEdit* edit, FieldLimit limit, bool fieldWidth)
        : QObject(edit), edit_(edit), limit_(std::move(limit)), fieldWidth_(fieldWidth) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            FieldLimit limit = limit_;
            // Worked out at each key, so the limit follows a resized field.
            if (fieldWidth_) limit.maxPixels = edit_->width() - 7;
            if (!acceptTypedKey(*edit_, limit, *key)) return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* edit_;
    FieldLimit limit_;
    bool fieldWidth_;
};

} // namespace

bool acceptTypedKey(const QLineEdit& edit, const FieldLimit& limit, const QKeyEvent& key) {
    if (alwaysPasses(key)) return true;
    QString typed = key.text();
    // Keys without a character (arrows, Home, shortcuts) are not typing.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return true;
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return true;
    if (!limit.refused.isEmpty() && limit.refused.contains(typed.at(0))) return false;
    // Capitals are often wider, and they are what the field will show, so they are what gets
    // measured.
    if (limit.upperCase) typed = typed.toUpper();
    // The key replaces the selection: ten characters with three selected leave seven, so a limit
    // of ten still admits it.
    const int32_t kept = static_cast<int32_t>(edit.text().size() - edit.selectedText().size());
    if (limit.maxChars > 0 && kept >= limit.maxChars) return false;
    if (limit.maxPixels > 0) {
        const QFontMetrics metrics(edit.font());
        if (metrics.horizontalAdvance(textWithKey(edit, typed)) > limit.maxPixels) {
            QApplication::beep();
            return false;
        }
    }
    return true;
}

void limitTyping(QLineEdit* edit, FieldLimit limit) {
    if (limit.maxChars > 0) edit->setMaxLength(limit.maxChars);
    if (limit.upperCase) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            // The setText below sends textChanged again; this test ends the second round.
            if (upper == text) return;
            const int start = edit->selectionStart();
            const int length = static_cast<int>(edit->selectedText().size());
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            // setText drops the selection and moves the cursor to the end, so one or the other is
            // restored.
            if (start >= 0 && length > 0) {
                edit->setSelection(start, length);
            } else {
                edit->setCursorPosition(cursor);
            }
        });
    }
    edit->installEventFilter(new LimitFilter(edit, std::move(limit), false));
}

void limitToFieldWidth(QLineEdit* edit, int32_t maxChars) {
    if (maxChars > 0) edit->setMaxLength(maxChars);
    edit->installEventFilter(new LimitFilter(edit, FieldLimit{maxChars, 0, false, {}}, true));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QFontMetrics metrics(edit->font());
        const int32_t room = edit->width() - 7;
        // A field of 7 pixels or less has no room to measure against and would lose its whole
        // text, so nothing is cut.
        if (room <= 0 || metrics.horizontalAdvance(text) <= room) return;
        QString cut = text;
        while (!cut.isEmpty() && metrics.horizontalAdvance(cut) > room) cut.chop(1);
        QApplication::beep();
        // Sends textChanged once more, but the shortened text fits and the handler returns.
        edit->setText(cut);
    });
}

} // namespace korva
