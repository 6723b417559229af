#pragma once
// Milestone-relative dates. An item's begin-activity date is kept both as a day number and as
// a place among the element's milestones: the index of a milestone and the fraction of the way
// to the next one (for the last milestone, a number of days after it). When milestones move,
// the dates follow. The start date, from which an item's assessment is due, lies a lead before
// the begin-activity date: 24 % of the programme's span, at most 540 days.
#include <cstdint>

#include "model/Element.h"

namespace korva {

constexpr int32_t kStartLeadPercent = 24;
constexpr int32_t kMaxStartLead = 18 * 30;

// The lead of the start date for the element's milestones (0 without milestones).
int32_t startDateLead(const TElement& element);

// startDate := begActivityDate - StartDateLead. Always true.
bool ComputeStartDate(const TElement& element, TItem& item);

// beginActivityMS and beginActivityPct from begActivityDate: the last milestone on or before
// the date (0 when it lies before milestone 1) and the fraction of the interval to the next
// one, or the days past the last milestone; then the start date. Always true. When the date
// lies before the first milestone and the first two share one date, the fraction is 0.
bool ActivityDateToMilestone(const TElement& element, TItem& item);

// begActivityDate from beginActivityMS and beginActivityPct, then the start date. An index
// past the milestones in use counts its days from the last milestone; without milestones the
// date stays as it is.
void MilestoneToActivityDate(const TElement& element, TItem& item);

// The same, for a fraction read back from text written to a few decimals: `statedDate`, the
// date stored beside the fraction, is kept when the fraction (exact to within
// `fractionPrecision`) cannot tell it from the derived date. On long intervals the rounding of
// the fraction alone can move the date by a day.
void MilestoneToActivityDate(const TElement& element, TItem& item, int32_t statedDate,
                             double fractionPrecision);

} // namespace korva
