#pragma once
// Korva4's command line: the program identifier that names the settings, the key=value
// options, the single-instance and recent-file arguments and the hidden mode switches.
// Arguments are Windows-1252 byte strings without the program's own name. Every argument is
// looked at; one that is not recognised is ignored (file names are the main window's).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class IniFile;
}

namespace korva {

// The identifier used when no argument names one.
inline constexpr std::string_view kDefaultProgramId = "KORVA";
// An identifier forms file names and registry key names, so it is kept to letters, digits,
// "_" and "-", at most this many characters.
inline constexpr size_t kMaxProgramIdLength = 32;

bool isValidProgramId(std::string_view id);

// The identifier named by the last argument that begins (compared upper-cased) with
// "PROGID=" or "PROFILE=", the text after the prefix as typed; kDefaultProgramId when there is
// none. An argument whose identifier is not valid is ignored and, when `rejected` is given,
// added to it.
std::string programIdFromArguments(const std::vector<std::string>& arguments,
                                   std::vector<std::string>* rejected = nullptr);

// A key=value option: the key is the text before the first "=" (the whole argument when there
// is none), upper-cased; the value is the text after the "=", as typed.
struct CommandOption {
    std::string key;
    std::string value;
};
CommandOption SplitCommandOption(std::string_view argument);

// "/X" in any case: the separate single-instance family.
bool isSeparateInstanceSwitch(std::string_view argument);
// "$LAST" in any case: the newest file of the recent-files list.
bool isLastFileArgument(std::string_view argument);

// The hidden switches: "/" followed by a switch word selects a mode.
enum class HiddenSwitch : int32_t { TestMode = 0, AdminMode = 1, NoSaveMode = 2 };
inline constexpr size_t kHiddenSwitchCount = 3;
// A switch word has this many characters; characters of an argument after them are not
// compared.
inline constexpr size_t kHiddenSwitchWordLength = 8;

// The switch words are installation settings: keys of section [Settings] in the program
// folder's INI file, these being the names and the defaults (in the same order as
// HiddenSwitch).
inline constexpr std::array<std::string_view, kHiddenSwitchCount> kHiddenSwitchKeys = {
    "testModeSwitch", "adminModeSwitch", "noSaveSwitch"};
inline constexpr std::array<std::string_view, kHiddenSwitchCount> kDefaultHiddenSwitchWords = {
    "TESTAIDS", "ADMINALL", "NOSAVING"};

// The words in force, upper-cased. An empty word turns its switch off.
const std::array<std::string, kHiddenSwitchCount>& hiddenSwitchWords();
// Reads the words from section [Settings] of the INI file; a missing key keeps the current
// word. A word is upper-cased and cut to kHiddenSwitchWordLength characters.
void readHiddenSwitchWords(const platform::IniFile& ini);
// Back to the default words.
void resetHiddenSwitchWords();

// True when the argument, upper-cased, is "/" followed by the switch's word.
bool IsHiddenSwitch(std::string_view argument, HiddenSwitch which);

// Everything the command line sets, in one pass over the arguments.
struct CommandLineOptions {
    std::string programId{kDefaultProgramId};
    bool separateInstance = false; // "/X"
    bool openLastFile = false;     // "$LAST"
    bool testMode = false;
    bool adminMode = false;
    bool noSaveMode = false;
    std::optional<std::string> reportTitleRoot;  // "REPORTTITLEROOT=" text
    std::optional<std::string> filter;           // FILTER=name, as typed
    std::optional<std::string> directory;        // DIR=folder
    std::optional<std::string> printUDFs;        // RDRPTPRINTUDFS=text
    std::optional<std::string> printUDSs;        // RDRPTPRINTUDSS=text
    std::vector<std::string> rejectedProgramIds; // identifiers ignored as not valid
};
// Later arguments win over earlier ones for the same option.
CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments);

} // namespace korva
