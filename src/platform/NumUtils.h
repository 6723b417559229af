#pragma once
// The two rounding helpers every computation of the program shares: the rounding
// multiply-divide of the platform and rounding to the nearest integer with ties to even.
#include <cstdint>

namespace korva {

// number × numerator / denominator with a 64-bit intermediate, rounded to the nearest integer
// with halves away from zero (so MulDiv(3, 5, 10) is 2 and MulDiv(-3, 5, 10) is -2). Gives -1
// when the denominator is 0 or the result does not fit 32 bits, as the platform routine does.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// The integer nearest to `value`, a tie going to the even neighbour (2.5 gives 2, 3.5 gives 4).
// Values outside the 64-bit range saturate; NaN gives 0.
int64_t RoundHalfEven(double value);

} // namespace korva
