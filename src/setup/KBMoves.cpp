/*
 * Works out where a dragged or shifted node lands, relinks it through the tree's detach and
 * insert, and sets expansion marks. A drop passes the legal check, then moveNode turns the drop
 * mode into an anchor and an Attach, notes the way back before it cuts the node loose, and lets
 * risk kinds follow the new group. Undo feeds that note into the same moveNode, with the place
 * given instead of derived. Only the owning pointer changes hands in a move, so a node keeps its
 * address and the undo record can hold bare pointers.
 */
#include "setup/KBMoves.h"

namespace korva::kb {

namespace {

bool isRiskKind(char k) {
    return k == kKindProdRisk || k == kKindProblem;
}
bool isRiskGroup(char g) {
    return g == 'b' || g == 'c';
}

// A product risk or problem follows the group it now stands in.
void followGroupKind(KBNode& node) {
    // The group is read from where the node stands now, so this has to run after the insert. Only
    // the kind letter changes here; the record keeps its class until Rebuild passes it through
    // convertRiskKind.
    const auto [group, kind] = GetNodeGroupAndKind(&node);
    // The init-capture is there because C++17 does not let a lambda capture a structured binding
    // by name.
    const auto fix = [group = group](KBNode& n) {
        if (!n.record || !isRiskKind(n.record->kind)) return;
        if (group == 'b') n.record->kind = kKindProdRisk;
        if (group == 'c') n.record->kind = kKindProblem;
    };
    fix(node);
    KBTree::forEachBelow(node, fix);
}

// The last node of the run of non-category siblings that starts at `node`.
KBNode* endOfItemRun(KBNode* node) {
    // The start node itself is not tested. With siblings T1, T2, C1 a walk from T1 ends at T2.
    KBNode* last = node;
    for (KBNode* n = node->nextSibling(); n && !n->isCategory(); n = n->nextSibling()) last = n;
    return last;
}

} // namespace

bool isLegalDrop(const KBNode* source, const KBNode* target) {
    // Dropping a node into its own subtree would cut that subtree off from the group nodes.
    if (!source || !target || target == source || target->isInside(source)) return false;
    const auto [gS, kS] = GetNodeGroupAndKind(source);
    const auto [gT, kT] = GetNodeGroupAndKind(target);
    if (source->isGroup()) return false;
    switch (kS) {
    case kKindCategory:
        // Process categories stay in group 'a'. Categories of 'b' and 'c' may cross between these
        // two, since their items only need the other kind.
        if (gS == 'a')
            return gT == 'a' && (kT == kKindCategory || kT == kKindTemplate || kT == 'a');
        return isRiskGroup(gT) && (kT == kKindCategory || isRiskKind(kT) || kT == 'b' || kT == 'c');
    case kKindTemplate:
        // The group node is no target for a template, because the rebuild files items only inside
        // a category.
        return gT == 'a' && (kT == kKindCategory || kT == kKindTemplate);
    case kKindQuestion:
        return gT == 'a' && (kT == kKindQuestion || kT == kKindTemplate);
    case kKindProdRisk:
    case kKindProblem:
        return isRiskGroup(gT) && (kT == kKindCategory || isRiskKind(kT));
    default:
        return false;
    }
}

bool moveNode(KBTree& tree, KBNode* source, KBNode* target, const Attach* attach, DropMode drop,
              UndoRecord& undo) {
    if (!source || !target || source->isGroup() || target->isInside(source)) return false;
    KBNode* anchor = target;
    Attach mode = Attach::LastChild;
    if (attach) {
        mode = *attach;
    } else {
        switch (drop) {
        case DropMode::Nowhere:
            return false;
        case DropMode::Above:
            mode = Attach::Before;
            break;
        case DropMode::Below:
            mode = Attach::After;
            break;
        case DropMode::On: {
            const char kS = source->kind();
            const char kT = target->kind();
            if (kS == kT) {
                // On a node of its own kind the source takes the target's place and pushes it down
                // by one.
                mode = Attach::Before;
            } else if (source->isCategory() && target->isItem()) {
                // Items have to stand before subcategories, because the rebuild files an item
                // under the category it visited last. A category dropped on T1 in T1, T2, C1
                // therefore lands between T2 and C1.
                anchor = endOfItemRun(target);
                mode = Attach::After;
            } else if (source->isItem() && target->isCategory() && !target->children.empty()) {
                KBNode* first = target->firstChild();
                // The same order seen from the item's side: it goes ahead of the first
                // subcategory, or behind the last item of the leading run.
                if (first->isCategory()) {
                    anchor = first;
                    mode = Attach::Before;
                } else {
                    anchor = endOfItemRun(first);
                    mode = Attach::After;
                }
            } else if (source->isItem() && target->isItem()) {
                mode = Attach::After; // an item of the other kind of risk
            } else if (source->isItem() && !target->isCategory()) {
                // What remains here is an item over a question or a group node.
                return false;
            } else {
                // Reached by a question on a template, a category on a group node and an item on
                // an empty category.
                mode = Attach::LastChild;
            }
            break;
        }
        }
    }
    // The derived anchor can be the source itself: dropping T2 on its own category with children
    // T1, T2 gives anchor T2. Once detached it could not serve as a reference point.
    if (anchor == source) return false;
    // Beside a group node nothing can stand.
    if (mode != Attach::LastChild && anchor->isGroup()) return false;

    // Where the node goes back to.
    UndoRecord back;
    // Neighbours and parent can be read only while the node is still attached. In A, B, C the way
    // back for B is after A, for A it is before B, and an only child goes back as its parent's
    // last child.
    back.node = source;
    if (KBNode* prev = source->prevSibling()) {
        back.anchor = prev;
        back.mode = Attach::After;
    } else if (KBNode* next = source->nextSibling()) {
        back.anchor = next;
        back.mode = Attach::Before;
    } else {
        back.anchor = source->parent;
        back.mode = Attach::LastChild;
    }
    std::unique_ptr<KBNode> taken = tree.detach(source);
    if (!taken) return false;
    KBNode* placed = tree.insert(std::move(taken), anchor, mode);
    if (!placed) return false;
    followGroupKind(*placed);
    // Copied only when the node stands in its new place, so a refused move leaves the caller's
    // record as it was. The enabled mark is left to dropNode.
    undo.node = back.node;
    undo.anchor = back.anchor;
    undo.mode = back.mode;
    return true;
}

bool dropNode(KBTree& tree, KBNode* source, KBNode* target, DropMode drop, UndoRecord& undo) {
    if (!isLegalDrop(source, target)) return false;
    if (!moveNode(tree, source, target, nullptr, drop, undo)) return false;
    undo.enabled = true;
    tree.itemsChanged = true;
    return true;
}

bool undoMove(KBTree& tree, UndoRecord& undo) {
    if (!undo.enabled) return false;
    // Switched off before the attempt, so a failing undo cannot be tried again.
    undo.enabled = false;
    if (!undo.node || !undo.anchor) {
        undo.clear();
        return false;
    }
    KBNode* node = undo.node;
    const Attach mode = undo.mode;
    // The way back of this counter-move goes into a throwaway record, so an undo cannot itself be
    // undone.
    UndoRecord ignored;
    const bool moved = moveNode(tree, node, undo.anchor, &mode, DropMode::On, ignored);
    if (moved) {
        for (KBNode* n = node->parent; n; n = n->parent) n->expanded = true;
    }
    undo.clear();
    return moved;
}

bool canIndent(const KBNode* node) {
    if (!node || !node->isCategory()) return false;
    const KBNode* prev = node->prevSibling();
    return prev && prev->isCategory();
}

bool canOutdent(const KBNode* node) {
    return node && node->isCategory() && node->parent && node->parent->isCategory();
}

bool IndentCategory(KBTree& tree, KBNode* node) {
    if (!node || node->isGroup()) return false;
    KBNode* prev = node->prevSibling();
    if (!prev || !(prev->isCategory() || prev->isGroup())) return false;
    auto taken = tree.detach(node);
    tree.insert(std::move(taken), prev, Attach::LastChild);
    tree.itemsChanged = true;
    return true;
}

bool OutdentCategory(KBTree& tree, KBNode* node) {
    if (!node || node->isGroup() || !node->parent || node->parent->isGroup()) return false;
    // Kept in a local because detach clears the node's parent link.
    KBNode* parent = node->parent;
    auto taken = tree.detach(node);
    tree.insert(std::move(taken), parent, Attach::After);
    followGroupKind(*node);
    tree.itemsChanged = true;
    return true;
}

void setTreeExpansion(KBTree& tree, int32_t mode) {
    // After a reset only group nodes stay open, so a deeper focus would sit on a hidden node.
    if (mode == kResetTree) {
        while (tree.focused && tree.focused->level() > 1) tree.focused = tree.focused->parent;
    }
    const auto rule = [mode](KBNode& n) {
        switch (mode) {
        case kExpandAll:
        case kExpandBranch:
            n.expanded = true;
            break;
        case kExpandCategories:
            n.expanded = n.isGroup() || n.isCategory();
            break;
        case kResetTree:
            n.expanded = n.isGroup();
            break;
        case kCollapseBranch:
            n.expanded = false;
            break;
        default:
            break;
        }
    };
    if (mode == kExpandBranch || mode == kCollapseBranch) {
        if (!tree.focused) return;
        // forEachBelow leaves out its start node, so the focused node gets the rule separately.
        rule(*tree.focused);
        KBTree::forEachBelow(*tree.focused, rule);
        return;
    }
    tree.forEach(rule);
}

bool isNodeExpandable(const KBNode* node) {
    if (!node || node->isQuestion()) return false;
    const char k = node->kind();
    if (k == kKindProdRisk || k == kKindProblem) return false;
    // An open template already shows its questions, and these have nothing to open.
    if (k == kKindTemplate && node->expanded) return false;
    if (!node->children.empty() && !node->expanded) return true;
    // An open node still counts when something further down is closed.
    for (const auto& child : node->children)
        if (isNodeExpandable(child.get())) return true;
    return false;
}

} // namespace korva::kb
