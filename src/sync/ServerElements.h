#pragma once
// Elements kept by the element server, as the main window reaches them: opening a cached copy
// (".k4c") and bringing it up to date, and the Connect to KORVA Server command's run.
#include <cstdint>
#include <functional>
#include <string>

#include "model/Element.h"
#include "registry/OpenElements.h"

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

// Fills the element's server information from the client's options and login (never the
// password) and finds the current user's persons.
void fillServerInfo(TClientFunctions& client, TElement& element);

// The Connect to KORVA Server command: the server's file list, the user's choice, the fresh
// download through `open` (the main window's element opener, given the cached path and the
// server file id). `firstOpened` runs when the first element of the session was opened.
void ConnectToServer(TClientFunctions& client, const OpenElements& elements,
                     const std::function<void(const std::string&, int32_t)>& open,
                     const std::function<void()>& firstOpened);

} // namespace korva
