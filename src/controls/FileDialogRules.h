#pragma once
// The rules of the Explorer-style Open, Save As and Select Directory dialogs without any
// widget: the registry key and the state kept there (placement, view style, recent names),
// the commands typed into the name box, name completion and the default extension, the OK
// checks with their messages, and what the dialog returns. The forms in
// controls/qt/AdvFileDialogs.h gather the name box and the list's selection and call these.
//
// File names are the system's bytes (NativePath); folders are separated by "/".
#include "controls/FormPlacement.h"
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Registry;
}

namespace korva {

enum class AdvDialogKind { Open, Save, Directory };

// View styles of the list, as stored under "ViewStyle".
enum TViewStyleEx : int32_t { vsxIcon, vsxSmallIcon, vsxList, vsxReport, vsxThumbs };

// The Key setter's form: every "/" becomes "\" and one trailing "\" is removed.
std::string normaliseDialogKey(std::string_view key);
// The key used when the component's Key is empty: "\Software\HALVERN\" (Open, Save As) or
// "\Software\NORVEX\" (Select Directory), the owner's caption (the application title when
// that is empty), "\" and the component's name. The caption is not normalised: its "/" stays
// inside one key name.
std::string defaultDialogKey(AdvDialogKind kind, std::string_view ownerCaption,
                             std::string_view applicationTitle, std::string_view componentName);

// ---- Placement and view style ----

struct DialogPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::optional<int32_t> viewStyle; // 0..4 when stored
};

// The placement at Execute: the stored values present under `key` over the form's current
// ones, or, when the key does not exist, the form centred in the work area; then kept on the
// desktop (right and bottom edges on it, left and top not before it, never larger than it).
DialogPlacement readDialogPlacement(platform::Registry& registry, std::string_view key,
                                    const DialogPlacement& form, const TScreenRect& workArea,
                                    const TScreenRect& desktop);
// Writes "Left", "Top", "Width", "Height" and "ViewStyle"; false when the key cannot be
// written.
bool writeDialogPlacement(platform::Registry& registry, std::string_view key,
                          const DialogPlacement& placement, int32_t viewStyle);

// ---- Recent names ----

// The names chosen in earlier runs, oldest first. A name chosen again moves to the end in its
// latest spelling (names compare without regard to ASCII letter case). The list keeps the
// newest kMaxRecentNames.
class RecentNames {
public:
    static constexpr size_t kMaxRecentNames = 50;

    void add(std::string_view name);
    const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }

    // Reads "RecentFilesCount" and "Item0".. from the key's "\RecentFiles" subkey (empty when
    // the subkey is missing).
    void load(platform::Registry& registry, std::string_view key);
    // Replaces the subkey by the list; false when it cannot be written.
    bool save(platform::Registry& registry, std::string_view key) const;

private:
    std::vector<std::string> names_;
};

// ---- Names typed into the name box ----

// The folder part of a typed name (up to its last "/", "/" for a name in the root) and the
// name part after it.
struct TypedParts {
    std::string folder;
    std::string name;
};
TypedParts splitTypedName(std::string_view typed);

// A typed name with its folder: a name without a folder part gets the current folder in
// front (with one "/" between); a current folder that is empty or virtual (starting with ":")
// leaves it as typed.
platform::NativePath completeName(std::string_view typed, const platform::NativePath& folder);

// `name` with "." and the default extension appended when the extension is non-empty and the
// last path component holds no "." (a dot in a folder name does not count).
platform::NativePath withDefaultExt(const platform::NativePath& name, std::string_view ext);

// What OK does with the text of the name box before any check.
enum class TypedAction {
    Proceed,    // no command: the dialog's checks follow
    Nothing,    // empty name box
    ClearBox,   // "."
    OpenParent, // "..": the box is emptied too
    OpenRoot,   // "\": the root folder; the box is emptied
    SetMask,    // a wildcard (Open, Save As): `mask` becomes the list's mask list
    OpenFolder, // an existing folder: `folder` is opened, the text stays selected
};
struct TypedCommand {
    TypedAction action = TypedAction::Proceed;
    platform::NativePath folder;
    std::string mask;
};
// A folder as the list shows it: without empty, "." and ".." steps and without a trailing "/"
// (the root stays "/"), so that a folder typed "sub/" or "sub/../sub" is the folder "sub",
// whose parent is one ".." away. Names only; nothing on disk is looked at.
platform::NativePath plainFolderPath(const platform::NativePath& folder);
// `currentFolder` is the folder the list shows, `processFolder` the process's current folder
// (a relative name typed into the Open and Save As dialogs is taken from it first).
TypedCommand resolveTypedName(std::string_view typed, AdvDialogKind kind,
                              const platform::NativePath& currentFolder,
                              const platform::NativePath& processFolder);

// ---- The list's selection ----

struct ListItem {
    platform::NativePath path; // the full path
    std::string displayName;   // as the list shows it
    bool isFolder = false;
    bool isFileSystem = true;
    bool isLink = false;
    bool isReadOnly = false;
    platform::NativePath linkTarget; // when isLink; may be empty
    bool isFile() const { return isFileSystem && !isFolder; }
};

// The name box after a change of the selection. Directory: nullopt leaves the box as it is.
std::optional<std::string> nameBoxForSelection(AdvDialogKind kind,
                                               const std::vector<ListItem>& selected);

// ---- OK checks ----

// Options that take part in the checks and the result, across the three dialogs.
struct AdvCheckOptions {
    bool pathMustExist = false;
    bool fileMustExist = false;      // Open, Save As
    bool directoryMustExist = false; // Select Directory
    bool noReadOnlyReturn = false;
    bool overwritePrompt = false; // Save As
    bool noDereferenceLinks = false;
};

// A refused check: the subject (a path) and the text shown after it on a new line.
struct CheckRefusal {
    platform::NativePath subject;
    std::string message;
};

// The checks of OK, run after ResolveTypedName found no command. `confirmOverwrite` asks the
// Save As question about a name and says whether to go on. Nothing when OK may close.
std::optional<CheckRefusal>
runOkChecks(AdvDialogKind kind, const AdvCheckOptions& options, std::string_view typed,
            const std::vector<ListItem>& selected, const platform::NativePath& currentFolder,
            std::string_view defaultExt,
            const std::function<bool(const platform::NativePath&)>& confirmOverwrite = {});

// The dialog's result after OK.
struct AdvDialogResult {
    platform::NativePath fileName;                // FileName or Directory
    std::vector<platform::NativePath> files;      // Open: a multiple selection
    std::vector<platform::NativePath> recentAdds; // names that join the recent list, in order
};
AdvDialogResult computeDialogResult(AdvDialogKind kind, const AdvCheckOptions& options,
                                    std::string_view typed, const std::vector<ListItem>& selected,
                                    const platform::NativePath& currentFolder,
                                    std::string_view defaultExt);

// The messages of the checks, word for word.
inline constexpr const char* kOpenPathMissing = "Path does not exists. Please verify correct path.";
inline constexpr const char* kOpenFileMissing =
    "File does not exists. Please verify correct file name.";
inline constexpr const char* kSavePathMissing = "Path does not exist. Please verify correct path.";
inline constexpr const char* kSaveFileMissing =
    "File does not exist. Please verify correct file name.";
inline constexpr const char* kFileReadOnly = "File is read-only.";
inline constexpr const char* kOverwriteQuestion = "File already exists. Do you want to replace it?";
inline constexpr const char* kDirectoryMissing =
    "File does not exists. Please verify correct file name.";

} // namespace korva
