#pragma once
// Rearranging the knowledge-base tree without a dialog: dropping a node at another place,
// indenting and outdenting categories, undoing the last drop once, and the five ways of
// expanding and collapsing the tree. Moves change the tree only (and the kind letter of
// product risks and problems moved between their two groups); the element's arrays follow
// when the editor writes the tree back.
#include <cstdint>

#include "setup/KBTree.h"

namespace korva::kb {

// Where the pointer was over the target when the node was dropped.
enum class DropMode { Nowhere, Above, On, Below };

// The one-step undo of the last drop.
struct UndoRecord {
    KBNode* node = nullptr;
    KBNode* anchor = nullptr;
    Attach mode = Attach::After;
    bool enabled = false;
    void clear() { *this = UndoRecord{}; }
};

// May `source` be dropped on `target`?
bool isLegalDrop(const KBNode* source, const KBNode* target);

// Moves `source` with its subtree to `target`: with `attach` given the place is taken as it
// stands, otherwise it is derived from the drop mode. Records the undo step. False when
// nothing moved.
bool moveNode(KBTree& tree, KBNode* source, KBNode* target, const Attach* attach, DropMode drop,
              UndoRecord& undo);

// A drop as the editor runs it: legal check, move, undo enabled, itemsChanged.
bool dropNode(KBTree& tree, KBNode* source, KBNode* target, DropMode drop, UndoRecord& undo);

// Moves the last dropped node back (once); expands its ancestors. False when there was nothing
// to undo.
bool undoMove(KBTree& tree, UndoRecord& undo);

// Indent: a category whose previous sibling is a category becomes that sibling's last child.
// Outdent: a category whose parent is a category goes right after its parent.
bool canIndent(const KBNode* node);
bool canOutdent(const KBNode* node);
bool IndentCategory(KBTree& tree, KBNode* node);
bool OutdentCategory(KBTree& tree, KBNode* node);

// Expansion modes (the tags of the five buttons).
enum ExpandMode : int32_t {
    kExpandAll = 0,
    kExpandCategories = 1,
    kResetTree = 2,
    kExpandBranch = 3,
    kCollapseBranch = 4,
};
// Sets the expanded marks of the nodes (Reset Tree first moves the focus up to a first-level
// category or group node).
void setTreeExpansion(KBTree& tree, int32_t mode);

// May Expand Branch do anything for this node?
bool isNodeExpandable(const KBNode* node);

} // namespace korva::kb
