#include "platform/JulianDay.h"

namespace korva {

void DecodeJulian(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day) {
    if (dayNumber < 1) {
        year = month = day = 0;
        return;
    }
    int64_t j = 4 * int64_t{dayNumber} - 6884477;
    int64_t c = j / 146097;
    int64_t d = 4 * ((j % 146097) / 4) + 3;
    int64_t r = d / 1461;
    int64_t e = 5 * (((d % 1461) + 4) / 4) - 3;
    int64_t m = e / 153;
    day = static_cast<int32_t>(((e % 153) + 5) / 5);
    if (m < 10) {
        month = static_cast<int32_t>(m + 3);
        year = static_cast<int32_t>(100 * c + r);
    } else {
        month = static_cast<int32_t>(m - 9);
        year = static_cast<int32_t>(100 * c + r + 1);
    }
}

} // namespace korva
