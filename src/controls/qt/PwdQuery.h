#pragma once
// The password box: a small modal box that asks for one secret text, with a caption, a prompt
// line, a masked edit field and the buttons "&Ok" and "&Cancel". It is built in code and laid
// out in dialog units of its font (controls/PwdQueryLayout.h), so it grows with the font.
#include "controls/PwdQueryLayout.h"
#include "platform/qt/QtUiServices.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korva {

class TPasswordQueryForm : public QDialog {
    Q_OBJECT
public:
    // Texts are Windows-1252 bytes. `maxLength` caps the characters the field takes.
    TPasswordQueryForm(const std::string& caption, const std::string& prompt,
                       const std::string& value, int32_t maxLength = kPasswordQueryMaxLength,
                       QWidget* parent = nullptr);

    // The field's text as Windows-1252 bytes.
    std::string Value() const;

    QLabel* Label() const { return label_; }
    QLineEdit* Edit() const { return edit_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

private:
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Shows the box with `value` as the initial text, all selected. True when the user confirms
// with OK (or Enter): `value` then holds the typed text. False on Cancel, Escape or closing the
// window: `value` is left as it was.
bool PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value,
                   int32_t maxLength = kPasswordQueryMaxLength);

// The Qt services of the program with this password box in place of the generic input dialog.
// The program's password requests are security keys, so the field takes at most
// `maxLength` characters (the 128 of a security key unless told otherwise).
class TPasswordQueryUiServices : public platform::QtUiServices {
public:
    explicit TPasswordQueryUiServices(int32_t maxLength);
    TPasswordQueryUiServices();
    bool passwordBox(std::string_view caption, std::string_view prompt,
                     std::string& value) override;

private:
    int32_t maxLength_;
};

} // namespace korva
