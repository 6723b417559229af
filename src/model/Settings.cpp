/*
 * Defines the program-wide settings variables and the function that puts them back to their
 * defaults. One macro list holds a type, a name and a value per setting and is expanded twice:
 * into variable definitions at namespace scope, then into plain assignments inside
 * resetSettingsToDefaults. The preprocessor splits macro arguments at commas outside parentheses,
 * even those in template arguments or braces, so the aliases and constants ahead of the list keep
 * such commas out of it. The variables are shared mutable state, and a reset overwrites whatever
 * was loaded into them, so stored values have to be loaded after it.
 */
#include "model/Settings.h"

namespace korva {

namespace {
using Str = std::string;
using Columns = std::array<uint8_t, 3>;
using Recent = std::array<std::string, 5>;
using Names = std::array<std::string, 6>;
using Lines = std::vector<std::string>;

// Gives each grid column one group: 128 (process risks) in column 0, 64 (product risks) in column
// 1 and 32 (problems) in column 2. The values are bits, so 128 + 64 = 192 would put both risk
// groups into one column. The default needs a name of its own because the commas in {128, 64, 32},
// written directly into the list, would be taken for macro argument separators and break the
// expansion.
constexpr Columns kDefaultColumnContent = {128, 64, 32};
// The order must follow ReportKind, which is the index: gReportNames[rkRiskMatrix] reads entry 2,
// "Risk &Matrix Report". Moving a name here without the same change to the enum gives reports each
// other's names. The ampersands are part of the strings and reach gReportNames unchanged. This
// array must be complete before gReportNames copies it; the definitions of one source file are
// initialised in the order they are written, so it has to stay above the expansion of the list.
const Names kDefaultReportNames = {
    "Display Risk &Worksheet", "&Detailed Report", "Risk &Matrix Report",
    "&Risk Detail Report",     "&Summary Report",  "&Overview Report",
};
// Default for three settings: RiskMatrixPageCaption, SummaryPageCaption and OverviewPageCaption.
// Each is a std::string that copies the text, so changing one caption at run time leaves the other
// two alone. altPageCaption does not use this constant but spells out the same text followed by a
// category part, so an edit here has to be repeated there if the two are to keep matching.
// RiskDetailPageCaption has a different text of its own.
const char* const kDefaultPageCaption = "``element``  [``riskgrp``]";
} // namespace

// Holds each rank from 1 to 25 exactly once, falling along every row and down every column:
// likelihood 1 with impact 1 gives 25, likelihood 5 with impact 5 gives 1. The matrix is not
// symmetric, so the index order matters: likelihood 4 with impact 2 reads [3][1] = 13, while
// likelihood 2 with impact 4 reads [1][3] = 12. It stands outside the unnamed namespace because
// the header declares it extern. gRiskLevelMatrix starts as a separate copy, so changing that one
// leaves these defaults intact.
const RiskLevelMatrix kDefaultRiskLevelMatrix = {{
    {25, 23, 21, 18, 16},
    {24, 19, 14, 12, 9},
    {22, 15, 11, 7, 5},
    {20, 13, 8, 4, 2},
    {17, 10, 6, 3, 1},
}};

// Every setting with its default, listed once: the definitions and the reset below are both
// generated from this list, so they cannot drift apart.
#define KORVA_SETTINGS(X)                                                                          \
    X(bool, orgColors, true)                                                                       \
    X(Str, customColors, "")                                                                       \
    X(Str, VeltrumPath, "")                                                                        \
    X(Str, NRXDataPath, "")                                                                        \
    X(int32_t, autoSaveInterval, 300)                                                              \
    X(int32_t, expandSystems, 2)                                                                   \
    X(int32_t, expandElements, 2)                                                                  \
    X(bool, allowImpactEditing, true)                                                              \
    X(bool, allowAutoDataEntry, false)                                                             \
    X(uint8_t, activeImpactFactor, 1)                                                              \
    X(bool, displayCategorySummaries, false)                                                       \
    X(bool, displayUdsCodes, false)                                                                \
    X(int32_t, trendDisplayRange, 0)                                                               \
    X(bool, Showtips, true)                                                                        \
    X(int32_t, NextTip, 1)                                                                         \
    X(Str, initialPath, "")                                                                        \
    X(bool, displayEmptyCategories, true)                                                          \
    X(Str, mainDisplayFont, "Arial;Bold;8")                                                        \
    X(int32_t, numDisplayColumns, 3)                                                               \
    X(Columns, ColumnContent, kDefaultColumnContent)                                               \
    X(Str, defaultFilterStr, "")                                                                   \
    X(Str, defaultLowFilterStr, "")                                                                \
    X(bool, autoReopenFiles, false)                                                                \
    X(Str, lastOpenFiles, "")                                                                      \
    X(bool, useAdvancedWeighting, false)                                                           \
    X(bool, passiveSpellChecking, true)                                                            \
    X(Str, reportArrowStyle, "T")                                                                  \
    X(int32_t, lowColor, 0x0033C033)                                                               \
    X(int32_t, medColor, 0x0000FFFF)                                                               \
    X(int32_t, hiColor, 0x000000FF)                                                                \
    X(int32_t, FLoColor, 0x00000000)                                                               \
    X(int32_t, FMedColor, 0x00000000)                                                              \
    X(int32_t, FHiColor, 0x00000000)                                                               \
    X(int32_t, catColor, 0x00D0B8A0)                                                               \
    X(int32_t, FCatColor, 0x00000000)                                                              \
    X(Str, suppressedWarnings, Str(kSavedWarningCount, '-'))                                       \
    X(Str, defOverviewOpts, "")                                                                    \
    X(Str, defDetailedOpts, "")                                                                    \
    X(Str, defQuadOpts, "")                                                                        \
    X(Str, defDRiskOpts, "")                                                                       \
    X(Str, defSummaryOpts, "")                                                                     \
    X(Recent, MRU, Recent())                                                                       \
    X(std::vector<Str>, defAddlFilterStr, std::vector<Str>())                                      \
    X(int32_t, addlFilterCount, 2)                                                                 \
    X(bool, classifiedProcessing, false)                                                           \
    X(bool, sequentialProcessIds, true)                                                            \
    X(bool, sequentialRiskIds, true)                                                               \
    X(int32_t, firstQuestionNum, 1)                                                                \
    X(bool, suppressRiskPrefix, false)                                                             \
    X(bool, syncProblemIDs, false)                                                                 \
    X(bool, inclDeprecatedXMLtags, true)                                                           \
    X(uint8_t, pptUseMacros, 0)                                                                    \
    X(int32_t, printerCloseDelay, 500)                                                             \
    X(bool, showTestVersion, false)                                                                \
    X(Str, titleroot, "tmpl_report")                                                               \
    X(Str, RiskMatrixPageCaption, kDefaultPageCaption)                                             \
    X(Str, altPageCaption, "``element``  [``riskgrp``]||(``Category``)")                           \
    X(bool, displayIncludeCatIds, true)                                                            \
    X(Str, PrintUDFs, "111111")                                                                    \
    X(Str, PrintUDSs, "11111111")                                                                  \
    X(bool, PrintRiskLevel, true)                                                                  \
    X(bool, PrintCompliance, true)                                                                 \
    X(int32_t, TwoLineFontSize, 0)                                                                 \
    X(bool, IncludeAllActionDates, false)                                                          \
    X(bool, includeActionDesc, false)                                                              \
    X(bool, WaterfallFirst, false)                                                                 \
    X(bool, SyncBurnDowns, false)                                                                  \
    X(bool, TraditionalWaterfall, false)                                                           \
    X(Str, RiskDetailPageCaption, "``riskid``||[``riskgrp``]")                                     \
    X(Str, SummaryPageCaption, kDefaultPageCaption)                                                \
    X(Str, OverviewPageCaption, kDefaultPageCaption)                                               \
    X(Str, impactHelp, "impact_help.html")                                                         \
    X(Str, likelihoodHelp, "probability_help.html")                                                \
    X(Str, process_risk, "Process Risk")                                                           \
    X(Str, process_risk2, "Template")                                                              \
    X(Str, product_risk, "Product Risk")                                                           \
    X(Str, product_risk2, "Risk")                                                                  \
    X(Str, problem, "Problem")                                                                     \
    X(Str, problem2, "Problem")                                                                    \
    X(Str, ProgramCaption, "KORVA v4")                                                             \
    X(Str, ProgramName, "KORVA v4")                                                                \
    X(Str, Likelihood, "Li&kelihood")                                                              \
    X(Str, LofOccurrence, "Likelihood")                                                            \
    X(Str, PerfImpactText, "Performance")                                                          \
    X(Str, PerfImpactAbrv, "P")                                                                    \
    X(Str, SafeImpactText, "Safety")                                                               \
    X(Str, SafeImpactAbrv, "Sa")                                                                   \
    X(Str, CostImpactText, "Cost")                                                                 \
    X(Str, CostImpactAbrv, "C")                                                                    \
    X(Str, SchdImpactText, "Schedule")                                                             \
    X(Str, SchdImpactAbrv, "Sc")                                                                   \
    X(Str, LowRiskText, "Low Risk")                                                                \
    X(Str, LowRiskAbrv, "Low Risk")                                                                \
    X(Str, MedRiskText, "Medium Risk")                                                             \
    X(Str, MedRiskAbrv, "Med Risk")                                                                \
    X(Str, HighRiskText, "High Risk")                                                              \
    X(Str, HighRiskAbrv, "High Risk")                                                              \
    X(Str, MaxRiskText, "Max Risk")                                                                \
    X(Str, MaxRiskAbrv, "Max Risk")                                                                \
    X(Str, Initiate, "&Initiator")                                                                 \
    X(Str, Monitor, "M&onitor")                                                                    \
    X(Str, Approve, "Appro&ver")                                                                   \
    X(Str, Perform, "&Performer")                                                                  \
    X(Str, MitigationActions, "Mitigation Actions")                                                \
    X(Str, ContinuedNextPage, "(continued next page...)")                                          \
    X(Str, ServerMgmt, "Please contact your KORVA server administrator.")                          \
    X(Names, gReportNames, kDefaultReportNames)                                                    \
    X(RiskLevelMatrix, gRiskLevelMatrix, kDefaultRiskLevelMatrix)                                  \
    X(Str, gMilestoneText, "")                                                                     \
    X(Lines, gFieldNames, Lines{})

// Turns a list row into a definition, so X(int32_t, autoSaveInterval, 300) becomes "int32_t
// autoSaveInterval = 300;". The header's extern declarations are visible here, so a row whose type
// differs from its declaration fails to compile. A setting declared in the header but left out of
// the list only shows up as a link error once something uses it, and a row without a declaration
// cannot be reached from other source files.
#define KORVA_DEFINE_SETTING(type, name, value) type name = value;
// No semicolon follows, since each row brings its own. The expansion has to stand below the
// default constants and outside the unnamed namespace, otherwise the variables would not be the
// ones the header declares. Settings that need run-time initialisation, such as the strings, are
// set up in list order. The language fixes no such order between source files, so an initialiser
// of a global elsewhere must not rely on these strings being ready.
KORVA_SETTINGS(KORVA_DEFINE_SETTING)
#undef KORVA_DEFINE_SETTING

void resetSettingsToDefaults() {
// Ignores the type and assigns the same value expression again, evaluated afresh at each reset.
// The expression must therefore work both as an initialiser and on the right of an assignment:
// Recent() gives MRU five empty strings, and Str(kSavedWarningCount, '-') rebuilds nineteen
// dashes, which count as "shown" for every optional warning. The comma in that last value does no
// harm because it stands inside parentheses.
#define KORVA_RESET_SETTING(type, name, value) name = value;
    // Covers the whole list, so values taken from the registry, the INI file and the program
    // folder's text files are dropped as well and must be loaded again if still wanted. Afterwards
    // addlFilterCount is 2 while defAddlFilterStr has no elements, so the vector has to be sized
    // again before it is indexed. Pointers and iterators into the strings and vectors must not be
    // kept across this call, and no other thread may read the settings while it runs.
    KORVA_SETTINGS(KORVA_RESET_SETTING)
#undef KORVA_RESET_SETTING
}

} // namespace korva
