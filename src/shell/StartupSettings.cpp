#include "shell/StartupSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "controls/OptWarning.h"
#include "filtering/FilterText.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"
#include "shell/CommandLine.h"
#include "shell/HandOver.h"
#include "shell/ProgramSettings.h"
#include "shell/SingleInstance.h"

namespace korva {

namespace {

constexpr char kSharpS = static_cast<char>(0xDF); // "ß" in Windows-1252

std::string CurrentFolder() {
    return platform::fileSystem().currentFolder().bytes();
}

// Cut or filled with "1" to exactly `length` characters.
void fitPrintFlags(std::string& flags, size_t length) {
    flags.resize(length, '1');
}

// The file of `folder` named `name` whatever its letter case (the spelling as given first);
// empty when there is none.
std::string findFileNoCase(const std::string& folder, std::string_view name) {
    const std::string wanted = platform::toLowerCp1252(name);
    std::string best;
    for (const platform::DirEntry& entry :
         platform::fileSystem().listDirectory(platform::NativePath(folder))) {
        if (entry.name == name) return folder + entry.name;
        if (platform::toLowerCp1252(entry.name) == wanted && (best.empty() || entry.name < best))
            best = entry.name;
    }
    return best.empty() ? std::string() : folder + best;
}

// The start-up filter file: FILTER= with ".KFF" added when its upper-cased text does not
// contain it; a bare name is looked up in the program folder. Only the file name's letter
// case is folded: a folder is taken as written, since folder names differ by case here.
// "default.kff" of the program folder when that file does not exist.
std::string StartupFilterFile(const std::optional<std::string>& filter) {
    const std::string fallback = platform::programFolder() + "default.kff";
    if (!filter) return fallback;
    std::string name = *filter;
    if (platform::toUpperCp1252(name).find(".KFF") == std::string::npos) name += ".KFF";
    const size_t slash = name.find_last_of("/\\");
    std::string found;
    if (slash == std::string::npos) {
        name = platform::cp1252ToUtf8(platform::toUpperCp1252(name));
        found = platform::findProgramFile(name);
        if (found.empty()) found = platform::programFolder() + name;
    } else {
        found = findFileNoCase(
            platform::toNativePath(platform::cp1252ToUtf8(name.substr(0, slash + 1))),
            platform::cp1252ToUtf8(name.substr(slash + 1)));
    }
    return !found.empty() && platform::isRegularFile(found) ? found : fallback;
}

constexpr size_t kMaxProgramTextSize = 4 << 20;
constexpr int32_t kNoPrinterWarning = 5;

// A text file of the program folder (found whatever the case of its name); nothing when it is
// missing or unreadable.
std::optional<std::string> programText(std::string_view name) {
    const std::string path = platform::findProgramFile(name);
    if (path.empty()) return std::nullopt;
    std::string text;
    if (!platform::fileSystem().readFile(platform::NativePath(path), kMaxProgramTextSize, text)) {
        return std::nullopt;
    }
    return text;
}

constexpr const char* kSmallScreen =
    "The minimum screen size necessary for using KORVA 4\ris 800 x 600 pixels.  Your screen is "
    "smaller than\rthis, so the usability of the program can not be\rguaranteed.  Do you want "
    "to continue anyway?";
constexpr const char* kNoPrinter = "WARNING!\r\rThere are no installed printers.\rAll report "
                                   "functions will be disabled.";

// The state string of an additional filter that has none stored.
std::string defaultAdditionalFilterState() {
    static constexpr const char* tokens[] = {
        "KFSv3", "[0]",  "POR",  "[1]",  "HIDE", "[2]",  "SHO2", "NPRF", "[3]",  "SHO3", "[4]",
        "TINI",  "TMON", "TAPP", "TBDT", "TUPD", "TNTE", "QCMP", "QWGT", "QREF", "QPRF", "QUPD",
        "QNTE",  "ACTC", "ADSC", "RPRF", "RSAF", "RCST", "RSCD", "RLIK", "RDSC"};
    std::string state;
    for (const char* token : tokens) state += std::string(token) + '`';
    return state;
}

// The report options: every kind's stored string replaces what the INI file gave it.
void parseStoredReportOptions() {
    const std::pair<ReportKind, const std::string*> stored[] = {{rkOverview, &defOverviewOpts},
                                                                {rkDetailed, &defDetailedOpts},
                                                                {rkRiskMatrix, &defQuadOpts},
                                                                {rkRiskDetail, &defDRiskOpts},
                                                                {rkSummary, &defSummaryOpts}};
    for (const auto& [kind, text] : stored) {
        if (!text->empty()) ParseReportOpts(*text, reportOptions(kind));
    }
}

// No printer: the warning unless it is silenced; false when the user chose Abort.
bool confirmNoPrinter() {
    if (gWarningFlags[kNoPrinterWarning]) return true;
    const int answer = platform::ui().messageBox(platform::MessageKind::Warning, kNoPrinter, "",
                                                 platform::buttons::OK | platform::buttons::Abort |
                                                     platform::buttons::Ignore);
    if (answer == platform::idAbort) return false;
    if (answer == platform::idIgnore &&
        platform::ui().messageBox(platform::MessageKind::Confirmation,
                                  "Always ignore this warning in the future?", "",
                                  platform::buttons::YesNo) == platform::idYes) {
        gWarningFlags[kNoPrinterWarning] = true;
        storeWarningFlags();
    }
    return true;
}

} // namespace

std::vector<std::string> fieldNameLines(const std::string& text) {
    std::vector<std::string> lines = platform::splitLines(text, {.skipEmpty = true});
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return platform::toUpperCp1252(a) < platform::toUpperCp1252(b);
    });
    return lines;
}

std::string outsideProgramPath(const std::string& path, const std::string& fallback) {
    if (!path.empty()) return platform::isRegularFile(platform::toNativePath(path)) ? path : "";
    return platform::isRegularFile(fallback) ? fallback : "";
}

std::string versionLabelText(bool showTestVersion, const std::string& programFileName) {
    std::string label = std::string(kVersionText).substr(3);
    if (showTestVersion) label += " (DV3) ";
    std::replace(label.begin(), label.end(), 'B', kSharpS);
    std::string stem = std::filesystem::path(programFileName).stem().string();
    if (platform::toUpperCp1252(stem).find('X') != std::string::npos) label += "(x) ";
    return label;
}

namespace {

// The command line, its texts turned from the system's bytes into code-page text once; the
// folder of DIR= stays a name on disk.
CommandLineOptions commandLineAsText(const std::vector<std::string>& arguments) {
    CommandLineOptions options = parseCommandLine(arguments);
    const auto toText = [](std::optional<std::string>& value) {
        if (value) value = platform::utf8ToCp1252(*value);
    };
    options.programId = platform::utf8ToCp1252(options.programId);
    for (auto& rejected : options.rejectedProgramIds) rejected = platform::utf8ToCp1252(rejected);
    toText(options.reportTitleRoot);
    toText(options.filter);
    toText(options.printUDFs);
    toText(options.printUDSs);
    return options;
}

// A screen below 800 x 600 needs the user's consent.
bool screenAccepted(const StartupChecks& checks) {
    if (!checks.screenSize) return true;
    int32_t width = 0;
    int32_t height = 0;
    checks.screenSize(width, height);
    return (width >= 800 && height >= 600) ||
           platform::ui().messageBox(platform::MessageKind::Warning, kSmallScreen, "",
                                     platform::buttons::YesNo) == platform::idYes;
}

// Data archives delivered since the last start, then the texts of the program folder.
void readProgramFolderTexts(const StartupChecks& checks, StartupSettings& result) {
    if (checks.unpackDataArchives) checks.unpackDataArchives();
    result.helpGraphicsAvailable = !platform::findProgramFile("HELPGRFS.LST").empty();
    if (auto text = programText("milestones.txt")) gMilestoneText = std::move(*text);
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        reportOptions(static_cast<ReportKind>(kind)) =
            defaultReportOpts(static_cast<ReportKind>(kind));
    }
    if (auto text = programText("FIELDS.TXT")) gFieldNames = fieldNameLines(*text);
}

// The machine-wide initial folder, then the per-user values and the silenced warnings.
void readUserSettings(const std::string& programId, TRegVariables& regVar, TRegVariables& regVar2,
                      const SettingsLog& log) {
    if (auto machinePath = readMachineInitialPath(programId)) initialPath = *machinePath;
    const std::string userKey = userSettingsKey(programId);
    for (TRegVariables* store : {&regVar, &regVar2}) {
        store->setRootKey(HKCU);
        store->setStorage(stRegistry);
        store->setKey(userKey);
        store->setLog(log);
    }
    registerUserSettings(regVar);
    regVar.Load();

    // Character n + 1 of the text stands for flag n.
    if (suppressedWarnings.size() < static_cast<size_t>(kSavedWarningCount)) {
        suppressedWarnings.resize(static_cast<size_t>(kSavedWarningCount), '-');
    }
    for (int32_t n = 0; n < kWarningFlagCount && n < kSavedWarningCount; ++n) {
        gWarningFlags[static_cast<size_t>(n)] = suppressedWarnings[static_cast<size_t>(n)] == '*';
    }
}

// The installation's INI file: its settings, report sections and risk levels.
void readInstallationFile(const std::string& programId, const SettingsLog& log) {
    const std::string iniPath = iniFilePath(programId);
    if (!platform::isRegularFile(iniPath)) return;
    platform::IniFile ini(iniPath);
    readInstallationSettings(ini, log);
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        const std::string_view section = reportSectionName(static_cast<ReportKind>(kind));
        if (ini.hasSection(section)) {
            ReadReportSection(ini, section, reportOptions(static_cast<ReportKind>(kind)));
        }
    }
    if (ini.hasSection("RiskLevels")) ReadRiskLevels(ini);
}

// The additional filters' stored states, once their number is known.
void readAdditionalFilters(TRegVariables& regVar2) {
    registerAdditionalFilterSettings(regVar2);
    regVar2.Load();
    gAdditionalFilters.assign(defAddlFilterStr.size(), TFilter{});
    gAdditionalFilterStates.assign(defAddlFilterStr.size(), std::string());
    for (size_t k = 0; k < defAddlFilterStr.size(); ++k) {
        std::string& state = gAdditionalFilterStates[k];
        state = defAddlFilterStr[k].empty() ? defaultAdditionalFilterState() : defAddlFilterStr[k];
        InitFilter(gAdditionalFilters[k]);
        ParseFilterText(state, gAdditionalFilters[k]);
    }
}

// Mode switches, the report title root and the basic colours of a screen of 256 colours or
// fewer.
void applyModes(const CommandLineOptions& options, const StartupChecks& checks,
                StartupSettings& result) {
    gAdminMode = false;
    result.saveSettings = true;
    if (options.testMode) gTestMode = true;
    if (options.adminMode) gAdminMode = true;
    if (options.noSaveMode) result.saveSettings = false;
    if (options.reportTitleRoot) titleroot = *options.reportTitleRoot;

    if (checks.reducedPalette && checks.reducedPalette()) {
        result.reducedPalette = true;
        lowColor = 0x0000FF00;
        catColor = 0x00808000;
    }
}

// Outside programs: a path that names nothing is dropped; an empty one finds the program
// beside the program's own folder. The reader is found as the help finds it.
void findOutsidePrograms() {
    const std::string parent = std::filesystem::path(gProgramFolder).parent_path().parent_path();
    VeltrumPath = outsideProgramPath(VeltrumPath, findReaderProgram());
    NRXDataPath = outsideProgramPath(NRXDataPath, parent + "/NRXData/nrxdata");
}

// The key=value options of the command line.
void applyKeyOptions(const CommandLineOptions& options, StartupSettings& result,
                     const SettingsLog& log) {
    result.filterFile = StartupFilterFile(options.filter);
    if (options.directory) {
        const platform::NativePath folder(platform::toNativePath(*options.directory));
        if (!platform::fileSystem().setCurrentFolder(folder)) {
            log("The folder \"" + platform::utf8ToCp1252(*options.directory) +
                "\" of DIR= cannot be entered.");
        } else {
            result.openDialogFolder = CurrentFolder();
        }
    }
    if (options.printUDFs) PrintUDFs = *options.printUDFs;
    if (options.printUDSs) PrintUDSs = *options.printUDSs;
    fitPrintFlags(PrintUDFs, 6);
    fitPrintFlags(PrintUDSs, 8);
}

} // namespace

StartupSettings readStartupSettings(const std::vector<std::string>& arguments,
                                    TRegVariables& regVar, TRegVariables& regVar2,
                                    const std::string& programFileName,
                                    const StartupChecks& checks) {
    StartupSettings result;
    const SettingsLog log = [&result](const std::string& line) { result.problems.push_back(line); };

    // Program identifier, program folder and the first initial folder.
    const CommandLineOptions options = commandLineAsText(arguments);
    result.programId = options.programId;
    for (const auto& rejected : options.rejectedProgramIds) {
        log("Program identifier \"" + rejected + "\" is not allowed and was ignored.");
    }
    gProgramFolder = platform::programFolder();
    initialPath = CurrentFolder();

    if (!screenAccepted(checks)) {
        result.refused = true;
        return result;
    }
    readProgramFolderTexts(checks, result);
    readUserSettings(result.programId, regVar, regVar2, log);
    readInstallationFile(result.programId, log);
    clearRepeatedSecondLabels();
    setApplicationTitle(ProgramCaption);
    result.versionLabel = versionLabelText(showTestVersion, programFileName);
    parseStoredReportOptions();
    readAdditionalFilters(regVar2);
    result.recentFiles = MRU;
    result.openDialogFolder = initialPath;
    applyModes(options, checks, result);
    findOutsidePrograms();
    applyKeyOptions(options, result, log);

    // The printer; Detailed Reports need their layout files.
    if (checks.hasPrinter && !checks.hasPrinter()) {
        if (!confirmNoPrinter()) {
            result.abort = true;
            return result;
        }
        result.printingAvailable = false;
    }
    LoadLayoutLists();
    result.detailedReportAvailable = !DetailedLayoutList().empty();
    return result;
}

void applyStartFilters(const std::string& filterFile) {
    if (!defaultFilterStr.empty()) {
        InitFilter(gPrimaryFilter);
        ParseFilterText(defaultFilterStr, gPrimaryFilter);
        gFilterState = defaultFilterStr;
    }
    if (!defaultLowFilterStr.empty()) {
        InitFilter(gHighlightFilter);
        ParseFilterText(defaultLowFilterStr, gHighlightFilter);
        gHighlightFilterState = defaultLowFilterStr;
    }
    if (platform::isRegularFile(filterFile)) LoadFilterFile(filterFile, gPrimaryFilter);
}

} // namespace korva
