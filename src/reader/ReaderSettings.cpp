/*
 * Builds the reader's settings from defaults, the settings file's text and the command line, and
 * finds the book to open at the start. The steps share one ReaderSettings and build on each other:
 * the user folders come first, then the default paths, the parsing, normaliseSettings() and
 * finally resolveBookToOpen(). SetDefaultPaths() needs the program folder to be set already, and
 * it empties the book folder list, so it must run before options are parsed. Paths are kept as
 * bytes with '/' between folders, and folder values end in '/' so that a file name can be appended
 * directly.
 */
#include "reader/ReaderSettings.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/ReaderFiles.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace reader {

namespace {

// An empty folder stays empty: adding the slash would turn it into the root folder.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string cacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the desktop's base folder rules ask. Without a
    // usable HOME the result is "/tmp/.cache/".
    if (cache && cache[0] == '/') return withSlash(cache);
    const char* home = std::getenv("HOME");
    return withSlash(std::string(home && home[0] ? home : "/tmp") + "/.cache");
}

// The search text of a "SEARCH=" option: text in quotes, continued over the following
// arguments while its quote is open.
std::string searchText(std::string value, const std::vector<std::string>& args, size_t& next) {
    value = platform::trimmed(value);
    const size_t quote = value.find('"');
    if (quote == std::string::npos) return value;
    value.erase(0, quote + 1);
    const size_t close = value.find('"');
    if (close != std::string::npos) return value.substr(0, close);
    // A quoted phrase split by spaces is joined again: `SEARCH="RED` followed by `FOX"` gives "RED
    // FOX". `next` moves past every argument taken, so the caller does not parse it again. With no
    // closing quote, taking stops at the last argument or once the text exceeds 254 characters.
    while (next < args.size() && value.size() <= 254) {
        std::string more = platform::toAsciiUpper(platform::trimmed(args[next++]));
        const size_t end = more.find('"');
        value += ' ';
        if (end != std::string::npos) {
            value += more.substr(0, end);
            break;
        }
        value += more;
    }
    return value;
}

} // namespace

std::string slashPath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void InitUserDataFolder(ReaderSettings& settings) {
    settings.readerDataFolder = platform::NativePath(platform::userDataFolder() + "veltrum/");
    settings.readerCacheFolder = platform::NativePath(cacheFolder() + "veltrum/");
    files::makeFolders(platform::NativePath(
        settings.readerDataFolder.bytes().substr(0, settings.readerDataFolder.size() - 1)));
    files::makeFolders(platform::NativePath(
        settings.readerCacheFolder.bytes().substr(0, settings.readerCacheFolder.size() - 1)));
}

// Needs `programFolder` and `readerCacheFolder` filled in. The program folder becomes the first
// book folder, so books beside the program are found without any option.
void SetDefaultPaths(ReaderSettings& settings) {
    settings.bookFolders.clear();
    settings.bookFolders.push_back(settings.programFolder.bytes());
    settings.bookMemoryFolder.clear();
    settings.memoryFolderGiven = false;
    settings.synonymsFileName = "synonyms.dat";
    settings.speedReadFile = "speedrd.dat";
    settings.helpFile = "veltrum.hlp";
    // One image folder per running reader: the folder is emptied when the reader ends.
    settings.bookImageFolder = platform::NativePath(settings.readerCacheFolder.bytes() + "VQTemp." +
                                                    std::to_string(::getpid()) + "/");
}

std::string ExpandDollarPath(const ReaderSettings& settings, std::string_view path) {
    std::string out(path);
    const size_t dollar = out.find('$');
    if (dollar == std::string::npos) return out;
    // The path comes from the settings file or the command line as its bytes; the program
    // folder's bytes go in unchanged.
    std::string folder = settings.programFolder.bytes();
    // The folder's own slash is dropped because the text after '$' brings one: with "/opt/v/",
    // "$/books" becomes "/opt/v/books". Just the first '$' is replaced.
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    out.replace(dollar, 1, folder);
    return out;
}

void addBookFolder(ReaderSettings& settings, std::string folder) {
    folder = slashPath(platform::trimmed(folder));
    if (folder.empty()) return;
    // The slash is added before '$' is expanded, so a lone "$" becomes "$/" and then the program
    // folder with a single slash at its end.
    folder = ExpandDollarPath(settings, withSlash(folder));
    auto& list = settings.bookFolders;
    auto less = [](const std::string& a, const std::string& b) {
        return platform::toAsciiUpper(a) < platform::toAsciiUpper(b);
    };
    // upper_bound below needs a list sorted by the same comparison. The sorting also sets the
    // order in which resolveBookToOpen() searches the folders, which is therefore not the order of
    // the options. A folder already listed, in whatever letter case, is not added twice.
    std::sort(list.begin(), list.end(), less);
    for (const auto& f : list)
        if (platform::equalsIgnoringAsciiCase(f, folder)) return;
    list.insert(std::upper_bound(list.begin(), list.end(), folder, less), folder);
}

// Applies the option at `at` and returns the index of the next one to parse: normally `at` + 1, or
// further on when a quoted search text ran over several arguments. Options are recognised by their
// beginning, and the first branch that matches wins.
size_t ParseReaderOption(ReaderSettings& s, const std::vector<std::string>& args, size_t at,
                         bool fromIni, const std::vector<std::string>* continuation) {
    const std::string raw = platform::trimmed(args[at]);
    const std::string arg = platform::toAsciiUpper(raw);
    size_t next = at + 1;
    // Keys are compared in upper case; values keep the case they were written in, since the
    // file system tells letter cases apart.
    auto value = [&](std::string_view key) { return raw.substr(key.size()); };
    auto folderOption = [&](std::string_view key, size_t valueAt) {
        s.updateFolderMacros.push_back(arg);
        // The length test keeps substr() from throwing on an option shorter than its key part,
        // such as a bare "LIBRARY". In "LIBRARY01=/books" the folder starts at position 10.
        addBookFolder(s, raw.size() > valueAt ? raw.substr(valueAt) : std::string());
        (void)key;
    };
    auto memoryFolder = [&](std::string_view key) {
        s.bookMemoryFolder = slashPath(value(key));
        // normaliseSettings() takes the user data folder unless this flag is set and the folder is
        // not blank.
        s.memoryFolderGiven = true;
    };
    if (arg.starts_with("VELTRUM="))
        folderOption("VELTRUM=", 8);
    else if (arg.starts_with("BOOKDIR="))
        folderOption("BOOKDIR=", 8);
    else if (arg.starts_with("LIBRARY"))
        folderOption("LIBRARY", 10); // "LIBRARY" and any three characters, then the folder
    else if (arg.starts_with("NOFUZZY"))
        s.fuzzyOffAtStart = true;
    else if (arg.starts_with("HITDIR="))
        memoryFolder("HITDIR=");
    else if (arg.starts_with("OPEN="))
        s.bookToOpen = slashPath(value("OPEN=")).substr(0, 128);
    else if (arg.starts_with("O="))
        s.bookToOpen = slashPath(value("O=")).substr(0, 128);
    else if (arg.starts_with("READONLY"))
        s.memoryReadOnly = true;
    else if (arg.starts_with("NOSAVE"))
        s.saveColumns = false;
    else if (arg.starts_with("RO"))
        s.memoryReadOnly = true;
    else if (arg.starts_with("SYNFILE="))
        s.synonymsFileName = slashPath(value("SYNFILE="));
    else if (arg.starts_with("SPDFILE="))
        s.speedReadFile = slashPath(value("SPDFILE="));
    else if (arg.starts_with("HELPFILE="))
        s.helpFile = slashPath(value("HELPFILE="));
    else if (arg.starts_with("MEMORYDIR="))
        memoryFolder("MEMORYDIR=");
    else if (arg.starts_with("MEMDIR="))
        memoryFolder("MEMDIR=");
    else if (arg.starts_with("MODULE="))
        s.moduleToOpen = value("MODULE=");
    else if (arg.starts_with("MDL="))
        s.moduleToOpen = value("MDL=");
    else if (arg.starts_with("NOSPLASH"))
        s.showSplash = false;
    else if (arg.starts_with("NOMEM"))
        s.saveMemory = false;
    else if (arg.starts_with("TEST"))
        s.testMode = true;
    else if (arg.starts_with("NOAUTOUPDATE"))
        s.autoUpdate = false;
    else if (arg.starts_with("QUESTIONFILE=")) {
        std::string text;
        const std::string path = slashPath(value("QUESTIONFILE="));
        // The file is a one-time request of at most 1 MiB (1 << 20 bytes): it is deleted once
        // read. If reading fails, the settings stay as they were.
        if (files::readFile(platform::NativePath(path), 1 << 20, text) == files::ReadResult::Ok) {
            files::removeFile(platform::NativePath(path));
            s.question = text;
            s.questionWindow = true;
        }
    } else if (arg.starts_with("QRMLFILE=")) {
        std::string text;
        const std::string path = slashPath(value("QRMLFILE="));
        if (files::readFile(platform::NativePath(path), 1 << 20, text) == files::ReadResult::Ok) {
            files::removeFile(platform::NativePath(path));
            // Replaces a search text set by an earlier option, even when the file holds none,
            // because parseQrmlText() clears it first.
            parseQrmlText(text, s.startupSearchText, s.question);
            s.questionFromRequest = true;
        }
    } else if (arg.starts_with("SEARCH=")) {
        if (fromIni) {
            size_t from = 0;
            // A quote left open in the settings file continues over the command line's arguments.
            // `from` is then dropped, so those arguments are still parsed as options afterwards.
            s.startupSearchText =
                searchText(arg.substr(7), continuation ? *continuation : args, from);
        } else {
            s.startupSearchText = searchText(arg.substr(7), args, next);
        }
    } else if (!fromIni) {
        // Words that are no option are joined by spaces, so an unquoted file name such as My
        // Book.hb4 comes together again from its two arguments.
        s.bareArguments += raw;
        s.bareArguments += ' ';
    }
    return next;
}

void parseReaderCommandLine(ReaderSettings& s, std::string_view iniText,
                            const std::vector<std::string>& args) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= iniText.size() && !iniText.empty()) {
        size_t end = iniText.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = iniText.size();
        // Lines are cut to 255 characters. The empty piece between '\r' and '\n' is dropped as
        // blank, so each kind of line ending works.
        std::string line(iniText.substr(start, std::min<size_t>(end - start, 255)));
        if (!platform::trimmed(line).empty()) lines.push_back(line);
        start = end + 1;
        if (end >= iniText.size()) break;
    }
    // The settings file goes first so that the command line can override it. Each line is one
    // option, so the returned index is not needed.
    for (size_t i = 0; i < lines.size(); ++i) ParseReaderOption(s, lines, i, true, &args);
    s.bareArguments.clear();
    for (size_t i = 0; i < args.size();) i = ParseReaderOption(s, args, i);
    const std::string bare = platform::trimmed(s.bareArguments);
    // A handbook named without a key, as a file manager passes it, takes precedence over "OPEN="
    // and "O=".
    if (!bare.empty() && platform::toAsciiUpper(bare).find(".HB4") != std::string::npos)
        s.bookToOpen = bare.substr(0, 128);
}

// Runs after all options are parsed, since it expands '$' in the final values and tests whether
// the synonyms file exists.
void normaliseSettings(ReaderSettings& s) {
    if (s.memoryFolderGiven && !platform::trimmed(s.bookMemoryFolder).empty())
        s.bookMemoryFolder = withSlash(ExpandDollarPath(s, platform::trimmed(s.bookMemoryFolder)));
    else
        s.bookMemoryFolder = s.readerDataFolder.bytes();
    s.synonymsFileName = ExpandDollarPath(s, s.synonymsFileName);
    s.speedReadFile = ExpandDollarPath(s, s.speedReadFile);
    s.helpFile = ExpandDollarPath(s, s.helpFile);
    // A bare name is looked for in the program folder in any letter case. If none matches, the
    // joined path is kept and the test below turns fuzzy search off.
    if (s.synonymsFileName.find('/') == std::string::npos) {
        const platform::NativePath found = findFileNoCase(s.programFolder, s.synonymsFileName);
        s.synonymsFileName =
            found.empty() ? s.programFolder.bytes() + s.synonymsFileName : found.bytes();
    }
    s.fuzzyPossible = files::fileExists(platform::NativePath(s.synonymsFileName));
}

void parseQrmlText(std::string_view text, std::string& search, std::string& question) {
    const std::string upper = platform::toAsciiUpper(text);
    auto between = [&](std::string_view open, std::string_view close, std::string& out) {
        const size_t a = upper.find(open);
        const size_t b = upper.find(close);
        // Tags are found in the upper-case copy and the text is cut from the original, whose
        // positions are the same. In "<SEARCH>fox</SEARCH>" the tags start at 0 and 11, so 11 - 0
        // - 8 = 3 characters are taken from position 8. With a tag missing or the pair reversed,
        // `out` keeps its value.
        if (a != std::string::npos && b != std::string::npos && b >= a + open.size())
            out = std::string(text.substr(a + open.size(), b - a - open.size()));
    };
    search.clear();
    between("<SEARCH>", "</SEARCH>", search);
    between("<QUESTION>", "</QUESTION>", question);
}

// Prefers the name exactly as written and reads the folder's listing just when that fails. Folders
// of the same name do not count; an empty path means nothing was found.
platform::NativePath findFileNoCase(const platform::NativePath& folder, std::string_view name) {
    // Joined as written: the folder carries its own '/' (an empty folder is the current one).
    auto inFolder = [&](std::string_view file) {
        return platform::NativePath(folder.bytes() + std::string(file));
    };
    if (platform::NativePath exact = inFolder(name); files::fileExists(exact)) return exact;
    for (const auto& entry : platform::fileSystem().listDirectory(folder)) {
        if (!platform::equalsIgnoringAsciiCase(entry.name, name)) continue;
        if (platform::NativePath match = inFolder(entry.name); files::fileExists(match))
            return match;
    }
    return {};
}

std::string resolveBookToOpen(ReaderSettings& s, bool& found) {
    std::string book = platform::trimmed(s.bookToOpen);
    found = false;
    if (book.empty()) return book;
    const size_t slash = book.rfind('/');
    const std::string name = slash == std::string::npos ? book : book.substr(slash + 1);
    // A name without a dot gets the extension: "guide" becomes "guide.HB4", which the search in
    // any letter case can match to "guide.hb4". Dots in the folder part are not considered.
    if (name.find('.') == std::string::npos) book += ".HB4";
    const std::string fileName = book.substr(slash == std::string::npos ? 0 : slash + 1);
    // The help book is taken from the program's "help/" folder, whatever folder was given with it,
    // and opens without the splash screen.
    if (platform::toAsciiUpper(book).find("VQHELP") != std::string::npos) {
        book = s.programFolder.bytes() + "help/" + fileName;
        s.showSplash = false;
    } else if (slash == std::string::npos) {
        // The first folder holding the book wins. If none does, `book` stays a bare name and is
        // tried below against the current folder.
        for (const auto& folder : s.bookFolders) {
            const platform::NativePath match =
                findFileNoCase(platform::NativePath(folder), fileName);
            if (!match.empty()) {
                book = match.bytes();
                break;
            }
        }
    }
    if (!files::fileExists(platform::NativePath(book))) {
        const size_t cut = book.rfind('/');
        if (cut != std::string::npos) {
            // Second chance for a path whose file name differs in letter case; the folder part
            // must match as written.
            const platform::NativePath match =
                findFileNoCase(platform::NativePath(book.substr(0, cut + 1)), book.substr(cut + 1));
            if (!match.empty()) book = match.bytes();
        }
    }
    found = files::fileExists(platform::NativePath(book));
    // Set for a book that exists, so a wrong name leaves the mode unchanged. The path tried is
    // returned either way.
    if (found) s.bookOnlyMode = true;
    return book;
}

} // namespace reader
