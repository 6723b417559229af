#pragma once
// File masks of the Explorer-style dialogs: matching a name against a mask list, and the
// filter string that fills their file-type box.
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// One mask: letters compare without regard to case (ASCII), "*" matches any run of
// characters, "?" one character, "[abc]", "[a-z]" one character of the set and "[!abc]" one
// outside it. A malformed set ("[" without "]") matches nothing.
bool matchesMask(std::string_view name, std::string_view mask);

// True when `fileName` matches one of the masks: "," separates like ";", blanks and control
// characters after a separator are ignored (those before it belong to the mask). A mask
// without a "/" is matched against the last path component of `fileName` only; a mask with
// one is matched against the whole path.
bool MatchesMaskList(std::string_view fileName, std::string_view masks);

// A filter string "Description|masks|Description|masks": the descriptions for the file-type
// box and the mask entries, pair by pair. A trailing description without masks is dropped.
struct FileFilter {
    std::vector<std::string> descriptions;
    std::vector<std::string> masks;
};
FileFilter parseFilter(std::string_view filter);

// The mask list in force for the file type `index` of the filter: its masks in upper case,
// or "*.*" when the filter has no pairs.
std::string masksForFileType(const FileFilter& filter, size_t index);

} // namespace korva
