#pragma once
// The main window's file plumbing: the saving and closing commands with their name dialogs, the
// recent-file items of the File menu, files dropped onto the window, the main timer's tick with
// autosave and restore, Capture File Associations, and the application-wide key and window
// events (the Escape that Ctrl with "[" types does not cancel a dialog; the secondary windows
// follow the main window when it is restored).
//
// The rules are Qt-free (shell/Saving.h, Closing.h, AutoSave.h, RecentFiles.h,
// FileAssociations.h); this object connects them to the window and goes with it.
#include <QObject>

#include <memory>
#include <string>

#include "shell/Saving.h"

class QAction;
class QKeyEvent;

namespace korva {

class AutoSave;
class RecentFiles;
class Saving;
class Tmain;
class MainWorkspace;

// The Save dialog of the element and system names.
platform::NativePath chooseSaveFileName(QWidget* parent, const SaveNameRequest& request);

// Whether the key event is the Escape that Ctrl with another key types (Ctrl+[ on most
// layouts), which must not act as Escape.
bool isEscapeTypedWithCtrl(const QKeyEvent& event);

class TFileCommands : public QObject {
    Q_OBJECT
public:
    // Registers everything with the window's workspace; `window` owns this object.
    explicit TFileCommands(Tmain& window);
    ~TFileCommands() override;

    AutoSave& autoSave() { return *autoSave_; }
    Saving& saving() { return *saving_; }
    RecentFiles& recentFiles() { return *recent_; }
    // Updates the recent-file items from the list (the File menu is about to open).
    void updateRecentFileItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tmain& window_;
    MainWorkspace& workspace_;
    std::shared_ptr<Saving> saving_;
    std::shared_ptr<AutoSave> autoSave_;
    std::shared_ptr<RecentFiles> recent_;
};

} // namespace korva
