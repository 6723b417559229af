#pragma once
// The knowledge look-up: from the answer form (and, hidden, the two item editors) the user
// starts the handbook reader or the separate database program on the question or item at
// hand. The program gets a small request file ("<QRML>") naming the text and the search
// keywords; only one copy of each program is started.
//
// The request file lies in the user's private temporary folder, is created exclusively with
// access for the user only under a fresh name, and its texts are neutralised so that they
// cannot carry markup or commands. The program is started with an argument list, never a
// command string.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korva {

// The two programs, by the buttons' tags.
enum class SearchProgram : int32_t { Reader = 1, Database = 2 };

struct SearchProgramInfo {
    const char* displayName; // "Veltrum", "NRX Database"
    const char* fileName;    // the program file looked for
    const char* valueName;   // the setting that keeps its path
    const char* windowTitle; // the title of its main window
    const char* runningText; // the message when it runs already
};
const SearchProgramInfo& programInfo(SearchProgram program);

// What the request names: a question (with its keywords) from the answer form, or an item
// (without keywords) from an item editor.
struct LookupRequest {
    bool question = true;
    std::string text;     // the question's text, or the item's title or description
    std::string keywords; // the question's keywords (ignored for an item)
};

// A button's caption whose Alt letter (the letter after "&") another control of its window
// answers already: the mark moves to the first letter or digit of the caption that no control
// in `taken` (upper-case letters) answers, or goes when the caption has none. A caption whose
// letter is free comes back as it is.
std::string captionWithFreeLetter(std::string_view caption, std::string_view taken);

// A text made safe for the request file: line breaks, tabs and other control characters become
// blanks, and "<" and ">" become blanks, so that no text can close or open an element of the
// request.
std::string neutraliseRequestText(std::string_view text);

// The request file's text, lines ending with CR LF: "<QRML>", "<QUESTION>text</QUESTION>" (or
// "<risk>text</risk>" for an item), "<SEARCH>keywords</SEARCH>" only for a question with
// keywords (trimmed), "</QRML>". Texts are neutralised.
std::string qrmlRequestText(const LookupRequest& request);

// Writes the request into `folder` (a private folder, with a trailing '/') as a new file named
// by eight upper-case hexadecimal digits and ".qrml": the number starts at `counter` and counts
// up past names already taken. The file is created exclusively, readable and writable by the
// user only. True with the file's full name in `path`.
bool writeRequestFile(const std::string& folder, uint32_t counter, const std::string& text,
                      std::string& path);

// The desktop side of the look-up, replaceable by tests.
struct LookupHooks {
    // Whether a copy of the program (its file) runs already for this user.
    std::function<bool(const std::string& programPath, const char* windowTitle)> isRunning;
    // Asks the user for the program's file; true with the chosen path.
    std::function<bool(const SearchProgramInfo& info, std::string& path)> locate;
    // Starts the program with an argument list; false with a start error code.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       int32_t& errorCode)>
        start;
    // The private folder for request files (with a trailing '/'); empty when there is none.
    std::function<std::string()> requestFolder;
};
// The program's hooks: running copies found through the process list, the locate question and
// the reader's file dialog installed by the Qt side, programs started through the desktop
// starter (model/References.h), request files in the user's temporary folder.
LookupHooks& lookupHooksInUse();
void resetLookupHooks();

// True when a process of this user runs the program file `programPath`.
bool programFileRunning(const std::string& programPath);

// "<name> cannot be found!\r\rWould you like to find it yourself?\r\r" and the note that the
// program is installed separately.
std::string missingProgramText(const SearchProgramInfo& info);

enum class LookupResult { Started, NotLocated, AlreadyRunning, StartFailed };

// The look-up of a button: locates a missing program (its path is kept in the setting), tells
// the user when it runs already, writes the request (when `request` is given) and starts the
// program with "qrmlfile=<file>" as its one argument (without it when the file could not be
// written).
LookupResult SearchForInfo(SearchProgram program, const LookupRequest* request);

} // namespace korva
