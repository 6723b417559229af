#pragma once
// Automated data entry: fills an element from the plain text of an RTF document written to the
// outline grammar (setup/RtfOutline.h). Process-risk and question lines name items of the
// element by their outline numbers (category number in the group, the item's number in its
// category, the question's number in its process risk); the bracketed fields under them set
// notes, persons, dates, answers, weights, references, search words and actions.
//
// One run keeps a log of what could not be applied and remembers which characters of the text
// were used, so the window can show everything unused in red. The element is changed in memory
// and marked modified; nothing goes into its change log, which is why elements kept on a
// server and extract files are refused (MayRunDataEntry).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

// Documents larger than this are refused before they are read.
inline constexpr uint64_t kMaxRtfDocumentBytes = 32ull * 1024 * 1024;
// An action's text keeps at most this many characters of the document's value.
inline constexpr size_t kAdeActionTextLength = 128;

// The separator between the log and the document's text (74 underscores).
extern const char* const kAdeLogSeparator;

// Why data entry is refused on an element, or empty when it may run.
std::string dataEntryRefusal(const TElement& element);

// Reads an RTF document (bounded by kMaxRtfDocumentBytes) and converts it to plain text. False
// with a message for the user when it cannot be read.
bool loadRtfDocument(const platform::NativePath& path, std::string& plainText, std::string& error);

// How actions enter and leave a question's list, so the element's object index stays right.
struct AdeActionListEdits {
    // Appends and registers; the 0-based position, or -1 when the list takes no more.
    std::function<int32_t(TElement&, TActionItemList&, std::unique_ptr<TActionItem>&)> add;
    // Removes the action at a 0-based position.
    std::function<bool(TElement&, TActionItemList&, int32_t)> remove;
};

// One stretch of the plain text, used or not (positions 1-based).
struct AdeTextRun {
    int32_t start = 1;
    int32_t length = 0;
    bool processed = false;
};

class RtfDataEntry {
public:
    RtfDataEntry(TElement& element, AdeActionListEdits edits);

    // Processes the whole text: every outline line and its fields, the log with the separator
    // behind it, and the CR and LF positions marked as used. Asks through platform::ui() when a
    // question's text differs from the element's.
    void process(std::string_view plainText);

    const std::string& text() const { return text_; }
    const std::string& log() const { return log_; }
    // Whether the character at the 1-based position was used.
    bool isProcessed(int32_t pos) const;
    // The text as maximal runs of used and unused characters.
    std::vector<AdeTextRun> runs() const;

    // The outline line at pos and the fields of its block; pos is left where the main scan
    // continues and message holds the log entry (empty when there is nothing to report).
    void processCategory(int32_t& pos, std::string& message);
    void processTemplate(int32_t& pos, std::string& message);
    void processQuestion(int32_t& pos, std::string& message);

    // 1-based index of the process risk among the element's process risks, -1 for none.
    int32_t getTemplateNumber(int32_t categoryNumber, int32_t templateNumber) const;
    // 1-based index of the question in the element's question list, -1 for none.
    int32_t getQuestionNumber(int32_t categoryNumber, int32_t templateNumber,
                              int32_t questionNumber) const;
    // The id of the person of that name, added when unknown; 0 for a blank name or a full
    // personnel list.
    uint32_t parsePersonData(std::string_view name);
    // Day number of a month/day/year text (blanks ignored); 0 for an empty date or "//", -1 for
    // a text that is not a date.
    static int32_t parseDate(std::string_view text);

private:
    struct Field {
        uint8_t code = 0;
        std::string value;
    };
    struct QuestionBlock;

    // Reads the fields of the block behind pos: `apply` is called with each field of
    // [firstCode, lastCode] and says whether it was accepted. Stops on the next outline line
    // of levels 1 to 3 (pos then on it) or at the end of the text.
    void scanFields(int32_t& pos, uint8_t firstCode, uint8_t lastCode,
                    const std::function<bool(const Field&)>& apply);
    bool applyQuestionField(QuestionBlock& block, const Field& field);
    void finishQuestionBlock(QuestionBlock& block);
    TActionItem* nextAction(TQuestion& question);

    // The line from pos to just before its LF, and the position of that LF (one past the end
    // when the text ends first).
    std::string lineAt(int32_t pos, int32_t& lineFeed) const;
    void markRange(int32_t first, int32_t count);
    // The position of the first "[" or "]" at or after `from` (npos for none).
    size_t nextBracket(size_t from);

    TElement& element_;
    AdeActionListEdits edits_;
    std::string text_;
    std::string log_;
    std::vector<uint8_t> processed_;
    size_t bracketFrom_ = std::string::npos; // the last bracket search: where it started
    size_t bracketAt_ = 0;                   // and what it found
};

} // namespace korva
