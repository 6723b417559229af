/*
 * Computes what the item editors display and decides what they may change, from values passed in
 * and without touching a widget. Texts such as the caption, the rank and the time label are built
 * here, and so are the rights and colours of the fields. The functions on actions read a completed
 * date of 0 as still open. ApplyDefaultPerformer and appendReference are the two that write to an
 * item or a reference list, and both leave it as it was when they return false.
 */
#include "assessment/ItemEditorRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/DueDates.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"

namespace korva {

// Each rank from 1 to 25 occurs once, so no two cells tie. The table is not symmetric: likelihood
// 5 with impact 1 ranks 17, likelihood 1 with impact 5 ranks 16.
const std::array<std::array<int32_t, 5>, 5> RiskRankTable = {{
    {25, 23, 21, 18, 16},
    {24, 19, 14, 12, 9},
    {22, 15, 11, 7, 5},
    {20, 13, 8, 4, 2},
    {17, 10, 6, 3, 1},
}};

const char* const kDueDateWithoutTextWarning =
    "A due date has been specified without a text description - the due date will be discarded.";
const char* const kActionWithoutDueDateWarning =
    "A next action has been specified without a due date - the action will be discarded.";
const char* const kAttachReferenceWarning =
    "In order to be sure that other users will be able\rto view your referenced files, please "
    "try to locate\rfiles that you want to reference on a shared network\rdrive where other "
    "users will have access.";

namespace {

bool blankText(std::string_view text) {
    // A text made of the single byte 0xFF counts as blank too, just like one that is empty after
    // trimming.
    return text == "\xFF" || platform::trimmedView(text).empty();
}

// The format must take exactly one double. A result longer than 63 characters is cut by snprintf.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string itemEditorCaption(std::string_view kindLabel, std::string_view elementName,
                              std::string_view categoryCaption) {
    std::string name = platform::trimmed(elementName);
    // The cut counts bytes and comes before the ":  " is added, so a long name still ends in its
    // colon.
    if (name.size() > 64) name.resize(64);
    name += ":  ";
    if (name.size() > 67) name.resize(67);
    return "Edit " + std::string(kindLabel) + "  ( " + name + std::string(categoryCaption) + " )";
}

std::string riskRankText(const TItem& item) {
    if (item.level == kLevelTbd || item.level == kLevelNotApplicable) return "n/a";
    int32_t likelihood = item.probability;
    int32_t impact = RiskImpact(item, kImpactActive);
    // Replacing every value outside 1 to 5 also keeps the table indexes in range. Likelihood 0
    // with impact 3 is read as row 4, column 2, which gives rank 6.
    if (likelihood < 1 || likelihood > 5) likelihood = 5;
    if (impact < 1 || impact > 5) impact = 5;
    return std::to_string(
        RiskRankTable[static_cast<size_t>(likelihood - 1)][static_cast<size_t>(impact - 1)]);
}

std::string templateRankText(const TTemplate& item) {
    if (item.weightTotal == 0) return "--";
    // Multiplying by 100.0 moves the sum to floating point, so nothing is lost before the
    // rounding. A score of 45 out of 60 gives "75%".
    const double percent = item.scoreTotal * 100.0 / item.weightTotal;
    return std::to_string(static_cast<int64_t>(std::lround(percent))) + "%";
}

std::string weightPercentText(int32_t weight, int32_t total) {
    if (total == 0) return "( 0.0% )";
    // A weight of 1 in a total of 8 gives "( 12.5% )". The "%%" in the format prints one percent
    // sign.
    return Format("( %.1f%% )", weight * 100.0 / total);
}

ItemEditorRights computeItemEditorRights(const ItemEditorRightsInput& in) {
    ItemEditorRights r;
    // The filter changes the colour of the fields that can be edited, never whether they can be. A
    // disabled field has the read-only colour in either case.
    const int32_t field = in.inFilter ? kEditableFieldColor : kNotInFilterFieldColor;
    r.panelColor = in.inFilter ? kEditPanelColor : kNotInFilterPanelColor;
    r.notInFilterShown = !in.inFilter;
    const bool productGroup = in.kind != ItemEditorKind::ProcessRisks;
    const auto right = [&](bool enabled) {
        return FieldRight{enabled, enabled ? field : kReadOnlyFieldColor};
    };
    // Without a restriction every field is open to everybody, and only the administrator message
    // still depends on who is asking. The colours of the panel and the "not in filter" flag were
    // set above and hold for both branches.
    if (!in.restricted) {
        r.ratings = r.notes = r.managers = r.userFields = r.classification = r.performer =
            r.reference = right(true);
        // The weight has its own edit colour, which does not change with the filter, so it does
        // not go through right().
        r.weight = FieldRight{true, kEditFieldColor};
        r.identifierEditable = true;
        r.beginActivityVisible = true;
        r.adminMessageVisible = in.isAdmin;
        return r;
    }
    r.ratings = right(in.mayRate);
    r.notes = right(in.mayRate);
    r.weight = FieldRight{in.isAdmin, in.isAdmin ? kEditFieldColor : kReadOnlyFieldColor};
    r.managers = right(in.isAdmin);
    r.userFields = right(in.isAdmin);
    // For product risks and problems only a manager may change the classification; for process
    // risks the right to rate is enough.
    r.classification = right(productGroup ? in.manager : in.mayRate);
    r.performer = right(in.manager);
    r.reference = right(in.mayRate);
    r.identifierEditable = in.isAdmin;
    // In a restricted element the button needs an administrator, and a server element hides it
    // even from one.
    r.beginActivityVisible = !in.serverElement && in.isAdmin;
    r.adminMessageVisible = in.mayRate;
    return r;
}

ActionStripLayout actionStripSquares(int32_t count, int32_t width, int32_t height) {
    // The last square of a row or column needs no gap after it, hence the gap added before
    // dividing. Width 100 with size 11 and gap 3 gives 103 / 14 = 7 squares a row; height 30 gives
    // (28 + 3) / 14 = 2 rows, so 14 squares fit. At least one square a row is assumed, even in a
    // very narrow box.
    const auto fits = [&](int32_t size, int32_t gap) {
        const int32_t step = size + gap;
        const int64_t perRow = std::max<int64_t>(1, (width + gap) / step);
        const int64_t rows = std::max<int64_t>(0, (height - 2 + gap) / step);
        return perRow * rows >= count;
    };
    struct Stage {
        int32_t gap, smallest;
    };
    // The size carries on from one stage to the next: 11 to 8 are tried with gap 3, then 7 and 6
    // with gap 2, 5 and 4 with gap 1, and 3 to 1 with no gap. The first fit wins, which is
    // therefore the largest size.
    const Stage stages[] = {{3, 8}, {2, 6}, {1, 4}, {0, 1}};
    int32_t size = 11;
    for (const Stage& stage : stages) {
        for (; size >= stage.smallest; --size) {
            if (fits(size, stage.gap)) return {size, stage.gap};
        }
    }
    // Even the smallest squares do not fit; the caller gets size 1 all the same and has to expect
    // squares outside the box.
    return {1, 0};
}

bool ApplyDefaultPerformer(TRiskType& group, TProdRisk& item) {
    if (item.idnum <= 1 || item.probability != 0 || item.perfImpact != 0 ||
        !blankText(item.refFiles) || item.actions.count != 0 || item.perform != 0)
        return false;
    // Position 0 has no item before it, and the lookup below would ask for -1.
    if (item.position == 0) return false;
    const TItem* previous = group.items.Get(static_cast<int32_t>(item.position) - 1);
    if (previous == nullptr || previous->perform == 0) return false;
    item.perform = previous->perform;
    return true;
}

NextActionProblem CheckNextAction(const TActionItem& action) {
    const bool blank = blankText(action.text);
    // A due date of 0 or less counts as no date. An action with neither text nor date is no
    // problem, as it is simply empty.
    if (blank && action.dueDate > 0) return NextActionProblem::DateWithoutText;
    if (!blank && action.dueDate <= 0) return NextActionProblem::TextWithoutDate;
    return NextActionProblem::None;
}

ItemRatings ratingsFromActionList(const TProdRisk& item) {
    const TActionItemList& list = item.actions;
    // The count and the vector may differ in length, so the smaller one bounds the loop.
    const int32_t used = std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
    // Starts at the end of the list, so that with no open action the last one supplies the
    // ratings. With two completed actions followed by an open one, firstOpen becomes 2 and the
    // ratings come from index 1.
    int32_t firstOpen = used;
    for (int32_t i = 0; i < used; ++i) {
        const TActionItem* action = list.items[static_cast<size_t>(i)].get();
        if (action != nullptr && action->completed == 0) {
            firstOpen = i;
            break;
        }
    }
    ItemRatings r;
    const TActionItem* done =
        firstOpen > 0 ? list.items[static_cast<size_t>(firstOpen) - 1].get() : nullptr;
    // Reached when the list is empty, when its first action is open, or when the slot before the
    // open one holds no action.
    if (done == nullptr) {
        r.likelihood = item.origProbability;
        r.impacts = {item.origPerfImpact, item.origSafeImpact, item.origCostImpact,
                     item.origSchdImpact};
    } else {
        r.likelihood = done->probability;
        r.impacts = {done->perfImpact, done->safeImpact, done->costImpact, done->schdImpact};
    }
    return r;
}

bool ratingsFollowActionList(bool hadNextAction, bool hasNextAction, int32_t countBefore,
                             int32_t countAfter, bool firstAddedCompleted) {
    const bool onlyNewOpenActions =
        !hadNextAction && hasNextAction && countAfter > countBefore && !firstAddedCompleted;
    return !onlyNewOpenActions;
}

std::string nextActionTimeText(const TActionItem* action, int32_t today) {
    if (action == nullptr) return "No Next Action";
    if (action->completed > 0) return "(Completed: " + JulianToText(action->completed) + " )";
    // Only a date before today is overdue; an action due today still shows its remaining time.
    if (action->dueDate < today) return "(Over Due)";
    std::string remaining;
    DueDateText(action->dueDate, remaining);
    return "(Time remaining: " + remaining + ")";
}

std::string referencePathFor(std::string_view elementFolder, std::string_view fileName) {
    std::string folder(elementFolder);
    // The closing slash makes the comparison stop at a folder boundary: "/data/ab/x" is not taken
    // to lie inside "/data/a".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // An empty folder or the bare root leaves the name whole, and so does a name too short to hold
    // anything after the folder.
    if (folder.size() <= 1 || fileName.size() <= folder.size()) return std::string(fileName);
    if (!platform::equalsIgnoringAsciiCase(folder, fileName.substr(0, folder.size())))
        return std::string(fileName);
    return std::string(fileName.substr(folder.size()));
}

bool appendReference(std::string& references, std::string_view reference, std::string& message) {
    // The new list is built in a copy, so the caller's text stays untouched if the limit is
    // passed.
    std::string result = references;
    if (!platform::trimmedView(result).empty()) {
        // Line ends at the end of the list are dropped first, so the new reference follows
        // directly without an empty line between.
        while (!result.empty() && (result.back() == '\r' || result.back() == '\n'))
            result.pop_back();
        result += "\r\n";
    } else {
        result.clear();
    }
    result += reference;
    // The line breaks count towards the limit, and a result of exactly the limit is still
    // accepted.
    if (result.size() > kReferenceFilesLimit) {
        message = "Unable to add reference file;  field is limited to " +
                  std::to_string(kReferenceFilesLimit) + " characters.";
        return false;
    }
    references = std::move(result);
    return true;
}

int32_t impactComboIndex(int32_t storedImpact) {
    return InvertScaleNA(storedImpact);
}

int32_t impactFromComboIndex(int32_t index) {
    if (index == 0 || index == 6) return index;
    if (index >= 1 && index <= 5) return 6 - index;
    return -1;
}

} // namespace korva
