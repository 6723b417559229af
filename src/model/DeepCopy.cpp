/*
 * Copies elements and their records in two ways. The DeepCopy functions duplicate a whole element
 * or record: with `allocate` they build new records, without it they overwrite those of the
 * destination where the type fits. DeepCopyElement drives them from the header through persons,
 * milestones and the risk groups, and pointers to the owner or into a block are set to the
 * destination instead of being taken over. CopyTemplate, CopyProdRisk and CopyActionItem instead
 * fill a record the caller already has, with the narrower field sets meant for an editor.
 */
#include "model/DeepCopy.h"

#include "model/ItemFields.h"
#include "model/ObjectIds.h"
#include "model/RecordArena.h"

#include <algorithm>
#include <optional>

namespace korva {

namespace {

// A fresh record of type T in `slot` when asked for or when the slot has none of that type;
// returns the record to copy into.
template <class T, class Base> T& RecordFor(bool allocate, std::unique_ptr<Base>& slot) {
    T* existing = dynamic_cast<T*>(slot.get());
    // The cast alone would accept a derived record, such as a TProblem where a TProdRisk is
    // wanted; the typeid test demands the exact type. Replacing the slot destroys the old record,
    // so pointers to it held elsewhere become invalid.
    if (allocate || !existing || typeid(*existing) != typeid(T)) {
        slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
    return *existing;
}

// The fields every item shares that the copies `copies` take (model/ItemFields.h); the owner
// is the destination element.
void copySharedItemFields(const TItem& s, TItem& d, TElement* element, uint8_t copies) {
    copyItemFields(sharedItemFields(), s, d, copies);
    // Set by hand because the source's owner is the element being copied from.
    d.owner = element;
}

// The deep copy of an action list: when the source has actions, the destination's records are
// released and each of the source's actions is copied into a new one.
void deepCopyActions(const TActionItemList& s, TActionItemList& d) {
    d.count = s.count;
    d.nextDueDate = s.nextDueDate;
    d.nextDueIndex = s.nextDueIndex;
    // With no source actions the destination's old records stay in `items`; the count of 0 alone
    // says that the list is empty.
    if (s.count == 0) return;
    d.items.clear();
    // The count may claim more actions than there are records: a count of 5 with 3 records copies
    // 3, and the destination's count is set to 3 at the end. An empty slot becomes a fresh record,
    // so the later actions keep their positions and nextDueIndex still fits.
    const size_t copied = std::min<size_t>(s.count, s.items.size());
    d.items.resize(copied);
    for (size_t i = 0; i < copied; ++i) {
        if (s.items[i])
            DeepCopyActionItem(true, *s.items[i], d.items[i]);
        else
            d.items[i] = std::make_unique<TActionItem>();
    }
    d.count = static_cast<uint16_t>(copied);
}

// A template's question link into its group's block: the slot of its first question, or
// nullptr when it has none or the index lies outside the block.
std::unique_ptr<TQuestion>* questionLink(TRiskType& group, int32_t firstQuestion) {
    // The index counts from 1, so 1 gives the first slot of the block and kMaxQuestions the last.
    // The result is the address of a slot, which may not hold a question yet.
    if (firstQuestion < 1 || firstQuestion > kMaxQuestions) return nullptr;
    return group.questions.Data() + (firstQuestion - 1);
}

} // namespace

// Without `allocate` there must be an element to overwrite; an empty `dest` gives false and
// nothing is copied.
bool DeepCopyElement(bool allocate, const TElement& source, std::unique_ptr<TElement>& dest) {
    if (allocate) {
        dest = std::make_unique<TElement>();
        InitElement(*dest);
    } else if (!dest) {
        return false;
    }
    TElement& d = *dest;
    // When overwriting, `dest` may hold the source itself. Going on would lose data, because
    // deepCopyActions clears the destination's list before it reads the source's.
    if (&d == &source) return true;
    // A new copy's records are allocated together, like those of an element read from a file.
    std::optional<RecordArenaScope> arena;
    // Held in an optional so that the scope opens only for a new copy; it then lasts until the
    // function returns and covers the records made below.
    if (allocate) arena.emplace();

    // These point into the element's own groups; taken from the source they would lead into the
    // other element.
    d.riskTypeRefs = {&d.riskTypes[0], &d.riskTypes[1], &d.riskTypes[2]};
    // The header comes first because it sizes the destination's milestone list, which limits the
    // milestone loop below.
    DeepCopyElementHeader(allocate, source, d);

    const int32_t persons = std::clamp(source.personnelCount, 0, kMaxPersonnel);
    for (int32_t i = 0; i < persons; ++i) {
        if (const TPersonnel* person = source.personnel.Get(i))
            DeepCopyPersonnel(allocate, *person, d.personnel[i], d);
    }

    // Three limits apply: the stored count, with a negative one taken as 0, and the lengths of
    // both lists. A count of 5 over 4 source milestones copies 4.
    const size_t milestones = std::min(static_cast<size_t>(std::max(source.milestoneCount, 0)),
                                       std::min(source.milestones.size(), d.milestones.size()));
    for (size_t i = 0; i < milestones; ++i)
        DeepCopyMilestone(source.milestones[i], d.milestones[i]);

    for (int32_t group = 0; group < kGroupCount; ++group)
        DeepCopyRiskType(allocate, group, source.riskTypes[static_cast<size_t>(group)],
                         d.riskTypes[static_cast<size_t>(group)], d);

    for (size_t i = 0; i < d.userVarDefs.size(); ++i)
        AssignUserVarDef(source.userVarDefs[i], d.userVarDefs[i]);

    d.pending.resize(source.pending.size());
    for (size_t i = 0; i < source.pending.size(); ++i) d.pending[i].Assign(source.pending[i]);
    d.deferred.resize(source.deferred.size());
    for (size_t i = 0; i < source.deferred.size(); ++i) d.deferred[i].Assign(source.deferred[i]);

    // Records overwritten in place may have taken other identities, and records beyond the
    // restored counts must no longer be found: the index is rebuilt from what is now there.
    if (!allocate) RebuildObjectRefs(d);
    return true;
}

void DeepCopyElementHeader(bool allocate, const TElement& s, TElement& d) {
    d.notes = s.notes;
    d.modified = s.modified;
    d.programID = s.programID;
    d.versionID = s.versionID;
    d.fileType = s.fileType;
    d.demo = s.demo;
    d.name = s.name;
    d.UpdateCounter = s.UpdateCounter;
    d.sourceId = s.sourceId;
    d.personnelCount = std::clamp(s.personnelCount, 0, kMaxPersonnel);
    d.milestoneCount = s.milestoneCount;
    d.fileKey = s.fileKey;
    d.flags = s.flags;
    d.lastObjectId = s.lastObjectId;
    d.headerLength = s.headerLength;
    // The file name, the open file and the autosave file stay the destination's own: a copy
    // must never delete or overwrite the files of the element it was made from.
    d.fileTag = s.fileTag;
    d.expanded = s.expanded;
    d.levelCounts = s.levelCounts;
    d.openMode = s.openMode;
    d.overdueChecked = s.overdueChecked;
    d.streamPos = s.streamPos;
    d.scrambleKey = s.scrambleKey;
    d.securityKey = s.securityKey;
    if (allocate) d.keyBuffer.fill(0);
    d.keyBuffer = s.keyBuffer;
    // Keeps the buffer terminated even when the source used its last position.
    d.keyBuffer.back() = 0;
    // `listed` says whether the element stands in the list of open elements; that is the
    // destination's own state.
    d.notesViewed = s.notesViewed;
    d.logCount = s.logCount;
    const size_t logEntries = static_cast<size_t>(std::max(s.logCount, 0));
    // The list always ends up logCount entries long: a count of 4 with 2 entries present copies 2
    // and adds 2 empty ones. A negative count gives an empty list.
    d.logInfo.assign(s.logInfo.begin(), s.logInfo.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                logEntries, s.logInfo.size())));
    d.logInfo.resize(logEntries);
    d.serverFileId = s.serverFileId;
    d.udfNames = s.udfNames;
    d.udfActive = s.udfActive;
    d.pendingCount = s.pendingCount;
    d.sentCount = s.sentCount;
    d.deferredCount = s.deferredCount;
    d.editLocks = s.editLocks;
    d.maxActionCount = s.maxActionCount;
    DeepCopySecClassInfo(s.secClassInfo, d.secClassInfo);
    // Only makes the room; DeepCopyElement fills the milestones in afterwards.
    d.milestones.resize(s.milestones.size());
    DeepCopyBytes(s.propertyBytes, d.propertyBytes);
    DeepCopyBytes(s.trailingBytes, d.trailingBytes);
}

// The element parameter goes unused, since no field copied here points back to the owner.
void DeepCopyPersonnel(bool allocate, const TPersonnel& s, std::unique_ptr<TPersonnel>& dest,
                       TElement&) {
    TPersonnel& d = RecordFor<TPersonnel>(allocate, dest);
    d.name = s.name;
    d.phone = s.phone;
    d.fax = s.fax;
    d.email = s.email;
    d.address1 = s.address1;
    d.address2 = s.address2;
    d.address3 = s.address3;
    d.othere = s.othere;
    d.notes = s.notes;
    d.nameType = s.nameType;
    // The log-in name and the rights belong to the person as much as the texts do.
    d.userid = s.userid;
    d.flags = s.flags;
    d.objectId = s.objectId;
    d.bytes = s.bytes;
}

void DeepCopyMilestone(const TMilestone& s, TMilestone& d) {
    d.name = s.name;
    d.caption = s.caption;
    d.text = s.text;
    d.date = s.date;
    d.objectId = s.objectId;
    d.bytes = s.bytes;
}

// Copies one group into the same group of the destination, keeping each record in its slot, so
// that the indexes stored in categories and templates stay right. Questions have no loop of their
// own: they are copied through the templates whose range covers them.
void DeepCopyRiskType(bool allocate, int32_t group, const TRiskType& s, TRiskType& d,
                      TElement& element) {
    if (allocate) {
        d.categories.Clear();
        d.items.Clear();
        d.questions.Clear();
    }
    d.weight = s.weight;
    d.levelCounts = s.levelCounts;
    d.expanded = s.expanded;
    d.reservedInt = s.reservedInt;
    d.categoryCount = s.categoryCount;
    d.filterRowCategories = s.filterRowCategories;
    d.levelDepth = s.levelDepth;
    d.itemCount = s.itemCount;
    d.filterRowItems = s.filterRowItems;
    d.filterBits = s.filterBits;
    d.questionCount = s.questionCount;
    d.filterRowQuestions = s.filterRowQuestions;
    // Just the primary filter's entry is taken over; any others keep what the destination has.
    d.questionFilterBits[fmPrimary] = s.questionFilterBits[fmPrimary];
    d.filterRowCount = s.filterRowCount;
    d.bytes = s.bytes;
    d.maxLvlMed = s.maxLvlMed;
    d.maxLvlLow = s.maxLvlLow;

    // The stored count is limited to the size of the block before it is used as an index bound.
    const int32_t categories = std::min<int32_t>(s.categoryCount, kMaxCategories);
    for (int32_t i = 0; i < categories; ++i) {
        if (const TCategory* category = s.categories.Get(i))
            DeepCopyCategory(allocate, *category, d.categories[i], element);
    }

    const int32_t items = std::min<int32_t>(s.itemCount, kMaxItems);
    for (int32_t i = 0; i < items; ++i) {
        const TItem* item = s.items.Get(i);
        if (!item) continue;
        // An item is handled as a template only in group 0; in the other groups it has to be a
        // TProdRisk to be copied.
        if (const TTemplate* source = asTemplate(item); source && group == 0) {
            std::unique_ptr<TTemplate> copy;
            // The slot owns a TItem but DeepCopyTemplate needs an owner of a TTemplate, so
            // ownership moves into `copy` for the time of the call. If the slot holds something
            // else, `copy` stays empty, a new template is made, and the assignment below destroys
            // the old item.
            if (!allocate) {
                if (auto* existing = asTemplate(d.items[i].get())) {
                    d.items[i].release();
                    copy.reset(existing);
                }
            }
            DeepCopyTemplate(allocate, *source, copy, &element);
            // Taken before the move, which empties `copy`; the record itself stays at its address,
            // so the reference remains good.
            TTemplate& target = *copy;
            d.items[i] = std::move(copy);
            // Must follow DeepCopyTemplate, because it goes by the target's firstQuestion, and it
            // leads into the destination's block rather than the source's.
            target.questions = questionLink(d, target.firstQuestion);
            for (int32_t q = 0; q < source->questionCount; ++q) {
                // With firstQuestion 5 and questionCount 3 the slots are 4, 5 and 6. A
                // firstQuestion of 0 means no questions and ends the loop at once, as does a range
                // that runs past the block.
                const int32_t slot = source->firstQuestion - 1 + q;
                if (source->firstQuestion < 1 || slot >= kMaxQuestions) break;
                if (const TQuestion* question = s.questions.Get(slot))
                    DeepCopyQuestion(allocate, *question, d.questions[slot]);
            }
        } else if (const TProdRisk* risk = asProdRisk(item)) {
            std::unique_ptr<TProdRisk> copy;
            // The same handover of ownership as for templates; DeepCopyProdRisk then decides
            // whether the record can be reused.
            if (!allocate) {
                if (auto* existing = asProdRisk(d.items[i].get())) {
                    d.items[i].release();
                    copy.reset(existing);
                }
            }
            DeepCopyProdRisk(allocate, *risk, copy, &element);
            d.items[i] = std::move(copy);
        }
    }
}

void DeepCopyCategory(bool allocate, const TCategory& s, std::unique_ptr<TCategory>& dest,
                      TElement& element) {
    TCategory& d = RecordFor<TCategory>(allocate, dest);
    d.owner = &element;
    d.objectId = s.objectId;
    d.name = s.name;
    d.idnum = s.idnum;
    d.weight = s.weight;
    d.childCount = s.childCount;
    d.children = s.children;
    // The links to the parent and neighbours are indexes, not pointers, so they hold in the
    // destination unchanged.
    d.parentIndex = s.parentIndex;
    d.prevIndex = s.prevIndex;
    d.nextIndex = s.nextIndex;
    d.depth = s.depth;
    d.displayFlags = s.displayFlags;
    d.itemCount = s.itemCount;
    d.firstItem = s.firstItem;
    d.counts = s.counts;
    d.expanded = s.expanded;
    d.bytes = s.bytes;
}

// The caller must set the question link afterwards, as DeepCopyRiskType does, since the
// destination group is not known here.
void DeepCopyTemplate(bool allocate, const TTemplate& s, std::unique_ptr<TTemplate>& dest,
                      TElement* element) {
    TTemplate& d = RecordFor<TTemplate>(allocate, dest);
    copySharedItemFields(s, d, element, kDeepCopyTemplate);
    copyItemFields(templateFields(), s, d, kDeepCopyTemplate);
}

void DeepCopyQuestion(bool allocate, const TQuestion& s, std::unique_ptr<TQuestion>& dest) {
    TQuestion& d = RecordFor<TQuestion>(allocate, dest);
    // The identity travels with the question: a copy back must not leave a question under
    // another question's identity.
    copyItemFields(questionFields(), s, d, kCopyEdited | kCopyStored);
    deepCopyActions(s.actions, d.actions);
}

void DeepCopyActionItem(bool allocate, const TActionItem& s, std::unique_ptr<TActionItem>& dest) {
    TActionItem& d = RecordFor<TActionItem>(allocate, dest);
    copyItemFields(actionFields(), s, d, kCopyEdited | kCopyStored);
}

void DeepCopyProdRisk(bool allocate, const TProdRisk& s, std::unique_ptr<TProdRisk>& dest,
                      TElement* element) {
    // A TProblem has to be copied into a TProblem, or the copy would lose its type. Because
    // RecordFor insists on the exact type, a destination record of the other type is replaced even
    // when overwriting.
    TProdRisk& d = dynamic_cast<const TProblem*>(&s) ? RecordFor<TProblem>(allocate, dest)
                                                     : RecordFor<TProdRisk>(allocate, dest);
    copySharedItemFields(s, d, element, kDeepCopyRisk);
    copyItemFields(prodRiskFields(), s, d, kDeepCopyRisk);
    deepCopyActions(s.actions, d.actions);
}

void DeepCopySecClassInfo(const TSecClassInfo& source, TSecClassInfo& dest) {
    dest = source;
}

void DeepCopyBytes(const Abyte& source, Abyte& dest) {
    dest = source;
}

// The record is initialised first, so fields outside the editor's set start from their initial
// values instead of keeping old ones. For the same reason `s` and `d` must be different records.
void CopyTemplate(const TTemplate& s, TTemplate& d, TElement* element) {
    InitTemplate(d);
    d.kind = s.kind;
    copySharedItemFields(s, d, element, kEditorCopyTemplate);
    copyItemFields(templateFields(), s, d, kEditorCopyTemplate);
}

void CopyProdRisk(const TProdRisk& s, TProdRisk& d, TElement* element) {
    InitProdRisk(d);
    d.kind = s.kind;
    copySharedItemFields(s, d, element, kEditorCopyRisk);
    copyItemFields(prodRiskFields(), s, d, kEditorCopyRisk);

    d.actions.count = 0;
    d.actions.nextDueDate = s.actions.nextDueDate;
    d.actions.nextDueIndex = s.actions.nextDueIndex;
    d.actions.items.clear();
    const size_t copied = std::min<size_t>(s.actions.count, s.actions.items.size());
    d.actions.items.reserve(std::max(copied, s.actions.items.size()));
    // The destination gets one record per source slot, used or not: with a count of 2 and 4 slots
    // it has 4 records, the first 2 filled, and a count of 2.
    for (size_t i = 0; i < s.actions.items.size(); ++i)
        d.actions.items.push_back(std::make_unique<TActionItem>());
    for (size_t i = 0; i < copied; ++i)
        if (s.actions.items[i]) CopyActionItem(*s.actions.items[i], *d.actions.items[i]);
    d.actions.count = static_cast<uint16_t>(copied);
}

// Leaves out the fields that DeepCopyActionItem adds through kCopyStored; for those `d` keeps its
// own values.
void CopyActionItem(const TActionItem& s, TActionItem& d) {
    copyItemFields(actionFields(), s, d, kCopyEdited);
}

} // namespace korva
