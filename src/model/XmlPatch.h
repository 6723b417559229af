#pragma once
// Patching an open element from an XML file: every record of the file that carries an object
// identity is looked up in the element by identity and kind, and the fields the file gives
// overwrite the record's fields; records that match nothing are passed over. Weight files
// (".xwgt") are patched the same way in weight mode, which reports counts and changes question
// weights through SetQuestionWeight.
//
// A patch is tried on a copy of the element first: a file with a value out of range changes
// nothing at all.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

constexpr int32_t kXmlPatchMode = 1;
constexpr int32_t kXmlWeightMode = 2;

// The progress of a patch in percent, called as it goes and last with 100; false when the user
// cancelled. The first half is the trial on a copy of the element, which a cancel ends with
// nothing changed; the second half is the patch itself, which goes on to the end.
using XmlPatchProgress = std::function<bool(int32_t percent)>;
// The last percent the trial reports: a cancel up to there leaves the element untouched.
inline constexpr int32_t kXmlPatchLastCancellable = 49;

struct XmlPatchResult {
    std::vector<std::string> lines; // the results list (the weight report in weight mode)
    bool aborted = false;           // sections passed over: the element has no milestone
    bool failed = false;            // not applied: unreadable file or a value out of range
    bool cancelled = false;         // not applied: cancelled in the progress window
    // Matched and changed: categories, templates, questions, product risks, problems.
    std::array<int32_t, 5> matched{};
    std::array<int32_t, 5> changed{};
};

// The patch proper over the text of a file. False only when the text is not a usable document
// (the error box has been shown). A value out of range shows its message, leaves the element
// untouched and sets `result.failed`.
bool patchElementFromXmlText(TElement& element, std::string_view fileText, int32_t mode,
                             XmlPatchResult& result, const XmlPatchProgress& progress = {});

// Reads the file and patches (mode 2 for a ".xwgt" name, else 1), with `resetNotApplicable`
// setting the switch that turns N/A answers into Unknown first. False when the file cannot be
// read or is not usable, when a value was out of range, or when the sections were passed over.
bool ApplyXmlWeightFile(TElement& element, const platform::NativePath& path,
                        bool resetNotApplicable, XmlPatchResult* result = nullptr,
                        const XmlPatchProgress& progress = {});

// Patches from an ".xml" file in mode 1 without changing the N/A switch; false as above, and
// for a name that does not end in ".xml".
bool patchElementFromXmlFile(TElement& element, const platform::NativePath& path,
                             XmlPatchResult& result, const XmlPatchProgress& progress = {});

// Gives the question a new maximum weight and adapts its answer and score; false when the
// weight equals the current one.
bool SetQuestionWeight(TElement& element, TQuestion& question, int32_t weight);

// The first valid `objectid` element taken out of a block's content (0 when there is none).
uint32_t ExtractXmlObjectId(std::string& text);

} // namespace korva
