/*
 * Writes one element file per person by changing the open element in place, saving a copy and
 * changing it back. DoAutoExtraction drives this: for each named person it fills the extract-scope
 * results, rewrites the header fields, saves, keeps a base copy and restores the header. Two stack
 * guards hold what this disturbs, one the header, the other the primary filter with its state
 * string, the scope results and the modified flag, so early exits and exceptions undo it too. The
 * text helpers build and take apart names, and collectPersonScope finds the same scope as
 * identities, through a filter of its own.
 */
#include "sync/Extract.h"

#include <array>
#include <string>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "sync/ExtractBase.h"

namespace korva {

namespace {

constexpr uint8_t kAllRoles = filterBit(kRoleInitiate) | filterBit(kRoleMonitor) |
                              filterBit(kRoleApprove) | filterBit(kRolePerform);

// InitFilter comes first, and the person's settings go on top of it. The name is cut to the
// filter's capacity, so a longer one is looked for by its beginning only.
void setPersonScopeFilter(TFilter& filter, std::string_view personName) {
    InitFilter(filter);
    filter.page1Hide = 1;
    filter.page2Show = 1;
    filter.page3Show = 1;
    filter.personName = TakeLeft(personName, static_cast<int32_t>(kFilterPersonNameCapacity));
    filter.personRoles = kAllRoles;
}

// The extract-scope results of an element, kept and put back.
struct TScopeResults {
    std::array<FilterBitSet, kGroupCount> items{};
    FilterBitSet questions{};

    // Questions are kept for group 0 alone, the one group whose questions are tested against the
    // scope here.
    void keep(const TElement& element) {
        for (size_t g = 0; g < items.size(); ++g)
            items[g] = element.riskTypes[g].filterBits[fmExtractScope];
        questions = element.riskTypes[0].questionFilterBits[fmExtractScope];
    }
    void restore(TElement& element) const {
        for (size_t g = 0; g < items.size(); ++g)
            element.riskTypes[g].filterBits[fmExtractScope] = items[g];
        element.riskTypes[0].questionFilterBits[fmExtractScope] = questions;
    }
};

// True when a question, a product risk or a problem passed the extract scope (templates do
// not count).
bool scopeHasData(const TElement& element) {
    const TRiskType& process = element.riskTypes[0];
    // A negative count gives no pass and one above kMaxQuestions is cut, so the loop stays within
    // the list. The result bit is found by the question's own number, not by the loop index.
    for (int32_t q = 0; q < std::min<int32_t>(process.questionCount, kMaxQuestions); ++q) {
        const TQuestion* question = process.questions.Get(q);
        if (question && TestBit(process.questionFilterBits[fmExtractScope], question->number))
            return true;
    }
    // Starting at 1 leaves out group 0, whose items are the templates.
    for (size_t g = 1; g < element.riskTypes.size(); ++g) {
        const TRiskType& group = element.riskTypes[g];
        for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
            const TItem* item = group.items.Get(k);
            if (item && TestBit(group.filterBits[fmExtractScope], item->position)) return true;
        }
    }
    return false;
}

// Puts back the element's header fields that one extract changes, whatever ends the write.
class TExtractHeaderGuard {
public:
    explicit TExtractHeaderGuard(TElement& element)
        : element_(element), name_(element.name), sourceId_(element.sourceId),
          fileType_(element.fileType) {}
    ~TExtractHeaderGuard() { restore(); }
    // Runs after each person and once more from the destructor; it writes the same kept values
    // each time, so repeating it does no harm.
    void restore() {
        element_.name = name_;
        element_.sourceId = sourceId_;
        element_.fileType = fileType_;
    }
    // The name as it was before the extraction. Each extract's name is built from this one, so the
    // person added for one file does not pile up in the next.
    const std::string& name() const { return name_; }

private:
    TElement& element_;
    std::string name_;
    int32_t sourceId_;
    uint8_t fileType_;
};

// Puts back the filter state, the extract-scope results and the modified flag after the
// extraction, and shows the main display's items again.
class TExtractionFrame {
public:
    // The modified flag is read in the initializer list, before the body clears it; the element
    // counts as unmodified while the copies are written.
    TExtractionFrame(const OpenElements& elements, TElement& element)
        : elements_(elements), element_(element), filter_(gPrimaryFilter), state_(gFilterState),
          modified_(element.modified) {
        scope_.keep(element);
        element.modified = 0;
    }
    ~TExtractionFrame() {
        element_.modified = modified_;
        scope_.restore(element_);
        // The primary filter is the one its state string describes; putting the kept filter
        // back rebuilds it without parsing (and without a parse warning).
        gPrimaryFilter = filter_;
        gFilterState = state_;
        // An exception leaving a destructor would end the program, so a failing refresh of the
        // display is dropped; the filter and its state string are back by then.
        try {
            ApplyFilterToElements(elements_, gPrimaryFilter, fmPrimary, -1);
        } catch (...) {}
    }

private:
    OpenElements elements_;
    TElement& element_;
    TFilter filter_;
    std::string state_;
    uint8_t modified_;
    TScopeResults scope_;
};

int AskOverwrite(const std::string& fileName) {
    return platform::ui().messageBox(
        platform::MessageKind::Confirmation,
        "File [" + fileName + "] already exists!\r\rOverwrite this file?", "",
        platform::buttons::Yes | platform::buttons::No | platform::buttons::Cancel |
            platform::buttons::YesToAll);
}

} // namespace

std::string cutRootExtensions(std::string_view text) {
    std::string result(text);
    const std::string upper = ToUpper(result);
    // npos is the largest size_t, so the minimum picks the earlier match, or the only one. The
    // position is found in the upper-case text and used on the original: "Plan.k4e.K4X" matches at
    // 4 and 8 and becomes "Plan".
    size_t cut = std::min(upper.find(".K4E"), upper.find(".K4X"));
    if (cut != std::string::npos) result.resize(cut);
    const size_t first = result.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : result.substr(first);
}

std::string proposedExtractRoot(std::string_view fileName) {
    std::string stem(fileName);
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/Plan" stays whole, while
    // "v1.2/Plan.old" loses ".old".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return cutRootExtensions(stem + ".k4x");
}

std::string rootFromChosenName(std::string_view chosen) {
    std::string name(chosen);
    const size_t open = name.find('(');
    const size_t close = name.find(')');
    // In "Plan (Ann).k4x" the brackets stand at 5 and 9, so 5 characters go and "Plan .k4x" is
    // left; the extension is not cut here.
    if (open != std::string::npos && close != std::string::npos && open < close)
        name.erase(open, close - open + 1);
    return platform::trimmed(name);
}

std::string extractPersonPart(std::string_view personName) {
    return CleanFileName(platform::trimmed(personName));
}

platform::NativePath extractFilePath(std::string_view root, std::string_view personName) {
    // The bracketed part is what rootFromChosenName takes out again. Only the person's part is
    // converted, as the root is already in the system's form.
    return platform::NativePath(platform::trimmed(root) + " (" +
                                platform::cp1252ToUtf8(extractPersonPart(personName)) + ").k4x");
}

std::string extractExampleName(std::string_view root, const TElement& element) {
    std::string name = "personnel-name";
    for (int32_t i = 0; i < std::clamp(element.personnelCount, 0, kMaxPersonnel); ++i) {
        const TPersonnel* person = element.personnel.Get(i);
        if (person && !platform::trimmed(person->name).empty()) {
            // The name is trimmed but neither cleaned nor converted, so the example can differ
            // from the name extractFilePath builds.
            name = platform::trimmed(person->name);
            break;
        }
    }
    return platform::trimmed(root) + " (" + name + ").k4x";
}

void applyExtractScope(const OpenElements& elements, int32_t elementIndex,
                       std::string_view personName) {
    // This overwrites the program's primary filter and does not put it back; DoAutoExtraction
    // relies on TExtractionFrame for that, and any other caller has to keep the filter itself.
    setPersonScopeFilter(gPrimaryFilter, personName);
    ApplyFilterToElements(elements, gPrimaryFilter, fmExtractScope, elementIndex);
}

void collectPersonScope(const OpenElements& elements, int32_t elementIndex,
                        std::string_view personName, std::unordered_set<uint32_t>& ids) {
    TElement* const open = elements.at(elementIndex);
    if (open == nullptr) return;
    TElement& element = *open;
    TScopeResults kept;
    kept.keep(element);
    TFilter filter;
    // A local filter is used, so the primary filter stays untouched.
    setPersonScopeFilter(filter, personName);
    ApplyFilterToElements(elements, filter, fmExtractScope, elementIndex);
    // Unlike scopeHasData, this starts at group 0, so templates in scope are collected too.
    // Identities are added to `ids`, which is not cleared first.
    for (size_t g = 0; g < element.riskTypes.size(); ++g) {
        const TRiskType& group = element.riskTypes[g];
        for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
            const TItem* item = group.items.Get(k);
            if (item && TestBit(group.filterBits[fmExtractScope], item->position))
                ids.insert(item->objectId);
        }
    }
    const TRiskType& process = element.riskTypes[0];
    for (int32_t q = 0; q < std::min<int32_t>(process.questionCount, kMaxQuestions); ++q) {
        const TQuestion* question = process.questions.Get(q);
        if (question && TestBit(process.questionFilterBits[fmExtractScope], question->number))
            ids.insert(question->objectId);
    }
    kept.restore(element);
}

int32_t DoAutoExtraction(const OpenElements& elements, int32_t elementIndex, std::string_view root,
                         TExtractHost& host, bool& cancelled) {
    TElement* const open = elements.at(elementIndex);
    if (open == nullptr) return 0;
    TElement& element = *open;
    auto addLine = [&](const std::string& line) {
        if (host.addLine) host.addLine(line);
    };
    auto replaceLine = [&](const std::string& line) {
        if (host.replaceLine) host.replaceLine(line);
    };
    // Cleared only once the element is known to be open; from here on the caller's variable is
    // watched for a cancel request.
    cancelled = false;
    int32_t written = 0;
    // The order matters: the header guard is made last and so destroyed first, which means the
    // element has its own name and file type again when the frame refreshes the main display.
    TExtractionFrame frame(elements, element);
    TExtractHeaderGuard header(element);

    addLine("Extract data by Personnel Assignments:");
    addLine("");
    bool yesToAll = false;
    for (int32_t i = 0; i < std::clamp(element.personnelCount, 0, kMaxPersonnel); ++i) {
        const TPersonnel* person = element.personnel.Get(i);
        if (!person) continue;
        const std::string name = platform::trimmed(person->name);
        if (name.empty()) continue;
        // The fixed text takes 19 characters, so for names of up to 17 the results start in the
        // same column.
        std::string line = PadToWidth("   Processing [" + name + "]...", 36);
        addLine(line);
        applyExtractScope(elements, elementIndex, name);
        // The header is not yet changed here, so this way out needs no restore.
        if (!scopeHasData(element)) {
            replaceLine(line + " -no data-");
            continue;
        }
        // The header is set before saving because SaveElementCopy is given just the element and
        // the path. With a long element name the cut to capacity can drop the person's part.
        element.fileType = kFileTypeExtract;
        element.sourceId = static_cast<int32_t>(person->objectId);
        element.name =
            TakeLeft(header.name() + " [" + name + "]", static_cast<int32_t>(kElementNameCapacity));
        const platform::NativePath path = extractFilePath(root, name);
        // Yes is the starting answer, so a new file, or any file after "yes to all", is written
        // without a question.
        int answer = platform::idYes;
        if (!yesToAll && platform::fileSystem().exists(path)) {
            const std::string shown = platform::pathText(path);
            answer = host.askOverwrite ? host.askOverwrite(shown) : AskOverwrite(shown);
        }
        // This answer is neither Cancel nor No, so the current file is written as well.
        if (answer == platform::idYesToAll) yesToAll = true;
        // Messages run after the question and before the test below, so a Cancel pressed meanwhile
        // stops this file too. The break leaves the header changed; its guard puts it back.
        if (host.pump) host.pump();
        if (answer == platform::idCancel) cancelled = true;
        if (cancelled) break;
        if (answer == platform::idNo) {
            replaceLine(line + " skipped.");
        } else {
            const bool ok = SaveElementCopy(element, path);
            if (ok) {
                ++written;
                // Done only after a good save, since it reads the written file back. Its result is
                // not used: a base copy that could not be kept neither changes the count nor the
                // "Ok!".
                storeExtractBase(path, element.serverFileId, person->objectId, element.fileName);
            }
            replaceLine(line + (ok ? " Ok!" : " *ERROR*"));
        }
        header.restore();
    }
    return written;
}

} // namespace korva
