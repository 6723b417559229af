// Item data records (templates, product risks, problems) and question data records, with the
// status histories they hold and the repairs applied as they are read.
#include "model/ElementFileRecords.h"

#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqBits.h"
#include "platform/NumUtils.h"

namespace korva::element_file {

namespace {

// Turns item and question data records into their objects and back. A read takes the fields in
// stored order and then the record's tail; repairs that weigh one field against another follow
// once the record is done. Histories of both kinds share one reader and one writer, told how many
// words an entry has. Actions lie after the record: readQuestionData reads its own, while
// readItemData returns their count and leaves them to its caller, who must read them before
// calling repairInitialRatings.
[[gnu::always_inline]] inline void readHistory(RecordReader& r, THistory& history, bool threeWords,
                                               bool keep) {
    const int16_t stated = r.I16();
    if (stated < 0) {
        r.Fields().Damaged("a negative history count (" + std::to_string(stated) + ")");
    }
    // Entries beyond the record's end could only read as zeros: a count claiming more than the
    // record holds is cut to what it holds, so that a damaged count allocates nothing for them.
    const size_t entrySize = threeWords ? 6 : 4;
    // Rounded up so that an entry cut off by the record's end still counts. With 10 bytes left and
    // 4 per entry, a stated 5 becomes (10 + 3) / 4 = 3, the third being incomplete.
    const auto count = static_cast<int16_t>(
        std::min<size_t>(static_cast<size_t>(stated), (r.Left() + entrySize - 1) / entrySize));
    // Allocated at its exact size: the entries lie with the record's other cold blocks.
    HistoryEntries entries;
    // A history that is not kept is still read through below, since the fields after it start
    // where it ends.
    if (keep) entries.resize(static_cast<size_t>(count));
    // Entries the record holds whole are taken from its bytes at once.
    const size_t length = static_cast<size_t>(count) * entrySize;
    // When the entries are not all there in full, the loop further down reads them word by word
    // and the missing words get their defaults. An empty history also goes that way and runs the
    // loop zero times.
    if (const std::string_view raw = r.Take(length); raw.size() == length && length != 0) {
        if (keep) {
            const auto word = [&raw](size_t at) {
                // Low byte first, so bytes 34 12 give 0x1234. The casts to uint8_t matter where
                // char is signed: a byte of 0x80 or more would otherwise extend its sign into the
                // high byte.
                return static_cast<uint16_t>(static_cast<uint8_t>(raw[at]) |
                                             static_cast<uint8_t>(raw[at + 1]) << 8);
            };
            for (size_t i = 0; i < entries.size(); ++i) {
                const size_t at = i * entrySize;
                entries[i] = {word(at), word(at + 2), threeWords ? word(at + 4) : uint16_t{0}};
            }
        }
        history.count = keep ? count : 0;
        history.entries = std::move(entries);
        return;
    }
    for (int16_t i = 0; i < count; ++i) {
        THistoryEntry entry;
        entry.date = r.U16();
        entry.state = r.U16();
        if (threeWords) entry.value = r.U16();
        if (keep) entries[static_cast<size_t>(i)] = entry;
    }
    history.count = keep ? count : 0;
    history.entries = std::move(entries);
}

void writeHistory(BodyWriter& w, const THistory& history, bool threeWords) {
    // A negative count writes as 0 and one larger than the entries held is cut to them, so the
    // count and the size given below agree.
    const auto count = static_cast<int16_t>(std::clamp<size_t>(
        static_cast<size_t>(std::max<int16_t>(history.count, 0)), 0, history.entries.size()));
    const size_t words = threeWords ? 3 : 2;
    w.out.fixed(2 + static_cast<size_t>(count) * words * 2, [&](auto& f) {
        f.i16(count);
        for (int16_t i = 0; i < count; ++i) {
            const THistoryEntry& entry = history.entries[static_cast<size_t>(i)];
            f.u16(entry.date);
            f.u16(entry.state);
            if (threeWords) f.u16(entry.value);
        }
    });
}

// A history whose first entry has no date is dropped.
void repairHistory(BodyReader& b, THistory& history) {
    if (history.count > 0 && !history.entries.empty() && history.entries[0].date == 0) {
        history.count = 0;
        history.entries.clear();
        b.element.modified = 1;
    }
}

} // namespace

// The caller passes either templ or risk, pointing to the same object as item; which of them is
// set decides the fields expected. Returns the number of action records that follow, 0 for a
// template.
uint16_t readItemData(BodyReader& b, int32_t g, TItem& item, TTemplate* templ, TProdRisk* risk) {
    RecordReader r(b.in,
                   templ ? "a template data record"
                         : (g == 1 ? "a product-risk data record" : "a problem data record"),
                   item);
    // The sum is the 24 bytes the lambda takes. A placeholder's record in an extract ends after
    // the first 5, weight and level.
    r.fixed(4 + 1 + 2 + 2 + 4 + 3 + 4 + 4, [&item](auto& f) {
        item.weight = f.I32();
        // Zero is a valid weight for an item; a question's weight of zero is replaced by 10.
        if (item.weight < 0 || item.weight > 1000) item.weight = 10;
        item.level = f.Char();
        item.udf = f.U16();
        item.probability = likelihoodInRange(f.I16());
        item.perfImpact = impactInRange(f.U8());
        item.safeImpact = impactInRange(f.U8());
        item.costImpact = impactInRange(f.U8());
        item.schdImpact = impactInRange(f.U8());
        item.affectsCost = f.U8();
        item.affectsSchd = f.U8();
        item.affectsPerf = f.U8();
        item.lastUpdate = f.I32();
        item.updateSpare = f.I32();
    });
    // Product risks and problems keep two words per history entry in every version.
    readHistory(r, item.history, templ ? threeWordHistory(b.version) : false,
                keepsHistory(b.version));
    // Read through readPerson instead of in a fixed block because the stored width depends on the
    // version: the four fields take 8 bytes up to version 9 and 16 from version 10.
    item.initialize = b.readPerson(r);
    item.monitor = b.readPerson(r);
    item.approve = b.readPerson(r);
    item.perform = b.readPerson(r);
    r.fixed(4 + 4 + 4 + 1 + 4 + 4 + 1, [&item](auto& f) {
        item.startDate = f.I32();
        item.begActivityDate = f.I32();
        item.beginActivityPct = f.F32();
        item.beginActivityMS = f.U8();
        item.endActivityDate = f.I32();
        item.endActivityPct = f.F32();
        item.endActivityMS = f.U8();
    });
    uint16_t actionCount = 0;
    if (risk) actionCount = r.U16();
    r.Str(item.notes);
    // Only version 8 has this text here. Reading it for later versions would take the next text in
    // its place and shift the rest.
    if (templ && templateInfoInData(b.version)) r.Str(templ->tempInfo);
    if (risk) r.Str(risk->refFiles);
    r.fixed(4, [&item](auto& f) {
        item.oldPerfImpact = impactInRange(f.U8());
        item.oldSafeImpact = impactInRange(f.U8());
        item.oldCostImpact = impactInRange(f.U8());
        item.oldSchdImpact = impactInRange(f.U8());
    });
    r.Str(item.admin.text);
    r.fixed(2 + 4 + 4 * item.udv.size() + 4 + 4, [&item](auto& f) {
        item.origProbability = f.I16();
        item.origPerfImpact = impactInRange(f.U8());
        item.origSafeImpact = impactInRange(f.U8());
        item.origCostImpact = impactInRange(f.U8());
        item.origSchdImpact = impactInRange(f.U8());
        for (int32_t& value : item.udv) value = f.I32();
        item.riskidnum = f.I32();
        item.classified = f.I32();
    });
    // Must be the last read, as it takes all the bytes that are left in the record.
    r.Tail(item.bytes);

    item.startDate = repairedActivityDate(item.startDate);
    item.begActivityDate = repairedActivityDate(item.begActivityDate);
    item.endActivityDate = repairedActivityDate(item.endActivityDate);
    // Compared after both dates are repaired, since a repair can change their order. An activity
    // that would end before it begins loses its end date.
    if (item.endActivityDate < item.begActivityDate) item.endActivityDate = 0;
    // Placeholders of an extract stand for items kept elsewhere: they draw no number.
    if (item.name != kPlaceholder) AssignItemNumber(b.element, g, item.riskidnum);
    moveAdminMessageOutOfNotes(item.notes, item.admin.text);
    item.lastUpdate = repairedUpdateDate(item.lastUpdate, b.today);
    repairHistory(b, item.history);
    return actionCount;
}

// Writes the layout readItemData expects of the current version: persons as 32-bit identities and
// no information text for templates, which goes into the template header.
void writeItemData(BodyWriter& w, const TItem& item, const TTemplate* templ,
                   const TProdRisk* risk) {
    platform::ByteWriter& out = w.out;
    const size_t at = w.beginRecord();
    out.fixed(4 + 1 + 2 + 2 + 7 + 4 + 4, [&item](auto& f) {
        f.i32(item.weight);
        f.u8(static_cast<uint8_t>(item.level));
        f.u16(item.udf);
        f.i16(item.probability);
        f.u8(item.perfImpact);
        f.u8(item.safeImpact);
        f.u8(item.costImpact);
        f.u8(item.schdImpact);
        f.u8(item.affectsCost);
        f.u8(item.affectsSchd);
        f.u8(item.affectsPerf);
        f.i32(item.lastUpdate);
        f.i32(item.updateSpare);
    });
    // Templates get three words per entry and the others two, the same choice the reader makes for
    // the version written.
    writeHistory(w, item.history, templ != nullptr);
    // The two extra bytes are the action count, which only risks and problems store; size and
    // lambda must test the same condition.
    out.fixed(4 * 4 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + (risk ? 2 : 0), [&](auto& f) {
        f.u32(item.initialize);
        f.u32(item.monitor);
        f.u32(item.approve);
        f.u32(item.perform);
        f.i32(item.startDate);
        f.i32(item.begActivityDate);
        f.f32(item.beginActivityPct);
        f.u8(item.beginActivityMS);
        f.i32(item.endActivityDate);
        f.f32(item.endActivityPct);
        f.u8(item.endActivityMS);
        // Has to equal the number of action records writeActions puts after this record, since the
        // reader has no other sign of where they end.
        if (risk) f.u16(actionCountWritten(risk->actions));
    });
    w.Str(item.notes);
    if (risk) w.Str(risk->refFiles);
    out.fixed(4, [&item](auto& f) {
        f.u8(item.oldPerfImpact);
        f.u8(item.oldSafeImpact);
        f.u8(item.oldCostImpact);
        f.u8(item.oldSchdImpact);
    });
    w.Str(item.admin.text);
    out.fixed(2 + 4 + item.udv.size() * 4 + 4 + 4, [&item](auto& f) {
        f.i16(item.origProbability);
        f.u8(item.origPerfImpact);
        f.u8(item.origSafeImpact);
        f.u8(item.origCostImpact);
        f.u8(item.origSchdImpact);
        for (int32_t value : item.udv) f.i32(value);
        f.i32(item.riskidnum);
        f.i32(item.classified);
    });
    w.Bytes(item.bytes);
    w.endRecord(at);
}

// Keeps the original ratings equal to the current ones until an action has been completed; from
// then on they stay as read. A risk without actions counts as having none completed.
void repairInitialRatings(BodyReader& b, TProdRisk& risk) {
    for (uint16_t i = 0; i < risk.actions.count; ++i) {
        if (risk.actions.items[i]->completed > 0) return;
    }
    bool changed = AssignIfChangedSmallInt(risk.origProbability, risk.probability);
    // Combined with |= so that each assignment runs; a short-circuiting || would skip the rest
    // after the first change.
    changed |= AssignIfChangedByte(risk.origPerfImpact, risk.perfImpact);
    changed |= AssignIfChangedByte(risk.origSafeImpact, risk.safeImpact);
    changed |= AssignIfChangedByte(risk.origCostImpact, risk.costImpact);
    changed |= AssignIfChangedByte(risk.origSchdImpact, risk.schdImpact);
    if (changed) b.element.modified = 1;
}

// Reads a question's data record, settles its weight, answer and score, then reads the actions
// that follow it. The weight comes first because the later steps measure compliant against it.
void readQuestionData(BodyReader& b, TQuestion& q, int32_t indexInTemplate) {
    uint16_t actionCount = 0;
    uint16_t storedWeight = 0;
    uint16_t countedWeight = 0;
    {
        RecordReader r(b.in, "a question data record", q);
        r.fixed(2 + 1 + 2, [&q, &countedWeight](auto& f) {
            q.compliant = f.I16();
            q.answer = f.U8();
            countedWeight = f.U16();
        });
        r.Str(q.reference);
        r.Str(q.refFile);
        r.Str(q.keywords);
        storedWeight = r.U16();
        q.perform = b.readPerson(r);
        r.Str(q.notes);
        r.fixed(4 + 4, [&q](auto& f) {
            q.lastUpdate = f.I32();
            q.questionSpare = f.I32();
        });
        readHistory(r, q.history, threeWordHistory(b.version), keepsHistory(b.version));
        r.fixed(2 + 1, [&q, &actionCount](auto& f) {
            actionCount = f.U16();
            q.partial = f.U8();
        });
        r.Str(q.admin.text);
        r.fixed(2 + 4, [&q](auto& f) {
            q.flags = f.U16();
            q.classified = f.I32();
        });
        r.Tail(q.bytes);
    }
    // The counted weight is stored as 0 for a question that is not applicable, and the full weight
    // comes later in the record. Counted 0 with stored 20 gives 20; if both are 0, as in the
    // shortened record of such a question, the weight becomes 10.
    q.maxWeight = countedWeight != 0 ? countedWeight : storedWeight;
    if (q.maxWeight == 0) q.maxWeight = 10;
    q.baseWeight = q.maxWeight;
    repairHistory(b, q.history);
    if (q.maxWeight < 1 || q.maxWeight > 1000) q.maxWeight = 10;
    moveAdminMessageOutOfNotes(q.notes, q.admin.text);
    // Zero stands for no share stored. It is then derived in tenths of the weight: 6 of 20 gives
    // 10 * 6 / 20 = 3. A compliant value that is not strictly between 0 and the weight gives the
    // middle value 5.
    if (q.partial == 0) {
        q.partial = q.compliant > 0 && q.compliant < q.maxWeight
                        ? static_cast<uint8_t>(MulDiv(10, q.compliant, q.maxWeight))
                        : 5;
    }
    // Partial is kept only for a value from 1 to just below the weight: with weight 20, 0 turns
    // into no and 20 into yes. Done before the score is computed so that the score sees the
    // corrected answer.
    if (q.answer == kAnswerPartial && q.compliant < 1) q.answer = kAnswerNo;
    if (q.answer == kAnswerPartial && q.compliant >= q.maxWeight) q.answer = kAnswerYes;
    ComputeQuestionScore(q);
    q.lastUpdate = repairedUpdateDate(q.lastUpdate, b.today);
    // The weight is at most 1000 by now, so the cast to int16 loses nothing.
    if (q.compliant > q.maxWeight) q.compliant = static_cast<int16_t>(q.maxWeight);
    // The actions lie after the record, so its reader had to go out of scope first.
    readActions(b, q.actions, actionCount);
    // Counts from 1 within the template, whereas number runs from 0 through the whole group.
    q.position = indexInTemplate + 1;
}

// Writes a question's record and, unless an extract leaves the question out, its actions.
void writeQuestionData(BodyWriter& w, const TQuestion& q) {
    platform::ByteWriter& out = w.out;
    // Zero takes a question that is not applicable out of the counted weight; its real weight is
    // kept by the maxWeight field further down.
    const uint16_t counted = q.answer == kAnswerNotApplicable ? 0 : q.maxWeight;
    const size_t at = w.beginRecord();
    out.fixed(2 + 1 + 2, [&](auto& f) {
        f.i16(q.compliant);
        f.u8(q.answer);
        f.u16(counted);
    });
    // A question an extract leaves out keeps only its answer and weight.
    if (!w.questionSelected(q)) {
        // Ends the record after 5 bytes. The action count is not stored and reads back as 0, so
        // returning before writeActions keeps the file consistent.
        w.endRecord(at);
        return;
    }
    w.Str(q.reference);
    w.Str(q.refFile);
    w.Str(q.keywords);
    out.fixed(2 + 4, [&q](auto& f) {
        f.u16(q.maxWeight);
        f.u32(q.perform);
    });
    w.Str(q.notes);
    out.fixed(4 + 4, [&q](auto& f) {
        f.i32(q.lastUpdate);
        f.i32(q.questionSpare);
    });
    // Questions have three words per entry in the version written, as threeWordHistory tells the
    // reader.
    writeHistory(w, q.history, true);
    out.fixed(2 + 1, [&q](auto& f) {
        f.u16(actionCountWritten(q.actions));
        f.u8(q.partial);
    });
    w.Str(q.admin.text);
    out.fixed(2 + 4, [&q](auto& f) {
        f.u16(q.flags);
        f.i32(q.classified);
    });
    // Bytes carried over from the read go after all known fields, the place where the reader looks
    // for the tail.
    w.Bytes(q.bytes);
    w.endRecord(at);
    // Comes after endRecord because actions are records of their own and not part of the
    // question's length.
    writeActions(w, q.actions);
}

} // namespace korva::element_file
