#pragma once
// Where Korva4 keeps its settings and how each one is stored: the per-user registry key with
// its values, the machine-wide initial folder, and the installation's INI file with its
// sections and labels. The settings themselves are the variables of model/Settings.h; the
// main window reads them at start in its own order and saves the per-user ones at exit.
#include "controls/RegVars.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
}

namespace korva {

// ---- Locations named by the program identifier ----

// The per-user key: "\Software\NORVEX\KORVA\Version 4" with every "KORVA" replaced by the
// identifier.
std::string userSettingsKey(std::string_view programId);
// The machine-wide key "\Software\NORVEX\" + identifier, which may hold initialPath.
std::string machineSettingsKey(std::string_view programId);
// The INI file's name: identifier + ".ini", "korva4.ini" for the identifier "KORVA".
std::string IniFileName(std::string_view programId);
// The INI file in the program folder (found whatever the case of its name; the path it would
// have when it does not exist).
std::string iniFilePath(std::string_view programId);

// The machine-wide initialPath, with the first "#USERID" marker removed (no user identifier
// fills it); nothing when the key or the value is missing or not a text.
std::optional<std::string> readMachineInitialPath(std::string_view programId);

// ---- Per-user values (registry) ----

// Defaults of the stored report options: the serialised compiled-in options of each report.
struct ReportOptionDefaults {
    std::string overview;
    std::string detailed;
    std::string riskMatrix;
    std::string riskDetail;
    std::string summary;
};

// Registers every per-user value except the additional-filter strings in the first settings
// store, each bound to its variable of model/Settings.h, with its value name, type and
// default. The default of initialPath is its value at the time of the call. Values with a
// fixed range (activeImpactFactor 1..5, numDisplayColumns 1..3, expandSystems and
// expandElements 0..2) fall back to their defaults when a stored value lies outside it.
void registerUserSettings(TRegVariables& store, const ReportOptionDefaults& reportDefaults = {});

// The most additional filters the INI file may ask for.
inline constexpr int32_t kMaxAdditionalFilters = 255;

// Sizes defAddlFilterStr to addlFilterCount and registers defAddlFilterStr0.. in the second
// store. The strings must not be resized while the store holds them.
void registerAdditionalFilterSettings(TRegVariables& store);

// ---- The installation's INI file ----
// Each reader takes the current value of a setting as the default of its key, so a missing
// section or key leaves it as it is. Values that are not allowed are reported through `log`
// and leave the setting unchanged.

// [Settings]: InitialDir, addlFilterCount, classifiedProcessing, sequentialProcessIds,
// sequentialRiskIds, firstQuestionNum, suppressRiskPrefix, syncProblemIDs,
// inclDeprecatedXMLtags, pptUseMacros, printerCloseDelay, and the hidden switch words.
// pptUseMacros is set back to 0 when "korva4.ppa", "korva4.ppam" or "ModifySlides.txt" is
// missing from the program folder.
void readSettingsSection(const platform::IniFile& ini, const SettingsLog& log = {});
// [versionInfo] showTestVersion.
void readVersionInfoSection(const platform::IniFile& ini);
// [Reports] titleroot.
void readReportsSection(const platform::IniFile& ini);
// The caption keys and options of [RiskMatrixReport], [RiskDetailReport], [SummaryReport] and
// [OverviewReport].
void readReportCaptionKeys(const platform::IniFile& ini);
// [RiskFiles]: impactHelp, then probabilityHelp and likelihoodHelp into likelihoodHelp (the
// latter read last).
void readRiskFilesSection(const platform::IniFile& ini);
// [Labels]: the texts of the user interface. When the section exists, a missing
// LowRiskAbrv, MedRiskAbrv, HighRiskAbrv or MaxRiskAbrv takes the matching ...RiskText value.
void readLabelsSection(const platform::IniFile& ini);
// Clears process_risk2, product_risk2 and problem2 where they equal process_risk,
// product_risk and problem.
void clearRepeatedSecondLabels();

// [RiskLevels]: matrix1 .. matrix5, five numbers 0 .. 255 each (any character that is not a
// digit separates them). Only a complete and correct section replaces gRiskLevelMatrix;
// otherwise the matrix stays and the error box says whether the section is "incomplete." (a
// row missing, empty or "X") or "incorrect." (fewer than five numbers, or one above 255).
// False when the section was not used.
bool ReadRiskLevels(const platform::IniFile& ini);

// The readers above, from [Settings] to [Labels], in the main window's order, for an INI file
// that exists. The report option sections and [RiskLevels] have their own readers in the main
// window; ClearRepeatedSecondLabels is not included, as it runs also without an INI file.
void readInstallationSettings(const platform::IniFile& ini, const SettingsLog& log = {});

} // namespace korva
