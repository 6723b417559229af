/*
 * Registers the reader with a Linux desktop as the program for handbook files, using the
 * freedesktop layout under a data folder. One MIME type name, derived from the handbook file type
 * constant, ties the parts together: the MIME package declares it, the desktop entry lists it, and
 * the icon file is named after it. registerHandbookAssociation writes these files;
 * associationToolRuns only returns the commands that refresh the databases and set the default, so
 * they belong after a successful registration with the same data folder.
 */
#include "reader/ReaderAssociation.h"

#include "platform/FileSystem.h"
#include "reader/ReaderFiles.h"

namespace reader {

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The Exec value: the program in double quotes with the characters the desktop-entry format
// reserves escaped, then escaped once more as a string value; "%" doubled.
std::string execArgument(const std::string& argument) {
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

// The slash has to go because the name also serves as a file name: application/x-a becomes
// application-x-a.
std::string iconName() {
    std::string name = handbookMimeType();
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

bool writeWhole(const platform::NativePath& path, const std::string& bytes) {
    const size_t slash = path.bytes().rfind('/');
    if (slash != std::string::npos &&
        !files::makeFolders(platform::NativePath(path.bytes().substr(0, slash))))
        return false;
    return files::writeFile(path, bytes, nullptr, true);
}

} // namespace

// Lowers ASCII letters only, independent of the locale, and turns underscores into hyphens: A_B
// gives application/x-a-b.
std::string handbookMimeType() {
    std::string name = "application/x-";
    for (const char* p = kHandbookFileType; *p; ++p) {
        const char c = *p;
        name += c == '_' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return name;
}

std::string handbookMimePackage() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           handbookMimeType() + "\">\n    <comment>" + kHandbookDescription +
           "</comment>\n    <icon name=\"" + iconName() + "\"/>\n    <glob pattern=\"*" +
           kHandbookExtension + "\" case-sensitive=\"false\"/>\n  </mime-type>\n</mime-info>\n";
}

std::string readerDesktopEntry(const platform::NativePath& programPath) {
    return "[Desktop Entry]\nType=Application\nName=Veltrum\nComment=Handbook reader\nExec=" +
           execArgument(programPath.bytes()) + " %f\nIcon=" + iconName() +
           "\nTerminal=false\nNoDisplay=false\nCategories=Office;Viewer;\nMimeType=" +
           handbookMimeType() + ";\n";
}

bool registerHandbookAssociation(const platform::NativePath& dataHome,
                                 const platform::NativePath& program,
                                 const platform::NativePath& icon) {
    const std::string& programPath = program.bytes();
    const std::string& iconFile = icon.bytes();
    // A line break in the path would end the Exec line and let the rest be read as further keys.
    if (dataHome.empty() || programPath.empty() || programPath.front() != '/' ||
        programPath.find_first_of("\r\n") != std::string::npos)
        return false;
    const platform::NativePath base(withSlash(dataHome.bytes()));
    const std::string package = handbookMimeType().substr(std::string("application/").size());
    if (!writeWhole(base / ("mime/packages/" + package + ".xml"), handbookMimePackage()))
        return false;
    if (!writeWhole(base / (std::string("applications/") + kReaderDesktopFile),
                    readerDesktopEntry(program)))
        return false;
    // The icon is optional, but one that can't be read fails the call, with the package and
    // desktop entry already written and left in place.
    if (!iconFile.empty()) {
        std::string iconBytes;
        if (files::readFile(icon, 1 << 20, iconBytes) != files::ReadResult::Ok) return false;
        const size_t dot = iconFile.rfind('.');
        const std::string ext = dot == std::string::npos ? ".png" : iconFile.substr(dot);
        // The comparison is case-sensitive, and the pixel size of other images is not checked.
        const std::string size = ext == ".svg" ? "scalable" : "48x48";
        if (!writeWhole(base / ("icons/hicolor/" + size + "/mimetypes/" + iconName() + ext),
                        iconBytes))
            return false;
    }
    return true;
}

std::vector<std::vector<std::string>> associationToolRuns(const std::string& dataHome) {
    const std::string base = withSlash(dataHome);
    return {{"update-mime-database", base + "mime"},
            {"update-desktop-database", base + "applications"},
            {"xdg-mime", "default", kReaderDesktopFile, handbookMimeType()}};
}

} // namespace reader
