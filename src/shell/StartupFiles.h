#pragma once
// Which files the main window opens when it is first shown: those named on the command line,
// and, when nothing else is open, those of the previous run.
//
// The command line's arguments are the bytes the program was started with; an argument that
// names a file becomes a NativePath here, and stays one until it is shown or stored.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

struct CommandLineFiles {
    // Opened through the open dispatcher at the first show, in order.
    std::vector<platform::NativePath> open;
    // Cached server elements (".k4c"), opened at the first tick of the main timer.
    std::vector<platform::NativePath> cachedServer;
    // Names asked for that name no existing file, in full: the user is told.
    std::vector<platform::NativePath> missing;
};

// For every argument: "$LAST" (any case) stands for the newest recent file (`recentFiles`,
// index 4 the newest; nothing when it is empty); a name that does not begin with "http://"
// (any case) is made a full path against `currentFolder`. A non-empty name counts when it is
// an existing file (`isFile`), ends in ".k4c" or begins with "http://" (both compared
// without regard to case); a counting name with the extension ".K4C" goes to cachedServer,
// any other to open. Options ("/X", "$LAST", a hidden switch, a key=value option) are left
// out; any other argument that names no existing file goes to missing.
CommandLineFiles
commandLineFilesToOpen(const std::vector<std::string>& arguments,
                       const std::array<std::string, 5>& recentFiles,
                       const platform::NativePath& currentFolder,
                       const std::function<bool(const platform::NativePath&)>& isFile);

// Whether a command-line argument sets something rather than naming a file: "/X", "$LAST",
// a hidden switch, or a key=value option.
bool isCommandLineOption(std::string_view argument);

// What the user is told of a name in `missing`: "File Not Found!" and the name, or what the
// name is when it is there but no file ("... is a folder, not an element file").
std::string missingFileMessage(const platform::NativePath& name);

// The non-empty names of lastOpenFiles (a setting that keeps the names' bytes), separated by
// "|", in order.
std::vector<platform::NativePath> reopenFileNames(std::string_view lastOpenFiles);

// `name` made a full path against `currentFolder`, with "." and ".." resolved by their text.
platform::NativePath expandFileName(const platform::NativePath& name,
                                    const platform::NativePath& currentFolder);

} // namespace korva
