// The classification record: the element's classification set-up, present when the header's
// flags announce it.
#include "model/ElementFileRecords.h"

namespace korva::element_file {

// Reads and writes the classification record in one shared field order: class type and reasons,
// two texts, the counted sources, two more texts, then the counted definition codes. The reader
// checks each stated count before it sizes the container for it. The writer limits both counts to
// the entries the containers hold, so a count cannot announce more than follows it.
void readClassification(BodyReader& b) {
    TSecClassInfo& info = b.element.secClassInfo;
    RecordReader r(b.in, "the classification record");
    info.classType = r.Char();
    info.reasons = r.U8();
    r.Str(info.classifiedBy);
    r.Str(info.declassify);
    info.sourceCount = r.U16();
    r.Fields().checkCount(info.sourceCount, kCountedEntryFloor, "source count");
    info.sources.resize(info.sourceCount);
    for (TSecSource& source : info.sources) {
        r.Str(source.name);
        r.Str(source.declassify);
    }
    r.Str(info.markerTexts);
    r.Str(info.definitionTexts);
    info.definitionCount = r.I32();
    r.Fields().checkCount(info.definitionCount, kCountedEntryFloor, "classification level count");
    // Has to come after the check: cast to size_t, a negative count would ask for an enormous
    // vector.
    info.definitionCodes.resize(static_cast<size_t>(info.definitionCount));
    for (int32_t& code : info.definitionCodes) code = r.I32();
}

void writeClassification(BodyWriter& w, const TSecClassInfo& info) {
    platform::ByteWriter& out = w.out;
    const uint16_t sources =
        static_cast<uint16_t>(std::min<size_t>(info.sourceCount, info.sources.size()));
    // Limited to the codes held: a count of 5 with 3 codes writes 3, and -1 writes 0.
    const int32_t definitions =
        std::clamp(info.definitionCount, 0, static_cast<int32_t>(info.definitionCodes.size()));
    const size_t at = w.beginRecord();
    out.u8(static_cast<uint8_t>(info.classType));
    out.u8(info.reasons);
    w.Str(info.classifiedBy);
    w.Str(info.declassify);
    out.u16(sources);
    for (uint16_t i = 0; i < sources; ++i) {
        w.Str(info.sources[i].name);
        w.Str(info.sources[i].declassify);
    }
    w.Str(info.markerTexts);
    w.Str(info.definitionTexts);
    out.i32(definitions);
    for (int32_t i = 0; i < definitions; ++i) out.i32(info.definitionCodes[static_cast<size_t>(i)]);
    w.endRecord(at);
}

} // namespace korva::element_file
