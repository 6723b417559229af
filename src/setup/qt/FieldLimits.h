#pragma once
// Typing limits of the set-up dialogs' edit fields: a character count and a width in pixels
// measured with the field's own font. A key past the count is dropped; a key that would make the
// text too wide is dropped with a beep. Backspace, Tab, Enter, Escape and "%" always pass.
#include <QObject>
#include <QString>

#include <cstdint>

class QKeyEvent;
class QLineEdit;

namespace korva {

struct FieldLimit {
    int32_t maxChars = 0;   // 0: no count
    int32_t maxPixels = 0;  // 0: no width
    bool upperCase = false; // typed and pasted text becomes upper case
    QString refused;        // characters never accepted
};

// Whether the key may go into the field as it stands (its selection replaced); beeps for a
// key refused for its width.
bool acceptTypedKey(const QLineEdit& edit, const FieldLimit& limit, const QKeyEvent& key);

// Installs the limit on the field (owned by the field).
void limitTyping(QLineEdit* edit, FieldLimit limit);

// The field's text may not grow wider than the field less 7 pixels: a typed key that would do so
// is dropped with a beep, and a longer text (pasted) is cut from the end until it fits, with a
// beep.
void limitToFieldWidth(QLineEdit* edit, int32_t maxChars);

} // namespace korva
