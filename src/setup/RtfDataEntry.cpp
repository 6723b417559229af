/*
 * Fills the first risk group of an element from a plain-text outline. process() walks the text by
 * 1-based positions and hands each category, template or question line to its handler. The
 * template and question handlers look the line up in the element, then let scanFields() read the
 * bracketed values that follow, up to the next outline line. Accepted text is marked in a bit set,
 * which runs() reports as stretches, and problems go to the log. A question's actions are gathered
 * in a QuestionBlock and reach the element when its block ends.
 */
#include "setup/RtfDataEntry.h"

#include <algorithm>
#include <cstdio>

#include "model/DueDates.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/NumUtils.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "setup/RtfOutline.h"

namespace korva {

const char* const kAdeLogSeparator =
    "\r\n__________________________________________________________________________\r\n\r\n";

namespace {

std::string Format(const char* pattern, int32_t a, int32_t b) {
    // The longest pattern passed here needs 55 bytes with two 11-character numbers and the
    // terminator; snprintf would cut anything longer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

std::string Numbers(int32_t a, int32_t b, int32_t c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

std::string withoutTrailingLineBreaks(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    return std::string(text.substr(0, end));
}

std::string withoutTrailingBreaksAndSpaces(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' '))
        --end;
    return std::string(text.substr(0, end));
}

// Person fields hold object ids.
bool assignIfChangedId(uint32_t& field, uint32_t value) {
    if (field == value) return false;
    field = value;
    return true;
}

// The partial score of "P(7)" or "Partial (7/10)": the number after the first "(" up to a "/"
// that comes before the first ")", else up to that ")". False when there is none.
bool partialNumber(std::string_view value, int32_t& number) {
    const size_t open = value.find('(');
    const size_t close = value.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return false;
    const size_t slash = value.find('/');
    // In "Partial (7/10)" the slash comes before the ")" and ends the number, giving 7; in "P(7)"
    // the ")" does.
    const size_t end = (slash != std::string_view::npos && slash < close) ? slash : close;
    // A ")" or "/" standing before the "(" would make the length below wrap around.
    if (end <= open) return false;
    std::string digits;
    for (char c : value.substr(open + 1, end - open - 1))
        if (c != ' ') digits += c;
    // The upper bound is that of the 16-bit score.
    return tryParseInt32(digits, number) && number >= 0 && number <= INT16_MAX;
}

constexpr int32_t kMaxStoredQuestionWeight = 1000;

// Scores the question from its answer, weight and partial degree as the element file does
// when it reads the question, a partial answer held between 1 and the weight less 1 as the
// answer window holds it; true when the score changed.
bool rescoreQuestion(TQuestion& question) {
    const int16_t before = question.compliant;
    ComputeQuestionScore(question);
    // With a weight of 1 or less the upper limit would fall below 1, which std::clamp does not
    // allow. With weight 10 a computed 0 becomes 1 and a computed 10 becomes 9.
    if (question.answer == kAnswerPartial && question.maxWeight > 1)
        question.compliant = static_cast<int16_t>(std::clamp<int32_t>(
            question.compliant, 1, std::min<int32_t>(question.maxWeight - 1, INT16_MAX)));
    return question.compliant != before;
}

} // namespace

// What the fields of one question gather until finishQuestionBlock() settles it. While set,
// `current` points to an action owned by `collected`; growing the vector moves the pointers, not
// the actions, so it stays valid.
struct RtfDataEntry::QuestionBlock {
    TQuestion* question = nullptr;
    TTemplate* owner = nullptr;
    // Set when a value really differed; it makes finishQuestionBlock() refresh the next due
    // action, the template's date and the modified mark.
    bool changed = false;
    std::string notes;
    TActionItem* current = nullptr; // the action the date and description fields go to
    bool currentDropped = false;    // the last ACTION: field was beyond the element's limit
    // Source of the due date for an action given without one: it starts at today, grows by one day
    // per action, and takes over each date read for an action.
    int32_t baseDate = 0;
    std::vector<std::unique_ptr<TActionItem>> collected;
};

// An empty result means that data entry may go ahead.
std::string dataEntryRefusal(const TElement& element) {
    if (IsServerElement(element))
        return "Automated data entry is not available for elements kept on an element server: "
               "its changes are not recorded as transactions and would never reach the server.";
    if (IsExtractElement(element))
        return "Automated data entry is not available for extract files: its changes are not "
               "recorded in the change log and would never be merged into the master file.";
    return {};
}

bool loadRtfDocument(const platform::NativePath& path, std::string& plainText, std::string& error) {
    std::string bytes;
    const platform::FsResult read =
        platform::fileSystem().readFile(path, kMaxRtfDocumentBytes, bytes);
    // Tested before the general failure so that the message can name the limit. On either failure
    // plainText keeps what it held.
    if (read.error == platform::FsError::TooLarge) {
        error = "\"" + platform::pathText(path) +
                "\" is too large for automated data entry (more than " +
                std::to_string(kMaxRtfDocumentBytes / (1024 * 1024)) + " MB).";
        return false;
    }
    if (!read) {
        error = read.message;
        return false;
    }
    plainText = RtfToPlainText(bytes);
    return true;
}

RtfDataEntry::RtfDataEntry(TElement& element, AdeActionListEdits edits)
    : element_(element), edits_(std::move(edits)) {}

bool RtfDataEntry::isProcessed(int32_t pos) const {
    // A position outside the bit set counts as not processed, so callers need no range check of
    // their own.
    if (pos < 0 || static_cast<size_t>(pos) / 8 >= processed_.size()) return false;
    return TestBit(processed_, pos);
}

void RtfDataEntry::markRange(int32_t first, int32_t count) {
    // The end is reckoned from the unraised start: first -2 with count 5 marks positions 0 to 2.
    // Marking stops at the end of the bit set.
    for (int32_t n = std::max(first, 0); n < first + count; ++n) {
        if (static_cast<size_t>(n) / 8 >= processed_.size()) return;
        SetBit(processed_, n);
    }
}

std::vector<AdeTextRun> RtfDataEntry::runs() const {
    std::vector<AdeTextRun> result;
    const int32_t length = static_cast<int32_t>(text_.size());
    for (int32_t pos = 1; pos <= length; ++pos) {
        const bool used = isProcessed(pos);
        // A run ends where the state flips: five characters with 3 and 4 processed give the runs 1
        // to 2, 3 to 4 and 5. An empty text gives no runs.
        if (result.empty() || result.back().processed != used) result.push_back({pos, 0, used});
        ++result.back().length;
    }
    return result;
}

void RtfDataEntry::process(std::string_view plainText) {
    text_.assign(plainText);
    log_.clear();
    // The remembered bracket belongs to the previous text. This pair of values matches no start,
    // so the first nextBracket() call searches afresh.
    bracketFrom_ = std::string::npos;
    bracketAt_ = 0;
    const int32_t length = static_cast<int32_t>(text_.size());
    // One bit per position and the two end markers, 0 and length + 1.
    processed_.assign(static_cast<size_t>((length + 2) / 8 + 1), 0);
    // Ten characters need bits 0 to 11, for which the formula above gives two bytes.
    SetBit(processed_, 0);
    SetBit(processed_, length + 1);

    int32_t pos = 1;
    while (pos < length) {
        int32_t row = 0;
        std::string message;
        // The handlers move pos past what they read, while the default case steps one character.
        // Fields that no handler took, such as those after a refused template line, are thus
        // stepped over and stay unmarked.
        switch (ClassifyTextPosition(text_, pos, row)) {
        case 1:
            processCategory(pos, message);
            break;
        case 2:
            processTemplate(pos, message);
            break;
        case 3:
            processQuestion(pos, message);
            break;
        default:
            ++pos;
            break;
        }
        if (!message.empty()) log_ += message + "\r\n";
    }
    log_ += kAdeLogSeparator;
    // Line breaks are marked whatever became of their line, so that runs() does not report them as
    // text left over.
    for (int32_t p = 1; p <= length; ++p) {
        const char c = text_[static_cast<size_t>(p) - 1];
        if (c == '\r' || c == '\n') markRange(p, 1);
    }
}

// Returns the text from pos up to the line feed, which is left out, and gives the line feed's
// 1-based position. For "1.1 A\nB" from position 1 that is "1.1 A" and 6. Without a line feed the
// position is one past the text, which ends the callers' loops.
std::string RtfDataEntry::lineAt(int32_t pos, int32_t& lineFeed) const {
    const size_t from = static_cast<size_t>(pos) - 1;
    size_t lf = text_.find('\n', from);
    if (lf == std::string::npos) lf = text_.size();
    lineFeed = static_cast<int32_t>(lf) + 1;
    return text_.substr(from, lf - from);
}

// The result is 1-based, so callers read the item at index - 1; -1 means not found. Items are
// compared by their stored category and template numbers, not by their place in the list.
int32_t RtfDataEntry::getTemplateNumber(int32_t categoryNumber, int32_t templateNumber) const {
    const TRiskType& group = element_.riskTypes[0];
    const int32_t count = std::min<int32_t>(group.itemCount, kMaxItems);
    for (int32_t i = 0; i < count; ++i) {
        const TTemplate* item = asTemplate(group.items.Get(i));
        if (item != nullptr && item->catIndex == categoryNumber && item->idnum == templateNumber)
            return i + 1;
    }
    return -1;
}

int32_t RtfDataEntry::getQuestionNumber(int32_t categoryNumber, int32_t templateNumber,
                                        int32_t questionNumber) const {
    const int32_t index = getTemplateNumber(categoryNumber, templateNumber);
    if (index < 0) return -1;
    const TRiskType& group = element_.riskTypes[0];
    // No null test is needed here: getTemplateNumber() has just found this item.
    const TTemplate* item = asTemplate(group.items.Get(index - 1));
    if (questionNumber < 1 || questionNumber > item->questionCount) return -1;
    if (templateQuestion(group, *item, questionNumber - 1) == nullptr) return -1;
    // Counts within the whole group's question list, from 1: with firstQuestion 12, question 3 is
    // number 14, which the caller reads with Get(13).
    return item->firstQuestion + questionNumber - 1;
}

// Gives the id of the person with this name, adding a new person to the element when there is
// none. 0 means a blank name or a person that could not be added; callers that clear a field on an
// empty value test for that first.
uint32_t RtfDataEntry::parsePersonData(std::string_view name) {
    if (trimControls(name).empty()) return 0;
    if (const uint32_t id = PersonIdByName(element_, name)) return id;
    if (element_.personnelCount >= kMaxPersonnel) return 0;
    auto person = std::make_unique<TPersonnel>();
    InitPersonnel(*person);
    person->name = trimControls(name);
    TPersonnel* added = appendPerson(element_, person);
    if (added == nullptr) return 0;
    RegisterObject(element_, *added, true);
    return added->objectId;
}

// Three kinds of result: 0 for a blank date, including an empty "  /  /  " form, a negative number
// for text without a slash, else what the date reader makes of it. Callers take 0 as nothing to do
// and a negative number as a bad date.
int32_t RtfDataEntry::parseDate(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (c != ' ') compact += c;
    if (compact.empty() || compact == "//") return 0;
    if (compact.find('/') == std::string::npos) return -1;
    // The program's one reader of month/day/year texts: two-digit years are 20yy.
    return TextToJulian(compact);
}

// Reads keyword and [value] pairs from pos until the next outline line or the end of the text, and
// leaves pos there for process(). `apply` returns true when it accepts a value; that is what marks
// the text as processed.
void RtfDataEntry::scanFields(int32_t& pos, uint8_t firstCode, uint8_t lastCode,
                              const std::function<bool(const Field&)>& apply) {
    const int32_t length = static_cast<int32_t>(text_.size());
    while (true) {
        const int32_t scanStart = pos;
        int32_t row = 0;
        uint8_t code = 0;
        while (pos <= length) {
            code = ClassifyTextPosition(text_, pos, row);
            // Codes 1 to 3 are outline lines. Any other code counts just with a row, since the row
            // picks the keyword whose length is needed below.
            if (code != 0 && (code <= 3 || row != 0)) break;
            ++pos;
        }
        if (pos > length) return; // the block runs to the end of the text
        if (code <= 3) return;    // the next outline line
        // A 0-based offset just behind the keyword: at position 20 an 8-letter keyword ends at
        // offset 27.
        const size_t keywordEnd =
            static_cast<size_t>(pos) - 1 + kAdeKeywords[static_cast<size_t>(row) - 1].text.size();
        const size_t open = nextBracket(keywordEnd);
        if (open == std::string::npos || text_[open] == ']') {
            pos = static_cast<int32_t>(keywordEnd) + 1; // no value: the keyword is skipped
            continue;
        }
        // Another "[" before the "]" means the value was not closed, so no text is taken across
        // it.
        const size_t close = nextBracket(open + 1);
        if (close == std::string::npos || text_[close] == '[') {
            pos = static_cast<int32_t>(open) + 2; // not accepted; on after the first "["
            continue;
        }
        Field field;
        field.code = code;
        field.value = withoutTrailingLineBreaks(
            trimControls(std::string_view(text_).substr(open + 1, close - open - 1)));
        // A field outside the caller's code range, such as a question's field under a template
        // line, is passed over and stays unmarked.
        const bool ours = code >= firstCode && code <= lastCode;
        // Marking starts at scanStart, so text between the previous field and this keyword is
        // marked too. With scanStart 21 and the "]" at offset 39, the 20 positions 21 to 40 are
        // marked.
        if (ours && apply(field))
            markRange(scanStart, static_cast<int32_t>(close) + 1 - scanStart + 1);
        pos = static_cast<int32_t>(close) + 2;
    }
}

size_t RtfDataEntry::nextBracket(size_t from) {
    // Keywords without values may follow each other for a long way: the last answer stands
    // for every start up to it, so a document is searched once, not once per keyword.
    if (from >= bracketFrom_ && from <= bracketAt_) return bracketAt_;
    // When no bracket is left, npos is remembered as the answer, and later starts are then
    // answered without a search.
    bracketFrom_ = from;
    bracketAt_ = text_.find_first_of("[]", from);
    return bracketAt_;
}

void RtfDataEntry::processCategory(int32_t& pos, std::string& message) {
    int32_t lineFeed = 0;
    const std::string line = lineAt(pos, lineFeed);
    int32_t c = 0, t = 0, q = 0;
    std::string rest;
    // Just the numbering is checked here: a category line changes nothing in the element, and is
    // marked up to and including its line feed.
    if (ParseOutlineNumber(line, c, t, q, rest)) {
        markRange(pos, lineFeed - pos + 1);
    } else {
        message = "Bad Parse: " + line;
    }
    pos = lineFeed;
}

void RtfDataEntry::processTemplate(int32_t& pos, std::string& message) {
    int32_t lineFeed = 0;
    const int32_t lineStart = pos;
    const std::string line = lineAt(pos, lineFeed);
    int32_t c = 0, t = 0, q = 0;
    std::string rest;
    // Moved on before the checks, so that a refused line is not met again.
    pos = lineFeed;
    // A closing parenthesis part at the end of the line is not taken as part of the template's
    // name.
    if (!ParseOutlineNumber(StripLastParenthesis(line), c, t, q, rest)) {
        message = "Bad Parse: " + line + "\r\n";
        return;
    }
    const int32_t index = getTemplateNumber(c, t);
    if (index < 0) {
        message = Format("%d.%d: Template not found!", c, t);
        return;
    }
    TTemplate& item = *asTemplate(element_.riskTypes[0].items.Get(index - 1));
    std::string name = item.name;
    // A "~" in the stored name stands as a space in the document. Apart from that the names must
    // be equal, letter case included.
    std::replace(name.begin(), name.end(), '~', ' ');
    if (rest != name) {
        message = Format("%d.%d: Template Name does not match!", c, t);
        return;
    }
    markRange(lineStart, lineFeed - lineStart + 1);
    // The stored notes lose their trailing line breaks even when the document brings no notes, and
    // that counts as a change.
    bool changed = AssignIfChangedStr(item.notes, withoutTrailingLineBreaks(item.notes));
    std::string notes;

    auto person = [this](uint32_t& field, const std::string& value, bool& changedFlag) {
        if (value.empty()) {
            // The assignment has to stand left of the ||: the other way round it would be skipped
            // once something had changed. The same order is used for the other fields.
            changedFlag = assignIfChangedId(field, 0) || changedFlag;
            return true;
        }
        const uint32_t id = parsePersonData(value);
        if (id == 0) return false; // a full personnel list: the field stays
        changedFlag = assignIfChangedId(field, id) || changedFlag;
        return true;
    };
    // The accepted fields are a range of codes, so the order of the kAde values matters here.
    scanFields(pos, kAdeNotes, kAdeBeginActivity, [&](const Field& field) {
        switch (field.code) {
        case kAdeNotes:
            changed = AssignIfChangedStr(item.notes, field.value) || changed;
            return true;
        case kAdeInitialize:
            return person(item.initialize, field.value, changed);
        case kAdeMonitor:
            return person(item.monitor, field.value, changed);
        case kAdeApprove:
            return person(item.approve, field.value, changed);
        case kAdeBeginActivity: {
            const int32_t date = parseDate(field.value);
            if (date < 0) {
                notes += "    Bad date: " + field.value + "\r\n";
                return false;
            }
            // A blank date is accepted but leaves the stored one, unlike a blank person, which
            // clears the field.
            if (date == 0) return true;
            if (AssignIfChangedInt(item.begActivityDate, date)) {
                // The milestone and the level are brought up to date with the new activity date,
                // the milestone first.
                ActivityDateToMilestone(element_, item);
                item.level = ComputeTemplateLevel(element_, item, false, kImpactActive);
                changed = true;
            }
            return true;
        }
        default:
            return false;
        }
    });
    if (changed) {
        item.lastUpdate = TodayJulian();
        element_.modified = 1;
    }
    // Field problems do not undo the fields already accepted; they are listed in the log under the
    // template's number and name.
    if (!notes.empty()) message = Format("%d.%d: ", c, t) + rest + "\r\n" + notes;
}

void RtfDataEntry::processQuestion(int32_t& pos, std::string& message) {
    int32_t lineFeed = 0;
    const int32_t lineStart = pos;
    const std::string line = lineAt(pos, lineFeed);
    int32_t c = 0, t = 0, q = 0;
    std::string rest;
    pos = lineFeed;
    if (!ParseOutlineNumber(line, c, t, q, rest)) {
        message = Numbers(c, t, q) + ": Bad Parse! [" + line + "]";
        return;
    }
    const int32_t index = getQuestionNumber(c, t, q);
    if (index < 0) {
        message = Numbers(c, t, q) + ": Question not found!  [" + rest + "]";
        return;
    }
    QuestionBlock block;
    block.question = element_.riskTypes[0].questions.Get(index - 1);
    TQuestion& question = *block.question;
    // The document may carry either form of the question. Trailing spaces and line breaks of the
    // stored text are ignored.
    if (rest != withoutTrailingBreaksAndSpaces(question.currentForm) &&
        rest != withoutTrailingBreaksAndSpaces(question.futureForm)) {
        // The message box shows its text as it stands, so "&" needs no doubling here.
        const std::string ask = Numbers(c, t, q) + ": Question text does not match!\r\n\r\n[" +
                                question.currentForm + "]\r\n[" + question.futureForm +
                                "]\r\n\r\n{" + rest + "}\r\n\rProcess question anyway?";
        // Any reply but Yes leaves the question as it was, its lines unmarked and the log without
        // an entry.
        if (platform::ui().messageBox(platform::MessageKind::Warning, ask, {},
                                      platform::buttons::YesNo) != platform::idYes)
            return;
        block.notes += "    Question text does not match!\r\n    {" + rest + "}\r\n";
    }
    // The lookup cannot fail here, as getQuestionNumber() has already found the same template.
    block.owner = asTemplate(element_.riskTypes[0].items.Get(getTemplateNumber(c, t) - 1));
    markRange(lineStart, lineFeed - lineStart + 1);
    block.baseDate = TodayJulian();
    block.changed =
        AssignIfChangedStr(question.reference, withoutTrailingLineBreaks(question.reference));

    scanFields(pos, kAdeCompliant, kAdeSearch,
               [&](const Field& field) { return applyQuestionField(block, field); });
    // Must come before the notes are tested, since finishing the block can add one.
    finishQuestionBlock(block);
    if (!block.notes.empty())
        message = Numbers(c, t, q) + ": " + question.currentForm + "\r\n" + block.notes;
}

// Finds the action that the next-action field writes to: the one at nextDueIndex if that is a
// valid place holding an action, else a new one due today. Null means that the question is at its
// action limit or that no action could be added.
TActionItem* RtfDataEntry::nextAction(TQuestion& question) {
    TActionItemList& list = question.actions;
    if (list.nextDueIndex >= 0 && list.nextDueIndex < list.count &&
        static_cast<size_t>(list.nextDueIndex) < list.items.size() &&
        list.items[static_cast<size_t>(list.nextDueIndex)])
        return list.items[static_cast<size_t>(list.nextDueIndex)].get();
    if (!edits_.add || list.count >= std::clamp(element_.maxActionCount, 0, kMaxActionItems))
        return nullptr;
    auto action = std::make_unique<TActionItem>();
    InitActionItem(*action);
    action->dueDate = TodayJulian();
    const int32_t at = edits_.add(element_, list, action);
    if (at < 0) return nullptr;
    // The new action becomes the next due one, at the place that add reported, so a second
    // next-action field finds it again.
    list.nextDueIndex = at;
    list.nextDueDate = list.items[static_cast<size_t>(at)]->dueDate;
    return list.items[static_cast<size_t>(at)].get();
}

// Applies one field to the question. True marks its text as processed, also when the value changed
// nothing; false leaves it unmarked. Actions with their dates and descriptions go into the block,
// the other fields straight into the question.
bool RtfDataEntry::applyQuestionField(QuestionBlock& block, const Field& field) {
    TQuestion& question = *block.question;
    const std::string& value = field.value;
    switch (field.code) {
    case kAdeCompliant: {
        // The three spaces let v[0] and v[1] be read even for an empty value, which then matches
        // no answer and is refused.
        const std::string v = platform::toAsciiUpper(value + "   ");
        uint8_t answer;
        int32_t number = 0;
        // Tested before the plain "N", or "N/A" would be read as No.
        if (v[0] == 'N' && (v[1] == '/' || v[1] == 'A'))
            answer = kAnswerNotApplicable;
        else if (v[0] == '?' || v[0] == 'U')
            answer = kAnswerUnknown;
        else if (v[0] == 'Y')
            answer = kAnswerYes;
        else if (v[0] == 'N')
            answer = kAnswerNo;
        else if (v[0] == 'X')
            answer = kAnswerNotApplicable;
        else if (v[0] == 'P')
            answer = kAnswerPartial;
        else
            return false; // not an answer: refused rather than guessed
        // A partial answer without a readable number is refused before anything has been changed.
        if (answer == kAnswerPartial && !partialNumber(v, number)) return false;
        // The element keeps a not-applicable question's weight where it was (its score is
        // 0) and derives a partial score from the partial degree in tenths of the weight: the
        // number given (the score, "Partial (10/20)") is stored in that form, so that the
        // answer reads back the same after a save.
        if (AssignIfChangedByte(question.answer, answer)) {
            element_.modified = 1;
            if (answer == kAnswerNotApplicable) question.baseWeight = question.maxWeight;
        }
        if (answer == kAnswerPartial) {
            // "Partial (10/20)" on a question of weight 20 gives 10 * 10 / 20 = 5 tenths. The
            // number behind the slash is not used; the weight is the question's own. A 0 is raised
            // to 1, a full score lowered to 9, and a question without weight gets 5.
            const int32_t degree =
                question.maxWeight > 0 ? MulDiv(number, 10, question.maxWeight) : 5;
            const auto tenths = static_cast<uint8_t>(std::clamp<int32_t>(degree, 1, 9));
            block.changed = AssignIfChangedByte(question.partial, tenths) || block.changed;
        }
        // Comes after the answer and the partial degree are stored, because the score is computed
        // from both.
        block.changed = rescoreQuestion(question) || block.changed;
        return true;
    }
    case kAdeWeight: {
        int32_t weight = 0;
        // The element file carries weights of 1 to 1000 (it reads any other as 10).
        if (!tryParseInt32(value, weight) || weight < 0 || weight > kMaxStoredQuestionWeight)
            return false;
        if (weight == question.maxWeight) return true;
        block.changed = true;
        if (weight == 0) {
            // No weight: the question no longer counts, as in the answer window, and keeps
            // the weight it had.
            if (AssignIfChangedByte(question.answer, kAnswerNotApplicable)) {
                question.baseWeight = question.maxWeight;
                element_.modified = 1;
            }
        } else {
            // A not-applicable question keeps the weight for the day it counts again.
            question.maxWeight = static_cast<uint16_t>(weight);
        }
        // A partial degree set earlier stays: 5 tenths are scored again against the new weight.
        // The result is not needed, as the block is already marked changed.
        rescoreQuestion(question);
        return true;
    }
    case kAdeReference:
        block.changed = AssignIfChangedStr(question.reference, value) || block.changed;
        return true;
    case kAdePerformer: {
        // An empty performer clears the field, whereas an empty action, date or description leaves
        // things as they are.
        if (value.empty()) {
            block.changed = assignIfChangedId(question.perform, 0) || block.changed;
            return true;
        }
        const uint32_t id = parsePersonData(value);
        if (id == 0) return false;
        block.changed = assignIfChangedId(question.perform, id) || block.changed;
        return true;
    }
    case kAdeNextAction: {
        if (value.empty()) return true;
        // This writes into the question's own list at once. If the block also brings ACTION:
        // fields, finishQuestionBlock() can still overwrite or replace that action.
        TActionItem* action = nextAction(question);
        if (action == nullptr) return false;
        if (AssignIfChangedStr(action->text, value.substr(0, kAdeActionTextLength)))
            element_.modified = 1;
        return true;
    }
    case kAdeAction: {
        if (value.empty()) return true;
        const int32_t limit = std::clamp(element_.maxActionCount, 0, kMaxActionItems);
        if (static_cast<int32_t>(block.collected.size()) >= limit) {
            block.notes += "    Action not added (at most " + std::to_string(limit) +
                           " actions per question): " + value.substr(0, kAdeActionTextLength) +
                           "\r\n";
            // With the flag set, the dates and descriptions that follow are refused without the
            // "appears before action" note, and do not land on the previous action.
            block.current = nullptr;
            block.currentDropped = true;
            return false;
        }
        auto action = std::make_unique<TActionItem>();
        InitActionItem(*action);
        action->text = value.substr(0, kAdeActionTextLength);
        // If today is day 100, two actions without dates are due on days 101 and 102. After a date
        // of day 120 the next action is due on day 121.
        block.baseDate += 1;
        action->dueDate = block.baseDate;
        block.current = action.get();
        block.currentDropped = false;
        block.collected.push_back(std::move(action));
        return true;
    }
    case kAdeDueDate:
    case kAdeCompleted: {
        const int32_t date = parseDate(value);
        // A blank date is accepted before the other tests, so it causes no note even without an
        // action.
        if (date == 0) return true;
        if (block.currentDropped) return false; // belongs to an action that was not added
        if (block.current == nullptr) {
            block.notes += field.code == kAdeDueDate
                               ? "    Due date appears before action!\r\n"
                               : "    Completed date appears before action!\r\n";
            return false;
        }
        if (date < 0) {
            block.notes += "    Bad date string: " + value + "\r\n";
            return false;
        }
        int32_t& target =
            field.code == kAdeDueDate ? block.current->dueDate : block.current->completed;
        const bool differs = AssignIfChangedInt(target, date);
        // Completed dates move the base as well as due dates, so the next action's default follows
        // whichever was read last.
        block.baseDate = date;
        if (differs && block.collected.empty()) block.changed = true;
        return true;
    }
    case kAdeDescription: {
        if (value.empty()) return true;
        if (block.currentDropped) return false;
        if (block.current == nullptr) {
            block.notes += "    Description appears before action!\r\n";
            return false;
        }
        // Goes to the collected action and reaches the question's list when the block is finished.
        const bool differs = AssignIfChangedStr(block.current->description, value);
        if (differs && block.collected.empty()) block.changed = true;
        return true;
    }
    case kAdeSearch:
        block.changed = AssignIfChangedStr(question.keywords, value) || block.changed;
        return true;
    default:
        return false;
    }
}

// Carries the collected actions into the question's list, refreshes what depends on changed values
// and makes the final check of the reference. It runs once per question, after all its fields have
// been read.
void RtfDataEntry::finishQuestionBlock(QuestionBlock& block) {
    TQuestion& question = *block.question;
    TActionItemList& list = question.actions;
    if (!block.collected.empty()) {
        if (block.collected.size() != list.count) {
            // The document's actions replace the question's list.
            if (edits_.remove && edits_.add) {
                // Removed from the end, so that the indexes still to come stay valid. Both
                // callbacks are required, because removing without adding would lose the
                // question's actions.
                for (int32_t i = list.count - 1; i >= 0; --i) edits_.remove(element_, list, i);
                for (auto& action : block.collected) edits_.add(element_, list, action);
                block.changed = true;
            }
        } else {
            // With equal counts the actions are paired by position, and four fields of the
            // existing ones are updated in place. Whatever else an existing action holds is kept,
            // and equal values do not count as a change.
            for (size_t i = 0; i < block.collected.size() && i < list.items.size(); ++i) {
                TActionItem* existing = list.items[i].get();
                const TActionItem& from = *block.collected[i];
                if (existing == nullptr) continue;
                bool differs = AssignIfChangedStr(existing->text, from.text);
                differs = AssignIfChangedInt(existing->dueDate, from.dueDate) || differs;
                differs = AssignIfChangedInt(existing->completed, from.completed) || differs;
                differs = AssignIfChangedStr(existing->description, from.description) || differs;
                block.changed = block.changed || differs;
            }
        }
        block.collected.clear();
        // The pointer led into the collected actions just freed.
        block.current = nullptr;
    }
    if (block.changed) {
        // Actions may have been added, removed or given new dates, so the stored next due action
        // has to be found again.
        FindNextDueAction(list);
        if (block.owner != nullptr) block.owner->lastUpdate = TodayJulian();
        element_.modified = 1;
    }
    // Checked at the end because the reference field may come after the answer. It applies to the
    // question as it now stands, so a Yes stored earlier without a reference is reset too, even if
    // the document changed nothing.
    if ((question.answer == kAnswerYes || question.answer == kAnswerPartial) &&
        question.reference.empty()) {
        question.answer = kAnswerUnknown;
        question.compliant = 0;
        element_.modified = 1;
        block.notes += "    No reference specified! (Question reset to \"Unknown\")\r\n";
    }
}

} // namespace korva
