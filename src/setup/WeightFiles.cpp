/*
 * Saves an element's weights as XML, applies weights from XML or line-based text files, resets
 * them to defaults, and runs the save, load and delete commands through the dialog's hooks. Saving
 * builds the whole text in memory by walking group, category, item and question, then writes it in
 * one call. A text file is parsed completely before a question is changed, while XML files go to
 * ApplyXmlWeightFile. Code that changes question weights here must recount the process risks
 * afterwards, since each one stores totals and a level, and must mark the element modified.
 */
#include "setup/WeightFiles.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "controls/OptWarning.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/UteqBits.h"
#include "model/XmlPatch.h"
#include "model/XmlWriter.h"
#include "platform/FileSystem.h"
#include "platform/NumUtils.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

using platform::MessageKind;

constexpr uint64_t kMaxLegacyFileSize = 16ull << 20;
// Up to 50 characters of a line's text are kept, but textsMatch compares 30 at most, so
// differences further on do not matter.
constexpr size_t kLegacyTextLength = 50;
constexpr size_t kLegacyCompareLength = 30;
constexpr int32_t kMaxQuestionWeight = 32767;
constexpr const char* kLegacyError = "Error in weight file!";
// The three arrays are indexed by the same group number: 0 process risks, 1 product risks, 2
// problems; their order must agree with riskTypes.
constexpr const char* kGroupTags[kGroupCount] = {"processrisks", "productrisks", "problemsection"};
constexpr const char* kItemTags[kGroupCount] = {"template", "risk", "problem"};
constexpr int32_t kDefaultSectionWeights[kGroupCount] = {10, 5, 2};
constexpr int32_t kDefaultWeight = 10;

void Message(MessageKind kind, const std::string& text,
             platform::MessageButtons buttons = platform::buttons::OK) {
    platform::ui().messageBox(kind, text, "", buttons);
}

std::string upToFirstBlank(const std::string& text) {
    return text.substr(0, text.find(' '));
}

// A text inside an XML comment: "--" may not occur in it nor "-" end it, and a line break
// would split the comment line; such characters are kept apart or replaced.
std::string commentText(std::string_view text) {
    // For example "a--b-" becomes "a- -b-" with a blank at the end. The cast to unsigned keeps
    // characters from 0x80 up out of the control-character test where char is signed.
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
        out += u < 0x20 ? '?' : c;
    }
    if (!out.empty() && out.back() == '-') out += ' ';
    return out;
}

// Appends to the caller's string and holds references to it and to the element, so both must
// outlive the writer. Group is the entry point; the private methods call each other downwards, and
// depth sets only the indentation.
class WeightFileWriter {
public:
    WeightFileWriter(const TElement& element, std::string& out) : e_(element), out_(out) {}

    void Group(int32_t g) {
        const TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        out_ += "\r\n<";
        out_ += kGroupTags[g];
        out_ += ">\r\n";
        appendXmlElementLine(out_, 2, "weight", std::to_string(group.weight));
        visited_.clear();
        // The root categories: the first one and its next siblings.
        int32_t index = group.categoryCount > 0 ? 1 : 0;
        // Category indexes count from 1 and 0 ends the chain. An index that is out of range, has
        // no category or was already written stops the walk, so a chain that loops back cannot run
        // forever.
        while (index > 0 && index <= group.categoryCount && group.categories.Get(index - 1) &&
               visited_.insert(index).second) {
            Category(g, index, 2);
            index = group.categories.Get(index - 1)->nextIndex;
        }
        out_ += "</";
        out_ += kGroupTags[g];
        out_ += ">\r\n";
    }

private:
    void Open(int32_t depth, std::string_view tag) {
        out_ += "\r\n";
        // Depth must be at least 1, or the unsigned size would wrap; depth 2 indents by two
        // blanks.
        out_.append(static_cast<size_t>(2 * depth - 2), ' ');
        out_ += '<';
        out_ += tag;
        out_ += ">\r\n";
    }
    void Close(int32_t depth, std::string_view tag) {
        out_.append(static_cast<size_t>(2 * depth - 2), ' ');
        out_ += "</";
        out_ += tag;
        out_ += ">\r\n";
    }
    void Value(int32_t depth, std::string_view name, int64_t value) {
        appendXmlElementLine(out_, depth, name, std::to_string(value));
    }

    // The caller must have checked the index and entered it in visited_, because the category is
    // dereferenced here without a test.
    void Category(int32_t g, int32_t index, int32_t depth) {
        const TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        const TCategory& category = *group.categories.Get(index - 1);
        Open(depth, "category");
        appendXmlElementLine(out_, depth, "idnum", upToFirstBlank(CategoryCaption(g, category)));
        Value(depth, "weight", category.weight);
        Value(depth, "objectId", category.objectId);
        // A category's items lie side by side in the group's list and firstItem counts from 1:
        // firstItem 4 with itemCount 2 reads slots 3 and 4.
        for (int32_t k = 0; k < category.itemCount; ++k) {
            if (const TItem* item = group.items.Get(category.firstItem - 1 + k))
                Item(g, *item, depth + 1);
        }
        // Values of 0 or beyond the count are skipped. The insert stands last so that only a child
        // about to be written is marked, and one met before is not entered again, which ends
        // cycles.
        for (const uint16_t child : category.children) {
            if (child >= 1 && child <= group.categoryCount && group.categories.Get(child - 1) &&
                visited_.insert(child).second)
                Category(g, child, depth + 1);
        }
        Close(depth, "category");
    }

    void Item(int32_t g, const TItem& item, int32_t depth) {
        Open(depth, kItemTags[g]);
        appendXmlElementLine(out_, depth, "idnum", upToFirstBlank(FormatItemTitle(item, false)));
        Value(depth, "weight", item.weight);
        Value(depth, "objectId", item.objectId);
        // Only group 0 is asked for questions, so the other two groups stop at the items.
        if (const TTemplate* templ = g == 0 ? asTemplate(&item) : nullptr) {
            for (int32_t i = 0; i < templ->questionCount; ++i) {
                if (const TQuestion* question = templateQuestion(e_.riskTypes[0], *templ, i))
                    Question(*question, depth + 1);
            }
        }
        Close(depth, kItemTags[g]);
    }

    void Question(const TQuestion& question, int32_t depth) {
        Open(depth, "question");
        Value(depth, "maxWeight", question.maxWeight);
        // Other answers leave no element, so the file carries the weights and the not-applicable
        // marks but no other answer.
        if (question.answer == kAnswerNotApplicable)
            appendXmlElementLine(out_, depth, "answer", "n/a");
        Value(depth, "objectId", question.objectId);
        Close(depth, "question");
    }

    const TElement& e_;
    std::string& out_;
    std::set<int32_t> visited_; // categories written in the current group
};

// A whole number at `pos` (blanks and tabs before it skipped), which must end the line or be
// followed by a blank or tab.
bool readWholeNumber(std::string_view line, size_t& pos, int32_t& value) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) negative = line[pos++] == '-';
    const size_t digits = pos;
    int64_t number = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
        number = number * 10 + (line[pos++] - '0');
        // The test after each digit keeps a long run of digits from overflowing 64 bits.
        // 2147483648 itself still passes, because with a minus sign it is the lowest 32-bit value;
        // without one the range test below refuses it.
        if (number > int64_t{1} << 31) return false;
    }
    if (pos == digits) return false;
    if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') return false;
    number = negative ? -number : number;
    if (number > INT32_MAX || number < INT32_MIN) return false;
    // `value` is set only on success, whereas `pos` may have moved even when the result is false.
    value = static_cast<int32_t>(number);
    return true;
}

// The process risk's sums of question weights and scores, and its level, again.
void recountTemplate(TElement& element, TTemplate& item) {
    int64_t weightTotal = 0;
    int64_t scoreTotal = 0;
    for (int32_t i = 0; i < item.questionCount; ++i) {
        const TQuestion* question = templateQuestion(element.riskTypes[0], item, i);
        // A question marked not applicable counts in neither sum, so weights 10 and 5 with the
        // second one not applicable give a weight total of 10.
        if (question == nullptr || question->answer == kAnswerNotApplicable) continue;
        weightTotal += question->maxWeight;
        scoreTotal += question->compliant;
    }
    item.weightTotal = static_cast<int32_t>(weightTotal);
    item.scoreTotal = static_cast<int32_t>(scoreTotal);
    item.level = ComputeTemplateLevel(element, item, false, kImpactActive);
}

void recountTemplates(TElement& element) {
    TRiskType& group = element.riskTypes[0];
    for (int32_t i = 0; i < group.itemCount; ++i) {
        if (TTemplate* item = asTemplate(group.items.Get(i))) recountTemplate(element, *item);
    }
}

bool textsMatch(const std::string& questionText, const std::string& lineText) {
    const std::string line = platform::toAsciiUpper(platform::trimmed(lineText));
    // The line's text, cut to 30 characters, must be the beginning of the question's text,
    // ignoring ASCII case and outer blanks. "is a plan" fits the question "Is a plan approved?",
    // but not the other way round. An empty line text compares zero characters and so fits every
    // question.
    const size_t length = std::min(line.size(), kLegacyCompareLength);
    return platform::toAsciiUpper(platform::trimmed(questionText)).substr(0, length) ==
           line.substr(0, length);
}

} // namespace

// ---- The XML weight file ----

std::string weightFileDescription(const platform::NativePath& path) {
    std::string text = platform::pathText(path);
    const size_t dot = text.find_last_of('.');
    if (dot != std::string::npos) text.resize(dot);
    return text;
}

std::string weightFileText(const TElement& element, std::string_view description) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
    out += "<!--<!DOCTYPE xkorva SYSTEM \"korva.dtd\">-->\r\n";
    out += "<!--Desc: " + commentText(description) + "-->\r\n";
    out += "\r\n<xkorva>\r\n";
    WeightFileWriter writer(element, out);
    for (int32_t g = 0; g < kGroupCount; ++g) writer.Group(g);
    out += "\r\n</xkorva>\r\n";
    return out;
}

bool WriteWeightFile(const TElement& element, const platform::NativePath& path,
                     std::string_view description) {
    const std::string text = weightFileText(element, description);
    const platform::FsResult written =
        platform::fileSystem().writeFile(path, text, platform::userFileWrite());
    if (written) {
        Message(MessageKind::Information, "Weight file saved.");
        return true;
    }
    const std::string shown = platform::pathText(path);
    // A full disk or an input/output error is reported as a failed save, other errors as a file
    // that could not be created.
    if (written.error == platform::FsError::NoSpace || written.error == platform::FsError::Io) {
        Message(MessageKind::Error, "Unable to save weight file!\r\r[" + shown + "]");
    } else {
        Message(MessageKind::Warning, "Output File [" + shown + "] could not be created!",
                platform::buttons::Cancel);
    }
    return false;
}

// ---- The text weight file ----

bool parseLegacyWeightFile(std::string_view fileText, std::vector<LegacyWeightLine>& lines) {
    // The result is filled only at the very end, so a bad line anywhere leaves the caller with an
    // empty list and not with half a file.
    lines.clear();
    std::vector<LegacyWeightLine> parsed;
    // A file without a line break is all heading and gives an empty list with the result true.
    size_t start = fileText.find('\n');
    // The first line is a heading.
    start = start == std::string_view::npos ? fileText.size() : start + 1;
    while (start < fileText.size()) {
        size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string_view line = fileText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (platform::trimmed(line).empty()) continue;
        LegacyWeightLine entry;
        size_t pos = 0;
        // A line "3 2 1 10 Is a plan" means category 3, process risk 2, question 1, weight 10 and
        // then the text. A weight outside 0 to 32767 refuses the whole file.
        if (!readWholeNumber(line, pos, entry.category) ||
            !readWholeNumber(line, pos, entry.templateNo) ||
            !readWholeNumber(line, pos, entry.question) ||
            !readWholeNumber(line, pos, entry.weight) || entry.weight < 0 ||
            entry.weight > kMaxQuestionWeight)
            return false;
        entry.text = std::string(line.substr(pos, kLegacyTextLength));
        parsed.push_back(std::move(entry));
    }
    lines = std::move(parsed);
    return true;
}

LegacyWeightOutcome applyLegacyWeights(TElement& element,
                                       const std::vector<LegacyWeightLine>& lines) {
    LegacyWeightOutcome outcome;
    TRiskType& group = element.riskTypes[0];
    outcome.questions = group.questionCount;
    // The identifier of every process risk (its title up to the first blank), in index order.
    std::vector<std::pair<TTemplate*, std::string>> templates;
    for (int32_t i = 0; i < group.itemCount; ++i) {
        if (TTemplate* item = asTemplate(group.items.Get(i)))
            templates.emplace_back(item, upToFirstBlank(FormatItemTitle(*item, false)));
    }
    for (const LegacyWeightLine& line : lines) {
        const std::string tail =
            "." + std::to_string(line.templateNo) + "." + std::to_string(line.question);
        // Category 3, process risk 2, question 1 is looked up as "A-3.2.1" and as "A-1.2.1", so a
        // file whose category numbers run two higher also fits. The text then has to agree. The
        // subtraction is done in 64 bits, as the lowest 32-bit number would overflow.
        const std::string key = "A-" + std::to_string(line.category) + tail;
        const std::string shifted =
            "A-" + std::to_string(static_cast<int64_t>(line.category) - 2) + tail;
        TQuestion* found = nullptr;
        for (const auto& [item, id] : templates) {
            // A question whose number fits but whose text differs does not end the search, and the
            // first full match in list order wins.
            for (int32_t k = 1; k <= item->questionCount && !found; ++k) {
                const std::string name = id + "." + std::to_string(k);
                if (name != key && name != shifted) continue;
                TQuestion* question = templateQuestion(group, *item, k - 1);
                if (question && textsMatch(question->currentForm, line.text)) found = question;
            }
            if (found) break;
        }
        if (!found) continue;
        ++outcome.matched;
        if (SetQuestionWeight(element, *found, line.weight)) ++outcome.changed;
    }
    recountTemplates(element);
    if (outcome.changed > 0) element.modified = 1;
    return outcome;
}

std::string legacyWeightReport(const LegacyWeightOutcome& outcome, bool& warning) {
    std::string text = "Weight file results for " + std::to_string(outcome.questions) +
                       " questions:\r\rquestions matched: " + std::to_string(outcome.matched) +
                       "\rquestions changed: " + std::to_string(outcome.changed);
    // An element without questions counts as 0 percent and so gets the warning. 18 matches out of
    // 200 are 9 percent and warn, 20 are 10 percent and do not.
    const int64_t percent =
        outcome.questions > 0
            ? RoundHalfEven(100.0 * outcome.matched / static_cast<double>(outcome.questions))
            : 0;
    warning = percent <= 9;
    if (warning) {
        text += "\r\rWarning: this weight file did not match up well\rwith your project file!  "
                "Please ensure that the\rweight file is intended for use with this model.";
    }
    return text;
}

namespace {

// Runs `beforeReport` on both paths just before the message box, so that the caller can end its
// busy state before the box waits for an answer; it may be empty.
bool readLegacyWeightFileThen(TElement& element, const platform::NativePath& path,
                              const std::function<void()>& beforeReport) {
    std::string text;
    std::vector<LegacyWeightLine> lines;
    // The whole file is read and checked before any weight changes.
    if (!platform::fileSystem().readFile(path, kMaxLegacyFileSize, text) ||
        !parseLegacyWeightFile(text, lines)) {
        if (beforeReport) beforeReport();
        Message(MessageKind::Error, kLegacyError);
        return false;
    }
    const LegacyWeightOutcome outcome = applyLegacyWeights(element, lines);
    if (beforeReport) beforeReport();
    bool warning = false;
    const std::string report = legacyWeightReport(outcome, warning);
    Message(warning ? MessageKind::Warning : MessageKind::Information, report);
    return true;
}

bool weightFileWarningAccepted() {
    return ShowOptionalWarning(kWeightFileWarning, MessageKind::Information,
                               platform::buttons::OKCancel,
                               gWarningFlags[kWeightFileWarningSlot]) == platform::idOk;
}

} // namespace

bool ReadLegacyWeightFile(TElement& element, const platform::NativePath& path) {
    return readLegacyWeightFileThen(element, path, {});
}

// ---- Reset ----

bool resetWeightsToDefaults(TElement& element) {
    bool changed = false;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t c = 0; c < group.categoryCount; ++c) {
            // The |= form evaluates its right side each time; a short-circuiting || would stop
            // assigning after the first change.
            if (TCategory* category = group.categories.Get(c))
                changed |= AssignIfChangedWord(category->weight, kDefaultWeight);
        }
        for (int32_t i = 0; i < group.itemCount; ++i) {
            if (TItem* item = group.items.Get(i))
                changed |= AssignIfChangedInt(item->weight, kDefaultWeight);
        }
        // The sums need a pass of their own, after all categories and items of the group have
        // their new weights.
        for (int32_t c = 0; c < group.categoryCount; ++c) {
            if (TCategory* category = group.categories.Get(c)) SumCategoryWeights(group, *category);
        }
    }
    TRiskType& process = element.riskTypes[0];
    for (int32_t i = 0; i < process.itemCount; ++i) {
        TTemplate* item = asTemplate(process.items.Get(i));
        if (!item) continue;
        for (int32_t q = 0; q < item->questionCount; ++q) {
            if (TQuestion* question = templateQuestion(process, *item, q))
                changed |= SetQuestionWeight(element, *question, kDefaultWeight);
        }
        // The totals include the question weights, so they are recounted after the loop over this
        // item's questions.
        recountTemplate(element, *item);
    }
    for (int32_t g = 0; g < kGroupCount; ++g)
        changed |= AssignIfChangedInt(element.riskTypes[static_cast<size_t>(g)].weight,
                                      kDefaultSectionWeights[g]);
    if (changed) element.modified = 1;
    return changed;
}

void ResetAllWeights(TElement& element) {
    resetWeightsToDefaults(element);
    Message(MessageKind::Information, "All weights have been reset!");
}

// ---- The dialog's commands ----

void saveWeights(TElement& element, const WeightsDialogHooks& hooks) {
    if (!weightFileWarningAccepted() || !hooks.chooseSaveName) return;
    for (;;) {
        platform::NativePath name;
        if (!hooks.chooseSaveName(name) || name.empty()) return;
        // "plan.txt" and "plan" both become "plan.xwgt". A dot before the last slash belongs to a
        // folder and is kept, so "a.b/plan" becomes "a.b/plan.xwgt". This runs before the checks
        // below, which must see the name that is really written.
        if (platform::upperExtension(name.fileName()) != ".XWGT") {
            std::string bytes = name.bytes();
            const size_t dot = bytes.find_last_of('.');
            const size_t slash = bytes.find_last_of('/');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                bytes.resize(dot);
            name = platform::NativePath(bytes + ".xwgt");
        }
        // A link or a folder at the name: said, and the user chooses another name.
        if (!platform::saveTargetAllowed(name)) continue;
        if (platform::fileSystem().exists(name)) {
            const int answer =
                platform::ui().messageBox(MessageKind::Warning,
                                          "File [" + platform::pathText(name) +
                                              "] already exists!\r\rDo you want to overwrite it?",
                                          "", platform::buttons::YesNoCancel);
            // No goes back to the file choice, Yes falls through to the write, and the other
            // answers give up the command.
            if (answer == platform::idNo) continue;
            if (answer != platform::idYes) return;
        }
        WriteWeightFile(element, name, weightFileDescription(name));
        return;
    }
}

void loadWeights(TElement& element, const WeightsDialogHooks& hooks) {
    if (!weightFileWarningAccepted() || !hooks.chooseLoadName) return;
    platform::NativePath name;
    if (!hooks.chooseLoadName(name) || name.empty()) return;
    auto busy = [&hooks](bool on) {
        if (hooks.setBusy) hooks.setBusy(on);
    };
    // Each branch below has to switch busy off again before it shows its result or message.
    busy(true);
    const std::string extension = platform::upperExtension(name.fileName());
    if (extension == ".XWGT") {
        XmlPatchResult result;
        ApplyXmlWeightFile(element, name, true, &result, hooks.progress);
        busy(false);
        if (!result.failed && hooks.showXmlResults)
            hooks.showXmlResults(name.bytes(), result.lines);
    } else if (extension == ".WGT") {
        // The busy state ends through the callback, since this function shows its own message
        // before it returns.
        readLegacyWeightFileThen(element, name, [&busy] { busy(false); });
    } else {
        busy(false);
        Message(MessageKind::Error, "Not a valid weight file extension!");
    }
}

void deleteWeightFile(const WeightsDialogHooks& hooks) {
    if (!hooks.chooseDeleteName) return;
    platform::NativePath name;
    if (!hooks.chooseDeleteName(name) || name.empty()) return;
    const std::string extension = platform::upperExtension(name.fileName());
    // Only weight files: this command is no general file eraser.
    if (extension != ".XWGT" && extension != ".WGT") {
        Message(MessageKind::Warning, "Only weight files (.xwgt or .wgt) can be deleted here.");
        return;
    }
    const std::string shown = platform::pathText(name);
    // This command does not show the warning that save and load begin with, so this question is
    // the only confirmation before the file is removed; success is silent.
    if (platform::ui().messageBox(MessageKind::Confirmation,
                                  "Confirm permanent deletion of weight file?\r\r[ " + shown + " ]",
                                  "", platform::buttons::OKCancel) != platform::idOk)
        return;
    if (!platform::fileSystem().remove(name))
        Message(MessageKind::Error, "Unable to delete weight file!\r\r[" + shown + "]");
}

} // namespace korva
