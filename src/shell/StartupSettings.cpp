#include "shell/StartupSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "shell/CommandLine.h"
#include "shell/HandOver.h"
#include "shell/ProgramSettings.h"
#include "shell/SingleInstance.h"

namespace korva {

namespace {

constexpr char kSharpS = static_cast<char>(0xDF); // "ß" in Windows-1252

std::string CurrentFolder() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// Cut or filled with "1" to exactly `length` characters.
void FitPrintFlags(std::string& flags, size_t length) {
    flags.resize(length, '1');
}

// The start-up filter file: FILTER= upper-cased, ".KFF" added when it does not contain it, in
// the program folder when it names no folder; "default.kff" of the program folder when that
// file does not exist.
std::string StartupFilterFile(const std::optional<std::string>& filter) {
    const std::string fallback = platform::programFolder() + "default.kff";
    if (!filter) return fallback;
    std::string name = platform::toUpperCp1252(*filter);
    if (name.find(".KFF") == std::string::npos) name += ".KFF";
    name = platform::toNativePath(platform::cp1252ToUtf8(name));
    if (name.find('/') == std::string::npos) {
        const std::string found = platform::findProgramFile(name);
        name = found.empty() ? platform::programFolder() + name : found;
    }
    return platform::isRegularFile(name) ? name : fallback;
}

} // namespace

std::string VersionLabelText(bool showTestVersion, const std::string& programFileName) {
    std::string label = std::string(kVersionText).substr(3);
    if (showTestVersion) label += " (DV3) ";
    std::replace(label.begin(), label.end(), 'B', kSharpS);
    std::string stem = std::filesystem::path(programFileName).stem().string();
    if (platform::toUpperCp1252(stem).find('X') != std::string::npos) label += "(x) ";
    return label;
}

StartupSettings ReadStartupSettings(const std::vector<std::string>& arguments,
                                    TRegVariables& regVar, TRegVariables& regVar2,
                                    const std::string& programFileName) {
    StartupSettings result;
    const SettingsLog log = [&result](const std::string& line) { result.problems.push_back(line); };

    // Program identifier, program folder and the first initial folder. The arguments are the
    // system's bytes: the texts among them become code-page text here, once; the folder of
    // DIR= stays a name on disk.
    CommandLineOptions options = ParseCommandLine(arguments);
    const auto toText = [](std::optional<std::string>& value) {
        if (value) value = platform::utf8ToCp1252(*value);
    };
    options.programId = platform::utf8ToCp1252(options.programId);
    for (auto& rejected : options.rejectedProgramIds) rejected = platform::utf8ToCp1252(rejected);
    toText(options.reportTitleRoot);
    toText(options.filter);
    toText(options.printUDFs);
    toText(options.printUDSs);
    result.programId = options.programId;
    for (const auto& rejected : options.rejectedProgramIds) {
        log("Program identifier \"" + rejected + "\" is not allowed and was ignored.");
    }
    gProgramFolder = platform::programFolder();
    initialPath = CurrentFolder();

    // The machine-wide initial folder, then the per-user values.
    if (auto machinePath = ReadMachineInitialPath(result.programId)) initialPath = *machinePath;
    const std::string userKey = UserSettingsKey(result.programId);
    for (TRegVariables* store : {&regVar, &regVar2}) {
        store->setRootKey(HKCU);
        store->setStorage(stRegistry);
        store->setKey(userKey);
        store->setLog(log);
    }
    RegisterUserSettings(regVar);
    regVar.Load();

    // Silenced warnings: character n + 1 of the text stands for flag n.
    if (suppressedWarnings.size() < static_cast<size_t>(kSavedWarningCount)) {
        suppressedWarnings.resize(static_cast<size_t>(kSavedWarningCount), '-');
    }
    for (int32_t n = 0; n < kWarningFlagCount && n < kSavedWarningCount; ++n) {
        gWarningFlags[static_cast<size_t>(n)] = suppressedWarnings[static_cast<size_t>(n)] == '*';
    }

    // The installation's INI file.
    const std::string iniPath = IniFilePath(result.programId);
    if (platform::isRegularFile(iniPath)) {
        platform::IniFile ini(iniPath);
        ReadInstallationSettings(ini, log);
    }
    ClearRepeatedSecondLabels();
    SetApplicationTitle(ProgramCaption);
    result.versionLabel = VersionLabelText(showTestVersion, programFileName);

    // The additional filters' stored states, now that their number is known.
    RegisterAdditionalFilterSettings(regVar2);
    regVar2.Load();
    result.recentFiles = MRU;
    result.openDialogFolder = initialPath;

    // Mode switches and the report title root.
    gAdminMode = false;
    result.saveSettings = true;
    if (options.testMode) gTestMode = true;
    if (options.adminMode) gAdminMode = true;
    if (options.noSaveMode) result.saveSettings = false;
    if (options.reportTitleRoot) titleroot = *options.reportTitleRoot;

    // key=value options.
    result.filterFile = StartupFilterFile(options.filter);
    if (options.directory) {
        std::error_code error;
        const std::string folder = platform::toNativePath(*options.directory);
        std::filesystem::current_path(folder, error);
        if (error) {
            log("The folder \"" + platform::utf8ToCp1252(*options.directory) +
                "\" of DIR= cannot be entered.");
        } else {
            result.openDialogFolder = CurrentFolder();
        }
    }
    if (options.printUDFs) PrintUDFs = *options.printUDFs;
    if (options.printUDSs) PrintUDSs = *options.printUDSs;
    FitPrintFlags(PrintUDFs, 6);
    FitPrintFlags(PrintUDSs, 8);
    return result;
}

} // namespace korva
