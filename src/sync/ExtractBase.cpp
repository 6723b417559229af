#include "sync/ExtractBase.h"

#include <string>

#include "model/ElementStorage.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace korva {

namespace {

// An extract holds no more than an element file does.
constexpr uint64_t kMaxBaseBytes = static_cast<uint64_t>(kMaxElementFileSize);

platform::NativePath baseFolder() {
    return platform::NativePath(platform::userDataFolder()) / "korva4" / "extract-bases";
}

// Makes the folder and the folders above it that are missing.
bool MakeFolders(const platform::NativePath& folder) {
    platform::FileSystem& fs = platform::fileSystem();
    if (fs.isDirectory(folder)) return true;
    const platform::NativePath parent = folder.folder();
    if (parent.bytes() != folder.bytes() && !MakeFolders(parent)) return false;
    return static_cast<bool>(fs.createDirectory(folder)) || fs.isDirectory(folder);
}

} // namespace

platform::NativePath extractBasePath(int32_t masterId, uint32_t personId) {
    return baseFolder() / (IntToHex8(masterId) + "-" + LongToHex(personId) + ".k4x");
}

bool storeExtractBase(const platform::NativePath& extractPath, int32_t masterId,
                      uint32_t personId) {
    platform::FileSystem& fs = platform::fileSystem();
    std::string bytes;
    if (!fs.readFile(extractPath, kMaxBaseBytes, bytes)) return false;
    if (!MakeFolders(baseFolder())) return false;
    return static_cast<bool>(fs.writeFile(extractBasePath(masterId, personId), bytes));
}

std::unique_ptr<TElement> loadExtractBase(const TElement& extract) {
    const platform::NativePath path =
        extractBasePath(extract.serverFileId, static_cast<uint32_t>(extract.sourceId));
    if (!platform::fileSystem().isRegularFile(path)) return nullptr;
    std::unique_ptr<TElement> base;
    if (LoadElement(base, path) != kLoadOk || !base) {
        if (base) CloseElement(base);
        return nullptr;
    }
    const bool belongs =
        base->fileType == kFileTypeExtract && base->serverFileId == extract.serverFileId &&
        base->sourceId == extract.sourceId && base->UpdateCounter <= extract.UpdateCounter;
    if (!belongs) {
        CloseElement(base);
        return nullptr;
    }
    // The base copy is read, never written: it must not keep its file.
    base->fileName = platform::NativePath();
    base->modified = 0;
    return base;
}

} // namespace korva
