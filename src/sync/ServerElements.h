#pragma once
// Elements kept by the element server, as the main window reaches them: opening a cached copy
// (".k4c") and bringing it up to date, and the Connect to KORVA Server command's run.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "registry/OpenElements.h"
#include "sync/Protocol.h"

namespace korva {

class TClientFunctions;
class Workspace;

// Results of OpenCachedServerElement.
inline constexpr int32_t kCachedOpenNotCached = -1;
inline constexpr int32_t kCachedOpenOk = 0;
inline constexpr int32_t kCachedOpenFailed = 1;
inline constexpr int32_t kCachedOpenNoServer = 7;

inline constexpr const char* kConfigureServerFirst =
    "You must configure your server options before you can log in!\r(From the main menu, see "
    "Options > Connection Options)\r\rKORVA will take you there now, and will continue logging "
    "in when you are done.";

// Opens a cached server element and updates it from the server; on 0 the element is added to
// the workspace's open elements. `path` comes back with its file-name part only. A name without
// a folder is looked for in the client's offline folder.
int32_t OpenCachedServerElement(Workspace& workspace, TClientFunctions& client, std::string& path,
                                uint32_t serverFileId);

// The name of each file's offline copy, in the order of `files` (empty for a name that cannot
// be stored): "[" + domain + "] " + the server's name with the extension ".k4c" for a file
// whose name no other file of the list shares; two files whose copies would have one name
// (letter case aside) each have the file's server id in theirs, "[LAB] Alpha (9).k4c". No two
// files of the list get one name.
std::vector<std::string> offlineCopyNames(std::string_view domain,
                                          const std::vector<ServerFileEntry>& files);

// Fills the element's server information from the client's options and login (never the
// password) and finds the current user's persons.
void fillServerInfo(TClientFunctions& client, TElement& element);

// The Connect to KORVA Server command: the server's file list, the user's choice, the fresh
// download through `open` (the main window's element opener, given the cached path and the
// server file id). `firstOpened` runs when the first element of the session was opened. When
// the chosen file is open already (its offline copy, or a server element of its id), nothing
// is deleted: `open` is given the open element's name, and the opener says it is open.
void ConnectToServer(TClientFunctions& client, const OpenElements& elements,
                     const std::function<void(const std::string&, int32_t)>& open,
                     const std::function<void()>& firstOpened);

} // namespace korva
