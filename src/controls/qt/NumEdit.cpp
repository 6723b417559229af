/*
 * Filters typed keys and tidies the text of a number field, whose value is kept nowhere but in
 * that text. A key that passes keyPressEvent goes to QLineEdit, the changed text fires
 * textChanged, and textEdited rewrites it by fixUintText, sets caret and selection and emits
 * OnChange. The value setters take the same path through setText, and focusOutEvent rewrites the
 * text as the number LongValue reads.
 */
#include "controls/qt/NumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "controls/NumEdit.h"

namespace korva {

TUintEdit::TUintEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
    // Connected after the first setText, so construction emits no OnChange.
    connect(this, &QLineEdit::textChanged, this, &TUintEdit::textEdited);
}

uint16_t TUintEdit::Value() const {
    return uintEditValue(text().toStdString());
}

void TUintEdit::setValue(uint16_t value) {
    setText(QString::number(value));
}

uint32_t TUintEdit::LongValue() const {
    return uintEditLongValue(text().toStdString());
}

void TUintEdit::setLongValue(uint32_t value) {
    setText(QString::number(value));
}

void TUintEdit::Assign(const TUintEdit& source) {
    setFrame(source.hasFrame());
    setPalette(source.palette());
    setValue(source.Value());
    setEnabled(source.isEnabled());
    setFont(source.font());
    setMaxLength(source.maxLength());
    setReadOnly(source.isReadOnly());
    setContextMenuPolicy(source.contextMenuPolicy());
    setVisible(source.isVisible());
}

void TUintEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const int key = event->key();
    if (typed.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Escape ||
        key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Keys that type nothing (arrows, Home, End, Delete) keep the field's own handling;
        // Escape and Enter go on to the dialog (its Cancel and default button).
        QLineEdit::keyPressEvent(event);
        return;
    }
    char32_t character = typed.toUcs4().value(0);
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_A) character = 1;
        if (event->key() == Qt::Key_C) character = 3;
        if (event->key() == Qt::Key_V) character = 22;
    }
    switch (classifyUintKey(character)) {
    case UintKey::Pass:
        QLineEdit::keyPressEvent(event);
        return;
    case UintKey::SelectAll:
        selectAll();
        event->accept();
        return;
    case UintKey::Bell:
        QApplication::beep();
        event->accept();
        return;
    }
}

void TUintEdit::textEdited() {
    // The setText below fires textChanged at once and re-enters here; the flag ends that inner
    // call, so one edit gives one OnChange.
    if (fixing_) return;
    const UintTextFix fix = fixUintText(text().toStdString());
    if (fix.changed) {
        fixing_ = true;
        setText(QString::fromStdString(fix.text));
        fixing_ = false;
    }
    if (fix.caretToEnd) setCursorPosition(static_cast<int>(text().size()));
    // After the field's own handling of the key, so that the next digit replaces the "0".
    if (fix.selectAll)
        QTimer::singleShot(0, this, [this] {
            // Checked again because the text may have changed before the timer fires; selecting
            // then would let the next key wipe a digit just typed.
            if (text().trimmed() == QLatin1String("0")) selectAll();
        });
    if (fix.selectAll) selectAll();
    emit OnChange();
}

void TUintEdit::focusOutEvent(QFocusEvent* event) {
    const QString value = QString::number(LongValue());
    // Done before the base handler, which can emit editingFinished, so that its receivers read the
    // tidied text.
    if (text() != value) setText(value);
    QLineEdit::focusOutEvent(event);
}

} // namespace korva
