#pragma once
// New records of the knowledge-base tree and the rules of the four item dialogs (category,
// template, question, product risk or problem), without their windows: where a new node goes,
// what a new record starts with, the labels the dialogs compute, the duplicate-name search,
// validation, and what a save writes into the record and its neighbours.
#include <cstdint>
#include <memory>
#include <string>

#include "setup/KBTree.h"

namespace korva::kb {

// Results of the item dialogs: 1 OK, 2 Cancel, and the add codes that ask the editor for a
// new item of a kind.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultCancel = 2;
constexpr int32_t kAddCategory = 101;
constexpr int32_t kAddTemplate = 102;
constexpr int32_t kAddQuestion = 103;
constexpr int32_t kAddProdRisk = 104;
constexpr int32_t kAddProblem = 105;

// The nearest category or group node at or above the node (past questions and items).
KBNode* categoryOrGroupOf(KBNode* node);

// Each creates a record (or takes the one given, as a paste does), adds its node, focuses it
// and records it as the tree's new-item node. nullptr when the place does not take that kind.
KBNode* NewCategoryNode(KBTree& tree, KBNode* node, std::unique_ptr<TCategory> record = nullptr);
KBNode* NewTemplateNode(KBTree& tree, KBNode* node, std::unique_ptr<TTemplate> record = nullptr);
KBNode* NewQuestionNode(KBTree& tree, KBNode* node, std::unique_ptr<TQuestion> record = nullptr);
KBNode* NewProdRiskNode(KBTree& tree, KBNode* node, char kind,
                        std::unique_ptr<TProdRisk> record = nullptr);

// The item identifier as the tree stands ("A-3.2.4", or the running number).
std::string nodeItemId(const KBNode& node);

// Weights of the node's siblings without the node (categories by category weight, items by
// item weight).
int32_t OtherWeights(const KBNode& node);
// "out of 0 ( 0.0% )" or "out of %d ( %5.1f%% )".
std::string categoryWeightText(int32_t weight, int32_t otherWeights);
// The begin-activity date a new process risk starts with: today, or the first milestone's date
// when that is later.
int32_t newItemBeginActivityDate(const TElement& element);
// The warning for a begin-activity date before the first milestone's, with the date to set.
std::string beginActivityTooEarlyText(const TElement& element);
// "A-" + the item number (or the counter + 1 for an item without one), zero-padded to the
// digits of the counter (counter + 1 without a number), at least 2.
std::string itemNumberLabel(const std::string& prefix, int32_t counter, int32_t number);

// True when another record of the same kind in the node's group has this name (upper-cased,
// trimmed).
bool hasDuplicateName(const KBTree& tree, const KBNode& node, const std::string& name);

// Texts without trailing CR, LF and blanks, and trimmed.
std::string withoutTrailingBreaks(const std::string& text);

// Question validity: both forms present and not (answer Partial and weight below 4).
bool questionValid(const std::string& futureForm, const std::string& currentForm, uint8_t answer,
                   int32_t weight);

// The template's two sums again from its questions: the maximum adds the weight of every
// applicable question, the score the weight for Yes and weight x partial / 10 (halves up) for
// Partial; then its level.
void recomputeTemplateSums(TElement& element, KBNode& templateNode);

// The parent category's total weight after an item of weight `weight` was saved.
void updateParentTotalWeight(KBNode& node, int32_t weight);

// The dialog for the next or previous record of the same kind in tree order (a group node
// ends the walk forwards and, for categories and risks, backwards too); nullptr none.
KBNode* stepToSameKind(const KBTree& tree, KBNode* node, bool forward);

} // namespace korva::kb
