/*
 * Starts one of two external search programs, on request with a small file that carries the
 * question or risk text. SearchForInfo runs the whole sequence: find the program file, ask the
 * user if it is missing, refuse if it already runs, write the request, start the program. The
 * steps that depend on the surroundings go through a shared set of hooks, which callers can
 * replace through lookupHooksInUse and restore with resetLookupHooks. The program paths are shared
 * too, so a path found once serves later lookups.
 */
#include "assessment/KnowledgeLookup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

// The order matters: programInfo takes entry 0 for the reader and entry 1 for the other program.
const SearchProgramInfo kPrograms[2] = {
    {"Veltrum", "veltrum", "VeltrumPath", "Veltrum Electronic Library",
     "The Veltrum program is already running. "},
    {"NRX Database", "nrxdata", "NRXDataPath", "NRX Database",
     "The NRX DataBase program is already running. "},
};

// Returns the shared path itself, not a copy, so what SearchForInfo assigns to it stays in force
// after the call.
std::string& ProgramPath(SearchProgram program) {
    return program == SearchProgram::Reader ? VeltrumPath : NRXDataPath;
}

std::string defaultRequestFolder() {
    const std::string folder = UserTempFolder();
    // Only a folder of this user that nobody else may enter takes a request.
    const platform::FileInfo info =
        platform::fileSystem().info(platform::NativePath(folder), false);
    // The mask 077 covers the group's and all others' permission bits, so mode 0700 passes and
    // 0750 does not. The empty result makes writeRequestFile give up, and the program then starts
    // without a request.
    if (info.kind != platform::FileKind::Directory || info.owner != ::getuid() ||
        (info.mode & 077) != 0)
        return {};
    return folder;
}

LookupHooks defaultHooks() {
    LookupHooks hooks;
    hooks.isRunning = [](const std::string& path, const char*) { return programFileRunning(path); };
    // Finds nothing by itself: until a caller sets its own locate hook, a missing program ends in
    // NotLocated even when the user answers yes.
    hooks.locate = [](const SearchProgramInfo&, std::string&) { return false; };
    hooks.start = [](const std::string& program, const std::vector<std::string>& arguments,
                     int32_t& errorCode) {
        TDesktopStarter* starter = currentDesktopStarter();
        if (starter == nullptr) {
            // The code is set here because SearchForInfo turns it into the text of its message.
            errorCode = 2;
            return false;
        }
        return starter->StartProgram(program, arguments, errorCode);
    };
    hooks.requestFolder = defaultRequestFolder;
    return hooks;
}

LookupHooks gHooks = defaultHooks();

} // namespace

const SearchProgramInfo& programInfo(SearchProgram program) {
    return kPrograms[program == SearchProgram::Reader ? 0 : 1];
}

LookupHooks& lookupHooksInUse() {
    return gHooks;
}

void resetLookupHooks() {
    gHooks = defaultHooks();
}

// Moves the mark of a caption to a letter or digit that is not in use yet. The taken characters
// must be given in upper case, since only the caption's own are converted before comparing. For
// "&Search" with "S" taken, the mark goes to the next free letter and the result is "S&earch".
std::string captionWithFreeLetter(std::string_view caption, std::string_view taken) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const auto isFree = [&](char c) {
        const bool letterOrDigit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        return letterOrDigit && taken.find(upper(c)) == std::string_view::npos;
    };
    // The caption without its mark ("&&" stands for an ampersand and stays).
    std::string plain;
    // The place of the first mark, counted in the plain text rather than in the caption, because
    // the marks themselves are left out of the plain text.
    size_t markAt = std::string::npos;
    for (size_t i = 0; i < caption.size(); ++i) {
        // An ampersand at the very end marks nothing and is kept as an ordinary character.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            if (caption[i + 1] == '&') {
                plain += "&&";
                ++i;
                continue;
            }
            if (markAt == std::string::npos) markAt = plain.size();
            continue;
        }
        plain += caption[i];
    }
    // A mark that is still free wins over any earlier letter, and the caption comes back exactly
    // as it was given.
    if (markAt != std::string::npos && markAt < plain.size() && isFree(plain[markAt]))
        return std::string(caption);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == '&' && i + 1 < plain.size() && plain[i + 1] == '&') {
            ++i;
            continue;
        }
        if (isFree(plain[i])) return plain.substr(0, i) + '&' + plain.substr(i);
    }
    // With every letter and digit taken, the caption goes without a mark.
    return plain;
}

// Control characters and angle brackets become spaces, so the text can neither open nor close a
// tag in the request. Each is replaced one for one, which keeps the length, and bytes from 128 up
// pass unchanged.
std::string neutraliseRequestText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '<' || c == '>') c = ' ';
    }
    return out;
}

std::string qrmlRequestText(const LookupRequest& request) {
    std::string text = "<QRML>\r\n";
    const std::string body = neutraliseRequestText(request.text);
    if (request.question) {
        text += "<QUESTION>" + body + "</QUESTION>\r\n";
        // Trimming comes after the replacement, so keywords made only of line breaks or brackets
        // count as none and the SEARCH element is left out. Keywords of a risk request are not
        // used.
        const std::string keywords = platform::trimmed(neutraliseRequestText(request.keywords));
        if (!keywords.empty()) text += "<SEARCH>" + keywords + "</SEARCH>\r\n";
    } else {
        text += "<risk>" + body + "</risk>\r\n";
    }
    text += "</QRML>\r\n";
    return text;
}

// Puts the text into a new file of its own and never into an existing one. The folder must end
// with its separator, as the name is joined to it directly, and path is set only on success.
bool writeRequestFile(const std::string& folder, uint32_t counter, const std::string& text,
                      std::string& path) {
    if (folder.empty()) return false;
    platform::FileSystem& fs = platform::fileSystem();
    for (int attempt = 0; attempt < 100000; ++attempt, ++counter) {
        const std::string name = folder + LongToHex(counter) + ".qrml";
        std::unique_ptr<platform::File> file;
        const platform::FsResult made = fs.createFile(platform::NativePath(name), file);
        // The name is in use, so the next number is tried. Any other error ends the search at
        // once, since another name would not help.
        if (made.error == platform::FsError::Exists) continue;
        if (!made) return false;
        if (!file->writeAt(0, text.data(), text.size()) || !file->sync()) {
            // The file is closed before it is removed, so that no half-written request stays
            // behind.
            file.reset();
            fs.remove(platform::NativePath(name));
            return false;
        }
        path = name;
        return true;
    }
    return false;
}

// Compares device and inode instead of names, so a program started through another path to the
// same file is recognised as well.
bool programFileRunning(const std::string& programPath) {
    platform::FileSystem& fs = platform::fileSystem();
    const platform::NativePath program(programPath);
    const platform::FileInfo target = fs.info(program);
    if (target.kind != platform::FileKind::Regular) return false;
    for (const platform::DirEntry& entry : fs.listDirectory(platform::NativePath("/proc"))) {
        // Folders in /proc whose names consist of digits are the processes; the rest hold system
        // information.
        if (entry.name.empty() || !std::all_of(entry.name.begin(), entry.name.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            continue;
        const std::string folder = "/proc/" + entry.name;
        // Processes of other users are passed over, so a copy that somebody else is running does
        // not block this user.
        if (fs.info(platform::NativePath(folder), false).owner != ::getuid()) continue;
        const platform::FileInfo exe = fs.info(platform::NativePath(folder + "/exe"));
        if (exe.kind == platform::FileKind::Regular && exe.device == target.device &&
            exe.inode == target.inode)
            return true;
    }
    return false;
}

std::string missingProgramText(const SearchProgramInfo& info) {
    return std::string(info.displayName) +
           " cannot be found!\r\rWould you like to find it yourself?\r\r" + info.displayName +
           " is installed separately from KORVA; install it from its own package, then show "
           "KORVA where its program file lies.";
}

// Without a request the program is simply started. The order is fixed: the path must be settled
// before it can be compared with running programs, and the request is written only once nothing
// else stands in the way.
LookupResult SearchForInfo(SearchProgram program, const LookupRequest* request) {
    const SearchProgramInfo& info = programInfo(program);
    std::string& path = ProgramPath(program);
    // The reader is looked for as the help looks for it before the user is asked.
    if (program == SearchProgram::Reader &&
        !platform::fileSystem().isRegularFile(platform::NativePath(path))) {
        if (std::string found = findReaderProgram(); !found.empty()) path = std::move(found);
    }
    // Checked again because the search above may have supplied a path, and because the other
    // program has had no check yet.
    if (!platform::fileSystem().isRegularFile(platform::NativePath(path))) {
        const int answer = platform::ui().messageBox(
            platform::MessageKind::Warning, missingProgramText(info), "", platform::buttons::YesNo);
        std::string chosen;
        if (answer != platform::idYes || !gHooks.locate || !gHooks.locate(info, chosen))
            return LookupResult::NotLocated;
        path = chosen;
    }
    // The hook may be empty, in which case the program counts as not running.
    if (gHooks.isRunning && gHooks.isRunning(path, info.windowTitle)) {
        platform::ui().messageBox(platform::MessageKind::Warning, info.runningText, "",
                                  platform::buttons::OK);
        return LookupResult::AlreadyRunning;
    }
    std::vector<std::string> arguments;
    if (request != nullptr) {
        std::string file;
        const std::string folder = gHooks.requestFolder ? gHooks.requestFolder() : std::string();
        // The time only supplies the first number to try; writeRequestFile moves on from names
        // already in use. If no file can be written the argument is left out, and the program
        // still starts.
        if (writeRequestFile(folder, static_cast<uint32_t>(TicksSinceMidnight()),
                             qrmlRequestText(*request), file))
            arguments.push_back("qrmlfile=" + file);
    }
    int32_t errorCode = 0;
    // The code stays 0 when there is no start hook. If it yields no text, the general message
    // below is shown.
    if (!gHooks.start || !gHooks.start(path, arguments, errorCode)) {
        const std::string text = WinExecErrorText(errorCode);
        platform::ui().messageBox(platform::MessageKind::Warning,
                                  text.empty() ? "The program could not be started." : text, "",
                                  platform::buttons::Abort);
        return LookupResult::StartFailed;
    }
    return LookupResult::Started;
}

} // namespace korva
