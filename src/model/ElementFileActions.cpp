// Action records: each product risk, problem and question is followed by its actions.
#include "model/ElementFileRecords.h"

#include "model/DueDates.h"

#include <memory>

namespace korva::element_file {

// Replaces the list with the next `count` records of the body; the count is checked before it
// sizes the reservation.
void readActions(BodyReader& b, TActionItemList& list, uint16_t count) {
    b.in.checkCount(count, kCountedEntryFloor, "action count");
    list.items.clear();
    list.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto action = std::make_unique<TActionItem>();
        RecordReader r(b.in, "an action record", *action);
        r.Str(action->text);
        TActionItem& a = *action;
        // The 28 fixed bytes are four 32-bit values, two 16-bit values, four single impact bytes
        // and the 32-bit object id.
        r.fixed(4 * 4 + 2 * 2 + 4 + 4, [&a](auto& f) {
            a.dueDate = f.I32();
            a.completed = f.I32();
            a.beginDate = f.I32();
            a.started = f.I32();
            a.actionSpare = f.I16();
            a.probability = likelihoodInRange(f.I16());
            a.perfImpact = impactInRange(f.U8());
            a.safeImpact = impactInRange(f.U8());
            a.costImpact = impactInRange(f.U8());
            a.schdImpact = impactInRange(f.U8());
            a.objectId = f.U32();
        });
        r.Str(action->description);
        r.Tail(action->bytes);
        // Must come before the move below, which leaves `action` null.
        b.Register(*action);
        list.items.push_back(std::move(action));
    }
    list.count = count;
    // Runs once the list and its count are complete.
    FindNextDueAction(list);
}

// Counts the slots that hold an action, looking no further than the shorter of `count` and the
// slots present: a count of 5 over 4 slots, one of them null, gives 3.
uint16_t actionCountWritten(const TActionItemList& list) {
    uint16_t count = 0;
    const size_t limit = std::min<size_t>(list.count, list.items.size());
    for (size_t i = 0; i < limit; ++i) count += list.items[i] ? 1 : 0;
    return count;
}

// Must use the same limit and null test as actionCountWritten, since readActions takes exactly the
// announced number of records and would otherwise run out of step.
void writeActions(BodyWriter& w, const TActionItemList& list) {
    platform::ByteWriter& out = w.out;
    const size_t limit = std::min<size_t>(list.count, list.items.size());
    for (size_t i = 0; i < limit; ++i) {
        const TActionItem* action = list.items[i].get();
        if (!action) continue;
        const size_t at = w.beginRecord();
        w.Str(action->text);
        // Field order and widths must mirror the fixed block in readActions.
        out.fixed(4 * 4 + 2 * 2 + 4 + 4, [action](auto& f) {
            f.i32(action->dueDate);
            f.i32(action->completed);
            f.i32(action->beginDate);
            f.i32(action->started);
            f.i16(action->actionSpare);
            f.i16(action->probability);
            f.u8(action->perfImpact);
            f.u8(action->safeImpact);
            f.u8(action->costImpact);
            f.u8(action->schdImpact);
            f.u32(action->objectId);
        });
        w.Str(action->description);
        w.Bytes(action->bytes);
        w.endRecord(at);
    }
}

} // namespace korva::element_file
