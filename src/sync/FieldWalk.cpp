/*
 * Builds, for each pairing of walk and record kind, the ordered list of field descriptors the
 * comparison or the merge steps through. build picks the field tables of the record kind, collect
 * filters their entries and pairs each with its rank, and a sort by rank sets the order. The first
 * call of walkedFields makes all ten lists; later calls only index into them.
 */
#include "sync/FieldWalk.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "model/ItemFields.h"

namespace korva {

namespace {

const TFieldDescriptor* descriptorOf(std::string_view code) {
    if (code.empty()) return nullptr;
    for (const TFieldDescriptor* info : field::kAll)
        if (info->code == code) return info;
    return nullptr;
}

using Ranked = std::vector<std::pair<uint8_t, const TFieldDescriptor*>>;

template <class Record>
void collect(Ranked& out, std::span<const ItemField<Record>> fields, FieldWalk walk, bool risk) {
    for (const ItemField<Record>& field : fields) {
        // actionFields() is collected for both question and risk actions, so this mask decides
        // which of its entries each list gets.
        if (!(field.kinds & (risk ? kOfRisks : kOfTemplates))) continue;
        const uint8_t rank = walk == FieldWalk::Compare ? field.compareAtFor(risk) : field.mergeAt;
        // Rank 0 keeps a field out of this walk.
        if (rank == 0) continue;
        const TFieldDescriptor* info = descriptorOf(field.codeFor(risk));
        if (!info) continue;
        if (walk == FieldWalk::Compare ? info->logLetter == 0 || !info->logged
                                       : info->mergeLetter == 0)
            continue;
        out.emplace_back(rank, info);
    }
}

std::vector<const TFieldDescriptor*> build(FieldWalk walk, WalkedRecord record) {
    Ranked ranked;
    switch (record) {
    case WalkedRecord::Template:
        collect(ranked, sharedItemFields(), walk, false);
        collect(ranked, templateFields(), walk, false);
        break;
    case WalkedRecord::ProdRisk:
        collect(ranked, sharedItemFields(), walk, true);
        collect(ranked, prodRiskFields(), walk, true);
        break;
    case WalkedRecord::Question:
        collect(ranked, questionFields(), walk, false);
        break;
    case WalkedRecord::QuestionAction:
        collect(ranked, actionFields(), walk, false);
        break;
    case WalkedRecord::RiskAction:
        collect(ranked, actionFields(), walk, true);
        break;
    }
    // Equal ranks keep their order of collection: a shared field at rank 3 stays ahead of a
    // template field at rank 3.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TFieldDescriptor*> fields;
    fields.reserve(ranked.size());
    for (const auto& [rank, info] : ranked) fields.push_back(info);
    return fields;
}

// Must match the number of WalkedRecord values, which index the table directly.
constexpr size_t kRecords = 5;

} // namespace

std::span<const TFieldDescriptor* const> walkedFields(FieldWalk walk, WalkedRecord record) {
    // Static, so the returned spans stay valid after the call.
    static const auto walks = [] {
        std::array<std::array<std::vector<const TFieldDescriptor*>, kRecords>, 2> all;
        for (size_t w = 0; w < 2; ++w)
            for (size_t r = 0; r < kRecords; ++r)
                all[w][r] = build(static_cast<FieldWalk>(w), static_cast<WalkedRecord>(r));
        return all;
    }();
    return walks[static_cast<size_t>(walk)][static_cast<size_t>(record)];
}

} // namespace korva
