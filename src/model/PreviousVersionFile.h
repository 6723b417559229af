#pragma once
// Reading element files of the previous generation ("KORVA 3", versions 4 to 7) into a current
// element in memory. They are never written: the converted element takes the file's name with
// the extension ".k4e" and is saved in the current format on the user's first save.
//
// The previous format knows only process risks (templates with their questions and actions),
// persons and milestones. Counters the current header has and the previous one has not
// (update counter, baseline count, last server transaction) start at 0, and the last object
// identity is the highest one handed out while converting.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "model/ScrambleStream.h"

namespace korva {

// Converts the previous-version file in `stream` into `element` (created, its name already
// read). 0 converted; 1 failed or the key prompt was cancelled or given up (the element's
// file is closed); 2 not a previous-version element file of versions 4 to 7 with file type 2.
// A damaged text chain shows "There is an error in this element file." once and keeps what
// was read.
int32_t ConvertV3Element(TElement& element, TElementStream& stream);

// Makes the element file reader hand previous-version files to ConvertV3Element.
void installPreviousVersionConverter();

// The 6-byte real of the previous generation as a single-precision value.
float real48ToFloat(const uint8_t bytes[6]);

// The keyword field of a question from the three stored ones: the first followed by each
// further non-empty one, joined by ", " when any of the three holds a blank, a double quote
// or a comma, else by a blank; cut to 128 characters.
std::string joinKeywords(std::string_view first, std::string_view second, std::string_view third);

// Fills milestones 0 to 31 of the element from a milestone text; the milestone count becomes
// 1 + the highest number found (0 when none).
void readMilestoneText(TElement& element, std::string_view text);

} // namespace korva
