/*
 * Turns the argument list into one CommandLineOptions. parseCommandLine settles the program
 * identifier first, through programIdFromArguments, and then puts each argument to all the other
 * tests, since a match does not end the testing. The hidden switch words live in one variable
 * shared by the functions here, which starts with the defaults and is changed by
 * readHiddenSwitchWords, so the INI file has to be read before parsing for its words to count.
 */
#include "shell/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace korva {

namespace {

// `word` must already be upper-cased, because only the argument is converted.
bool equalsUpper(std::string_view argument, std::string_view word) {
    return argument.size() == word.size() && platform::toUpperCp1252(argument) == word;
}

std::array<std::string, kHiddenSwitchCount> defaultWords() {
    std::array<std::string, kHiddenSwitchCount> words;
    for (size_t i = 0; i < kHiddenSwitchCount; ++i) words[i] = kDefaultHiddenSwitchWords[i];
    return words;
}

std::array<std::string, kHiddenSwitchCount> gHiddenSwitchWords = defaultWords();

constexpr std::string_view kProgIdPrefix = "PROGID=";
constexpr std::string_view kProfilePrefix = "PROFILE=";
constexpr std::string_view kReportTitleRootPrefix = "REPORTTITLEROOT=";

// The identifier an argument names, or nullopt when it names none.
std::optional<std::string_view> programIdOf(std::string_view argument) {
    if (platform::startsWithIgnoringCaseCp1252(argument, kProgIdPrefix))
        return argument.substr(kProgIdPrefix.size());
    if (platform::startsWithIgnoringCaseCp1252(argument, kProfilePrefix))
        return argument.substr(kProfilePrefix.size());
    return std::nullopt;
}

} // namespace

bool isValidProgramId(std::string_view id) {
    if (id.empty() || id.size() > kMaxProgramIdLength) return false;
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string programIdFromArguments(const std::vector<std::string>& arguments,
                                   std::vector<std::string>* rejected) {
    std::string id{kDefaultProgramId};
    for (const std::string& argument : arguments) {
        const auto named = programIdOf(argument);
        if (!named) continue;
        // An identifier that fails the check leaves the earlier choice standing: PROGID=A followed
        // by PROFILE=B! gives A, and B! goes to `rejected`.
        if (isValidProgramId(*named)) {
            id = *named;
        } else if (rejected) {
            rejected->emplace_back(*named);
        }
    }
    return id;
}

CommandOption SplitCommandOption(std::string_view argument) {
    // Only the first "=" splits: filter=a=b gives the key FILTER and the value a=b.
    const size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return {platform::toUpperCp1252(argument), {}};
    return {platform::toUpperCp1252(argument.substr(0, equals)),
            std::string(argument.substr(equals + 1))};
}

bool isSeparateInstanceSwitch(std::string_view argument) {
    return equalsUpper(argument, "/X");
}

bool isLastFileArgument(std::string_view argument) {
    return equalsUpper(argument, "$LAST");
}

const std::array<std::string, kHiddenSwitchCount>& hiddenSwitchWords() {
    return gHiddenSwitchWords;
}

void readHiddenSwitchWords(const platform::IniFile& ini) {
    for (size_t i = 0; i < kHiddenSwitchCount; ++i) {
        const std::string key{kHiddenSwitchKeys[i]};
        // A key that is present but empty differs from a missing one: it passes this test and
        // stores an empty word, which turns the switch off.
        if (!ini.hasKey("Settings", key)) continue;
        std::string word = platform::toUpperCp1252(ini.readString("Settings", key, ""));
        if (word.size() > kHiddenSwitchWordLength) word.resize(kHiddenSwitchWordLength);
        gHiddenSwitchWords[i] = std::move(word);
    }
}

void resetHiddenSwitchWords() {
    gHiddenSwitchWords = defaultWords();
}

bool IsHiddenSwitch(std::string_view argument, HiddenSwitch which) {
    const std::string& word = gHiddenSwitchWords[static_cast<size_t>(which)];
    // Without the test for an empty word, every argument beginning with "/" would match. The
    // length test comes before argument[0] is read, so an empty argument is refused first, and it
    // guarantees that a whole word's length follows the "/".
    if (word.empty() || argument.size() < word.size() + 1 || argument[0] != '/') return false;
    // Text after the word is not compared, so with the word TESTAIDS both /testaids and /TestAids2
    // match.
    return platform::toUpperCp1252(argument.substr(1, word.size())) == word;
}

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineOptions options;
    options.programId = programIdFromArguments(arguments, &options.rejectedProgramIds);
    for (const std::string& argument : arguments) {
        if (isSeparateInstanceSwitch(argument)) options.separateInstance = true;
        if (isLastFileArgument(argument)) options.openLastFile = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::TestMode)) options.testMode = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::AdminMode)) options.adminMode = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::NoSaveMode)) options.noSaveMode = true;
        if (platform::startsWithIgnoringCaseCp1252(argument, kReportTitleRootPrefix)) {
            options.reportTitleRoot = argument.substr(kReportTitleRootPrefix.size());
        }
        // An option given without "=" still sets its field, to an empty string: a bare DIR gives
        // an empty directory rather than nullopt.
        const CommandOption option = SplitCommandOption(argument);
        if (option.key == "FILTER") {
            options.filter = option.value;
        } else if (option.key == "DIR") {
            options.directory = option.value;
        } else if (option.key == "RDRPTPRINTUDFS") {
            options.printUDFs = option.value;
        } else if (option.key == "RDRPTPRINTUDSS") {
            options.printUDSs = option.value;
        }
    }
    return options;
}

} // namespace korva
