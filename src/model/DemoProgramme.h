#pragma once
// The demonstration element shipped beside the program: "Northgate Tramway Extension", a
// fictional light-rail programme with process risks and their questions, product risks,
// problems, action items, persons and milestones, all with readable names. Its dates are laid
// out around `today`; it carries the demonstration marker, so that every opening moves its
// dates forward by the days since it was saved and it never grows stale.
#include <cstdint>
#include <memory>

#include "model/Element.h"

namespace korva {

inline constexpr const char* kDemoProgrammeName = "Northgate Tramway Extension";

// Builds the element with its levels computed and its object index built; `today` is a Julian
// day number.
std::unique_ptr<TElement> makeDemoProgrammeElement(int32_t today);

} // namespace korva
