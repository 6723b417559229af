// Person records, and the person fields of older files that name a person by position.
#include "model/ElementFileRecords.h"

#include <memory>

namespace korva::element_file {

// Positions count from 1 and 0 means no person, so index 3 yields the id of personnel[2]. The
// persons must have been read before this is called.
uint32_t BodyReader::personAt(uint16_t index) {
    if (index == 0) return 0;
    if (index > element.personnelCount) {
        in.Damaged("person " + std::to_string(index) + " of " +
                   std::to_string(element.personnelCount));
    }
    return element.personnel[index - 1]->objectId;
}

void readPersons(BodyReader& b) {
    TElement& e = b.element;
    const int32_t count = e.personnelCount;
    if (count < 0 || count > kMaxPersonnel) {
        b.in.context = "the header";
        b.in.Damaged("a personnel count of " + std::to_string(count) + " (at most " +
                     std::to_string(kMaxPersonnel) + ")");
    }
    for (int32_t i = 0; i < count; ++i) {
        auto person = std::make_unique<TPersonnel>();
        RecordReader r(b.in, "a personnel record", *person);
        r.Str(person->name);
        r.Str(person->phone);
        r.Str(person->fax);
        r.Str(person->email);
        r.Str(person->address1);
        r.Str(person->address2);
        r.Str(person->address3);
        r.skipStr(); // `othere` is read and dropped: an element read from this format has none
        person->nameType = r.U8();
        person->objectId = r.U32();
        r.Str(person->notes);
        r.Str(person->userid);
        person->flags = r.U8();
        r.Tail(person->bytes);
        // Registered once its fields, the id included, are filled in. Moving the unique_ptr
        // afterwards hands over ownership but leaves the object at the same address.
        b.Register(*person);
        e.personnel[i] = std::move(person);
    }
}

// Returns the number of records really written, which can be lower than personnelCount because
// empty slots are skipped: 5 persons with one slot empty give 4. readPersons expects one record
// for each person counted, so the count stored with the records has to be this result.
int32_t writePersons(BodyWriter& w) {
    const TElement& e = w.element;
    int32_t written = 0;
    const int32_t persons = std::clamp(e.personnelCount, 0, kMaxPersonnel);
    for (int32_t i = 0; i < persons; ++i) {
        const TPersonnel* person = e.personnel.Get(i);
        if (!person) continue;
        const size_t at = w.beginRecord();
        w.Str(person->name);
        w.Str(person->phone);
        w.Str(person->fax);
        w.Str(person->email);
        w.Str(person->address1);
        w.Str(person->address2);
        w.Str(person->address3);
        // Written although readPersons drops it: the field keeps its place, so that nameType and
        // what follows are read from the right position.
        w.Str(person->othere);
        w.out.u8(person->nameType);
        w.out.u32(person->objectId);
        w.Str(person->notes);
        w.Str(person->userid);
        w.out.u8(person->flags);
        w.Bytes(person->bytes);
        w.endRecord(at);
        ++written;
    }
    return written;
}

} // namespace korva::element_file
