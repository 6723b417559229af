#pragma once
// The milestone file (".kms"): the texts of an element's milestones and the spacing of their
// dates, as plain text. Each milestone is six lines ended by CR LF: its number and ":", the
// name, the caption, the description between ">>" and "<<" (it may span lines), the date as
// mm/dd/yyyy ("  /  /    " for none) and an empty line.
//
// Reading keeps only the spacing: the dates are moved so that milestone 0 keeps the date it
// has. A file is read and checked whole before anything changes; one that is cut short,
// damaged or too large changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/MilestoneRules.h"

namespace korva {

inline constexpr const char* kMilestoneFileFilter = "Milestones File  (*.kms)|*.kms";
inline constexpr const char* kMilestoneFileExtension = "kms";
inline constexpr const char* kOpenMilestoneFileTitle = "Open KORVA Milestones File";
inline constexpr const char* kMilestoneOverwriteQuestion =
    "File already exists; do you wish to overwrite it?";
inline constexpr const char* kMilestoneSavedMessage =
    "The currently displayed milestone information has been saved.";
inline constexpr const char* kMilestoneCreateFailed = "Unable to create file!";
inline constexpr const char* kMilestoneReadFailed = "Unable to read from file!";
inline constexpr const char* kMilestoneLoadedMessage =
    "Milestone information has been loaded.\r\rNote: Milestone files do not store actual "
    "milestone dates;\rThey simply store the relative time between dates. When a\rmilestone "
    "file is opened, all milestone dates are recalculated \rfrom the existing first milestone "
    "date using these offsets.";

// Larger files are refused unread: 32 entries at their longest take about 37 KiB.
inline constexpr uint64_t kMaxMilestoneFileBytes = 256 * 1024;

// The text of the file for milestones 0 .. count - 1.
std::string formatMilestoneFile(const MilestoneWorkSet& set);

// Reads the text into the working set: entries 0 .. 31 found in ascending order (a missing
// one empties its slot), texts as stored, dates relative to entry 0 moved onto milestone 0's
// current date. When the highest entry found is above 0 the count becomes that + 1.
// `highest` receives the highest entry number. False, with `set` unchanged, when the text is
// not a milestone file (no entry, an entry cut short, a field longer than the editor takes).
bool parseMilestoneFile(std::string_view text, MilestoneWorkSet& set, int32_t& highest);

} // namespace korva
