#pragma once
// Saving elements and system files: Save Element, Save Element As, Make Copy of Element, Save
// Element as Master File, Save As System, and the two questions closing relies on (may an
// element be closed now, and are the open elements and the system to be saved).
//
// Nothing the user has is lost on the way: an element is written to a temporary file that is
// renamed into place only when it is whole, so a failed Save As - onto another file or onto the
// element's own - leaves the former file as it was, and the element keeps holding its former
// file until the new one is in place. A system file is written the same way.
//
// The name dialogs come in through SavingHooks, so the rules run and are tested without Qt.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/NativePath.h"
#include "registry/CommandRegistry.h"

namespace korva {

struct TElement;
class MainWorkspace;

// What a name dialog is asked to show.
struct SaveNameRequest {
    std::string title;                  // Windows-1252
    std::string filter;                 // "Korva 4.0 Element File (*.K4e)|*.K4e"
    std::string defaultExtension;       // "k4e", added to a name typed without extension
    platform::NativePath fileName;      // path (or bare name) proposed
    platform::NativePath initialFolder; // empty for the dialog's own choice
};

struct SavingHooks {
    // Shows a Save dialog; the chosen native path, empty when the user cancelled.
    std::function<platform::NativePath(const SaveNameRequest&)> chooseFileName;
    // Gives the focus to the tool panel and then to the grid after a command.
    std::function<void()> focusGrid;
};

// ---- Rules without a dialog ----

// Dialog set-up by target file type: filter, default extension, and the wrong-extension
// messages of Save As and of Make Copy.
struct SaveDialogKind {
    const char* filter;
    const char* extension;
    const char* saveAsMessage;
    const char* copyMessage;
};
const SaveDialogKind& saveDialogKindOf(uint8_t fileType);

// The suggested file name of the name dialogs (`forSaveAs`: Save As, else Make Copy), with
// `defaultExtension` the dialog's ("k4e").
std::string suggestedSaveName(const TElement& element, bool forSaveAs,
                              std::string_view defaultExtension);

// "Save Element [" + name + "] As..." with the cuts at 78 and 85 characters, and the Make Copy
// form "Save Copy of Element [" ... cut at 86 and 93.
// The name of a plain file in the same folder that differs from `proposed` only in the letter
// case of its extension ("plan.k4e" for "plan.K4e"), else `proposed`.
std::string existingSpellingOf(const std::string& proposed);
std::string saveAsTitle(std::string_view elementName);
std::string copyAsTitle(std::string_view elementName);

// The extension of the file-name part of `path` from its last "." ("" without one).
std::string pathExtension(std::string_view path);
// `path` with the extension of its file-name part replaced by "." + `extension` (appended
// when the name has none).
std::string replacePathExtension(std::string_view path, std::string_view extension);

// The master file id for `now` (local time): whole days since 1 January 2005 shifted left by
// 20 bits, plus the elapsed fraction of the day in units of 1/1,048,575 day.
uint32_t masterFileId(const platform::LocalDateTime& now);
// Stores the master file id of the present moment in the element's server file id.
void SetMasterFileId(TElement& element);

// ---- The operations (they ask through platform::ui() and the hooks) ----

class Saving {
public:
    Saving(MainWorkspace& workspace, SavingHooks hooks);

    // Saves the open element at `index` under a name the user chooses. 0 saved; -1 nothing
    // written (index out of range or cancelled); else the failing result (-3 access denied,
    // -2 insufficient space, 1 the save itself failed).
    int32_t saveElementAs(int32_t index, bool asMaster);
    // True when the element may be closed now (saved, not modified, or the user accepted losing
    // the changes).
    bool safeToCloseElement(int32_t index);
    // Offers saving the open elements and the system file; false when cancelled or the system
    // file could not be written.
    bool saveSystem();

    // The command handlers.
    void saveElementCommand();
    void saveElementAsCommand();
    void copyElementAsCommand();
    void saveAsMasterCommand();
    void saveAsSystemCommand();

    // The answer of the last question (1 OK, 2 Cancel, 6 Yes, 7 No).
    int32_t lastDialogAnswer() const { return lastDialogAnswer_; }

private:
    void focusGrid();
    void addRecentFile(const platform::NativePath& path);
    bool serverConnected() const;
    void serverLogout();
    // Writes the system file; false after its message.
    bool writeSystemFile();

    MainWorkspace& workspace_;
    SavingHooks hooks_;
    int32_t lastDialogAnswer_ = 0;
};

// Registers the saving commands and the services kSafeToCloseElement and kSaveSystem; the
// returned object lives as long as the registration (UnregisterSavingCommands takes it away).
std::shared_ptr<Saving> registerSavingCommands(MainWorkspace& workspace, SavingHooks hooks);
void unregisterSavingCommands(MainWorkspace& workspace);

// The system file's entries: the open elements' file names in list order (as stored:
// Windows-1252), each name once whatever its letter case. False with `tooLong` set to the
// first name that does not fit an entry or cannot be stored in the file's code page.
bool systemFileEntries(std::vector<std::string>& entries, std::string& tooLong);

} // namespace korva
