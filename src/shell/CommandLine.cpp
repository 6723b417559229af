#include "shell/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace korva {

namespace {

bool StartsWithUpper(std::string_view argument, std::string_view prefix) {
    if (argument.size() < prefix.size()) return false;
    return platform::toUpperCp1252(argument.substr(0, prefix.size())) == prefix;
}

bool EqualsUpper(std::string_view argument, std::string_view word) {
    return argument.size() == word.size() && platform::toUpperCp1252(argument) == word;
}

std::array<std::string, kHiddenSwitchCount> DefaultWords() {
    std::array<std::string, kHiddenSwitchCount> words;
    for (size_t i = 0; i < kHiddenSwitchCount; ++i) words[i] = kDefaultHiddenSwitchWords[i];
    return words;
}

std::array<std::string, kHiddenSwitchCount> gHiddenSwitchWords = DefaultWords();

constexpr std::string_view kProgIdPrefix = "PROGID=";
constexpr std::string_view kProfilePrefix = "PROFILE=";
constexpr std::string_view kReportTitleRootPrefix = "REPORTTITLEROOT=";

// The identifier an argument names, or nullopt when it names none.
std::optional<std::string_view> ProgramIdOf(std::string_view argument) {
    if (StartsWithUpper(argument, kProgIdPrefix)) return argument.substr(kProgIdPrefix.size());
    if (StartsWithUpper(argument, kProfilePrefix)) return argument.substr(kProfilePrefix.size());
    return std::nullopt;
}

} // namespace

bool IsValidProgramId(std::string_view id) {
    if (id.empty() || id.size() > kMaxProgramIdLength) return false;
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string ProgramIdFromArguments(const std::vector<std::string>& arguments,
                                   std::vector<std::string>* rejected) {
    std::string id{kDefaultProgramId};
    for (const std::string& argument : arguments) {
        const auto named = ProgramIdOf(argument);
        if (!named) continue;
        if (IsValidProgramId(*named)) {
            id = *named;
        } else if (rejected) {
            rejected->emplace_back(*named);
        }
    }
    return id;
}

CommandOption SplitCommandOption(std::string_view argument) {
    const size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return {platform::toUpperCp1252(argument), {}};
    return {platform::toUpperCp1252(argument.substr(0, equals)),
            std::string(argument.substr(equals + 1))};
}

bool IsSeparateInstanceSwitch(std::string_view argument) {
    return EqualsUpper(argument, "/X");
}

bool IsLastFileArgument(std::string_view argument) {
    return EqualsUpper(argument, "$LAST");
}

const std::array<std::string, kHiddenSwitchCount>& HiddenSwitchWords() {
    return gHiddenSwitchWords;
}

void ReadHiddenSwitchWords(const platform::IniFile& ini) {
    for (size_t i = 0; i < kHiddenSwitchCount; ++i) {
        const std::string key{kHiddenSwitchKeys[i]};
        if (!ini.hasKey("Settings", key)) continue;
        std::string word = platform::toUpperCp1252(ini.readString("Settings", key, ""));
        if (word.size() > kHiddenSwitchWordLength) word.resize(kHiddenSwitchWordLength);
        gHiddenSwitchWords[i] = std::move(word);
    }
}

void ResetHiddenSwitchWords() {
    gHiddenSwitchWords = DefaultWords();
}

bool IsHiddenSwitch(std::string_view argument, HiddenSwitch which) {
    const std::string& word = gHiddenSwitchWords[static_cast<size_t>(which)];
    if (word.empty() || argument.size() < word.size() + 1 || argument[0] != '/') return false;
    return platform::toUpperCp1252(argument.substr(1, word.size())) == word;
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineOptions options;
    options.programId = ProgramIdFromArguments(arguments, &options.rejectedProgramIds);
    for (const std::string& argument : arguments) {
        if (IsSeparateInstanceSwitch(argument)) options.separateInstance = true;
        if (IsLastFileArgument(argument)) options.openLastFile = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::TestMode)) options.testMode = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::AdminMode)) options.adminMode = true;
        if (IsHiddenSwitch(argument, HiddenSwitch::NoSaveMode)) options.noSaveMode = true;
        if (StartsWithUpper(argument, kReportTitleRootPrefix)) {
            options.reportTitleRoot = argument.substr(kReportTitleRootPrefix.size());
        }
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
