/*
 * Turns the change logs of the open elements into report markup, one section per element. For each
 * log entry the key, field code and value are decoded into plain column texts, and the line
 * builder then escapes them and adds the markup codes around them. Names, captions and options are
 * looked up in the element as it is now, not as it was when the change was logged, so the lookups
 * have fallbacks for things that no longer exist.
 */
#include "sync/SessionChanges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "reporting/ReportMarkup.h"
#include "sync/ApplyEngine.h"
#include "sync/ChangeLog.h"

namespace korva {

namespace {

const std::string kRule(92, '_');

std::string Esc(std::string_view text) {
    return escapeMarkupText(text);
}

// The kind of change and the status letter are left out, so an addition and a later change under
// one key stay in the same group.
bool sameKey(const TLogInfo& a, const TLogInfo& b) {
    return a.byteValue == b.byteValue && a.numbers == b.numbers;
}

// Builds the item column from the parts of the key that are set. If category 3 no longer exists, a
// key with item 2, question 4 and action 1 gives "#3/2.4 (1)". Without a category, the question
// and action numbers together identify a person.
std::string itemColumn(const TElement& element, const TLogKey& key) {
    std::string text;
    const int32_t group = key.riskType;
    if (key.categoryNo > 0) {
        // A key recorded before the structure changed may name nothing now: it shows what is
        // left of it, never fails.
        const TCategory* category =
            group < kGroupCount
                ? element.riskTypes[static_cast<size_t>(group)].categories.Get(key.categoryNo - 1)
                : nullptr;
        text = category != nullptr ? CategoryIdText(group, *category)
                                   : "#" + std::to_string(key.categoryNo);
        if (key.itemNo > 0) {
            const std::string id = category != nullptr
                                       ? ItemIdAt(element, group, key.categoryNo, key.itemNo)
                                       : std::string();
            text = id.empty() ? text + "/" + std::to_string(key.itemNo) : id;
        }
        if (key.questionNo > 0) text += "." + std::to_string(key.questionNo);
        if (key.actionNo > 0) text += " (" + std::to_string(key.actionNo) + ")";
    } else if (key.questionNo > 0 || key.actionNo > 0) {
        // The action number is the upper half of the identity and the question number the lower: 2
        // and 5 give 2 * 65536 + 5 = 131077.
        const uint32_t personId = (static_cast<uint32_t>(key.actionNo) << 16) + key.questionNo;
        const int32_t index = FindPersonnelIndex(element, personId); // 1-based, 0 none
        const TPersonnel* person = index > 0 ? element.personnel.Get(index - 1) : nullptr;
        text = person != nullptr ? "[" + person->userid + "]" : "?";
    }
    // The cut to 25 bytes comes before the trim, so a blank left at the cut goes too.
    return platform::trimmed(text.substr(0, 25));
}

std::string verbColumn(char verb) {
    switch (verb) {
    case 'A':
        return "Added";
    case 'C':
        return "Changed";
    case 'D':
        return "Delete";
    case 'M':
        return "Modified";
    case 'U':
        return "Updated";
    default:
        // An unknown letter stays visible in brackets, as in "[X]", rather than leaving the column
        // empty.
        return std::string("[") + verb + "]";
    }
}

std::string fieldColumn(const TElement& element, const std::string& code, int32_t group) {
    std::string label;
    if (code.size() == 4 && code[1] == 'U' && code[2] == 'V') {
        // The last letter of the code picks the user variable: 'A' is index 0, 'C' is index 2. A
        // letter outside the definitions leaves the name empty.
        const int32_t selection = code[3] - 'A';
        const std::string name = selection >= 0 && selection < kUserVarDefCount
                                     ? element.userVarDefs[static_cast<size_t>(selection)].name
                                     : std::string();
        label = "%s " + name;
    } else {
        label = "[" + code + "]";
        for (const std::string& line : gFieldNames) {
            // The part before '=' must equal the whole code, so a code that merely begins like
            // another doesn't match, nor does a line without '='. For a four-letter code,
            // substr(5) then drops the code and the '='.
            if (line.size() >= 5 && line.compare(0, line.find('='), code) == 0 &&
                line.find('=') == code.size()) {
                label = line.substr(5);
                break;
            }
        }
    }
    // Done after the lookup, so the placeholder is filled both in listed names and in the user
    // variable label built above.
    return platform::trimmed(ReplaceAll(label, "%s", ItemKindName(group)));
}

std::string statusColumn(char status) {
    if (status == 'O') return "ok";
    if (status == 'C') return "---";
    return std::string("[") + status + "]";
}

// Works in two passes: the value type gives a default text, then certain field codes replace it
// with something more readable. A code without a rule keeps the default. Text entries return at
// once and skip both passes.
std::string valueText(TElement& element, const TLogInfo& entry, const std::string& code,
                      int32_t group) {
    if (logEntryIsText(entry)) return logEntryText(entry);
    const uint32_t value = logEntryValue(entry);
    std::string text;
    switch (logEntryValueType(entry)) {
    case vtByte:
    case vtWord:
        text = std::to_string(value);
        break;
    case vtSmallInt:
        // The cast brings back the sign from the low 16 bits: 65535 becomes -1.
        text = std::to_string(static_cast<int16_t>(value));
        break;
    case vtInteger:
        text = std::to_string(static_cast<int32_t>(value));
        break;
    case vtBoolean:
        text = value != 0 ? "Yes" : "No";
        break;
    case vtChar:
        text = std::string(1, static_cast<char>(value));
        break;
    case vtDate:
        text = JulianToText(static_cast<int32_t>(value));
        break;
    case vtByteBits:
        text = ByteToBitText(static_cast<uint8_t>(value));
        break;
    case vtPointer: {
        float number = 0;
        // The logged number holds the bytes of a float, so they are copied; a cast would convert
        // the integer instead. 0x3FC00000 reads as 1.5.
        std::memcpy(&number, &value, sizeof number);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%6.2f", static_cast<double>(number));
        text = buffer;
        break;
    }
    default:
        break;
    }
    const std::string middle = code.size() == 4 ? code.substr(1, 3) : std::string();
    // Decodes the answer code through a scratch question, so the rules stay in SetAnswerCode. A
    // partial answer shows its number after "Pa."; others index the name list, with anything above
    // 4 held to the last name.
    const auto answer = [](uint16_t answerCode, const char* const names[5], bool parens) {
        TQuestion scratch;
        InitQuestion(scratch);
        SetAnswerCode(scratch, answerCode);
        std::string name = scratch.answer == kAnswerPartial
                               ? "Pa." + std::to_string(scratch.partial)
                               : std::string(names[std::min<int>(scratch.answer, 4)]);
        return parens ? "(" + name + ")" : name;
    };
    static const char* const kAnswers[5] = {"Yes", "No", "", "unknown", "N/A"};
    if (code == "QANS") {
        text = answer(static_cast<uint16_t>(value), kAnswers, true);
    } else if (code == "QWAC") {
        // The low 16 bits hold the answer code and the high 16 the weight: 0x00030001 is answer
        // code 1 with weight 3.
        text = answer(static_cast<uint16_t>(value & 0xFFFF), kAnswers, false) +
               "  Wgt: " + std::to_string(value >> 16);
    } else if (middle == "IMP" || middle == "IMZ" || middle == "IMS" || middle == "IMC") {
        if (value == 0) text = "(unk)";
        if (value == 6) text = "(n/a)";
    } else if (middle == "LIK") {
        if (value == 0) text = "(unk)";
    } else if (code == "QPRF" || code == "TINI" || code == "TMON" || code == "TAPP" ||
               code == "RPRF" || code == "RINI" || code == "RMON" || code == "RAPP") {
        text = value == 0 ? "---" : PersonName(element, value);
    } else if (code == "TUDF" || code == "RUDF") {
        text = "[ABCDEF]";
        const uint8_t bits = static_cast<uint8_t>(value);
        // Bits are read from the top, 0x80 for A down to 0x04 for F, and a clear bit turns its
        // letter into '-'. A value of 0xA0 gives "[A-C---]". The two lowest bits are ignored.
        for (int32_t i = 0; i < 6; ++i)
            if ((bits & (0x80u >> i)) == 0) text[static_cast<size_t>(i + 1)] = '-';
    } else if (code.size() == 4 && code[1] == 'U' && code[2] == 'V') {
        const int32_t selection = code[3] - 'A';
        if (selection >= 0 && selection < kUserVarDefCount) {
            // The entry at 0 moves the real options to 1 and up, matching the index looked up
            // below; an index of 0 or past the end shows "<unknown>".
            std::vector<std::string> options = {"<unknown>"};
            for (const std::string& option :
                 splitTextLines(element.userVarDefs[static_cast<size_t>(selection)].optionTexts))
                options.push_back(option);
            const int32_t at = FindUdsOptionIndex(element, selection, static_cast<int32_t>(value));
            text = at > 0 && at < static_cast<int32_t>(options.size())
                       ? options[static_cast<size_t>(at)]
                       : options[0];
        }
    }
    (void)group;
    return text;
}

} // namespace

void LogEntryToMarkup(TElement& element, const TLogInfo& entry, std::string& markup) {
    const TLogKey key = logEntryKey(entry);
    const std::string code = logEntryFieldCode(entry);
    std::string value = valueText(element, entry, code, key.riskType);
    // With line feeds gone, a carriage return alone marks a line break, so "a\r\nb" is handled as
    // "a\rb". Trimming the end then keeps a final break from printing an empty line.
    value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
    while (!value.empty() && (value.back() == '\t' || value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    // Everything from the element is escaped once, before the markup's own codes go in.
    value = Esc(value);
    std::string valuePart;
    if (value.find('\r') != std::string::npos || logEntryIsText(entry)) {
        value = ReplaceAll(value, "\r", "\\*\\N");
        // Text values go on lines of their own with their own tab stops, even when they are short.
        // The column stops are set again afterwards, or the next entry would not line up.
        valuePart = "\\T\\*\r\n|TABS:864,5760|\r\n\\*\\N" + value + "\\*\r\n" +
                    "|TABS:288,1880,2880,5184,5760|\r\n";
    } else {
        valuePart = "\\T" + value;
    }
    // The second colour command ends the first, so only the value part is coloured.
    const std::string line = Esc(itemColumn(element, key)) + "\\T" + verbColumn(entry.changeKind) +
                             "\\T" + Esc(fieldColumn(element, code, key.riskType)) + "\\T" +
                             statusColumn(entry.secondLetter) + "\r\n|COLOR:$800000|\r\n" +
                             valuePart + "\r\n|COLOR:$000000|\r\n";
    markup += "\\T" + line + "\\*\r\n";
}

void ElementChangesToMarkup(TElement& element, std::string& markup) {
    markup += "|FONT:Times New Roman;12|\r\n\\B" + Esc(element.name) +
              "\\b\\*\r\n|FONT:Times New Roman;10|\r\n\\*\r\n";
    const int32_t count =
        std::min<int32_t>(element.logCount, static_cast<int32_t>(element.logInfo.size()));
    for (int32_t i = 0; i < count; ++i) {
        const TLogInfo& entry = element.logInfo[static_cast<size_t>(i)];
        // An extra break separates entries of different keys. The test on i comes first because
        // the first entry has no predecessor.
        if (i > 0 && !sameKey(entry, element.logInfo[static_cast<size_t>(i - 1)])) markup += "\\*";
        LogEntryToMarkup(element, entry, markup);
    }
    markup += "\\*\\C" + kRule + "\\*\\c\\*\r\n";
}

std::string sessionChangesMarkup(const OpenElements& elements) {
    std::string markup =
        "|View 100%|\r\n|FONT:Times New Roman;14|\r\n|TABS:288,1880,2880,5400,5760|\r\n"
        "\\C\\BChanges I've Made in this Session\\b\\*\r\n|FONT:Times New Roman;10|\r\n" +
        kRule + "\\*\\c\r\n\\*\r\n";
    for (TElement* element : elements)
        if (element) ElementChangesToMarkup(*element, markup);
    return markup;
}

} // namespace korva
