#include "platform/NumUtils.h"

#include <cmath>
#include <limits>

namespace korva {

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{number} * numerator;
    // Work on magnitudes so that the half is added away from zero whatever the signs.
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t magnitude =
        product < 0 ? uint64_t{0} - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t divisor = denominator < 0 ? uint64_t{0} - static_cast<uint64_t>(denominator)
                                             : static_cast<uint64_t>(denominator);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (negative) {
        if (quotient > uint64_t{1} << 31) return -1;
        return static_cast<int32_t>(-static_cast<int64_t>(quotient));
    }
    if (quotient > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
    return static_cast<int32_t>(quotient);
}

int64_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it cannot be held.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value < -kLimit) return std::numeric_limits<int64_t>::min();
    // nearbyint rounds ties to even in the default rounding mode, which the program never
    // changes; compute it explicitly so a changed mode cannot alter stored values.
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    double rounded = floorValue;
    if (fraction > 0.5) {
        rounded = floorValue + 1.0;
    } else if (fraction == 0.5) {
        rounded = std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
    }
    if (rounded >= kLimit) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(rounded);
}

} // namespace korva
