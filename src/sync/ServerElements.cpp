#include "sync/ServerElements.h"

#include <algorithm>
#include <map>
#include <set>

#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "registry/WorkspaceApi.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

std::string CacheFolder(const TClientFunctions& client) {
    std::string folder = normalizeOfflineFolder(client.options.offlineDirectory);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A cached copy still holding changes made off-line must not be thrown away for a fresh
// download: opening it sends them (or keeps them queued). A copy that cannot be read holds
// nothing to keep.
bool mayDiscardCachedCopy(const platform::NativePath& file) {
    if (!platform::fileSystem().exists(file)) return false;
    std::unique_ptr<TElement> element;
    if (LoadElement(element, file) != kLoadOk || !element) return true;
    const bool queued = element->pendingCount > 0;
    CloseElement(element);
    return !queued;
}

// Makes the folder an offline copy is stored in, with every folder above it that is missing
// (private to the user), and checks that it can be written. Empty when it can; otherwise the
// message for the user.
std::string offlineFolderProblem(const platform::NativePath& folder) {
    auto& fs = platform::fileSystem();
    if (const platform::FsResult made = fs.createPath(folder, 0700); !made) {
        // The system's reason stands as a sentence of its own.
        std::string reason = made.message;
        if (!reason.empty() && std::string_view(".!?").find(reason.back()) == std::string::npos)
            reason += '.';
        return "The folder for off-line files cannot be created.\r\r" + reason +
               "\r\rChoose another folder in Options > Connection Options.";
    }
    if (!fs.isWritableFolder(folder)) {
        return "The folder for off-line files\r" + platform::pathText(folder) +
               "\rcannot be written.\r\rChoose another folder in Options > Connection Options.";
    }
    return {};
}

// The copy's name with the server id before its extension: "[LAB] Alpha.k4c" becomes
// "[LAB] Alpha (9).k4c". The id is read back from the end of the name, so two ids never give
// one name.
std::string withServerId(const std::string& copy, int32_t id) {
    const size_t dot = copy.size() - std::string_view(".k4c").size();
    return copy.substr(0, dot) + " (" + std::to_string(id) + ")" + copy.substr(dot);
}

// The open element that stands for the chosen server file: one whose file is the copy (the
// opener compares names without regard to case), or a server element of that server id held by
// this server.
const TElement* openCopyOf(const OpenElements& elements, const platform::NativePath& copy,
                           int32_t fileId, const ServerConnectionOptions& server) {
    for (const TElement* element : elements) {
        if (!element) continue;
        if (platform::equalsIgnoringAsciiCase(element->fileName.bytes(), copy.bytes()) ||
            platform::fileSystem().sameFile(element->fileName, copy))
            return element;
        const bool sameServer =
            !element->svrInfo || (element->svrInfo->svrConnection == server.server &&
                                  element->svrInfo->svrNumber == server.port);
        if (IsServerElement(*element) && element->serverFileId == fileId && fileId != 0 &&
            sameServer)
            return element;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> offlineCopyNames(std::string_view domain,
                                          const std::vector<ServerFileEntry>& files) {
    std::vector<std::string> plain(files.size());
    std::map<std::string, int32_t> uses; // plain name, upper-cased -> how many files have it
    for (size_t i = 0; i < files.size(); ++i) {
        plain[i] = cachedServerFileName(domain, files[i].name);
        if (!plain[i].empty()) ++uses[platform::toAsciiUpper(plain[i])];
    }
    std::vector<bool> withId(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i)
        withId[i] = !plain[i].empty() && uses[platform::toAsciiUpper(plain[i])] > 1;
    // A name with an id may be another file's own name ("Alpha (9).k4e"): that file takes its
    // id too, until no plain name meets a name with an id.
    for (bool grown = true; grown;) {
        grown = false;
        std::set<std::string> taken;
        for (size_t i = 0; i < files.size(); ++i)
            if (withId[i])
                taken.insert(platform::toAsciiUpper(withServerId(plain[i], files[i].id)));
        for (size_t i = 0; i < files.size(); ++i) {
            if (withId[i] || plain[i].empty()) continue;
            if (taken.count(platform::toAsciiUpper(plain[i]))) withId[i] = grown = true;
        }
    }
    std::vector<std::string> names(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        names[i] = withId[i] ? withServerId(plain[i], files[i].id) : plain[i];
    return names;
}

void fillServerInfo(TClientFunctions& client, TElement& element) {
    if (!element.svrInfo) {
        element.svrInfo = std::make_unique<TSvrInfo>();
        InitSvrInfo(*element.svrInfo);
    }
    TSvrInfo& info = *element.svrInfo;
    info.serverType = kServerTypeKept;
    info.svrConnection = client.options.server;
    info.svrNumber = client.options.port;
    info.svrFlag1 = 0;
    info.svrFlag2 = 1;
    info.bytes.clear();
    info.serverUser = client.loginUserName;
    info.svrText1 = client.loginDomain;
    info.svrText2.clear(); // the password is never kept

    element.sourceId = 99;
    element.currentUserIds.clear();
    for (int32_t i = 0; i < element.personnelCount; ++i) {
        const TPersonnel* person = element.personnel.Get(i);
        if (person && !person->userid.empty() &&
            platform::equalsIgnoringAsciiCase(person->userid, client.loginUserName)) {
            element.currentUserIds.push_back(person->objectId);
        }
    }
    if (!element.currentUserIds.empty()) {
        element.sourceId = static_cast<int32_t>(element.currentUserIds.front());
    }
}

int32_t OpenCachedServerElement(Workspace& workspace, TClientFunctions& client, std::string& path,
                                uint32_t serverFileId) {
    if (path.empty() || !platform::endsWithIgnoringAsciiCase(path, ".k4c"))
        return kCachedOpenNotCached;
    std::string full = path;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos) full = CacheFolder(client) + "/" + path;
    const platform::NativePath file(full);
    // The copy is stored once the server has sent it: its folder must be there and writable
    // first, or the download is for nothing.
    if (const std::string problem = offlineFolderProblem(file.folder()); !problem.empty()) {
        ShowError(problem);
        return kCachedOpenFailed;
    }

    std::unique_ptr<TElement> element;
    if (platform::fileSystem().exists(file)) {
        if (LoadElement(element, file) != kLoadOk) element.reset();
        if (element && serverFileId != 0 &&
            static_cast<uint32_t>(element->serverFileId) != serverFileId) {
            CloseElement(element);
        }
    }
    if (!element) {
        element = CreateElement();
        element->serverFileId = static_cast<int32_t>(serverFileId);
    }
    element->openMode = kOpenModeServer;
    element->fileName = file;

    int32_t result = kCachedOpenOk;
    std::string message;
    client.GetUpdates(element.get(), message);
    if (!message.empty()) {
        if (client.lastError != kLoginCancelled) client.ShowLastError();
        element->serverFileId = 0;
        client.Logout();
        result = kCachedOpenNoServer;
    }
    if (element->serverFileId != 0) {
        fillServerInfo(client, *element);
        if (workspace.addElement(element)) return kCachedOpenOk;
        ShowError(kOpenElementLimitMessage);
        result = kCachedOpenFailed;
    } else if (result != kCachedOpenNoServer) {
        result = kCachedOpenFailed;
    }
    CloseElement(element);
    return result;
}

void ConnectToServer(TClientFunctions& client, const OpenElements& elements,
                     const std::function<void(const std::string&, int32_t)>& open,
                     const std::function<void()>& firstOpened) {
    const int32_t before = elements.size();
    while (!client.options.Complete()) {
        const int answer =
            platform::ui().messageBox(platform::MessageKind::Information, kConfigureServerFirst, "",
                                      platform::buttons::OKCancel);
        if (answer != platform::idOk) return;
        client.ShowConnectionOptions();
    }
    const bool wasConnected = client.Connected();
    if (!client.RequestFileList()) {
        if (!client.lastError.empty() && client.lastError != kLoginCancelled)
            client.ShowLastError();
        return;
    }
    int32_t fileId = 0;
    std::string fileName;
    if (!client.ChooseServerFile(fileId, fileName)) {
        if (!client.lastError.empty()) client.ShowLastError();
        if (!wasConnected) client.Logout();
        return;
    }
    const std::vector<ServerFileEntry>& files = client.serverFiles();
    const std::vector<std::string> copies = offlineCopyNames(client.loginDomain, files);
    std::string cached = cachedServerFileName(client.loginDomain, fileName);
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].id == fileId && files[i].name == fileName) {
            cached = copies[i];
            break;
        }
    }
    if (cached.empty()) {
        client.lastError = "The server's file name \"" + fileName + "\" cannot be stored.";
        client.ShowLastError();
        return;
    }
    const std::string path = CacheFolder(client) + "/" + cached;
    const platform::NativePath file(path);
    // The file of an open element is never deleted: the opener is given that element's name
    // and says that it is open.
    if (const TElement* already = openCopyOf(elements, file, fileId, client.options)) {
        open(already->fileName.bytes(), fileId);
        return;
    }
    if (mayDiscardCachedCopy(file)) platform::fileSystem().remove(file);
    open(path, fileId);
    if (!elements.empty() && before == 0 && firstOpened) firstOpened();
}

} // namespace korva
