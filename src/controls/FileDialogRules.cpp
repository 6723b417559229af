/*
 * Holds the decisions of the file and folder dialogs apart from any window: where a dialog opens,
 * which names it remembers, what typed text means, and what is checked and returned at the end.
 * Settings live under the current user's registry hive, and disk questions go through dialogdisk.
 * runOkChecks and computeDialogResult work from the same kind of input and build paths with shared
 * helpers, so a change in how one completes a name has to be matched in the other.
 */
#include "controls/FileDialogRules.h"

#include "controls/DialogDisk.h"
#include "platform/Registry.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace korva {

using platform::Hive;
using platform::NativePath;

namespace {

// Only a to z are folded; other bytes must match exactly, so accented letters that differ in case
// make two different names.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string recentKey(std::string_view key) {
    return std::string(key) + "\\RecentFiles";
}

// The file a name box names: its folder part (or the list's folder) joined to its name part.
NativePath namedFile(std::string_view typed, const NativePath& currentFolder) {
    const TypedParts parts = splitTypedName(typed);
    // A typed folder part is used as it stands, even when relative; the list's folder only serves
    // names without a slash.
    if (!parts.folder.empty()) return NativePath(parts.folder) / parts.name;
    return completeName(parts.name, currentFolder);
}

NativePath chosenItemPath(const ListItem& item, bool noDereferenceLinks) {
    // A link with no known target falls back to the path of the link itself.
    if (item.isLink && !noDereferenceLinks && !item.linkTarget.empty()) return item.linkTarget;
    return item.path;
}

} // namespace

std::string normaliseDialogKey(std::string_view key) {
    std::string out(key);
    std::replace(out.begin(), out.end(), '/', '\\');
    // Only one trailing backslash is dropped: "a/b/" becomes "a\b".
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

std::string defaultDialogKey(AdvDialogKind kind, std::string_view ownerCaption,
                             std::string_view applicationTitle, std::string_view componentName) {
    std::string key =
        kind == AdvDialogKind::Directory ? "\\Software\\NORVEX\\" : "\\Software\\HALVERN\\";
    // The caption is part of the key, so a dialog whose owner's caption changes reads and writes a
    // different key.
    key += ownerCaption.empty() ? applicationTitle : ownerCaption;
    key += '\\';
    key += componentName;
    return key;
}

DialogPlacement readDialogPlacement(platform::Registry& registry, std::string_view key,
                                    const DialogPlacement& form, const TScreenRect& workArea,
                                    const TScreenRect& desktop) {
    DialogPlacement p = form;
    // Cleared so that a view style in the result can only come from the registry.
    p.viewStyle.reset();
    // Once the key exists, a missing value keeps the form's own; centring in the work area happens
    // only when there is no key at all.
    if (registry.keyExists(Hive::CurrentUser, key)) {
        auto read = [&](const char* name, int32_t& into) {
            if (auto v = registry.readDword(Hive::CurrentUser, key, name))
                into = static_cast<int32_t>(*v);
        };
        read("Left", p.left);
        read("Top", p.top);
        read("Width", p.width);
        read("Height", p.height);
        // The comparison is unsigned, so a stored negative number reads as a huge one and fails
        // the same upper limit.
        if (auto v = registry.readDword(Hive::CurrentUser, key, "ViewStyle");
            v && *v <= static_cast<uint32_t>(vsxThumbs))
            p.viewStyle = static_cast<int32_t>(*v);
    } else {
        p.left = workArea.left + (workArea.width - p.width) / 2;
        p.top = workArea.top + (workArea.height - p.height) / 2;
    }
    // A damaged size never makes the form larger than the desktop (nor empty).
    if (p.width <= 0 || p.width > desktop.width) p.width = std::min(form.width, desktop.width);
    if (p.height <= 0 || p.height > desktop.height)
        p.height = std::min(form.height, desktop.height);
    // The size is settled first, because these limits depend on it. The sums use 64 bits since a
    // damaged position near the 32-bit limit would overflow when the width is added. On a desktop
    // from 0 to 1920, a form 800 wide at 1500 moves to 1120. The size already fits, so the later
    // left and top limits cannot push it out again.
    const int64_t right = int64_t{desktop.left} + desktop.width;
    const int64_t bottom = int64_t{desktop.top} + desktop.height;
    if (int64_t{p.left} + p.width > right) p.left = static_cast<int32_t>(right - p.width);
    if (p.left < desktop.left) p.left = desktop.left;
    if (int64_t{p.top} + p.height > bottom) p.top = static_cast<int32_t>(bottom - p.height);
    if (p.top < desktop.top) p.top = desktop.top;
    return p;
}

bool writeDialogPlacement(platform::Registry& registry, std::string_view key,
                          const DialogPlacement& p, int32_t viewStyle) {
    platform::RegistryBatch batch(registry);
    bool ok = registry.createKey(Hive::CurrentUser, key);
    // Positions may be negative, as on a screen left of the main one. The cast stores -20 as
    // 4294967276, and readDialogPlacement casts it back to -20.
    ok = ok && registry.writeDword(Hive::CurrentUser, key, "Left", static_cast<uint32_t>(p.left));
    ok = ok && registry.writeDword(Hive::CurrentUser, key, "Top", static_cast<uint32_t>(p.top));
    ok = ok && registry.writeDword(Hive::CurrentUser, key, "Width", static_cast<uint32_t>(p.width));
    ok = ok &&
         registry.writeDword(Hive::CurrentUser, key, "Height", static_cast<uint32_t>(p.height));
    ok = ok &&
         registry.writeDword(Hive::CurrentUser, key, "ViewStyle", static_cast<uint32_t>(viewStyle));
    // commit stands first so that it runs even after a failed write; the other order would skip
    // it.
    return batch.commit() && ok;
}

void RecentNames::add(std::string_view name) {
    // Removing the old entry before appending moves a reused name to the end, in its new spelling.
    // The list therefore runs from oldest to newest, and the trimming below cuts from the front.
    std::erase_if(names_, [&](const std::string& n) { return sameIgnoringAsciiCase(n, name); });
    names_.emplace_back(name);
    if (names_.size() > kMaxRecentNames)
        names_.erase(names_.begin(),
                     names_.begin() + static_cast<ptrdiff_t>(names_.size() - kMaxRecentNames));
}

void RecentNames::load(platform::Registry& registry, std::string_view key) {
    names_.clear();
    const std::string sub = recentKey(key);
    if (!registry.keyExists(Hive::CurrentUser, sub)) return;
    const uint32_t count =
        registry.readDword(Hive::CurrentUser, sub, "RecentFilesCount").value_or(0);
    // A damaged count never reads more than the list keeps.
    const uint32_t first = count > kMaxRecentNames ? count - kMaxRecentNames : 0;
    // Starting at count minus the limit keeps the newest names, since save writes them oldest
    // first. Missing items are skipped and leave no gap in the list.
    for (uint32_t i = first; i < count; ++i) {
        auto item = registry.readString(Hive::CurrentUser, sub, "Item" + std::to_string(i));
        if (item) names_.push_back(std::move(*item));
    }
}

bool RecentNames::save(platform::Registry& registry, std::string_view key) const {
    const std::string sub = recentKey(key);
    platform::RegistryBatch batch(registry);
    // Deleting the key first removes items left by a longer earlier list. The result is not looked
    // at, as there may be no key yet; createKey and the writes decide success.
    registry.deleteKey(Hive::CurrentUser, sub);
    bool ok = registry.createKey(Hive::CurrentUser, sub);
    ok = ok && registry.writeDword(Hive::CurrentUser, sub, "RecentFilesCount",
                                   static_cast<uint32_t>(names_.size()));
    for (size_t i = 0; ok && i < names_.size(); ++i)
        ok = registry.writeString(Hive::CurrentUser, sub, "Item" + std::to_string(i), names_[i]);
    return batch.commit() && ok;
}

TypedParts splitTypedName(std::string_view typed) {
    const size_t slash = typed.find_last_of('/');
    if (slash == std::string_view::npos) return {"", std::string(typed)};
    // "a/b/c.txt" splits into "a/b" and "c.txt". "/c.txt" must give "/" as its folder, because an
    // empty folder part means that none was typed.
    return {slash == 0 ? std::string("/") : std::string(typed.substr(0, slash)),
            std::string(typed.substr(slash + 1))};
}

NativePath completeName(std::string_view typed, const NativePath& folder) {
    if (typed.find('/') != std::string_view::npos) return NativePath(typed);
    // A folder that is empty or begins with a colon is not used as a prefix. The empty test must
    // come first, since front needs at least one byte.
    if (folder.empty() || folder.bytes().front() == ':') return NativePath(typed);
    return folder / typed;
}

NativePath withDefaultExt(const NativePath& name, std::string_view ext) {
    // A dot anywhere in the file name counts as an extension, so "a.b" and ".profile" stay as they
    // are, while "report" with "txt" becomes "report.txt". The extension is expected without its
    // dot.
    if (ext.empty() || name.empty() || name.fileName().find('.') != std::string_view::npos)
        return name;
    return NativePath(name.bytes() + "." + std::string(ext));
}

// Works on the text alone and never asks the disk, so ".." removes the step before it even if that
// step is a link. "/a/b/../c/." becomes "/a/c", "/.." becomes "/", and "a/.." becomes ".".
NativePath plainFolderPath(const NativePath& folder) {
    const std::string& text = folder.bytes();
    if (text.empty()) return folder;
    const bool absolute = text.front() == '/';
    std::vector<std::string_view> steps;
    size_t at = 0;
    // Reaching text.size() is allowed: a path ending in a slash then yields one last empty step,
    // which is ignored.
    while (at <= text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view step = std::string_view(text).substr(at, end - at);
        if (step == "..") {
            // A ".." already kept at the front of a relative path cannot be cancelled by another,
            // so "../.." keeps both. In an absolute path, a ".." at the root is dropped.
            if (!steps.empty() && steps.back() != "..") {
                steps.pop_back();
            } else if (!absolute) {
                steps.push_back(step);
            }
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = end + 1;
    }
    std::string plain = absolute ? "/" : "";
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) plain += '/';
        plain.append(steps[i]);
    }
    if (plain.empty()) plain = ".";
    return NativePath(std::move(plain));
}

// The order of the tests matters: the special words come before masks, and masks before any look
// at the disk. Text that matches nothing and names no folder returns the command with its default
// action.
TypedCommand resolveTypedName(std::string_view typed, AdvDialogKind kind,
                              const NativePath& currentFolder, const NativePath& processFolder) {
    TypedCommand cmd;
    const bool fileDialog = kind != AdvDialogKind::Directory;
    if (typed.empty()) {
        cmd.action = TypedAction::Nothing;
    } else if (typed == ".") {
        cmd.action = TypedAction::ClearBox;
    } else if (typed == "..") {
        cmd.action = TypedAction::OpenParent;
    } else if (typed == "\\") {
        cmd.action = TypedAction::OpenRoot;
        cmd.folder = NativePath("/");
    } else if (fileDialog && typed.find_first_of("*?") != std::string_view::npos) {
        cmd.action = TypedAction::SetMask;
        cmd.mask = std::string(typed);
        // The mask is upper-cased for ASCII letters only: "*.txt" becomes "*.TXT".
        for (char& c : cmd.mask)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    } else {
        if (fileDialog) {
            // File dialogs try the process folder first and the list's folder second, so a folder
            // present in both opens from the process folder. The directory dialog tries only the
            // list's folder.
            const NativePath asTyped =
                typed.front() == '/' ? NativePath(typed) : processFolder / typed;
            if (dialogdisk::isDirectory(asTyped)) {
                cmd.action = TypedAction::OpenFolder;
                cmd.folder = asTyped;
                return cmd;
            }
        }
        if (!currentFolder.empty()) {
            const NativePath inside = currentFolder / typed;
            if (dialogdisk::isDirectory(inside)) {
                cmd.action = TypedAction::OpenFolder;
                cmd.folder = inside;
            }
        }
    }
    return cmd;
}

std::optional<std::string> nameBoxForSelection(AdvDialogKind kind,
                                               const std::vector<ListItem>& selected) {
    switch (kind) {
    case AdvDialogKind::Open: {
        // A single file is shown bare. Several are quoted with a space after each, as in "a.txt"
        // "b.txt", and folders among them are left out.
        if (selected.size() == 1) return selected[0].isFile() ? selected[0].displayName : "";
        std::string text;
        for (const ListItem& item : selected)
            if (item.isFile()) text += "\"" + item.displayName + "\" ";
        return text;
    }
    case AdvDialogKind::Save:
        if (!selected.empty() && selected[0].isFile()) return selected[0].displayName;
        return std::string();
    case AdvDialogKind::Directory:
        // Having no selection is kept apart from a selection that is not a file system folder,
        // which gives an empty string.
        if (selected.empty()) return std::nullopt;
        if (selected[0].isFileSystem && selected[0].isFolder) return selected[0].path.bytes();
        return std::string();
    }
    return std::nullopt;
}

// The first failed check ends the run and returns its path and message; nullopt means that OK may
// go ahead. The folder is tested before the file, so a wrong folder is reported as such and not as
// a missing file.
std::optional<CheckRefusal>
runOkChecks(AdvDialogKind kind, const AdvCheckOptions& options, std::string_view typed,
            const std::vector<ListItem>& selected, const NativePath& currentFolder,
            std::string_view defaultExt, const std::function<bool(const NativePath&)>& confirm) {
    const TypedParts parts = splitTypedName(typed);
    const bool save = kind == AdvDialogKind::Save;
    if (kind == AdvDialogKind::Directory) {
        if (options.directoryMustExist) {
            const NativePath folder =
                selected.empty() ? namedFile(typed, currentFolder) : selected[0].path;
            if (!dialogdisk::isDirectory(folder)) return CheckRefusal{folder, kDirectoryMissing};
        }
        return std::nullopt;
    }
    if (options.pathMustExist && !parts.folder.empty() &&
        !dialogdisk::isDirectory(NativePath(parts.folder)))
        return CheckRefusal{NativePath(parts.folder), save ? kSavePathMissing : kOpenPathMissing};
    // The file the dialog would return, default extension included, is the one tested.
    const NativePath named = withDefaultExt(namedFile(typed, currentFolder), defaultExt);
    if (!save) {
        if (options.fileMustExist) {
            const NativePath file = selected.empty() ? named : selected[0].path;
            if (!dialogdisk::isRegularFile(file)) return CheckRefusal{file, kOpenFileMissing};
        }
    } else {
        const bool exists = dialogdisk::isRegularFile(named);
        if (options.fileMustExist && !exists) return CheckRefusal{named, kSaveFileMissing};
        // The question is asked only for a file that exists, and last of the save tests, so it is
        // not put for a name already refused. Without a confirm callback the file counts as
        // accepted.
        if (options.overwritePrompt && exists && confirm && !confirm(named))
            return CheckRefusal{named, std::string()}; // answered No: nothing more to show
    }
    if (options.noReadOnlyReturn && !selected.empty() && selected[0].isReadOnly)
        return CheckRefusal{selected[0].path, kFileReadOnly};
    return std::nullopt;
}

AdvDialogResult computeDialogResult(AdvDialogKind kind, const AdvCheckOptions& options,
                                    std::string_view typed, const std::vector<ListItem>& selected,
                                    const NativePath& currentFolder, std::string_view defaultExt) {
    AdvDialogResult result;
    switch (kind) {
    case AdvDialogKind::Open:
        // Open prefers the selection to the typed text; Save below does the reverse.
        if (!selected.empty()) {
            result.fileName = chosenItemPath(selected[0], options.noDereferenceLinks);
            if (selected.size() > 1)
                for (const ListItem& item : selected)
                    if (item.isFile()) {
                        result.files.push_back(item.path);
                        result.recentAdds.push_back(item.path);
                    }
        } else {
            result.fileName = completeName(typed, currentFolder);
        }
        // The extension is added after a link has been replaced by its target, so it is the
        // target's name that decides whether one is needed.
        result.fileName = withDefaultExt(result.fileName, defaultExt);
        // With a.txt and b.txt selected, the additions are a.txt, b.txt and a.txt again.
        // RecentNames::add drops the earlier copy, which makes the first selected file the newest
        // entry.
        result.recentAdds.push_back(result.fileName);
        break;
    case AdvDialogKind::Save:
        if (!typed.empty())
            result.fileName = completeName(typed, currentFolder);
        else if (!selected.empty())
            result.fileName = chosenItemPath(selected[0], options.noDereferenceLinks);
        result.fileName = withDefaultExt(result.fileName, defaultExt);
        break;
    case AdvDialogKind::Directory:
        // A folder gets no default extension.
        result.fileName = selected.empty() ? completeName(typed, currentFolder) : selected[0].path;
        result.recentAdds.push_back(result.fileName);
        break;
    }
    return result;
}

} // namespace korva
