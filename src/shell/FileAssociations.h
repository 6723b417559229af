#pragma once
// Registering Korva4 as the opener of its file types with the desktop (freedesktop): one
// shared-mime-info package naming a MIME type per file type (its glob, description and icon),
// a desktop entry for the program that opens them, and the icons, all under the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share). The desktop's caches are then brought up to
// date by update-mime-database, update-desktop-database and xdg-mime where they are installed.
//
// Every file is written whole (temporary file, then rename); what was written before a failure
// stays, as a later capture writes it again.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/CommandRegistry.h"

namespace korva {

class MainWorkspace;

struct FileTypeAssociation {
    const char* extension;   // ".K4e"
    const char* identifier;  // "KORVA4_Element_File"
    const char* description; // "KORVA4 Element File"
};
// The five file types in the order they are registered.
const std::array<FileTypeAssociation, 5>& programFileTypes();

// The MIME type of an identifier: "application/x-" + the identifier in lower case with "_"
// made "-" ("application/x-korva4-element-file").
std::string mimeTypeOf(std::string_view identifier);

// The shared-mime-info package of `types` (globs without regard to case, icon names the MIME
// type with "/" made "-").
std::string mimePackageXml(const std::vector<FileTypeAssociation>& types);
// The desktop entry that opens the files with `programPath`, the verb `verb` as its action.
std::string desktopEntryText(const std::string& programPath,
                             const std::vector<FileTypeAssociation>& types);

// Writes the MIME type of one file type (its own package file) and adds it to the program's
// desktop entry under `dataHome`; `iconFile` (may be empty: the desktop's own icon) is copied
// as the type's icon. False when a file could not be written.
bool RegisterFileAssociation(const std::string& dataHome, const FileTypeAssociation& type,
                             const std::string& programPath, const std::string& iconFile);

struct AssociationHooks {
    std::string programPath; // the program's full path
    // Runs a desktop tool with its arguments when it is installed (never through a shell);
    // false when it is missing or failed.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>
        runTool;
};

// Capture File Associations: asks, registers the five types under the user's data folder,
// refreshes the desktop's caches and reports.
void captureFileAssociations(const AssociationHooks& hooks);

void registerAssociationCommand(MainWorkspace& workspace, AssociationHooks hooks);
void unregisterAssociationCommand(MainWorkspace& workspace);

} // namespace korva
