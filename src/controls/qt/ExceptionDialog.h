#pragma once
// The exception dialog: shows an unexpected error with where in the program it happened (the
// offset into the program's code and, from the link map beside the program, the source line,
// the source file and the routine). It is created once at start-up by InitExceptionDialog,
// which reads the map, and every ShowExceptionDialog reuses it. The user can copy the whole
// text to the clipboard.
#include "controls/LinkMap.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace korva {

class TfrmDisplayException : public QDialog {
    Q_OBJECT
public:
    // Finds the map file `mapFileName` in the program folder (the program's own name with
    // ".map" when empty); without it, line, unit and routine are unknown. The map is read when
    // it is first needed (the first error shown), not while the program starts.
    explicit TfrmDisplayException(const std::string& mapFileName, QWidget* parent = nullptr);

    // Builds the text for an error raised at `errorAddress` (a code address of this process,
    // 0 when unknown) and sizes the form to it.
    void SetError(std::string_view message, uintptr_t errorAddress);
    // The same for an offset into the program's code; `locate` looks it up in the map.
    void setErrorAtOffset(std::string_view message, uint32_t offset, bool locate = true);

    // The text shown (Windows-1252, carriage returns between lines).
    const std::string& ErrorText() const { return text_; }
    const TLinkMap& linkMap() const;
    QLabel* errorIcon() const { return Image1; }

    QLabel* Image1 = nullptr; // the error symbol
    QLabel* lblError = nullptr;
    QToolButton* btnCopyToClpbrd = nullptr;
    QPushButton* btnOk = nullptr;
    QAction* actOk = nullptr;

    // Puts the text on the clipboard with carriage-return line-feed line ends.
    void btnCopyToClpbrdClick();

private:
    std::string mapPath_; // empty when there is no map file
    mutable bool mapRead_ = false;
    mutable TLinkMap map_;
    std::string text_;
};

// Creates the one dialog (replacing an earlier one) and loads the map file.
void InitExceptionDialog(const std::string& mapFileName);
// The dialog made by InitExceptionDialog; nothing before it.
TfrmDisplayException* exceptionDialog();
// Shows the error modally over the main form (creating the dialog when start-up did not).
void ShowExceptionDialog(std::string_view message, uintptr_t errorAddress);
// Destroys the dialog (at exit; also done when the application object goes).
void releaseExceptionDialog();

} // namespace korva
