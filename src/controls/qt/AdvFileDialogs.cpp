/*
 * Runs the modal file and folder dialogs. Each Execute works out a start folder, passes it with
 * the name box text to the shared run(), and after OK copies the form's result into the
 * component's own fields. The start folder comes from a per-user registry value, then from a
 * callback the program installs, then from the documents or home folder. After OK that value is
 * written back, so the next dialog with the same key starts there. run() has to come before form()
 * is dereferenced, because it makes the form and records startFolder_, which the no-change-dir
 * options put back.
 */
#include "controls/qt/AdvFileDialogs.h"

#include "controls/qt/AdvDialogForm.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/qt/QtText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <cctype>

namespace korva {

using platform::NativePath;

namespace {

NativePath currentProcessFolder() {
    return platform::fileSystem().currentFolder();
}

// The folder a name shows first: its folder part, or `fallback` when it has none.
NativePath folderOf(const NativePath& name, const NativePath& fallback) {
    const TypedParts parts = splitTypedName(name.bytes());
    // A folder part is returned as typed, even a relative one; it is not joined to `fallback`.
    return parts.folder.empty() ? fallback : NativePath(parts.folder);
}

// The constructor makes this the object name, which resolvedKey() passes on to build the default
// registry key. Changing a string here therefore moves the saved state of components that have
// neither a Key nor a name of their own.
const char* defaultName(AdvDialogKind kind) {
    switch (kind) {
    case AdvDialogKind::Open:
        return "AdvOpenDialog1";
    case AdvDialogKind::Save:
        return "AdvSaveDialog1";
    case AdvDialogKind::Directory:
        return "AdvGetDirDialog1";
    }
    return "";
}

// Setter and reader share this one function object through the reference. Being a local static, it
// is built on the first call and so does not depend on initialisation order between source files.
std::function<NativePath()>& elementFolderSource() {
    static std::function<NativePath()> source;
    return source;
}

// Relative paths are refused because QFileInfo would resolve them against the process's current
// folder.
bool isFolder(const NativePath& folder) {
    if (folder.empty()) return false;
    const QFileInfo info(platform::displayPath(folder));
    return info.isAbsolute() && info.isDir();
}

// Reading and writing both pass through here, so they meet at the same key: "\Software\X" becomes
// "Software\X".
std::string lastFolderKey(const std::string& dialogKey) {
    std::string key = dialogKey;
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    return key;
}

// Under which key a dialog keeps its last folder: per kind of file (its default extension), so
// that opening and saving weight files, say, share it; a dialog for no kind of file keeps its
// own.
std::string folderKindKey(const std::string& dialogKey, const std::string& defaultExt) {
    std::string ext;
    // Only letters and digits count, in lower case, so ".TXT" and "txt" share one key, while "*.*"
    // leaves nothing and falls back to the dialog's own key. The unsigned char casts matter: a
    // negative char passed to these functions is undefined behaviour.
    for (char c : defaultExt)
        if (std::isalnum(static_cast<unsigned char>(c)))
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext.empty()) return dialogKey;
    return "\\Software\\NORVEX\\File Dialogs\\" + ext;
}

} // namespace

// The callback is kept and called at each lookup that gets that far, so whatever it captures must
// live until it is replaced. An empty function turns the step off.
void setDialogElementFolderSource(std::function<NativePath()> source) {
    elementFolderSource() = std::move(source);
}

bool isProgramFolder(const NativePath& folder) {
    if (folder.empty()) return false;
    const QString program =
        QFileInfo(platform::displayPath(NativePath(platform::programFolder()))).canonicalFilePath();
    const QString canonical = QFileInfo(platform::displayPath(folder)).canonicalFilePath();
    // canonicalFilePath() resolves links and ".." but returns an empty string for a path that does
    // not exist; without the first test, two missing paths would compare equal.
    return !canonical.isEmpty() && canonical == program;
}

NativePath dialogStartFolder(const std::string& dialogKey) {
    if (!dialogKey.empty()) {
        if (const auto last = platform::registry().readString(
                platform::Hive::CurrentUser, lastFolderKey(dialogKey), "LastFolder")) {
            const NativePath folder(*last);
            // A remembered folder that has since been deleted or unmounted fails this test, and
            // the search goes on to the next candidate.
            if (isFolder(folder)) return folder;
        }
    }
    if (elementFolderSource()) {
        // The demonstration element beside the program is no sign of where the user's files
        // are: the program's folder holds only what ships with it.
        const NativePath folder = elementFolderSource()();
        if (isFolder(folder) && !isProgramFolder(folder)) return folder;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, hence the isDir() test besides the empty
    // one.
    if (documents.isEmpty() || !QFileInfo(documents).isDir()) documents = QDir::homePath();
    return platform::nativePath(documents);
}

void rememberDialogFolder(const std::string& dialogKey, const NativePath& chosen,
                          bool chosenIsFolder) {
    if (dialogKey.empty() || chosen.empty()) return;
    const NativePath folder = chosenIsFolder ? chosen : chosen.folder();
    // A folder that cannot be found is not stored, so the value remembered earlier stays.
    if (!isFolder(folder)) return;
    platform::registry().writeString(platform::Hive::CurrentUser, lastFolderKey(dialogKey),
                                     "LastFolder", folder.bytes());
}

TAdvDialogComponent::TAdvDialogComponent(AdvDialogKind kind, QObject* owner)
    : QObject(owner), kind_(kind) {
    setObjectName(QString::fromLatin1(defaultName(kind)));
}

TAdvDialogComponent::~TAdvDialogComponent() = default;

std::string TAdvDialogComponent::resolvedKey() const {
    if (!key_.empty()) return key_;
    std::string caption;
    // Owners that are not widgets are passed over until the first widget, whose top-level window
    // supplies the caption. With no Key set, a changed window title thus gives a different key.
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            caption = platform::toCp1252(w->window()->windowTitle());
            break;
        }
    return defaultDialogKey(kind_, caption, platform::toCp1252(QCoreApplication::applicationName()),
                            platform::toCp1252(objectName()));
}

bool TAdvDialogComponent::run(const NativePath& folder, const std::string& nameBox,
                              const std::function<void(TAdvDialogForm&)>& configure) {
    if (!form_) form_ = std::make_unique<TAdvDialogForm>(kind_);
    TAdvDialogForm& form = *form_;
    if (!title_.empty()) form.setWindowTitle(platform::fromCp1252(title_));
    form.setDialogKey(resolvedKey());
    // The form is reused, so the else branch removes a handler left by an earlier run. Capturing
    // `this` works because the component owns the form.
    if (OnHelpButtonClick)
        form.setHelpHandler([this] { OnHelpButtonClick(this); });
    else
        form.setHelpHandler({});
    configure(form);
    form.prepare(folder, nameBox);
    startFolder_ = currentProcessFolder();
    return form.exec() == QDialog::Accepted;
}

// ---- Open ----

TAdvOpenDialog::TAdvOpenDialog(QObject* owner) : TAdvDialogComponent(AdvDialogKind::Open, owner) {}

bool TAdvOpenDialog::Execute() {
    // Cleared before the dialog shows, so Files() is empty after a cancel, while FileName keeps
    // its old value.
    files_.clear();
    // This key serves only the start folder; the recent names are saved under the form's
    // dialogKey().
    const std::string kind = folderKindKey(resolvedKey(), DefaultExt);
    const NativePath initial = InitialDir.empty() ? dialogStartFolder(kind) : InitialDir;
    AdvCheckOptions checks;
    checks.pathMustExist = Options & ofPathMustExist;
    checks.fileMustExist = Options & ofFileMustExist;
    checks.noReadOnlyReturn = Options & ofNoReadOnlyReturn;
    checks.noDereferenceLinks = Options & ofNoDereferenceLinks;
    // A folder part in FileName takes precedence over InitialDir and the remembered folder.
    const bool ok = run(folderOf(FileName, initial), FileName.bytes(), [&](TAdvDialogForm& f) {
        f.OKBtn->setEnabled(false);
        f.setFilter(filter_);
        f.cbReadOnly->setVisible(!(Options & ofHideReadOnly));
        f.cbReadOnly->setChecked(Options & ofReadOnly);
        f.setShowHidden(Options & ofForceShowHidden);
        f.setCheckOptions(checks, DefaultExt);
        f.setPreferredViewStyle(ViewStyle);
    });
    TAdvDialogForm& f = *form();
    if (!ok) {
        f.recentNames().clear();
        return false;
    }
    const AdvDialogResult result = f.result();
    FileName = result.fileName;
    files_ = result.files;
    rememberDialogFolder(kind, FileName, false);
    // The box's state goes back into Options, from which the next Execute sets the box again. The
    // mask clears that one bit and leaves the others.
    if (f.cbReadOnly->isChecked())
        Options |= ofReadOnly;
    else
        Options &= ~static_cast<uint32_t>(ofReadOnly);
    if (Options & ofNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    for (const NativePath& name : result.recentAdds) f.recentNames().add(name.bytes());
    // save() must precede clear(), which empties the list the form holds.
    f.recentNames().save(platform::registry(), f.dialogKey());
    f.recentNames().clear();
    return true;
}

// ---- Save As ----

TAdvSaveDialog::TAdvSaveDialog(QObject* owner) : TAdvDialogComponent(AdvDialogKind::Save, owner) {}

bool TAdvSaveDialog::Execute() {
    // With the same DefaultExt this yields the key the Open dialog uses, so each starts where the
    // other last ended.
    const std::string kind = folderKindKey(resolvedKey(), DefaultExt);
    const NativePath initial = InitialDir.empty() ? dialogStartFolder(kind) : InitialDir;
    AdvCheckOptions checks;
    checks.pathMustExist = Options & sfPathMustExist;
    checks.fileMustExist = Options & sfFileMustExist;
    checks.noReadOnlyReturn = Options & sfNoReadOnlyReturn;
    checks.noDereferenceLinks = Options & sfNoDereferenceLinks;
    checks.overwritePrompt = Options & sfOverwritePrompt;
    const bool ok = run(folderOf(FileName, initial), FileName.bytes(), [&](TAdvDialogForm& f) {
        f.OKBtn->setEnabled(false);
        f.setFilter(filter_);
        f.setShowHidden(Options & sfForceShowHidden);
        f.setCheckOptions(checks, DefaultExt);
        f.setPreferredViewStyle(ViewStyle);
    });
    if (!ok) return false;
    FileName = form()->result().fileName;
    rememberDialogFolder(kind, FileName, false);
    if (Options & sfNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    return true;
}

// ---- Select Directory ----

TAdvGetDirDialog::TAdvGetDirDialog(QObject* owner)
    : TAdvDialogComponent(AdvDialogKind::Directory, owner) {}

bool TAdvGetDirDialog::Execute() {
    AdvCheckOptions checks;
    checks.directoryMustExist = Options & odDirectoryMustExist;
    const bool ok = run(folderOf(Directory, dialogStartFolder(resolvedKey())), Directory.bytes(),
                        [&](TAdvDialogForm& f) { f.setCheckOptions(checks, ""); });
    if (!ok) return false;
    TAdvDialogForm& f = *form();
    const AdvDialogResult result = f.result();
    Directory = result.fileName;
    // Passing true stores the chosen directory itself: "/data/in" is remembered as such, not as
    // "/data".
    rememberDialogFolder(resolvedKey(), Directory, true);
    if (Options & odNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    for (const NativePath& name : result.recentAdds) f.recentNames().add(name.bytes());
    f.recentNames().save(platform::registry(), f.dialogKey());
    return true;
}

} // namespace korva
