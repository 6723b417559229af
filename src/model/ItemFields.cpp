/*
 * Describes the members of items, templates, product risks, questions and actions as constant
 * tables, one row per member, so that code handling such records can loop over rows instead of
 * naming members. A row pairs a typed accessor with the member's type, codes, XML name and its
 * places in several numberings. A caller takes a table through one of the span functions, calls a
 * row's accessor on two records of that type, and hands the two references to copyItemFieldValue
 * or sameItemFieldValue, which act on the values without knowing their type. Nothing here holds
 * mutable state, so the calls need no set order.
 */
#include "model/ItemFields.h"

#include <algorithm>
#include <type_traits>

namespace korva {

namespace {

using T = ItemFieldType;
using S = ItemFieldStore;

// Builds one row from a member's spelling: the text becomes the name and the lambda returns the
// member's address, so the two cannot drift apart when a member is renamed. The address converts
// to the ItemFieldRef alternative for its pointer type, which means a member of a type the variant
// doesn't list fails to compile. The accessor takes a non-const record, so a const one can't be
// passed even for a mere comparison. The designators that follow must keep the order in which
// ItemField declares them, as C++20 requires.
#define KORVA_ITEM_FIELD(Record, member, ...)                                                      \
    ItemField<Record> {                                                                            \
        .name = #member, .at = [](Record& r) -> ItemFieldRef { return &r.member; }, __VA_ARGS__    \
    }
// The member may be a nested path: admin.text yields the name "admin.text" and the address of the
// text inside admin, while its XML name is given separately as "admin".
#define SHARED(member, ...) KORVA_ITEM_FIELD(TItem, member, __VA_ARGS__)

// Row order carries no numbering; the ...At values do. They interlock with kTemplate and
// kProdRisk, so a new number must be checked against those tables too. For xmlAt the rows here
// cover 1 to 32 except 28, which is tempInfo in kTemplate; for riskXmlAt they cover 1 to 40 except
// 3 and 39, which are desc and refFiles in kProdRisk. udf has a riskCompareAt besides its
// compareAt: 8 in one, 16 in the other, and 16 is also the compareAt of tempInfo, a member of
// templates. Members limited to risks, such as probability, carry kOfRisks and have no xmlAt.
constexpr ItemField<TItem> kShared[] = {
    SHARED(objectId, .type = T::Identity, .store = S::Header, .xml = "objectId"),
    SHARED(name, .type = T::Text, .store = S::Header, .code = "TNAM", .riskCode = "RNAM",
           .xml = "name", .compareAt = 1, .mergeAt = 1, .xmlAt = 1, .riskXmlAt = 1),
    SHARED(catIndex, .type = T::Link, .store = S::Header),
    SHARED(idnum, .type = T::Link, .store = S::Header),
    SHARED(position, .type = T::Link, .store = S::Header),
    SHARED(catRef, .type = T::Link, .store = S::Header),
    SHARED(weight, .type = T::Weight, .code = "TWGT", .riskCode = "RWGT", .xml = "weight",
           .compareAt = 2, .xmlAt = 13, .riskXmlAt = 8),
    SHARED(level, .type = T::Letter, .code = "TRNK", .riskCode = "RRNK"),
    SHARED(udf, .type = T::Bits, .code = "TUDF", .riskCode = "RUDF", .xml = "udf", .compareAt = 8,
           .riskCompareAt = 16, .mergeAt = 24, .xmlAt = 14, .riskXmlAt = 18),
    SHARED(probability, .type = T::Likelihood, .riskCode = "RLIK", .xml = "probability",
           .kinds = kOfRisks, .compareAt = 20, .mergeAt = 10, .riskXmlAt = 9),
    SHARED(perfImpact, .type = T::Impact, .code = "TIMP", .riskCode = "RIMP", .xml = "perfImpact",
           .compareAt = 9, .mergeAt = 11, .xmlAt = 16, .riskXmlAt = 22),
    SHARED(safeImpact, .type = T::Impact, .code = "TIMZ", .riskCode = "RIMZ", .xml = "safeImpact",
           .compareAt = 10, .mergeAt = 12, .xmlAt = 17, .riskXmlAt = 23),
    SHARED(costImpact, .type = T::Impact, .code = "TIMC", .riskCode = "RIMC", .xml = "costImpact",
           .compareAt = 11, .mergeAt = 13, .xmlAt = 18, .riskXmlAt = 20),
    SHARED(schdImpact, .type = T::Impact, .code = "TIMS", .riskCode = "RIMS", .xml = "schdImpact",
           .compareAt = 12, .mergeAt = 14, .xmlAt = 19, .riskXmlAt = 21),
    SHARED(affectsCost, .type = T::Flag, .code = "TAFC", .riskCode = "RAFC", .xml = "affectsCost",
           .compareAt = 13, .xmlAt = 24, .riskXmlAt = 32),
    SHARED(affectsSchd, .type = T::Flag, .code = "TAFS", .riskCode = "RAFS", .xml = "affectsSchd",
           .compareAt = 14, .xmlAt = 25, .riskXmlAt = 33),
    SHARED(affectsPerf, .type = T::Flag, .code = "TAFP", .riskCode = "RAFP", .xml = "affectsPerf",
           .compareAt = 15, .xmlAt = 26, .riskXmlAt = 34),
    SHARED(lastUpdate, .type = T::Date, .code = "TUPD", .riskCode = "RUPD", .xml = "lastUpdate",
           .xmlAt = 6, .riskXmlAt = 11),
    SHARED(updateSpare, .type = T::Number),
    SHARED(history, .type = T::History, .xml = "historydata", .xmlAt = 32, .riskXmlAt = 35),
    SHARED(initialize, .type = T::Person, .code = "TINI", .riskCode = "RINI", .xml = "initialize",
           .compareAt = 3, .mergeAt = 2, .xmlAt = 3, .riskXmlAt = 4),
    SHARED(monitor, .type = T::Person, .code = "TMON", .riskCode = "RMON", .xml = "monitor",
           .compareAt = 4, .mergeAt = 3, .xmlAt = 4, .riskXmlAt = 5),
    SHARED(approve, .type = T::Person, .code = "TAPP", .riskCode = "RAPP", .xml = "approve",
           .compareAt = 5, .mergeAt = 4, .xmlAt = 5, .riskXmlAt = 6),
    SHARED(perform, .type = T::Person, .riskCode = "RPRF", .xml = "perform", .kinds = kOfRisks,
           .compareAt = 27, .mergeAt = 5, .riskXmlAt = 7),
    SHARED(startDate, .type = T::Date, .code = "TSDT", .riskCode = "RSDT", .mergeAt = 7),
    SHARED(begActivityDate, .type = T::Date, .code = "TBDT", .riskCode = "RBDT",
           .xml = "begActivityDate", .compareAt = 6, .mergeAt = 6, .xmlAt = 9, .riskXmlAt = 14),
    SHARED(beginActivityPct, .type = T::Percent, .code = "TBPC", .riskCode = "RBPC",
           .xml = "beginActivityPct", .mergeAt = 8, .xmlAt = 7, .riskXmlAt = 12),
    SHARED(beginActivityMS, .type = T::Milestone, .code = "TBMS", .riskCode = "RBMS",
           .xml = "beginActivityMS", .compareAt = 7, .mergeAt = 9, .xmlAt = 8, .riskXmlAt = 13),
    SHARED(endActivityDate, .type = T::Date, .xml = "endActivityDate", .xmlAt = 12,
           .riskXmlAt = 17),
    SHARED(endActivityPct, .type = T::Percent, .xml = "endActivityPct", .xmlAt = 10,
           .riskXmlAt = 15),
    SHARED(endActivityMS, .type = T::Milestone, .xml = "endActivityMS", .xmlAt = 11,
           .riskXmlAt = 16),
    SHARED(trendSign, .type = T::Derived, .store = S::None),
    SHARED(earlierLevel, .type = T::Derived, .store = S::None),
    SHARED(flags, .type = T::Bits, .store = S::None, .code = "TFLG", .riskCode = "RFLG",
           .xml = "flags", .xmlAt = 27, .riskXmlAt = 36),
    SHARED(notes, .type = T::Text, .code = "TNTE", .riskCode = "RNTE", .xml = "notes",
           .compareAt = 17, .mergeAt = 21, .xmlAt = 29, .riskXmlAt = 37),
    SHARED(admin.text, .type = T::Text, .code = "TMSG", .riskCode = "RMSG", .xml = "admin",
           .compareAt = 18, .mergeAt = 22, .xmlAt = 30, .riskXmlAt = 38),
    SHARED(udv, .type = T::Codes, .xml = "udv", .xmlAt = 15, .riskXmlAt = 19),
    SHARED(riskidnum, .type = T::Number, .copies = kCopyStored, .xml = "riskidnum", .xmlAt = 2,
           .riskXmlAt = 2),
    SHARED(classified, .type = T::Code, .copies = kCopyStored, .code = "TSEC", .riskCode = "RSEC",
           .xml = "classified", .xmlAt = 31, .riskXmlAt = 40),
    SHARED(bytes, .type = T::Tail, .copies = kCopyStored),
    SHARED(origProbability, .type = T::Likelihood, .copies = kCopyInitialRatings,
           .riskCode = "OLIK", .xml = "origProbability", .kinds = kOfRisks, .compareAt = 21,
           .mergeAt = 15, .riskXmlAt = 10),
    SHARED(origPerfImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMP",
           .xml = "origPerfImpact", .kinds = kOfRisks, .compareAt = 22, .mergeAt = 16,
           .riskXmlAt = 26),
    SHARED(origSafeImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMZ",
           .xml = "origSafeImpact", .kinds = kOfRisks, .compareAt = 23, .mergeAt = 17,
           .riskXmlAt = 27),
    SHARED(origCostImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMC",
           .xml = "origCostImpact", .kinds = kOfRisks, .compareAt = 24, .mergeAt = 18,
           .riskXmlAt = 24),
    SHARED(origSchdImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMS",
           .xml = "origSchdImpact", .kinds = kOfRisks, .compareAt = 25, .mergeAt = 19,
           .riskXmlAt = 25),
    SHARED(oldPerfImpact, .type = T::Impact, .copies = kCopyPreviousRatings, .xml = "oldPerfImpact",
           .xmlAt = 20, .riskXmlAt = 28),
    SHARED(oldSafeImpact, .type = T::Impact, .copies = kCopyPreviousRatings, .xml = "oldSafeImpact",
           .xmlAt = 21, .riskXmlAt = 29),
    SHARED(oldCostImpact, .type = T::Impact, .copies = kCopyPreviousRatings, .xml = "oldCostImpact",
           .xmlAt = 22, .riskXmlAt = 30),
    SHARED(oldSchdImpact, .type = T::Impact, .copies = kCopyPreviousRatings, .xml = "oldSchdImpact",
           .xmlAt = 23, .riskXmlAt = 31),
};
#undef SHARED

// These rows continue the numberings of kShared and are not numbered from 1. tempInfo takes
// compareAt 16, between affectsPerf at 15 and notes at 17, and mergeAt 20, between origSchdImpact
// at 19 and notes at 21. The two totals are Derived with no store, and the question links are
// stored in the header.
constexpr ItemField<TTemplate> kTemplate[] = {
    KORVA_ITEM_FIELD(TTemplate, tempInfo, .type = T::Text, .code = "TINF", .xml = "tempInfo",
                     .compareAt = 16, .mergeAt = 20, .xmlAt = 28),
    KORVA_ITEM_FIELD(TTemplate, firstQuestion, .type = T::Link, .store = S::Header),
    KORVA_ITEM_FIELD(TTemplate, questionCount, .type = T::Link, .store = S::Header),
    KORVA_ITEM_FIELD(TTemplate, weightTotal, .type = T::Derived, .store = S::None),
    KORVA_ITEM_FIELD(TTemplate, scoreTotal, .type = T::Derived, .store = S::None, .code = "TERN"),
};

// Fills the risk side of the numberings in kShared. desc has mergeAt 20 just as tempInfo has in
// kTemplate, which doesn't clash because the two belong to different record types. The codes stand
// in .code although they begin with R, whereas the XML places stand in riskXmlAt, so a reader of
// this table has to look in .code for the one and in riskXmlAt for the other.
constexpr ItemField<TProdRisk> kProdRisk[] = {
    KORVA_ITEM_FIELD(TProdRisk, desc, .type = T::Text, .store = S::Header, .code = "RDSC",
                     .xml = "desc", .compareAt = 19, .mergeAt = 20, .riskXmlAt = 3),
    KORVA_ITEM_FIELD(TProdRisk, refFiles, .type = T::Text, .code = "RRFN", .xml = "refFiles",
                     .compareAt = 26, .mergeAt = 23, .riskXmlAt = 39),
};

#define QUESTION(member, ...) KORVA_ITEM_FIELD(TQuestion, member, __VA_ARGS__)
// A numbering of its own, independent of the item tables. The places differ by purpose: maxWeight
// is 3 for comparing, 4 for merging and 6 in XML, and currentForm comes first in all three
// although its row follows futureForm. XML names may differ from the member, as with answer, which
// is "response". objectId has an XML name but no xmlAt, so it isn't part of the run 1 to 16.
constexpr ItemField<TQuestion> kQuestion[] = {
    QUESTION(objectId, .type = T::Identity, .xml = "objectId"),
    QUESTION(futureForm, .type = T::Text, .code = "QFTX", .xml = "futureForm", .compareAt = 2,
             .mergeAt = 2, .xmlAt = 2),
    QUESTION(currentForm, .type = T::Text, .code = "QCTX", .xml = "currentForm", .compareAt = 1,
             .mergeAt = 1, .xmlAt = 1),
    QUESTION(compliant, .type = T::Derived, .xml = "compliant", .xmlAt = 3),
    QUESTION(partial, .type = T::Tenths, .code = "QPAR", .xml = "partial", .mergeAt = 5,
             .xmlAt = 4),
    QUESTION(answer, .type = T::Answer, .code = "QANS", .xml = "response", .compareAt = 4,
             .mergeAt = 3, .xmlAt = 5),
    QUESTION(maxWeight, .type = T::Weight, .code = "QMXW", .xml = "maxWeight", .compareAt = 3,
             .mergeAt = 4, .xmlAt = 6),
    QUESTION(baseWeight, .type = T::Derived, .store = S::None),
    QUESTION(reference, .type = T::Text, .code = "QREF", .xml = "reference", .compareAt = 7,
             .mergeAt = 8, .xmlAt = 11),
    QUESTION(refFile, .type = T::Text, .code = "QRFN", .xml = "refFile", .compareAt = 5,
             .mergeAt = 6, .xmlAt = 8),
    QUESTION(keywords, .type = T::Text, .code = "QKWD", .xml = "keywords", .compareAt = 6,
             .mergeAt = 7, .xmlAt = 9),
    QUESTION(perform, .type = T::Person, .code = "QPRF", .xml = "perform", .compareAt = 8,
             .mergeAt = 9, .xmlAt = 10),
    QUESTION(notes, .type = T::Text, .code = "QNTE", .xml = "notes", .compareAt = 9, .mergeAt = 10,
             .xmlAt = 12),
    QUESTION(admin.text, .type = T::Text, .code = "QMSG", .xml = "admin", .compareAt = 10,
             .mergeAt = 11, .xmlAt = 13),
    QUESTION(lastUpdate, .type = T::Date, .code = "QUPD", .xml = "lastUpdate", .xmlAt = 7),
    QUESTION(questionSpare, .type = T::Number),
    QUESTION(history, .type = T::History, .xml = "historydata", .xmlAt = 16),
    QUESTION(flags, .type = T::Bits, .code = "QFLG", .xml = "flags", .mergeAt = 12, .xmlAt = 14),
    QUESTION(classified, .type = T::Code, .code = "QSEC", .xml = "classified", .xmlAt = 15),
    QUESTION(number, .type = T::Link, .store = S::None),
    QUESTION(position, .type = T::Link, .store = S::None),
    // The answer an XML file gives, until the import has turned it into the answer.
    QUESTION(status, .type = T::Session, .copies = kCopyNone, .store = S::None),
    QUESTION(bytes, .type = T::Tail, .copies = kCopyStored),
};
#undef QUESTION

// Only the actions of product risks and problems carry the ratings expected after them.
#define ACTION(member, ...) KORVA_ITEM_FIELD(TActionItem, member, __VA_ARGS__)
// Comparing and merging use the same places here, while XML differs: description is 4 for the
// first two but 11, the last, in XML, and beginDate is 5 against 4. Changing one of the numbers
// therefore doesn't call for changing the others.
constexpr ItemField<TActionItem> kAction[] = {
    ACTION(objectId, .type = T::Identity, .xml = "objectId"),
    ACTION(text, .type = T::Text, .code = "ATXT", .xml = "text", .compareAt = 1, .mergeAt = 1,
           .xmlAt = 1),
    ACTION(dueDate, .type = T::Date, .code = "ADUE", .xml = "dueDate", .compareAt = 2, .mergeAt = 2,
           .xmlAt = 2),
    ACTION(completed, .type = T::Date, .code = "ACMP", .xml = "completed", .compareAt = 3,
           .mergeAt = 3, .xmlAt = 3),
    ACTION(beginDate, .type = T::Date, .code = "ABDT", .xml = "beginDate", .compareAt = 5,
           .mergeAt = 5, .xmlAt = 4),
    ACTION(started, .type = T::Date, .code = "ASTD", .xml = "started", .compareAt = 6, .mergeAt = 6,
           .xmlAt = 5),
    ACTION(actionSpare, .type = T::Number),
    ACTION(probability, .type = T::Likelihood, .code = "ALIK", .xml = "probability",
           .kinds = kOfRisks, .compareAt = 7, .mergeAt = 7, .xmlAt = 6),
    ACTION(perfImpact, .type = T::Impact, .code = "AIMP", .xml = "perfImpact", .kinds = kOfRisks,
           .compareAt = 8, .mergeAt = 8, .xmlAt = 7),
    ACTION(safeImpact, .type = T::Impact, .code = "AIMZ", .xml = "safeImpact", .kinds = kOfRisks,
           .compareAt = 9, .mergeAt = 9, .xmlAt = 8),
    ACTION(costImpact, .type = T::Impact, .code = "AIMC", .xml = "costImpact", .kinds = kOfRisks,
           .compareAt = 10, .mergeAt = 10, .xmlAt = 9),
    ACTION(schdImpact, .type = T::Impact, .code = "AIMS", .xml = "schdImpact", .kinds = kOfRisks,
           .compareAt = 11, .mergeAt = 11, .xmlAt = 10),
    ACTION(actionFlags, .type = T::Bits, .store = S::None),
    ACTION(description, .type = T::Text, .code = "ADSC", .xml = "description", .compareAt = 4,
           .mergeAt = 4, .xmlAt = 11),
    ACTION(bytes, .type = T::Tail, .copies = kCopyStored),
};
#undef ACTION
#undef KORVA_ITEM_FIELD

// Compares only the entries that count declares, so leftovers behind them make no difference: with
// count 2 on both sides, a list of five entries equals a list of two when the first two match in
// date, state and value.
bool sameHistory(const THistory& a, const THistory& b) {
    if (a.count != b.count) return false;
    // A negative count is treated as 0 before the cast, since as a size_t it would become a huge
    // number. Two histories with the same negative count are thus equal.
    const size_t count = static_cast<size_t>(std::max<int16_t>(a.count, 0));
    // Guards the indexing below. A history whose count exceeds its entries equals nothing, not
    // even itself: count 3 with two entries gives false.
    if (a.entries.size() < count || b.entries.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        const THistoryEntry& x = a.entries[i];
        const THistoryEntry& y = b.entries[i];
        if (x.date != y.date || x.state != y.state || x.value != y.value) return false;
    }
    return true;
}

} // namespace

// The spans of this and the following functions view constant tables that live as long as the
// program, so callers may keep them. An item's full set of fields takes two tables: this one and
// that of its kind.
std::span<const ItemField<TItem>> sharedItemFields() {
    return kShared;
}
std::span<const ItemField<TTemplate>> templateFields() {
    return kTemplate;
}
std::span<const ItemField<TProdRisk>> prodRiskFields() {
    return kProdRisk;
}
std::span<const ItemField<TQuestion>> questionFields() {
    return kQuestion;
}
std::span<const ItemField<TActionItem>> actionFields() {
    return kAction;
}

// Assigns the value behind `from` to the member behind `to`. Neither pointer is tested for null,
// so both must refer to live members. The caller gets no sign when nothing was copied.
void copyItemFieldValue(const ItemFieldRef& from, const ItemFieldRef& to) {
    std::visit(
        [&to](auto* source) {
            using Pointer = decltype(source);
            // get_if yields null when `to` holds another pointer type, so a mismatched pair leaves
            // the destination as it was instead of converting the value. Equal addresses are
            // skipped, which spares a member an assignment to itself.
            if (Pointer const* dest = std::get_if<Pointer>(&to); dest && *dest != source)
                **dest = *source;
        },
        from);
}

// The counterpart of copyItemFieldValue for comparing, with the same need for non-null pointers.
// Except for histories, equality is what the value type's own == says.
bool sameItemFieldValue(const ItemFieldRef& a, const ItemFieldRef& b) {
    return std::visit(
        [&b](auto* x) {
            using Pointer = decltype(x);
            const Pointer* y = std::get_if<Pointer>(&b);
            // Different pointer types count as different values, even if the numbers behind them
            // would be equal.
            if (!y) return false;
            // Histories go through sameHistory so that entries beyond the count are ignored. It
            // has to be `if constexpr`: the branch not taken is then not compiled for that type,
            // so THistory needs no == and the other types need not fit sameHistory.
            if constexpr (std::is_same_v<Pointer, THistory*>)
                return sameHistory(*x, **y);
            else
                return *x == **y;
        },
        a);
}

} // namespace korva
