#pragma once
// A small element whose knowledge base the tests know by heart, built through the tree itself:
// process risks: 4 first-level categories of 2 templates with 3 questions each, the first
// category also holding a subcategory with one template; product risks and problems: 2
// categories of 2 items each. One dated milestone.
#include <memory>
#include <string>

#include "model/ElementStorage.h"
#include "setup/KBItemRules.h"
#include "setup/KBTree.h"

namespace korva::kb {

inline std::unique_ptr<TElement> makeKnownElement() {
    std::unique_ptr<TElement> element = CreateElement();
    element->name = "Known";
    element->fileType = kFileTypeElement;
    element->openMode = kOpenModeWritable;
    element->milestoneCount = 1;
    element->milestones[0].name = "Start";
    element->milestones[0].date = 2460000;
    KBTree tree(*element);
    tree.Build();
    int32_t n = 0;
    const auto name = [&n](const char* what) {
        return std::string(what) + " " + std::to_string(++n);
    };
    for (int32_t c = 0; c < 4; ++c) {
        KBNode* category = NewCategoryNode(tree, tree.group(0));
        category->category()->name = name("Process category");
        for (int32_t t = 0; t < 2; ++t) {
            KBNode* templ = NewTemplateNode(tree, category);
            templ->item()->name = name("Template");
            for (int32_t q = 0; q < 3; ++q) {
                KBNode* question = NewQuestionNode(tree, templ);
                question->question()->currentForm = name("Have you");
                question->question()->futureForm = name("Will you");
                question->question()->answer = q == 0 ? kAnswerYes : kAnswerUnknown;
                question->question()->compliant = q == 0 ? 10 : 0;
            }
            recomputeTemplateSums(*element, *templ);
        }
        if (c == 0) {
            KBNode* sub = NewCategoryNode(tree, category);
            sub->category()->name = name("Subcategory");
            NewTemplateNode(tree, sub)->item()->name = name("Template");
        }
    }
    for (int32_t g = 1; g < kGroupCount; ++g) {
        for (int32_t c = 0; c < 2; ++c) {
            KBNode* category = NewCategoryNode(tree, tree.group(g));
            category->category()->name = name(g == 1 ? "Risk category" : "Problem category");
            for (int32_t i = 0; i < 2; ++i)
                NewProdRiskNode(tree, category, g == 1 ? kKindProdRisk : kKindProblem)
                    ->item()
                    ->name = name(g == 1 ? "Risk" : "Problem");
        }
    }
    tree.itemsChanged = true;
    tree.Rebuild();
    element->modified = 0;
    return element;
}

} // namespace korva::kb
