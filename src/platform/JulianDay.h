#pragma once
// The calendar date of a day number: the element model's dates and the reader's publication
// dates both need it, and the reader needs nothing else of the model.
#include <cstdint>

namespace korva {

// Calendar date of a day number of the Gregorian calendar (1 January 2000 = 2451545); all three
// 0 for a day number below 1.
void DecodeJulian(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day);

} // namespace korva
