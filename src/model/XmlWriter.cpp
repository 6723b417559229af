/*
 * Builds the XML text of an element and writes it to a file, either silently with an error string
 * or with message boxes. The exporter class walks header, definitions, personnel, pending
 * transactions and then the three risk sections, appending everything to one string. Field lines
 * of items, questions and actions come from description tables, merged and sorted once per record
 * kind, while block tags and identities are written by hand. The text builders can also be called
 * singly, but they consult a shared current element for person names, classification and
 * user-defined selections, so it must be set before they are used.
 */
#include "model/XmlWriter.h"

#include "model/ItemCaptions.h"
#include "model/ItemFields.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "model/XmlFields.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <variant>
#include <vector>

namespace korva {

namespace {

// Not owned. While it is null, person lines come out empty and the marking code and user-defined
// selections are left out. An export leaves it pointing at the exported element, so that element
// must stay alive until the pointer is replaced or the builders are no longer used.
TElement* gXmlElement = nullptr;

// Two spaces per level. The test also keeps a negative depth from turning into a huge size_t.
void appendIndent(std::string& out, int32_t depth) {
    if (depth > 0) out.append(static_cast<size_t>(2 * depth), ' ');
}

// Trailing carriage returns, line feeds and spaces are cut before escaping, so they don't survive
// an export; trailing tabs do. Inside the text a carriage return stands for the whole line break
// and the line feed is dropped: "a\r\nb \r\n" becomes "a&#x0085;b", and a line feed on its own
// joins its neighbours.
void appendEscaped(std::string& out, std::string_view value) {
    size_t end = value.size();
    while (end > 0 && (value[end - 1] == '\r' || value[end - 1] == '\n' || value[end - 1] == ' '))
        --end;
    for (size_t i = 0; i < end; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and the test against 0x20 would drop them as control characters.
        const auto c = static_cast<unsigned char>(value[i]);
        if (const std::string_view entity = platform::markupEntity(value[i]); !entity.empty()) {
            out += entity;
            continue;
        }
        switch (c) {
        case '\r':
            out += "&#x0085;";
            break;
        case '\n':
        case 4:
            break;
        default:
            if (c < 0x20 && c != '\t') {
                // No XML document may hold the other control characters, not even as
                // references: they are left out so that every export is well-formed.
            } else if (c >= 0x80 && c <= 0x9F) {
                // No ISO-8859-1 character: the Windows-1252 character as a reference.
                out += "&#x";
                // For example 0x80, the euro sign in Windows-1252, goes out as a reference to
                // U+20AC. Bytes from 0xA0 up are the same in both encodings and are copied as they
                // are.
                platform::appendHex(out, static_cast<uint32_t>(platform::cp1252ToUnicode(c)), 4);
                out += ';';
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

void Line(std::string& out, int32_t depth, std::string_view name, std::string_view value) {
    appendXmlElementLine(out, depth, name, value);
}

// Numbers skip the escaping, since digits and a minus sign need none. The layout has to match
// appendXmlElementLine, which the text overload uses.
void Line(std::string& out, int32_t depth, std::string_view name, int64_t value) {
    appendIndent(out, depth);
    out += '<';
    out += name;
    out += '>';
    out += std::to_string(value);
    out += "</";
    out += name;
    out += ">\r\n";
}

// Unlike actionDateLine, this hands zero and negative dates to JulianToText as well, so what an
// unset date looks like is decided there.
void DateLine(std::string& out, int32_t depth, std::string_view name, int32_t date) {
    Line(out, depth, name, JulianToText(date));
}

// Action dates: an empty element for no date.
void actionDateLine(std::string& out, int32_t depth, std::string_view name, int32_t date) {
    Line(out, depth, name, date > 0 ? JulianToText(date) : std::string());
}

// Identity 0, or no current element, still gives the element, but empty, so the set of tags in a
// record does not depend on whether a person is assigned.
void personLine(std::string& out, int32_t depth, std::string_view name, uint32_t id) {
    Line(out, depth, name, gXmlElement && id != 0 ? PersonName(*gXmlElement, id) : std::string());
}

// Starts with a line break that sets the block off from what precedes it. Callers pass an indent
// below the depth of the lines inside, and closeBlock must get the same indent and tag to keep the
// document balanced.
void openBlock(std::string& out, int32_t indent, std::string_view tag) {
    out += "\r\n";
    appendIndent(out, indent);
    out += '<';
    out += tag;
    out += ">\r\n";
}

void closeBlock(std::string& out, int32_t indent, std::string_view tag) {
    appendIndent(out, indent);
    out += "</";
    out += tag;
    out += ">\r\n";
}

bool elementClassified() {
    return gXmlElement && (gXmlElement->flags & kElementFlagClassified) != 0;
}

// The XML fields of a record of kind Own: those it shares with the other items (when Own is an
// item) and its own, in the order of their places.
template <class Own> struct XmlField {
    // The field's place from xmlAtFor, used as the sort key. Place 0 means the field is not
    // written and does not get into the list.
    uint8_t at;
    // Exactly one of the two pointers is set, and the loops over the list rely on that to choose
    // the record type.
    const ItemField<TItem>* shared;
    const ItemField<Own>* own;
};

// Keeps the fields that have a place for this kind of record and whose kinds mask includes it. The
// result points into the tables behind the spans, so those must outlive it; the callers keep their
// lists in static variables.
template <class Own>
std::vector<XmlField<Own>> xmlFieldsOf(std::span<const ItemField<TItem>> shared,
                                       std::span<const ItemField<Own>> own, bool risk) {
    std::vector<XmlField<Own>> fields;
    const uint8_t kind = risk ? kOfRisks : kOfTemplates;
    for (const ItemField<TItem>& field : shared)
        if (field.xmlAtFor(risk) != 0 && (field.kinds & kind))
            fields.push_back({field.xmlAtFor(risk), &field, nullptr});
    for (const ItemField<Own>& field : own)
        if (field.xmlAtFor(risk) != 0 && (field.kinds & kind))
            fields.push_back({field.xmlAtFor(risk), nullptr, &field});
    // The stable sort makes the output repeatable when two fields have the same place: shared
    // fields come before own ones, and each table keeps its own order.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const XmlField<Own>& a, const XmlField<Own>& b) { return a.at < b.at; });
    return fields;
}

// One described field as its XML element, in the form its kind of value takes there. False
// for the kinds of value the record's writer gives a form of its own (the answer).
template <class Record>
bool describedLine(std::string& out, int32_t depth, const ItemField<Record>& field,
                   const Record& record, bool actionDates) {
    const std::string_view name = field.xml;
    // The variant must hold the pointer type that the field's type calls for. A table entry where
    // the two disagree makes std::get throw std::bad_variant_access.
    const ItemFieldRef ref = field.of(record);
    switch (field.type) {
    case ItemFieldType::Answer:
        return false;
    case ItemFieldType::Person:
        personLine(out, depth, name, *std::get<uint32_t*>(ref));
        return true;
    case ItemFieldType::Date:
        if (actionDates)
            actionDateLine(out, depth, name, *std::get<int32_t*>(ref));
        else
            DateLine(out, depth, name, *std::get<int32_t*>(ref));
        return true;
    case ItemFieldType::Percent:
        Line(out, depth, name, xmlFraction(*std::get<float*>(ref)));
        return true;
    case ItemFieldType::Code:
        // The marking goes out with classified elements only.
        if (elementClassified()) Line(out, depth, name, CodeToText(*std::get<int32_t*>(ref)));
        return true;
    case ItemFieldType::Codes: {
        // One element per active selection: udvA .. udvH.
        const UdvCodes& codes = *std::get<UdvCodes*>(ref);
        if (!gXmlElement) return true;
        // The letter follows the position, not the number of active selections: with the first and
        // third active, the suffixes are A and C. userVarDefs must have at least as many entries
        // as codes.
        for (size_t i = 0; i < codes.size(); ++i) {
            if (gXmlElement->userVarDefs[i].active)
                Line(out, depth, std::string(name) + static_cast<char>('A' + i),
                     CodeToText(codes[i]));
        }
        return true;
    }
    case ItemFieldType::History:
        Line(out, depth, name, xmlHistoryText(*std::get<THistory*>(ref)));
        return true;
    default:
        break;
    }
    // Handles the remaining types by what the pointer refers to: text is escaped, integers are
    // written in decimal. A value that is neither writes nothing, yet the function still returns
    // true, so a new value type needs a case of its own above.
    std::visit(
        [&](auto* value) {
            using V = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<V, TText>) {
                Line(out, depth, name, value->view());
            } else if constexpr (std::is_integral_v<V>) {
                // The user-defined flags as the letters of the flags set.
                if (field.type == ItemFieldType::Bits && name == "udf")
                    Line(out, depth, name, xmlLetterBits(static_cast<uint8_t>(*value), 8));
                else
                    Line(out, depth, name, static_cast<int64_t>(*value));
            }
        },
        ref);
    return true;
}

// The described fields of an item in their order.
template <class Own> void itemLines(std::string& out, int32_t depth, const Own& item) {
    // Built on first use, once for each item type, and kept for the life of the program; later
    // changes to the field tables would not show. Templates take the template places and
    // everything else the risk places.
    static const std::vector<XmlField<Own>> fields = [] {
        if constexpr (std::is_same_v<Own, TTemplate>)
            return xmlFieldsOf<Own>(sharedItemFields(), templateFields(), false);
        else
            return xmlFieldsOf<Own>(sharedItemFields(), prodRiskFields(), true);
    }();
    for (const XmlField<Own>& field : fields) {
        if (field.shared)
            describedLine<TItem>(out, depth, *field.shared, item, false);
        else
            describedLine<Own>(out, depth, *field.own, item, false);
    }
}

// An unknown letter gives an empty string, so the classType element is written empty rather than
// left out.
const char* classTypeName(char type) {
    switch (type) {
    case 'O':
        return "Original";
    case 'D':
        return "Derived";
    case 'M':
        return "Multiple Sources";
    default:
        return "";
    }
}

// Writes the document; every step appends to `out`.
class XmlExporter {
public:
    XmlExporter(TElement& element, std::string& out, const XmlProgress& progress)
        : e_(element), out_(out), progress_(progress) {
        // The total is summed up front for the progress calls. Only items reached through a
        // category are counted as done, so the last call need not report the total.
        for (const TRiskType& group : e_.riskTypes) total_ += group.itemCount;
    }

    void Write() {
        // This declaration fixes how appendEscaped treats bytes: those valid in ISO-8859-1 go out
        // raw, the others as references. Changing the encoding here means changing the escaping
        // too.
        out_ += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
        out_ += "<!--<!DOCTYPE xkorva SYSTEM \"korva.dtd\">-->\r\n";
        out_ += "\r\n<?xml-stylesheet type=\"text/xsl\" href=\"korva.xsl\"?>\r\n\r\n";
        out_ += "<xkorva>\r\n";
        Header();
        // The stored count is capped by the array size, so a count that is too large cannot index
        // past the end. Header applies the same cap, which keeps its ms lines and these blocks
        // equal in number.
        const int32_t milestones =
            std::min<int32_t>(e_.milestoneCount, static_cast<int32_t>(e_.milestones.size()));
        for (int32_t i = 0; i < milestones; ++i) Milestone(e_.milestones[static_cast<size_t>(i)]);
        if (e_.flags & kElementFlagClassified) Classification();
        for (const TUserVarDef& definition : e_.userVarDefs) userVarDef(definition);
        for (int32_t i = 0; i < e_.personnelCount; ++i) {
            if (const TPersonnel* person = e_.personnel.Get(i)) Person(*person);
        }
        for (const TTransaction& tx : e_.pending) transaction(tx);
        static constexpr std::string_view kSections[kGroupCount] = {"processrisks", "productrisks",
                                                                    "problemsection"};
        for (int32_t g = 0; g < kGroupCount; ++g) Section(g, kSections[g]);
        out_ += "\r\n</xkorva>\r\n";
    }

private:
    void Header() {
        openBlock(out_, 0, "header");
        Line(out_, 1, "programID", e_.programID);
        Line(out_, 1, "versionID", e_.versionID);
        Line(out_, 1, "fileType", e_.fileType);
        Line(out_, 1, "demo", e_.demo);
        Line(out_, 1, "name", e_.name);
        const int32_t milestones =
            std::min<int32_t>(e_.milestoneCount, static_cast<int32_t>(e_.milestones.size()));
        for (int32_t i = 0; i < milestones; ++i)
            DateLine(out_, 1, "ms" + std::to_string(i), e_.milestones[static_cast<size_t>(i)].date);
        // The mask clears the bit of value 2 and everything above the low byte: 0x07 is written as
        // 5.
        Line(out_, 1, "flags", e_.flags & 0xFD);
        Line(out_, 1, "notes", e_.notes);
        Line(out_, 1, "notesViewed", e_.notesViewed ? "Yes" : "No");
        Line(out_, 1, "UpdateCounter", e_.UpdateCounter);
        Line(out_, 1, "baselineCount", e_.baselineCount);
        Line(out_, 1, "lastObjectId", e_.lastObjectId);
        Line(out_, 1, "udfActive", xmlLetterBits(e_.udfActive, kUdfCount));
        Line(out_, 1, "udfNames", e_.udfNames);
        closeBlock(out_, 0, "header");
    }

    void Milestone(const TMilestone& milestone) {
        openBlock(out_, 0, "mileStoneInfo");
        Line(out_, 1, "name", milestone.name);
        Line(out_, 1, "caption", milestone.caption);
        Line(out_, 1, "text", milestone.text);
        Line(out_, 1, "objectId", milestone.objectId);
        closeBlock(out_, 0, "mileStoneInfo");
    }

    void Classification() {
        const TSecClassInfo& info = e_.secClassInfo;
        openBlock(out_, 0, "secClassInfo");
        Line(out_, 1, "classType", classTypeName(info.classType));
        // Bits are read from the second highest down: 0x40 gives A and 0x01 gives G, so reasons of
        // 0x41 give "[AG]". The highest bit, 0x80, is not looked at, and no reasons at all give
        // "[]".
        std::string reason = "[";
        for (int32_t bit = 1; bit <= 7; ++bit) {
            if (info.reasons & (0x80 >> bit)) reason += static_cast<char>('A' + bit - 1);
        }
        Line(out_, 1, "reason", reason + "]");
        Line(out_, 1, "classifiedby", info.classifiedBy);
        Line(out_, 1, "declassify", info.declassify);
        const size_t sources = std::min<size_t>(info.sourceCount, info.sources.size());
        for (size_t i = 0; i < sources; ++i) {
            openBlock(out_, 1, "source");
            Line(out_, 2, "name", info.sources[i].name);
            Line(out_, 2, "declassify", info.sources[i].declassify);
            closeBlock(out_, 1, "source");
        }
        // Texts, markers and codes are parallel lists matched by position. The code count decides
        // how many definitions are written, and a missing text or marker line becomes an empty
        // element.
        const std::vector<std::string> texts = splitTextLines(info.definitionTexts);
        const std::vector<std::string> markers = splitTextLines(info.markerTexts);
        // A negative count is raised to 0 before the cast; otherwise it would become a huge size_t
        // and the cap would let every slot through.
        const size_t definitions = std::min<size_t>(
            static_cast<size_t>(std::max(info.definitionCount, 0)), info.definitionCodes.size());
        for (size_t i = 0; i < definitions; ++i) {
            openBlock(out_, 1, "secClassDef");
            Line(out_, 2, "text", i < texts.size() ? texts[i] : std::string());
            Line(out_, 2, "marker", i < markers.size() ? markers[i] : std::string());
            Line(out_, 2, "code", CodeToText(info.definitionCodes[i]));
            closeBlock(out_, 1, "secClassDef");
        }
        closeBlock(out_, 0, "secClassInfo");
    }

    void userVarDef(const TUserVarDef& definition) {
        openBlock(out_, 0, "userVarDef");
        Line(out_, 1, "name", definition.name);
        Line(out_, 1, "active", definition.active ? "TRUE" : "FALSE");
        // Options follow the scheme of the classification definitions: one text line per code,
        // with the count held between 0 and the number of codes.
        const std::vector<std::string> texts = splitTextLines(definition.optionTexts);
        const size_t options =
            std::min<size_t>(static_cast<size_t>(std::max(definition.optionCount, 0)),
                             definition.optionCodes.size());
        for (size_t i = 0; i < options; ++i) {
            openBlock(out_, 1, "option");
            Line(out_, 2, "text", i < texts.size() ? texts[i] : std::string());
            Line(out_, 2, "code", CodeToText(definition.optionCodes[i]));
            closeBlock(out_, 1, "option");
        }
        closeBlock(out_, 0, "userVarDef");
    }

    void Person(const TPersonnel& person) {
        openBlock(out_, 0, "personnel");
        Line(out_, 1, "name", person.name);
        Line(out_, 1, "phone", person.phone);
        Line(out_, 1, "fax", person.fax);
        Line(out_, 1, "email", person.email);
        Line(out_, 1, "address1", person.address1);
        Line(out_, 1, "address2", person.address2);
        Line(out_, 1, "address3", person.address3);
        Line(out_, 1, "othere", person.othere);
        Line(out_, 1, "nameType", person.nameType);
        Line(out_, 1, "objectId", person.objectId);
        Line(out_, 1, "notes", person.notes);
        Line(out_, 1, "userid", person.userid);
        Line(out_, 1, "flags", person.flags);
        closeBlock(out_, 0, "personnel");
    }

    void transaction(const TTransaction& tx) {
        openBlock(out_, 0, "transaction");
        Line(out_, 1, "Number", tx.sequence);
        Line(out_, 1, "Command", std::string(1, tx.command));
        Line(out_, 1, "ElementID", tx.secondId);
        Line(out_, 1, "ObjectId", tx.objectId);
        Line(out_, 1, "DataDescriptor", tx.fieldCode);
        // The time of day is dropped: 45000.75 counts as day 45000 before the offset is added. The
        // range test rejects NaN, infinities and values far out before the cast to int32_t, which
        // would be undefined for them; those give date 0.
        const double day = std::floor(tx.timeStamp);
        const int32_t julian = std::isfinite(day) && day > -2415018.0 && day < 3000000.0
                                   ? static_cast<int32_t>(day) + kDateTimeJulianOffset
                                   : 0;
        DateLine(out_, 1, "AppliedTimeStamp", julian);
        Line(out_, 1, "UserID", tx.userName);
        Line(out_, 1, "DataType", tx.newValue.valueType);
        Line(out_, 1, "PreviousValue", tx.oldValue.AsText());
        Line(out_, 1, "NewValue", tx.newValue.AsText());
        closeBlock(out_, 0, "transaction");
    }

    void Section(int32_t g, std::string_view tag) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        openBlock(out_, 0, tag);
        Line(out_, 2, "weight", group.weight);
        for (int32_t i = 0; i < 5; ++i)
            Line(out_, 2, "maxLvlMed" + std::to_string(i + 1),
                 group.maxLvlMed[static_cast<size_t>(i)]);
        for (int32_t i = 0; i < 5; ++i)
            Line(out_, 2, "maxLvlLow" + std::to_string(i + 1),
                 group.maxLvlLow[static_cast<size_t>(i)]);
        // Category indexes are counted per group, so marks left from the previous section would
        // suppress categories here.
        visited_.clear();
        int32_t index = group.categoryCount > 0 ? 1 : 0;
        // Indexes are 1-based and 0 ends the chain. Each index is marked as it is taken, so a
        // chain 1, 3, 1 writes two categories and stops. Meeting a category already written as
        // somebody's child also ends the chain instead of skipping over it.
        while (index > 0 && index <= group.categoryCount && visited_.insert(index).second) {
            const TCategory* category = group.categories.Get(index - 1);
            if (!category) break;
            Category(g, index, 2);
            index = category->nextIndex;
        }
        closeBlock(out_, 0, tag);
    }

    // The index must be in range and its category present, because it is dereferenced unchecked;
    // both callers test this and mark it visited first. As in the other block writers below, depth
    // is that of the lines inside, and the tags stand one level further out.
    void Category(int32_t g, int32_t index, int32_t depth) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        const TCategory& category = *group.categories.Get(index - 1);
        openBlock(out_, depth - 1, "category");
        Line(out_, depth, "idnum", CategoryIdText(g, category));
        Line(out_, depth, "objectId", category.objectId);
        out_ += CategoryXmlText(category, depth);
        for (int32_t k = 0; k < category.itemCount; ++k) {
            // firstItem is 1-based and the category's items lie in one run: firstItem 5 with
            // itemCount 3 reads positions 4, 5 and 6.
            const TItem* item = group.items.Get(category.firstItem - 1 + k);
            if (!item) continue;
            // Counted before the type is checked, so an item that does not fit its group still
            // advances the progress although nothing is written for it.
            ++done_;
            if (progress_) progress_(done_, total_);
            // Group 0 takes templates, and the other groups take risks, tagged "risk" in group 1
            // and "problem" in the last.
            if (const TTemplate* tmpl = asTemplate(item); tmpl && g == 0) {
                Template(group, *tmpl, depth + 1);
            } else if (const TProdRisk* risk = asProdRisk(item); risk && g > 0) {
                Risk(*risk, g == 1 ? "risk" : "problem", depth + 1);
            }
        }
        // A child that is out of range, absent or already written is skipped and the remaining
        // children go on. Marking it before the recursion keeps a loop among the categories from
        // recursing without end.
        for (const uint16_t child : category.children) {
            if (child >= 1 && child <= group.categoryCount && group.categories.Get(child - 1) &&
                visited_.insert(child).second) {
                Category(g, child, depth + 1);
            }
        }
        closeBlock(out_, depth - 1, "category");
    }

    void Template(const TRiskType& group, const TTemplate& item, int32_t depth) {
        openBlock(out_, depth - 1, "template");
        Line(out_, depth, "idnum", FormatRiskId(item));
        Line(out_, depth, "objectId", item.objectId);
        // A name of "*" cuts the described fields down to the name alone. The number, the identity
        // and the questions are still written.
        if (item.name == "*") {
            Line(out_, depth, "name", item.name);
        } else {
            out_ += TemplateXmlText(item, depth);
        }
        for (int32_t i = 0; i < item.questionCount; ++i) {
            if (const TQuestion* question = templateQuestion(group, item, i))
                Question(*question, depth + 1);
        }
        closeBlock(out_, depth - 1, "template");
    }

    void Risk(const TProdRisk& item, std::string_view tag, int32_t depth) {
        openBlock(out_, depth - 1, tag);
        Line(out_, depth, "idnum", FormatRiskId(item));
        Line(out_, depth, "objectId", item.objectId);
        if (item.name == "*") {
            Line(out_, depth, "name", item.name);
        } else {
            out_ += RiskXmlText(item, depth);
        }
        // Passing true selects the action fields placed for risks; actions under questions pass
        // false.
        Actions(item.actions, depth + 1, true);
        closeBlock(out_, depth - 1, tag);
    }

    void Question(const TQuestion& question, int32_t depth) {
        openBlock(out_, depth - 1, "question");
        Line(out_, depth, "objectId", question.objectId);
        // For questions the "*" is looked for in the current form, and both forms are then written
        // in place of the described fields. The actions follow either way.
        if (question.currentForm == "*") {
            Line(out_, depth, "currentForm", question.currentForm);
            Line(out_, depth, "futureForm", question.futureForm);
        } else {
            out_ += QuestionXmlText(question, depth);
        }
        Actions(question.actions, depth + 1, false);
        closeBlock(out_, depth - 1, "question");
    }

    void Actions(const TActionItemList& actions, int32_t depth, bool withRatings) {
        // The count is capped by the slots there are, and empty slots within it are skipped, so
        // gaps in the list do no harm.
        const size_t count = std::min<size_t>(actions.count, actions.items.size());
        for (size_t i = 0; i < count; ++i) {
            const TActionItem* action = actions.items[i].get();
            if (!action) continue;
            openBlock(out_, depth - 1, "action");
            out_ += ActionXmlText(*action, depth, withRatings);
            // The identity comes after the action's fields, whereas categories, items and
            // questions put it near the top of their block.
            Line(out_, depth, "objectId", action->objectId);
            closeBlock(out_, depth - 1, "action");
        }
    }

    TElement& e_;
    std::string& out_;
    // Held by reference, like the output string, so both must outlive the exporter. An empty
    // function is allowed; it is tested before each call.
    const XmlProgress& progress_;
    int32_t total_ = 0;
    int32_t done_ = 0;
    std::set<int32_t> visited_; // categories written in the current section
};

} // namespace

std::string xmlEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    appendEscaped(out, value);
    return out;
}

// The value is escaped and trimmed, but the name is written as given and must already be a valid
// XML tag name.
void appendXmlElementLine(std::string& out, int32_t depth, std::string_view name,
                          std::string_view value) {
    appendIndent(out, depth);
    out += '<';
    out += name;
    out += '>';
    appendEscaped(out, value);
    out += "</";
    out += name;
    out += ">\r\n";
}

std::string XmlElementLine(int32_t depth, std::string_view name, std::string_view value) {
    std::string out;
    appendXmlElementLine(out, depth, name, value);
    return out;
}

// Needed before calling the text builders outside a full export. Pass null before the element is
// destroyed, since the builders would otherwise follow a dangling pointer.
void SetXmlElement(TElement* element) {
    gXmlElement = element;
}
TElement* xmlElement() {
    return gXmlElement;
}

// Five decimals: 0.5 gives "0.50000". NaN and infinity would print as words, so they become "0.0".
// Even the largest float needs fewer than 50 characters here, so the buffer holds any finite
// value.
std::string xmlFraction(float value) {
    if (!std::isfinite(value)) return "0.0";
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%7.5f", static_cast<double>(value));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return "0.0";
    return std::string(buffer, static_cast<size_t>(n));
}

// The letter tells the flag's position, so flags 0 and 2 give "AC" and no flags give an empty
// string. n is limited to the eight bits there are.
std::string xmlLetterBits(uint8_t bits, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n && i < 8; ++i) {
        if (hasUdf(bits, i)) out += static_cast<char>('A' + i);
    }
    return out;
}

// Each entry takes twelve hex digits, four each for date, state and value, with no separator, so
// three entries make 36 characters and a reader has to cut by width. A negative count is treated
// as 0.
std::string xmlHistoryText(const THistory& history) {
    std::string out;
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(history.count, 0)),
                                          history.entries.size());
    out.reserve(count * 12);
    for (size_t i = 0; i < count; ++i) {
        platform::appendHex(out, history.entries[i].date, 4);
        platform::appendHex(out, history.entries[i].state, 4);
        platform::appendHex(out, history.entries[i].value, 4);
    }
    return out;
}

// The words are indexed by the answer code, so their order must match the codes and N/A must stay
// the last one. A code beyond it reads as "Unknown".
std::string xmlAnswerWord(uint8_t answer) {
    static constexpr const char* kWords[] = {"Yes", "No", "Partial", "Unknown", "N/A"};
    return answer <= kAnswerNotApplicable ? kWords[answer] : "Unknown";
}

// Gives the name and weight alone; the tags, number, identity, items and children are added by the
// exporter's Category.
std::string CategoryXmlText(const TCategory& category, int32_t depth) {
    std::string out;
    Line(out, depth, "name", category.name);
    Line(out, depth, "weight", category.weight);
    out += "\r\n";
    return out;
}

std::string TemplateXmlText(const TTemplate& item, int32_t depth) {
    std::string out;
    itemLines(out, depth, item);
    out += "\r\n";
    return out;
}

std::string RiskXmlText(const TProdRisk& item, int32_t depth) {
    std::string out;
    itemLines(out, depth, item);
    out += "\r\n";
    return out;
}

std::string QuestionXmlText(const TQuestion& question, int32_t depth) {
    static const std::vector<XmlField<TQuestion>> fields =
        xmlFieldsOf<TQuestion>({}, questionFields(), false);
    std::string out;
    for (const XmlField<TQuestion>& field : fields) {
        // False comes back for the answer field alone, which is then written below, at its own
        // place among the other fields.
        if (describedLine(out, depth, *field.own, question, false)) continue;
        // The answer: under its older tag as it is held, when asked for, and as the response
        // the question's wording gives it.
        if (inclDeprecatedXMLtags) Line(out, depth, "answer", xmlAnswerWord(question.answer));
        uint8_t response = question.answer;
        // Only Yes and No are swapped: a held Yes on an inverted question is written as No, while
        // Partial, Unknown and N/A stay as they are. The stored answer is not changed.
        if (question.flags & kQuestionFlagInvertYesNo) {
            if (response == kAnswerYes) {
                response = kAnswerNo;
            } else if (response == kAnswerNo) {
                response = kAnswerYes;
            }
        }
        Line(out, depth, field.own->xml, xmlAnswerWord(response));
    }
    out += "\r\n";
    return out;
}

std::string ActionXmlText(const TActionItem& action, int32_t depth, bool withRatings) {
    // Two lists are kept because a field's place, and whether it appears at all, can differ
    // between actions of questions and those of risks.
    static const std::vector<XmlField<TActionItem>> withoutRatings =
        xmlFieldsOf<TActionItem>({}, actionFields(), false);
    static const std::vector<XmlField<TActionItem>> rated =
        xmlFieldsOf<TActionItem>({}, actionFields(), true);
    std::string out;
    // The actions of product risks and problems carry the ratings expected after them; dates
    // not set are empty elements.
    for (const XmlField<TActionItem>& field : withRatings ? rated : withoutRatings)
        describedLine(out, depth, *field.own, action, true);
    return out;
}

std::string elementToXmlText(TElement& element, const XmlProgress& progress) {
    // Must come before Write, whose person, classification and selection lines read this pointer.
    // It is not reset afterwards.
    gXmlElement = &element; // the builders consult the element being written
    std::string out;
    out.reserve(1 << 16);
    XmlExporter(element, out, progress).Write();
    return out;
}

platform::NativePath defaultXmlExportPath(const TElement& element) {
    std::string name = element.fileName.bytes();
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // The extension is cut only if the last dot lies after the last slash: "a.b/plan" becomes
    // "a.b/plan.xml", not "a.xml".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return platform::NativePath(name + ".xml");
}

// The variant without dialogs: it neither asks before writing to an existing path nor reports
// progress. The error text is set on failure and emptied on success.
bool writeElementXmlFile(TElement& element, const platform::NativePath& path, std::string& error) {
    const std::string text = elementToXmlText(element);
    const platform::FsResult written =
        platform::fileSystem().writeFile(path, text, platform::userFileWrite());
    if (!written) {
        error = written.message;
        return false;
    }
    error.clear();
    return true;
}

bool ExportElementToXml(TElement& element, const platform::NativePath& path,
                        const XmlProgress& progress) {
    using platform::MessageKind;
    platform::NativePath target = path;
    if (target.empty()) {
        if (element.fileName.empty()) {
            platform::ui().messageBox(
                MessageKind::Warning,
                "XML file could not be created !\r\r(File must be saved first.)", "",
                platform::buttons::OK);
            return false;
        }
        target = defaultXmlExportPath(element);
    }
    if (!platform::saveTargetAllowed(target)) return false;
    // The question is asked only for a path the caller gave. A name derived from the element's own
    // file is written without asking, even if that file exists.
    if (!path.empty() && platform::fileSystem().exists(target)) {
        std::string shown;
        for (const char c : target.bytes()) {
            shown += c;
            // Ampersands are doubled in the displayed name alone, as message texts may take a
            // single one for a shortcut mark; the target path stays unchanged.
            if (c == '&') shown += '&';
        }
        const int answer = platform::ui().messageBox(
            MessageKind::Information, "A file named <" + shown + "> already exists, Overwrite ?",
            "", platform::buttons::YesNo);
        // Anything but Yes ends the export with false and no further message, before any text has
        // been built.
        if (answer != platform::idYes) return false;
    }
    // The whole document is built in memory before the file is written, so the progress calls
    // cover the building and not the writing.
    const std::string text = elementToXmlText(element, progress);
    const platform::FsResult written =
        platform::fileSystem().writeFile(target, text, platform::userFileWrite());
    if (!written) {
        platform::ui().messageBox(MessageKind::Warning, "XML file could not be created !", "",
                                  platform::buttons::OK);
        return false;
    }
    platform::ui().messageBox(MessageKind::Information,
                              "File exported as : " + platform::pathText(target), "",
                              platform::buttons::OK);
    return true;
}

} // namespace korva
