/*
 * Rates templates, risks and problems by comparing a likelihood or a compliance rank with the
 * element's thresholds for the item's impact, and supplies the names and colours that show the
 * result. RecomputeActivityDates drives the whole pass: for each item it settles the date, then
 * stores the level. Templates get their rank from the summed question scores, other items use
 * their probability, and both end in levelFromThresholds. The sums read scores already stored in
 * the questions, so ComputeQuestionScore must have run after an answer changed. The area
 * kImpactActive stands for the shared activeImpactFactor.
 */
#include "model/RiskLevels.h"

#include <algorithm>
#include <array>

#include "model/MilestoneDates.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"

namespace korva {

namespace {

// Slot 0 is for impact 1 and slot 4 for impact 5. A value up to low is low, up to med is medium,
// and above that high. For product risks at impact 5 the limits are 2 and -1, so likelihoods 1 and
// 2 are medium and 3 to 5 are high.
struct Thresholds {
    std::array<int16_t, 5> med;
    std::array<int16_t, 5> low;
};

// Default matrices by group. A threshold of -1 means no likelihood is low at that impact.
constexpr std::array<Thresholds, kGroupCount> kDefaultThresholds = {{
    {{20, 18, 16, 14, 12}, {10, 8, 6, 5, 4}}, // templates: compliance ranks 1 .. 19
    {{5, 5, 4, 3, 2}, {4, 3, 2, 1, -1}},      // product risks
    {{5, 5, 4, 2, 1}, {4, 1, -1, -1, -1}},    // problems
}};

// Rank of a template with no score at all; a full score brings it down to 19 - 18 = 1.
constexpr int32_t kMaxRank = 19;

int32_t resolveArea(int32_t area) {
    return area == kImpactActive ? static_cast<int32_t>(activeImpactFactor) : area;
}

// Level of a value (likelihood or rank) against the thresholds of an impact of 1 .. 5.
char levelFromThresholds(const TRiskType& group, int64_t value, int32_t impact) {
    // The impact must already be within 1 .. 5, because nothing here checks the index. Low is
    // tested before medium since the medium limit normally covers the low values too.
    const size_t slot = static_cast<size_t>(impact - 1);
    if (value <= group.maxLvlLow[slot]) return kLevelLow;
    if (value <= group.maxLvlMed[slot]) return kLevelMedium;
    return kLevelHigh;
}

bool anyActionCompleted(const TActionItemList& actions) {
    // The stored count is capped by the real size of the list, so a count that is too large cannot
    // read past its end.
    const size_t used = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < used; ++i) {
        const TActionItem* action = actions.items[i].get();
        if (action != nullptr && action->completed != 0) return true;
    }
    return false;
}

// Each of the three lower bytes moves toward the middle: 0 becomes 64 and 255 becomes 191, so dark
// colours get lighter and bright ones darker. The result never exceeds 191, so no byte carries
// into the next. The top byte is kept as it is. For example, 0x0000FF becomes 0x4040BF.
TColor colorBytesHalvedPlus64(TColor color) {
    const uint32_t value = static_cast<uint32_t>(color);
    uint32_t result = value & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t byte = (value >> shift) & 0xFFu;
        result |= (byte / 2 + 64) << shift;
    }
    return static_cast<TColor>(result);
}

// Level X before any colour scheme is applied.
constexpr TColor kInitialLevelXColor = 0x000080;
constexpr TColor kInitialLevelXTextColor = 0x000000;

} // namespace

TColor gLevelXColor = kInitialLevelXColor;
TColor gLevelXTextColor = kInitialLevelXTextColor;

// ---------------------------------------------------------------------------------------------
// Impacts

int32_t packImpacts(uint8_t perf, uint8_t safe, uint8_t cost, uint8_t schd) {
    // Performance takes the lowest byte and schedule the highest, the order SelectImpact relies
    // on. Impacts 2, 3, 1 and 4 pack to 0x04010302. Unsigned arithmetic keeps the shift by 24
    // clear of the sign bit.
    const uint32_t packed =
        uint32_t{perf} | uint32_t{safe} << 8 | uint32_t{cost} << 16 | uint32_t{schd} << 24;
    return static_cast<int32_t>(packed);
}

int32_t SelectImpact(int32_t impacts, int32_t area) {
    // Resolved first, so that the range tests below see a real area and not the kImpactActive
    // marker.
    area = resolveArea(area);
    if (area < kImpactPerformance) return 0;
    const uint32_t packed = static_cast<uint32_t>(impacts);
    if (area < kImpactHighest) {
        // Area n is byte n - 1: area 3 shifts by 16, which reads the cost byte.
        return static_cast<int32_t>((packed >> (8 * (area - 1))) & 0xFFu);
    }
    // Areas that do not apply are left out of the maximum, and other values above 5 are ignored.
    // Only when all four do not apply is the result not applicable too.
    int32_t highest = 0;
    int32_t notApplicable = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t value = static_cast<int32_t>((packed >> (8 * i)) & 0xFFu);
        if (value == kImpactNotRated) return 0; // an unrated area leaves the highest unknown
        if (value == kImpactNotApplicable) {
            ++notApplicable;
        } else if (value <= 5) {
            highest = std::max(highest, value);
        }
    }
    if (notApplicable == 4) return kImpactNotApplicable;
    return highest;
}

int32_t ItemImpact(const TItem& item, int32_t area) {
    return SelectImpact(
        packImpacts(item.perfImpact, item.safeImpact, item.costImpact, item.schdImpact), area);
}

int32_t TemplateImpact(const TTemplate& item, int32_t area) {
    return ItemImpact(item, area);
}

int32_t RiskImpact(const TItem& risk, int32_t area) {
    return ItemImpact(risk, area);
}

int32_t ActionImpact(const TActionItem& action, int32_t area) {
    return SelectImpact(
        packImpacts(action.perfImpact, action.safeImpact, action.costImpact, action.schdImpact),
        area);
}

// ---------------------------------------------------------------------------------------------
// Levels

char RiskLevelFromMatrix(const TElement& element, int32_t group, int32_t likelihood,
                         int32_t impact) {
    // Must come before the replacements below, which are meant for missing values only.
    if (impact >= kImpactNotApplicable) return kLevelNotApplicable;
    // A missing likelihood or impact counts as the worst case, 5, so an unrated item shows up as
    // serious rather than harmless.
    if (likelihood <= 0) likelihood = 5;
    if (impact <= 0) impact = 5;
    // An unknown group falls back to the product risk matrix.
    if (group < 0 || group >= kGroupCount) group = 1;
    return levelFromThresholds(element.riskTypes[static_cast<size_t>(group)], likelihood, impact);
}

char ComputeTemplateLevel(TElement& element, TTemplate& item, bool recount, int32_t area) {
    return ComputeTemplateLevel(element, item, recount, area, TodayJulian());
}

char ComputeTemplateLevel(TElement& element, TTemplate& item, bool recount, int32_t area,
                          int32_t today) {
    // Returns before the recount, so a placeholder keeps its stored totals and start date.
    if (item.level == kLevelPlaceholder) return kLevelPlaceholder;
    const TRiskType& group = element.riskTypes[0];
    // Without a recount the totals and start date from an earlier pass are used as they stand.
    if (recount) {
        ComputeStartDate(element, item);
        int64_t weightTotal = 0;
        int64_t scoreTotal = 0;
        for (int32_t i = 0; i < item.questionCount; ++i) {
            const TQuestion* question = templateQuestion(group, item, i);
            // A question that does not apply is left out of both totals, so it neither raises nor
            // lowers the ratio.
            if (question == nullptr || question->answer == kAnswerNotApplicable) continue;
            weightTotal += question->maxWeight;
            scoreTotal += question->compliant;
        }
        // 8192 questions of at most 65535 each stay well inside 32 bits.
        item.weightTotal = static_cast<int32_t>(weightTotal);
        item.scoreTotal = static_cast<int32_t>(scoreTotal);
    }
    int32_t impact = TemplateImpact(item, area);
    // Also protects the division below from a zero weight. It comes before the date test, so a
    // template that does not apply never shows as TBD.
    if (item.weightTotal <= 0 || impact == kImpactNotApplicable) return kLevelNotApplicable;
    if (today < item.startDate) return kLevelTbd;
    // An unrated impact is judged by the strictest column.
    if (impact < 1 || impact > 5) impact = 5;
    // 64-bit so that large score totals cannot overflow; C++ division truncates toward zero.
    const int64_t rank = kMaxRank - (int64_t{18} * item.scoreTotal) / item.weightTotal;
    // With 45 of 60 points the rank is 19 - 810 / 60 = 6, which the default limits make low at
    // impact 3 and medium at impact 4. As the division truncates, 59 of 60 gives 19 - 17 = 2, and
    // only a full score reaches 1.
    return levelFromThresholds(group, rank, impact);
}

char ComputeRiskLevel(const TElement& element, const TItem& risk, int32_t area) {
    if (risk.level == kLevelPlaceholder) return kLevelPlaceholder;
    area = resolveArea(area);
    const int32_t impact = RiskImpact(risk, area);
    // An item without weight is not rated, whatever its probability.
    if (risk.weight <= 0 || impact >= kImpactNotApplicable) return kLevelNotApplicable;
    // The matrix matters: with the defaults, likelihood 3 at impact 4 is medium for a product risk
    // but high for a problem.
    const int32_t group = risk.kind == kKindProblem ? 2 : 1;
    return RiskLevelFromMatrix(element, group, risk.probability, impact);
}

char ComputeProblemLevel(const TElement& element, const TItem& problem, int32_t area) {
    // The matrix follows the item's kind, not this function's name, so an item of another kind is
    // rated as a product risk here.
    return ComputeRiskLevel(element, problem, area);
}

void RecomputeActivityDates(TElement& element) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t k = 0; k < group.itemCount; ++k) {
            TItem* item = group.items.Get(k);
            if (item == nullptr) continue;
            // Dates are settled before levels, because a template's level depends on comparing its
            // start date with today.
            MilestoneToActivityDate(element, *item);
            if (TTemplate* templ = asTemplate(item)) {
                // Asks for a recount, so the stored totals and start date are refreshed along with
                // the level.
                templ->level = ComputeTemplateLevel(element, *templ, true, kImpactActive);
            } else if (item->kind == kKindProblem) {
                item->level = ComputeProblemLevel(element, *item, kImpactActive);
            } else {
                item->level = ComputeRiskLevel(element, *item, kImpactActive);
            }
        }
    }
}

// The order of the default matrices must match element.riskTypes: templates, product risks,
// problems. Levels already stored in the items stay as they are until they are computed again.
void SetDefaultLevelThresholds(TElement& element) {
    for (size_t g = 0; g < kDefaultThresholds.size(); ++g) {
        element.riskTypes[g].maxLvlMed = kDefaultThresholds[g].med;
        element.riskTypes[g].maxLvlLow = kDefaultThresholds[g].low;
    }
}

// ---------------------------------------------------------------------------------------------
// Questions and weights

uint16_t GetAnswerCode(const TQuestion& question) {
    // The answer is the high byte and the partial value the low one: answer 2 with partial 7 gives
    // 0x0207, or 519.
    return static_cast<uint16_t>(question.answer << 8 | question.partial);
}

void SetAnswerCode(TQuestion& question, uint16_t code) {
    question.answer = static_cast<uint8_t>(code >> 8);
    question.partial = static_cast<uint8_t>(code & 0xFF);
    // Keeps the stored score in step with the new answer, since the template totals read only the
    // score.
    ComputeQuestionScore(question);
}

void ComputeQuestionScore(TQuestion& question) {
    int32_t score = 0;
    switch (question.answer) {
    case kAnswerYes:
        score = question.maxWeight;
        break;
    case kAnswerPartial:
        // The partial value counts in tenths: weight 50 with partial 7 scores 35.
        score = MulDiv(question.maxWeight, question.partial, 10);
        break;
    case kAnswerNo:
    case kAnswerUnknown:
    case kAnswerNotApplicable:
        score = 0;
        break;
    default:
        // An unknown answer code leaves the previous score untouched.
        return;
    }
    // The score is a 16-bit field: a weight beyond its range must not turn into a negative
    // score, so it is held at the largest score the field can carry.
    question.compliant = static_cast<int16_t>(std::min<int32_t>(score, INT16_MAX));
}

void SumCategoryWeights(TRiskType& group, TCategory& category) {
    int64_t total = 0;
    const size_t children = std::min<size_t>(category.childCount, category.children.size());
    for (size_t i = 0; i < children; ++i) {
        // Child numbers start at 1, list positions at 0. The child's own weight is added, not its
        // totalWeight, so the sum does not depend on the order in which categories are processed.
        const TCategory* child = group.categories.Get(int32_t{category.children[i]} - 1);
        if (child != nullptr) total += child->weight;
    }
    // A category's items lie next to each other: firstItem 4 with itemCount 3 covers positions 3,
    // 4 and 5.
    for (int32_t k = 0; k < category.itemCount; ++k) {
        const TItem* item = group.items.Get(int32_t{category.firstItem} - 1 + k);
        if (item != nullptr) total += item->weight;
    }
    // The field holds 16 bits: saturate rather than wrap, so a heavy category never shows as
    // a light one.
    category.totalWeight = static_cast<uint16_t>(std::clamp<int64_t>(total, 0, UINT16_MAX));
}

void ResetLikelihoodWithoutActions(int16_t& likelihood, int16_t likelihoodBefore,
                                   const TActionItemList& actions, bool& modified) {
    // One completed action is enough to keep the current value; otherwise it goes back to the one
    // from before.
    if (anyActionCompleted(actions)) return;
    // The flag is only ever set, never cleared, so a caller can pass the same one through several
    // resets.
    if (AssignIfChangedSmallInt(likelihood, likelihoodBefore)) modified = true;
}

void ResetImpactWithoutActions(uint8_t& impact, uint8_t impactBefore,
                               const TActionItemList& actions, bool& modified) {
    // Same rule as for the likelihood, on the byte-sized impact field.
    if (anyActionCompleted(actions)) return;
    if (AssignIfChangedByte(impact, impactBefore)) modified = true;
}

// ---------------------------------------------------------------------------------------------
// Names and colours

void LevelName(char level, std::string& text) {
    // An unknown level leaves text as the caller passed it, unlike ImpactAreaName, which clears
    // it.
    switch (level) {
    case kLevelHigh:
        text = HighRiskText;
        break;
    case kLevelMedium:
        text = MedRiskText;
        break;
    case kLevelLow:
        text = LowRiskText;
        break;
    case kLevelMax:
        text = MaxRiskText;
        break;
    case kLevelNotApplicable:
        text = "Not Applicable";
        break;
    case kLevelTbd:
        text = "TBD";
        break;
    default:
        break;
    }
}

// Without colour, high and level X are both black and differ only by their names. Each fill goes
// with the text colour that LevelTextColor gives for the same level and mode.
TColor LevelColor(char level, bool inColour, TColor defaultColor) {
    switch (level) {
    case kLevelHigh:
        return inColour ? hiColor : 0x000000;
    case kLevelMedium:
        return inColour ? medColor : 0xB0B0B0;
    case kLevelLow:
        return inColour ? lowColor : 0xE8E8E8;
    case kLevelTbd:
        return 0xFFFFFF;
    case kLevelNotApplicable:
        return inColour ? 0x808080 : 0xD0D0D0;
    case kLevelMax:
        return inColour ? gLevelXColor : 0x000000;
    default:
        return defaultColor;
    }
}

// Must stay readable on the fill from LevelColor, so change the two together: without colour,
// white text goes on the black fills and black text on the light greys of medium and low.
TColor LevelTextColor(char level, bool inColour, TColor defaultColor) {
    switch (level) {
    case kLevelHigh:
        return inColour ? FHiColor : 0xFFFFFF;
    case kLevelMedium:
        return inColour ? FMedColor : 0x000000;
    case kLevelLow:
        return inColour ? FLoColor : 0x000000;
    case kLevelTbd:
        return 0x000000;
    case kLevelNotApplicable:
        return inColour ? 0x000000 : 0xFFFFFF;
    case kLevelMax:
        return inColour ? gLevelXTextColor : 0xFFFFFF;
    default:
        return defaultColor;
    }
}

void applyLevelColorScheme(bool standardScheme) {
    gLevelXColor = standardScheme ? 0x000080 : 0x000000;
    gLevelXTextColor = standardScheme ? 0xC0C0C0 : 0xFFFFFF;
}

void resetLevelColors() {
    // This is not the standard scheme: the fill is the same 0x000080, but the text is black
    // instead of 0xC0C0C0.
    gLevelXColor = kInitialLevelXColor;
    gLevelXTextColor = kInitialLevelXTextColor;
}

TColor EnabledTextColor(bool enabled) {
    return enabled ? 0x000000 : kGrayTextColor;
}

TColor LightenColor(TColor color) {
    return colorBytesHalvedPlus64(color);
}

// Gives the same result as LightenColor.
TColor FadeColor(TColor color) {
    return colorBytesHalvedPlus64(color);
}

TColor AvoidLevelColor(TColor color) {
    const auto isLevelColor = [](TColor c) {
        return c == hiColor || c == medColor || c == lowColor;
    };
    if (!isLevelColor(color)) return color;
    // There are four candidates because the three level colours can rule out at most three of
    // them. Keep more candidates than level colours if either set changes.
    for (TColor candidate : {0x0000C0, 0xFFFF00, 0x0000FF, 0xFFFFFF}) {
        if (!isLevelColor(candidate)) return candidate;
    }
    return 0xC0C0C0;
}

void ImpactAreaName(int32_t area, std::string& text) {
    switch (area) {
    case kImpactPerformance:
        text = PerfImpactText;
        break;
    case kImpactSafety:
        text = SafeImpactText;
        break;
    case kImpactCost:
        text = CostImpactText;
        break;
    case kImpactSchedule:
        text = SchdImpactText;
        break;
    case kImpactHighest:
        text = "Highest";
        break;
    // kImpactActive has no case of its own, so a caller has to resolve it first to get a name.
    default:
        text.clear();
        break;
    }
}

int32_t InvertScale(int32_t value) {
    // 1 becomes 5, 2 becomes 4 and 3 stays, so applying it twice restores a valid value. Anything
    // outside 1 .. 5 gives 0.
    return value >= 1 && value <= 5 ? 6 - value : 0;
}

int32_t InvertScaleNA(int32_t value) {
    // The value 6 has to be caught first, since InvertScale would turn it into 0.
    if (value == 6) return 6;
    return InvertScale(value);
}

} // namespace korva
