#pragma once
// One description of the fields of every kind of item record: templates, product risks and
// problems (the fields they share, then each kind's own), questions and action items. Each
// field has its name, what kind of value it holds, which copies take it, its four-character
// change-log code, its XML element name and the element-file record it is stored in.
//
// The deep copy, the item editors' copies, the change-log comparison, the merge and the XML
// writer and reader walk these tables. The element file reader and writer stay hand-written
// (the format fixes their order and their repairs), as do the XML reader's older tags and
// irregular fields and the change-log descriptors of sync/FieldTable.h; the field-round-trip
// tests walk these tables and fail, naming the field and the place, when one of them loses a
// described field. See "Adding a field" in CONTRIBUTING.md.
//
// Not described: the kind tag, the owner pointers, a template's question link and the action
// lists (structure the copies rebuild), and the read mark of the administrator messages (state
// of the session, never copied).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "model/Element.h"

namespace korva {

// What a field holds; the round-trip tests choose a value of the right range from it.
enum class ItemFieldType : uint8_t {
    Text,
    Letter,     // one character
    Flag,       // a byte 0 or 1
    Number,     // a whole number of the field's width
    Weight,     // 1 .. 1000
    Likelihood, // 0 .. 5
    Impact,     // 0 .. 6
    Tenths,     // 0 .. 10
    Answer,     // kAnswer... values
    Bits,       // flag bits
    Date,       // a day number
    Percent,    // a fraction 0 .. 1
    Milestone,  // a milestone slot number
    Person,     // a person's identity
    Identity,   // the record's object identity
    Code,       // a four-character code
    Codes,      // the eight user-defined selection codes
    History,    // the status history
    Tail,       // the bytes a later program version appended to the record
    Link,       // where the record stands among its neighbours: set by the readers
    Derived,    // recomputed from other fields when the element is read
    Session,    // state of the running program, never stored
};

// Which copies take a field. The deep copy of a template takes Edited and Stored, of a product
// risk or problem also InitialRatings; the item editors' copy of a template takes Edited and
// PreviousRatings, of a product risk or problem Edited and InitialRatings. A question's or an
// action's deep copy takes Edited and Stored, the editors' copy of an action Edited only.
enum ItemFieldCopy : uint8_t {
    kCopyNone = 0,
    kCopyEdited = 1,          // every copy
    kCopyStored = 2,          // the deep copy only: the item number, the marking, the tail
    kCopyInitialRatings = 4,  // product risks and problems
    kCopyPreviousRatings = 8, // the editors' copy of a template
};
inline constexpr uint8_t kDeepCopyTemplate = kCopyEdited | kCopyStored;
inline constexpr uint8_t kDeepCopyRisk = kCopyEdited | kCopyStored | kCopyInitialRatings;
inline constexpr uint8_t kEditorCopyTemplate = kCopyEdited | kCopyPreviousRatings;
inline constexpr uint8_t kEditorCopyRisk = kCopyEdited | kCopyInitialRatings;

// The record of the element file a field is stored in.
enum class ItemFieldStore : uint8_t {
    None,   // not stored (working state, or recomputed)
    Header, // the record's header in the group (name, identity and the links)
    Data,   // the record's data record
};

// The kinds of record a shared field belongs to in the XML file, the comparison and the merge.
// For the fields of action items, Templates stands for the actions of questions.
enum ItemFieldKinds : uint8_t {
    kOfTemplates = 1,
    kOfRisks = 2, // product risks and problems
    kOfAll = kOfTemplates | kOfRisks,
};

using UdvCodes = std::array<int32_t, kUserVarDefCount>;

// Where a field lives in its record.
using ItemFieldRef = std::variant<TText*, char*, uint8_t*, uint16_t*, int16_t*, int32_t*, uint32_t*,
                                  float*, UdvCodes*, THistory*, RecordBytes*>;

template <class Record> struct ItemField {
    std::string_view name;
    ItemFieldRef (*at)(Record& record) = nullptr;
    ItemFieldType type = ItemFieldType::Number;
    uint8_t copies = kCopyEdited;
    ItemFieldStore store = ItemFieldStore::Data;
    // The change-log code; for the fields templates, product risks and problems share, the
    // template's, with the product risk's in `riskCode`. Empty when the change log does not
    // know the field.
    std::string_view code = {};
    std::string_view riskCode = {};
    // The XML element the field is exported as; empty when the XML file does not carry it.
    std::string_view xml = {};
    // The kinds of record that export the field to XML and, among the fields of action items,
    // that compare and merge it.
    uint8_t kinds = kOfAll;
    // The field's place in its record's change-log comparison and in its record's merge: the
    // fields are walked in rising order, and 0 leaves the field out. The comparison takes a
    // field only under a code whose descriptor (sync/FieldTable.h) has a log letter, the merge
    // only under one with a merge letter. Templates take `compareAt`, product risks and
    // problems `riskCompareAt` where it is not 0.
    uint8_t compareAt = 0;
    uint8_t riskCompareAt = 0;
    uint8_t mergeAt = 0;
    // The field's place among the XML elements of its record, in rising order; 0 when the
    // record's XML text does not walk it. Product risks and problems take `riskXmlAt` where it
    // is not 0.
    uint8_t xmlAt = 0;
    uint8_t riskXmlAt = 0;

    ItemFieldRef of(Record& record) const { return at(record); }
    // Read-only access goes through the same accessor.
    ItemFieldRef of(const Record& record) const { return at(const_cast<Record&>(record)); }
    std::string_view codeFor(bool risk) const {
        return risk && !riskCode.empty() ? riskCode : code;
    }
    uint8_t xmlAtFor(bool risk) const { return risk && riskXmlAt != 0 ? riskXmlAt : xmlAt; }
    uint8_t compareAtFor(bool risk) const {
        return risk && riskCompareAt != 0 ? riskCompareAt : compareAt;
    }
};

// The fields templates, product risks and problems share (TItem), each kind's own, and those
// of questions and action items.
std::span<const ItemField<TItem>> sharedItemFields();
std::span<const ItemField<TTemplate>> templateFields();
std::span<const ItemField<TProdRisk>> prodRiskFields();
std::span<const ItemField<TQuestion>> questionFields();
std::span<const ItemField<TActionItem>> actionFields();

// The value of one field copied into another of the same field; equal values.
void copyItemFieldValue(const ItemFieldRef& from, const ItemFieldRef& to);
bool sameItemFieldValue(const ItemFieldRef& a, const ItemFieldRef& b);

// Copies the fields of `fields` whose copies meet `copies` from `source` into `dest`.
template <class Record>
void copyItemFields(std::span<const ItemField<Record>> fields, const Record& source, Record& dest,
                    uint8_t copies) {
    for (const ItemField<Record>& field : fields)
        if (field.copies & copies) copyItemFieldValue(field.of(source), field.of(dest));
}

} // namespace korva
