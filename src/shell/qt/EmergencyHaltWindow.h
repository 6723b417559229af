#pragma once
// The emergency-halt window: tells the user that the program has lost its own file and must
// end. Created once at start-up, hidden until the failure, shown at most once.
#include <QDialog>

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QWidget;

namespace korva {

class TfrmEmergencyHalt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmergencyHalt(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QAction* Action1 = nullptr;

private:
    void FormCreate();
    void Action1Execute();
    // At least the window's own size, and as large as the message needs in the font in use.
    void fitToText();
};

// Ends the program after its file was lost: saves the open modified elements through
// `autosave` (their autosave copies are offered back at the next start), shows `window`
// modally when there is one, then ends the process with kEmergencyHaltExitCode without
// closing the main window (so nothing else is saved or asked). Errors of the autosave do not
// stop the halt.
[[noreturn]] void performEmergencyHalt(TfrmEmergencyHalt* window,
                                       const std::function<void()>& autosave);

// How the process ends (tests replace it; it must not return to the halt). An empty function
// restores std::exit.
void setEmergencyExitForTests(std::function<void(int32_t)> exitProcess);

} // namespace korva
