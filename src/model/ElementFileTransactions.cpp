// Pending transaction records: changes made while away from the server, kept until sent.
#include "model/ElementFileRecords.h"

namespace korva::element_file {

// The caller must have set pendingCount already: it alone says how many records follow. It is
// tested against what is left of the body before reserve(), so a damaged count ends the read
// instead of asking for a huge allocation.
void readPendingTransactions(BodyReader& b) {
    TElement& e = b.element;
    const int32_t count = e.pendingCount;
    b.in.context = "the properties record";
    b.in.checkCount(count, kCountedEntryFloor, "pending transaction count");
    e.pending.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TTransaction& tx = e.pending.emplace_back();
        RecordReader r(b.in, "a transaction record");
        tx.sequence = r.U32();
        tx.command = r.Char();
        tx.secondId = r.U32();
        tx.objectId = r.U32();
        r.Str(tx.fieldCode);
        if (tx.fieldCode.size() > 4) tx.fieldCode.resize(4);
        tx.timeStamp = r.F64();
        r.Str(tx.userName);
        // Each type byte stands before its text in the record but after it in SetText's
        // parameters. Reading both into locals first fixes the order, which argument evaluation
        // would not.
        const TValueType oldType = r.U8();
        const std::string oldText = r.Str();
        const TValueType newType = r.U8();
        const std::string newText = r.Str();
        tx.oldValue.SetText(oldText, oldType);
        tx.newValue.SetText(newText, newType);
    }
}

void writeTransaction(BodyWriter& w, const TTransaction& tx) {
    // The fields must go out in the order readPendingTransactions takes them. beginRecord leaves a
    // zero length that endRecord replaces.
    const size_t at = w.beginRecord();
    w.out.u32(tx.sequence);
    w.out.u8(static_cast<uint8_t>(tx.command));
    w.out.u32(tx.secondId);
    w.out.u32(tx.objectId);
    w.Str(tx.fieldCode);
    w.out.f64(tx.timeStamp);
    w.Str(tx.userName);
    w.out.u8(tx.oldValue.valueType);
    w.Str(tx.oldValue.AsText());
    w.out.u8(tx.newValue.valueType);
    w.Str(tx.newValue.AsText());
    w.endRecord(at);
}

} // namespace korva::element_file
