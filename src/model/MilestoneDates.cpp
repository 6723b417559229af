#include "model/MilestoneDates.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// Number of milestones that can actually be read: the count in use, bounded by the slots.
int32_t usableMilestones(const TElement& element) {
    const int64_t slots = static_cast<int64_t>(element.milestones.size());
    return static_cast<int32_t>(std::clamp<int64_t>(element.milestoneCount, 0, slots));
}

int32_t milestoneDate(const TElement& element, int32_t index) {
    return element.milestones[static_cast<size_t>(index)].date;
}

// The whole days of `days`, truncated toward zero. The fraction comes back from single
// precision: 7 of 10 days is stored as 0.69999999 and would read back as 6 days, so a value
// within a thousandth of a day of the next whole day (away from zero) counts as that day.
int32_t wholeDays(double days) {
    constexpr double kTolerance = 1e-3;
    if (std::isnan(days)) return 0;
    const double nudged = days + std::copysign(kTolerance, days);
    const double whole = std::trunc(nudged);
    return static_cast<int32_t>(std::clamp(whole, double{INT32_MIN}, double{INT32_MAX}));
}

int32_t AddDays(int32_t date, int32_t days) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{date} + days, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t startDateLead(const TElement& element) {
    const int32_t count = usableMilestones(element);
    if (count == 0) return 0;
    const int64_t span = int64_t{milestoneDate(element, count - 1)} - milestoneDate(element, 0);
    // Integer form of trunc(0.24 × span): exact, and truncating toward zero like it.
    const int64_t lead = span * kStartLeadPercent / 100;
    return static_cast<int32_t>(std::min<int64_t>(lead, kMaxStartLead));
}

bool ComputeStartDate(const TElement& element, TItem& item) {
    item.startDate = AddDays(item.begActivityDate, -startDateLead(element));
    return true;
}

bool ActivityDateToMilestone(const TElement& element, TItem& item) {
    const int32_t count = usableMilestones(element);
    const int32_t date = item.begActivityDate;
    int32_t i = 0;
    while (i < count - 1 && milestoneDate(element, i + 1) <= date) ++i;
    const int64_t base = count > 0 ? milestoneDate(element, i) : 0;
    if (i < count - 1) {
        const int64_t interval = int64_t{milestoneDate(element, i + 1)} - base;
        // A zero interval can only happen before the first milestone (both share one date):
        // there is no place between them, so the item sits on the first milestone.
        item.beginActivityPct = interval == 0
                                    ? 0.0f
                                    : static_cast<float>(static_cast<double>(date - base) /
                                                         static_cast<double>(interval));
    } else {
        item.beginActivityPct = static_cast<float>(date - base);
    }
    item.beginActivityMS = static_cast<uint8_t>(i);
    return ComputeStartDate(element, item);
}

void MilestoneToActivityDate(const TElement& element, TItem& item) {
    const int32_t count = usableMilestones(element);
    if (count > 0) {
        const int32_t m = item.beginActivityMS;
        const double fraction = item.beginActivityPct;
        if (m < count - 1) {
            const int32_t base = milestoneDate(element, m);
            const double interval = static_cast<double>(milestoneDate(element, m + 1)) - base;
            item.begActivityDate = AddDays(base, wholeDays(fraction * interval));
        } else {
            // At or past the last milestone in use: days after the last milestone.
            item.begActivityDate = AddDays(milestoneDate(element, count - 1), wholeDays(fraction));
        }
    }
    ComputeStartDate(element, item);
}

void MilestoneToActivityDate(const TElement& element, TItem& item, int32_t statedDate,
                             double fractionPrecision) {
    MilestoneToActivityDate(element, item);
    const int32_t count = usableMilestones(element);
    if (statedDate == 0 || count == 0 || statedDate == item.begActivityDate) return;
    const int32_t m = item.beginActivityMS;
    const bool between = m < count - 1;
    const double base = milestoneDate(element, between ? m : count - 1);
    const double interval = between ? milestoneDate(element, m + 1) - base : 1.0;
    const double offset = static_cast<double>(item.beginActivityPct) * interval;
    // Half a unit of the last decimal and the single precision of the stored fraction, spread
    // over the interval, plus the tolerance of the whole days.
    const double slack = (fractionPrecision + 2e-7) * std::abs(interval) + 1e-3;
    if (std::abs(offset - (statedDate - base)) <= slack) {
        item.begActivityDate = statedDate;
        ComputeStartDate(element, item);
    }
}

} // namespace korva
