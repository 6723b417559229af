/*
 * Resets model records to their initial values, tells element kinds apart, copies set-up records
 * while reporting changes, and adds records to an element's blocks and lists. Additions check the
 * record, the count and the capacity before touching anything, so a refusal leaves the record with
 * the caller and the count as it was. On success the container owns the record and the caller gets
 * a plain pointer to it. Milestones work differently: their slots must exist before one can be
 * taken.
 */
#include "model/Element.h"

#include "model/UteqBits.h"

#include <utility>

namespace korva {

// ---------------------------------------------------------------------------------------------
// Initialisers

void InitElement(TElement& element) {
    // Only the data base is assigned, because TElement itself cannot be copied. The records of the
    // old blocks are released with it.
    static_cast<TElementData&>(element) = TElementData{};
    // The assignment above left these three pointers null, so they are set again to this element's
    // own groups.
    element.riskTypeRefs = {&element.riskTypes[0], &element.riskTypes[1], &element.riskTypes[2]};
}

// The blocks take over new slot arrays here, so a pointer into the old arrays, such as a
// template's `questions`, is no longer valid afterwards.
void InitRiskType(TRiskType& group) {
    group = TRiskType{};
}
void InitCategory(TCategory& category) {
    category = TCategory{};
}
// The object identity goes back to 0 as well, while the constructor restores the kind tag; the
// same holds for the other records derived from TModelRecord, except the element, which gets its
// fixed identity.
void InitTemplate(TTemplate& item) {
    item = TTemplate{};
}
void InitProdRisk(TProdRisk& risk) {
    risk = TProdRisk{};
}
void InitProblem(TProblem& problem) {
    problem = TProblem{};
}
void InitQuestion(TQuestion& question) {
    question = TQuestion{};
}
void InitActionList(TActionItemList& list) {
    list = TActionItemList{};
}
void InitHistory(THistory& history) {
    history = THistory{};
}
void InitActionItem(TActionItem& action) {
    action = TActionItem{};
}
void InitPersonnel(TPersonnel& person) {
    person = TPersonnel{};
}
void InitSvrInfo(TSvrInfo& info) {
    info = TSvrInfo{};
}
void InitUserVarDef(TUserVarDef& definition) {
    definition = TUserVarDef{};
}
void InitSecClassInfo(TSecClassInfo& info) {
    info = TSecClassInfo{};
}

void InitFilter(TFilter& filter) {
    // Every field becomes zero or empty first; the four set below are the only ones that start
    // otherwise.
    filter = TFilter{};
    filter.page1Hide = 1;
    filter.page2Show = 1;
    filter.page3Show = 1;
    filter.personRoles = kPersonRolePerform;
}

// ---------------------------------------------------------------------------------------------
// Element kinds

bool IsServerElement(const TElement& element) {
    // An element without server information, or with another server type, is still judged by its
    // open mode.
    if (element.svrInfo && element.svrInfo->serverType == kServerTypeKept) return true;
    return element.openMode == kOpenModeServer;
}

bool IsExtractElement(const TElement& element) {
    return element.fileType == kFileTypeExtract;
}
bool IsMasterElement(const TElement& element) {
    return element.fileType == kFileTypeMaster;
}

// ---------------------------------------------------------------------------------------------
// Set-up copies

namespace {

// Copies an integer array element by element; a change of its length counts as a change.
bool assignCodes(std::vector<int32_t>& dest, const std::vector<int32_t>& source) {
    // The length needs its own test: with dest {7} and source {7, 0}, resizing already gives {7,
    // 0}, and the loop then finds no difference.
    bool changed = false;
    if (dest.size() != source.size()) {
        dest.resize(source.size());
        changed = true;
    }
    for (size_t i = 0; i < source.size(); ++i) changed |= AssignIfChangedInt(dest[i], source[i]);
    return changed;
}

} // namespace

bool AssignUserVarDef(const TUserVarDef& source, TUserVarDef& dest) {
    bool changed = AssignIfChangedStr(dest.name, source.name);
    // `|=` evaluates its right side even when a change was already found; `||` would skip the
    // remaining copies.
    changed |= AssignIfChangedInt(dest.optionCount, source.optionCount);
    changed |= AssignIfChangedStr(dest.optionTexts, source.optionTexts);
    changed |= assignCodes(dest.optionCodes, source.optionCodes);
    changed |= AssignIfChangedBool(dest.active, source.active);
    changed |= AssignIfChangedInt(dest.value, source.value);
    return changed;
}

// Copies just the four definition fields, so definitions can be taken over without touching the
// classification itself.
bool AssignSecClassDefs(const TSecClassInfo& source, TSecClassInfo& dest) {
    bool changed = AssignIfChangedStr(dest.definitionTexts, source.definitionTexts);
    changed |= AssignIfChangedStr(dest.markerTexts, source.markerTexts);
    changed |= AssignIfChangedInt(dest.definitionCount, source.definitionCount);
    changed |= assignCodes(dest.definitionCodes, source.definitionCodes);
    return changed;
}

// Covers the definitions too, through AssignSecClassDefs. The `bytes` block is not copied; dest
// keeps its own.
bool AssignSecClassInfo(const TSecClassInfo& source, TSecClassInfo& dest) {
    bool changed = AssignIfChangedChar(dest.classType, source.classType);
    changed |= AssignIfChangedByte(dest.reasons, source.reasons);
    changed |= AssignIfChangedStr(dest.classifiedBy, source.classifiedBy);
    changed |= AssignIfChangedStr(dest.declassify, source.declassify);
    changed |= AssignIfChangedWord(dest.sourceCount, source.sourceCount);
    if (dest.sources.size() != source.sources.size()) {
        dest.sources.resize(source.sources.size());
        changed = true;
    }
    for (size_t i = 0; i < source.sources.size(); ++i) {
        changed |= AssignIfChangedStr(dest.sources[i].name, source.sources[i].name);
        changed |= AssignIfChangedStr(dest.sources[i].declassify, source.sources[i].declassify);
    }
    changed |= AssignSecClassDefs(source, dest);
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Typed access

TTemplate* asTemplate(TItem* item) {
    return dynamic_cast<TTemplate*>(item);
}
// Accepts problems as well, since TProblem derives from TProdRisk. A null item gives nullptr, as
// in the other casts here.
TProdRisk* asProdRisk(TItem* item) {
    return dynamic_cast<TProdRisk*>(item);
}
const TTemplate* asTemplate(const TItem* item) {
    return dynamic_cast<const TTemplate*>(item);
}
const TProdRisk* asProdRisk(const TItem* item) {
    return dynamic_cast<const TProdRisk*>(item);
}

// Turns the 1-based link into a 0-based slot: firstQuestion 5 and index 2 give slot 6. The
// template's `questions` pointer is not used, and Get answers nullptr for a slot beyond the block.
TQuestion* templateQuestion(const TRiskType& group, const TTemplate& item, int32_t index) {
    if (item.firstQuestion <= 0 || index < 0 || index >= item.questionCount) return nullptr;
    return group.questions.Get(item.firstQuestion - 1 + index);
}

// ---------------------------------------------------------------------------------------------
// Capacity-checked additions

namespace {

// Count may be a 16-bit or a 32-bit field, so the checks work on an int32_t copy. A spare record
// still lying in the slot is released when the new one moves in.
template <class T, int32_t N, class Count, class U>
T* AppendToBlock(RecordBlock<T, N>& block, Count& count, std::unique_ptr<U>& record) {
    const int32_t used = static_cast<int32_t>(count);
    if (!record || used < 0 || used >= N) return nullptr;
    // Taken before the move, which leaves `record` null.
    T* placed = record.get();
    block[used] = std::move(record);
    count = static_cast<Count>(used + 1);
    return placed;
}

// An index equal to the count is allowed and simply appends, because the shifting loop then does
// not run.
template <class T, int32_t N, class Count, class U>
T* InsertIntoBlock(RecordBlock<T, N>& block, Count& count, int32_t index,
                   std::unique_ptr<U>& record) {
    const int32_t used = static_cast<int32_t>(count);
    if (!record || used < 0 || used >= N || index < 0 || index > used) return nullptr;
    // Runs from the top down so that no slot is overwritten before it has moved on. With 3 used
    // and index 1, slot 2 goes to 3 and slot 1 to 2, leaving slot 1 free.
    for (int32_t i = used; i > index; --i) block[i] = std::move(block[i - 1]);
    T* placed = record.get();
    block[index] = std::move(record);
    count = static_cast<Count>(used + 1);
    return placed;
}

} // namespace

TCategory* appendCategory(TRiskType& group, std::unique_ptr<TCategory>& record) {
    return AppendToBlock(group.categories, group.categoryCount, record);
}

// Neither the item's type nor its position fields are checked or set here; the caller must pass
// the record type that belongs to the group.
TItem* appendItem(TRiskType& group, std::unique_ptr<TItem>& record) {
    return AppendToBlock(group.items, group.itemCount, record);
}

TQuestion* appendQuestion(TRiskType& group, std::unique_ptr<TQuestion>& record) {
    return AppendToBlock(group.questions, group.questionCount, record);
}

TPersonnel* appendPerson(TElement& element, std::unique_ptr<TPersonnel>& record) {
    return AppendToBlock(element.personnel, element.personnelCount, record);
}

TItem* InsertItem(TRiskType& group, int32_t index, std::unique_ptr<TItem>& record) {
    return InsertIntoBlock(group.items, group.itemCount, index, record);
}

TQuestion* insertQuestion(TRiskType& group, int32_t index, std::unique_ptr<TQuestion>& record) {
    return InsertIntoBlock(group.questions, group.questionCount, index, record);
}

// The limit is the largest value of the 16-bit count, so raising it cannot wrap to 0. Due-date
// order and the next-due fields are not updated here.
TActionItem* appendActionItem(TActionItemList& list, std::unique_ptr<TActionItem>& record) {
    if (!record || list.count >= kMaxActionItems) return nullptr;
    // The array may hold spare records beyond the count; the new one takes the next slot.
    if (list.items.size() > list.count) {
        list.items[list.count] = std::move(record);
    } else {
        list.items.push_back(std::move(record));
    }
    return list.items[list.count++].get();
}

// The result can be ignored, since 32 slots lie within the limit.
void allocateMilestoneSlots(TElement& element) {
    ensureMilestoneSlots(element, kMilestoneSlots);
}

// Never shrinks: fewer slots than present, zero or a negative number change nothing and give true.
// Growing at the end of the deque keeps existing milestones at their addresses.
bool ensureMilestoneSlots(TElement& element, int32_t slots) {
    if (slots > kMaxMilestoneSlots) return false;
    if (slots > 0 && element.milestones.size() < static_cast<size_t>(slots)) {
        element.milestones.resize(static_cast<size_t>(slots));
    }
    return true;
}

// Does not create slots, so ensureMilestoneSlots or allocateMilestoneSlots has to run first. The
// slot is handed out as it stands, without being reset.
TMilestone* addMilestone(TElement& element) {
    const int32_t used = element.milestoneCount;
    if (used < 0 || static_cast<size_t>(used) >= element.milestones.size()) return nullptr;
    element.milestoneCount = used + 1;
    return &element.milestones[static_cast<size_t>(used)];
}

} // namespace korva
