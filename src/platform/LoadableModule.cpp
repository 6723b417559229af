#include "platform/LoadableModule.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/Paths.h"

namespace platform {

namespace {

std::mutex gMutex;
// Loaded modules by name: their entry functions. dlopen counts its own references, but a
// module is never closed, so one lookup per name is enough.
std::map<std::string, const void* (*)(uint32_t)>& Loaded() {
    static std::map<std::string, const void* (*)(uint32_t)> loaded;
    return loaded;
}
std::string gUnavailable;
std::string gTestFolder;

std::string fileName(const std::string& name) {
    return "libkorva_" + name + ".so";
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The folders a module is looked for in: the program's own and nothing else, unless a test
// program named the folder its modules were built in. No other place is ever tried: a folder
// outside the program's could be made by anybody, and its code would run as the user.
std::vector<std::string> folders() {
    std::vector<std::string> result{withSlash(programFolder())};
    if (!gTestFolder.empty() && gTestFolder != result.front()) result.push_back(gTestFolder);
    return result;
}

} // namespace

const void* loadModuleTable(const std::string& name, uint32_t version, std::string& error) {
    std::lock_guard lock(gMutex);
    const std::string file = fileName(name);
    if (!gUnavailable.empty() && gUnavailable == name) {
        error = file + ": not found";
        return nullptr;
    }
    auto found = Loaded().find(name);
    if (found == Loaded().end()) {
        std::string reasons;
        void* handle = nullptr;
        for (const std::string& folder : folders()) {
            const std::string path = folder + file;
            // Every symbol is bound now, so a module that does not fit the libraries present
            // fails here and not in the middle of the feature.
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            const char* why = ::dlerror();
            if (!reasons.empty()) reasons += "; ";
            reasons += why ? why : path + ": cannot be loaded";
        }
        if (!handle) {
            error = reasons.empty() ? file + ": not found" : reasons;
            return nullptr;
        }
        auto entry =
            reinterpret_cast<const void* (*)(uint32_t)>(::dlsym(handle, "korvaModuleTable"));
        if (!entry) {
            error = file + ": not a module of this program";
            return nullptr;
        }
        found = Loaded().emplace(name, entry).first;
    }
    const void* table = found->second(version);
    if (!table) error = file + ": built for another version of the program";
    return table;
}

std::string moduleFailureText(const std::string& feature, const std::string& error) {
    return feature + " is not available: a part of the program could not be loaded (" + error +
           "). Installing the program again restores it.";
}

void setModuleFolderForTests(const std::string& folder) {
    std::lock_guard lock(gMutex);
    gTestFolder = folder.empty() ? std::string() : withSlash(folder);
}

void setModuleUnavailableForTests(const std::string& name) {
    std::lock_guard lock(gMutex);
    gUnavailable = name;
}

} // namespace platform
