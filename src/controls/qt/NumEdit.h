#pragma once
// TUintEdit: a one-line field for a non-negative whole number. It takes only digits from the
// keyboard (the bell rings for anything else), keeps no leading zeros, never stays empty, and
// reads as a 16-bit (Value) or 32-bit (LongValue) number, 0 for anything it cannot read. The
// rules are controls/NumEdit.h.
#include <QLineEdit>

#include <cstdint>

namespace korva {

class TUintEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TUintEdit(QWidget* parent = nullptr);

    uint16_t Value() const;
    void setValue(uint16_t value);
    uint32_t LongValue() const;
    void setLongValue(uint32_t value);

    // Copies the look and the value of another field.
    void Assign(const TUintEdit& source);

signals:
    // After the text was tidied (the form's OnChange).
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textEdited();
    bool fixing_ = false;
};

} // namespace korva
