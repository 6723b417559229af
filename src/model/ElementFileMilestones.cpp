// Milestone records.
#include "model/ElementFileRecords.h"

namespace korva::element_file {

void readMilestones(BodyReader& b) {
    TElement& e = b.element;
    const int32_t count = e.milestoneCount;
    // The count comes from the header, so it is checked before any slot is set up or indexed with
    // it.
    if (count < 0 || count > kMaxMilestoneSlots) {
        b.in.context = "the header";
        b.in.Damaged("a milestone count of " + std::to_string(count) + " (at most " +
                     std::to_string(kMaxMilestoneSlots) + ")");
    }
    allocateMilestoneSlots(e);
    ensureMilestoneSlots(e, count);
    for (int32_t i = 0; i < count; ++i) {
        TMilestone& milestone = e.milestones[static_cast<size_t>(i)];
        // Resetting the slot keeps values of an earlier milestone from surviving in it.
        milestone = TMilestone{};
        RecordReader r(b.in, "a milestone record");
        r.Str(milestone.name);
        r.Str(milestone.caption);
        r.Str(milestone.text);
        milestone.date = r.I32();
        milestone.objectId = r.U32();
        r.Tail(milestone.bytes);
        // The kind is not part of the record, so it is set here, before the milestone is
        // registered.
        milestone.kind = kKindMilestone;
        b.Register(milestone);
    }
}

// Limits the count to the slots really held: a count of 5 with 3 slots gives 3, a negative one
// gives 0.
int32_t milestoneCountWritten(const TElement& element) {
    return std::clamp(
        element.milestoneCount, 0,
        static_cast<int32_t>(std::min<size_t>(element.milestones.size(), kMaxMilestoneSlots)));
}

// The field order must match readMilestones, with the uninterpreted tail bytes last.
void writeMilestone(BodyWriter& w, const TMilestone& milestone) {
    const size_t at = w.beginRecord();
    w.Str(milestone.name);
    w.Str(milestone.caption);
    w.Str(milestone.text);
    w.out.i32(milestone.date);
    w.out.u32(milestone.objectId);
    w.Bytes(milestone.bytes);
    w.endRecord(at);
}

} // namespace korva::element_file
