/*
 * Names the places where settings are kept, binds the per-user variables to a registry store, and
 * reads the installation's INI file into the same global variables. The INI readers share three
 * small helpers that leave a variable alone when its key is missing, so whatever was set earlier
 * acts as the default. Order therefore matters: a value set before registration or before a read
 * can become the default, and addlFilterCount must be known before the additional filter strings
 * are sized. The risk level matrix is handled apart from the rest, since it is taken over as a
 * whole or not at all.
 */
#include "shell/ProgramSettings.h"

#include <algorithm>
#include <cstdint>

#include "model/Settings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "shell/CommandLine.h"

namespace korva {

namespace {

constexpr std::string_view kUserIdMarker = "#USERID";

// Copies the text between hits and puts the replacement in place of each hit. The output is not
// searched again, so a replacement that itself contains the word does no harm. The word must not
// be empty: an empty one would match at the same position forever.
std::string replaceEvery(std::string_view text, std::string_view word, std::string_view by) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(word, pos)) != std::string_view::npos;
         pos = hit + word.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(by);
    }
    out.append(text.substr(pos));
    return out;
}

// Gives a colour default in the "$" notation for hexadecimal; the cast to unsigned keeps the bit
// pattern of a negative value.
std::string hexText(int32_t value) {
    return "$" + platform::hexText(static_cast<uint32_t>(value), 8);
}

void ReadString(const platform::IniFile& ini, std::string_view section, std::string_view key,
                std::string& value) {
    // The current value doubles as the default, which is how a missing key leaves the variable as
    // it was.
    value = ini.readString(section, key, value);
}

// A Boolean as the profile functions read it: a number, true when not 0; a value that is not
// a number leaves the setting.
void readBoolean(const platform::IniFile& ini, std::string_view section, std::string_view key,
                 bool& value) {
    if (!ini.hasKey(section, key)) return;
    // Any non-zero number counts as true, so "-1" sets the value and "0" clears it, while a word
    // such as "yes" changes nothing.
    if (auto n = parseIntegerText(ini.readString(section, key, ""))) value = *n != 0;
}

// An integer within [min, max]; a value that is not a number leaves the setting, one outside
// the range is reported and leaves it too.
template <typename T>
void ReadInteger(const platform::IniFile& ini, std::string_view section, std::string_view key,
                 T& value, int64_t min, int64_t max, const SettingsLog& log) {
    if (!ini.hasKey(section, key)) return;
    const std::string text = ini.readString(section, key, "");
    const auto n = parseIntegerText(text);
    if (!n) return;
    // The range is checked before the cast to T, so a number too large for the variable cannot
    // wrap into a valid one: 300 for pptUseMacros, whose limit is 255, is reported and the old
    // value stays.
    if (*n < min || *n > max) {
        // The log may be empty, in which case the value is dropped silently.
        if (log) {
            log("Setting \"" + std::string(key) + "\" of [" + std::string(section) + "]: " + text +
                " is outside " + std::to_string(min) + " to " + std::to_string(max) +
                "; the value " + std::to_string(value) + " is kept.");
        }
        return;
    }
    value = static_cast<T>(*n);
}

constexpr int64_t kIntMin = INT32_MIN;
constexpr int64_t kIntMax = INT32_MAX;

} // namespace

// ---- Locations ---------------------------------------------------------------------------------

std::string userSettingsKey(std::string_view programId) {
    return replaceEvery(programSettingsKey(), kDefaultProgramId, programId);
}

std::string machineSettingsKey(std::string_view programId) {
    return "\\Software\\NORVEX\\" + std::string(programId);
}

std::string IniFileName(std::string_view programId) {
    return (programId == kDefaultProgramId ? std::string("korva4") : std::string(programId)) +
           ".ini";
}

std::string iniFilePath(std::string_view programId) {
    const std::string name = IniFileName(programId);
    std::string found = platform::findProgramFile(name);
    return found.empty() ? platform::programFolder() + name : found;
}

std::optional<std::string> readMachineInitialPath(std::string_view programId) {
    auto path = platform::registry().readString(platform::Hive::LocalMachine,
                                                machineSettingsKey(programId), "initialPath");
    if (!path) return std::nullopt;
    // The marker is cut out of the middle of the path and the text around it is joined, so the
    // separators on both sides of it remain.
    const size_t marker = path->find(kUserIdMarker);
    if (marker != std::string::npos) path->erase(marker, kUserIdMarker.size());
    return platform::toNativePath(*path);
}

// ---- Per-user values -------------------------------------------------------------------------

void registerUserSettings(TRegVariables& store, const ReportOptionDefaults& reportDefaults) {
    // Defaults are passed as text whatever the type: "T" or "F" for a Boolean, and digits or a "$"
    // number for an integer or byte. The value names identify what users have already stored, so
    // renaming one abandons the saved value.
    store.AddBoolean(orgColors, "orgColors", "T");
    store.AddString(customColors, "customColors", "");
    store.AddString(VeltrumPath, "VeltrumPath", "");
    store.AddString(NRXDataPath, "NRXDataPath", "");
    store.AddInteger(autoSaveInterval, "autoSaveInterval", "300");
    // The range covers the three cases that expansionAfterOpen tells apart: 0 keeps the state
    // stored in the file, 1 collapses and 2 expands.
    store.AddInteger(expandSystems, "expandSystems", "2", TRegVariables::Range{0, 2});
    store.AddInteger(expandElements, "expandElements", "2", TRegVariables::Range{0, 2});
    store.AddBoolean(allowImpactEditing, "allowImpactEditing", "T");
    store.AddBoolean(allowAutoDataEntry, "allowAutoDataEntry", "F");
    // insertNewProdRisk passes this factor to ComputeRiskLevel when it rates a new item.
    store.AddByte(activeImpactFactor, "activeImpactFactor", "1", TRegVariables::Range{1, 5});
    store.AddBoolean(displayCategorySummaries, "displayCategorySummaries", "F");
    store.AddBoolean(displayUdsCodes, "displayUdsCodes", "F");
    store.AddInteger(trendDisplayRange, "trendDisplayRange", "0");
    store.AddBoolean(Showtips, "Showtips", "T");
    store.AddInteger(NextTip, "NextTip", "1");
    // An initial folder found elsewhere, such as the one from readMachineInitialPath, has to be in
    // the variable before this call to serve as the default.
    store.AddString(initialPath, "initialPath", initialPath);
    store.AddBoolean(displayEmptyCategories, "displayEmptyCategories", "T");
    store.AddString(mainDisplayFont, "mainDisplayFont", "Arial;Bold;8");
    store.AddInteger(numDisplayColumns, "numDisplayColumns", "3", TRegVariables::Range{1, 3});
    store.AddByte(ColumnContent[0], "ColumnContent0", "128");
    store.AddByte(ColumnContent[1], "ColumnContent1", "64");
    store.AddByte(ColumnContent[2], "ColumnContent2", "32");
    store.AddString(defaultFilterStr, "defaultFilterStr", "");
    store.AddString(defaultLowFilterStr, "defaultLowFilterStr", "");
    store.AddBoolean(autoReopenFiles, "autoReopenFiles", "F");
    store.AddString(lastOpenFiles, "lastOpenFiles", "");
    store.AddBoolean(useAdvancedWeighting, "useAdvancedWeighting", "F");
    store.AddBoolean(passiveSpellChecking, "passiveSpellChecking", "T");
    store.AddVariable(&reportArrowStyle, 's', "reportArrowStyle", "T");
    store.AddInteger(lowColor, "lowColor", hexText(0x0033C033));
    store.AddInteger(medColor, "medColor", hexText(0x0000FFFF));
    // The blank is part of the key under which the colour is saved; without it the lookup would
    // use a different name.
    store.AddInteger(hiColor, "hiColor ", hexText(0x000000FF)); // the stored name ends in a blank
    store.AddInteger(FLoColor, "FLoColor", hexText(0));
    store.AddInteger(FMedColor, "FMedColor", hexText(0));
    store.AddInteger(FHiColor, "FHiColor", hexText(0));
    store.AddInteger(catColor, "catColor", hexText(0x00D0B8A0));
    store.AddInteger(FCatColor, "FCatColor", hexText(0));
    store.AddString(suppressedWarnings, "suppressedWarnings", std::string(kSavedWarningCount, '-'));
    store.AddString(defOverviewOpts, "defOverviewOpts", reportDefaults.overview);
    store.AddString(defDetailedOpts, "defDetailedOpts", reportDefaults.detailed);
    store.AddString(defQuadOpts, "defQuadOpts", reportDefaults.riskMatrix);
    store.AddString(defDRiskOpts, "defDRiskOpts", reportDefaults.riskDetail);
    store.AddString(defSummaryOpts, "defSummaryOpts", reportDefaults.summary);
    // These names count from 1 although the array counts from 0, so MRU[0] is stored as "MRU1";
    // the column and additional filter names start at 0.
    for (size_t i = 0; i < MRU.size(); ++i) {
        store.AddString(MRU[i], "MRU" + std::to_string(i + 1), "");
    }
}

void registerAdditionalFilterSettings(TRegVariables& store) {
    // Run this after readSettingsSection, which may change addlFilterCount. The clamp also covers
    // a count set by other means, and a count of 0 leaves an empty list with nothing registered.
    const int32_t count = std::clamp(addlFilterCount, 0, kMaxAdditionalFilters);
    // Every string must exist before the first is registered, because growing the vector inside
    // the loop could move strings the store is already bound to.
    defAddlFilterStr.assign(static_cast<size_t>(count), std::string());
    for (int32_t k = 0; k < count; ++k) {
        store.AddString(defAddlFilterStr[static_cast<size_t>(k)],
                        "defAddlFilterStr" + std::to_string(k), "");
    }
}

// ---- INI file ----------------------------------------------------------------------------------

void readSettingsSection(const platform::IniFile& ini, const SettingsLog& log) {
    constexpr std::string_view s = "Settings";
    // The check keeps the conversion to a native path away from a value that did not come from the
    // INI file.
    if (ini.hasKey(s, "InitialDir")) {
        initialPath = platform::toNativePath(ini.readString(s, "InitialDir", initialPath));
    }
    ReadInteger(ini, s, "addlFilterCount", addlFilterCount, 0, kMaxAdditionalFilters, log);
    readBoolean(ini, s, "classifiedProcessing", classifiedProcessing);
    readBoolean(ini, s, "sequentialProcessIds", sequentialProcessIds);
    readBoolean(ini, s, "sequentialRiskIds", sequentialRiskIds);
    ReadInteger(ini, s, "firstQuestionNum", firstQuestionNum, kIntMin, kIntMax, log);
    readBoolean(ini, s, "suppressRiskPrefix", suppressRiskPrefix);
    readBoolean(ini, s, "syncProblemIDs", syncProblemIDs);
    readBoolean(ini, s, "inclDeprecatedXMLtags", inclDeprecatedXMLtags);
    ReadInteger(ini, s, "pptUseMacros", pptUseMacros, 0, 255, log);
    // This has to follow the read of pptUseMacros, or the INI value would override the result. One
    // absent file of the three is enough to switch the setting to 0.
    for (const char* file : {"korva4.ppa", "korva4.ppam", "ModifySlides.txt"}) {
        if (platform::findProgramFile(file).empty()) pptUseMacros = 0;
    }
    ReadInteger(ini, s, "printerCloseDelay", printerCloseDelay, 0, kIntMax, log);
    readHiddenSwitchWords(ini);
}

void readVersionInfoSection(const platform::IniFile& ini) {
    readBoolean(ini, "versionInfo", "showTestVersion", showTestVersion);
}

void readReportsSection(const platform::IniFile& ini) {
    ReadString(ini, "Reports", "titleroot", titleroot);
}

void readReportCaptionKeys(const platform::IniFile& ini) {
    ReadString(ini, "RiskMatrixReport", "pageCaption", RiskMatrixPageCaption);
    ReadString(ini, "RiskMatrixReport", "altPageCaption", altPageCaption);
    readBoolean(ini, "RiskMatrixReport", "displayIncludeCatIds", displayIncludeCatIds);

    constexpr std::string_view rd = "RiskDetailReport";
    ReadString(ini, rd, "PrintUDFs", PrintUDFs);
    ReadString(ini, rd, "PrintUDSs", PrintUDSs);
    readBoolean(ini, rd, "PrintRiskLevel", PrintRiskLevel);
    readBoolean(ini, rd, "PrintCompliance", PrintCompliance);
    // With the full 32-bit range and an empty log, a size is rejected only when it does not fit
    // the integer, and then without a report.
    ReadInteger(ini, rd, "TwoLineFontSize", TwoLineFontSize, kIntMin, kIntMax, {});
    readBoolean(ini, rd, "IncludeAllActionDates", IncludeAllActionDates);
    readBoolean(ini, rd, "includeActionDesc", includeActionDesc);
    readBoolean(ini, rd, "WaterfallFirst", WaterfallFirst);
    readBoolean(ini, rd, "SyncBurnDowns", SyncBurnDowns);
    readBoolean(ini, rd, "TraditionalWaterfall", TraditionalWaterfall);
    ReadString(ini, rd, "pageCaption", RiskDetailPageCaption);

    ReadString(ini, "SummaryReport", "pageCaption", SummaryPageCaption);
    ReadString(ini, "OverviewReport", "pageCaption", OverviewPageCaption);
}

void readRiskFilesSection(const platform::IniFile& ini) {
    ReadString(ini, "RiskFiles", "impactHelp", impactHelp);
    // Both keys fill the same variable. With both present the second read wins; with
    // probabilityHelp alone, the second read finds no key and returns the text just stored.
    ReadString(ini, "RiskFiles", "probabilityHelp", likelihoodHelp);
    ReadString(ini, "RiskFiles", "likelihoodHelp", likelihoodHelp);
}

void readLabelsSection(const platform::IniFile& ini) {
    constexpr std::string_view l = "Labels";
    // Without this return the abbreviation step at the end would run for a file that has no such
    // section and replace the built-in abbreviations with the full texts.
    if (!ini.hasSection(l)) return;
    struct Label {
        const char* key;
        std::string* value;
    };
    // Each row ties a key to the variable it fills, so a new label needs just one more row. The
    // report names go straight into their slots of gReportNames.
    const Label labels[] = {
        {"process_risk", &process_risk},
        {"process_risk2", &process_risk2},
        {"product_risk", &product_risk},
        {"product_risk2", &product_risk2},
        {"problem", &problem},
        {"problem2", &problem2},
        {"ProgramCaption", &ProgramCaption},
        {"ProgramName", &ProgramName},
        {"RiskWorksheetName", &gReportNames[rkRiskWorksheet]},
        {"DetailedReportName", &gReportNames[rkDetailed]},
        {"QuadReportName", &gReportNames[rkRiskMatrix]},
        {"RiskDetailName", &gReportNames[rkRiskDetail]},
        {"SummaryReportName", &gReportNames[rkSummary]},
        {"OverviewReportName", &gReportNames[rkOverview]},
        {"Likelihood", &Likelihood},
        {"LofOccurrence", &LofOccurrence},
        {"PerfImpactText", &PerfImpactText},
        {"PerfImpactAbrv", &PerfImpactAbrv},
        {"SafeImpactText", &SafeImpactText},
        {"SafeImpactAbrv", &SafeImpactAbrv},
        {"CostImpactText", &CostImpactText},
        {"CostImpactAbrv", &CostImpactAbrv},
        {"SchdImpactText", &SchdImpactText},
        {"SchdImpactAbrv", &SchdImpactAbrv},
        {"LowRiskText", &LowRiskText},
        {"MedRiskText", &MedRiskText},
        {"HighRiskText", &HighRiskText},
        {"MaxRiskText", &MaxRiskText},
        {"Initiate", &Initiate},
        {"Monitor", &Monitor},
        {"Approve", &Approve},
        {"Perform", &Perform},
        {"MitigationActions", &MitigationActions},
        {"ContinuedNextPage", &ContinuedNextPage},
        {"ServerMgmt", &ServerMgmt},
    };
    for (const Label& label : labels) ReadString(ini, l, label.key, *label.value);

    // A missing abbreviation follows its text as just read, not the compiled-in abbreviation.
    const Label abbreviations[] = {
        {"LowRiskAbrv", &LowRiskAbrv},
        {"MedRiskAbrv", &MedRiskAbrv},
        {"HighRiskAbrv", &HighRiskAbrv},
        {"MaxRiskAbrv", &MaxRiskAbrv},
    };
    // Paired with the abbreviations by position, so both lists must keep the same order. With
    // "MedRiskText=Medium" and no MedRiskAbrv key, the abbreviation becomes "Medium" too.
    const std::string* texts[] = {&LowRiskText, &MedRiskText, &HighRiskText, &MaxRiskText};
    for (size_t i = 0; i < std::size(abbreviations); ++i) {
        *abbreviations[i].value = ini.readString(l, abbreviations[i].key, *texts[i]);
    }
}

// Call this once the labels have their final values. The comparison is exact, so problem2 is
// emptied when both texts are "Issue" but kept when it reads "issue".
void clearRepeatedSecondLabels() {
    if (process_risk2 == process_risk) process_risk2.clear();
    if (product_risk2 == product_risk) product_risk2.clear();
    if (problem2 == problem) problem2.clear();
}

void readInstallationSettings(const platform::IniFile& ini, const SettingsLog& log) {
    readSettingsSection(ini, log);
    readVersionInfoSection(ini);
    readReportsSection(ini);
    readReportCaptionKeys(ini);
    readRiskFilesSection(ini);
    readLabelsSection(ini);
}

// ---- Risk levels ----------------------------------------------------------------------------

bool ReadRiskLevels(const platform::IniFile& ini) {
    // Rows are collected in a local copy, so an error in row 4 cannot leave the live matrix with
    // three new rows and two old ones.
    RiskLevelMatrix matrix{};
    bool incomplete = false;
    bool incorrect = false;
    for (size_t n = 1; n <= 5; ++n) {
        // The default "X" lets a missing row take the same path as an empty one. The loop still
        // examines the remaining rows, so both flags can end up set; the message then says
        // "incomplete."
        std::string row = ini.readString("RiskLevels", "matrix" + std::to_string(n), "X");
        if (row.empty() || row == "X") {
            incomplete = true;
            continue;
        }
        // Turning other characters into blanks makes "1,2;3 4 5" five numbers. It also means that
        // a minus sign vanishes and "1.5" counts as two numbers, 1 and 5.
        for (char& c : row) {
            if (c < '0' || c > '9') c = ' ';
        }
        size_t pieces = 0;
        size_t at = 0;
        // Reading stops after five numbers, so further ones on the same line are ignored rather
        // than reported.
        while (pieces < 5) {
            at = row.find_first_not_of(' ', at);
            if (at == std::string::npos) break;
            // The last number has no blank after it; find then returns npos, which the minimum
            // turns into the end of the row.
            const size_t end = std::min(row.find(' ', at), row.size());
            const std::string_view digits(row.data() + at, end - at);
            // Any number of more than three digits is above 255.
            const int32_t value = digits.size() > 3 ? 256 : std::stoi(std::string(digits));
            if (value > 255) incorrect = true;
            // The limit stops 256 from becoming 0 in the cast; the flag set above already keeps
            // such a matrix from being used.
            matrix[n - 1][pieces++] = static_cast<uint8_t>(std::min(value, 255));
            at = end;
        }
        if (pieces < 5) incorrect = true;
    }
    if (!incomplete && !incorrect) {
        gRiskLevelMatrix = matrix;
        return true;
    }
    // A file with no [RiskLevels] section also arrives here, as each of its rows reads "X".
    platform::ui().messageBox(
        platform::MessageKind::Error,
        std::string("Error!  The [RiskLevels] section of KORVA4.ini is ") +
            (incomplete ? "incomplete." : "incorrect.") +
            "\r\rThis section MUST include 5 lines labeled \"matrix1=\" through\r"
            "\"matrix5=\";  Each line must contain 5 numbers, separated by spaces.\r"
            "KORVA will use the default Risk Level settings instead.",
        "", platform::buttons::OK);
    return false;
}

} // namespace korva
