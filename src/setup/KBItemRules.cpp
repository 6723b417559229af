/*
 * Creates new category, template, risk and question nodes in the knowledge-base tree and holds the
 * rules their dialogs share for numbering, weights, names, dates and scores. The creation
 * functions first climb from the given node to a parent that may hold the new record, fill in
 * defaults when no record is supplied, then insert the node and move the focus to it. Numbers and
 * weight shares are worked out from a node's place among its siblings, so they follow the current
 * tree and not a stored copy. Nearly everything here works on the tree and records passed in; the
 * numbering also reads global settings.
 */
#include "setup/KBItemRules.h"

#include <algorithm>
#include <cstdio>

#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"

namespace korva::kb {

// Starts with the node itself, so a category or group is its own answer. Null comes back for a
// null node or when no ancestor qualifies.
KBNode* categoryOrGroupOf(KBNode* node) {
    while (node && !node->isCategory() && !node->isGroup()) node = node->parent;
    return node;
}

namespace {

// Takes the result of an insert directly: a null node leaves focus and newItemNode as they were
// and is passed on as the failure. Only the ancestors are expanded, which is enough to make the
// node visible.
KBNode* Focus(KBTree& tree, KBNode* node) {
    if (!node) return nullptr;
    tree.focused = node;
    tree.newItemNode = node;
    for (KBNode* n = node->parent; n; n = n->parent) n->expanded = true;
    return node;
}

// In front of the trailing run of categories, or as the last child.
KBNode* insertAmongItems(KBTree& tree, KBNode* parent, std::unique_ptr<KBNode> node) {
    if (parent->lastChild() && parent->lastChild()->isCategory()) {
        // Walks back to the first category of the trailing run. With children item, item,
        // category, category the new item becomes the third child, so items stay ahead of the
        // subcategories.
        KBNode* first = parent->lastChild();
        while (first->prevSibling() && first->prevSibling()->isCategory())
            first = first->prevSibling();
        return tree.insert(std::move(node), first, Attach::Before);
    }
    return tree.insert(std::move(node), parent, Attach::LastChild);
}

} // namespace

// The record is taken over in every case: when no parent is found it is destroyed with the call,
// so a caller cannot retry with it.
KBNode* NewCategoryNode(KBTree& tree, KBNode* node, std::unique_ptr<TCategory> record) {
    KBNode* parent = categoryOrGroupOf(node);
    if (!parent) return nullptr;
    if (!record) {
        record = std::make_unique<TCategory>();
        InitCategory(*record);
        record->weight = 10;
    }
    // Set for supplied records as well, since they may come with another owner or none; nodeItemId
    // reads the item counters through this pointer on items.
    record->owner = &tree.element();
    return Focus(tree, tree.insert(KBTree::makeNode(std::move(record)), parent, Attach::LastChild));
}

// Templates are accepted only inside a category of group 0; directly under the group node, or in
// another group, the result is null and a supplied record is lost.
KBNode* NewTemplateNode(KBTree& tree, KBNode* node, std::unique_ptr<TTemplate> record) {
    KBNode* parent = categoryOrGroupOf(node);
    if (!parent || !parent->isCategory() || nodeGroup(parent) != 0) return nullptr;
    if (!record) {
        record = std::make_unique<TTemplate>();
        InitTemplate(*record);
        record->begActivityDate = newItemBeginActivityDate(tree.element());
        record->lastUpdate = TodayJulian();
        record->level = kLevelNotApplicable;
        record->weight = 10;
    }
    record->owner = &tree.element();
    return Focus(tree, insertAmongItems(tree, parent, KBTree::makeNode(std::move(record))));
}

// The counterpart of NewTemplateNode for groups 1 and up, again only inside a category.
KBNode* NewProdRiskNode(KBTree& tree, KBNode* node, char kind, std::unique_ptr<TProdRisk> record) {
    KBNode* parent = categoryOrGroupOf(node);
    if (!parent || !parent->isCategory() || nodeGroup(parent) < 1) return nullptr;
    if (!record) {
        record = kind == kKindProblem ? std::unique_ptr<TProdRisk>(std::make_unique<TProblem>())
                                      : std::make_unique<TProdRisk>();
        if (kind == kKindProblem)
            InitProblem(static_cast<TProblem&>(*record));
        else
            InitProdRisk(*record);
        record->begActivityDate = TodayJulian();
        record->lastUpdate = record->begActivityDate;
        record->level = kLevelHigh;
        record->weight = 10;
    }
    // A supplied record need not match the requested kind, so it passes through the conversion
    // before the node is made from it.
    record = convertRiskKind(std::move(record), kind);
    record->owner = &tree.element();
    return Focus(tree, insertAmongItems(tree, parent, KBTree::makeNode(std::move(record))));
}

KBNode* NewQuestionNode(KBTree& tree, KBNode* node, std::unique_ptr<TQuestion> record) {
    // From a question the new one goes to the same template, but at the end of the list, not
    // behind the question it was started from.
    if (node && node->isQuestion()) node = node->parent;
    if (!node || !node->templ()) return nullptr;
    if (!record) {
        record = std::make_unique<TQuestion>();
        InitQuestion(*record);
        record->maxWeight = 10;
        record->answer = kAnswerUnknown;
    }
    return Focus(tree, tree.insert(KBTree::makeNode(std::move(record)), node, Attach::LastChild));
}

// Gives the number shown for an item, or an empty text for a node without one. Group 0 and the
// other groups each have their own switch between sequential numbers and numbers built from the
// position in the tree.
std::string nodeItemId(const KBNode& node) {
    const TItem* item = node.item();
    if (!item) return {};
    const int32_t group = nodeGroup(&node);
    const bool sequential = group == 0 ? sequentialProcessIds : sequentialRiskIds;
    if (sequential) {
        if (item->riskidnum != 0 || !item->owner || group < 0) return FormatRiskId(*item);
        // A new item is numbered when its dialog stores it; until then it shows the number it
        // will get, as its dialog does.
        std::string prefix;
        if (!suppressRiskPrefix) prefix = std::string(1, static_cast<char>('A' + group)) + "-";
        // Passing 0 as the number makes the label show counter + 1. The counter itself is not
        // advanced, so two new items of one group show the same number until one is stored.
        return itemNumberLabel(
            prefix, item->owner->riskTypes[static_cast<size_t>(group)].itemNumberCounter, 0);
    }
    std::string path;
    const KBNode* groupNode = node.groupNode();
    // Climbs from the innermost category outwards and puts each place in front. The third item in
    // the second subcategory of the first category of group 1 gives "2.", then "1.2.", and finally
    // "B-1.2.3".
    for (const KBNode* n = node.parent; n && n != groupNode; n = n->parent) {
        if (!n->isCategory() || !n->parent) continue;
        int32_t place = 0;
        for (const auto& sibling : n->parent->children) {
            if (sibling->isCategory()) ++place;
            if (sibling.get() == n) break;
        }
        path = std::to_string(place) + "." + path;
    }
    // Counts items only, so subcategories among the siblings do not use up numbers.
    int32_t number = 0;
    if (node.parent) {
        for (const auto& sibling : node.parent->children) {
            if (sibling->isItem()) ++number;
            if (sibling.get() == &node) break;
        }
    }
    std::string text;
    if (!suppressRiskPrefix) {
        text += static_cast<char>('A' + std::max(group, 0));
        text += '-';
    }
    return text + path + std::to_string(number);
}

// Sums the siblings' weights without the node's own, so a dialog can add a weight still being
// edited. Siblings that are neither category nor item count as nothing.
int32_t OtherWeights(const KBNode& node) {
    int32_t sum = 0;
    if (!node.parent) return 0;
    for (const auto& sibling : node.parent->children) {
        if (sibling.get() == &node) continue;
        if (const TCategory* category = sibling->category())
            sum += category->weight;
        else if (const TItem* item = sibling->item())
            sum += item->weight;
    }
    return sum;
}

std::string categoryWeightText(int32_t weight, int32_t otherWeights) {
    const int32_t total = weight + otherWeights;
    // A zero total would otherwise be a division by zero. Weight 10 beside 30 gives a total of 40
    // and 25.0%.
    if (total == 0) return "out of 0 ( 0.0% )";
    char text[64];
    std::snprintf(text, sizeof text, "out of %d ( %5.1f%% )", static_cast<int>(total),
                  weight * 100.0 / total);
    return text;
}

int32_t newItemBeginActivityDate(const TElement& element) {
    const int32_t today = TodayJulian();
    const int32_t start =
        element.milestoneCount > 0 && !element.milestones.empty() ? element.milestones[0].date : 0;
    // A date before the first milestone could never be saved: a programme that starts later
    // starts its new process risks on its first milestone.
    return start > today ? start : today;
}

std::string beginActivityTooEarlyText(const TElement& element) {
    std::string text = "Begin activity date can not be less then Milestone 0 !";
    if (element.milestoneCount > 0 && !element.milestones.empty() &&
        element.milestones[0].date > 0) {
        const std::string name = platform::trimmed(element.milestones[0].name, platform::kBlanks);
        text += "\r\rSet the Begin Activity Date to " + JulianToText(element.milestones[0].date);
        if (!name.empty()) text += " (the date of " + name + ")";
        text += " or later.";
    }
    return text;
}

std::string itemNumberLabel(const std::string& prefix, int32_t counter, int32_t number) {
    const int32_t shown = number == 0 ? counter + 1 : number;
    // The padding width follows the highest number in use, with at least two digits: number 7 with
    // counter 120 becomes "007", and a new item with counter 4 becomes "05".
    const int32_t reference = number == 0 ? counter + 1 : counter;
    const size_t digits = std::max<size_t>(2, std::to_string(std::max(reference, 0)).size());
    std::string text = std::to_string(shown);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    return prefix + text;
}

std::string withoutTrailingBreaks(const std::string& text) {
    std::string result = text;
    while (!result.empty() &&
           (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

namespace {

const TText* recordName(const KBNode& node) {
    if (const TCategory* category = node.category()) return &category->name;
    if (const TItem* item = node.item()) return &item->name;
    return nullptr;
}

} // namespace

// Compares within the node's own group and kind, at any depth, ignoring ASCII case and surrounding
// blanks. A blank name therefore matches another blank one.
bool hasDuplicateName(const KBTree& tree, const KBNode& node, const std::string& name) {
    const int32_t group = nodeGroup(&node);
    if (group < 0) return false;
    const std::string wanted =
        platform::toAsciiUpper(platform::trimmed(name, platform::kBlanksTabsAndLineEnds));
    bool found = false;
    KBTree::forEachBelow(*tree.group(group), [&](KBNode& other) {
        if (found || &other == &node || other.kind() != node.kind()) return;
        if (const TText* otherName = recordName(other))
            found = platform::toAsciiUpper(
                        platform::trimmed(*otherName, platform::kBlanksTabsAndLineEnds)) == wanted;
    });
    return found;
}

bool questionValid(const std::string& futureForm, const std::string& currentForm, uint8_t answer,
                   int32_t weight) {
    if (platform::trimmed(futureForm, platform::kBlanksTabsAndLineEnds).empty() ||
        platform::trimmed(currentForm, platform::kBlanksTabsAndLineEnds).empty())
        return false;
    // A partial answer needs a weight of at least 4; other answers accept any weight here.
    return !(answer == kAnswerPartial && weight < 4);
}

// Questions answered not applicable leave both sums, while unknown ones still raise the maximum. A
// partial answer earns maxWeight * partial / 10 rounded to nearest in integers: weight 7 with
// partial 5 is (70 + 10) / 20 = 4.
void recomputeTemplateSums(TElement& element, KBNode& templateNode) {
    TTemplate* templ = templateNode.templ();
    if (!templ) return;
    int32_t maximum = 0;
    int32_t score = 0;
    for (const auto& child : templateNode.children) {
        const TQuestion* question = child->question();
        if (!question || question->answer == kAnswerNotApplicable) continue;
        maximum += question->maxWeight;
        if (question->answer == kAnswerYes) score += question->maxWeight;
        if (question->answer == kAnswerPartial)
            score += (question->maxWeight * question->partial * 2 + 10) / 20;
    }
    templ->weightTotal = maximum;
    templ->scoreTotal = score;
    templ->level = ComputeTemplateLevel(element, *templ, false, kImpactActive);
}

// Uses the weight passed in, not the one in the node's record, so the parent's total can follow an
// edit before it is stored. The clamp keeps the sum within the 16-bit field; a parent that is no
// category is left alone.
void updateParentTotalWeight(KBNode& node, int32_t weight) {
    if (node.parent) {
        if (TCategory* parent = node.parent->category())
            parent->totalWeight =
                static_cast<uint16_t>(std::clamp(weight + OtherWeights(node), 0, 65535));
    }
}

KBNode* stepToSameKind(const KBTree& tree, KBNode* node, bool forward) {
    if (!node) return nullptr;
    const char kind = node->kind();
    // Going forward, any group node ends the search. Going backwards it ends only for these kinds;
    // for others, such as questions, the walk continues past group nodes.
    const bool groupEndsBackwards =
        kind == kKindCategory || kind == kKindProdRisk || kind == kKindProblem;
    for (KBNode* n = forward ? tree.nextInTree(node) : tree.prevInTree(node); n;
         n = forward ? tree.nextInTree(n) : tree.prevInTree(n)) {
        if (n->isGroup() && (forward || groupEndsBackwards)) return nullptr;
        if (n->kind() == kind) return n;
    }
    return nullptr;
}

} // namespace korva::kb
