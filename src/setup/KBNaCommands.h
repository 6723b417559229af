#pragma once
// Commands of the structure editor that change records in place without a dialog: marking the
// questions below a node not applicable and making them applicable again, and giving every
// template, product risk and problem a new item number in tree order from base numbers.
// None of them changes the tree's structure, so they need no rewrite of the arrays.
#include <cstdint>

#include "setup/KBTree.h"

namespace korva::kb {

struct NaScan {
    bool applicableFound = false;    // Make N/A is offered
    bool notApplicableFound = false; // Restore is offered
};
// The questions below a category, template, product risk or problem (the walk stops at the
// first product risk or problem it meets); both false for a question, a group node or none.
NaScan scanNodeForNAs(const KBNode* node);

// By the kind of the node: a group or category recursively, a template with its questions, a
// question, a product risk or problem. Mark the element modified. False without a node.
bool makeNodeNA(KBTree& tree, KBNode* node);
bool restoreNodeFromNA(KBTree& tree, KBNode* node);

// Sets the three item-number counters to the bases, then numbers every template, product risk
// and problem in tree order from its group's counter; marks the element modified.
void renumberRisks(KBTree& tree, int32_t processBase, int32_t productBase, int32_t problemBase);

} // namespace korva::kb
