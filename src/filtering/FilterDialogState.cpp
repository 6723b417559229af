/*
 * Keeps the filter dialog's editable state apart from its controls, and carries an accepted filter
 * back into the program. The dialog lists are built from elements and handed to setLists, then
 * load spreads a TFilter over the check boxes, texts and per-row marks, and readBack gathers them
 * into a TFilter again. The marks are matched to the lists by row number, so the lists must be set
 * before a filter is loaded. Buttons and key strokes change the same state. The free functions at
 * the end supply captions and help, keep the program's filters and their text forms in step, and
 * store a filter as a file or default.
 */
#include "filtering/FilterDialogState.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterText.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

using C = FilterCheck;

// Bit number -1 marks a box that owns its whole byte. check, setCheck and setPageChecks test for a
// negative bit to decide between writing 0 or 1 and masking.
constexpr FilterCheckInfo Flag(C id, int32_t page, uint8_t TFilter::*field) {
    return {id, page, field, -1};
}
// A box that shares its byte with others. Its bit counts from the most significant end, so bit 3
// is mask 0x10, and writes must leave the other bits alone.
constexpr FilterCheckInfo Bit(C id, int32_t page, uint8_t TFilter::*field, int32_t bit) {
    return {id, page, field, bit};
}

// filterCheckOf indexes this table with the enum value, so the rows must stand in the order of
// FilterCheck; a swapped pair would make two boxes edit each other's fields. The page number
// decides which rows setPageChecks touches.
const std::array<FilterCheckInfo, kFilterCheckCount> kChecks = {{
    Flag(C::GroupProcess, 1, &TFilter::groupProcess),
    Flag(C::GroupProduct, 1, &TFilter::groupProduct),
    Flag(C::GroupProblem, 1, &TFilter::groupProblem),
    Flag(C::LevelLow, 1, &TFilter::levelLow),
    Flag(C::LevelMedium, 1, &TFilter::levelMedium),
    Flag(C::LevelHigh, 1, &TFilter::levelHigh),
    Flag(C::LevelTbd, 1, &TFilter::levelTbd),
    Flag(C::LevelNa, 1, &TFilter::levelNa),
    Flag(C::ActiveTemplates, 1, &TFilter::activeTemplates),
    Flag(C::UpcomingTemplates, 1, &TFilter::upcomingTemplates),
    Bit(C::SearchNotes, 2, &TFilter::searchFields, kSearchNotes),
    Bit(C::SearchText, 2, &TFilter::searchFields, kSearchText),
    Bit(C::SearchReference, 2, &TFilter::searchFields, kSearchReference),
    Bit(C::SearchActions, 2, &TFilter::searchFields, kSearchActions),
    Bit(C::SearchNames, 2, &TFilter::searchFields, kSearchNames),
    Bit(C::RoleInitiate, 2, &TFilter::personRoles, kRoleInitiate),
    Bit(C::RoleMonitor, 2, &TFilter::personRoles, kRoleMonitor),
    Bit(C::RoleApprove, 2, &TFilter::personRoles, kRoleApprove),
    Bit(C::RolePerform, 2, &TFilter::personRoles, kRolePerform),
    Flag(C::Overdue, 2, &TFilter::overdue),
    Flag(C::NotOverdue, 2, &TFilter::notOverdue),
    Flag(C::Completed, 2, &TFilter::completed),
    Flag(C::NotCompleted, 2, &TFilter::notCompleted),
    Bit(C::CompliantYes, 3, &TFilter::compliance, kAnswerYes),
    Bit(C::CompliantNo, 3, &TFilter::compliance, kAnswerNo),
    Bit(C::CompliantPartial, 3, &TFilter::compliance, kAnswerPartial),
    Bit(C::CompliantUnknown, 3, &TFilter::compliance, kAnswerUnknown),
    Bit(C::CompliantNa, 3, &TFilter::compliance, kAnswerNotApplicable),
    Bit(C::LikelihoodUnknown, 3, &TFilter::likelihoods, 0),
    Bit(C::Likelihood1, 3, &TFilter::likelihoods, 1),
    Bit(C::Likelihood2, 3, &TFilter::likelihoods, 2),
    Bit(C::Likelihood3, 3, &TFilter::likelihoods, 3),
    Bit(C::Likelihood4, 3, &TFilter::likelihoods, 4),
    Bit(C::Likelihood5, 3, &TFilter::likelihoods, 5),
    Bit(C::ImpactUnknown, 3, &TFilter::impacts, 0),
    Bit(C::Impact1, 3, &TFilter::impacts, 1),
    Bit(C::Impact2, 3, &TFilter::impacts, 2),
    Bit(C::Impact3, 3, &TFilter::impacts, 3),
    Bit(C::Impact4, 3, &TFilter::impacts, 4),
    Bit(C::Impact5, 3, &TFilter::impacts, 5),
    Bit(C::ImpactNa, 3, &TFilter::impacts, 6),
    Flag(C::AdminMsg, 3, &TFilter::adminMsg),
    Flag(C::RptInitiate, 4, &TFilter::rptInitiate),
    Flag(C::RptMonitor, 4, &TFilter::rptMonitor),
    Flag(C::RptApprove, 4, &TFilter::rptApprove),
    Flag(C::RptBeginActivity, 4, &TFilter::rptBeginActivity),
    Flag(C::RptLastUpdated, 4, &TFilter::rptLastUpdated),
    Flag(C::RptRiskNotes, 4, &TFilter::rptRiskNotes),
    Flag(C::RptLikelihood, 4, &TFilter::rptLikelihood),
    Flag(C::RptRiskDesc, 4, &TFilter::rptRiskDesc),
    Flag(C::RptCompliant, 4, &TFilter::rptCompliant),
    Flag(C::RptWeight, 4, &TFilter::rptWeight),
    Flag(C::RptReference, 4, &TFilter::rptReference),
    Flag(C::RptPerformer, 4, &TFilter::rptPerformer),
    Flag(C::RptQuestionUpdated, 4, &TFilter::rptQuestionUpdated),
    Flag(C::RptQuestionNotes, 4, &TFilter::rptQuestionNotes),
    Flag(C::RptNaQuestions, 4, &TFilter::rptNaQuestions),
    Bit(C::RptImpactPerformance, 4, &TFilter::rptImpacts, 0),
    Bit(C::RptImpactSafety, 4, &TFilter::rptImpacts, 1),
    Bit(C::RptImpactCost, 4, &TFilter::rptImpacts, 2),
    Bit(C::RptImpactSchedule, 4, &TFilter::rptImpacts, 3),
    Flag(C::RptActionDesc, 4, &TFilter::rptActionDesc),
}};

// Indexed by FilterCount, in step with kUnitFields below. A new count needs its entry at the same
// position in both, or its number would be paired with another count's unit.
constexpr std::array<int32_t TFilter::*, kFilterCountCount> kCountFields = {
    &TFilter::nextActionDueLastCount, &TFilter::nextActionDueNextCount,
    &TFilter::lastUpdatedLastCount, &TFilter::beginActivityLastCount,
    &TFilter::beginActivityNextCount};
constexpr std::array<uint8_t TFilter::*, kFilterCountCount> kUnitFields = {
    &TFilter::nextActionDueLastUnit, &TFilter::nextActionDueNextUnit, &TFilter::lastUpdatedLastUnit,
    &TFilter::beginActivityLastUnit, &TFilter::beginActivityNextUnit};

constexpr size_t Index(FilterCount count) {
    return static_cast<size_t>(count);
}

// A bit number outside 0 to 7 gives an empty mask, and so false.
bool hasBit(uint8_t set, int32_t bit) {
    return (set & filterBit(bit)) != 0;
}

// Gathers texts into a list sorted without regard to case, each text once (the first spelling
// met wins). Open elements share most of their names, so each text is looked up by its
// upper-case key as it comes and only the distinct ones are sorted.
class SortedUniqueList {
public:
    // Empty texts are dropped here, so callers may pass missing captions unchecked. With "Cost"
    // and then "COST", both have the key COST; the second insert fails and "Cost" stays as the
    // spelling shown.
    void add(std::string text) {
        if (text.empty()) return;
        std::string key = ToUpper(text);
        if (!seen_.insert(key).second) return;
        entries_.emplace_back(std::move(key), std::move(text));
    }
    // Moves the texts out of the entries, so it is meant to be called once, after the last add.
    std::vector<std::string> take() {
        // The keys are distinct, so no two entries compare equal and the order is the one a
        // stable sort of every text gives.
        std::sort(entries_.begin(), entries_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (auto& entry : entries_) out.push_back(std::move(entry.second));
        return out;
    }

private:
    std::unordered_set<std::string> seen_;
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Whether a list of names each ended by chr(172) holds the entry (name + chr(172)) as one of
// its names, letter case aside.
bool nameListHolds(std::string_view list, const std::string& entry) {
    // The entry must already be upper-case and end in chr(172), as udfListEntry makes it, since
    // only the list is upper-cased here.
    const std::string upper = ToUpper(list);
    // The terminator in the entry fixes where a name ends, and the test inside the loop fixes
    // where it begins. Writing chr(172) as |, the entry B| in the list AB|B| is first found at 1,
    // after A, and rejected; the search goes on from 2 and finds it at 3, after a terminator.
    for (size_t at = upper.find(entry); at != std::string::npos; at = upper.find(entry, at + 1)) {
        if (at == 0 || upper[at - 1] == kUdfNameTerminator) return true;
    }
    return false;
}

// A tree entry of an option: a marked entry without its closing carriage return.
std::string selectionOptionEntry(std::string_view name, std::string_view option) {
    // The option separator at the end stays. readBack adds the carriage return again when it
    // writes a checked entry into udsMarked.
    std::string entry = udsMarkedEntry(name, option);
    entry.pop_back();
    return entry;
}

std::string optionOfEntry(std::string_view entry) {
    // Takes what lies between the first separator and the closing one. Writing chr(4) as |,
    // Phase|Open| gives Open; an entry with no separator gives an empty text.
    const size_t first = entry.find(kUdsFieldSeparator);
    if (first == std::string_view::npos) return {};
    std::string_view option = entry.substr(first + 1);
    if (!option.empty() && option.back() == kUdsFieldSeparator) option.remove_suffix(1);
    return std::string(option);
}

} // namespace

const std::array<FilterCheckInfo, kFilterCheckCount>& filterChecks() {
    return kChecks;
}

const FilterCheckInfo& filterCheckOf(FilterCheck id) {
    // There is no range check, so the id must be one of the enum values that has a row in the
    // table.
    return kChecks[static_cast<size_t>(id)];
}

// Skips whatever is not a digit and stops collecting at kFilterCountDigits, so pasted text is
// reduced instead of refused: "1a2" becomes "12" where two digits fit. A minus sign is dropped
// like other characters, so a count entered this way cannot be negative.
std::string countEditText(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9' && digits.size() < kFilterCountDigits) digits += c;
    }
    return digits;
}

// ---------------------------------------------------------------------------------------------
// Lists

FilterDialogLists buildFilterDialogLists(std::span<const TElement* const> elements) {
    // One collector for each list serves all elements, so a name shared by several of them appears
    // once. Null elements are skipped.
    SortedUniqueList udfs, udss, tree, persons;
    for (const TElement* element : elements) {
        if (element == nullptr) continue;
        std::vector<std::string> captions = splitTextLines(element->udfNames);
        // An element may hold fewer caption lines than there are field slots. The padding makes
        // each index up to kUdfCount valid, and the empty captions it adds are discarded by add.
        captions.resize(std::max<size_t>(captions.size(), kUdfCount));
        for (int32_t i = 0; i < kUdfCount; ++i) {
            if (hasUdf(element->udfActive, i)) udfs.add(captions[static_cast<size_t>(i)]);
        }
        for (const TUserVarDef& definition : element->userVarDefs) {
            if (!definition.active || definition.name.empty()) continue;
            udss.add(definition.name);
            // Each active selection gives the tree a node entry, a "no value" option that does not
            // depend on the option texts, and one entry for each non-empty option text. The name
            // is repeated in each option entry, so options with the same text under different
            // selections remain distinct.
            tree.add(definition.name + kSelectionNodeMark);
            tree.add(selectionOptionEntry(definition.name, std::string(1, kUdsNoValueOption)));
            for (const std::string& option : splitTextLines(definition.optionTexts)) {
                if (!option.empty()) tree.add(selectionOptionEntry(definition.name, option));
            }
        }
        // The stored count is limited to the range of the personnel list before it is used as a
        // loop bound; a negative count reads nobody.
        const int32_t count = std::clamp(element->personnelCount, 0, kMaxPersonnel);
        for (int32_t p = 0; p < count; ++p) {
            if (const TPersonnel* person = element->personnel.Get(p)) persons.add(person->name);
        }
    }
    persons.add(kBlankPersonName);
    return {udfs.take(), udss.take(), tree.take(), persons.take()};
}

FilterDialogLists buildFilterDialogListsOfOpenElements(const OpenElements& elements) {
    // The list builder takes a span, which needs contiguous pointers, hence the copy into a
    // vector. The elements themselves are not copied.
    std::vector<const TElement*> open;
    for (const TElement* element : elements) open.push_back(element);
    return buildFilterDialogLists(open);
}

bool isSelectionNodeEntry(std::string_view entry) {
    return !entry.empty() && entry.back() == kSelectionNodeMark;
}

std::string selectionTreeCaption(std::string_view entry) {
    // A node entry shows its name with a colon in place of the mark, while an option shows its
    // text alone. The one-character "no value" option is replaced with readable words.
    if (isSelectionNodeEntry(entry)) return std::string(entry.substr(0, entry.size() - 1)) + ":";
    const std::string option = optionOfEntry(entry);
    if (option == std::string(1, kUdsNoValueOption)) return "(Unknown)";
    return option;
}

// Rows 0 to 25 get (a) to (z), so row 2 shows (c). Later rows get no letter, matching handleKey,
// where one letter key can reach just the first 26 rows.
std::string filterListRowLetter(int32_t row) {
    if (row < 0 || row >= 26) return {};
    return std::string("(") + static_cast<char>('a' + row) + ")";
}

// ---------------------------------------------------------------------------------------------
// The state

FilterDialogState::FilterDialogState() {
    InitFilter(filter_);
}

// Sizes the three mark vectors to the new lists and blanks them, which discards earlier choices;
// load has to follow to fill them. reportChoices_ holds the user-defined fields first and the
// selections after them, an order that load, readBack and reportRowName all rely on.
void FilterDialogState::setLists(FilterDialogLists lists) {
    lists_ = std::move(lists);
    udfMarks_.assign(lists_.udfNames.size(), ' ');
    reportChoices_.assign(lists_.udfNames.size() + lists_.udsNames.size(), false);
    treeChecks_.assign(lists_.treeEntries.size(), false);
}

// The whole filter is kept in filter_, so fields without a control survive until readBack. The
// texts, counts and list marks are then copied into separate members, which from here on are the
// ones that count; readBack overwrites their fields in the copy.
void FilterDialogState::load(const TFilter& filter) {
    filter_ = filter;
    setSearchPhrase(filter.searchPhrase);
    personName_ = filter.personName;
    setDescription(filter.description);
    for (int32_t c = 0; c < kFilterCountCount; ++c) {
        // Zero means no count and is shown as an empty edit. The round trip holds: 14 becomes "14"
        // and reads back as 14, and 0 becomes an empty text, which reads back as 0.
        const int32_t count = filter.*kCountFields[static_cast<size_t>(c)];
        countTexts_[static_cast<size_t>(c)] = count != 0 ? std::to_string(count) : std::string();
    }
    for (size_t row = 0; row < lists_.udfNames.size(); ++row) {
        const std::string key = udfListEntry(lists_.udfNames[row]);
        char mark = ' ';
        // The order of the two tests settles a name that stands in both lists: the second one wins
        // and the row shows 'M'.
        if (nameListHolds(filter.udfNotMarked, key)) mark = 'N';
        if (nameListHolds(filter.udfMarked, key)) mark = 'M';
        udfMarks_[row] = mark;
    }
    const size_t udfRows = lists_.udfNames.size();
    for (size_t row = 0; row < reportChoices_.size(); ++row) {
        // Rows below udfRows are fields and the rest are selections. With 3 fields and 2
        // selections, row 4 is the second selection, udsNames[4 - 3].
        const bool field = row < udfRows;
        const std::string& list = field ? filter.rptUdfs : filter.rptUdss;
        const std::string& name = field ? lists_.udfNames[row] : lists_.udsNames[row - udfRows];
        reportChoices_[row] = list == kAllReportFields || nameListHolds(list, udfListEntry(name));
    }
    const std::string marked = kUdsEntryEnd + ToUpper(filter.udsMarked);
    for (size_t entry = 0; entry < treeChecks_.size(); ++entry) {
        const std::string& text = lists_.treeEntries[entry];
        treeChecks_[entry] = !isSelectionNodeEntry(text) &&
                             marked.find(ToUpper(text) + kUdsEntryEnd) != std::string::npos;
    }
    // A first stroke still waiting for its letter must not act on the newly loaded filter.
    pending_ = FilterPendingKey::None;
}

// Builds the result in a copy and changes no member, so the dialog can ask for it repeatedly while
// editing goes on.
TFilter FilterDialogState::readBack() const {
    TFilter f = filter_;
    // The phrase is trimmed and the texts are cut to their field capacities here, not while the
    // user types, so a blank at the end of a half-typed phrase is not taken away.
    setFilterSearchPhrase(f, searchPhrase_);
    setFilterPersonName(f, personName_);
    setFilterDescription(f, description_);
    for (int32_t c = 0; c < kFilterCountCount; ++c) {
        f.*kCountFields[static_cast<size_t>(c)] =
            StrToIntOrZero(countTexts_[static_cast<size_t>(c)]);
    }
    // Both lists are rebuilt from the rows alone. A name in the loaded filter that matches no row
    // of the current lists is therefore not carried into the result.
    f.udfMarked.clear();
    f.udfNotMarked.clear();
    for (size_t row = 0; row < udfMarks_.size(); ++row) {
        if (udfMarks_[row] == 'M') f.udfMarked += udfListEntry(lists_.udfNames[row]);
        if (udfMarks_[row] == 'N') f.udfNotMarked += udfListEntry(lists_.udfNames[row]);
    }
    const size_t udfRows = lists_.udfNames.size();
    // Row numbers run through both groups, so row - from turns them back into an index into names.
    // If rows 0 and 2 of the fields A, B, C are chosen, the text is A and C, each followed by
    // chr(172).
    auto chosen = [&](size_t from, size_t to, const std::vector<std::string>& names) {
        std::string list;
        bool all = true;
        for (size_t row = from; row < to; ++row) {
            if (reportChoices_[row])
                list += udfListEntry(names[row - from]);
            else
                all = false;
        }
        // A group with no rows counts as fully chosen and is also stored as "*". That form covers
        // fields added later as well, which a list of today's names would not.
        return all ? std::string(kAllReportFields) : list;
    };
    f.rptUdfs = chosen(0, udfRows, lists_.udfNames);
    f.rptUdss = chosen(udfRows, reportChoices_.size(), lists_.udsNames);
    f.udsMarked.clear();
    for (size_t entry = 0; entry < treeChecks_.size(); ++entry) {
        // Node entries cannot be on at this point: load leaves them off and setTreeCheck refuses
        // them. Each text written is therefore a full option entry, completed by its carriage
        // return.
        if (treeChecks_[entry]) {
            f.udsMarked += lists_.treeEntries[entry];
            f.udsMarked += kUdsEntryEnd;
        }
    }
    return f;
}

bool FilterDialogState::check(FilterCheck id) const {
    const FilterCheckInfo& info = filterCheckOf(id);
    const uint8_t value = filter_.*info.field;
    return info.bit < 0 ? value != 0 : hasBit(value, info.bit);
}

void FilterDialogState::setCheck(FilterCheck id, bool on) {
    const FilterCheckInfo& info = filterCheckOf(id);
    // A reference into filter_, so the writes below change the filter itself. With a shared byte,
    // just the box's own bit is set or cleared.
    uint8_t& value = filter_.*info.field;
    if (info.bit < 0)
        value = on ? 1 : 0;
    else if (on)
        value |= filterBit(info.bit);
    else
        value &= static_cast<uint8_t>(~filterBit(info.bit));
    // Switching a box off needs no further step, because both boxes of a pair may be off together.
    // Switching one on clears its opposite: checking Overdue while NotOverdue is set leaves
    // overdue 1 and notOverdue 0.
    if (!on) return;
    switch (id) {
    case C::Overdue:
        filter_.notOverdue = 0;
        break;
    case C::NotOverdue:
        filter_.overdue = 0;
        break;
    case C::Completed:
        filter_.notCompleted = 0;
        break;
    case C::NotCompleted:
        filter_.completed = 0;
        break;
    default:
        break;
    }
}

// Page 1 stores its sense as "hide" and pages 2 and 3 store theirs as "show", so the flag is
// inverted for the latter two. Other pages have no sense and are ignored.
void FilterDialogState::setPageHide(int32_t page, bool hide) {
    if (page == 1) setPage1Hide(hide);
    if (page == 2) setPage2Show(!hide);
    if (page == 3) setPage3Show(!hide);
}

std::string FilterDialogState::pageNote(int32_t page) const {
    // A page that hides its matches shows the rest, so the note names the opposite of the page's
    // own sense. Page numbers other than 1 and 2 are answered as page 3.
    const bool hidden = page == 1 ? page1Hide() : page == 2 ? !page2Show() : !page3Show();
    return hidden ? "(show everything else)" : "(hide everything else)";
}

int32_t FilterDialogState::impactArea() const {
    // A stored value above 4 matches no choice and is reported as -1, so that no area appears
    // selected; the stored byte stays as it is.
    return filter_.impactArea <= kImpactAreaHighestChoice ? filter_.impactArea : -1;
}

void FilterDialogState::setImpactArea(int32_t area) {
    if (area >= 0 && area <= kImpactAreaHighestChoice)
        filter_.impactArea = static_cast<uint8_t>(area);
}

uint8_t FilterDialogState::unit(FilterCount count) const {
    return filter_.*kUnitFields[Index(count)];
}

// A unit above kUnitYears is ignored and the earlier one stays.
void FilterDialogState::setUnit(FilterCount count, uint8_t unit) {
    if (unit <= kUnitYears) filter_.*kUnitFields[Index(count)] = unit;
}

void FilterDialogState::setSearchPhrase(std::string_view text) {
    // Cut to the capacity but not trimmed; readBack does the trimming.
    searchPhrase_ = std::string(text.substr(0, kFilterSearchPhraseCapacity));
}

void FilterDialogState::setDescription(std::string_view text) {
    description_ = std::string(text.substr(0, kFilterDescriptionEditLength));
}

const std::string& FilterDialogState::countText(FilterCount count) const {
    return countTexts_[Index(count)];
}

void FilterDialogState::setCountText(FilterCount count, std::string_view text) {
    countTexts_[Index(count)] = countEditText(text);
}

char FilterDialogState::udfMark(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < udfMarks_.size()
               ? udfMarks_[static_cast<size_t>(row)]
               : ' ';
}

// Any mark other than 'M' or 'N' clears the row, so the vector holds just those two letters and
// blanks, the values readBack distinguishes.
void FilterDialogState::setUdfMark(int32_t row, char mark) {
    if (row < 0 || static_cast<size_t>(row) >= udfMarks_.size()) return;
    udfMarks_[static_cast<size_t>(row)] = (mark == 'M' || mark == 'N') ? mark : ' ';
}

void FilterDialogState::toggleUdfMark(int32_t row, char mark) {
    // Each row has one mark, so "marked" and "not marked" replace each other. On a row with 'N',
    // toggling 'M' gives 'M', and toggling 'M' again gives a blank.
    setUdfMark(row, udfMark(row) == mark ? ' ' : mark);
}

std::string FilterDialogState::reportRowName(int32_t row) const {
    const size_t udfRows = lists_.udfNames.size();
    // The range check comes before the split into fields and selections, because r - udfRows is a
    // valid index only for rows inside reportChoices_.
    if (row < 0 || static_cast<size_t>(row) >= reportChoices_.size()) return {};
    const size_t r = static_cast<size_t>(row);
    return r < udfRows ? lists_.udfNames[r] : lists_.udsNames[r - udfRows];
}

bool FilterDialogState::reportChoice(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < reportChoices_.size() &&
           reportChoices_[static_cast<size_t>(row)];
}

void FilterDialogState::setReportChoice(int32_t row, bool on) {
    if (row >= 0 && static_cast<size_t>(row) < reportChoices_.size())
        reportChoices_[static_cast<size_t>(row)] = on;
}

bool FilterDialogState::treeCheck(int32_t entry) const {
    return entry >= 0 && static_cast<size_t>(entry) < treeChecks_.size() &&
           treeChecks_[static_cast<size_t>(entry)];
}

void FilterDialogState::setTreeCheck(int32_t entry, bool on) {
    if (entry < 0 || static_cast<size_t>(entry) >= treeChecks_.size()) return;
    // A node stands for a whole selection and not for an option. If it could be checked, readBack
    // would write its text into udsMarked as though it were a marked option.
    if (isSelectionNodeEntry(lists_.treeEntries[static_cast<size_t>(entry)])) return;
    treeChecks_[static_cast<size_t>(entry)] = on;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FilterDialogState::setPageChecks(int32_t page, bool on) {
    // Writes the boxes directly and does not apply the exclusions of setCheck. Turning on page 2
    // this way would set overdue and notOverdue together, so the callers use it to turn on pages 1
    // and 4 and merely to clear pages 2 and 3.
    for (const FilterCheckInfo& info : kChecks) {
        if (info.page != page) continue;
        uint8_t& value = filter_.*info.field;
        if (info.bit < 0)
            value = on ? 1 : 0;
        else if (on)
            value |= filterBit(info.bit);
        else
            value &= static_cast<uint8_t>(~filterBit(info.bit));
    }
}

void FilterDialogState::clearAllPage1() {
    setPageChecks(1, false);
    // The page-1 options that have no box of their own go with the boxes.
    filter_.levelBlank = 0;
    filter_.levelExtraBlank = 0;
    filter_.perfFlag = 0;
    filter_.costFlag = 0;
    filter_.schdFlag = 0;
    // The N/A questions box belongs to page 4 in the check table, so clearing page 1 does not
    // reach it and it has to be named here; checkAllPage1 does the same.
    setCheck(C::RptNaQuestions, false);
    std::fill(treeChecks_.begin(), treeChecks_.end(), false);
}

void FilterDialogState::checkAllPage1() {
    // The option tree and the page-1 fields without a box are left as they are, so this is not the
    // exact reverse of clearAllPage1.
    setPageChecks(1, true);
    setCheck(C::RptNaQuestions, true);
}

void FilterDialogState::clearAllPage2() {
    searchPhrase_.clear();
    personName_.clear();
    for (auto& text : countTexts_) text.clear();
    setPageChecks(2, false);
    for (auto field : kUnitFields) filter_.*field = kUnitDays;
    // Must follow setPageChecks, which clears all role bits including this one. An empty page 2
    // thus keeps the perform role chosen.
    setCheck(C::RolePerform, true);
}

void FilterDialogState::clearAllPage3() {
    setPageChecks(3, false);
    // The user-defined field marks have no rows in the check table and are cleared separately.
    std::fill(udfMarks_.begin(), udfMarks_.end(), ' ');
}

void FilterDialogState::checkAllPage4() {
    setPageChecks(4, true);
    std::fill(reportChoices_.begin(), reportChoices_.end(), true);
    // The action choice is a byte with four values and not a box, so setPageChecks does not cover
    // it. "All" on this page selects the current actions and not kReportActionsAll.
    filter_.rptActions = kReportActionsCurrent;
}

void FilterDialogState::checkNonePage4() {
    setPageChecks(4, false);
    std::fill(reportChoices_.begin(), reportChoices_.end(), false);
    filter_.rptActions = kReportActionsNone;
}

void FilterDialogState::reset() {
    description_.clear();
    setPage1Hide(true);
    setPage2Show(true);
    setPage3Show(true);
    // The page-1 clearing comes before checkAllPage4, which switches on every page-4 box, N/A
    // questions included.
    clearAllPage1();
    clearAllPage2();
    clearAllPage3();
    checkAllPage4();
    // Has to stay after checkAllPage4; placed earlier, it would be undone and N/A questions would
    // be on after a reset.
    setCheck(C::RptNaQuestions, false);
    std::fill(treeChecks_.begin(), treeChecks_.end(), false);
}

void FilterDialogState::stepReportActions() {
    // Steps none, current, incomplete, all, then none again: 2 becomes 3, and 3 becomes 0. Testing
    // with >= also brings a stored value above 3 back to 0.
    filter_.rptActions = filter_.rptActions >= kReportActionsAll
                             ? kReportActionsNone
                             : static_cast<uint8_t>(filter_.rptActions + 1);
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

struct LetterCheck {
    char letter;
    FilterCheck check;
};

// handleKey searches the page's table before its special letters, so a letter listed here takes
// precedence over them. 'A' is the exception: it is answered as select-all before the tables are
// searched and would have no effect in one.
constexpr LetterCheck kPage1Letters[] = {
    {'B', C::LevelLow}, {'D', C::LevelMedium},  {'E', C::LevelHigh},    {'F', C::LevelTbd},
    {'G', C::LevelNa},  {'K', C::GroupProcess}, {'L', C::GroupProduct}, {'M', C::GroupProblem},
};
constexpr LetterCheck kPage2Letters[] = {
    {'J', C::SearchNames},     {'K', C::SearchNotes},   {'L', C::SearchText},
    {'M', C::SearchReference}, {'N', C::SearchActions},
};
// 'Y' and 'N' must stay out of this table. They begin the two-stroke marking of user-defined
// fields, and an entry here would be found first and make that unreachable.
constexpr LetterCheck kPage3Letters[] = {
    {'B', C::Likelihood1},      {'D', C::Likelihood2},   {'E', C::Likelihood3},
    {'F', C::Likelihood4},      {'G', C::Likelihood5},   {'H', C::LikelihoodUnknown},
    {'I', C::CompliantYes},     {'J', C::CompliantNo},   {'K', C::CompliantPartial},
    {'L', C::CompliantUnknown}, {'M', C::CompliantNa},   {'1', C::Impact1},
    {'2', C::Impact2},          {'3', C::Impact3},       {'4', C::Impact4},
    {'5', C::Impact5},          {'6', C::ImpactUnknown}, {'7', C::ImpactNa},
};
// 'Z' is listed here, so on this page Ctrl+Z toggles the action descriptions and does not reach an
// edit as undo. 'W' and 'Y' are left free for the action choice and the two-stroke field choice.
constexpr LetterCheck kPage4Letters[] = {
    {'B', C::RptInitiate},        {'D', C::RptMonitor},
    {'E', C::RptApprove},         {'F', C::RptRiskNotes},
    {'G', C::RptBeginActivity},   {'H', C::RptLastUpdated},
    {'I', C::RptRiskDesc},        {'J', C::RptLikelihood},
    {'K', C::RptCompliant},       {'L', C::RptWeight},
    {'M', C::RptReference},       {'N', C::RptPerformer},
    {'O', C::RptQuestionUpdated}, {'P', C::RptQuestionNotes},
    {'Q', C::RptNaQuestions},     {'R', C::RptImpactPerformance},
    {'S', C::RptImpactSafety},    {'T', C::RptImpactCost},
    {'U', C::RptImpactSchedule},  {'Z', C::RptActionDesc},
};

// An unknown page gives an empty span, so the search in handleKey finds nothing.
std::span<const LetterCheck> lettersOfPage(int32_t page) {
    switch (page) {
    case 1:
        return kPage1Letters;
    case 2:
        return kPage2Letters;
    case 3:
        return kPage3Letters;
    case 4:
        return kPage4Letters;
    default:
        return {};
    }
}

// Compares with upper-case codes only, so handleKey expects key codes such as 'A' for the A key
// whatever the Shift state, not typed characters.
bool IsLetter(int32_t key) {
    return key >= 'A' && key <= 'Z';
}

bool IsDigit(int32_t key) {
    return key >= '0' && key <= '9';
}

} // namespace

FilterKeyResult FilterDialogState::handleKey(int32_t page, const FilterKeyStroke& s) {
    using A = FilterKeyAction;
    // A stroke that completes a two-stroke command is handled before everything else, since the
    // same letter could otherwise toggle a box of the page. The wait is cleared as it is read, so
    // it lasts for one stroke whatever that stroke is.
    if (pending_ != FilterPendingKey::None) {
        const FilterPendingKey pending = std::exchange(pending_, FilterPendingKey::None);
        // Ctrl may still be held for the second stroke, but Alt may not. The letter gives the row:
        // 'C' - 'A' is 2, the row captioned (c). A letter past the last row changes no mark, yet
        // still ends the wait and counts as handled.
        if (IsLetter(s.key) && !s.alt) {
            const int32_t row = s.key - 'A';
            if (pending == FilterPendingKey::ReportChoice)
                setReportChoice(row, !reportChoice(row));
            else if (row < static_cast<int32_t>(udfMarks_.size()))
                toggleUdfMark(row, pending == FilterPendingKey::UdfMarked ? 'M' : 'N');
            return {A::Changed};
        }
        // Any other key ends the wait and then does what it does.
    }

    switch (s.key) {
    case kFilterKeyF1:
        // With both modifiers held, Ctrl decides and the keyboard help is shown.
        return {s.ctrl ? A::KeyboardHelp : s.alt ? A::PageHelp : A::Help};
    case kFilterKeyF5:
        reset();
        return {A::Changed};
    case kFilterKeyF6:
        if (page == 1) checkAllPage1();
        if (page == 4) checkAllPage4();
        // Pages 2 and 3 have no "check all"; the key is taken there without changing anything.
        return {page == 1 || page == 4 ? A::Changed : A::Consumed};
    case kFilterKeyF8:
        if (page == 1) clearAllPage1();
        if (page == 2) clearAllPage2();
        if (page == 3) clearAllPage3();
        if (page == 4) checkNonePage4();
        return {A::Changed};
    case kFilterKeyF10:
        return {A::Accept};
    default:
        break;
    }

    // The digit itself is the page number: Alt+3 gives '3' - '0', which is page 3.
    if (s.alt && !s.ctrl && s.key >= '1' && s.key <= '4') return {A::ShowPage, s.key - '0'};
    // From here on only Ctrl without Alt counts. On Windows AltGr arrives as Ctrl+Alt, so
    // characters typed with it go on to the edits.
    if (!s.ctrl || s.alt) return {A::Pass};

    if (s.shift) {
        if (!IsLetter(s.key)) return {A::Pass};
        // Must be tested before the plain Ctrl letters, because H and S without Shift are box
        // letters on some pages.
        if (page >= 1 && page <= 3 && (s.key == 'H' || s.key == 'S')) {
            setPageHide(page, s.key == 'H');
            return {A::Changed};
        }
        return {A::Consumed};
    }
    if (!IsLetter(s.key) && !IsDigit(s.key)) return {A::Pass};
    if (s.key == 'A') return {A::SelectAll};
    // The first match ends the search, so a letter must appear once in a page's table. The table
    // is searched before the clipboard keys are passed on, which lets a page claim one of them.
    for (const LetterCheck& entry : lettersOfPage(page)) {
        if (entry.letter == s.key) {
            toggle(entry.check);
            return {A::Changed};
        }
    }
    if (page == 3 && (s.key == 'Y' || s.key == 'N')) {
        // Nothing is marked yet; the next stroke picks the row and uses this value to choose
        // between 'M' and 'N'.
        pending_ = s.key == 'Y' ? FilterPendingKey::UdfMarked : FilterPendingKey::UdfNotMarked;
        return {A::Changed};
    }
    if (page == 4 && s.key == 'Y') {
        pending_ = FilterPendingKey::ReportChoice;
        return {A::Changed};
    }
    if (page == 4 && s.key == 'W') {
        stepReportActions();
        return {A::Changed};
    }
    // Reached by digits the page's table does not list, such as 8 on page 3 or any digit on page
    // 1.
    if (IsDigit(s.key)) return {A::Pass};
    // The edits keep their clipboard and undo keys where a page gives the letter no meaning.
    if (s.key == 'C' || s.key == 'V' || s.key == 'X' || s.key == 'Z') return {A::Pass};
    return {A::Consumed};
}

// ---------------------------------------------------------------------------------------------
// Captions, help and the dialog's effect on the program

std::string filterDialogCaption(FilterMode kind, int32_t index) {
    if (kind == fmHighlight) return "Highlighting Options (Templates/Risks)";
    // The primary filter counts as the first, so the additional filter with index 0 is captioned
    // with the ordinal of 2.
    if (kind == fmAdditional) return OrdinalText(index + 2) + " Filter (Templates/Questions/Risks)";
    return "Filtering Options (Templates/Questions/Risks)";
}

bool filterDialogShowsCombinePanel(int32_t index) {
    // A negative index stands for a filter that is not one of the additional ones and so has
    // nothing to be combined with.
    return index >= 0;
}

bool filterDialogShowsReportPage(FilterMode kind) {
    return kind == fmPrimary;
}

std::string filterHelpTopic(FilterMode kind) {
    if (kind == fmHighlight) return "Highlight Filter";
    if (kind == fmAdditional) return "Additional Filters";
    return "Filter Options";
}

std::string filterPageHelpTopic(FilterMode kind, int32_t page) {
    static const char* const kPages[] = {"Include/Exclude", "Query Filter", "Condition Filter",
                                         "Report Options"};
    if (page < 1 || page > 4) return {};
    if (kind == fmHighlight) {
        // The highlight filter has no report page, so there is no topic to name. The range test
        // above also keeps page - 1 within the four titles.
        if (page == 4) return {};
        return std::string(kPages[page - 1]) + " (Highlight Filter)";
    }
    return std::string(kPages[page - 1]) + " (Filter)";
}

std::string filterPageKeyboardHelp(int32_t page) {
    static const char* const kCommon =
        "\r\rF5: Reset filter (show everything)\rF10: Accept/apply current filter settings";
    const char* text = nullptr;
    switch (page) {
    // The key ranges in these texts are written by hand. A change to the letter tables or to
    // handleKey has to be repeated here.
    case 1:
        text = "PAGE 1:\r\rAlt-F1: On-line help for Include/Exclude specifically\r"
               "Alt + 1-4: Switch to that page\rCtrl + B-G,K-M: Check/Uncheck "
               "specified option\r\rF6: Check all options\rF8: Uncheck all options";
        break;
    case 2:
        text = "PAGE 2:\r\rAlt-F1: On-line help for Query Filter specifically\r"
               "Alt + 1-4: Switch to that page\rCtrl + J-N: Check/Uncheck specified "
               "option\rCtrl + Shift + H/S: Hide/Show results\r\rF8: Uncheck all "
               "options";
        break;
    case 3:
        text = "PAGE 3:\r\rAlt-F1: On-line help for Condition Filter specifically\r"
               "Alt + 1-4: Switch to that page\rCtrl + B-H: Check/Uncheck "
               "likelihood\rCtrl + I-M: Check/Uncheck compliance\rCtrl + 1-7: "
               "Check/Uncheck impact\rCtrl + Y, letter: Check/Uncheck user-defined "
               "field\rCtrl + N, letter: Check/Uncheck \"Not\" user-defined field\r"
               "Ctrl + Shift + H/S: Hide/Show results\r\rF8: Uncheck all options";
        break;
    case 4:
        text = "PAGE 4:\r\rAlt-F1: On-line help for Report Options specifically\r"
               "Alt + 1-4: Switch to that page\rCtrl + B-U: Check/Uncheck specified "
               "option\rCtrl + W: Step through the action items choice\rCtrl + Z: "
               "Include action descriptions\rCtrl + Y, letter: Check/Uncheck "
               "additional field\r\rF6: Check all options\rF8: Uncheck all options";
        break;
    default:
        return {};
    }
    // The page's own keys, then those common to every page.
    std::string help(text);
    help += kCommon;
    return help;
}

std::string filterPageNote(int32_t page) {
    if (page == 4)
        return "This page is only applicable to Detailed Reports output; selected items will be "
               "included, all other fields will not.  These options are modified here simply for "
               "convenience, since this data is saved as part of the filter file.";
    return "NOTE:  When options are selected from multiple groups, only those records which meet "
           "at least one condition from *every* group [with marked options] will be displayed or "
           "hidden.";
}

// Grows the list to addlFilterCount and does not shrink it, so filters beyond a lowered count keep
// their contents. A negative count is treated as zero. On return there is a state text for each
// filter, which lets callers index both lists with the same number.
void ensureAdditionalFilters() {
    const size_t count = static_cast<size_t>(std::max(0, addlFilterCount));
    if (gAdditionalFilterStates.size() < gAdditionalFilters.size())
        gAdditionalFilterStates.resize(gAdditionalFilters.size());
    while (gAdditionalFilters.size() < count) {
        const size_t k = gAdditionalFilters.size();
        // A new filter starts from the stored default for its position. Where there is none, or
        // the text does not parse, it starts from the reset state, and that text is then the one
        // recorded for it.
        std::string state = k < defAddlFilterStr.size() ? defAddlFilterStr[k] : std::string();
        TFilter filter;
        InitFilter(filter);
        if (state.empty() || !ParseFilterText(state, filter)) {
            state = kResetFilterState;
            ParseFilterText(state, filter);
        }
        gAdditionalFilters.push_back(std::move(filter));
        // The state list may already reach this position, since only its minimum length is ensured
        // above; appending then would shift texts away from their filters.
        if (gAdditionalFilterStates.size() < gAdditionalFilters.size())
            gAdditionalFilterStates.push_back(std::move(state));
    }
}

TFilter* programFilter(FilterMode kind, int32_t index) {
    if (kind == fmPrimary) return &gPrimaryFilter;
    if (kind == fmHighlight) return &gHighlightFilter;
    if (kind != fmAdditional) return nullptr;
    // Run before the range check, so that an index below addlFilterCount has a filter to return.
    // The pointer leads to the program's own filter, and changes through it take effect there; an
    // index outside the list gives nullptr.
    ensureAdditionalFilters();
    if (index < 0 || static_cast<size_t>(index) >= gAdditionalFilters.size()) return nullptr;
    return &gAdditionalFilters[static_cast<size_t>(index)];
}

void resetProgramFilters(const OpenElements& elements) {
    const std::string full = kResetFilterState;
    // The highlight filter has no report options, so its text stops before section [4]. If the
    // marker were absent, find would return npos and substr would keep the whole text.
    gHighlightFilterState = full.substr(0, full.find("[4]"));
    ParseFilterText(gHighlightFilterState, gHighlightFilter);
    gFilterState = full;
    ParseFilterText(gFilterState, gPrimaryFilter);
    ensureAdditionalFilters();
    // Text and filter are set together for each position, so that the stored state describes the
    // filter in force. ensureAdditionalFilters has made the state list long enough for this index.
    for (size_t k = 0; k < gAdditionalFilters.size(); ++k) {
        gAdditionalFilterStates[k] = full;
        ParseFilterText(full, gAdditionalFilters[k]);
    }
    ApplyFilterToElements(elements, gPrimaryFilter, fmPrimary, -1);
}

void commitFilterDialog(const OpenElements& elements, const TFilter& edited, FilterMode kind,
                        int32_t index, TFilter& target) {
    // The text is made once from the edited filter and moved into the state of its kind. The kinds
    // exclude each other, so at most one of the moves below takes place.
    std::string state = FilterStateAsStr(edited, false);
    if (kind == fmPrimary) gFilterState = std::move(state);
    if (kind == fmHighlight) gHighlightFilterState = std::move(state);
    if (kind == fmAdditional) {
        ensureAdditionalFilters();
        if (index >= 0 && static_cast<size_t>(index) < gAdditionalFilterStates.size())
            gAdditionalFilterStates[static_cast<size_t>(index)] = std::move(state);
    }
    // The program's filter is replaced before it is applied, since the call at the end reads
    // target and not edited.
    CopyFilter(edited, target);
    // The dialog changed no element: the tables kept by the last refresh that recomputed the
    // levels still hold, unless something has forgotten them since.
    const TFilterApplicationBatch batch(FilterTables::Reuse);
    ApplyFilterToElements(elements, target, kind, -1);
}

bool saveFilterFileAsked(const std::string& path, const TFilter& filter) {
    // Checked before the overwrite question, so the user is not asked about a place that is
    // refused anyway. A result of false covers refusal, a declined overwrite and a failed save
    // alike.
    if (!platform::saveTargetAllowed(platform::NativePath(path))) return false;
    if (platform::fileSystem().exists(platform::NativePath(path))) {
        const std::string question =
            std::string(kOverwriteFilterFileQuestion) + "\r\r" + platform::utf8ToCp1252(path);
        // Only an explicit Yes goes on to the save; any other result leaves the existing file
        // untouched.
        if (platform::ui().messageBox(platform::MessageKind::Warning, question, "",
                                      platform::buttons::YesNo) != platform::idYes)
            return false;
    }
    return saveFilterFile(path, filter);
}

// Stores the filter's text form as a default and leaves the program's current filters alone. The
// default of an additional filter is read by ensureAdditionalFilters when it creates the filter at
// that position.
bool saveFilterAsDefault(const TFilter& filter, FilterMode kind, int32_t index) {
    std::string* stored = nullptr;
    if (kind == fmPrimary) stored = &defaultFilterStr;
    if (kind == fmHighlight) stored = &defaultLowFilterStr;
    // The stored defaults of the additional filters are registered with the settings when the
    // program starts; their number does not change while it runs.
    if (kind == fmAdditional && index >= 0 && static_cast<size_t>(index) < defAddlFilterStr.size())
        stored = &defAddlFilterStr[static_cast<size_t>(index)];
    // Reached for an unknown kind or an additional index without a stored default. It comes before
    // the question, so the user is not asked to confirm something that cannot be stored.
    if (stored == nullptr) return false;

    bool& silenced = gWarningFlags[static_cast<size_t>(kSaveAsDefaultWarningSlot)];
    if (ShowOptionalWarning(kSaveAsDefaultQuestion, platform::MessageKind::Warning,
                            platform::buttons::OKCancel, silenced) != platform::idOk)
        return false;
    *stored = FilterStateAsStr(filter, false);
    // Shown after the default has been replaced, so the message reports a finished step; its
    // answer is not used.
    platform::ui().messageBox(platform::MessageKind::Information, kSavedAsDefaultMessage, "",
                              platform::buttons::OK);
    return true;
}

} // namespace korva
