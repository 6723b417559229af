/*
 * Writes the MIME packages, icons and desktop entry that make the desktop open the program's files
 * with this copy. The registered command calls captureFileAssociations, which asks the user,
 * writes a package and icon per file type and then the one desktop entry that lists the types. The
 * caches are refreshed last, because the desktop tools read the files just written. MIME names,
 * icon names and file names are derived from the table's identifiers by mimeTypeOf and iconNameOf,
 * which keeps the separate files in step.
 */
#include "shell/FileAssociations.h"

#include <cctype>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

// Identifiers turn into MIME types and file names, so two entries must not differ merely in case
// or in "_" against "-". The descriptions go into XML unescaped and must hold no & or <.
constexpr std::array<FileTypeAssociation, 5> kTypes = {{
    {".K4e", "KORVA4_Element_File", "KORVA4 Element File"},
    {".K4m", "KORVA4_Master_File", "KORVA4 Master File"},
    {".K4x", "KORVA4_Extract_File", "KORVA4 Extract File"},
    {".K4s", "KORVA4_System_File", "KORVA4 System File"},
    {".KSF", "KORVA_System_File", "KORVA System File"},
}};

// The written entry and the xdg-mime call share this name; xdg-mime refers to the entry by it.
constexpr const char* kDesktopFileName = "korva4.desktop";
constexpr const char* kIconFileName = "logo.svg";

constexpr const char* kCaptureQuestion =
    "This option will tell the desktop to use this copy of KORVA\rto open (*.K4e) and (*.K4s) "
    "files when you click on them in the\rfile manager.  Ordinarily, this should be taken care "
    "of by the installation\rroutine and should not be necessary;  However, you may need to "
    "employ\rthis option if:\r\r    - you are running KORVA from a network\r    - you have moved "
    "your program files to another drive or folder, or\r    - you have upgraded your software by "
    "hand\r\rDo you want to continue?";
constexpr const char* kCapturedMessage =
    "File Associations Captured!\r\rThe new file associations should work immediately;  the new "
    "icons\rmay not show up correctly until you log in again.";
constexpr const char* kCaptureFailed = "Unable to capture file associations.";

// The slash would otherwise start a subfolder, so application/x-korva4-element-file becomes
// application-x-korva4-element-file. The package's icon element and the copied .svg both take
// their name from here and so match.
std::string iconNameOf(std::string_view identifier) {
    std::string name = mimeTypeOf(identifier);
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Creates the missing folders from the root down: /a/b/c is tried as /a, /a/b and /a/b/c. The
// search starts one character past the last slash, so the leading one is not taken for a name.
bool MakeFolders(const std::string& path) {
    platform::FileSystem& fs = platform::fileSystem();
    std::string built;
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = path.find('/', at + 1);
        built = path.substr(0, slash == std::string::npos ? path.size() : slash);
        at = slash == std::string::npos ? path.size() : slash;
        if (built.empty() || fs.isDirectory(platform::NativePath(built))) continue;
        // A failed creation still counts as success when the folder exists afterwards, for example
        // because another program made it in between.
        if (!fs.createDirectory(platform::NativePath(built), 0755) &&
            !fs.isDirectory(platform::NativePath(built)))
            return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, std::string_view bytes) {
    const platform::NativePath target(path);
    if (!MakeFolders(std::string(target.folder().bytes()))) return false;
    return static_cast<bool>(platform::fileSystem().writeFile(target, bytes));
}

// A value of the Exec key: the argument in double quotes with the characters the desktop entry
// format reserves escaped, then escaped once more as a string value; "%" doubled.
std::string ExecArgument(const std::string& argument) {
    // The first pass turns $ into \$ and the second makes that \\$; a single backslash ends as
    // four. A % becomes %%, because a lone one would start a field code such as %f.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

const std::array<FileTypeAssociation, 5>& programFileTypes() {
    return kTypes;
}

std::string mimeTypeOf(std::string_view identifier) {
    std::string name = "application/x-";
    for (const char c : identifier)
        name += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string mimePackageXml(const std::vector<FileTypeAssociation>& types) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const FileTypeAssociation& type : types) {
        xml += "  <mime-type type=\"" + mimeTypeOf(type.identifier) + "\">\n";
        xml += "    <comment>" + std::string(type.description) + "</comment>\n";
        xml += "    <icon name=\"" + iconNameOf(type.identifier) + "\"/>\n";
        xml += "    <glob pattern=\"*" + std::string(type.extension) +
               "\" case-sensitive=\"false\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

std::string desktopEntryText(const std::string& programPath,
                             const std::vector<FileTypeAssociation>& types) {
    std::string mimeTypes;
    for (const FileTypeAssociation& type : types) mimeTypes += mimeTypeOf(type.identifier) + ";";
    // The %f stays outside the quoted program path, since the format does not allow field codes
    // inside a quoted argument; the desktop puts the chosen file there.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=KORVA 4\n"
           "Comment=Risk workstation\n"
           "Exec=" +
           ExecArgument(programPath) +
           " %f\n"
           "Icon=korva4\n"
           "Terminal=false\n"
           "NoDisplay=false\n"
           "Categories=Office;\n"
           "MimeType=" +
           mimeTypes + "\n";
}

bool RegisterFileAssociation(const std::string& dataHome, const FileTypeAssociation& type,
                             const std::string& programPath, const std::string& iconFile) {
    (void)programPath; // the one desktop entry carries the command for every type
    const std::string base = WithSlash(dataHome);
    // Drops the leading "application/", whose slash would name a folder; the first type gives
    // x-korva4-element-file.xml.
    std::string package = mimeTypeOf(type.identifier).substr(std::string("application/").size());
    if (!WriteWhole(base + "mime/packages/" + package + ".xml", mimePackageXml({type})))
        return false;
    // The package is already written here, so a false return from the icon steps leaves it behind.
    if (!iconFile.empty()) {
        std::string icon;
        if (!platform::fileSystem().readFile(platform::NativePath(iconFile), 1 << 20, icon))
            return false;
        if (!WriteWhole(base + "icons/hicolor/scalable/mimetypes/" + iconNameOf(type.identifier) +
                            ".svg",
                        icon))
            return false;
    }
    return true;
}

void captureFileAssociations(const AssociationHooks& hooks) {
    platform::UiServices& ui = platform::ui();
    if (ui.messageBox(platform::MessageKind::Confirmation, kCaptureQuestion, "",
                      platform::buttons::OKCancel) != platform::idOk)
        return;
    const std::string& program = hooks.programPath;
    // The path goes into the one-line Exec key, so it must be absolute and free of line breaks.
    const bool programUsable = !program.empty() && program.front() == '/' &&
                               program.find_first_of("\r\n") == std::string::npos;
    std::string icon = platform::findProgramFile(kIconFileName);
    // An unusable program path skips this question, as the capture fails below whatever the
    // answer. Cancel here ends with the failure message.
    if (programUsable && icon.empty() &&
        ui.messageBox(platform::MessageKind::Warning,
                      "Unable to find the icon file (" + std::string(kIconFileName) +
                          ");\r\rThe default icon of the desktop will be used instead!",
                      "", platform::buttons::OKCancel) != platform::idOk) {
        ui.messageBox(platform::MessageKind::Warning, kCaptureFailed, "", platform::buttons::OK);
        return;
    }
    const std::string dataHome = platform::userDataFolder();
    bool ok = programUsable;
    for (const FileTypeAssociation& type : kTypes) {
        if (!ok) break;
        ok = RegisterFileAssociation(dataHome, type, program, icon);
    }
    if (ok) {
        const std::vector<FileTypeAssociation> types(kTypes.begin(), kTypes.end());
        ok = WriteWhole(WithSlash(dataHome) + "applications/" + kDesktopFileName,
                        desktopEntryText(program, types));
        // The program's own icon does not decide success: failing to read or write it leaves ok as
        // it is. The name korva4.svg matches Icon=korva4 in the entry.
        if (ok && !icon.empty()) {
            std::string bytes;
            if (platform::fileSystem().readFile(platform::NativePath(icon), 1 << 20, bytes))
                WriteWhole(WithSlash(dataHome) + "icons/hicolor/scalable/apps/korva4.svg", bytes);
        }
    }
    if (!ok) {
        ui.messageBox(platform::MessageKind::Warning, kCaptureFailed, "", platform::buttons::OK);
        return;
    }
    // The tools' results are ignored, so the success message appears even where a tool is missing
    // or fails; an empty runTool skips the refresh.
    if (hooks.runTool) {
        hooks.runTool("update-mime-database", {WithSlash(dataHome) + "mime"});
        hooks.runTool("update-desktop-database", {WithSlash(dataHome) + "applications"});
        for (const FileTypeAssociation& type : kTypes)
            hooks.runTool("xdg-mime", {"default", kDesktopFileName, mimeTypeOf(type.identifier)});
    }
    ui.messageBox(platform::MessageKind::Information, kCapturedMessage, "", platform::buttons::OK);
}

// The handler keeps its own hooks, so whatever runTool refers to must live until
// unregisterAssociationCommand removes the command.
void registerAssociationCommand(MainWorkspace& workspace, AssociationHooks hooks) {
    workspace.commands().add(
        {.id = std::string(command::kCaptureAssociations),
         .caption = "Capture &File Associations",
         .handler = [hooks = std::move(hooks)] { captureFileAssociations(hooks); }});
}

void unregisterAssociationCommand(MainWorkspace& workspace) {
    workspace.commands().remove(command::kCaptureAssociations);
}

} // namespace korva
