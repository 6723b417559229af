#include "filtering/FilterDefinition.h"

#include <cstring>

#include "model/TextLines.h"
#include "model/UteqText.h"

namespace korva {

TFilter gEmptyFilter = [] {
    TFilter filter;
    InitFilter(filter);
    return filter;
}();

namespace {

using K = FilterKeywordKind;

constexpr FilterKeyword Flag(const char* name, uint8_t TFilter::*field) {
    return {name, K::Flag, field, nullptr, nullptr, 0, 0};
}
constexpr FilterKeyword Bit(const char* name, uint8_t TFilter::*field, uint8_t bit) {
    return {name, K::Bit, field, nullptr, nullptr, bit, 0};
}
constexpr FilterKeyword Choice(const char* name, uint8_t TFilter::*field, uint8_t value) {
    return {name, K::Choice, field, nullptr, nullptr, value, 0};
}
constexpr FilterKeyword Text(const char* name, std::string TFilter::*field, size_t capacity) {
    return {name, K::Text, nullptr, field, nullptr, 0, capacity};
}
constexpr FilterKeyword Count(const char* name, int32_t TFilter::*field) {
    return {name, K::Count, nullptr, nullptr, field, 0, 0};
}
constexpr FilterKeyword Unit(const char* name, uint8_t TFilter::*field) {
    return {name, K::Unit, field, nullptr, nullptr, 0, 0};
}
constexpr FilterKeyword Ignored(const char* name) {
    return {name, K::Ignored, nullptr, nullptr, nullptr, 0, 0};
}

const std::array<FilterKeyword, kFilterKeywordCount> kKeywords = {{
    Choice("POR", &TFilter::combineOp, kCombineOr),
    Choice("PAND", &TFilter::combineOp, kCombineAnd),
    Flag("HIDE", &TFilter::page1Hide),
    Flag("LOW", &TFilter::levelLow),
    Flag("MED", &TFilter::levelMedium),
    Flag("HIGH", &TFilter::levelHigh),
    Flag("TBD", &TFilter::levelTbd),
    Flag("BLNK", &TFilter::levelBlank),
    Flag("XBLK", &TFilter::levelExtraBlank),
    Flag("NA", &TFilter::levelNa),
    Ignored("PERF"),
    Ignored("COST"),
    Ignored("SCHD"),
    Flag("IPRC", &TFilter::groupProcess),
    Flag("IPRD", &TFilter::groupProduct),
    Flag("IPRB", &TFilter::groupProblem),
    Flag("IACT", &TFilter::activeTemplates),
    Flag("ISAC", &TFilter::upcomingTemplates),
    Text("IUDS", &TFilter::udsMarked, 0),
    Flag("SHO2", &TFilter::page2Show),
    Text("SRCH", &TFilter::searchPhrase, kFilterSearchPhraseCapacity),
    Bit("SNTE", &TFilter::searchFields, kSearchNotes),
    Bit("SQTX", &TFilter::searchFields, kSearchText),
    Bit("SREF", &TFilter::searchFields, kSearchReference),
    Bit("SACT", &TFilter::searchFields, kSearchActions),
    Bit("SNAM", &TFilter::searchFields, kSearchNames),
    Text("NAME", &TFilter::personName, kFilterPersonNameCapacity),
    Bit("NINI", &TFilter::personRoles, kRoleInitiate),
    Bit("NMON", &TFilter::personRoles, kRoleMonitor),
    Bit("NAPP", &TFilter::personRoles, kRoleApprove),
    Bit("NPRF", &TFilter::personRoles, kRolePerform),
    Count("NALC", &TFilter::nextActionDueLastCount),
    Count("NANC", &TFilter::nextActionDueNextCount),
    Count("LULC", &TFilter::lastUpdatedLastCount),
    Count("BALC", &TFilter::beginActivityLastCount),
    Count("BANC", &TFilter::beginActivityNextCount),
    Unit("NALU", &TFilter::nextActionDueLastUnit),
    Unit("NANU", &TFilter::nextActionDueNextUnit),
    Unit("LULU", &TFilter::lastUpdatedLastUnit),
    Unit("BALU", &TFilter::beginActivityLastUnit),
    Unit("BANU", &TFilter::beginActivityNextUnit),
    Flag("OVRD", &TFilter::overdue),
    Flag("NOVR", &TFilter::notOverdue),
    Flag("CMPL", &TFilter::completed),
    Flag("NCMP", &TFilter::notCompleted),
    Flag("SHO3", &TFilter::page3Show),
    Bit("CYES", &TFilter::compliance, kAnswerYes),
    Bit("CNO", &TFilter::compliance, kAnswerNo),
    Bit("CPAR", &TFilter::compliance, kAnswerPartial),
    Bit("CUNK", &TFilter::compliance, kAnswerUnknown),
    Bit("CNA", &TFilter::compliance, kAnswerNotApplicable),
    Bit("LIKU", &TFilter::likelihoods, 0),
    Bit("LIK1", &TFilter::likelihoods, 1),
    Bit("LIK2", &TFilter::likelihoods, 2),
    Bit("LIK3", &TFilter::likelihoods, 3),
    Bit("LIK4", &TFilter::likelihoods, 4),
    Bit("LIK5", &TFilter::likelihoods, 5),
    {"IMPT", K::Byte, &TFilter::impactArea, nullptr, nullptr, 0, 0},
    Bit("IMPU", &TFilter::impacts, 0),
    Bit("IMP1", &TFilter::impacts, 1),
    Bit("IMP2", &TFilter::impacts, 2),
    Bit("IMP3", &TFilter::impacts, 3),
    Bit("IMP4", &TFilter::impacts, 4),
    Bit("IMP5", &TFilter::impacts, 5),
    Bit("IMPN", &TFilter::impacts, 6),
    Flag("AMSG", &TFilter::adminMsg),
    Text("UFM3", &TFilter::udfMarked, 0),
    Text("UFN3", &TFilter::udfNotMarked, 0),
    Text("DESC", &TFilter::description, kFilterDescriptionCapacity),
    Flag("TINI", &TFilter::rptInitiate),
    Flag("QPRF", &TFilter::rptPerformer),
    Flag("TMON", &TFilter::rptMonitor),
    Flag("TAPP", &TFilter::rptApprove),
    Flag("TBDT", &TFilter::rptBeginActivity),
    Flag("TUPD", &TFilter::rptLastUpdated),
    Flag("TNTE", &TFilter::rptRiskNotes),
    Flag("RLIK", &TFilter::rptLikelihood),
    Flag("RDSC", &TFilter::rptRiskDesc),
    Flag("QCMP", &TFilter::rptCompliant),
    Flag("QREF", &TFilter::rptReference),
    Flag("ADSC", &TFilter::rptActionDesc),
    Flag("QWGT", &TFilter::rptWeight),
    Flag("QUPD", &TFilter::rptQuestionUpdated),
    Flag("QNTE", &TFilter::rptQuestionNotes),
    Choice("ACTX", &TFilter::rptActions, kReportActionsNone),
    Choice("ACTC", &TFilter::rptActions, kReportActionsCurrent),
    Choice("ACTI", &TFilter::rptActions, kReportActionsIncomplete),
    Choice("ACTA", &TFilter::rptActions, kReportActionsAll),
    Flag("INAQ", &TFilter::rptNaQuestions),
    Bit("RPRF", &TFilter::rptImpacts, 0),
    Bit("RSAF", &TFilter::rptImpacts, 1),
    Bit("RCST", &TFilter::rptImpacts, 2),
    Bit("RSCD", &TFilter::rptImpacts, 3),
    Text("UDF4", &TFilter::rptUdfs, 0),
    Text("UDS4", &TFilter::rptUdss, 0),
}};

} // namespace

const std::array<FilterKeyword, kFilterKeywordCount>& FilterKeywords() {
    return kKeywords;
}

const FilterKeyword* FindFilterKeyword(std::string_view key) {
    if (key.size() != 4) return nullptr;
    for (const FilterKeyword& keyword : kKeywords) {
        const size_t length = std::strlen(keyword.name);
        if (key.compare(0, length, keyword.name) != 0) continue;
        // Shorter keywords match with trailing blanks only ("NA" as "NA  ").
        if (key.find_first_not_of(' ', length) == std::string_view::npos) return &keyword;
    }
    return nullptr;
}

void SetResetFilterValues(TFilter& filter) {
    InitFilter(filter);
    filter.combineOp = kCombineOr;
    filter.rptInitiate = 1;
    filter.rptPerformer = 1;
    filter.rptMonitor = 1;
    filter.rptApprove = 1;
    filter.rptBeginActivity = 1;
    filter.rptLastUpdated = 1;
    filter.rptRiskNotes = 1;
    filter.rptLikelihood = 1;
    filter.rptRiskDesc = 1;
    filter.rptCompliant = 1;
    filter.rptReference = 1;
    filter.rptActionDesc = 1;
    filter.rptWeight = 1;
    filter.rptQuestionUpdated = 1;
    filter.rptQuestionNotes = 1;
    filter.rptActions = kReportActionsCurrent;
    filter.rptNaQuestions = 0;
    filter.rptImpacts = FilterBit(0) | FilterBit(1) | FilterBit(2) | FilterBit(3);
    filter.rptUdfs.assign(1, kAllReportFields[0]);
    filter.rptUdss.assign(1, kAllReportFields[0]);
}

void CopyFilter(const TFilter& source, TFilter& dest) {
    if (&source != &dest) dest = source;
}

std::string CutFilterText(std::string_view value, size_t capacity) {
    if (capacity != 0 && value.size() > capacity) value = value.substr(0, capacity);
    return std::string(value);
}

void SetFilterSearchPhrase(TFilter& filter, std::string_view phrase) {
    filter.searchPhrase = CutFilterText(TrimmedView(phrase), kFilterSearchPhraseCapacity);
}

void SetFilterPersonName(TFilter& filter, std::string_view name) {
    filter.personName = CutFilterText(name, kFilterPersonNameCapacity);
}

void SetFilterDescription(TFilter& filter, std::string_view description) {
    filter.description = CutFilterText(description, kFilterDescriptionCapacity);
}

std::string UdsMarkedEntry(std::string_view selectionName, std::string_view optionText) {
    std::string entry;
    entry.reserve(selectionName.size() + optionText.size() + 3);
    entry.append(selectionName);
    entry += kUdsFieldSeparator;
    entry.append(optionText);
    entry += kUdsFieldSeparator;
    entry += kUdsEntryEnd;
    return entry;
}

std::string UdfListEntry(std::string_view fieldName) {
    std::string entry = ToUpper(fieldName);
    entry += kUdfNameTerminator;
    return entry;
}

void ResetFilterDefinitionState() {
    InitFilter(gEmptyFilter);
}

} // namespace korva
