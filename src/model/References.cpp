/*
 * Turns the text of a citation into a file path or web address and decides whether the desktop may
 * open it. OpenReference looks for an existing file first, then an address, then turns away
 * programs and the program's own files before it picks a program to open the rest. Addresses run
 * from OpenUrl through urlToOpen into ShellOpenDocument, where isOpenableAddress is the gate.
 * ShowHelp takes a separate path: it finds the reader and starts it with a split argument list.
 * Both paths go through the one shared TDesktopStarter, which has to be installed beforehand, and
 * start failures end in reportStartFailure.
 */
#include "model/References.h"

#include "model/ModelState.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/WarningFlags.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korva {

// Empty until the program installs a function. Calling an empty std::function throws, so
// OpenReference tests it before use.
OptionalWarningFunction OptionalWarningHook;

namespace {

// Borrowed, so whoever installs a starter must keep it alive until it is replaced or removed.
TDesktopStarter* gDesktopStarter = nullptr;

using platform::buttons::Abort;
using platform::buttons::OK;
using platform::buttons::OKCancel;

const char* const kFileNotFoundExplained =
    "File not found!\r\rIt appears that the person who referenced this file located\rit on a "
    "local drive or other location where you do not have\raccess. See this individual for "
    "access to this file.";
const char* const kFileNotFound = "File not found!";
const char* const kNoDefaultApplication =
    "The desktop has no default application for this file type.";
const char* const kKorvaFileCited =
    "It is not valid to cite another KORVA file as a reference.\r\rUnable to open file.";
const char* const kProgramCited =
    "It is not valid to cite a program or script as a reference.\r\rUnable to open file.";
const char* const kAddressRefused = "This address cannot be opened:\r\r";
const char* const kHelpFileMissing =
    "Help File not found!\r\rPlease contact your system administrator.";
const char* const kHelpReaderMissing =
    "Help Application not found!\r\rPlease contact your system administrator.";

// ShowHelp only checks that this file is present; its path is not passed to the reader.
constexpr std::string_view kHelpFileName = "help.hb4";
// The handbook reader's program file in the program folder.
constexpr std::string_view kReaderFileName = "Veltrum";
// This program's own program name: a file type it is associated with is one of its own.
constexpr std::string_view kOwnProgramName = "KORVA4";

// Entries here and in the list below are compared for exact equality with the result of
// platform::upperExtension, so they must be upper case and include the dot. The array size must
// match the number of entries: a larger size would add empty ones, which would match an empty
// extension.
constexpr std::array<std::string_view, 9> kKorvaExtensions = {
    ".K4E", ".K4X", ".K4M", ".K4C", ".K4K", ".KSV4", ".K4S", ".KSF", ".KEF"};

// Extensions of files that a desktop may run rather than show: scripts, and programs built for
// other systems (which an installed compatibility layer would start).
constexpr std::array<std::string_view, 24> kProgramExtensions = {
    ".SH",  ".BASH", ".ZSH", ".CSH", ".KSH", ".FISH",     ".PY",      ".PL",
    ".RB",  ".PHP",  ".JAR", ".RUN", ".BIN", ".APPIMAGE", ".DESKTOP", ".EXE",
    ".COM", ".BAT",  ".CMD", ".MSI", ".SCR", ".PIF",      ".VBS",     ".PS1"};

// The file's name without its folder.
std::string_view BaseName(std::string_view path) {
    // The result is a view into the caller's text and must not outlive it. A path that ends in "/"
    // gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Warn(std::string_view text, platform::MessageButtons buttons = OK) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", buttons);
}

void Error(std::string_view text, platform::MessageButtons buttons = OK) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", buttons);
}

// The start failures the user is told about, as a warning with an Abort button.
void reportStartFailure(int32_t errorCode, bool onlyMissing) {
    // With onlyMissing set, a code other than 2 or 3 ends here without any message.
    if (onlyMissing && errorCode != 2 && errorCode != 3) return;
    const std::string text = WinExecErrorText(errorCode);
    if (!text.empty()) Warn(text, Abort);
}

// A program's name as the user knows it: its file name without extension, first letter
// upper-cased.
std::string programDisplayName(std::string_view program) {
    std::string name(BaseName(program));
    // Only the last extension goes, and a leading dot does not count as one:
    // "org.gnome.TextEditor.desktop" is shown as "Org.gnome.TextEditor", while ".tool" keeps its
    // whole name.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (!name.empty())
        name[0] = static_cast<char>(platform::upperCp1252(static_cast<unsigned char>(name[0])));
    return name;
}

bool isOwnProgram(std::string_view program) {
    // The comparison ignores case and one extension, so "korva4.desktop" matches, but a name with
    // further dotted parts in front of "korva4" does not.
    std::string name(BaseName(program));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return platform::toUpperCp1252(name) == kOwnProgramName;
}

} // namespace

TDesktopStarter* currentDesktopStarter() {
    return gDesktopStarter;
}

TDesktopStarter* setDesktopStarter(TDesktopStarter* starter) {
    TDesktopStarter* previous = gDesktopStarter;
    // The previous starter is handed back rather than deleted, so a caller can put it in place
    // again afterwards.
    gDesktopStarter = starter;
    return previous;
}

bool IsUrl(std::string_view text) {
    const std::string upper = platform::toUpperCp1252(text);
    for (std::string_view prefix : {"HTTP:", "HTTPS:", "URL:", "WWW."})
        if (upper.starts_with(prefix)) return true;
    // These parts match anywhere, so a file called "notes.community.txt" also counts as an
    // address. Callers therefore have to look for an existing file as well.
    for (std::string_view part : {".COM", ".ORG", ".NET", ".MIL", ".EDU", ".US"})
        if (upper.find(part) != std::string::npos) return true;
    return false;
}

std::string urlToOpen(std::string_view url) {
    std::string result(url);
    // Slashes are turned first so that "http:\\host" is recognised as having a scheme below and
    // gets no second one.
    for (char& c : result)
        if (c == '\\') c = '/';
    if (const size_t at = platform::toUpperCp1252(result).find("URL:"); at != std::string::npos)
        result.erase(at, 4);
    // Upper-cased again because the removal above shifts the text: "url:mailto:name" passes the
    // MAILTO test only once "url:" is gone.
    const std::string upper = platform::toUpperCp1252(result);
    // A mail address keeps its scheme: "http://mailto:..." would reach no one.
    if (upper.find("HTTP://") == std::string::npos && upper.find("HTTPS://") == std::string::npos &&
        !upper.starts_with("MAILTO:"))
        result.insert(0, "http://");
    return result;
}

bool isOpenableAddress(std::string_view url) {
    const std::string upper = platform::toUpperCp1252(url);
    size_t schemeLength = 0;
    for (std::string_view scheme : {"HTTP://", "HTTPS://", "MAILTO:"})
        if (upper.starts_with(scheme)) schemeLength = scheme.size();
    if (schemeLength == 0 || url.size() <= schemeLength) return false;
    // Read as unsigned char so that bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool OpenUrl(std::string_view url) {
    const std::string address = urlToOpen(url);
    return ShellOpenDocument(address);
}

bool ShellOpenDocument(const std::string& path) {
    if (isOpenableAddress(path)) {
        // openAddress returns no error code, so a failure, or having no starter at all, is
        // reported as code 2.
        if (gDesktopStarter && gDesktopStarter->openAddress(path)) return true;
        reportStartFailure(2, true);
        return false;
    }
    // This test must precede isProgramFile, which answers false for a path that does not exist.
    if (!platform::isRegularFile(path)) {
        // Anything else that is not an existing document is not handed to the desktop: it
        // could name a program or an address of another scheme.
        if (IsUrl(path) || path.find(':') != std::string::npos)
            Error(kAddressRefused + path);
        else
            Error(kFileNotFound);
        return false;
    }
    if (isProgramFile(path)) {
        Error(kProgramCited);
        return false;
    }
    int32_t errorCode = 2;
    // A non-empty program can only come from an installed starter, which is why the next line uses
    // the pointer without testing it.
    const std::string program = gDesktopStarter ? gDesktopStarter->associatedProgram(path) : "";
    if (!program.empty() && gDesktopStarter->openWith(program, path, errorCode)) return true;
    if (program.empty())
        Error(std::string(kNoDefaultApplication) + "\r\rUnable to open document.");
    else
        reportStartFailure(errorCode, true);
    return false;
}

std::string referencePath(const TElement& element, std::string_view reference) {
    // A reference starting with two backslashes or a drive letter is not joined to the element's
    // folder. For an element "/data/a/x.k4e", the reference "docs\plan.txt" gives
    // "/data/a/docs/plan.txt".
    const bool networkPath = reference.starts_with("\\\\");
    const bool drivePath = reference.size() >= 2 && reference[1] == ':';
    // The reference is element text; file names on this system are UTF-8.
    std::string path = platform::toNativePath(platform::cp1252ToUtf8(reference));
    if (networkPath || drivePath || path.starts_with("/")) return path;
    const std::string& fileName = element.fileName.bytes();
    // The cut keeps the trailing slash. An element file name without a folder leaves the reference
    // relative to the current directory.
    const size_t slash = fileName.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    return folder + path;
}

bool isKorvaFileName(std::string_view path) {
    const std::string extension = platform::upperExtension(path);
    for (std::string_view known : kKorvaExtensions)
        if (extension == known) return true;
    return false;
}

bool isProgramFile(const std::string& path) {
    platform::FileSystem& fs = platform::fileSystem();
    const platform::FileInfo info = fs.info(platform::NativePath(path));
    // False here means only that nothing was found, so callers check for existence themselves.
    if (!info.exists()) return false;
    // Any of the three execute bits is enough: mode 0755 matches, 0644 does not. The kind is
    // tested too because on folders these bits mean permission to enter.
    if (info.kind == platform::FileKind::Regular && (info.mode & 0111) != 0) return true;
    const std::string extension = platform::upperExtension(path);
    for (std::string_view known : kProgramExtensions)
        if (extension == known) return true;
    // Four bytes cover both marks. The ELF literal is split because "\x7FE" would take the E as
    // another hex digit. A file whose start cannot be read does not count as a program here.
    if (std::string start; fs.readPrefix(platform::NativePath(path), 4, start)) {
        if (start.starts_with("#!") || start.starts_with("\x7F"
                                                         "ELF"))
            return true;
    }
    return false;
}

void OpenReference(const TElement& element, std::string_view reference) {
    const std::string path = referencePath(element, reference);
    const bool exists = platform::isRegularFile(path);
    // A document whose name merely contains ".com" or the like is still a document.
    if (IsUrl(reference) && !exists) {
        // Passes the reference as written, not path, which may already have the element's folder
        // in front of it.
        OpenUrl(reference);
        return;
    }
    if (!exists) {
        // Bound by reference so that a choice the hook writes through its last argument lands in
        // gWarningFlags. Once set, the user still gets the short message.
        bool& silenced = gWarningFlags[kWarningFileNotFound];
        if (silenced) {
            Error(kFileNotFound);
        } else if (OptionalWarningHook) {
            OptionalWarningHook(kFileNotFoundExplained, platform::MessageKind::Error, OK, silenced);
        } else {
            Error(kFileNotFoundExplained);
        }
        return;
    }
    // Both refusals come before the desktop is asked for a program, so an association cannot
    // override them.
    if (isProgramFile(path)) {
        Error(kProgramCited);
        return;
    }
    if (isKorvaFileName(path)) {
        Error(kKorvaFileCited);
        return;
    }

    std::string program = gDesktopStarter ? gDesktopStarter->associatedProgram(path) : "";
    if (program.empty()) {
        // Offer the program that opens plain text instead.
        const std::string textProgram =
            gDesktopStarter
                ? gDesktopStarter->associatedProgram(platform::tempFolder() + "TEMP.TXT")
                : "";
        if (textProgram.empty()) {
            Error(std::string(kNoDefaultApplication) + "\r\rUnable to open document.");
            return;
        }
        const int answer = platform::ui().messageBox(
            platform::MessageKind::Warning,
            std::string(kNoDefaultApplication) + "\r\rOpen the file using " +
                programDisplayName(textProgram) + " instead?",
            "", OKCancel);
        // Anything but OK, closing the box included, leaves the file unopened.
        if (answer != platform::idOk) return;
        program = textProgram;
    } else if (isOwnProgram(program)) {
        // Catches file types that the desktop associates with this program but kKorvaExtensions
        // does not list.
        Error(kKorvaFileCited);
        return;
    }

    // Code 2 stands if openWith fails without setting one.
    int32_t errorCode = 2;
    if (!gDesktopStarter || !gDesktopStarter->openWith(program, path, errorCode))
        reportStartFailure(errorCode, true);
}

std::string helpParameters(std::string_view topic) {
    std::string parameters = "open=\"help\"";
    if (!topic.empty()) parameters += " mdl=\"" + std::string(topic) + "\"";
    parameters += " noSplash nomem";
    // Cutting takes the end first. The fixed parts need 33 characters, so a topic of more than 222
    // starts to lose the trailing flags, and one of more than 237 loses its closing quote, which
    // splitParameters tolerates.
    if (parameters.size() > kHelpParametersLimit) parameters.resize(kHelpParametersLimit);
    return parameters;
}

// The text open="help" mdl="My Topic" nomem gives three arguments: open=help, mdl=My Topic and
// nomem. An empty pair of quotes on its own gives an empty argument, and an unclosed quote runs to
// the end of the text.
std::vector<std::string> splitParameters(std::string_view parameters) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (true) {
        while (i < parameters.size() && static_cast<unsigned char>(parameters[i]) <= ' ') ++i;
        if (i >= parameters.size()) break;
        std::string argument;
        bool quoted = false;
        // Goes on with the same index as the outer loop and stops on the separator, which the next
        // round skips.
        for (; i < parameters.size(); ++i) {
            const char c = parameters[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
                break;
            } else {
                argument += c;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string findReaderProgram() {
    platform::FileSystem& fs = platform::fileSystem();
    if (std::string beside = platform::findProgramFile(kReaderFileName);
        !beside.empty() && fs.isRegularFile(platform::NativePath(beside)))
        return beside;
    // Each program in its own folder, the folders side by side.
    std::string folder = platform::programFolder();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // Trailing slashes had to go first: "/opt/korva/" becomes "/opt/korva", whose last slash gives
    // the parent "/opt/". A program folder of "/" ends up empty and yields no reader.
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return {};
    const std::string parent = folder.substr(0, slash + 1);
    const std::string wanted = platform::toLowerCp1252(kReaderFileName);
    auto named = [&wanted](const std::string& name) {
        return platform::toLowerCp1252(name) == wanted;
    };
    // Collects every match before choosing. The smallest path in byte order wins, so "Veltrum"
    // comes before "veltrum".
    std::vector<std::string> found;
    for (const platform::DirEntry& sibling : fs.listDirectory(platform::NativePath(parent))) {
        if (!named(sibling.name)) continue;
        const std::string readerFolder = parent + sibling.name + "/";
        for (const platform::DirEntry& entry :
             fs.listDirectory(platform::NativePath(readerFolder))) {
            const std::string path = readerFolder + entry.name;
            if (named(entry.name) && fs.isRegularFile(platform::NativePath(path)))
                found.push_back(path);
        }
    }
    // Of several spellings, the same one whatever order the folders list them in.
    return found.empty() ? std::string() : *std::min_element(found.begin(), found.end());
}

void ShowHelp(std::string_view topic) {
    if (platform::findProgramFile(kHelpFileName).empty()) {
        Warn(kHelpFileMissing);
        return;
    }
    const std::string reader = findReaderProgram();
    if (reader.empty()) {
        Warn(kHelpReaderMissing);
        return;
    }
    // Stays at 2 when no starter is installed. Unlike the document openers, the report below
    // passes false, so any code that has a text is shown.
    int32_t errorCode = 2;
    if (!gDesktopStarter ||
        !gDesktopStarter->StartProgram(reader, splitParameters(helpParameters(topic)), errorCode))
        reportStartFailure(errorCode, false);
}

} // namespace korva
