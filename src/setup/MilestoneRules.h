#pragma once
// The rules of the two milestone windows, apart from their widgets: the working copy of the
// milestones, the date shift of later milestones, sorting and moving milestones, the checks of
// "Modify/Customize Milestones" before it writes, and the checks of "Set Milestone Dates"
// (the issues listed under its list).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Element.h"

namespace korva {

// The range of the milestone date fields: 18 March 1966 to 31 December 2099.
inline constexpr int32_t kMilestoneMinDay = 2439203;
inline constexpr int32_t kMilestoneMaxDay = 2488069;
// Milestones an element can use; the editor needs at least two.
inline constexpr int32_t kMilestoneMax = 32;
inline constexpr int32_t kMilestoneMin = 2;
// Field lengths of the editor, in bytes.
inline constexpr size_t kMilestoneNameLength = 12;
inline constexpr size_t kMilestoneCaptionLength = 96;
inline constexpr size_t kMilestoneTextLength = 1024;

inline constexpr const char* kDateShiftQuestion = "Automatically adjust later milestone dates?";

// One milestone as the editor holds it: its texts and its date (0 = none).
struct MilestoneEntry {
    std::string name;
    std::string caption;
    std::string text;
    int32_t date = 0;
    friend bool operator==(const MilestoneEntry&, const MilestoneEntry&) = default;
};

// The editor's working copy: 32 slots, of which 0 .. count - 1 are in use.
struct MilestoneWorkSet {
    std::array<MilestoneEntry, kMilestoneMax> entries{};
    int32_t count = 0;
};

// The element's milestones 0 .. count - 1; later slots empty.
MilestoneWorkSet loadMilestoneWorkSet(const TElement& element);

// Whether leaving milestone `index` (whose date on entry was `entryDate`) asks the date-shift
// question: it has a date, it had one on entry, the date changed, and some later milestone of
// 0 .. count - 1 has a date.
bool dateShiftApplies(const int32_t* dates, int32_t count, int32_t index, int32_t entryDate);
// Adds `delta` to every dated milestone after `index` (up to count - 1), each kept inside the
// date range. Returns the indexes that changed.
std::vector<int32_t> shiftLaterDates(int32_t* dates, int32_t count, int32_t index, int32_t delta);

// The dates of the working set, and writing them back.
std::array<int32_t, kMilestoneMax> workSetDates(const MilestoneWorkSet& set);
void setWorkSetDates(MilestoneWorkSet& set, const std::array<int32_t, kMilestoneMax>& dates);

// Sorts milestones 0 .. count - 1 by date, undated ones last, equal dates by name (byte order).
void SortMilestones(MilestoneWorkSet& set);
// Moves the texts and date of milestone `from` to place `to`; those between shift one place
// towards `from`. Both must lie in 0 .. count - 1.
void moveMilestone(MilestoneWorkSet& set, int32_t from, int32_t to);

// The checks of Ok, in their order. Each answers the first offending index, or -1.
int32_t firstUndatedMilestone(const MilestoneWorkSet& set);
bool hasBlankMilestoneField(const MilestoneWorkSet& set);
// The first i whose date is earlier than milestone i - 1's.
int32_t firstMilestoneOutOfOrder(const MilestoneWorkSet& set);
// The first i whose date equals milestone i - 1's.
int32_t firstMilestoneSameDate(const MilestoneWorkSet& set);

inline constexpr const char* kAllDatesMessage = "All Dates must be filled in!";
inline constexpr const char* kBlankFieldsMessage = "Fields should not be left blank!";
std::string outOfOrderMessage(const std::string& upper, const std::string& lower);
std::string sameDateMessage(const std::string& first, const std::string& second);

// Runs the checks of Ok with their messages (through platform::ui()); true when the working set
// may be written. Sorting when the user asks for it happens in `set` (`sorted` then true).
bool confirmMilestoneOk(MilestoneWorkSet& set, bool& sorted);

// Writes the working set into the element: the count, then each milestone's texts and date
// where they changed. A changed count places every process risk again among the milestones;
// any changed field recomputes the activity dates and levels. True when anything changed (the
// element is then marked modified).
bool applyMilestoneWorkSet(TElement& element, const MilestoneWorkSet& set);

// ---- Set Milestone Dates ----

// The issues of the dates of milestones 0 .. last: bit i of `issues` set for a milestone
// with an issue, and the lines of the issues memo.
struct MilestoneIssues {
    uint32_t issues = 0;
    std::string memo; // the memo's whole text
    bool any() const { return issues != 0; }
    bool has(int32_t index) const { return (issues >> index) & 1u; }
};
inline constexpr const char* kNoIssuesText = "No issues with milestone dates.";
MilestoneIssues validateMilestoneDates(const int32_t* dates, int32_t last, const TElement& element);

// Writes the 32 working dates into the milestone slots; when the element is modified after
// that, recomputes the activity dates and levels of all items. True when a date changed.
bool writeMilestoneDates(TElement& element, const std::array<int32_t, kMilestoneMax>& dates);

} // namespace korva
