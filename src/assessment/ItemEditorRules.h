#pragma once
// The rules the two item editors (process risks; product risks and problems) show and apply,
// apart from their widgets: the caption, who may change which field in a restricted element
// and in which colour, the rank and weight labels, the squares of the action strip, the
// default performer, the checks of the next action, the ratings an item takes back from its
// action list, and the reference-file list.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "assessment/EditorColors.h"
#include "assessment/ItemEditorCycle.h"
#include "model/Element.h"

namespace korva {

// ---- Caption and labels ----

// "Edit " + kind label + "  ( " + element name + ":  " + category caption + " )", the trimmed
// element name cut to 64 characters and the name with ":  " to 67.
std::string itemEditorCaption(std::string_view kindLabel, std::string_view elementName,
                              std::string_view categoryCaption);

// The rank of each cell of the 5 x 5 matrix, 1 the most severe; rows by likelihood 1 .. 5,
// columns by impact 1 .. 5.
extern const std::array<std::array<int32_t, 5>, 5> RiskRankTable;

// A product risk's or problem's rank label: "n/a" for the levels 'T' and 'N', else the
// table's rank of its likelihood and its impact for the active impact type (an unrated
// likelihood or impact counts as 5).
std::string riskRankText(const TItem& item);
// A template's rank label: its score as a rounded percentage of its maximum weight + "%", or
// "--" when the maximum weight is 0.
std::string templateRankText(const TTemplate& item);
// "( %.1f%% )" of weight x 100 / total, "( 0.0% )" for a total of 0.
std::string weightPercentText(int32_t weight, int32_t total);

// ---- Rights and colours ----

struct ItemEditorRightsInput {
    ItemEditorKind kind = ItemEditorKind::ProcessRisks;
    bool restricted = false; // an extract or a server element
    bool serverElement = false;
    bool mayRate = false; // process risks: a manager; product risks and problems: performer
                          // or manager
    bool manager = false; // one of the three managers, or an administrator
    bool isAdmin = false;
    bool inFilter = true; // the item passes the primary filter
};

// Whether a field can be changed and its background colour.
struct FieldRight {
    bool enabled = true;
    int32_t color = kEditableFieldColor;
    bool operator==(const FieldRight&) const = default;
};

struct ItemEditorRights {
    FieldRight ratings;             // impact combos (and the likelihood)
    FieldRight notes;               // read-only when not enabled
    FieldRight weight;              // edtWeight
    FieldRight managers;            // initiator, monitor, approver combos
    FieldRight userFields;          // check boxes and selection combos
    FieldRight classification;      // cbxClassified
    FieldRight performer;           // product risks and problems
    FieldRight reference;           // reference files and next action (product risks and problems)
    bool identifierEditable = true; // edtRiskId and the description (product risks and problems)
    bool beginActivityVisible = true;
    bool adminMessageVisible = false;
    bool notInFilterShown = false;
    int32_t panelColor = kEditPanelColor;
};

ItemEditorRights computeItemEditorRights(const ItemEditorRightsInput& input);

// ---- Product risks and problems ----

// The size of the action strip's squares and their gap for `count` squares in a box of
// width x height: from 11 and 3, the size shrinks to 8 with gap 3, then to 6 with gap 2, then
// to 4 with gap 1, then to 1 with gap 0, until all fit (rows start 2 pixels from the top).
struct ActionStripLayout {
    int32_t size = 11;
    int32_t gap = 3;
    bool operator==(const ActionStripLayout&) const = default;
};
ActionStripLayout actionStripSquares(int32_t count, int32_t width, int32_t height);

// An item numbered above 1 in its category that has no likelihood, no performance impact, no
// reference files, no actions and no performer takes the performer of the item stored just
// before it in the group. True when it did.
bool ApplyDefaultPerformer(TRiskType& group, TProdRisk& item);

// The check of a next action: what a blank text with a due date, or a text without one, asks.
enum class NextActionProblem { None, DateWithoutText, TextWithoutDate };
extern const char* const kDueDateWithoutTextWarning;
extern const char* const kActionWithoutDueDateWarning;
NextActionProblem CheckNextAction(const TActionItem& action);

// The likelihood and impacts an item shows after its action list changed: its base ratings
// while its first action is still open (or it has none), else the expected ratings of the
// last completed action before the first open one.
struct ItemRatings {
    int16_t likelihood = 0;
    std::array<uint8_t, 4> impacts{};
    bool operator==(const ItemRatings&) const = default;
};
ItemRatings ratingsFromActionList(const TProdRisk& item);

// After the action list closed with a change: false when only new open actions were added to
// a list that had no open action (the ratings then stay), true otherwise.
bool ratingsFollowActionList(bool hadNextAction, bool hasNextAction, int32_t countBefore,
                             int32_t countAfter, bool firstAddedCompleted);

// The time label of the next action: "(Completed: mm/dd/yyyy )", "(Over Due)",
// "(Time remaining: ...)", or "No Next Action" for none.
std::string nextActionTimeText(const TActionItem* action, int32_t today);

// ---- Reference files ----

extern const char* const kAttachReferenceWarning;
inline constexpr int32_t kAttachWarningSlot = 3;
inline constexpr size_t kReferenceFilesLimit = 8192;

// The name to store for a file chosen to attach: relative to the element's folder when it
// lies inside it (compared without regard to letter case), else the whole name.
std::string referencePathFor(std::string_view elementFolder, std::string_view fileName);
// Appends a reference on a new line; false (nothing changed) with the message text when the
// result would pass the limit.
bool appendReference(std::string& references, std::string_view reference, std::string& message);

// ---- The impact combos of the item editors ----
// They hold "(unk)", "5", "4", "3", "2", "1", "n/a".
inline constexpr int32_t kImpactComboCount = 7;
inline constexpr const char* kImpactComboItems[kImpactComboCount] = {"(unk)", "5", "4",  "3",
                                                                     "2",     "1", "n/a"};
// The entry that shows a stored impact (InvertScaleNA).
int32_t impactComboIndex(int32_t storedImpact);
// The impact an entry stores: 0 for "(unk)", 6 - index for "5" .. "1", 6 for "n/a"; -1 for no
// entry (nothing is stored then).
int32_t impactFromComboIndex(int32_t index);

} // namespace korva
