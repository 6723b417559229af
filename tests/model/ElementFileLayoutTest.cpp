// The element file's layout pinned field by field: a small file put together by hand from
// tables of each record kind's fields (name, stored bytes), in file order, with one record of
// every kind. Reading it gives each field's value to the element, and writing the element gives
// back exactly those bytes; a failure names the record and the field.
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace korva;

namespace {

// A field's bytes as stored and its value as text, as the element shows it after reading.
struct Stored {
    // Filled by the helpers below so that one literal gives both the file's bytes and the text the
    // reader must return. `bytes` goes into the image, and `value` is what the first test
    // compares.
    std::string bytes;
    std::string value;
};

// Widens to 64 bits first, so an unsigned 32-bit id keeps its value and a byte prints as a number
// instead of a character. A stored -1 comes out as "-1".
std::string Num(int64_t v) {
    return std::to_string(v);
}
// Seventeen significant digits tell any two different doubles apart, so comparing the texts is as
// strict as comparing the numbers. A float widens to double exactly, so 0.25f gives "0.25" on both
// sides.
std::string Real(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
// Builds little-endian bytes by shifting, so the result doesn't depend on the byte order of the
// machine that runs the test. The width comes from the argument's type: a caller must pass exactly
// the type the file stores, because a plain int literal would give four bytes.
template <class T> std::string le(T v) {
    std::string out;
    // The lowest byte goes first. For the uint16_t 0x1234, i = 0 appends 34 and i = 1 shifts by 8
    // and appends 12, giving 34 12.
    for (size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
    return out;
}
Stored U8(uint8_t v) {
    return {le(v), Num(v)};
}
// The value is the character itself, not its code, so a field built with Ch needs a reader that
// returns a one-character string. U8 would expect the decimal number instead.
Stored Ch(char c) {
    return {std::string(1, c), std::string(1, c)};
}
Stored U16(uint16_t v) {
    return {le(v), Num(v)};
}
// The cast keeps the two-byte width and the bit pattern: -1 is stored as FF FF, while the value
// text stays "-1". A reader that took the field as unsigned would show "65535" and fail.
Stored I16(int16_t v) {
    return {le(static_cast<uint16_t>(v)), Num(v)};
}
Stored I32(int32_t v) {
    return {le(static_cast<uint32_t>(v)), Num(v)};
}
Stored U32(uint32_t v) {
    return {le(v), Num(v)};
}
Stored F32(float v) {
    return {le(std::bit_cast<uint32_t>(v)), Real(v)};
}
Stored F64(double v) {
    return {le(std::bit_cast<uint64_t>(v)), Real(v)};
}
// A counted text: an int32 byte count and the bytes.
Stored Str(const std::string& text) {
    // Str("Adm") gives 03 00 00 00 and then the three characters, seven bytes in all. An empty
    // text still takes the four bytes of its count, so it can't be left out of a record.
    return {le(static_cast<uint32_t>(text.size())) + text, text};
}
// A short string of the header: a length byte and the characters, zero-padded to `width`.
Stored Short(const std::string& text, size_t width) {
    // `width` includes the length byte, so the text may have at most width - 1 characters.
    // Short("KORVA 4", 31) is the byte 07, seven characters and 23 zeros.
    std::string bytes(1, static_cast<char>(text.size()));
    bytes += text;
    // Brings the field to its fixed size whatever the text's length. A text that is too long would
    // be cut here while the length byte still held the full count, so keep texts within the width.
    bytes.resize(width, '\0');
    return {bytes, text};
}
// Bytes as they stand (a record's tail, reserved zeros).
Stored Raw(const std::string& bytes) {
    // Adds no count, so the reader must know the length from elsewhere: a tail takes what is left
    // of its counted record, and reserved bytes have a fixed size. For a field without a reader
    // the value part isn't compared.
    return {bytes, bytes};
}

std::string Text(const TText& text) {
    return std::string(text);
}
// Copies a byte container into a string so that it can be compared with the value from Raw. An
// empty container gives an empty string, which shows up as a mismatch wherever a tail byte was
// stored.
template <class Bytes> std::string Block(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

using Read = std::function<std::string(const TElement&)>;

// One row of a record's table. Both tests walk the same rows: the first calls `read` and compares
// with `stored.value`, the second uses `stored.bytes` alone. The position in the vector is the
// position in the file.
struct Field {
    std::string name;
    Stored stored;
    Read read; // the element's value of the field after reading; none for reserved bytes
};

// A record is written as its fields back to back, with nothing between them. The name is used only
// in failure messages, so it can be changed freely.
struct Record {
    std::string name;
    // The length doesn't include its own four bytes. It is worked out from `fields` when the image
    // is built, so adding or removing a field needs no change to a number here.
    bool counted; // starts with an int32 length of the fields after it
    std::vector<Field> fields;
};

// The objects get different ids, so an id stored in the wrong record shows up as a mismatch. An id
// also used as a reference, such as kPerson in the `initialize`, `approve` and `perform` fields,
// must be that of a record in the file.
constexpr uint32_t kPerson = 0x40001;
constexpr uint32_t kMilestoneId = 0x40002;
constexpr uint32_t kCategory = 0x40003;
constexpr uint32_t kRiskCategory = 0x40004;
constexpr uint32_t kTemplate = 0x40005;
constexpr uint32_t kQuestionId = 0x40006;
constexpr uint32_t kRisk = 0x40007;
constexpr uint32_t kQuestionAction = 0x40008;
constexpr uint32_t kRiskAction = 0x40009;
constexpr uint32_t kProblemCategory = 0x4000A;
constexpr uint32_t kProblem = 0x4000B;
// The highest id of the set, which the header stores as lastObjectId. If an object with a higher
// id is added, that header field should take the new id.
constexpr uint32_t kProblemAction = 0x4000C;

// The accessors from here to Cat dereference without checking, so they may be called only on an
// element whose read succeeded. The first test makes sure of that by asserting the read's result
// before it calls any reader.
const TTemplate& Templ(const TElement& e) {
    return *asTemplate(e.riskTypes[0].items.Get(0));
}
const TQuestion& Quest(const TElement& e) {
    return *e.riskTypes[0].questions[0];
}
// The product risk (group 1) or the problem (group 2).
const TProdRisk& RiskOf(const TElement& e, int32_t g) {
    return *asProdRisk(e.riskTypes[static_cast<size_t>(g)].items.Get(0));
}
const TCategory& Cat(const TElement& e, int32_t g) {
    return *e.riskTypes[static_cast<size_t>(g)].categories[0];
}

// The item data record's fields up to the history (templates, product risks and problems share
// the record); `item` reads the record's item from the element.
std::vector<Field> itemFieldsBeforeHistory(const std::function<const TItem&(const TElement&)>& item,
                                           char level) {
    // Each lambda copies the `item` function, so the fields stay usable after this call returns.
    // `item` must return a reference into the element; returning an item by value would leave the
    // readers with a dangling reference. The fields take 24 bytes: 4 + 1 + 2 + 2, four impact
    // bytes, three affects bytes, and 4 + 4. The four impacts have different values, so swapping
    // two of them is noticed.
    return {
        {"weight", I32(50), [item](const TElement& e) { return Num(item(e).weight); }},
        {"level", Ch(level), [item](const TElement& e) { return std::string(1, item(e).level); }},
        {"udf", U16(3), [item](const TElement& e) { return Num(item(e).udf); }},
        {"probability", I16(4), [item](const TElement& e) { return Num(item(e).probability); }},
        {"perfImpact", U8(2), [item](const TElement& e) { return Num(item(e).perfImpact); }},
        {"safeImpact", U8(3), [item](const TElement& e) { return Num(item(e).safeImpact); }},
        {"costImpact", U8(4), [item](const TElement& e) { return Num(item(e).costImpact); }},
        {"schdImpact", U8(5), [item](const TElement& e) { return Num(item(e).schdImpact); }},
        {"affectsCost", U8(1), [item](const TElement& e) { return Num(item(e).affectsCost); }},
        {"affectsSchd", U8(0), [item](const TElement& e) { return Num(item(e).affectsSchd); }},
        {"affectsPerf", U8(1), [item](const TElement& e) { return Num(item(e).affectsPerf); }},
        {"lastUpdate", I32(2458864), [item](const TElement& e) { return Num(item(e).lastUpdate); }},
        {"updateSpare", I32(7), [item](const TElement& e) { return Num(item(e).updateSpare); }},
    };
}

// The history count and entries: three words per entry for templates, two for the others.
std::vector<Field> historyFields(const std::function<const THistory&(const TElement&)>& history,
                                 bool threeWords) {
    // One entry follows the count, so the count must stay 1 unless more entry fields are added.
    // The readers use at(0), which throws on an empty list instead of reading past it. The date is
    // stored as 34 12, two different bytes, so a wrong byte order can't go unnoticed.
    std::vector<Field> fields = {
        {"history count", I16(1), [history](const TElement& e) { return Num(history(e).count); }},
        {"history date", U16(0x1234),
         [history](const TElement& e) { return Num(history(e).entries.at(0).date); }},
        {"history state", U16(10),
         [history](const TElement& e) { return Num(history(e).entries.at(0).state); }},
    };
    // The template and question records pass true and take 2 + 3 * 2 = 8 bytes for the history;
    // the product risk and the problem pass false and take 6. With the wrong choice, every later
    // field of the record would move by two bytes.
    if (threeWords) {
        fields.push_back({"history value", U16(20), [history](const TElement& e) {
                              return Num(history(e).entries.at(0).value);
                          }});
    }
    return fields;
}

// The item data record's fields from the persons to the end-activity milestone.
std::vector<Field> itemPersonsAndDates(const std::function<const TItem&(const TElement&)>& item) {
    // The persons are held by object id, and the ids alternate between kPerson and 0, so a shift
    // by one person gives a wrong value in each of the four fields. The begin and end groups have
    // the same shape (date, fraction, milestone byte) but different values, so exchanging them is
    // noticed as well.
    return {
        {"initialize", U32(kPerson), [item](const TElement& e) { return Num(item(e).initialize); }},
        {"monitor", U32(0), [item](const TElement& e) { return Num(item(e).monitor); }},
        {"approve", U32(kPerson), [item](const TElement& e) { return Num(item(e).approve); }},
        {"perform", U32(0), [item](const TElement& e) { return Num(item(e).perform); }},
        {"startDate", I32(2458881), [item](const TElement& e) { return Num(item(e).startDate); }},
        {"begActivityDate", I32(2458910),
         [item](const TElement& e) { return Num(item(e).begActivityDate); }},
        {"beginActivityPct", F32(0.5f),
         [item](const TElement& e) { return Real(item(e).beginActivityPct); }},
        {"beginActivityMS", U8(1),
         [item](const TElement& e) { return Num(item(e).beginActivityMS); }},
        {"endActivityDate", I32(2459002),
         [item](const TElement& e) { return Num(item(e).endActivityDate); }},
        {"endActivityPct", F32(0.25f),
         [item](const TElement& e) { return Real(item(e).endActivityPct); }},
        {"endActivityMS", U8(2), [item](const TElement& e) { return Num(item(e).endActivityMS); }},
    };
}

// The item data record's fields after the notes (and reference files).
std::vector<Field> itemFieldsAfterNotes(const std::function<const TItem&(const TElement&)>& item,
                                        const std::string& tail) {
    // The old impacts 1 to 4 differ from the orig impacts 2 to 5 field by field, so the two sets
    // can't be taken for each other. The orig values repeat those of itemFieldsBeforeHistory and
    // must be changed together with them.
    std::vector<Field> fields = {
        {"oldPerfImpact", U8(1), [item](const TElement& e) { return Num(item(e).oldPerfImpact); }},
        {"oldSafeImpact", U8(2), [item](const TElement& e) { return Num(item(e).oldSafeImpact); }},
        {"oldCostImpact", U8(3), [item](const TElement& e) { return Num(item(e).oldCostImpact); }},
        {"oldSchdImpact", U8(4), [item](const TElement& e) { return Num(item(e).oldSchdImpact); }},
        {"admin text", Str("Adm"), [item](const TElement& e) { return Text(item(e).admin.text); }},
        // Without a completed action the ratings before the actions are the current ones.
        {"origProbability", I16(4),
         [item](const TElement& e) { return Num(item(e).origProbability); }},
        {"origPerfImpact", U8(2),
         [item](const TElement& e) { return Num(item(e).origPerfImpact); }},
        {"origSafeImpact", U8(3),
         [item](const TElement& e) { return Num(item(e).origSafeImpact); }},
        {"origCostImpact", U8(4),
         [item](const TElement& e) { return Num(item(e).origCostImpact); }},
        {"origSchdImpact", U8(5),
         [item](const TElement& e) { return Num(item(e).origSchdImpact); }},
    };
    // Eight words that differ only in the byte stored first: entry 0 is 41 41 41 41, entry 1 is 42
    // 41 41 41, and so on. An entry read from its neighbour's place is therefore off by a visible
    // amount. `i` is captured by value because the lambda runs long after the loop.
    for (int32_t i = 0; i < 8; ++i) {
        fields.push_back({"udv " + Num(i), I32(0x41414141 + i), [item, i](const TElement& e) {
                              return Num(item(e).udv[static_cast<size_t>(i)]);
                          }});
    }
    fields.push_back(
        {"riskidnum", I32(1), [item](const TElement& e) { return Num(item(e).riskidnum); }});
    // The same code as definitionCodes 0 in the classification record near the end of the file.
    fields.push_back({"classified", I32(0x20202055),
                      [item](const TElement& e) { return Num(item(e).classified); }});
    // The tail must stay the last field: it is what remains of the record's counted length after
    // the known fields. Templates pass "t" and risks pass "r", so the two kinds of record can be
    // told apart in a failure.
    fields.push_back(
        {"tail", Raw(tail), [item](const TElement& e) { return Block(item(e).bytes); }});
    return fields;
}

Record actionRecord(const std::string& name,
                    const std::function<const TActionItem&(const TElement&)>& action, uint32_t id) {
    // The question's action, the product risk's and the problem's share this layout and these
    // values; only the name, the accessor and the id differ. `completed` is 0, which the item
    // records rely on when they store the current ratings as the orig ones.
    return {
        name,
        true,
        {
            {"text", Str("Do it"), [action](const TElement& e) { return Text(action(e).text); }},
            {"dueDate", I32(2459093),
             [action](const TElement& e) { return Num(action(e).dueDate); }},
            {"completed", I32(0), [action](const TElement& e) { return Num(action(e).completed); }},
            {"beginDate", I32(2459000),
             [action](const TElement& e) { return Num(action(e).beginDate); }},
            {"started", I32(0), [action](const TElement& e) { return Num(action(e).started); }},
            {"actionSpare", I16(6),
             [action](const TElement& e) { return Num(action(e).actionSpare); }},
            {"probability", I16(2),
             [action](const TElement& e) { return Num(action(e).probability); }},
            {"perfImpact", U8(1),
             [action](const TElement& e) { return Num(action(e).perfImpact); }},
            {"safeImpact", U8(2),
             [action](const TElement& e) { return Num(action(e).safeImpact); }},
            {"costImpact", U8(3),
             [action](const TElement& e) { return Num(action(e).costImpact); }},
            {"schdImpact", U8(4),
             [action](const TElement& e) { return Num(action(e).schdImpact); }},
            {"objectId", U32(id), [action](const TElement& e) { return Num(action(e).objectId); }},
            {"description", Str("Details"),
             [action](const TElement& e) { return Text(action(e).description); }},
            {"tail", Raw("a"), [action](const TElement& e) { return Block(action(e).bytes); }},
        }};
}

// The counts must agree with the header records that follow in the file, because those records
// have no length of their own to find the next one by. `categories` is stored twice, as
// categoryCount and as levelDepth, which fits a group with a single category.
Record groupHeader(int32_t g, int32_t weight, uint16_t categories, uint16_t items,
                   int32_t questions) {
    // The explicit return type matters: without it the lambda would return a copy of the whole
    // group. `g` is captured by value, so the accessor outlives this call.
    const auto group = [g](const TElement& e) -> const TRiskType& {
        return e.riskTypes[static_cast<size_t>(g)];
    };
    return {
        "group header " + Num(g),
        false,
        {
            {"weight", I32(weight), [group](const TElement& e) { return Num(group(e).weight); }},
            {"categoryCount", U16(categories),
             [group](const TElement& e) { return Num(group(e).categoryCount); }},
            {"levelDepth", U16(categories),
             [group](const TElement& e) { return Num(group(e).levelDepth); }},
            {"itemCount", U16(items),
             [group](const TElement& e) { return Num(group(e).itemCount); }},
            {"questionCount", I32(questions),
             [group](const TElement& e) { return Num(group(e).questionCount); }},
        }};
}

// Describes a category that stands alone: no children, and -1 (FF FF) for parent, previous and
// next. firstItem is 1, although the readers fetch the group's only item with index 0. The name
// and id come from the caller and differ from group to group.
Record categoryHeader(int32_t g, const std::string& name, uint32_t id) {
    const auto category = [g](const TElement& e) -> const TCategory& { return Cat(e, g); };
    return {
        "category header " + Num(g),
        false,
        {
            {"name", Str(name), [category](const TElement& e) { return Text(category(e).name); }},
            {"weight", U16(20), [category](const TElement& e) { return Num(category(e).weight); }},
            {"childCount", U16(0),
             [category](const TElement& e) { return Num(category(e).childCount); }},
            {"parentIndex", I16(-1),
             [category](const TElement& e) { return Num(category(e).parentIndex); }},
            {"prevIndex", I16(-1),
             [category](const TElement& e) { return Num(category(e).prevIndex); }},
            {"nextIndex", I16(-1),
             [category](const TElement& e) { return Num(category(e).nextIndex); }},
            {"depth", I16(0), [category](const TElement& e) { return Num(category(e).depth); }},
            {"itemCount", U16(1),
             [category](const TElement& e) { return Num(category(e).itemCount); }},
            {"firstItem", U16(1),
             [category](const TElement& e) { return Num(category(e).firstItem); }},
            {"objectId", U32(id),
             [category](const TElement& e) { return Num(category(e).objectId); }},
        }};
}

// The data half of a group, written after the headers of all the groups. Unlike the header it is
// counted, so it can end in a tail.
Record groupData(int32_t g, int32_t counter) {
    const auto group = [g](const TElement& e) -> const TRiskType& {
        return e.riskTypes[static_cast<size_t>(g)];
    };
    Record record{
        "group data " + Num(g),
        true,
        {
            {"reservedInt", I32(3),
             [group](const TElement& e) { return Num(group(e).reservedInt); }},
            {"expanded", U8(1), [group](const TElement& e) { return Num(group(e).expanded); }},
        }};
    // Stores 40 to 44 here and 20 to 24 in the next loop. The ten words differ from each other, so
    // neither a slip within one array nor an exchange of the two can pass.
    for (size_t i = 0; i < 5; ++i) {
        record.fields.push_back(
            {"maxLvlMed " + Num(static_cast<int64_t>(i)), I16(static_cast<int16_t>(40 + i)),
             [group, i](const TElement& e) { return Num(group(e).maxLvlMed[i]); }});
    }
    for (size_t i = 0; i < 5; ++i) {
        record.fields.push_back(
            {"maxLvlLow " + Num(static_cast<int64_t>(i)), I16(static_cast<int16_t>(20 + i)),
             [group, i](const TElement& e) { return Num(group(e).maxLvlLow[i]); }});
    }
    record.fields.push_back({"itemNumberCounter", I32(counter), [group](const TElement& e) {
                                 return Num(group(e).itemNumberCounter);
                             }});
    // Appended after both loops, since the tail has to be the record's last field. The length then
    // comes to 4 + 1 + 10 + 10 + 4 + 1 = 30.
    record.fields.push_back(
        {"tail", Raw("g"), [group](const TElement& e) { return Block(group(e).bytes); }});
    return record;
}

// The shortest counted record of the file: its length is 2, so it is stored as 02 00 00 00, then
// 01 and the tail's single byte.
Record categoryData(int32_t g) {
    const auto category = [g](const TElement& e) -> const TCategory& { return Cat(e, g); };
    return {
        "category data " + Num(g),
        true,
        {
            {"expanded", U8(1),
             [category](const TElement& e) { return Num(category(e).expanded); }},
            {"tail", Raw("c"), [category](const TElement& e) { return Block(category(e).bytes); }},
        }};
}

// `g` must be 1 or 2. Any value other than 1 takes the problem's texts and id, while the readers
// would still look into group `g`.
Record riskHeader(int32_t g) {
    const auto risk = [g](const TElement& e) -> const TProdRisk& { return RiskOf(e, g); };
    return {
        g == 1 ? "product-risk header" : "problem header",
        false,
        {
            {"name", Str(g == 1 ? "Product risk" : "Problem"),
             [risk](const TElement& e) { return Text(risk(e).name); }},
            {"desc", Str("Description"), [risk](const TElement& e) { return Text(risk(e).desc); }},
            {"objectId", U32(g == 1 ? kRisk : kProblem),
             [risk](const TElement& e) { return Num(risk(e).objectId); }},
        }};
}

// The data record of the product risk or the problem, and its action.
std::vector<Record> riskData(int32_t g) {
    const std::string kind = g == 1 ? "product-risk" : "problem";
    // RiskOf returns the product risk type, and the declared return type turns it into a reference
    // to its TItem part. That lets the shared item helpers serve risks as well as templates.
    const auto item = [g](const TElement& e) -> const TItem& { return RiskOf(e, g); };
    Record data{kind + " data", true, itemFieldsBeforeHistory(item, 'M')};
    // The loop goes over a temporary vector, which lives until the loop ends, and each field is
    // copied into the record. The order of these appends is the order of the bytes in the file.
    for (Field& f : historyFields(
             [g](const TElement& e) -> const THistory& { return RiskOf(e, g).history; }, false))
        data.fields.push_back(f);
    for (Field& f : itemPersonsAndDates(item)) data.fields.push_back(f);
    // Stands between the dates and the notes, and only in risk and problem records; the template
    // record has no such field. The count must match the single action record returned after the
    // data.
    data.fields.push_back({"action count", U16(1),
                           [g](const TElement& e) { return Num(RiskOf(e, g).actions.count); }});
    // Holds `kind`, so the product risk's notes differ from the problem's and reading one group's
    // record into the other is noticed. The reference files after it are stored for risks and
    // problems but not for templates.
    data.fields.push_back({"notes", Str(kind + " notes"),
                           [g](const TElement& e) { return Text(RiskOf(e, g).notes); }});
    data.fields.push_back({"refFiles", Str("plan.doc"),
                           [g](const TElement& e) { return Text(RiskOf(e, g).refFiles); }});
    for (Field& f : itemFieldsAfterNotes(item, "r")) data.fields.push_back(f);
    // The action comes directly after the item it belongs to, so the caller can append both in the
    // order returned.
    return {data, actionRecord(
                      kind + " action",
                      [g](const TElement& e) -> const TActionItem& {
                          return *RiskOf(e, g).actions.items[0];
                      },
                      g == 1 ? kRiskAction : kProblemAction)};
}

// The file: one record of each kind, in file order.
std::vector<Record> layoutRecords() {
    // Object headers for all three groups come first, then the person, then the data records group
    // by group. The counts in the headers, the ids and the order of the records depend on each
    // other, so a new record usually means changing a count as well.
    std::vector<Record> file;
    // headerLength is the size of this whole record: 31 + 1 + 1 + 13 + 65 = 111, six 4-byte fields
    // make 135, the flags 137, four more 4-byte fields 153, and the 64 reserved bytes 217. A
    // change to any width here changes that number. personnelCount and milestoneCount must match
    // the one person and one milestone record below. The flags reader sets the server information
    // bit itself, so only the write test checks that bit.
    file.push_back(
        {"header",
         false,
         {
             {"programID", Short("KORVA 4", 31), [](const TElement& e) { return e.programID; }},
             {"versionID", U8(13), [](const TElement& e) { return Num(e.versionID); }},
             {"fileType", U8(2), [](const TElement& e) { return Num(e.fileType); }},
             {"demo", Short("", 13), [](const TElement& e) { return e.demo; }},
             {"name", Short("Pinned", 65), [](const TElement& e) { return e.name; }},
             {"UpdateCounter", I32(5), [](const TElement& e) { return Num(e.UpdateCounter); }},
             {"baselineCount", I32(2), [](const TElement& e) { return Num(e.baselineCount); }},
             {"sourceId", I32(4), [](const TElement& e) { return Num(e.sourceId); }},
             {"personnelCount", I32(1), [](const TElement& e) { return Num(e.personnelCount); }},
             {"milestoneCount", I32(1), [](const TElement& e) { return Num(e.milestoneCount); }},
             {"fileKey", U32(0), [](const TElement& e) { return Num(e.fileKey); }},
             // Classified, with a server information record (the element keeps the first).
             {"flags", U16(kElementFlagClassified | kElementFlagServerInfo),
              [](const TElement& e) { return Num(e.flags | kElementFlagServerInfo); }},
             {"reservedHeader", I32(6), [](const TElement& e) { return Num(e.reservedHeader); }},
             {"lastServerTx", I32(9), [](const TElement& e) { return Num(e.lastServerTx); }},
             {"lastObjectId", U32(kProblemAction),
              [](const TElement& e) { return Num(e.lastObjectId); }},
             {"headerLength", I32(217), [](const TElement& e) { return Num(e.headerLength); }},
             {"reserved", Raw(std::string(64, '\0')), nullptr},
         }});
    // Dereferences the element's server information, which is there because the header's flags
    // announce the record. Without that flag the record below would have to go too.
    const auto server = [](const TElement& e) -> const TSvrInfo& { return *e.svrInfo; };
    file.push_back(
        {"server information",
         true,
         {
             {"serverType", Ch('F'),
              [server](const TElement& e) { return std::string(1, server(e).serverType); }},
             {"svrConnection", Str("host:7070"),
              [server](const TElement& e) { return server(e).svrConnection; }},
             {"svrNumber", I32(3),
              [server](const TElement& e) { return Num(server(e).svrNumber); }},
             {"svrFlag1", U8(1), [server](const TElement& e) { return Num(server(e).svrFlag1); }},
             {"svrFlag2", U8(2), [server](const TElement& e) { return Num(server(e).svrFlag2); }},
             {"serverUser", Str("user"),
              [server](const TElement& e) { return server(e).serverUser; }},
             {"svrText1", Str("one"), [server](const TElement& e) { return server(e).svrText1; }},
             {"svrText2", Str("two"), [server](const TElement& e) { return server(e).svrText2; }},
             {"serverFileName", Str("plan.k4c"),
              [server](const TElement& e) { return server(e).serverFileName; }},
             {"svrText3", Str("three"), [server](const TElement& e) { return server(e).svrText3; }},
             {"kept 1", I32(21),
              [server](const TElement& e) { return Num(server(e).svrSpare[0]); }},
             {"kept 2", I32(22),
              [server](const TElement& e) { return Num(server(e).svrSpare[1]); }},
             {"tail", Raw("s"), [server](const TElement& e) { return Block(server(e).bytes); }},
         }});
    // Kept in a variable because the selection fields are added in a loop. pendingCount is 1 for
    // the one transaction record that follows. lastServerTx is read from the same member as the
    // header's field of that name, so both must store the same number, here 9.
    Record properties{
        "properties",
        true,
        {
            {"notes", Str("Element notes"), [](const TElement& e) { return e.notes; }},
            {"securityKey", Str(""), [](const TElement& e) { return e.securityKey; }},
            {"expanded", U8(1), [](const TElement& e) { return Num(e.expanded); }},
            {"udfNames", Str("A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n"),
             [](const TElement& e) { return e.udfNames; }},
            {"udfActive", U8(0xFC), [](const TElement& e) { return Num(e.udfActive); }},
            {"pendingCount", I32(1), [](const TElement& e) { return Num(e.pendingCount); }},
            {"serverFileId", I32(11), [](const TElement& e) { return Num(e.serverFileId); }},
            {"lastServerTx", I32(9), [](const TElement& e) { return Num(e.lastServerTx); }},
            {"serverValue", I32(12), [](const TElement& e) { return Num(e.serverValue); }},
        }};
    // All eight slots are stored, used or not. Slot 0 takes 15 + 1 + 4 + 13 + 8 = 41 bytes with
    // its two options, and the others take 15 + 1 + 4 + 4 = 24 each, so the loop adds 41 + 7 * 24
    // = 209 bytes.
    for (size_t slot = 0; slot < 8; ++slot) {
        const std::string at = "userVarDefs " + Num(static_cast<int64_t>(slot)) + ".";
        const auto def = [slot](const TElement& e) -> const TUserVarDef& {
            return e.userVarDefs[slot];
        };
        // Only slot 0 has options. The empty slots make sure that a count of 0 is followed
        // directly by the next slot's name, with no codes between them.
        const bool options = slot == 0;
        properties.fields.push_back({at + "name",
                                     Str("Selection " + Num(static_cast<int64_t>(slot))),
                                     [def](const TElement& e) { return def(e).name; }});
        properties.fields.push_back({at + "active", U8(options ? 1 : 0),
                                     [def](const TElement& e) { return Num(def(e).active); }});
        properties.fields.push_back({at + "optionCount", I32(options ? 2 : 0),
                                     [def](const TElement& e) { return Num(def(e).optionCount); }});
        properties.fields.push_back({at + "optionTexts", Str(options ? "Red\r\nBlue" : ""),
                                     [def](const TElement& e) { return def(e).optionTexts; }});
        // The codes follow the texts, as many as optionCount says. For slots 1 to 7 `options` is
        // false, so the loop body doesn't run and no bytes are added, in step with their count of
        // 0.
        for (size_t k = 0; options && k < 2; ++k) {
            properties.fields.push_back(
                {at + "optionCodes " + Num(static_cast<int64_t>(k)),
                 I32(static_cast<int32_t>(0x52454430 + k)),
                 [def, k](const TElement& e) { return Num(def(e).optionCodes.at(k)); }});
        }
    }
    properties.fields.push_back(
        {"maxActionCount", I32(50), [](const TElement& e) { return Num(e.maxActionCount); }});
    properties.fields.push_back(
        {"tail", Raw("p"), [](const TElement& e) { return Block(e.propertyBytes); }});
    // Stores a copy, so every field has to be in `properties` before this line.
    file.push_back(properties);

    // Reads the only pending transaction. Each of its two values is stored as a type byte followed
    // by a counted text; the texts differ, so exchanging the old value and the new one is noticed.
    const auto tx = [](const TElement& e) -> const TTransaction& { return e.pending.at(0); };
    file.push_back(
        {"transaction",
         true,
         {
             {"sequence", U32(77), [tx](const TElement& e) { return Num(tx(e).sequence); }},
             {"command", Ch('C'),
              [tx](const TElement& e) { return std::string(1, tx(e).command); }},
             {"secondId", U32(100), [tx](const TElement& e) { return Num(tx(e).secondId); }},
             {"objectId", U32(kTemplate), [tx](const TElement& e) { return Num(tx(e).objectId); }},
             {"fieldCode", Str("TNAM"), [tx](const TElement& e) { return tx(e).fieldCode; }},
             {"timeStamp", F64(43500.25),
              [tx](const TElement& e) { return Real(tx(e).timeStamp); }},
             {"userName", Str("someone"), [tx](const TElement& e) { return tx(e).userName; }},
             {"previous value type", U8(13),
              [tx](const TElement& e) { return Num(tx(e).oldValue.valueType); }},
             {"oldValue", Str("Old name"),
              [tx](const TElement& e) { return tx(e).oldValue.AsText(); }},
             {"new value type", U8(13),
              [tx](const TElement& e) { return Num(tx(e).newValue.valueType); }},
             {"newValue", Str("New name"),
              [tx](const TElement& e) { return tx(e).newValue.AsText(); }},
         }});
    // at(0) throws if the milestone wasn't read, so the test fails there instead of reading
    // outside the list.
    const auto ms = [](const TElement& e) -> const TMilestone& { return e.milestones.at(0); };
    file.push_back(
        {"milestone",
         true,
         {
             {"name", Str("MS1"), [ms](const TElement& e) { return ms(e).name; }},
             {"caption", Str("Kick-off"), [ms](const TElement& e) { return ms(e).caption; }},
             {"text", Str("Start of work"), [ms](const TElement& e) { return ms(e).text; }},
             {"date", I32(2458850), [ms](const TElement& e) { return Num(ms(e).date); }},
             {"objectId", U32(kMilestoneId),
              [ms](const TElement& e) { return Num(ms(e).objectId); }},
             {"tail", Raw("m"), [ms](const TElement& e) { return Block(ms(e).bytes); }},
         }});

    // Weight 10, then one category, one item and one question: exactly the three header records
    // that follow. These headers have no length in front, so one wrong width would move everything
    // read after it.
    file.push_back(groupHeader(0, 10, 1, 1, 1));
    file.push_back(categoryHeader(0, "Area", kCategory));
    // questionCount and firstQuestion tie the template to the question header that follows.
    // firstQuestion is 1, while the readers reach that question as questions[0].
    file.push_back(
        {"template header",
         false,
         {
             {"name", Str("Template"), [](const TElement& e) { return Text(Templ(e).name); }},
             {"objectId", U32(kTemplate), [](const TElement& e) { return Num(Templ(e).objectId); }},
             {"questionCount", U16(1),
              [](const TElement& e) { return Num(Templ(e).questionCount); }},
             {"firstQuestion", I32(1),
              [](const TElement& e) { return Num(Templ(e).firstQuestion); }},
             {"tempInfo", Str("Info"), [](const TElement& e) { return Text(Templ(e).tempInfo); }},
         }});
    file.push_back({"question header",
                    false,
                    {
                        {"futureForm", Str("Will it work?"),
                         [](const TElement& e) { return Text(Quest(e).futureForm); }},
                        {"currentForm", Str("Does it work?"),
                         [](const TElement& e) { return Text(Quest(e).currentForm); }},
                        {"objectId", U32(kQuestionId),
                         [](const TElement& e) { return Num(Quest(e).objectId); }},
                    }});
    // Groups 1 and 2 store a question count of 0, so no question header comes after their item
    // headers. The weights 10, 5 and 2 differ, which shows a group read into another group's
    // place.
    file.push_back(groupHeader(1, 5, 1, 1, 0));
    file.push_back(categoryHeader(1, "Risks", kRiskCategory));
    file.push_back(riskHeader(1));
    file.push_back(groupHeader(2, 2, 1, 1, 0));
    file.push_back(categoryHeader(2, "Problems", kProblemCategory));
    file.push_back(riskHeader(2));

    // The person record comes after the group headers, although its count stands in the file
    // header. Its id, kPerson, is the one the items and the question refer to.
    const auto person = [](const TElement& e) -> const TPersonnel& { return *e.personnel[0]; };
    file.push_back(
        {"person",
         true,
         {
             {"name", Str("Pat"), [person](const TElement& e) { return Text(person(e).name); }},
             {"phone", Str("555"), [person](const TElement& e) { return Text(person(e).phone); }},
             {"fax", Str("556"), [person](const TElement& e) { return Text(person(e).fax); }},
             {"email", Str("pat@example.org"),
              [person](const TElement& e) { return Text(person(e).email); }},
             {"address1", Str("A1"),
              [person](const TElement& e) { return Text(person(e).address1); }},
             {"address2", Str("A2"),
              [person](const TElement& e) { return Text(person(e).address2); }},
             {"address3", Str("A3"),
              [person](const TElement& e) { return Text(person(e).address3); }},
             // Read and dropped: a file this program writes holds it empty.
             {"othere", Str(""), [person](const TElement& e) { return Text(person(e).othere); }},
             {"nameType", U8(1), [person](const TElement& e) { return Num(person(e).nameType); }},
             {"objectId", U32(kPerson),
              [person](const TElement& e) { return Num(person(e).objectId); }},
             {"notes", Str("Person notes"),
              [person](const TElement& e) { return Text(person(e).notes); }},
             {"userid", Str("pat1"),
              [person](const TElement& e) { return Text(person(e).userid); }},
             {"flags", U8(0x80), [person](const TElement& e) { return Num(person(e).flags); }},
             {"tail", Raw("u"), [person](const TElement& e) { return Block(person(e).bytes); }},
         }});

    // Group 0 data: the group, its category, the template, its question and the question's
    // action.
    file.push_back(groupData(0, 1));
    file.push_back(categoryData(0));
    const auto templ = [](const TElement& e) -> const TItem& { return Templ(e); };
    // Put together from the same parts as the risk records, with three differences: three-word
    // history entries, no action count and no reference files. The level 'H' differs from the 'M'
    // of the risks.
    Record templateData{"template data", true, itemFieldsBeforeHistory(templ, 'H')};
    for (Field& f :
         historyFields([](const TElement& e) -> const THistory& { return Templ(e).history; }, true))
        templateData.fields.push_back(f);
    for (Field& f : itemPersonsAndDates(templ)) templateData.fields.push_back(f);
    templateData.fields.push_back(
        {"notes", Str("Template notes"), [](const TElement& e) { return Text(Templ(e).notes); }});
    for (Field& f : itemFieldsAfterNotes(templ, "t")) templateData.fields.push_back(f);
    file.push_back(templateData);

    // "counted weight" and "maxWeight" are two places in the file but are both checked against the
    // element's maxWeight, so they must store the same value. Changing the answer or the weight
    // means changing `compliant` as well.
    Record questionData{
        "question data",
        true,
        {
            // Answered Yes: the score is the weight.
            {"compliant", I16(5), [](const TElement& e) { return Num(Quest(e).compliant); }},
            {"answer", U8(kAnswerYes), [](const TElement& e) { return Num(Quest(e).answer); }},
            {"counted weight", U16(5), [](const TElement& e) { return Num(Quest(e).maxWeight); }},
            {"reference", Str("Ref 1"), [](const TElement& e) { return Text(Quest(e).reference); }},
            {"refFile", Str("ref.pdf"), [](const TElement& e) { return Text(Quest(e).refFile); }},
            {"keywords", Str("key words"),
             [](const TElement& e) { return Text(Quest(e).keywords); }},
            {"maxWeight", U16(5), [](const TElement& e) { return Num(Quest(e).maxWeight); }},
            {"perform", U32(kPerson), [](const TElement& e) { return Num(Quest(e).perform); }},
            {"notes", Str("Question notes"),
             [](const TElement& e) { return Text(Quest(e).notes); }},
            {"lastUpdate", I32(2458864),
             [](const TElement& e) { return Num(Quest(e).lastUpdate); }},
            {"questionSpare", I32(9),
             [](const TElement& e) { return Num(Quest(e).questionSpare); }},
        }};
    for (Field& f :
         historyFields([](const TElement& e) -> const THistory& { return Quest(e).history; }, true))
        questionData.fields.push_back(f);
    // The fields after the history, in file order. The action count of 1 stands for the question
    // action record pushed right after this one.
    for (Field f : std::vector<Field>{
             {"action count", U16(1),
              [](const TElement& e) { return Num(Quest(e).actions.count); }},
             {"partial", U8(5), [](const TElement& e) { return Num(Quest(e).partial); }},
             {"admin text", Str("Q adm"),
              [](const TElement& e) { return Text(Quest(e).admin.text); }},
             {"flags", U16(2), [](const TElement& e) { return Num(Quest(e).flags); }},
             {"classified", I32(0x20202055),
              [](const TElement& e) { return Num(Quest(e).classified); }},
             {"tail", Raw("q"), [](const TElement& e) { return Block(Quest(e).bytes); }},
         })
        questionData.fields.push_back(f);
    file.push_back(questionData);
    // Must directly follow the question's data, like the actions of the product risk and the
    // problem after theirs. The accessor returns a reference to the question's first action.
    file.push_back(actionRecord(
        "question action",
        [](const TElement& e) -> const TActionItem& { return *Quest(e).actions.items[0]; },
        kQuestionAction));

    // Group 1 data: the group, its category, the product risk and its action.
    file.push_back(groupData(1, 1));
    file.push_back(categoryData(1));
    // Appends two records, the data and then its action.
    for (Record& record : riskData(1)) file.push_back(record);
    // Group 2 data: the same for the problem.
    file.push_back(groupData(2, 1));
    file.push_back(categoryData(2));
    for (Record& record : riskData(2)) file.push_back(record);

    const auto info = [](const TElement& e) -> const TSecClassInfo& { return e.secClassInfo; };
    // Two counts govern what follows them: sourceCount is 1 for one name and declassify pair, and
    // definitionCount is 2 for the two codes at the end. Adding a source or a definition means
    // raising its count too. This record has no tail field.
    file.push_back(
        {"classification",
         true,
         {
             {"classType", Ch('O'),
              [info](const TElement& e) { return std::string(1, info(e).classType); }},
             {"reasons", U8(0x40), [info](const TElement& e) { return Num(info(e).reasons); }},
             {"classifiedBy", Str("Officer"),
              [info](const TElement& e) { return info(e).classifiedBy; }},
             {"declassify", Str("Never"), [info](const TElement& e) { return info(e).declassify; }},
             {"sourceCount", U16(1),
              [info](const TElement& e) { return Num(info(e).sourceCount); }},
             {"source name", Str("Guide"),
              [info](const TElement& e) { return info(e).sources.at(0).name; }},
             {"source declassify", Str("2030"),
              [info](const TElement& e) { return info(e).sources.at(0).declassify; }},
             {"markerTexts", Str("(U)\r\n(S)"),
              [info](const TElement& e) { return info(e).markerTexts; }},
             {"definitionTexts", Str("UNCLASSIFIED\r\nSECRET"),
              [info](const TElement& e) { return info(e).definitionTexts; }},
             {"definitionCount", I32(2),
              [info](const TElement& e) { return Num(info(e).definitionCount); }},
             {"definitionCodes 0", I32(0x20202055),
              [info](const TElement& e) { return Num(info(e).definitionCodes.at(0)); }},
             {"definitionCodes 1", I32(0x20202053),
              [info](const TElement& e) { return Num(info(e).definitionCodes.at(1)); }},
         }});
    // Has no length and so must be the last record: the element keeps the bytes left after the
    // classification record.
    file.push_back({"trailing block", false, {{"bytes", Raw("END"), [](const TElement& e) {
                                                   return Block(e.trailingBytes);
                                               }}}});
    return file;
}

// The file's bytes: every record's fields in order, each counted record after its length.
std::string fileBytes(const std::vector<Record>& records) {
    std::string file;
    for (const Record& record : records) {
        // The fields are gathered first because their length has to be written in front of them.
        std::string fields;
        for (const Field& field : record.fields) fields += field.stored.bytes;
        // For an action record the fields come to 49 bytes, so 31 00 00 00 goes in front and the
        // record takes 53 bytes in the file.
        if (record.counted) file += le(static_cast<uint32_t>(fields.size()));
        file += fields;
    }
    return file;
}

// Makes the bytes readable in a failure message: the two bytes 0A FF become "0a ff".
std::string Hex(std::string_view bytes) {
    std::string out;
    // Room for two hex digits, the space and the terminating zero.
    char digits[4];
    for (const char c : bytes) {
        // Without the cast, a char above 7F could be negative and widen to ffffffxx, which
        // wouldn't fit the buffer.
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(c));
        out += digits;
    }
    // Drops the space after the last byte. Empty input gives "(none)", which in the write test
    // means the output ended before the field.
    return out.empty() ? "(none)" : out.substr(0, out.size() - 1);
}

class ElementFileLayout : public ::testing::Test {
protected:
    // Runs before each test and fixes the global date to 1 May 2024. Both settings are globals, so
    // they reach beyond this fixture while a test is running.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
    }
    void TearDown() override { gTestMode = false; }
};

} // namespace

// Reading the file gives every field its stored value.
TEST_F(ElementFileLayout, EachRecordsFieldsAreReadFromTheirPlaces) {
    const std::vector<Record> records = layoutRecords();
    TElement element;
    const TElementFileReport report = readElementImage(element, fileBytes(records));
    // Stops the test on a failed read, because the readers below dereference items, questions and
    // actions that may not exist then.
    ASSERT_EQ(report.result, 0) << report.error;
    for (const Record& record : records) {
        for (const Field& field : record.fields) {
            // An empty std::function counts as false, and calling one would throw. Only the
            // header's reserved zeros have no reader.
            if (!field.read) continue;
            // EXPECT lets the loop go on, so one run lists every field that differs.
            EXPECT_EQ(field.read(element), field.stored.value)
                << "read: " << record.name << " record, field " << field.name;
        }
    }
}

// Writing the element read from the file gives back its bytes, field by field.
TEST_F(ElementFileLayout, EachRecordsFieldsAreWrittenToTheirPlaces) {
    const std::vector<Record> records = layoutRecords();
    const std::string expected = fileBytes(records);
    TElement element;
    // The element comes from the same image the output is compared with, so a failure here means
    // the writer was not tested at all.
    ASSERT_EQ(readElementImage(element, expected).result, 0);
    std::string written;
    ASSERT_EQ(encodeElementFile(element, written).result, 0);
    // The offset in the expected image. It moves on by expected sizes, whatever the writer
    // produced.
    size_t at = 0;
    int mismatches = 0;
    for (const Record& record : records) {
        std::vector<Field> fields = record.fields;
        if (record.counted) {
            std::string length;
            for (const Field& field : record.fields) length += field.stored.bytes;
            // The length becomes a field of its own at the front of the copied list, so a wrong
            // length is reported as "len" and the offsets after it stay right. `length` holds the
            // record's bytes only so that they can be counted.
            fields.insert(fields.begin(),
                          {"len", Raw(le(static_cast<uint32_t>(length.size()))), nullptr});
        }
        for (const Field& field : fields) {
            const std::string& bytes = field.stored.bytes;
            // substr throws when the start lies beyond the end, so output that is too short gives
            // an empty view instead. A field cut off by the end gives a shorter view, which is
            // unequal as well.
            const std::string_view got = at < written.size()
                                             ? std::string_view(written).substr(at, bytes.size())
                                             : std::string_view();
            // The counter goes up only when the bytes differ, because && stops at the first false
            // part. One field of the wrong size moves all the bytes after it, so only the first
            // four mismatches are reported; the first is usually the one to look at.
            if (got != bytes && mismatches++ < 4) {
                ADD_FAILURE() << "written: " << record.name << " record, field " << field.name
                              << " at byte " << at << ": " << Hex(got) << " instead of "
                              << Hex(bytes);
            }
            at += bytes.size();
        }
    }
    // Catches extra bytes after the last expected field, which the loop doesn't look at.
    EXPECT_EQ(written.size(), expected.size());
}
