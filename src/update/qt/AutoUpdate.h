#pragma once
// Korva4's update check with its forms: the status box, the package page ("Automatic Update
// System") and the download window; and the hand-over to the updater.
#include "update/UpdateCheck.h"

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class QWidget;

namespace korva {

class TfrmAutoUpdate : public QDialog {
public:
    TfrmAutoUpdate(UpdateCheck& check, QWidget* parent = nullptr);

    // The look-up step; with a status box, its result for the box (1 close, 2 keep with OK).
    int32_t lookForUpdates(class TfrmAuStatus* box);
    // Shows the package page again from the check's boxes.
    void renderPage();
    // A click on a box of the page (as the page's links name them).
    void boxClicked(const std::string& name);

    QLabel* lblHeading;
    QTextBrowser* HTMLViewer;
    QCheckBox* cbCheckUpdates;
    QSpinBox* OvcNumberDays;
    QPushButton* btnBegin;
    QPushButton* btnCancel;

private:
    UpdateCheck& check_;
};

// What the program hands to the check: its file, folder and transport.
UpdateCheckEnvironment korvaUpdateEnvironment(UpdateCheck*& current);

// The check (state codes 0 to 11). With `showStatus` it runs inside the status box.
uint8_t CheckForUpdates(bool showStatus);

// The updater of our own, beside the program: "korva-updater".
platform::NativePath updaterPath();
// Starts the updater with the program's path and arguments and ends the program; nothing
// happens when the updater is missing.
bool StartUpdater();

} // namespace korva
