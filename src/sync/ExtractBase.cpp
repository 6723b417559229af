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

std::string baseName(int32_t masterId, uint32_t personId) {
    return IntToHex8(masterId) + "-" + LongToHex(personId) + ".k4x";
}

bool writeBase(const platform::NativePath& path, const std::string& bytes) {
    if (path.empty() || !platform::fileSystem().createPath(path.folder(), 0700)) return false;
    // A base copy is a name of ours, in a folder others may share: a link planted there, at the
    // copy or at its folder, is refused, never written through.
    if (platform::fileSystem().info(path.folder(), false).kind != platform::FileKind::Directory)
        return false;
    platform::WriteOptions options;
    options.followLinks = false;
    return static_cast<bool>(platform::fileSystem().writeFile(path, bytes, options));
}

std::unique_ptr<TElement> loadBaseAt(const platform::NativePath& path, const TElement& extract);

} // namespace

platform::NativePath extractBasePath(int32_t masterId, uint32_t personId) {
    return baseFolder() / baseName(masterId, personId);
}

platform::NativePath extractBasePathBeside(const platform::NativePath& masterPath, int32_t masterId,
                                           uint32_t personId) {
    if (masterPath.empty()) return {};
    return platform::NativePath(masterPath.bytes() + ".bases") / baseName(masterId, personId);
}

bool storeExtractBase(const platform::NativePath& extractPath, int32_t masterId, uint32_t personId,
                      const platform::NativePath& masterPath) {
    std::string bytes;
    if (!platform::fileSystem().readFile(extractPath, kMaxBaseBytes, bytes)) return false;
    const bool beside = writeBase(extractBasePathBeside(masterPath, masterId, personId), bytes);
    const bool own = writeBase(extractBasePath(masterId, personId), bytes);
    return beside || own;
}

std::unique_ptr<TElement> loadExtractBase(const TElement& extract,
                                          const platform::NativePath& masterPath) {
    const auto person = static_cast<uint32_t>(extract.sourceId);
    for (const platform::NativePath& path :
         {extractBasePathBeside(masterPath, extract.serverFileId, person),
          extractBasePath(extract.serverFileId, person)}) {
        if (path.empty()) continue;
        if (auto base = loadBaseAt(path, extract)) return base;
    }
    return nullptr;
}

namespace {

std::unique_ptr<TElement> loadBaseAt(const platform::NativePath& path, const TElement& extract) {
    // A link planted at a base copy's name is not read through, as it is not written through.
    if (platform::fileSystem().info(path, false).kind != platform::FileKind::Regular)
        return nullptr;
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

} // namespace

} // namespace korva
