/*
 * Edits an element's milestones in a detached working set, so nothing reaches the element until
 * applyMilestoneWorkSet copies it back. loadMilestoneWorkSet fills the set, the shifting, sorting
 * and moving helpers change it, and confirmMilestoneOk decides with the user whether it may be
 * accepted. A second path works on bare arrays of day numbers: validateMilestoneDates reports
 * problems and writeMilestoneDates stores the dates. In both, a date of 0 or less means undated.
 * Storing marks the element modified when something changed and brings the dates of its activities
 * up to date.
 */
#include "setup/MilestoneRules.h"

#include <algorithm>

#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/ShellSort.h"
#include "model/UteqBits.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

bool IsBlank(const std::string& text) {
    return platform::trimmedView(text).empty();
}

// Takes 64 bits so that a date plus a large shift cannot overflow before it is limited.
int32_t clampDay(int64_t day) {
    return static_cast<int32_t>(std::clamp<int64_t>(day, kMilestoneMinDay, kMilestoneMaxDay));
}

} // namespace

// The count is limited to the array's size before it is used as an index. If the element has fewer
// slots than its count says, the remaining entries stay blank but still count.
MilestoneWorkSet loadMilestoneWorkSet(const TElement& element) {
    MilestoneWorkSet set;
    set.count = std::clamp(element.milestoneCount, 0, kMilestoneMax);
    for (int32_t i = 0; i < set.count && static_cast<size_t>(i) < element.milestones.size(); ++i) {
        const TMilestone& m = element.milestones[static_cast<size_t>(i)];
        set.entries[static_cast<size_t>(i)] = {m.name, m.caption, m.text, m.date};
    }
    return set;
}

// dates[index] must still hold the old date when this is called. With dates {100, 0, 130}, index 0
// and entryDate 110 the answer is true, because entry 2 is dated; for index 2 it is false, as
// nothing follows.
bool dateShiftApplies(const int32_t* dates, int32_t count, int32_t index, int32_t entryDate) {
    if (index < 0 || index >= count) return false;
    const int32_t date = dates[index];
    if (date <= 0 || entryDate <= 0 || date == entryDate) return false;
    for (int32_t k = index + 1; k < count; ++k)
        if (dates[k] > 0) return true;
    return false;
}

// Entry `index` itself is not moved, and undated entries stay undated. With {100, 0, 130}, index 0
// and delta 10, entry 2 becomes 140 and {2} is returned. Dates that hit the limit lose their
// spacing, so the opposite shift may not restore them.
std::vector<int32_t> shiftLaterDates(int32_t* dates, int32_t count, int32_t index, int32_t delta) {
    std::vector<int32_t> changed;
    for (int32_t k = index + 1; k < count; ++k) {
        if (dates[k] <= 0) continue;
        const int32_t moved = clampDay(int64_t(dates[k]) + delta);
        if (moved != dates[k]) {
            dates[k] = moved;
            changed.push_back(k);
        }
    }
    return changed;
}

std::array<int32_t, kMilestoneMax> workSetDates(const MilestoneWorkSet& set) {
    std::array<int32_t, kMilestoneMax> dates{};
    for (size_t i = 0; i < dates.size(); ++i) dates[i] = set.entries[i].date;
    return dates;
}

// Overwrites every slot, including those past set.count, so start from the array workSetDates
// returns rather than a partly filled one.
void setWorkSetDates(MilestoneWorkSet& set, const std::array<int32_t, kMilestoneMax>& dates) {
    for (size_t i = 0; i < dates.size(); ++i) set.entries[i].date = dates[i];
}

void SortMilestones(MilestoneWorkSet& set) {
    auto& s = set.entries;
    ShellSortObj(
        set.count,
        [&s](int32_t i, int32_t j) -> uint8_t {
            const MilestoneEntry& a = s[static_cast<size_t>(i)];
            const MilestoneEntry& b = s[static_cast<size_t>(j)];
            // Undated milestones go last.
            if (a.date <= 0 && b.date > 0) return kShellOutOfOrder;
            // Without this line the comparison below would take a dated entry before an undated
            // one, such as 100 before 0, as out of order.
            if (a.date > 0 && b.date <= 0) return 0;
            if (a.date != b.date) return a.date > b.date ? kShellOutOfOrder : 0;
            // Shell sort does not keep the order of equal entries, so the name settles ties and
            // makes the result repeatable.
            return a.name > b.name ? kShellOutOfOrder : 0;
        },
        [&s](int32_t i, int32_t j) {
            std::swap(s[static_cast<size_t>(i)], s[static_cast<size_t>(j)]);
        });
}

// Rotating keeps the order of the entries in between. With A B C D, moving 0 to 2 gives B C A D,
// and moving 2 to 0 gives C A B D. Dates travel with their entries, so the set may be out of date
// order afterwards.
void moveMilestone(MilestoneWorkSet& set, int32_t from, int32_t to) {
    if (from < 0 || to < 0 || from >= set.count || to >= set.count || from == to) return;
    auto first = set.entries.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

int32_t firstUndatedMilestone(const MilestoneWorkSet& set) {
    for (int32_t i = 0; i < set.count; ++i)
        if (set.entries[static_cast<size_t>(i)].date <= 0) return i;
    return -1;
}

bool hasBlankMilestoneField(const MilestoneWorkSet& set) {
    for (int32_t i = 0; i < set.count; ++i) {
        const MilestoneEntry& m = set.entries[static_cast<size_t>(i)];
        if (IsBlank(m.name) || IsBlank(m.caption) || IsBlank(m.text)) return true;
    }
    return false;
}

// Returns the later entry of the pair, so a hit is at least 1. Equal dates pass here, and an
// undated entry after a dated one counts as out of order, which is why confirmMilestoneOk looks
// for undated entries first.
int32_t firstMilestoneOutOfOrder(const MilestoneWorkSet& set) {
    for (int32_t i = 1; i < set.count; ++i)
        if (set.entries[static_cast<size_t>(i)].date < set.entries[static_cast<size_t>(i - 1)].date)
            return i;
    return -1;
}

// Compares neighbours only, so it finds every duplicate only once the dates are in ascending
// order.
int32_t firstMilestoneSameDate(const MilestoneWorkSet& set) {
    for (int32_t i = 1; i < set.count; ++i)
        if (set.entries[static_cast<size_t>(i)].date ==
            set.entries[static_cast<size_t>(i - 1)].date)
            return i;
    return -1;
}

std::string outOfOrderMessage(const std::string& upper, const std::string& lower) {
    return "\"" + upper + "\" and \"" + lower + "\" are not in order!" + "\r\r" +
           "You can re-order them by date; if you do not, then\r" +
           "you MUST correct the dates so that the milestones\r" +
           "ARE in order, before you can exit this dialog.\r\rRe-order milestones?";
}

std::string sameDateMessage(const std::string& first, const std::string& second) {
    return first + " must be *earlier* than " + second + "!" +
           "\r\rMilestone phases (the period between successive\r" +
           "milestones) must be at least one day long, so it is not\r" +
           "possible for two milestones to have the same date!";
}

// The checks build on each other, so their order matters. Even after sorting the result is false:
// the caller has to show the new order and ask again, and that next pass catches equal dates.
bool confirmMilestoneOk(MilestoneWorkSet& set, bool& sorted) {
    using namespace platform;
    sorted = false;
    if (firstUndatedMilestone(set) >= 0) {
        ui().messageBox(MessageKind::Warning, kAllDatesMessage, "", buttons::OK);
        return false;
    }
    // The one check the user may override; any answer but Ignore stops here.
    if (hasBlankMilestoneField(set) &&
        ui().messageBox(MessageKind::Warning, kBlankFieldsMessage, "",
                        buttons::OK | buttons::Ignore) != idIgnore)
        return false;
    if (const int32_t i = firstMilestoneOutOfOrder(set); i > 0) {
        if (ui().messageBox(MessageKind::Warning,
                            outOfOrderMessage(set.entries[static_cast<size_t>(i - 1)].name,
                                              set.entries[static_cast<size_t>(i)].name),
                            "", buttons::YesNo) == idYes) {
            SortMilestones(set);
            sorted = true;
        }
        return false;
    }
    if (const int32_t i = firstMilestoneSameDate(set); i > 0) {
        ui().messageBox(MessageKind::Warning,
                        sameDateMessage(set.entries[static_cast<size_t>(i - 1)].name,
                                        set.entries[static_cast<size_t>(i)].name),
                        "", buttons::OK);
        return false;
    }
    return true;
}

// False means either that nothing differed or that the set was refused. Element slots past
// set.count keep their old contents.
bool applyMilestoneWorkSet(TElement& element, const MilestoneWorkSet& set) {
    if (set.count < 0 || !ensureMilestoneSlots(element, std::max(set.count, kMilestoneSlots)))
        return false;
    const bool countChanged = AssignIfChangedInt(element.milestoneCount, set.count);
    bool fieldChanged = false;
    for (int32_t i = 0; i < set.count; ++i) {
        const MilestoneEntry& from = set.entries[static_cast<size_t>(i)];
        TMilestone& to = element.milestones[static_cast<size_t>(i)];
        // `|=` evaluates its right side each time; with `||` the first change would keep the later
        // fields from being copied.
        fieldChanged |= AssignIfChangedStr(to.name, from.name);
        fieldChanged |= AssignIfChangedStr(to.caption, from.caption);
        fieldChanged |= AssignIfChangedStr(to.text, from.text);
        fieldChanged |= AssignIfChangedInt(to.date, from.date);
        // A slot taken into use for the first time joins the object index.
        if (to.objectId == 0) RegisterObject(element, to, true);
    }
    // Runs after the milestones are written, so the items are handled against the new count and
    // dates.
    if (countChanged) {
        TRiskType& processes = element.riskTypes[0];
        for (int32_t k = 0; k < processes.itemCount; ++k)
            if (TItem* item = processes.items.Get(k)) ActivityDateToMilestone(element, *item);
    }
    if (fieldChanged) RecomputeActivityDates(element);
    if (countChanged || fieldChanged) element.modified = 1;
    return countChanged || fieldChanged;
}

// `last` is an index, not a count, and bit i of the issues stands for milestone i. With {100, 0,
// 90} and last 2 only bit 1 is set, since a pair with an undated side is not compared.
MilestoneIssues validateMilestoneDates(const int32_t* dates, int32_t last,
                                       const TElement& element) {
    MilestoneIssues result;
    std::string lines;
    const auto nameOf = [&element](int32_t i) -> std::string {
        return static_cast<size_t>(i) < element.milestones.size()
                   ? element.milestones[static_cast<size_t>(i)].name
                   : std::string();
    };
    last = std::min(last, kMilestoneMax - 1);
    bool undated = false;
    for (int32_t i = 0; i <= last; ++i) {
        if (dates[i] > 0) continue;
        result.issues |= 1u << i;
        // One memo line covers all undated milestones, while each sets its own bit.
        if (!undated) lines += " * All Dates must be filled in.\r\n";
        undated = true;
    }
    for (int32_t i = 1; i <= last; ++i) {
        if (dates[i - 1] <= 0 || dates[i] <= 0 || dates[i - 1] < dates[i]) continue;
        result.issues |= 1u << i;
        lines += " * The \"" + nameOf(i) + "\" milestone must come after the \"" + nameOf(i - 1) +
                 "\" milestone.\r\n";
    }
    if (result.any()) {
        // Drops the final CR LF; an issue always comes with at least one line, so the length
        // cannot go below zero.
        result.memo = "Please edit the milestone dates to meet the following conditions:\r\n" +
                      lines.substr(0, lines.size() - 2);
    } else {
        result.memo = kNoIssuesText;
    }
    return result;
}

bool writeMilestoneDates(TElement& element, const std::array<int32_t, kMilestoneMax>& dates) {
    ensureMilestoneSlots(element, kMilestoneMax);
    bool changed = false;
    for (size_t i = 0; i < dates.size() && i < element.milestones.size(); ++i)
        changed |= AssignIfChangedInt(element.milestones[i].date, dates[i]);
    if (changed) element.modified = 1;
    // Tests the element's flag, not `changed`, so activity dates are also recomputed when an
    // earlier edit had already marked the element.
    if (element.modified) RecomputeActivityDates(element);
    return changed;
}

} // namespace korva
