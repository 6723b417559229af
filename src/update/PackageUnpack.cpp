#include "update/PackageUnpack.h"

#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/UiServices.h"
#include "update/UpdateInfo.h"

#include <zip.h>

#include "update/UpdateStrings.h"

#include <cctype>
#include <memory>

namespace korva {

using namespace updatetext;

namespace {

constexpr uint32_t kUnixLinkType = 0120000;
constexpr uint32_t kUnixTypeMask = 0170000;

platform::FileSystem& Fs() { return platform::fileSystem(); }


struct Entry {
    zip_uint64_t index;
    std::string name; // relative, "/" separators, no trailing "/"
    bool folder;
    uint64_t size;
};

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Every entry of the archive, checked; false when any is unsafe or the sizes pass the cap.
bool CheckedEntries(zip_t* archive, std::vector<Entry>& out) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) return false;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return false;
        std::string name = st.name;
        const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        if (folder) name.pop_back();
        if (name.find('\0') != std::string::npos || !ResolveListedPath("/", name)) return false;
        for (char& c : name)
            if (c == '\\') c = '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, i, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixLinkType)
            return false;
        if (st.size > kMaxPackageUnpackedBytes - total) return false;
        total += st.size;
        out.push_back({i, name, folder, st.size});
    }
    return true;
}

// Makes every folder of `relative` below `root`; false when one of them is a link or no folder.
bool MakeFolders(const std::string& root, const std::string& relative) {
    size_t slash = relative.find('/');
    while (slash != std::string::npos) {
        const platform::NativePath folder(root + relative.substr(0, slash));
        const platform::FileInfo info = Fs().info(folder, false);
        if (info.kind == platform::FileKind::Missing) {
            if (!Fs().createDirectory(folder, 0755)) return false;
        } else if (info.kind != platform::FileKind::Directory) {
            return false;
        }
        slash = relative.find('/', slash + 1);
    }
    return true;
}

bool ReadEntry(zip_t* archive, const Entry& entry, std::string& bytes) {
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file) return false;
    bytes.resize(static_cast<size_t>(entry.size));
    const zip_int64_t got = entry.size ? zip_fread(file, bytes.data(), entry.size) : 0;
    zip_fclose(file);
    return got == static_cast<zip_int64_t>(entry.size);
}

// Unpacks one archive whole, counting its files in place; false when it was refused.
bool UnpackArchive(const std::string& archivePath, const std::string& folder,
                   const std::string& programPath, int32_t& inPlace, bool& programWaiting) {
    std::string bytes;
    if (!Fs().readFile(platform::NativePath(archivePath), kMaxPackageUnpackedBytes, bytes))
        return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> archive;
    if (source) {
        archive.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!archive) zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!archive) return false;

    std::vector<Entry> entries;
    if (!CheckedEntries(archive.get(), entries)) return false;
    // Read everything before writing anything, so a broken entry leaves the folder as it was.
    std::vector<std::string> contents(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].folder && !ReadEntry(archive.get(), entries[i], contents[i])) return false;

    const std::string program = upper(programPath);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!MakeFolders(folder, e.folder ? e.name + "/" : e.name)) return false;
        if (e.folder) continue;
        std::string target = folder + e.name;
        if (upper(target) == program) {
            const size_t slash = target.rfind('/');
            target = target.substr(0, slash + 1) + kWaitingProgramName;
            programWaiting = true;
        }
        const platform::NativePath path(target);
        const platform::FileInfo info = Fs().info(path, false);
        if (info.kind != platform::FileKind::Missing && info.kind != platform::FileKind::Regular)
            continue; // never write through a link or over a folder
        platform::WriteOptions options;
        options.followLinks = false;
        Fs().writeFile(path, contents[i], options);
        // Programs and scripts keep their executable bits.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), e.index, 0, &system, &attributes) ==
                0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0111))
            Fs().setMode(path, 0755);
        if (Fs().isRegularFile(path)) ++inPlace;
    }
    return true;
}

} // namespace

uint8_t UnpackPackages(const std::vector<UnpackItem>& archives, const UnpackContext& context,
                       DownloadView& view, int32_t& filesInPlace) {
    view.setCaption("Uncompressing files...");
    view.showUnpacking(static_cast<int32_t>(archives.size()) * context.stepsPerArchive);
    bool programWaiting = false;
    for (const UnpackItem& item : archives) {
        const size_t slash = item.archive.rfind('/');
        view.showProcessing("Processing file: " +
                            platform::pathText(item.archive.substr(slash + 1)) +
                            context.processingSuffix);
        if (context.stepsPerArchive > 1) view.stepUnpacking();
        view.processEvents();
        std::string folder = context.programFolder;
        if (!item.folder.empty()) {
            folder = item.folder;
            if (folder.back() != '/') folder += '/';
            Fs().createDirectory(platform::NativePath(folder.substr(0, folder.size() - 1)), 0755);
        }
        if (!UnpackArchive(item.archive, folder, context.programPath, filesInPlace,
                           programWaiting)) {
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "The update package " + platform::pathText(item.archive) +
                                          " is damaged or holds files outside its folder; "
                                          "nothing of it was installed.",
                                      "", platform::buttons::OK);
        }
        Fs().remove(platform::NativePath(item.archive));
        view.stepUnpacking();
    }
    const uint8_t result = filesInPlace == context.expectedFiles ? 4 : 6;
    return static_cast<uint8_t>(result + (programWaiting ? 1 : 0));
}

} // namespace korva
