/*
 * Turns an element's flat category, item and question arrays into a tree of nodes, and lays the
 * arrays out again from that tree. Build makes nodes that point at records the element still owns,
 * while a node for a new record owns it until Rebuild. In between, insert, detach and remove
 * change only the nodes and the flags. Rebuild checks the limits, gathers the records in one pool
 * and walks the groups in pre-order, which gives the arrays their order. The caption functions
 * count positions in the tree, so they hold while the arrays are stale.
 */
#include "setup/KBTree.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "platform/PlainText.h"
#include "setup/KBItemRules.h"

namespace korva::kb {

// ---------------------------------------------------------------------------------------------
// Nodes

int32_t KBNode::level() const {
    // A group node is level 0 and a top category level 1, which is why a category's stored depth
    // is its level minus 1.
    int32_t level = 0;
    for (const KBNode* n = this; n->parent != nullptr; n = n->parent) ++level;
    return level;
}

int32_t KBNode::indexInParent() const {
    // The -1 for a node without a parent also makes prevSibling and nextSibling return nullptr, so
    // group nodes have no siblings; nextInTree and prevInTree step between them by group index.
    if (!parent) return -1;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int32_t>(i);
    return -1;
}

KBNode* KBNode::prevSibling() const {
    const int32_t i = indexInParent();
    return i > 0 ? parent->children[static_cast<size_t>(i - 1)].get() : nullptr;
}

KBNode* KBNode::nextSibling() const {
    const int32_t i = indexInParent();
    if (i < 0 || static_cast<size_t>(i + 1) >= parent->children.size()) return nullptr;
    return parent->children[static_cast<size_t>(i + 1)].get();
}

const KBNode* KBNode::groupNode() const {
    // A group node is its own group. A node in a detached subtree has none and gives nullptr.
    const KBNode* n = this;
    while (n && !n->isGroup()) n = n->parent;
    return n;
}

bool KBNode::isInside(const KBNode* ancestor) const {
    // The walk starts at the node itself, so a node counts as inside itself. remove relies on this
    // to clear a focus that sits on the very node being removed.
    for (const KBNode* n = this; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

std::pair<char, char> GetNodeGroupAndKind(const KBNode* node) {
    // The '-' stands for no node or no group and matches none of the letters the callers test for.
    if (!node) return {'-', '-'};
    const KBNode* group = node->groupNode();
    return {group ? group->groupLetter : '-', node->kind()};
}

int32_t nodeGroup(const KBNode* node) {
    if (!node) return -1;
    const KBNode* group = node->groupNode();
    return group ? group->groupIndex : -1;
}

std::unique_ptr<TProdRisk> convertRiskKind(std::unique_ptr<TProdRisk> record, char kind) {
    if (!record) return record;
    // The class of the object decides, not its kind letter, because a move between the groups
    // changes the letter alone.
    const bool isProblem = dynamic_cast<TProblem*>(record.get()) != nullptr;
    if ((kind == kKindProblem) == isProblem) {
        record->kind = kind;
        return record;
    }
    // An object cannot change its class, so the contents move into a new one. The record's address
    // changes with that, and whoever holds the old pointer has to take the new one, as addItem
    // does for its node.
    std::unique_ptr<TProdRisk> converted;
    if (kind == kKindProblem) {
        converted = std::make_unique<TProblem>();
    } else {
        converted = std::make_unique<TProdRisk>();
    }
    // Only the TProdRisk part is moved; anything TProblem adds starts at its default or is
    // dropped.
    static_cast<TProdRisk&>(*converted) = std::move(*record);
    // Set after the move, which brought the old letter along.
    converted->kind = kind;
    return converted;
}

// ---------------------------------------------------------------------------------------------
// The tree

KBTree::KBTree(TElement& element) : element_(element) {
    // The group nodes are made once and stay for the life of the tree; Build only empties them.
    for (int32_t g = 0; g < kGroupCount; ++g) {
        auto node = std::make_unique<KBNode>();
        node->groupLetter = kGroupKinds[static_cast<size_t>(g)];
        node->groupIndex = g;
        node->expanded = true;
        groups_[static_cast<size_t>(g)] = std::move(node);
    }
}

KBTree::~KBTree() = default;

// For a record the element does not hold yet. The node owns it until Rebuild moves it into the
// pool.
std::unique_ptr<KBNode> KBTree::makeNode(std::unique_ptr<TModelRecord> record) {
    auto node = std::make_unique<KBNode>();
    // The bare pointer is read first, because the move on the next line empties the parameter.
    node->record = record.get();
    node->owned = std::move(record);
    return node;
}

// For a record that already sits in the element's arrays. The owning pointer stays empty, so
// destroying the node does not free the record.
std::unique_ptr<KBNode> KBTree::makeNode(TModelRecord* record) {
    auto node = std::make_unique<KBNode>();
    node->record = record;
    return node;
}

void KBTree::Build() {
    // The nodes below the groups are destroyed further down, so the focus must not keep pointing
    // at one. Records still owned by nodes go with them, which means that new items not yet
    // written by Rebuild are lost here.
    focused = nullptr;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        KBNode& groupNode = *groups_[static_cast<size_t>(g)];
        groupNode.children.clear();
        groupNode.expanded = true;
        TRiskType& group = element_.riskTypes[static_cast<size_t>(g)];
        const int32_t categories = std::clamp<int32_t>(group.categoryCount, 0, kMaxCategories);
        // Holds the latest category at each depth, as the possible parent of the next deeper one.
        // The size is a first guess and grows when a record's depth goes beyond it.
        std::vector<KBNode*> lastAtLevel(static_cast<size_t>(group.levelDepth) + 4, nullptr);
        int32_t categoryWeights = 0;
        for (int32_t c = 0; c < categories; ++c) {
            TCategory* category = group.categories.Get(c);
            if (!category) continue;
            // The tree comes from the depths alone: 0, 1, 1, 0, 1 puts the second and third
            // category under the first and the fifth under the fourth.
            const int32_t depth = std::max<int32_t>(category->depth, 0);
            if (static_cast<size_t>(depth) >= lastAtLevel.size())
                lastAtLevel.resize(static_cast<size_t>(depth) + 1, nullptr);
            KBNode* parent = &groupNode;
            if (depth > 0) {
                // A level without a category above it (a damaged file) hangs from the group.
                for (int32_t d = depth - 1; d >= 0; --d) {
                    if (lastAtLevel[static_cast<size_t>(d)]) {
                        parent = lastAtLevel[static_cast<size_t>(d)];
                        break;
                    }
                }
            }
            KBNode* node = insert(makeNode(category), parent, Attach::LastChild);
            lastAtLevel[static_cast<size_t>(depth)] = node;
            // Deeper entries belong to a branch that has just ended. With depths 0, 1, 0, 2 the
            // fourth category hangs from the third, not from the second.
            std::fill(lastAtLevel.begin() + depth + 1, lastAtLevel.end(), nullptr);
            categoryWeights += category->weight;

            int32_t itemWeights = 0;
            std::vector<TTemplate*> templates;
            for (int32_t k = 0; k < category->itemCount; ++k) {
                // firstItem counts from 1 and slots from 0: firstItem 4 with two items reads slots
                // 3 and 4. A slot outside the group's item count is skipped.
                const int32_t slot = category->firstItem - 1 + k;
                TItem* item = slot >= 0 && slot < group.itemCount ? group.items.Get(slot) : nullptr;
                if (!item) continue;
                KBNode* itemNode = insert(makeNode(item), node, Attach::LastChild);
                itemWeights += item->weight;
                if (TTemplate* templ = asTemplate(item); templ && g == 0) {
                    templates.push_back(templ);
                    for (int32_t q = 0; q < templ->questionCount; ++q) {
                        if (TQuestion* question = templateQuestion(group, *templ, q))
                            insert(makeNode(question), itemNode, Attach::LastChild);
                    }
                }
            }
            // When the items of a category weigh nothing together, each of its templates gets
            // weight 10. The list of templates is filled only for group 0, so risks and problems
            // keep their 0.
            if (category->itemCount > 0 && itemWeights == 0) {
                for (TTemplate* templ : templates) templ->weight = 10;
                element_.modified = 1;
            }
        }
        // The same for categories, by their number of items: 3 items give 15, and from 20 items on
        // the weight stays at 100.
        if (categoryWeights == 0) {
            for (int32_t c = 0; c < categories; ++c) {
                if (TCategory* category = group.categories.Get(c))
                    category->weight =
                        static_cast<uint16_t>(std::min<int32_t>(5 * category->itemCount, 100));
            }
            element_.modified = 1;
        }
    }
    itemsChanged = false;
    itemsDeleted = false;
}

void KBTree::forEachBelow(KBNode& node, const std::function<void(KBNode&)>& visit) {
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<KBNode*> stack;
    // Pushed last to first, so the first child lies on top and the visit runs in pre-order,
    // parents before children. GroupRebuild depends on that order.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        KBNode* n = stack.back();
        stack.pop_back();
        // The stack holds bare pointers to nodes still to be visited. A visitor may change records
        // and marks, but it must not remove a node that is waiting there.
        visit(*n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

void KBTree::forEach(const std::function<void(KBNode&)>& visit) const {
    for (const auto& group : groups_) {
        visit(*group);
        forEachBelow(*group, visit);
    }
}

KBNode* KBTree::nextInTree(const KBNode* node) const {
    if (!node) return nullptr;
    if (!node->children.empty()) return node->children.front().get();
    // Without children the next node is the nearest following sibling of the node or of an
    // ancestor. A climb that reaches the group goes on to the next group node, and after the last
    // group the walk ends.
    for (const KBNode* n = node; n; n = n->parent) {
        if (n->isGroup()) {
            const int32_t g = n->groupIndex;
            return g + 1 < kGroupCount ? groups_[static_cast<size_t>(g + 1)].get() : nullptr;
        }
        if (KBNode* next = n->nextSibling()) return next;
    }
    return nullptr;
}

KBNode* KBTree::prevInTree(const KBNode* node) const {
    if (!node) return nullptr;
    KBNode* prev = nullptr;
    if (node->isGroup()) {
        if (node->groupIndex == 0) return nullptr;
        // The node before a group or a later sibling is the deepest last descendant of the one in
        // front, so the loop further down descends from here.
        prev = groups_[static_cast<size_t>(node->groupIndex - 1)].get();
    } else if (KBNode* sibling = node->prevSibling()) {
        prev = sibling;
    } else {
        // A first child comes directly after its parent, so the parent is the step back.
        return node->parent;
    }
    while (!prev->children.empty()) prev = prev->children.back().get();
    return prev;
}

KBNode* KBTree::insert(std::unique_ptr<KBNode> node, KBNode* anchor, Attach mode) {
    if (!node || !anchor) return nullptr;
    // Kept for the caller, since the owning pointer is moved into the parent's list.
    KBNode* placed = node.get();
    if (mode == Attach::LastChild) {
        node->parent = anchor;
        anchor->children.push_back(std::move(node));
        return placed;
    }
    // The node was passed by value, so when the anchor has no parent it is destroyed on return
    // with its whole subtree. moveNode therefore refuses such an anchor before it detaches
    // anything.
    KBNode* parent = anchor->parent;
    if (!parent) return nullptr; // nothing goes beside a group node
    // With the anchor at index 2, Before inserts at 2 and After at 3. A node that moves within one
    // parent must be detached first, so that this index is counted without it.
    const int32_t at = anchor->indexInParent() + (mode == Attach::After ? 1 : 0);
    node->parent = parent;
    parent->children.insert(parent->children.begin() + at, std::move(node));
    return placed;
}

std::unique_ptr<KBNode> KBTree::detach(KBNode* node) {
    if (!node || !node->parent) return nullptr;
    KBNode* parent = node->parent;
    const int32_t at = node->indexInParent();
    // The pointer is moved out before the emptied slot is erased. The node object stays where it
    // is, so other pointers to it and to its subtree remain good.
    std::unique_ptr<KBNode> taken = std::move(parent->children[static_cast<size_t>(at)]);
    parent->children.erase(parent->children.begin() + at);
    taken->parent = nullptr;
    return taken;
}

void KBTree::remove(KBNode* node) {
    if (!node || node->isGroup()) return;
    // Both pointers are cleared while the parent links can still be followed; after the removal
    // they would point at freed nodes.
    if (focused && focused->isInside(node)) focused = nullptr;
    if (newItemNode && newItemNode->isInside(node)) newItemNode = nullptr;
    detach(node); // the node, its subtree and the records they own go here
    // A record owned by the element is not freed by this. It stays in its array until Rebuild
    // finds no node that claims it.
    itemsDeleted = true;
}

// ---------------------------------------------------------------------------------------------
// Writing the arrays back

namespace {

using Pool = std::map<TModelRecord*, std::unique_ptr<TModelRecord>>;

template <class T, int32_t N> void takeBlock(RecordBlock<T, N>& block, Pool& pool) {
    // Goes through all N slots and not just the counted ones, so the whole block is empty before
    // it is filled again.
    for (int32_t i = 0; i < N; ++i) {
        std::unique_ptr<T>& slot = block[i];
        if (slot) {
            // The key is the record's address as a TModelRecord pointer, the same value a node
            // keeps in its record field.
            TModelRecord* key = slot.get();
            pool[key] = std::unique_ptr<TModelRecord>(slot.release());
        }
    }
}

template <class T> std::unique_ptr<T> takeFromPool(Pool& pool, TModelRecord* record) {
    auto it = pool.find(record);
    if (it == pool.end()) return nullptr;
    // The entry leaves the pool with the record, so each record can be placed only once; a second
    // request for it gets nullptr.
    std::unique_ptr<TModelRecord> owned = std::move(it->second);
    pool.erase(it);
    // The cast is unchecked. The caller picks T from the kind of the node, and the two must agree.
    return std::unique_ptr<T>(static_cast<T*>(owned.release()));
}

// One group laid out again from the tree: its categories, items and (for process risks) the
// questions, in the order of the walk, each with its links to its neighbours.
class GroupRebuild {
public:
    GroupRebuild(TElement& element, int32_t g, Pool& pool)
        : element_(element), g_(g), group_(element.riskTypes[static_cast<size_t>(g)]),
          processRisks_(element.riskTypes[0]), pool_(pool),
          itemKind_(g == 0 ? kKindTemplate : (g == 1 ? kKindProdRisk : kKindProblem)),
          levelIndex_(static_cast<size_t>(group_.levelDepth) + 8, 0) {
        // Only the counts are reset, because pooling has already emptied the slots.
        group_.categoryCount = 0;
        group_.itemCount = 0;
        // Group 0 is left out since Rebuild resets its question count itself, together with the
        // question filter bits.
        if (g > 0) group_.questionCount = 0;
        group_.filterBits[fmExtractScope].fill(0);
    }

    // The nodes must arrive in pre-order: an item goes to the category added last, and a question
    // to the template added last.
    void add(KBNode& node) {
        if (node.isCategory())
            addCategory(node);
        else if (node.isItem())
            addItem(node);
        else if (node.isQuestion())
            addQuestion(node);
    }

    // Sibling links: the last category seen at each level.
    void linkSiblings() {
        // Runs after the walk, when all categories have their final index. Indexes count from 1
        // and -1 means none: depths 0, 1, 1, 0 link category 2 with 3 and category 1 with 4.
        std::vector<int32_t> last(static_cast<size_t>(group_.levelDepth) + 8, -1);
        for (int32_t c = 0; c < group_.categoryCount; ++c) {
            TCategory* category = group_.categories.Get(c);
            if (!category) continue;
            const auto level = static_cast<size_t>(std::max<int32_t>(category->depth, 0));
            if (level >= last.size()) last.resize(level + 8, -1);
            // Entries of deeper levels are forgotten here, so categories under different parents
            // are not linked as siblings.
            std::fill(last.begin() + static_cast<std::ptrdiff_t>(level) + 1, last.end(), -1);
            category->prevIndex = static_cast<int16_t>(last[level]);
            if (last[level] > 0) {
                if (TCategory* prev = group_.categories.Get(last[level] - 1))
                    prev->nextIndex = static_cast<int16_t>(c + 1);
            }
            last[level] = c + 1;
        }
    }

private:
    void addCategory(KBNode& node) {
        auto record = takeFromPool<TCategory>(pool_, node.record);
        if (!record) return;
        TCategory& category = *record;
        const int32_t index = group_.categoryCount + 1;
        // The links and totals start empty and are filled again by the children. In pre-order a
        // parent is reset before its first child adds to it.
        category.childCount = 0;
        category.children.clear();
        category.parentIndex = -1;
        category.prevIndex = -1;
        category.nextIndex = -1;
        category.totalWeight = 0;
        group_.categories[index - 1] = std::move(record);
        group_.categoryCount = static_cast<uint16_t>(index);
        const int32_t level = node.level();
        if (level > group_.levelDepth) group_.levelDepth = static_cast<uint16_t>(level);
        // The depth follows the node's present level, so an indented or outdented category gets
        // its new depth here.
        category.depth = static_cast<int16_t>(level - 1);
        if (static_cast<size_t>(level) >= levelIndex_.size())
            levelIndex_.resize(static_cast<size_t>(level) + 8, 0);
        levelIndex_[static_cast<size_t>(level)] = index;
        if (level > 1) {
            // The last category seen one level up is this node's parent, because the walk has not
            // left that parent's subtree yet.
            const int32_t parentIndex = levelIndex_[static_cast<size_t>(level - 1)];
            TCategory* parent = group_.categories.Get(parentIndex - 1);
            category.parentIndex = static_cast<int16_t>(parentIndex);
            if (parent) {
                parent->childCount++;
                parent->children.push_back(static_cast<uint16_t>(index));
                // Subcategories add their weight here and items add theirs in addItem, so the
                // total covers both kinds of direct children.
                parent->totalWeight = static_cast<uint16_t>(parent->totalWeight + category.weight);
                category.idnum = parent->childCount;
            }
        } else {
            // Top categories have no parent record to count them, so the class keeps the number
            // itself.
            category.idnum = ++topLevel_;
        }
        category.itemCount = 0;
        category.firstItem = 0;
        category.owner = &element_;
        current_ = &category;
        currentIndex_ = index;
        // Item numbers start again in each category, and the previous template is let go so that
        // no later question can be added to it.
        itemsInCategory_ = 0;
        currentTemplate_ = nullptr;
    }

    void addItem(KBNode& node) {
        if (!current_) return; // items stand only inside categories
        std::unique_ptr<TItem> record;
        if (g_ == 0) {
            record = takeFromPool<TTemplate>(pool_, node.record);
        } else {
            // The group decides the kind, so a risk that now stands under Problems becomes a
            // TProblem here, and the reverse.
            auto risk = convertRiskKind(takeFromPool<TProdRisk>(pool_, node.record), itemKind_);
            record = std::move(risk);
        }
        if (!record) return;
        TItem& item = *record;
        // The conversion may have replaced the object, so the node is pointed at the record that
        // is really stored.
        node.record = &item;
        const int32_t position = group_.itemCount;
        current_->itemCount++;
        current_->totalWeight = static_cast<uint16_t>(current_->totalWeight + item.weight);
        group_.items[position] = std::move(record);
        group_.itemCount = static_cast<uint16_t>(position + 1);
        // Position counts from 0 and firstItem from 1: if the third item of the group opens a
        // category, it has position 2 and the category gets firstItem 3. Pre-order keeps the items
        // of a category in one run from there.
        if (current_->firstItem == 0) current_->firstItem = static_cast<uint16_t>(position + 1);
        item.owner = &element_;
        item.position = static_cast<uint16_t>(position);
        // The constructor cleared these bits, so after the walk exactly the stored positions are
        // in the extract scope.
        SetBit(group_.filterBits[fmExtractScope], position);
        item.catIndex = currentIndex_;
        item.catRef = static_cast<int16_t>(currentIndex_);
        item.idnum = ++itemsInCategory_;
        // A risk or problem gives no template here, which makes addQuestion turn questions away.
        currentTemplate_ = asTemplate(&item);
        if (currentTemplate_) {
            // The sums are built up again from the questions as they arrive, so old values must
            // not remain.
            currentTemplate_->questionCount = 0;
            currentTemplate_->weightTotal = 0;
            currentTemplate_->scoreTotal = 0;
            currentTemplate_->firstQuestion = 0;
            currentTemplate_->questions = nullptr;
        }
    }

    void addQuestion(KBNode& node) {
        if (!currentTemplate_ || g_ != 0) return;
        auto record = takeFromPool<TQuestion>(pool_, node.record);
        if (!record) return;
        TQuestion& question = *record;
        // The questions of all templates share one array in group 0, and the position runs on from
        // template to template.
        const int32_t position = processRisks_.questionCount;
        processRisks_.questions[position] = std::move(record);
        processRisks_.questionCount = position + 1;
        currentTemplate_->questionCount++;
        question.number = static_cast<uint16_t>(position);
        SetBit(processRisks_.questionFilterBits[fmExtractScope], position);
        // The first question fixes where the template's run begins. Two templates with 3 and 2
        // questions get firstQuestion 1 and 4, and the pointer goes to the slot with that
        // question.
        if (currentTemplate_->questionCount == 1) {
            currentTemplate_->firstQuestion = position + 1;
            currentTemplate_->questions = processRisks_.questions.Data() + position;
        }
        // Not applicable questions are stored but do not count. Weights 4, 3 and 5 with compliant
        // 4, 0 and 2, the second one not applicable, give sums of 9 and 6.
        if (question.answer != kAnswerNotApplicable) {
            currentTemplate_->weightTotal += question.maxWeight;
            currentTemplate_->scoreTotal += question.compliant;
        }
        question.position = currentTemplate_->questionCount;
        // Computed after each question, so the last call sees the complete sums. A template
        // without questions keeps the level it had.
        currentTemplate_->level =
            ComputeTemplateLevel(element_, *currentTemplate_, false, kImpactActive);
    }

    TElement& element_;
    const int32_t g_;
    TRiskType& group_;
    // The same object as group_ when group 0 is being laid out.
    TRiskType& processRisks_;
    Pool& pool_;
    const char itemKind_;
    // Null until the first category arrives; an item that comes before it is not stored.
    TCategory* current_ = nullptr;
    int32_t currentIndex_ = 0;
    int32_t itemsInCategory_ = 0;
    TTemplate* currentTemplate_ = nullptr;
    int32_t topLevel_ = 0;
    std::vector<int32_t> levelIndex_; // the last category index seen at each level
};

} // namespace

bool KBTree::Rebuild() {
    // Has to come before the records are moved: a refused rebuild leaves element and tree as they
    // were, and the add methods write by index without testing the limits themselves.
    if (!checkStructure(*this).ok()) return false;

    // Every record the element or the tree owns goes into one pool; the walk takes back what
    // is still in the tree, and the rest (deleted nodes' records) is released at the end.
    Pool pool;
    // One pool serves all three groups, because a risk moved between groups still lies in the
    // array of its old one.
    for (TRiskType& group : element_.riskTypes) {
        takeBlock(group.categories, pool);
        takeBlock(group.items, pool);
        takeBlock(group.questions, pool);
    }
    forEach([&](KBNode& node) {
        if (node.owned) pool[node.owned.get()] = std::move(node.owned);
    });

    TRiskType& processRisks = element_.riskTypes[0];
    // Reset once before the loop, since the question count and its bits belong to group 0 but are
    // filled through a separate reference.
    processRisks.questionCount = 0;
    processRisks.questionFilterBits[fmExtractScope].fill(0);

    for (int32_t g = 0; g < kGroupCount; ++g) {
        GroupRebuild rebuild(element_, g, pool);
        forEachBelow(*groups_[static_cast<size_t>(g)], [&](KBNode& node) { rebuild.add(node); });
        rebuild.linkSiblings();
    }
    // Both calls take the whole element, so they wait until all three groups are laid out.
    RenumberElementItems(element_);
    RebuildObjectRefs(element_);
    element_.modified = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Structure check, captions

std::string groupLabel(int32_t group) {
    switch (group) {
    case 0:
        return process_risk;
    case 1:
        return product_risk;
    default:
        return problem;
    }
}

StructureReport checkStructure(const KBTree& tree) {
    StructureReport report;
    // Counts the nodes and not the arrays, so edits that have not been written back are included.
    tree.forEach([&](KBNode& node) {
        const int32_t g = nodeGroup(&node);
        if (g < 0) return;
        const auto gi = static_cast<size_t>(g);
        if (node.isCategory())
            ++report.categories[gi];
        else if (node.isItem())
            ++report.items[gi];
        else if (node.isQuestion())
            ++report.questions[gi];
    });
    char line[256];
    int32_t questions = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const auto gi = static_cast<size_t>(g);
        const std::string label = groupLabel(g);
        const auto add = [&](const std::string& text) {
            // The line break goes between messages only, so the text has none at its start or end.
            if (!report.errors.empty()) report.errors += "\r\n";
            report.errors += text;
        };
        if (report.categories[gi] > kMaxCategories) {
            std::snprintf(line, sizeof line,
                          "Error: Maximum of %d Categories per Risk Group exceeded for %ss!",
                          static_cast<int>(kMaxCategories), label.c_str());
            add(line);
        }
        if (report.items[gi] > kMaxItems) {
            std::snprintf(line, sizeof line,
                          "Error: Maximum of %d Templates/Risks per Risk Group exceeded for %ss!",
                          static_cast<int>(kMaxItems), label.c_str());
            add(line);
        }
        // Questions have a single limit for the whole element, so they are added up here and
        // tested after the loop.
        questions += report.questions[gi];
    }
    if (questions > kMaxQuestions) {
        std::snprintf(line, sizeof line, "Error: Maximum of %d Questions exceeded!",
                      static_cast<int>(kMaxQuestions));
        if (!report.errors.empty()) report.errors += "\r\n";
        report.errors += line;
    }
    report.statistics = "    #Cat|#Risk|#Ques";
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const auto gi = static_cast<size_t>(g);
        if (g == 0) {
            std::snprintf(line, sizeof line, "\r\n(%c)%5d|%5d|%5d", 'A' + g,
                          static_cast<int>(report.categories[gi]),
                          static_cast<int>(report.items[gi]),
                          static_cast<int>(report.questions[gi]));
        } else {
            // Only group (A) has a figure in the question column; a full row reads like "(A)    3|
            // 12|   40".
            std::snprintf(line, sizeof line, "\r\n(%c)%5d|%5d|", 'A' + g,
                          static_cast<int>(report.categories[gi]),
                          static_cast<int>(report.items[gi]));
        }
        report.statistics += line;
    }
    return report;
}

std::string GetNodeOutlineNumber(const KBNode* node) {
    if (!node) return {};
    const KBNode* group = node->groupNode();
    if (!group) return {};
    // Only a direct child of the group gets the ".0": the third top category is "A-3.0", and the
    // second category inside it is "A-3.2". An item is skipped in the loop and gets the number of
    // its category.
    std::string result = node->parent == group ? ".0" : "";
    for (const KBNode* n = node; n && n != group; n = n->parent) {
        if (!n->isCategory()) continue;
        int32_t place = 0;
        for (const auto& sibling : n->parent->children) {
            // Only categories count towards the place, so items standing in front of them do not
            // shift the numbers.
            if (sibling->isCategory()) ++place;
            if (sibling.get() == n) break;
        }
        result = "." + std::to_string(place) + result;
    }
    // Each part was added with a leading dot, so the first one is dropped. For a group node
    // nothing was added and the result is just the letter and the dash.
    if (!result.empty()) result.erase(0, 1);
    const char letter = static_cast<char>(group->groupLetter - 'a' + 'A');
    return std::string(1, letter) + "-" + result;
}

std::string nodeNoun(const KBNode* node) {
    if (!node) return "Item";
    switch (node->kind()) {
    case kKindCategory:
        return "Category";
    case kKindProblem:
        return "Problem";
    case kKindQuestion:
        return "Question";
    case kKindProdRisk:
        return "Risk";
    case kKindTemplate:
        return "Template";
    default:
        return "Item";
    }
}

namespace {

// Works on a copy, so the question's stored text keeps its line ends.
std::string stripLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

} // namespace

std::string nodeText(const KBNode& node) {
    if (node.isGroup()) {
        switch (node.groupIndex) {
        case 0:
            return "(A) Process Risks";
        case 1:
            return "(B) Product Risks";
        default:
            return "(C) Problems";
        }
    }
    if (const TCategory* category = node.category())
        return GetNodeOutlineNumber(&node) + "  " +
               platform::trimmed(category->name, platform::kBlanks);
    if (const TItem* item = node.item()) {
        // The identifier as the tree stands, not as the (stale) arrays number it.
        std::string title = FormatItemTitle(*item, false);
        const std::string stored = FormatRiskId(*item);
        // Only the first occurrence is exchanged, and a title that does not contain the stored
        // identifier stays as formatted.
        if (const size_t at = title.find(stored); at != std::string::npos)
            title.replace(at, stored.size(), nodeItemId(node));
        return title;
    }
    if (const TQuestion* question = node.question()) {
        std::string text;
        const KBNode* parent = node.parent;
        if (parent && parent->item()) text = nodeItemId(*parent);
        text += "." + std::to_string(node.indexInParent() + 1) + ":  ";
        return text + stripLineEnds(question->currentForm);
    }
    return {};
}

} // namespace korva::kb
