#include "controls/qt/AdvFileDialogs.h"

#include "controls/qt/AdvDialogForm.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/qt/QtText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

namespace korva {

using platform::NativePath;

namespace {

NativePath currentProcessFolder() {
    return platform::fileSystem().currentFolder();
}

// The folder a name shows first: its folder part, or `fallback` when it has none.
NativePath folderOf(const NativePath& name, const NativePath& fallback) {
    const TypedParts parts = splitTypedName(name.bytes());
    return parts.folder.empty() ? fallback : NativePath(parts.folder);
}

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

} // namespace

TAdvDialogComponent::TAdvDialogComponent(AdvDialogKind kind, QObject* owner)
    : QObject(owner), kind_(kind) {
    setObjectName(QString::fromLatin1(defaultName(kind)));
}

TAdvDialogComponent::~TAdvDialogComponent() = default;

std::string TAdvDialogComponent::resolvedKey() const {
    if (!key_.empty()) return key_;
    std::string caption;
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
    files_.clear();
    const NativePath initial =
        InitialDir.empty() ? NativePath(platform::programFolder()) : InitialDir;
    AdvCheckOptions checks;
    checks.pathMustExist = Options & ofPathMustExist;
    checks.fileMustExist = Options & ofFileMustExist;
    checks.noReadOnlyReturn = Options & ofNoReadOnlyReturn;
    checks.noDereferenceLinks = Options & ofNoDereferenceLinks;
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
    if (f.cbReadOnly->isChecked())
        Options |= ofReadOnly;
    else
        Options &= ~static_cast<uint32_t>(ofReadOnly);
    if (Options & ofNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    for (const NativePath& name : result.recentAdds) f.recentNames().add(name.bytes());
    f.recentNames().save(platform::registry(), f.dialogKey());
    f.recentNames().clear();
    return true;
}

// ---- Save As ----

TAdvSaveDialog::TAdvSaveDialog(QObject* owner) : TAdvDialogComponent(AdvDialogKind::Save, owner) {}

bool TAdvSaveDialog::Execute() {
    const NativePath initial =
        InitialDir.empty() ? NativePath(platform::programFolder()) : InitialDir;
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
    if (Options & sfNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    return true;
}

// ---- Select Directory ----

TAdvGetDirDialog::TAdvGetDirDialog(QObject* owner)
    : TAdvDialogComponent(AdvDialogKind::Directory, owner) {}

bool TAdvGetDirDialog::Execute() {
    AdvCheckOptions checks;
    checks.directoryMustExist = Options & odDirectoryMustExist;
    const bool ok =
        run(folderOf(Directory, NativePath(platform::programFolder())), Directory.bytes(),
            [&](TAdvDialogForm& f) { f.setCheckOptions(checks, ""); });
    if (!ok) return false;
    TAdvDialogForm& f = *form();
    const AdvDialogResult result = f.result();
    Directory = result.fileName;
    if (Options & odNoChangeDir) (void)platform::fileSystem().setCurrentFolder(startFolder_);
    for (const NativePath& name : result.recentAdds) f.recentNames().add(name.bytes());
    f.recentNames().save(platform::registry(), f.dialogKey());
    return true;
}

} // namespace korva
