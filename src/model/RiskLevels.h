#pragma once
// Risk levels and ratings: the impact areas of an item, the level letter of product risks,
// problems and templates read from the element's risk matrices, the default matrices, the
// score of an answered question, the weight totals of categories, and the names and colours
// in which levels are shown.
//
// Level letters: 'H' high, 'M' medium, 'L' low, 'T' to be determined (assessment not started),
// 'N' not applicable, 'X' above high (set by the editors, never computed), '*' placeholder of
// an extract file, which every computation hands back unchanged.
//
// Ratings: likelihood 0 (not rated) or 1 .. 5; impacts 0 (not rated), 1 .. 5, 6 (not
// applicable). Colours are stored colour values ($00BBGGRR, red in the low byte) in an int32_t.
#include <cstdint>
#include <string>

#include "model/Element.h"

namespace korva {

using TColor = int32_t;

// Impact areas. kImpactActive stands for the user's active impact type (`activeImpactFactor`).
constexpr int32_t kImpactPerformance = 1;
constexpr int32_t kImpactSafety = 2;
constexpr int32_t kImpactCost = 3;
constexpr int32_t kImpactSchedule = 4;
constexpr int32_t kImpactHighest = 5;
constexpr int32_t kImpactActive = -2;

constexpr uint8_t kImpactNotRated = 0;
constexpr uint8_t kImpactNotApplicable = 6;

// Level letters.
constexpr char kLevelHigh = 'H';
constexpr char kLevelMedium = 'M';
constexpr char kLevelLow = 'L';
constexpr char kLevelTbd = 'T';
constexpr char kLevelNotApplicable = 'N';
constexpr char kLevelMax = 'X';
constexpr char kLevelPlaceholder = '*';

// Four impacts packed into one value, performance in the lowest byte.
int32_t packImpacts(uint8_t perf, uint8_t safe, uint8_t cost, uint8_t schd);

// One impact value of a packed set. Area -2 stands for `activeImpactFactor`; 1 .. 4 give
// that byte; 5 or more give the highest: the largest rating in 1 .. 5, skipping areas that
// are not applicable, 0 as soon as an area is not rated, 6 when all four are not applicable.
// Areas below 1 are not impact areas and give 0.
int32_t SelectImpact(int32_t impacts, int32_t area);

int32_t ItemImpact(const TItem& item, int32_t area);
int32_t TemplateImpact(const TTemplate& item, int32_t area);
int32_t RiskImpact(const TItem& risk, int32_t area);
// Over the impacts expected after the action.
int32_t ActionImpact(const TActionItem& action, int32_t area);

// The level of a likelihood and an impact in the matrix of `group` (0 templates with a
// compliance rank as likelihood, 1 product risks, 2 problems). An impact of 6 or more is 'N';
// a likelihood or impact of 0 or less counts as 5. A group outside 0 .. 2 uses group 1.
char RiskLevelFromMatrix(const TElement& element, int32_t group, int32_t likelihood,
                         int32_t impact);

// The level of a template. With `recount` the start date and the two question totals are
// computed again first (questions answered N/A left out).
char ComputeTemplateLevel(TElement& element, TTemplate& item, bool recount, int32_t area);
// The same with today's day number given, for callers that rate many templates at once.
char ComputeTemplateLevel(TElement& element, TTemplate& item, bool recount, int32_t area,
                          int32_t today);

// The level of a product risk or a problem (a record of kind 'P' reads the problem matrix).
char ComputeRiskLevel(const TElement& element, const TItem& risk, int32_t area);
char ComputeProblemLevel(const TElement& element, const TItem& problem, int32_t area);

// Every item of the three groups takes its begin-activity date from its milestone place and
// gets its level again (templates with their questions recounted), for the active impact type.
void RecomputeActivityDates(TElement& element);

// Writes the default matrices of all three groups.
void SetDefaultLevelThresholds(TElement& element);

// The answer code carried by change records: answer in the high byte, partial in the low one.
uint16_t GetAnswerCode(const TQuestion& question);
// Sets answer and partial from a code and scores the question again.
void SetAnswerCode(TQuestion& question, uint16_t code);
// Sets `compliant` from the answer: Yes the full weight, Partial the weight × partial / 10
// rounded half away from zero, No, Unknown and N/A nothing; other answers leave it unchanged.
void ComputeQuestionScore(TQuestion& question);

// The category's `totalWeight`: the weights of its direct child categories and of its items.
// A sum outside 0 .. 65535 is held at the nearest end of that range.
void SumCategoryWeights(TRiskType& group, TCategory& category);

// While no action of the list is completed, the current rating goes back to the one before
// actions; `modified` becomes true when that changed it (it is never cleared here).
void ResetLikelihoodWithoutActions(int16_t& likelihood, int16_t likelihoodBefore,
                                   const TActionItemList& actions, bool& modified);
void ResetImpactWithoutActions(uint8_t& impact, uint8_t impactBefore,
                               const TActionItemList& actions, bool& modified);

// The level's name from the label settings ("TBD", "Not Applicable" for T and N); other
// letters leave `text` as it was.
void LevelName(char level, std::string& text);

// Cell and text colour of a level, in colour or for output without colour; `defaultColor`
// for letters that are no level.
TColor LevelColor(char level, bool inColour, TColor defaultColor);
TColor LevelTextColor(char level, bool inColour, TColor defaultColor);

// The two colours of level X, which follow the colour scheme (`orgColors`).
extern TColor gLevelXColor;
extern TColor gLevelXTextColor;
// Sets the level-X colours for the standard scheme (true) or the alternative one (false).
void applyLevelColorScheme(bool standardScheme);
// Puts the level-X colours back to the values they have before any scheme is applied.
void resetLevelColors();

// The colour of disabled text.
constexpr TColor kGrayTextColor = 0x00808080;
// Black for enabled text, kGrayTextColor otherwise.
TColor EnabledTextColor(bool enabled);
// Each of the three colour bytes b becomes b div 2 + 64; the fourth byte stays.
TColor LightenColor(TColor color);
TColor FadeColor(TColor color);
// The colour, unless it equals one of the high, medium or low level colours; then the first
// of $0000C0, $FFFF00, $0000FF, $FFFFFF that equals none of them, or $C0C0C0.
TColor AvoidLevelColor(TColor color);

// The area's name from the label settings, "Highest" for 5, empty for anything else.
void ImpactAreaName(int32_t area, std::string& text);

// A stored rating as shown to users (5 shows as 1): 6 - value for 1 .. 5, else 0. The NA form
// keeps 6 (not applicable).
int32_t InvertScale(int32_t value);
int32_t InvertScaleNA(int32_t value);

} // namespace korva
