/*
 * Binds each four-character keyword of a filter's text form to the TFilter field that holds its
 * value, and supplies the helpers that fill those fields with default, shortened or joined text. A
 * keyword goes through findFilterKeyword to a table row, and the row's kind tells which of its
 * member pointers leads to the field. The table is constant, so gEmptyFilter is the only state
 * here that can change; resetFilterDefinitionState sets it up again. The text setters use the same
 * capacity constants as the table rows, so a limit changed in one place holds for both.
 */
#include "filtering/FilterDefinition.h"

#include <cstring>

#include "model/UteqText.h"
#include "platform/PlainText.h"

namespace korva {

// Built by a dynamic initializer before main, so static initializers in other source files cannot
// count on it being ready. It is not const: a write through it shows to every user until
// resetFilterDefinitionState runs.
TFilter gEmptyFilter = [] {
    TFilter filter;
    InitFilter(filter);
    return filter;
}();

namespace {

using K = FilterKeywordKind;
using W = FilterTextWrite;
constexpr uint8_t kHeader = kFilterFileHeaderPage;
constexpr uint8_t kNever = kFilterNotWritten;

// The row builders fill FilterKeyword by position, so a change to the order of its members must be
// repeated in each of them. Of the three member pointers only the one that fits the kind is set;
// the others stay null and must not be followed.
constexpr FilterKeyword Flag(uint8_t page, const char* name, uint8_t TFilter::*field) {
    return {name, K::Flag, field, nullptr, nullptr, 0, 0, page, W::Always};
}
// Several Bit rows share one byte of the filter, each owning one bit number from 0 to 7. Setting
// one must leave the others as they are: LIK1 and LIK3 together mean bits 1 and 3 of likelihoods.
constexpr FilterKeyword Bit(uint8_t page, const char* name, uint8_t TFilter::*field, uint8_t bit) {
    return {name, K::Bit, field, nullptr, nullptr, bit, 0, page, W::Always};
}
// The slot that holds a bit number in a Bit row holds a whole value here. Rows on the same field
// exclude each other: POR and PAND both store into combineOp, so the one stored last counts.
constexpr FilterKeyword Choice(uint8_t page, const char* name, uint8_t TFilter::*field,
                               uint8_t value) {
    return {name, K::Choice, field, nullptr, nullptr, value, 0, page, W::Always};
}
// A capacity of 0 means no limit, as in cutFilterText; the list-like texts such as IUDS and UFM3
// use it.
constexpr FilterKeyword Text(uint8_t page, const char* name, std::string TFilter::*field,
                             size_t capacity, FilterTextWrite write) {
    return {name, K::Text, nullptr, field, nullptr, 0, capacity, page, write};
}
constexpr FilterKeyword Count(uint8_t page, const char* name, int32_t TFilter::*field) {
    return {name, K::Count, nullptr, nullptr, field, 0, 0, page, W::Always};
}
// Unit, Byte and Flag rows carry the same data and differ in their kind alone, so code that
// handles a row has to branch on the kind and not on which pointer is set.
constexpr FilterKeyword Unit(uint8_t page, const char* name, uint8_t TFilter::*field) {
    return {name, K::Unit, field, nullptr, nullptr, 0, 0, page, W::Always};
}
constexpr FilterKeyword Byte(uint8_t page, const char* name, uint8_t TFilter::*field) {
    return {name, K::Byte, field, nullptr, nullptr, 0, 0, page, W::Always};
}
// Gives a keyword a row without a field. The lookup then returns a row for PERF, COST and SCHD
// instead of the null it gives for an unknown keyword.
constexpr FilterKeyword Ignored(const char* name) {
    return {name, K::Ignored, nullptr, nullptr, nullptr, 0, 0, kNever, W::Always};
}

// The number of rows must equal kFilterKeywordCount: too many do not compile, while too few leave
// value-initialized rows at the end that the lookup would still measure with strlen. BLNK and XBLK
// have a field but no page, so they can be looked up although they carry the not-written mark.
const std::array<FilterKeyword, kFilterKeywordCount> kKeywords = {{
    Text(kHeader, "DESC", &TFilter::description, kFilterDescriptionCapacity, W::Always),
    // Options
    Choice(0, "POR", &TFilter::combineOp, kCombineOr),
    Choice(0, "PAND", &TFilter::combineOp, kCombineAnd),
    // Include/Exclude
    Flag(1, "HIDE", &TFilter::page1Hide),
    Flag(1, "LOW", &TFilter::levelLow),
    Flag(1, "MED", &TFilter::levelMedium),
    Flag(1, "HIGH", &TFilter::levelHigh),
    Flag(1, "TBD", &TFilter::levelTbd),
    Flag(kNever, "BLNK", &TFilter::levelBlank),
    Flag(kNever, "XBLK", &TFilter::levelExtraBlank),
    Flag(1, "NA", &TFilter::levelNa),
    Ignored("PERF"),
    Ignored("COST"),
    Ignored("SCHD"),
    Flag(1, "IPRC", &TFilter::groupProcess),
    Flag(1, "IPRD", &TFilter::groupProduct),
    Flag(1, "IPRB", &TFilter::groupProblem),
    Flag(1, "IACT", &TFilter::activeTemplates),
    Flag(1, "ISAC", &TFilter::upcomingTemplates),
    Text(1, "IUDS", &TFilter::udsMarked, 0, W::Always),
    // Query
    Flag(2, "SHO2", &TFilter::page2Show),
    Text(2, "SRCH", &TFilter::searchPhrase, kFilterSearchPhraseCapacity, W::TrimmedWhenSet),
    Bit(2, "SNTE", &TFilter::searchFields, kSearchNotes),
    Bit(2, "SQTX", &TFilter::searchFields, kSearchText),
    Bit(2, "SREF", &TFilter::searchFields, kSearchReference),
    Bit(2, "SACT", &TFilter::searchFields, kSearchActions),
    Bit(2, "SNAM", &TFilter::searchFields, kSearchNames),
    Text(2, "NAME", &TFilter::personName, kFilterPersonNameCapacity, W::TrimmedWhenSet),
    Bit(2, "NINI", &TFilter::personRoles, kRoleInitiate),
    Bit(2, "NAPP", &TFilter::personRoles, kRoleApprove),
    Bit(2, "NMON", &TFilter::personRoles, kRoleMonitor),
    Bit(2, "NPRF", &TFilter::personRoles, kRolePerform),
    Count(2, "NALC", &TFilter::nextActionDueLastCount),
    Count(2, "NANC", &TFilter::nextActionDueNextCount),
    Count(2, "LULC", &TFilter::lastUpdatedLastCount),
    Count(2, "BALC", &TFilter::beginActivityLastCount),
    Count(2, "BANC", &TFilter::beginActivityNextCount),
    Unit(2, "NALU", &TFilter::nextActionDueLastUnit),
    Unit(2, "NANU", &TFilter::nextActionDueNextUnit),
    Unit(2, "LULU", &TFilter::lastUpdatedLastUnit),
    Unit(2, "BALU", &TFilter::beginActivityLastUnit),
    Unit(2, "BANU", &TFilter::beginActivityNextUnit),
    Flag(2, "OVRD", &TFilter::overdue),
    Flag(2, "NOVR", &TFilter::notOverdue),
    Flag(2, "CMPL", &TFilter::completed),
    Flag(2, "NCMP", &TFilter::notCompleted),
    // Condition
    Flag(3, "SHO3", &TFilter::page3Show),
    Bit(3, "LIKU", &TFilter::likelihoods, 0),
    Bit(3, "LIK1", &TFilter::likelihoods, 1),
    Bit(3, "LIK2", &TFilter::likelihoods, 2),
    Bit(3, "LIK3", &TFilter::likelihoods, 3),
    Bit(3, "LIK4", &TFilter::likelihoods, 4),
    Bit(3, "LIK5", &TFilter::likelihoods, 5),
    Bit(3, "CYES", &TFilter::compliance, kAnswerYes),
    Bit(3, "CNO", &TFilter::compliance, kAnswerNo),
    Bit(3, "CPAR", &TFilter::compliance, kAnswerPartial),
    Bit(3, "CUNK", &TFilter::compliance, kAnswerUnknown),
    Bit(3, "CNA", &TFilter::compliance, kAnswerNotApplicable),
    Byte(3, "IMPT", &TFilter::impactArea),
    Bit(3, "IMPU", &TFilter::impacts, 0),
    Bit(3, "IMP1", &TFilter::impacts, 1),
    Bit(3, "IMP2", &TFilter::impacts, 2),
    Bit(3, "IMP3", &TFilter::impacts, 3),
    Bit(3, "IMP4", &TFilter::impacts, 4),
    Bit(3, "IMP5", &TFilter::impacts, 5),
    Bit(3, "IMPN", &TFilter::impacts, 6),
    Flag(3, "AMSG", &TFilter::adminMsg),
    Text(3, "UFM3", &TFilter::udfMarked, 0, W::UpperWhenSet),
    Text(3, "UFN3", &TFilter::udfNotMarked, 0, W::UpperWhenSet),
    // Report options
    Flag(4, "TINI", &TFilter::rptInitiate),
    Flag(4, "TMON", &TFilter::rptMonitor),
    Flag(4, "TAPP", &TFilter::rptApprove),
    Flag(4, "TBDT", &TFilter::rptBeginActivity),
    Flag(4, "TUPD", &TFilter::rptLastUpdated),
    Flag(4, "TNTE", &TFilter::rptRiskNotes),
    Flag(4, "QCMP", &TFilter::rptCompliant),
    Flag(4, "QWGT", &TFilter::rptWeight),
    Flag(4, "QREF", &TFilter::rptReference),
    Flag(4, "QPRF", &TFilter::rptPerformer),
    Flag(4, "QUPD", &TFilter::rptQuestionUpdated),
    Flag(4, "QNTE", &TFilter::rptQuestionNotes),
    Flag(4, "INAQ", &TFilter::rptNaQuestions),
    Choice(4, "ACTX", &TFilter::rptActions, kReportActionsNone),
    Choice(4, "ACTC", &TFilter::rptActions, kReportActionsCurrent),
    Choice(4, "ACTI", &TFilter::rptActions, kReportActionsIncomplete),
    Choice(4, "ACTA", &TFilter::rptActions, kReportActionsAll),
    Flag(4, "ADSC", &TFilter::rptActionDesc),
    Bit(4, "RPRF", &TFilter::rptImpacts, 0),
    Bit(4, "RSAF", &TFilter::rptImpacts, 1),
    Bit(4, "RCST", &TFilter::rptImpacts, 2),
    Bit(4, "RSCD", &TFilter::rptImpacts, 3),
    Flag(4, "RLIK", &TFilter::rptLikelihood),
    Flag(4, "RDSC", &TFilter::rptRiskDesc),
    Text(4, "UDF4", &TFilter::rptUdfs, 0, W::UpperWhenSet),
    Text(4, "UDS4", &TFilter::rptUdss, 0, W::UpperWhenSet),
}};

} // namespace

// Hands out the table in its own order, including the rows without a field, so a caller walking it
// must check the kind before using a member pointer.
const std::array<FilterKeyword, kFilterKeywordCount>& FilterKeywords() {
    return kKeywords;
}

// Searches the rows in order and is case-sensitive. The returned pointer refers to the constant
// table and stays valid for the whole run.
const FilterKeyword* findFilterKeyword(std::string_view key) {
    // Short keywords must arrive padded to four characters: "NA" alone is refused here, "NA  " is
    // found.
    if (key.size() != 4) return nullptr;
    for (const FilterKeyword& keyword : kKeywords) {
        const size_t length = std::strlen(keyword.name);
        // Compares only as many characters as the row's name has, so "NAPP" gets past this test on
        // the "NA" row. The blank test below then rejects it because of the "P" at position 2, and
        // the search goes on to the NAPP row.
        if (key.compare(0, length, keyword.name) != 0) continue;
        // Shorter keywords match with trailing blanks only ("NA" as "NA  ").
        if (key.find_first_not_of(' ', length) == std::string_view::npos) return &keyword;
    }
    return nullptr;
}

// InitFilter runs first, so a field not assigned below keeps the value it gives. Of the on/off
// report options only rptNaQuestions ends up off.
void setResetFilterValues(TFilter& filter) {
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
    // The same four bits that the RPRF, RSAF, RCST and RSCD rows set one at a time.
    filter.rptImpacts = filterBit(0) | filterBit(1) | filterBit(2) | filterBit(3);
    // assign replaces the whole text with a single character, the first of kAllReportFields, in
    // place of a list of field names.
    filter.rptUdfs.assign(1, kAllReportFields[0]);
    filter.rptUdss.assign(1, kAllReportFields[0]);
}

void CopyFilter(const TFilter& source, TFilter& dest) {
    if (&source != &dest) dest = source;
}

// The limit counts chars, not displayed characters. With capacity 3, "abcde" gives "abc"; with
// capacity 0 it comes back whole. The result is a new string, so the setters below may be given a
// view into the very field they assign.
std::string cutFilterText(std::string_view value, size_t capacity) {
    if (capacity != 0 && value.size() > capacity) value = value.substr(0, capacity);
    return std::string(value);
}

void setFilterSearchPhrase(TFilter& filter, std::string_view phrase) {
    // Trimming before cutting keeps leading blanks from using up the capacity; a phrase of blanks
    // alone becomes empty.
    filter.searchPhrase = cutFilterText(platform::trimmedView(phrase), kFilterSearchPhraseCapacity);
}

// Unlike the search phrase, the name is stored with its outer blanks, and they count toward the
// capacity.
void setFilterPersonName(TFilter& filter, std::string_view name) {
    filter.personName = cutFilterText(name, kFilterPersonNameCapacity);
}

void setFilterDescription(TFilter& filter, std::string_view description) {
    filter.description = cutFilterText(description, kFilterDescriptionCapacity);
}

// Builds name, separator, option text, separator, end mark. Both parts keep their case and blanks,
// unlike the field name in udfListEntry.
std::string udsMarkedEntry(std::string_view selectionName, std::string_view optionText) {
    std::string entry;
    // The 3 covers the two separators and the end mark.
    entry.reserve(selectionName.size() + optionText.size() + 3);
    entry.append(selectionName);
    entry += kUdsFieldSeparator;
    entry.append(optionText);
    entry += kUdsFieldSeparator;
    entry += kUdsEntryEnd;
    return entry;
}

// The name is upper-cased, so spellings that differ only in case give the same entry. The
// terminator closes the name: "Risk" and "Risks" give entries that already differ right after
// "RISK".
std::string udfListEntry(std::string_view fieldName) {
    std::string entry = ToUpper(fieldName);
    entry += kUdfNameTerminator;
    return entry;
}

void resetFilterDefinitionState() {
    InitFilter(gEmptyFilter);
}

} // namespace korva
