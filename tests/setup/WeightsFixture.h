#pragma once
// Elements for the weight-file tests, built through the knowledge-base tree with known texts and
// weights, one dated milestone, unmodified.
#include <memory>
#include <string>

#include "model/ElementStorage.h"
#include "setup/KBItemRules.h"
#include "setup/KBTree.h"

namespace korva::weightsfix {

inline constexpr uint32_t kFixtureObjectIds = 0x30000;

// Process risks: "Design" (weight 20) with template "Plan" (weight 30; a question of weight 5
// and one not applicable, stored with weight 0) and the empty subcategory "Spare"; "Build"
// with template "Make" (one question of weight 40). Product risks: one category with one risk
// of weight 15. Problems: one empty category. Section weights 8, 4 and 3.
inline std::unique_ptr<TElement> makeWeightsElement() {
    std::unique_ptr<TElement> element = CreateElement();
    element->name = "Weights";
    element->fileType = kFileTypeElement;
    element->openMode = kOpenModeWritable;
    element->milestoneCount = 1;
    element->milestones[0].name = "Start";
    element->milestones[0].date = 2460000;
    element->lastObjectId = kFixtureObjectIds; // identities that do not depend on the date
    kb::KBTree tree(*element);
    tree.Build();
    kb::KBNode* design = kb::NewCategoryNode(tree, tree.group(0));
    design->category()->name = "Design";
    design->category()->weight = 20;
    kb::KBNode* plan = kb::NewTemplateNode(tree, design);
    plan->item()->name = "Plan";
    plan->item()->weight = 30;
    plan->item()->riskidnum = 1;
    const uint16_t weights[] = {5, 0};
    for (int32_t q = 0; q < 2; ++q) {
        kb::KBNode* question = kb::NewQuestionNode(tree, plan);
        question->question()->currentForm = "Is the plan " + std::to_string(q + 1) + " done?";
        question->question()->maxWeight = weights[q];
        question->question()->answer = q == 1 ? kAnswerNotApplicable : kAnswerUnknown;
    }
    kb::NewCategoryNode(tree, design)->category()->name = "Spare";
    kb::KBNode* build = kb::NewCategoryNode(tree, tree.group(0));
    build->category()->name = "Build";
    kb::KBNode* make = kb::NewTemplateNode(tree, build);
    make->item()->name = "Make";
    make->item()->riskidnum = 2;
    kb::KBNode* question = kb::NewQuestionNode(tree, make);
    question->question()->currentForm = "Is it made?";
    question->question()->maxWeight = 40;
    kb::KBNode* risks = kb::NewCategoryNode(tree, tree.group(1));
    risks->category()->name = "Risks";
    kb::KBNode* risk = kb::NewProdRiskNode(tree, risks, kKindProdRisk);
    risk->item()->name = "Leak";
    risk->item()->weight = 15;
    risk->item()->riskidnum = 7;
    kb::NewCategoryNode(tree, tree.group(2))->category()->name = "Problems";
    tree.itemsChanged = true;
    tree.Rebuild();
    element->riskTypes[0].itemNumberCounter = 2;
    element->riskTypes[1].itemNumberCounter = 7;
    element->riskTypes[0].weight = 8;
    element->riskTypes[1].weight = 4;
    element->riskTypes[2].weight = 3;
    element->modified = 0;
    return element;
}

// One category of `templates` process risks with `questions` questions each, named
// "Question 1", "Question 2", ... in order, all of weight 10.
inline std::unique_ptr<TElement> makeQuestionsElement(int32_t templates, int32_t questions) {
    std::unique_ptr<TElement> element = CreateElement();
    element->fileType = kFileTypeElement;
    element->milestoneCount = 1;
    element->milestones[0].date = 2460000;
    element->lastObjectId = kFixtureObjectIds;
    kb::KBTree tree(*element);
    tree.Build();
    kb::KBNode* category = kb::NewCategoryNode(tree, tree.group(0));
    category->category()->name = "Only";
    int32_t n = 0;
    for (int32_t t = 0; t < templates; ++t) {
        kb::KBNode* templ = kb::NewTemplateNode(tree, category);
        templ->item()->name = "Template" + std::to_string(t + 1);
        templ->item()->weight = 10;
        for (int32_t q = 0; q < questions; ++q) {
            kb::KBNode* question = kb::NewQuestionNode(tree, templ);
            question->question()->currentForm = "Question " + std::to_string(++n);
            question->question()->maxWeight = 10;
        }
    }
    tree.itemsChanged = true;
    tree.Rebuild();
    element->modified = 0;
    return element;
}

} // namespace korva::weightsfix
