#pragma once
// The reader's start-up settings: their defaults, then the lines of "Veltrum.ini", then the
// command line (so that the command line wins), and the request and question files through
// which Korva4 hands over a look-up. Every argument and INI line is trimmed and upper-cased
// before it is compared with the option keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace reader {

struct ReaderSettings {
    platform::NativePath programFolder;    // ends in '/'
    platform::NativePath readerDataFolder; // per-user data (memory files), ends in '/'
    platform::NativePath
        readerCacheFolder; // per-user cache (extracted images, requests), ends in '/'
    std::vector<std::string> bookFolders; // sorted, case ignored, no duplicates; end in '/'
    std::string bookMemoryFolder;         // empty until normalised: the data folder
    std::string synonymsFileName = "synonyms.dat";
    std::string speedReadFile = "speedrd.dat";
    std::string helpFile = "veltrum.hlp";
    platform::NativePath bookImageFolder; // ends in '/'
    std::string bookToOpen;               // at most 128 characters
    std::string moduleToOpen;
    std::string startupSearchText;
    std::string question;             // from a request or question file
    bool questionFromRequest = false; // the question panel is shown
    bool questionWindow = false;      // the floating question window is shown
    bool showSplash = true;
    bool saveMemory = true; // "NOMEM" clears it
    bool memoryReadOnly = false;
    bool saveColumns = true; // "NOSAVE" clears it
    bool testMode = false;
    bool autoUpdate = true;
    bool fuzzyOffAtStart = true;
    bool fuzzyPossible = false; // the synonyms file exists
    bool bookOnlyMode = false;
    std::vector<std::string> updateFolderMacros;
    std::string bareArguments;
    bool memoryFolderGiven = false;
};

// The per-user folders of the reader: data under $XDG_DATA_HOME/veltrum/, cache (with the
// image folder "VQTemp/") under $XDG_CACHE_HOME/veltrum/. Both are created when missing.
void InitUserDataFolder(ReaderSettings& settings);

// The defaults that depend on the program folder.
void SetDefaultPaths(ReaderSettings& settings);

// Adds a book folder (with '/' appended, '$' expanded); keeps the list sorted without regard
// to case and without duplicates.
void addBookFolder(ReaderSettings& settings, std::string folder);

// Parses the arguments from index `at` on: one option per argument, a "SEARCH=" text may
// consume the following arguments. `fromIni` discards bare lines. Returns the index of the
// next argument not consumed.
size_t ParseReaderOption(ReaderSettings& settings, const std::vector<std::string>& args, size_t at,
                         bool fromIni = false,
                         const std::vector<std::string>* continuation = nullptr);

// Every line of the INI text, then every argument; then the bare-argument rule.
void parseReaderCommandLine(ReaderSettings& settings, std::string_view iniText,
                            const std::vector<std::string>& args);

// Expands the first '$' of a path into the program folder (without its final '/').
std::string ExpandDollarPath(const ReaderSettings& settings, std::string_view path);

// Normalises the memory folder and the file names after parsing; sets fuzzyPossible.
void normaliseSettings(ReaderSettings& settings);

// The request file's search text and question (tags found without regard to case).
void parseQrmlText(std::string_view text, std::string& search, std::string& question);

// Resolves a book to open: ".HB4" appended without an extension; the reader's own help book
// in the program folder's "help/"; a bare name looked up in the book folders (also without
// regard to case). Returns the resolved name; `found` tells whether the file exists.
std::string resolveBookToOpen(ReaderSettings& settings, bool& found);

// The file in `folder` (ending in '/', or empty for the current folder) whose name equals
// `name` ignoring case (an exact match first); empty when none.
platform::NativePath findFileNoCase(const platform::NativePath& folder, std::string_view name);

// A path read from a file or typed: '\' becomes '/'.
std::string slashPath(std::string_view path);

} // namespace reader
