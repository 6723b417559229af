/*
 * Switches questions and risks to not applicable and back, keeps the template sums in step, and
 * hands out new item numbers. The two public commands choose a routine by the node's kind;
 * categories recurse, templates go through their questions, and a question reaches up to its
 * parent template to correct the sums. Both directions share saved fields: a question's baseWeight
 * and a risk's four old impacts are written on the way out and read on the way back. Answers are
 * not saved, so a restored question comes back as Unknown.
 */
#include "setup/KBNaCommands.h"

#include <vector>

#include "model/RiskLevels.h"

namespace korva::kb {

namespace {

TTemplate* ownerTemplate(const KBNode& question) {
    return question.parent ? question.parent->templ() : nullptr;
}

void MakeQuestionNA(TElement& element, KBNode& node) {
    TQuestion* question = node.question();
    TTemplate* templ = ownerTemplate(node);
    if (!question) return;
    // Only a question that still counts takes its share out, so a second run does not subtract
    // twice. With sums 12 and 7, a question of weight 4 and compliant 3 leaves 8 and 4.
    if (question->answer != kAnswerNotApplicable) {
        if (templ) {
            templ->weightTotal -= question->maxWeight;
            templ->scoreTotal -= question->compliant;
        }
        // restoreTemplate falls back on this copy when it finds maxWeight at 0.
        question->baseWeight = question->maxWeight;
        question->compliant = 0;
    }
    question->answer = kAnswerNotApplicable;
    if (templ) templ->level = ComputeTemplateLevel(element, *templ, false, kImpactActive);
}

void MakeTemplateNA(TElement& element, KBNode& node) {
    for (auto& child : node.children)
        if (child->isQuestion()) MakeQuestionNA(element, *child);
    // This comes after the questions, because each MakeQuestionNA recomputes the level and would
    // overwrite the value set here. Setting the sums outright also removes any remainder the
    // subtractions left.
    if (TTemplate* templ = node.templ()) {
        templ->level = kLevelNotApplicable;
        templ->weightTotal = 0;
        templ->scoreTotal = 0;
    }
}

void MakeRiskNA(KBNode& node) {
    TProdRisk* risk = node.risk();
    if (!risk) return;
    risk->level = kLevelNotApplicable;
    const auto keep = [](uint8_t& impact, uint8_t& old) {
        // An impact that is already not applicable is not saved, so running the command again
        // keeps the value worth restoring.
        if (impact != kImpactNotApplicable) old = impact;
        impact = kImpactNotApplicable;
    };
    keep(risk->perfImpact, risk->oldPerfImpact);
    keep(risk->safeImpact, risk->oldSafeImpact);
    keep(risk->costImpact, risk->oldCostImpact);
    keep(risk->schdImpact, risk->oldSchdImpact);
}

void MakeCategoryNA(TElement& element, KBNode& node) {
    for (auto& child : node.children) {
        // Only the children are looked at, so a group node can be passed in as well as a category.
        if (child->isCategory())
            MakeCategoryNA(element, *child);
        else if (child->templ())
            MakeTemplateNA(element, *child);
        else if (child->risk())
            MakeRiskNA(*child);
    }
}

void restoreQuestion(TElement& element, KBNode& node) {
    TQuestion* question = node.question();
    TTemplate* templ = ownerTemplate(node);
    // A question that already counts is left alone; otherwise its weight would be added a second
    // time.
    if (!question || question->answer != kAnswerNotApplicable) return;
    if (templ) {
        // Only the maximum grows back. The score stays, since the question returns with compliant
        // 0.
        templ->weightTotal += question->maxWeight;
        templ->level = ComputeTemplateLevel(element, *templ, false, kImpactActive);
    }
    question->answer = kAnswerUnknown;
    question->compliant = 0;
}

void restoreTemplate(TElement& element, KBNode& node) {
    for (auto& child : node.children)
        if (child->isQuestion()) restoreQuestion(element, *child);
    TTemplate* templ = node.templ();
    if (!templ) return;
    // A total still at 0 means the questions brought no weight back. It is then built from the
    // questions, each taking its saved weight where maxWeight is 0: two of them with baseWeight 3
    // and 5 give 8.
    if (templ->weightTotal == 0) {
        int32_t sum = 0;
        for (auto& child : node.children) {
            TQuestion* question = child->question();
            if (!question) continue;
            if (question->maxWeight == 0) question->maxWeight = question->baseWeight;
            sum += question->maxWeight;
        }
        templ->weightTotal = sum;
    }
    // Keeps the score from exceeding the maximum before the level is computed from the template.
    if (templ->weightTotal < templ->scoreTotal) templ->scoreTotal = templ->weightTotal;
    // Computed again here because the calls for the single questions saw the sums only partly
    // restored.
    templ->level = ComputeTemplateLevel(element, *templ, false, kImpactActive);
}

void restoreRisk(TElement& element, KBNode& node) {
    TProdRisk* risk = node.risk();
    if (!risk) return;
    risk->level = kLevelNotApplicable;
    const auto back = [](uint8_t& impact, uint8_t old) {
        // An impact that has been given a real value in the meantime is kept.
        if (impact == kImpactNotApplicable) impact = old;
    };
    back(risk->perfImpact, risk->oldPerfImpact);
    back(risk->safeImpact, risk->oldSafeImpact);
    back(risk->costImpact, risk->oldCostImpact);
    back(risk->schdImpact, risk->oldSchdImpact);
    // The level comes last, once all four impacts are back in the record.
    risk->level = ComputeRiskLevel(element, *risk, kImpactActive);
}

void restoreCategory(TElement& element, KBNode& node) {
    for (auto& child : node.children) {
        if (child->isCategory())
            restoreCategory(element, *child);
        else if (child->templ())
            restoreTemplate(element, *child);
        else if (child->risk())
            restoreRisk(element, *child);
    }
}

} // namespace

NaScan scanNodeForNAs(const KBNode* node) {
    NaScan scan;
    if (!node || node->isGroup() || node->isQuestion()) return scan;
    std::vector<const KBNode*> stack{node};
    bool first = true;
    while (!stack.empty()) {
        const KBNode* n = stack.back();
        stack.pop_back();
        if (!first && (n->kind() == kKindProdRisk || n->kind() == kKindProblem)) break;
        if (first && (n->kind() == kKindProdRisk || n->kind() == kKindProblem)) break;
        first = false;
        if (const TQuestion* question = n->question()) {
            if (question->answer == kAnswerNotApplicable)
                scan.notApplicableFound = true;
            else
                scan.applicableFound = true;
        }
        // Pushed in reverse, so the nodes are popped in tree order. The order matters because the
        // walk ends at the first risk or problem.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return scan;
}

bool makeNodeNA(KBTree& tree, KBNode* node) {
    if (!node) return false;
    TElement& element = tree.element();
    if (node->isGroup() || node->isCategory())
        MakeCategoryNA(element, *node);
    else if (node->templ())
        MakeTemplateNA(element, *node);
    else if (node->isQuestion())
        MakeQuestionNA(element, *node);
    else if (node->risk())
        MakeRiskNA(*node);
    element.modified = 1;
    return true;
}

bool restoreNodeFromNA(KBTree& tree, KBNode* node) {
    if (!node) return false;
    TElement& element = tree.element();
    if (node->isGroup() || node->isCategory())
        restoreCategory(element, *node);
    else if (node->templ())
        restoreTemplate(element, *node);
    else if (node->isQuestion())
        restoreQuestion(element, *node);
    else if (node->risk())
        restoreRisk(element, *node);
    element.modified = 1;
    return true;
}

void renumberRisks(KBTree& tree, int32_t processBase, int32_t productBase, int32_t problemBase) {
    TElement& element = tree.element();
    element.riskTypes[0].itemNumberCounter = processBase;
    element.riskTypes[1].itemNumberCounter = productBase;
    element.riskTypes[2].itemNumberCounter = problemBase;
    tree.forEach([&](KBNode& node) {
        TItem* item = node.item();
        if (!item) return;
        // The record's kind picks the counter, not the node's place; a moved risk already carries
        // the kind of its new group.
        const size_t g = item->kind == kKindTemplate ? 0 : (item->kind == kKindProdRisk ? 1 : 2);
        // Incremented before use, so a base of 20 numbers three templates 21, 22 and 23 and leaves
        // the counter at 23.
        item->riskidnum = ++element.riskTypes[g].itemNumberCounter;
    });
    element.modified = 1;
}

} // namespace korva::kb
