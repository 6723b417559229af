#include "controls/DateField.h"

namespace korva {

TDateWrite resolveDateWrite(int32_t oldValue, int32_t value, int32_t systemToday, int32_t minDay,
                            int32_t maxDay, bool loading) {
    TDateWrite w;
    int32_t newValue = 0;
    if (value > 0) {
        // The picker would refuse (or clamp) such a day; the field keeps what it shows and its
        // blank state, and nothing changed, so nothing is reported.
        if (!dayInRange(value, minDay, maxDay)) return w;
        w.assignDay = true;
        w.day = value;
        w.blank = false;
        newValue = value;
    } else {
        // The picker keeps some date while blank; today's when it can hold it.
        w.assignDay = dayInRange(systemToday, minDay, maxDay);
        w.day = systemToday;
        w.blank = true;
    }
    w.accepted = true;
    w.notify = !loading && newValue != (oldValue > 0 ? oldValue : 0);
    return w;
}

} // namespace korva
