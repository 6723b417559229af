#pragma once
// Weight files and the rules of the weights dialog: writing the XML weight file (".xwgt"),
// reading the older text form (".wgt"), resetting every weight to its default, and the Save,
// Load and Delete commands with their questions and messages. Every command takes effect at
// once; nothing is undone when the dialog closes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

inline constexpr int32_t kWeightFileWarningSlot = 7;
inline constexpr const char* kWeightFileWarning =
    "Weight files are only compatible with the specific\rKORVA models for which they are "
    "created.";
inline constexpr const char* kWeightFileFilter = "KORVA Weight Files (*.xwgt, *.wgt)|*.xwgt,*.wgt";

// ---- The XML weight file ----

// The description written into a file: its path up to the last "." (exclusive).
std::string weightFileDescription(const platform::NativePath& path);
// The whole file: ISO-8859-1 text, CR LF lines, the three groups with their section weights
// and category trees, items and questions with their weights and object identities.
std::string weightFileText(const TElement& element, std::string_view description);
// Writes the file whole and tells the user the outcome ("Weight file saved.", or why not).
// True when written.
bool WriteWeightFile(const TElement& element, const platform::NativePath& path,
                     std::string_view description);

// ---- The text weight file ----

// One line after the first: category, template and question number, the weight, and up to 50
// characters of the question's text (from the character right after the weight).
struct LegacyWeightLine {
    int32_t category = 0;
    int32_t templateNo = 0;
    int32_t question = 0;
    int32_t weight = 0;
    std::string text;
};

// The lines of a whole file; false (and `lines` empty) when a line after the first does not
// start with four whole numbers, or holds a weight outside 0 .. 32767. Blank lines are passed
// over.
bool parseLegacyWeightFile(std::string_view fileText, std::vector<LegacyWeightLine>& lines);

struct LegacyWeightOutcome {
    int32_t questions = 0; // the element's questions
    int32_t matched = 0;
    int32_t changed = 0;
};

// Applies the lines: each to the first question of the process risks whose identifier
// ("A-c.t.q", or with the category number two less) and text match; then every process risk's
// sums and level are computed again.
LegacyWeightOutcome applyLegacyWeights(TElement& element,
                                       const std::vector<LegacyWeightLine>& lines);
// The report text; `warning` tells whether 9 % or fewer of the questions matched.
std::string legacyWeightReport(const LegacyWeightOutcome& outcome, bool& warning);
// Reads, checks and applies a ".wgt" file and shows its report; a file that cannot be read or
// holds a bad line shows "Error in weight file!" and changes nothing.
bool ReadLegacyWeightFile(TElement& element, const platform::NativePath& path);

// ---- Reset ----

// Categories and items 10, questions 10, section weights 10, 5 and 2; each only where the
// value differs, so an element already at its defaults stays unmodified. True when anything
// changed.
bool resetWeightsToDefaults(TElement& element);

// ---- The dialog's commands ----

struct WeightsDialogHooks {
    // The file dialogs: each fills in the chosen name and returns true, or false when
    // cancelled.
    std::function<bool(platform::NativePath& name)> chooseSaveName;
    std::function<bool(platform::NativePath& name)> chooseLoadName;
    std::function<bool(platform::NativePath& name)> chooseDeleteName;
    // The results of an applied ".xwgt" file.
    std::function<void(const std::string& fileName, const std::vector<std::string>& lines)>
        showXmlResults;
    // While a file loads: "Processing..." in place of the buttons, Close disabled.
    std::function<void(bool busy)> setBusy;
    // The progress of an ".xwgt" file as it is applied, in percent; false when the user
    // cancelled.
    std::function<bool(int32_t percent)> progress;
};

void saveWeights(TElement& element, const WeightsDialogHooks& hooks);
void loadWeights(TElement& element, const WeightsDialogHooks& hooks);
void deleteWeightFile(const WeightsDialogHooks& hooks);
// ResetWeightsToDefaults, then "All weights have been reset!".
void ResetAllWeights(TElement& element);

} // namespace korva
