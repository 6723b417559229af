#pragma once
// The Explorer-style Open, Save As and Select Directory dialogs as components: a form keeps
// one, sets its properties and calls Execute, which shows the dialog modally and returns true
// when the user chose OK. Each component makes its dialog form on the first Execute and keeps
// it (with its position, size, folder and view style) for later ones.
//
// State is kept per user under the component's Key or, when that is empty, under
// "\Software\HALVERN\" (Open, Save As) or "\Software\NORVEX\" (Select Directory) + the owner
// form's caption (the application's name when it has none) + "\" + the component's name.
//
// Execute throws std::runtime_error("Unknown CSIDL value for special folder!") when the places
// policy names a special folder this desktop has no counterpart for; the dialog then does not
// appear.
#include "controls/FileDialogRules.h"
#include "platform/NativePath.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class TAdvDialogForm;

// Where a file dialog opens when its caller names no folder: the folder last chosen in a dialog
// for the same kind of file (its default extension; kept per user), else the folder of the element
// open in the program, else the user's documents folder. Never the program's or the process's own
// folder.
platform::NativePath dialogStartFolder(const std::string& dialogKey);
// Keeps `chosen`'s folder (a file's folder, or the folder itself for a directory) for the next
// dialog with that key.
void rememberDialogFolder(const std::string& dialogKey, const platform::NativePath& chosen,
                          bool isFolder);
// Whether `folder` is the program's own folder (where nothing of the user's belongs).
bool isProgramFolder(const platform::NativePath& folder);
// The program tells the dialogs the folder of its current element (empty when none is open).
void setDialogElementFolderSource(std::function<platform::NativePath()> source);

using OnHelpButtonClickEvent = std::function<void(QObject* sender)>;

// Options of the Open dialog.
enum TFOpenOption : uint32_t {
    ofReadOnly = 1u << 0,
    ofHideReadOnly = 1u << 1,
    ofNoChangeDir = 1u << 2,
    ofAllowMultiSelect = 1u << 3, // the list always allows a multiple selection
    ofPathMustExist = 1u << 4,
    ofFileMustExist = 1u << 5,
    ofNoReadOnlyReturn = 1u << 6,
    ofNoDereferenceLinks = 1u << 7,
    ofForceShowHidden = 1u << 8,
};
using TFOpenOptions = uint32_t;

// Options of the Save As dialog.
enum TFSaveOption : uint32_t {
    sfOverwritePrompt = 1u << 0,
    sfNoChangeDir = 1u << 1,
    sfPathMustExist = 1u << 2,
    sfFileMustExist = 1u << 3,
    sfNoReadOnlyReturn = 1u << 4,
    sfNoDereferenceLinks = 1u << 5,
    sfForceShowHidden = 1u << 6,
};
using TFSaveOptions = uint32_t;

// Options of the Select Directory dialog.
enum TFOpenDirOption : uint32_t {
    odNoChangeDir = 1u << 0,
    odDirectoryMustExist = 1u << 1,
};
using TFOpenDirOptions = uint32_t;

class TAdvDialogComponent : public QObject {
    Q_OBJECT
public:
    TAdvDialogComponent(AdvDialogKind kind, QObject* owner);
    ~TAdvDialogComponent() override;

    // Caption of the dialog at each Execute when non-empty (at most 255 characters).
    const std::string& Title() const { return title_; }
    void setTitle(std::string_view value) { title_ = std::string(value.substr(0, 255)); }
    // Shows the Help button, which calls it.
    OnHelpButtonClickEvent OnHelpButtonClick;
    // Registry key of the dialog's state; "/" becomes "\", one trailing "\" is dropped.
    const std::string& Key() const { return key_; }
    void setKey(std::string_view value) { key_ = normaliseDialogKey(value); }

    // The dialog form (made by the first Execute; nullptr before).
    TAdvDialogForm* form() const { return form_.get(); }
    // The key Execute uses.
    std::string resolvedKey() const;

protected:
    // Shows the form (configured by `configure`) and returns whether OK closed it.
    bool run(const platform::NativePath& folder, const std::string& nameBox,
             const std::function<void(TAdvDialogForm&)>& configure);

    AdvDialogKind kind_;
    std::string title_;
    std::string key_;
    std::unique_ptr<TAdvDialogForm> form_;
    platform::NativePath startFolder_; // the process's folder when the dialog opened
};

class TAdvOpenDialog : public TAdvDialogComponent {
    Q_OBJECT
public:
    explicit TAdvOpenDialog(QObject* owner = nullptr);

    std::string DefaultExt;
    platform::NativePath FileName;
    platform::NativePath InitialDir;
    const std::string& Filter() const { return filter_; }
    void setFilter(std::string_view value) { filter_ = std::string(value); }
    int32_t FilterIndex = 1; // kept, not consulted: the first file type is selected
    TFOpenOptions Options = ofHideReadOnly;
    const std::vector<platform::NativePath>& Files() const { return files_; }
    TViewStyleEx ViewStyle = vsxIcon;

    bool Execute();

private:
    std::string filter_;
    std::vector<platform::NativePath> files_;
};

class TAdvSaveDialog : public TAdvDialogComponent {
    Q_OBJECT
public:
    explicit TAdvSaveDialog(QObject* owner = nullptr);

    std::string DefaultExt;
    platform::NativePath FileName;
    platform::NativePath InitialDir;
    const std::string& Filter() const { return filter_; }
    void setFilter(std::string_view value) { filter_ = std::string(value); }
    int32_t FilterIndex = 1;
    TFSaveOptions Options = sfNoReadOnlyReturn;
    TViewStyleEx ViewStyle = vsxIcon;

    bool Execute();

private:
    std::string filter_;
};

class TAdvGetDirDialog : public TAdvDialogComponent {
    Q_OBJECT
public:
    explicit TAdvGetDirDialog(QObject* owner = nullptr);

    platform::NativePath Directory;
    TFOpenDirOptions Options = 0;

    bool Execute();
};

} // namespace korva
