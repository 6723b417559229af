#include "model/ItemFields.h"

#include <algorithm>
#include <type_traits>

namespace korva {

namespace {

using T = ItemFieldType;
using S = ItemFieldStore;

#define KORVA_ITEM_FIELD(Record, member, ...)                                                      \
    ItemField<Record> {                                                                            \
        .name = #member, .at = [](Record& r) -> ItemFieldRef { return &r.member; }, __VA_ARGS__    \
    }
#define SHARED(member, ...) KORVA_ITEM_FIELD(TItem, member, __VA_ARGS__)

constexpr ItemField<TItem> kShared[] = {
    SHARED(objectId, .type = T::Identity, .store = S::Header, .xml = "objectId"),
    SHARED(name, .type = T::Text, .store = S::Header, .code = "TNAM", .riskCode = "RNAM",
           .xml = "name"),
    SHARED(catIndex, .type = T::Link, .store = S::Header),
    SHARED(idnum, .type = T::Link, .store = S::Header),
    SHARED(position, .type = T::Link, .store = S::Header),
    SHARED(catRef, .type = T::Link, .store = S::Header),
    SHARED(weight, .type = T::Weight, .code = "TWGT", .riskCode = "RWGT", .xml = "weight"),
    SHARED(level, .type = T::Letter, .code = "TRNK", .riskCode = "RRNK"),
    SHARED(udf, .type = T::Bits, .code = "TUDF", .riskCode = "RUDF", .xml = "udf"),
    SHARED(probability, .type = T::Likelihood, .riskCode = "RLIK", .xml = "probability",
           .xmlKinds = kOfRisks),
    SHARED(perfImpact, .type = T::Impact, .code = "TIMP", .riskCode = "RIMP", .xml = "perfImpact"),
    SHARED(safeImpact, .type = T::Impact, .code = "TIMZ", .riskCode = "RIMZ", .xml = "safeImpact"),
    SHARED(costImpact, .type = T::Impact, .code = "TIMC", .riskCode = "RIMC", .xml = "costImpact"),
    SHARED(schdImpact, .type = T::Impact, .code = "TIMS", .riskCode = "RIMS", .xml = "schdImpact"),
    SHARED(affectsCost, .type = T::Flag, .code = "TAFC", .riskCode = "RAFC", .xml = "affectsCost"),
    SHARED(affectsSchd, .type = T::Flag, .code = "TAFS", .riskCode = "RAFS", .xml = "affectsSchd"),
    SHARED(affectsPerf, .type = T::Flag, .code = "TAFP", .riskCode = "RAFP", .xml = "affectsPerf"),
    SHARED(lastUpdate, .type = T::Date, .code = "TUPD", .riskCode = "RUPD", .xml = "lastUpdate"),
    SHARED(updateSpare, .type = T::Number),
    SHARED(history, .type = T::History, .xml = "historydata"),
    SHARED(initialize, .type = T::Person, .code = "TINI", .riskCode = "RINI", .xml = "initialize"),
    SHARED(monitor, .type = T::Person, .code = "TMON", .riskCode = "RMON", .xml = "monitor"),
    SHARED(approve, .type = T::Person, .code = "TAPP", .riskCode = "RAPP", .xml = "approve"),
    SHARED(perform, .type = T::Person, .riskCode = "RPRF", .xml = "perform", .xmlKinds = kOfRisks),
    SHARED(startDate, .type = T::Date, .code = "TSDT", .riskCode = "RSDT"),
    SHARED(begActivityDate, .type = T::Date, .code = "TBDT", .riskCode = "RBDT",
           .xml = "begActivityDate"),
    SHARED(beginActivityPct, .type = T::Percent, .code = "TBPC", .riskCode = "RBPC",
           .xml = "beginActivityPct"),
    SHARED(beginActivityMS, .type = T::Milestone, .code = "TBMS", .riskCode = "RBMS",
           .xml = "beginActivityMS"),
    SHARED(endActivityDate, .type = T::Date, .xml = "endActivityDate"),
    SHARED(endActivityPct, .type = T::Percent, .xml = "endActivityPct"),
    SHARED(endActivityMS, .type = T::Milestone, .xml = "endActivityMS"),
    SHARED(trendSign, .type = T::Derived, .store = S::None),
    SHARED(earlierLevel, .type = T::Derived, .store = S::None),
    SHARED(flags, .type = T::Bits, .store = S::None, .code = "TFLG", .riskCode = "RFLG",
           .xml = "flags"),
    SHARED(notes, .type = T::Text, .code = "TNTE", .riskCode = "RNTE", .xml = "notes"),
    SHARED(admin.text, .type = T::Text, .code = "TMSG", .riskCode = "RMSG", .xml = "admin"),
    SHARED(udv, .type = T::Codes, .xml = "udv"),
    SHARED(riskidnum, .type = T::Number, .copies = kCopyStored, .xml = "riskidnum"),
    SHARED(classified, .type = T::Code, .copies = kCopyStored, .code = "TSEC", .riskCode = "RSEC",
           .xml = "classified"),
    SHARED(bytes, .type = T::Tail, .copies = kCopyStored),
    SHARED(origProbability, .type = T::Likelihood, .copies = kCopyInitialRatings,
           .riskCode = "OLIK", .xml = "origProbability", .xmlKinds = kOfRisks),
    SHARED(origPerfImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMP",
           .xml = "origPerfImpact", .xmlKinds = kOfRisks),
    SHARED(origSafeImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMZ",
           .xml = "origSafeImpact", .xmlKinds = kOfRisks),
    SHARED(origCostImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMC",
           .xml = "origCostImpact", .xmlKinds = kOfRisks),
    SHARED(origSchdImpact, .type = T::Impact, .copies = kCopyInitialRatings, .riskCode = "OIMS",
           .xml = "origSchdImpact", .xmlKinds = kOfRisks),
    SHARED(oldPerfImpact, .type = T::Impact, .copies = kCopyPreviousRatings,
           .xml = "oldPerfImpact"),
    SHARED(oldSafeImpact, .type = T::Impact, .copies = kCopyPreviousRatings,
           .xml = "oldSafeImpact"),
    SHARED(oldCostImpact, .type = T::Impact, .copies = kCopyPreviousRatings,
           .xml = "oldCostImpact"),
    SHARED(oldSchdImpact, .type = T::Impact, .copies = kCopyPreviousRatings,
           .xml = "oldSchdImpact"),
};
#undef SHARED

constexpr ItemField<TTemplate> kTemplate[] = {
    KORVA_ITEM_FIELD(TTemplate, tempInfo, .type = T::Text, .code = "TINF", .xml = "tempInfo"),
    KORVA_ITEM_FIELD(TTemplate, firstQuestion, .type = T::Link, .store = S::Header),
    KORVA_ITEM_FIELD(TTemplate, questionCount, .type = T::Link, .store = S::Header),
    KORVA_ITEM_FIELD(TTemplate, weightTotal, .type = T::Derived, .store = S::None),
    KORVA_ITEM_FIELD(TTemplate, scoreTotal, .type = T::Derived, .store = S::None, .code = "TERN"),
};

constexpr ItemField<TProdRisk> kProdRisk[] = {
    KORVA_ITEM_FIELD(TProdRisk, desc, .type = T::Text, .store = S::Header, .code = "RDSC",
                     .xml = "desc"),
    KORVA_ITEM_FIELD(TProdRisk, refFiles, .type = T::Text, .code = "RRFN", .xml = "refFiles"),
};

#define QUESTION(member, ...) KORVA_ITEM_FIELD(TQuestion, member, __VA_ARGS__)
constexpr ItemField<TQuestion> kQuestion[] = {
    QUESTION(objectId, .type = T::Identity, .xml = "objectId"),
    QUESTION(futureForm, .type = T::Text, .code = "QFTX", .xml = "futureForm"),
    QUESTION(currentForm, .type = T::Text, .code = "QCTX", .xml = "currentForm"),
    QUESTION(compliant, .type = T::Derived),
    QUESTION(partial, .type = T::Tenths, .code = "QPAR", .xml = "partial"),
    QUESTION(answer, .type = T::Answer, .code = "QANS", .xml = "response"),
    QUESTION(maxWeight, .type = T::Weight, .code = "QMXW", .xml = "maxWeight"),
    QUESTION(baseWeight, .type = T::Derived, .store = S::None),
    QUESTION(reference, .type = T::Text, .code = "QREF", .xml = "reference"),
    QUESTION(refFile, .type = T::Text, .code = "QRFN", .xml = "refFile"),
    QUESTION(keywords, .type = T::Text, .code = "QKWD", .xml = "keywords"),
    QUESTION(perform, .type = T::Person, .code = "QPRF", .xml = "perform"),
    QUESTION(notes, .type = T::Text, .code = "QNTE", .xml = "notes"),
    QUESTION(admin.text, .type = T::Text, .code = "QMSG", .xml = "admin"),
    QUESTION(lastUpdate, .type = T::Date, .code = "QUPD", .xml = "lastUpdate"),
    QUESTION(questionSpare, .type = T::Number),
    QUESTION(history, .type = T::History, .xml = "historydata"),
    QUESTION(flags, .type = T::Bits, .code = "QFLG", .xml = "flags"),
    QUESTION(classified, .type = T::Code, .code = "QSEC", .xml = "classified"),
    QUESTION(number, .type = T::Link, .store = S::None),
    QUESTION(position, .type = T::Link, .store = S::None),
    // The answer an XML file gives, until the import has turned it into the answer.
    QUESTION(status, .type = T::Session, .copies = kCopyNone, .store = S::None),
    QUESTION(bytes, .type = T::Tail, .copies = kCopyStored),
};
#undef QUESTION

// Only the actions of product risks and problems carry the ratings expected after them.
#define ACTION(member, ...) KORVA_ITEM_FIELD(TActionItem, member, __VA_ARGS__)
constexpr ItemField<TActionItem> kAction[] = {
    ACTION(objectId, .type = T::Identity, .xml = "objectId"),
    ACTION(text, .type = T::Text, .code = "ATXT", .xml = "text"),
    ACTION(dueDate, .type = T::Date, .code = "ADUE", .xml = "dueDate"),
    ACTION(completed, .type = T::Date, .code = "ACMP", .xml = "completed"),
    ACTION(beginDate, .type = T::Date, .code = "ABDT", .xml = "beginDate"),
    ACTION(started, .type = T::Date, .code = "ASTD", .xml = "started"),
    ACTION(actionSpare, .type = T::Number),
    ACTION(probability, .type = T::Likelihood, .code = "ALIK", .xml = "probability",
           .xmlKinds = kOfRisks),
    ACTION(perfImpact, .type = T::Impact, .code = "AIMP", .xml = "perfImpact",
           .xmlKinds = kOfRisks),
    ACTION(safeImpact, .type = T::Impact, .code = "AIMZ", .xml = "safeImpact",
           .xmlKinds = kOfRisks),
    ACTION(costImpact, .type = T::Impact, .code = "AIMC", .xml = "costImpact",
           .xmlKinds = kOfRisks),
    ACTION(schdImpact, .type = T::Impact, .code = "AIMS", .xml = "schdImpact",
           .xmlKinds = kOfRisks),
    ACTION(actionFlags, .type = T::Bits, .store = S::None),
    ACTION(description, .type = T::Text, .code = "ADSC", .xml = "description"),
    ACTION(bytes, .type = T::Tail, .copies = kCopyStored),
};
#undef ACTION
#undef KORVA_ITEM_FIELD

bool sameHistory(const THistory& a, const THistory& b) {
    if (a.count != b.count) return false;
    const size_t count = static_cast<size_t>(std::max<int16_t>(a.count, 0));
    if (a.entries.size() < count || b.entries.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        const THistoryEntry& x = a.entries[i];
        const THistoryEntry& y = b.entries[i];
        if (x.date != y.date || x.state != y.state || x.value != y.value) return false;
    }
    return true;
}

} // namespace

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

void copyItemFieldValue(const ItemFieldRef& from, const ItemFieldRef& to) {
    std::visit(
        [&to](auto* source) {
            using Pointer = decltype(source);
            if (Pointer const* dest = std::get_if<Pointer>(&to); dest && *dest != source)
                **dest = *source;
        },
        from);
}

bool sameItemFieldValue(const ItemFieldRef& a, const ItemFieldRef& b) {
    return std::visit(
        [&b](auto* x) {
            using Pointer = decltype(x);
            const Pointer* y = std::get_if<Pointer>(&b);
            if (!y) return false;
            if constexpr (std::is_same_v<Pointer, THistory*>)
                return sameHistory(*x, **y);
            else
                return *x == **y;
        },
        a);
}

} // namespace korva
