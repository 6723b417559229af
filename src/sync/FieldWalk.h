#pragma once
// The fields the change-log comparison and the merge walk in each kind of item record, taken
// from the records' field description (model/ItemFields.h) in the order it gives them there,
// each as its change-log descriptor (sync/FieldTable.h).
#include <span>

#include "sync/FieldTable.h"

namespace korva {

enum class FieldWalk : uint8_t { Compare, Merge };

enum class WalkedRecord : uint8_t {
    Template,
    ProdRisk, // product risks and problems
    Question,
    QuestionAction,
    RiskAction, // the actions of product risks and problems
};

// The descriptors of the fields `walk` takes in a record of the given kind, in their order. A
// described field whose code has no descriptor, or whose descriptor has no letter for the walk,
// is left out.
std::span<const TFieldDescriptor* const> walkedFields(FieldWalk walk, WalkedRecord record);

} // namespace korva
