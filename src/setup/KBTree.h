#pragma once
// The knowledge base of one open element as a tree, for the structure editor: three group
// nodes on top (process risks, product risks, problems), categories nested below them, under a
// category its items first (templates, product risks or problems) and then its subcategories,
// under a template its questions. Action items are no nodes; they travel inside their owner.
//
// Every node refers to a record of the element itself. Records the editor creates (New,
// paste, a product risk that became a problem) are owned by their node until the tree is
// written back; records of deleted nodes stay in the element's blocks until then. So the
// element's arrays stay readable (if stale) while the editor runs, and `Rebuild` writes the
// arrays, numbers and links from the tree in one go.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Element.h"

namespace korva::kb {

// Where a moved or new node goes relative to its anchor.
enum class Attach { Before, After, LastChild };

struct KBNode {
    // Group nodes: their letter 'a', 'b', 'c' and the group index; other nodes: the record.
    char groupLetter = 0;
    int32_t groupIndex = -1;
    TModelRecord* record = nullptr;
    std::unique_ptr<TModelRecord> owned; // a record created while the editor runs
    KBNode* parent = nullptr;
    std::vector<std::unique_ptr<KBNode>> children;
    bool expanded = false;

    // The record's kind letter ('C', 'T', 'Q', 'R', 'P') or the group letter.
    char kind() const { return record ? record->kind : groupLetter; }
    bool isGroup() const { return record == nullptr && groupLetter != 0; }
    bool isCategory() const { return kind() == kKindCategory; }
    bool isQuestion() const { return kind() == kKindQuestion; }
    // A template, product risk or problem.
    bool isItem() const {
        const char k = kind();
        return k == kKindTemplate || k == kKindProdRisk || k == kKindProblem;
    }
    // Any node but a group node (category, item or question).
    bool isRecordNode() const { return record != nullptr; }

    TCategory* category() const { return dynamic_cast<TCategory*>(record); }
    TItem* item() const { return dynamic_cast<TItem*>(record); }
    TTemplate* templ() const { return dynamic_cast<TTemplate*>(record); }
    TProdRisk* risk() const { return dynamic_cast<TProdRisk*>(record); }
    TQuestion* question() const { return dynamic_cast<TQuestion*>(record); }

    // Group nodes have level 0, first-level categories 1.
    int32_t level() const;
    int32_t indexInParent() const;
    KBNode* prevSibling() const;
    KBNode* nextSibling() const;
    KBNode* firstChild() const { return children.empty() ? nullptr : children.front().get(); }
    KBNode* lastChild() const { return children.empty() ? nullptr : children.back().get(); }
    // The group node above (itself for a group node).
    const KBNode* groupNode() const;
    // True when `ancestor` is this node or lies above it.
    bool isInside(const KBNode* ancestor) const;
};

// (group letter, own kind letter); ('-', '-') for no node.
std::pair<char, char> GetNodeGroupAndKind(const KBNode* node);

// The node's group index 0 .. 2, -1 for no node.
int32_t nodeGroup(const KBNode* node);

class KBTree {
public:
    explicit KBTree(TElement& element);
    ~KBTree();
    KBTree(const KBTree&) = delete;
    KBTree& operator=(const KBTree&) = delete;

    TElement& element() const { return element_; }
    KBNode* group(int32_t g) const { return groups_.at(static_cast<size_t>(g)).get(); }

    // Builds the tree from the element's arrays (group nodes expanded). Fixes weights as the
    // editor does when it opens: templates of a category whose items weigh nothing get 10, a
    // group whose categories weigh nothing gives each 5 per item (at most 100); either marks
    // the element modified.
    void Build();

    // Writes the element's arrays from the tree: categories depth first, items by category,
    // the question block in template order, every index, link, number and weight sum, the
    // extract-scope bits, the item positions and the object index; marks the element modified.
    // Refuses (false, nothing changed) while a group holds more categories or items, or the
    // element more questions, than its arrays can.
    bool Rebuild();

    // Tree order (depth first), group nodes included.
    void forEach(const std::function<void(KBNode&)>& visit) const;
    static void forEachBelow(KBNode& node, const std::function<void(KBNode&)>& visit);
    KBNode* nextInTree(const KBNode* node) const;
    KBNode* prevInTree(const KBNode* node) const;

    // Structure edits. Insert places a detached node; Detach takes a node (with its subtree)
    // out of the tree.
    KBNode* insert(std::unique_ptr<KBNode> node, KBNode* anchor, Attach mode);
    std::unique_ptr<KBNode> detach(KBNode* node);
    // Deletes the node with its subtree; never a group node.
    void remove(KBNode* node);

    // A node for a record the caller hands over (owned by the node) or one of the element's.
    static std::unique_ptr<KBNode> makeNode(std::unique_ptr<TModelRecord> record);
    static std::unique_ptr<KBNode> makeNode(TModelRecord* record);

    // Editor state.
    KBNode* focused = nullptr;
    KBNode* newItemNode = nullptr; // the node of a new item while its dialog is open
    bool itemsChanged = false;
    bool itemsDeleted = false;

private:
    TElement& element_;
    std::array<std::unique_ptr<KBNode>, kGroupCount> groups_;
};

// Per-group counts and the structure check's texts.
struct StructureReport {
    std::array<int32_t, kGroupCount> categories{};
    std::array<int32_t, kGroupCount> items{};
    std::array<int32_t, kGroupCount> questions{};
    std::string errors;     // lines joined by CR LF; empty when the structure fits
    std::string statistics; // "    #Cat|#Risk|#Ques" and one line per group
    bool ok() const { return errors.empty(); }
};
StructureReport checkStructure(const KBTree& tree);

// The group label in the plural ("Process Risks") and singular ("Process Risk").
std::string groupLabel(int32_t group);

// The outline number of a node: "A-3.2" for the second subcategory of first-level category 3
// (and for the items below it), "A-3.0" for a first-level category, "A-0" for the group.
std::string GetNodeOutlineNumber(const KBNode* node);

// The text the tree shows for a node (before it is shortened to fit).
std::string nodeText(const KBNode& node);

// The noun of a node for menus and messages: "Category", "Problem", "Question", "Risk",
// "Template", else "Item".
std::string nodeNoun(const KBNode* node);

// A product risk or problem record of the wanted kind ('R' or 'P') with the fields of
// `record` (moved), or `record` itself when it already is one.
std::unique_ptr<TProdRisk> convertRiskKind(std::unique_ptr<TProdRisk> record, char kind);

} // namespace korva::kb
