#include "model/XmlPatch.h"

#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ItemCaptions.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/FileSystem.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <memory>

namespace korva {

namespace {

using platform::MessageKind;

constexpr uint64_t kMaxPatchFileSize = 512ull << 20;
constexpr const char* kNotUsable =
    "Error!  File is not a valid weight file, or unable to read file correctly.";
enum Counter { kCategories = 0, kTemplates, kQuestions, kProdRisks, kProblems };

// Ends the trial on the copy: the user cancelled it in the progress window.
struct PatchCancelled {};

// A field's content as the readers take it, decoded from the file's text after the tags around
// it were found there: a value holding the text of a tag ("&lt;/notes&gt;") is never taken for
// markup. Blanks beside the value on the tags' lines belong to it, as the export writes them;
// blanks that run over a line end lay the value out on lines of its own and are dropped.
// Content without references or line ends is given as it stands.
class FieldText {
public:
    std::string_view operator()(std::string_view raw) {
        if (raw.find_first_of("&\r\n") == std::string_view::npos) return raw;
        raw = withoutLayout(raw);
        xmlUnescapeInto(raw, buffer_);
        return buffer_;
    }

private:
    static bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
    static std::string_view withoutLayout(std::string_view raw) {
        size_t lead = 0;
        while (lead < raw.size() && blank(raw[lead])) ++lead;
        if (raw.substr(0, lead).find_first_of("\r\n") != std::string_view::npos)
            raw.remove_prefix(lead);
        size_t trail = 0;
        while (trail < raw.size() && blank(raw[raw.size() - 1 - trail])) ++trail;
        if (raw.substr(raw.size() - trail).find_first_of("\r\n") != std::string_view::npos)
            raw.remove_suffix(trail);
        return raw;
    }

    std::string buffer_;
};

// The fields of one record's block, read in one pass over its content: the block's identity is
// its first valid `objectid` element, and its fields are the other elements in order, without
// the `objectid` elements before that one. The fields are views into the block's content, so a
// block nested in others is never copied, however deep it lies.
class BlockFields {
public:
    explicit BlockFields(std::string_view content) : scanner_(content, false) {
        std::string tag;
        std::string_view value;
        FieldText decoded;
        while (scanner_.Next(tag, value)) {
            if (tag == "objectid") {
                // A valid one is the identity; an invalid one is dropped.
                uint32_t id = 0;
                if (tryParseXmlUnsigned(platform::trimmedView(decoded(value)), id)) {
                    id_ = id;
                    break;
                }
                continue;
            }
            before_.emplace_back(std::move(tag), value);
        }
    }
    // The identity, 0 when the block has none.
    uint32_t id() const { return id_; }
    bool Next(std::string& tag, std::string_view& value) {
        if (next_ < before_.size()) {
            tag = before_[next_].first;
            value = before_[next_].second;
            ++next_;
            return true;
        }
        return scanner_.Next(tag, value);
    }

private:
    XmlTagScanner scanner_;
    uint32_t id_ = 0;
    std::vector<std::pair<std::string, std::string_view>> before_; // the fields before the id
    size_t next_ = 0;
};

// How far the patch has gone, in percent: the trial on the copy takes the first half, the patch
// the second. The trial may be cancelled; the patch itself is not, once begun.
struct PatchProgress {
    const XmlPatchProgress* report = nullptr;
    int32_t from = 0;
    int32_t to = 100;
    bool cancellable = false;
    int32_t last = -1;

    void at(int32_t percent) {
        if (!report || !*report || percent == last) return;
        last = percent;
        if (!(*report)(percent) && cancellable) throw PatchCancelled{};
    }
};

class XmlPatcher {
public:
    XmlPatcher(TElement& element, int32_t mode, XmlPatchResult& result, bool quiet,
               PatchProgress* progress = nullptr)
        : e_(element), mode_(mode), result_(result), quiet_(quiet), progress_(progress) {}

    void Run(std::string_view root);

private:
    void Header(std::string_view content);
    void Person(std::string_view content);
    void Milestone(std::string_view content);
    void Section(int32_t g, std::string_view content);
    void Category(int32_t g, std::string_view content);
    void Template(std::string_view content);
    void Question(std::string_view content);
    void Action(std::string_view content, bool withRatings);
    void Risk(int32_t g, std::string_view content);

    // Tells the progress how far into the root the block at `at` starts.
    void Progress(std::string_view at);

    void Line(std::string text) {
        if (!quiet_) result_.lines.push_back(std::move(text));
    }
    bool Reporting() const { return mode_ != kXmlWeightMode; }
    void Modified() { e_.modified = 1; }
    std::string Indent() const {
        return std::string(
            static_cast<size_t>(2 * std::max<int32_t>(current_ ? current_->depth : 0, 0)), ' ');
    }
    TCategory* ownCategory(int32_t g, const TItem& item) {
        return e_.riskTypes[static_cast<size_t>(g)].categories.Get(item.catRef - 1);
    }

    TElement& e_;
    int32_t mode_;
    XmlPatchResult& result_;
    bool quiet_;
    PatchProgress* progress_;
    std::string_view root_;
    TCategory* current_ = nullptr;
    int32_t categoryNesting_ = 0;
    FieldText field_;
};

void XmlPatcher::Progress(std::string_view at) {
    if (!progress_ || root_.empty()) return;
    const auto done = static_cast<uint64_t>(at.data() - root_.data());
    const auto span = static_cast<uint64_t>(progress_->to - progress_->from);
    progress_->at(progress_->from + static_cast<int32_t>(done * span / root_.size()));
}

void XmlPatcher::Run(std::string_view root) {
    // A group holds at most 256 categories, so no deeper nesting names one of them: the file is
    // refused, as the import refuses it, before its nesting costs time and stack.
    if (nestsDeeperThan(root, "category", kMaxCategories))
        throw XmlRangeError("More than 256 categories in a group");
    root_ = root;
    XmlTagScanner scanner(root, false);
    std::string tag;
    std::string_view content;
    while (scanner.Next(tag, content)) {
        if (tag == "header") {
            Header(content);
        } else if (tag == "personnel") {
            Person(content);
        } else if (tag == "milestoneinfo") {
            Milestone(content);
        } else if (tag == "processrisks") {
            Section(0, content);
        } else if (tag == "productrisks") {
            Section(1, content);
        } else if (tag == "problemsection") {
            Section(2, content);
        } else if (tag == "category") {
            // A process-risk category standing in the root.
            if (!result_.aborted && e_.milestoneCount > 0) {
                current_ = nullptr;
                Category(0, content);
            }
        }
    }
}

void XmlPatcher::Header(std::string_view content) {
    Line("header:");
    const uint32_t lastId = e_.lastObjectId;
    const uint16_t ownFlags = kElementFlagSecurityKey | kElementFlagServerInfo |
                              kElementFlagKindMismatch | kElementFlagPropertiesRead;
    const uint16_t flags = e_.flags;
    XmlTagScanner scanner(content, false);
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (tag == "filetype") {
            // The element stays what it is: a file written for an extract or a master, or a
            // damaged type, would otherwise turn the open element into a file that no longer
            // opens. A type other than the element's own is said to be ignored.
            if (ParseXmlInt(field_(value), 0, 255, -1) != e_.fileType)
                Line("  Tag ignored: header." + tag);
            continue;
        }
        if (tag == "demo") {
            // Nor does a patch make an element a demonstration, whose dates move forward each
            // time it opens, or a demonstration an element: its marker stays its own.
            if (TakeLeft(field_(value), static_cast<int32_t>(kDemoMarkerCapacity)) != e_.demo)
                Line("  Tag ignored: header." + tag);
            continue;
        }
        if (ReadXmlHeaderField(tag, field_(value), e_)) {
            Modified();
        } else {
            Line("  Tag ignored: header." + tag);
        }
    }
    // Identities handed out stay handed out, and the flags of the open file stay its own.
    e_.lastObjectId = std::max(e_.lastObjectId, lastId);
    e_.flags = static_cast<uint16_t>((e_.flags & ~ownFlags) | (flags & ownFlags));
}

void XmlPatcher::Person(std::string_view content) {
    Progress(content);
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    TPersonnel* person = nullptr;
    if (id == 4294967295u) {
        if (e_.personnelCount >= kMaxPersonnel) {
            if (!quiet_)
                platform::ui().messageBox(MessageKind::Warning,
                                          "The element already holds 2048 persons: no person "
                                          "was added.",
                                          "", platform::buttons::OK);
            return;
        }
        auto record = std::make_unique<TPersonnel>();
        InitPersonnel(*record);
        person = appendPerson(e_, record);
        RegisterObject(e_, *person, true);
        invalidateXmlPersonCache();
        Modified();
    } else {
        person = findObjectAs<TPersonnel>(e_, kKindPerson, id);
        if (!person) return;
    }
    Line("personnel: " + person->name);
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (ReadXmlPersonnelField(tag, field_(value), *person)) {
            Modified();
        } else {
            Line("  Tag ignored: personnel." + tag);
        }
    }
}

void XmlPatcher::Milestone(std::string_view content) {
    Progress(content);
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    auto* milestone = findObjectAs<TMilestone>(e_, kKindMilestone, id);
    if (!milestone) return;
    Line("milestone: " + milestone->name);
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (ReadXmlMilestoneField(tag, field_(value), *milestone)) {
            Modified();
        } else {
            Line("  Tag ignored: milestone." + tag);
        }
    }
}

void XmlPatcher::Section(int32_t g, std::string_view content) {
    if (result_.aborted) return;
    if (e_.milestoneCount == 0) {
        if (!quiet_)
            platform::ui().messageBox(
                MessageKind::Warning,
                "Malformed XML file! (Element does not contain any milestone information.)", "",
                platform::buttons::OK);
        result_.aborted = true;
        return;
    }
    static constexpr std::string_view kIgnored[kGroupCount] = {"    Tag ignored: ProcessRisk.",
                                                               "    Tag ignored: ProductRisk.",
                                                               "    Tag ignored: Problem."};
    XmlTagScanner scanner(content, false);
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (tag == "category") {
            current_ = nullptr;
            Category(g, value);
        } else if (ReadXmlGroupField(tag, field_(value), e_, g)) {
            Modified();
        } else if (Reporting()) {
            Line(std::string(kIgnored[g]) + tag);
        }
    }
}

void XmlPatcher::Category(int32_t g, std::string_view content) {
    Progress(content);
    // A group holds at most 256 categories, so no deeper nesting names one of them; the file
    // is refused as the import refuses it, before the nesting costs time and stack.
    if (categoryNesting_ >= kMaxCategories)
        throw XmlRangeError("More than 256 categories in a group");
    struct Nesting {
        int32_t& depth;
        explicit Nesting(int32_t& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(categoryNesting_);
    TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    TCategory* category = findObjectAs<TCategory>(e_, kKindCategory, id);
    // Only a category of this section's group.
    bool inGroup = false;
    for (int32_t c = 0; category && c < group.categoryCount && !inGroup; ++c)
        inGroup = group.categories.Get(c) == category;
    if (!inGroup) category = nullptr;
    TCategory* const outer = current_;
    uint16_t weight = 0;
    if (category) {
        current_ = category;
        ++result_.matched[kCategories];
        weight = category->weight;
        if (Reporting()) Line(Indent() + "category: " + CategoryCaption(g, *category));
    }
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if ((tag == "template" && g == 0) || (tag == "risk" && g == 1) ||
            (tag == "problem" && g == 2)) {
            if (g == 0) {
                Template(value);
            } else {
                Risk(g, value);
            }
        } else if (tag == "category") {
            Category(g, value);
            current_ = category ? category : outer;
        } else if (category) {
            if (ReadXmlCategoryField(tag, field_(value), e_, *category)) {
                Modified();
            } else if (Reporting()) {
                Line(Indent() + "  Tag ignored: category." + tag);
            }
        }
    }
    if (category && category->weight != weight) ++result_.changed[kCategories];
    current_ = outer;
}

void XmlPatcher::Template(std::string_view content) {
    Progress(content);
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    auto* item = findObjectAs<TTemplate>(e_, kKindTemplate, id);
    if (!item) return;
    TCategory* const outer = current_;
    if (!current_) current_ = ownCategory(0, *item);
    if (Reporting()) Line(Indent() + "  template: " + FormatItemTitle(*item, false));
    ++result_.matched[kTemplates];
    const int32_t weight = item->weight;
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (tag == "question") {
            Question(value);
        } else if (ReadXmlTemplateField(tag, field_(value), e_, *item)) {
            Modified();
        } else if (Reporting()) {
            Line(Indent() + "    Tag ignored: template." + tag);
        }
    }
    if (item->beginActivityMS < e_.milestoneCount) {
        MilestoneToActivityDate(e_, *item, item->begActivityDate, kXmlFractionPrecision);
    } else {
        if (item->begActivityDate == 0 && !e_.milestones.empty())
            item->begActivityDate = e_.milestones[0].date;
        ActivityDateToMilestone(e_, *item);
    }
    item->level = item->name == "*" ? kLevelPlaceholder
                                    : ComputeTemplateLevel(e_, *item, true, kImpactActive);
    if (item->weight != weight) ++result_.changed[kTemplates];
    current_ = outer;
}

void XmlPatcher::Question(std::string_view content) {
    Progress(content);
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    auto* question = findObjectAs<TQuestion>(e_, kKindQuestion, id);
    if (!question) return;
    ++result_.matched[kQuestions];
    const uint16_t weight = question->maxWeight;
    if (gXmlResetNotApplicable && question->answer == kAnswerNotApplicable)
        question->answer = kAnswerUnknown;
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (tag == "action") {
            Action(value, false);
        } else if (ReadXmlQuestionField(tag, field_(value), e_, *question)) {
            Modified();
        } else if (Reporting()) {
            Line(Indent() + "      Tag ignored: question." + tag);
        }
    }
    FindNextDueAction(question->actions);
    question->baseWeight = question->maxWeight;
    if (question->maxWeight != weight) {
        const uint16_t newWeight = question->maxWeight;
        question->maxWeight = weight;
        SetQuestionWeight(e_, *question, newWeight);
        ++result_.changed[kQuestions];
    }
}

void XmlPatcher::Action(std::string_view content, bool withRatings) {
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    auto* action = findObjectAs<TActionItem>(e_, kKindAction, id);
    if (!action) return;
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (ReadXmlActionField(tag, field_(value), e_, withRatings, *action)) {
            Modified();
        } else if (Reporting()) {
            Line(Indent() + "        Tag ignored: action." + tag);
        }
    }
}

void XmlPatcher::Risk(int32_t g, std::string_view content) {
    Progress(content);
    BlockFields scanner(content);
    const uint32_t id = scanner.id();
    TProdRisk* item = g == 1 ? findObjectAs<TProdRisk>(e_, kKindProdRisk, id)
                             : findObjectAs<TProdRisk>(e_, kKindProblem, id);
    if (!item) return;
    TCategory* const outer = current_;
    if (!current_) current_ = ownCategory(g, *item);
    if (Reporting())
        Line(Indent() + (g == 1 ? "  prodRisk: " : "  problem: ") + FormatItemTitle(*item, false));
    const Counter counter = g == 1 ? kProdRisks : kProblems;
    ++result_.matched[counter];
    const int32_t weight = item->weight;
    std::string tag;
    std::string_view value;
    while (scanner.Next(tag, value)) {
        if (tag == "action") {
            Action(value, true);
        } else if (ReadXmlRiskField(tag, field_(value), e_, *item)) {
            Modified();
        } else if (Reporting()) {
            Line(Indent() + (g == 1 ? "    Tag ignored: prodRisk." : "    Tag ignored: Problem.") +
                 tag);
        }
    }
    if (item->level == 0) {
        item->level = g == 1 ? ComputeRiskLevel(e_, *item, kImpactActive)
                             : ComputeProblemLevel(e_, *item, kImpactActive);
    }
    if (item->name == "*") item->level = kLevelPlaceholder;
    FindNextDueAction(item->actions);
    if (item->weight != weight) ++result_.changed[counter];
    current_ = outer;
}

void weightReport(XmlPatchResult& result) {
    static constexpr const char* kHeadings[] = {
        "Categories:", "Process Risks (Templates):", "Questions:", "Product Risks:", "Problems:"};
    result.lines = {"Weight file applied!", ""};
    for (size_t i = 0; i < 5; ++i) {
        result.lines.emplace_back(kHeadings[i]);
        result.lines.push_back("     Matched - " + std::to_string(result.matched[i]));
        result.lines.push_back("     Changed - " + std::to_string(result.changed[i]));
        result.lines.emplace_back("");
    }
    if (gXmlPartialReset) {
        result.lines.emplace_back("");
        result.lines.emplace_back("NOTE: Some Questions that had been answered \"Partial\" now ");
        result.lines.emplace_back("have a weight that is less than 4.  Since this is an invalid ");
        result.lines.emplace_back("condition, these Questions have been reset to \"Unknown\".");
    }
}

} // namespace

uint32_t ExtractXmlObjectId(std::string& text) {
    XmlTagScanner scanner(text);
    std::string rebuilt;
    std::string tag;
    std::string_view content;
    uint32_t id = 0;
    bool found = false;
    while (!found && scanner.Next(tag, content)) {
        if (tag == "objectid") {
            found = tryParseXmlUnsigned(content, id);
            continue; // a valid one is the result, an invalid one is dropped
        }
        if (!tag.empty() && tag.back() == '/') {
            rebuilt += "<" + tag + ">";
            continue;
        }
        rebuilt += "<" + tag + ">";
        rebuilt += content;
        rebuilt += "</" + tag + ">";
    }
    rebuilt += scanner.Rest();
    text = std::move(rebuilt);
    return found ? id : 0;
}

bool SetQuestionWeight(TElement& element, TQuestion& question, int32_t weight) {
    weight = std::clamp(weight, 0, 32767);
    if (weight == question.maxWeight) return false;
    if (question.answer == kAnswerPartial && weight < 4) {
        question.answer = kAnswerUnknown;
        question.compliant = 0;
        gXmlPartialReset = true;
    }
    if (question.answer == kAnswerPartial) {
        question.compliant =
            question.maxWeight > 0
                ? static_cast<int16_t>(MulDiv(question.compliant, weight, question.maxWeight))
                : int16_t{0};
    }
    if (question.answer == kAnswerYes) question.compliant = static_cast<int16_t>(weight);
    if (weight == 0) {
        question.answer = kAnswerNotApplicable;
        question.compliant = 0;
    }
    if (question.compliant == 0 &&
        (question.answer == kAnswerYes || question.answer == kAnswerPartial))
        question.answer = kAnswerUnknown;
    question.maxWeight = static_cast<uint16_t>(weight);
    question.baseWeight = static_cast<uint16_t>(weight);
    question.lastUpdate = TodayJulian();
    element.modified = 1;
    return true;
}

namespace {

// The patch over the file's text: the text, one field's decoded value at a time and the
// element's own records are all the memory the patch takes, whatever the nesting of the blocks.
bool patchText(TElement& element, std::string& text, int32_t mode, XmlPatchResult& result,
               const XmlPatchProgress& report) {
    result = XmlPatchResult{};
    // The tags are found in the file's text as it stands and each field is decoded on its own
    // (FieldText), so that a text holding the escaped form of a tag is read as text.
    //
    // Control characters other than tab and line ends belong in no XML document and in no
    // element (no export could write them): they are dropped, and said so.
    const auto forbidden = std::remove_if(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
    });
    const bool dropped = forbidden != text.end();
    text.erase(forbidden, text.end());
    const size_t open = findNoCase(text, "<xkorva>");
    const size_t close =
        open == std::string::npos ? std::string::npos : findNoCase(text, "</xkorva>", open + 8);
    if (close == std::string::npos) {
        platform::ui().messageBox(MessageKind::Error, kNotUsable, "", platform::buttons::OK);
        result.failed = true;
        return false;
    }
    const std::string_view root = std::string_view(text).substr(open + 8, close - open - 8);
    const uint8_t modifiedBefore = element.modified;
    PatchProgress progress{&report, 0, 50, true};
    // The progress window closes before any message and when the patch is done.
    const auto done = [&progress] {
        if (progress.last >= 0 && progress.last < 100) progress.at(100);
    };

    // The trial on a copy: a value out of range stops it before the element is touched, and so
    // does the user cancelling it.
    {
        std::unique_ptr<TElement> trial;
        DeepCopyElement(true, element, trial);
        RebuildObjectRefs(*trial);
        const std::vector<int32_t> registry = riskIdRegistryContents();
        const bool partialReset = gXmlPartialReset;
        XmlPatchResult scratch;
        const auto undo = [&] {
            restoreRiskIdRegistry(registry);
            gXmlPartialReset = partialReset;
            invalidateXmlPersonCache();
        };
        try {
            progress.at(0);
            XmlPatcher(*trial, mode, scratch, true, &progress).Run(root);
        } catch (const PatchCancelled&) {
            undo();
            result.failed = true;
            result.cancelled = true;
            return true;
        } catch (const std::exception& error) {
            undo();
            progress.cancellable = false;
            done();
            platform::ui().messageBox(
                MessageKind::Error, std::string("The element was not patched:\r\r") + error.what(),
                "", platform::buttons::OK);
            result.failed = true;
            return true;
        }
        undo();
    }

    progress = PatchProgress{&report, 50, 100, false, progress.last};
    gXmlPartialReset = false;
    if (dropped && mode != kXmlWeightMode)
        result.lines.emplace_back("Control characters dropped from the file.");
    XmlPatcher(element, mode, result, false, &progress).Run(root);
    invalidateXmlPersonCache();
    if (mode == kXmlWeightMode) {
        weightReport(result);
        bool changed = false;
        for (const int32_t n : result.changed) changed = changed || n > 0;
        // Nothing changed: the element is as modified as it was before the file.
        if (!changed) element.modified = modifiedBefore;
    }
    done();
    return true;
}

} // namespace

bool patchElementFromXmlText(TElement& element, std::string_view fileText, int32_t mode,
                             XmlPatchResult& result, const XmlPatchProgress& progress) {
    std::string text(fileText);
    return patchText(element, text, mode, result, progress);
}

namespace {

bool patchFile(TElement& element, const platform::NativePath& path, int32_t mode,
               XmlPatchResult& result, const XmlPatchProgress& progress) {
    // The progress shows before the file is read, which takes its time for a large file; a
    // cancel there reads nothing.
    if (progress && !progress(0)) {
        result = XmlPatchResult{};
        result.failed = true;
        result.cancelled = true;
        return false;
    }
    std::string text;
    if (!platform::fileSystem().readFile(path, kMaxPatchFileSize, text)) {
        if (progress) progress(100);
        platform::ui().messageBox(MessageKind::Error, kNotUsable, "", platform::buttons::OK);
        result = XmlPatchResult{};
        result.failed = true;
        return false;
    }
    if (!patchText(element, text, mode, result, progress)) {
        if (progress) progress(100);
        return false;
    }
    return !result.failed && !result.aborted;
}

} // namespace

bool ApplyXmlWeightFile(TElement& element, const platform::NativePath& path,
                        bool resetNotApplicable, XmlPatchResult* result,
                        const XmlPatchProgress& progress) {
    gXmlResetNotApplicable = resetNotApplicable;
    XmlPatchResult local;
    XmlPatchResult& out = result ? *result : local;
    const int32_t mode =
        platform::upperExtension(path.fileName()) == ".XWGT" ? kXmlWeightMode : kXmlPatchMode;
    return patchFile(element, path, mode, out, progress);
}

bool patchElementFromXmlFile(TElement& element, const platform::NativePath& path,
                             XmlPatchResult& result, const XmlPatchProgress& progress) {
    result = XmlPatchResult{};
    if (platform::upperExtension(path.fileName()) != ".XML") return false;
    return patchFile(element, path, kXmlPatchMode, result, progress);
}

} // namespace korva
