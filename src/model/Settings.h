#pragma once
// The program's settings: program-wide variables with their compiled-in defaults. The model,
// the reports and the forms read them directly; the shell loads them at start from the
// registry and the installation's INI file and saves the per-user ones at exit. Each
// variable carries the name of the value or key that stores it.
//
// Colours are Windows colour values ($00BBGGRR) held in an int32_t. Texts are Windows-1252
// byte strings.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// The per-user registry key under which Korva4 keeps its settings, its report options and its
// windows' places: "\Software\NORVEX\KORVA\Version 4". (Started under another program
// identifier, the shell reads and saves its own settings under the key of that identifier,
// userSettingsKey in shell/ProgramSettings.h.)
inline std::string programSettingsKey() {
    return "\\Software\\NORVEX\\KORVA\\Version 4";
}

// ---- Per-user preferences (registry, first settings store) ----

extern bool orgColors;           // standard level colour scheme (false: the alternative one)
extern std::string customColors; // custom colours of the colour dialog
extern std::string VeltrumPath;  // program file of the handbook reader
extern std::string NRXDataPath;  // program file of the separate database program
extern int32_t autoSaveInterval; // seconds between automatic saves
extern int32_t expandSystems;   // elements of a system file after opening: 2 expanded, 1 collapsed,
                                // 0 as saved
extern int32_t expandElements;  // the same for elements opened singly
extern bool allowImpactEditing; // option of the baselining dialog
extern bool allowAutoDataEntry; // option of the automated data entry
extern uint8_t activeImpactFactor;    // impact type for levels: 1 Performance, 2 Safety, 3 Cost,
                                      // 4 Schedule, 5 Highest
extern bool displayCategorySummaries; // category rows show their level counts
extern bool displayUdsCodes;          // user-defined selection codes are shown
extern int32_t trendDisplayRange;     // trend range of the display options, 0 none
extern bool Showtips;                 // show the tips window at start
extern int32_t NextTip;               // number of the next tip
extern std::string initialPath;       // initial folder of the file dialogs
extern bool displayEmptyCategories;   // categories without shown items are shown
extern std::string mainDisplayFont;   // font of the main grid as "name;style;size"
extern int32_t numDisplayColumns;     // columns of the main grid, 1 to 3
// Groups shown in grid column 0, 1, 2 (values ColumnContent0..2): bit set numbered from the
// most significant bit, 128 process risks, 64 product risks, 32 problems.
extern std::array<uint8_t, 3> ColumnContent;
extern std::string defaultFilterStr;    // filter-state string of the primary filter at start
extern std::string defaultLowFilterStr; // filter-state string of the highlight filter at start
extern bool autoReopenFiles;            // reopen the previous run's elements
extern std::string lastOpenFiles;       // files open at the last exit, each followed by "|"
extern bool useAdvancedWeighting;       // weighted roll-up counts shown as percentages
extern bool passiveSpellChecking;       // live spell checking in text fields
extern std::string reportArrowStyle;    // arrow style of report labels ("T": triangles)
extern int32_t lowColor;                // backgrounds of low, medium and high levels
extern int32_t medColor;
extern int32_t hiColor;  // stored under the value name "hiColor " (trailing blank)
extern int32_t FLoColor; // text colours on those backgrounds
extern int32_t FMedColor;
extern int32_t FHiColor;
extern int32_t catColor;  // background of category rows
extern int32_t FCatColor; // text colour of category rows
// One character per optional warning: "*" silenced, anything else shown.
extern std::string suppressedWarnings;
// Serialised options of the Overview, Detailed, Risk Matrix, Risk Detail and Summary reports;
// empty when none is stored.
extern std::string defOverviewOpts;
extern std::string defDetailedOpts;
extern std::string defQuadOpts;
extern std::string defDRiskOpts;
extern std::string defSummaryOpts;
// The five most recently used files (values MRU1..MRU5); MRU[4] is the newest.
extern std::array<std::string, 5> MRU;

// ---- Per-user preferences (registry, second settings store) ----

// Filter-state strings of the additional filters (values defAddlFilterStr0..), sized to
// addlFilterCount when they are registered.
extern std::vector<std::string> defAddlFilterStr;

// ---- Installation settings: INI file, section [Settings] ----

extern int32_t addlFilterCount;    // number of additional filters
extern bool classifiedProcessing;  // classified elements may be opened and processed
extern bool sequentialProcessIds;  // running-number identifiers for process risks
extern bool sequentialRiskIds;     // the same for product risks and problems
extern int32_t firstQuestionNum;   // number shown for a template's first question
extern bool suppressRiskPrefix;    // identifiers without the group letter prefix
extern bool syncProblemIDs;        // problems and product risks share one numbering
extern bool inclDeprecatedXMLtags; // the XML writer also writes the older tags
extern uint8_t pptUseMacros;       // the presentation export uses its macro add-in
extern int32_t printerCloseDelay;  // delay used by report printing, milliseconds

// ---- Installation settings: further INI sections ----

extern bool showTestVersion;              // [versionInfo]
extern std::string titleroot;             // [Reports]: root name of the report templates
extern std::string RiskMatrixPageCaption; // [RiskMatrixReport] pageCaption
extern std::string altPageCaption;        // [RiskMatrixReport] with categories included
extern bool displayIncludeCatIds;         // [RiskMatrixReport]
extern std::string PrintUDFs;             // [RiskDetailReport]: one "1" per printed field
extern std::string PrintUDSs;             // [RiskDetailReport]: one "1" per printed selection
extern bool PrintRiskLevel;
extern bool PrintCompliance;
extern int32_t TwoLineFontSize;
extern bool IncludeAllActionDates;
extern bool includeActionDesc;
extern bool WaterfallFirst;
extern bool SyncBurnDowns;
extern bool TraditionalWaterfall;
extern std::string RiskDetailPageCaption; // [RiskDetailReport] pageCaption
extern std::string SummaryPageCaption;    // [SummaryReport] pageCaption
extern std::string OverviewPageCaption;   // [OverviewReport] pageCaption
extern std::string impactHelp;            // [RiskFiles]: help page for impact ratings
extern std::string likelihoodHelp;        // [RiskFiles]: help page for likelihood ratings

// ---- Labels of the user interface: INI section [Labels] ----

extern std::string process_risk;
extern std::string process_risk2;
extern std::string product_risk;
extern std::string product_risk2;
extern std::string problem;
extern std::string problem2;
extern std::string ProgramCaption;
extern std::string ProgramName;
extern std::string Likelihood;
extern std::string LofOccurrence;
extern std::string PerfImpactText;
extern std::string PerfImpactAbrv;
extern std::string SafeImpactText;
extern std::string SafeImpactAbrv;
extern std::string CostImpactText;
extern std::string CostImpactAbrv;
extern std::string SchdImpactText;
extern std::string SchdImpactAbrv;
extern std::string LowRiskText;
extern std::string LowRiskAbrv;
extern std::string MedRiskText;
extern std::string MedRiskAbrv;
extern std::string HighRiskText;
extern std::string HighRiskAbrv;
extern std::string MaxRiskText;
extern std::string MaxRiskAbrv;
extern std::string Initiate;
extern std::string Monitor;
extern std::string Approve;
extern std::string Perform;
extern std::string MitigationActions;
extern std::string ContinuedNextPage;
extern std::string ServerMgmt;

// Report kinds, the index of gReportNames.
enum ReportKind : int32_t {
    rkRiskWorksheet = 0,
    rkDetailed = 1,
    rkRiskMatrix = 2,
    rkRiskDetail = 3,
    rkSummary = 4,
    rkOverview = 5,
};
// The names of the six reports (keys RiskWorksheetName, DetailedReportName, QuadReportName,
// RiskDetailName, SummaryReportName, OverviewReportName).
extern std::array<std::string, 6> gReportNames;

// ---- Risk-level matrix: INI section [RiskLevels] ----

// gRiskLevelMatrix[likelihood - 1][impact - 1] is the rank of that cell.
using RiskLevelMatrix = std::array<std::array<uint8_t, 5>, 5>;
extern const RiskLevelMatrix kDefaultRiskLevelMatrix;
extern RiskLevelMatrix gRiskLevelMatrix;

// ---- Texts of the program folder, read at start ----

extern std::string gMilestoneText;           // the whole of "milestones.txt"
extern std::vector<std::string> gFieldNames; // the lines of "FIELDS.TXT", sorted

// Number of optional warnings whose silenced state suppressedWarnings keeps.
constexpr int32_t kSavedWarningCount = 19;

// Gives every variable above its compiled-in default (defAddlFilterStr becomes empty).
void resetSettingsToDefaults();

} // namespace korva
