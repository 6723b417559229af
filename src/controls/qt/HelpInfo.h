#pragma once
// THelpInfo, the keyboard help window every editing form opens on Ctrl+F1: a read-only text of
// the keys common to all windows followed by the keys of that form, with an Ok button (F10).
// Enter and Escape in the text close the window too; its placement is remembered.
#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QPushButton;

namespace korva {

class TFormSaver;

class THelpInfo : public QDialog {
    Q_OBJECT
public:
    explicit THelpInfo(QWidget* parent = nullptr);

    // Fills the text (KeyboardHelpText of `extraText`, Windows-1252).
    void setExtraText(std::string_view extraText);
    QPlainTextEdit* memo() const { return mmoHelpInfo; }
    QPushButton* okButton() const { return okBtn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QPlainTextEdit* mmoHelpInfo = nullptr;
    QPushButton* okBtn = nullptr;
    TFormSaver* saver_ = nullptr;
};

// The registry key under which the window keeps its placement (the program's settings key).
void setKeyboardHelpPlacementKey(std::string_view key);

// Shows the keyboard help window modally with the common keys and `extraText` (Windows-1252,
// lines ended by carriage returns).
void ShowKeyboardHelp(std::string_view extraText, QWidget* parent = nullptr);
// Tests see the extra text instead of the modal window (an empty hook shows the window).
void setKeyboardHelpHook(std::function<void(std::string_view extraText)> hook);

} // namespace korva
