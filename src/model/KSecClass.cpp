/*
 * Reads and spreads the classification marks of text lines, and words the messages and banners
 * that go with them. LoadElementMarkings fills gPortionMarks and gClassificationLevels from one
 * element; PortionMarkLines then ranks marks by their index in that list, so it must be called
 * after the right element is loaded. RankPortionMark does the same for a single mark against a
 * list the caller passes. ConfirmMarkingErrors only reads gMarkingErrors, which stays filled until
 * it is cleared.
 */
#include "model/KSecClass.h"

#include <array>

#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

std::vector<std::string> gPortionMarks{"(u)"};
std::vector<std::string> gClassificationLevels{kUnclassifiedLevel};
std::vector<std::string> gMarkingErrors;

const char* const kClassifiedNotAllowedText =
    "You have attempted to open an Element containing classified data!\r\n\r\n"
    "This installation of KORVA is NOT authorized for working with\r\n"
    "classified Element files!";

namespace {

// "Element [" and the name together hold at most this many characters.
constexpr size_t kMarkingErrorTitleLength = 73;

} // namespace

// The first blank of the whole text is compared, so a blank inside the parentheses disqualifies
// it: "(S) text" has ")" at 2 and the blank at 3 and passes, "(a b) text" has its first blank at 2
// and fails. A bare "(S)" fails too, having no blank.
bool HasPortionMark(std::string_view text) {
    if (text.empty() || text[0] != '(') return false;
    const size_t close = text.find(')');
    return close != std::string_view::npos && text.find(' ') == close + 1;
}

std::string GetPortionMark(std::string_view text) {
    if (!HasPortionMark(text)) return {};
    return std::string(text.substr(0, text.find(')') + 1));
}

int32_t portionMarkIndex(std::string_view mark, const std::vector<std::string>& markList) {
    // Both sides are upper-cased before comparing; if a mark is listed twice, the first and
    // therefore better rank wins.
    const std::string wanted = ToUpper(mark);
    for (size_t i = 0; i < markList.size(); ++i)
        if (ToUpper(markList[i]) == wanted) return static_cast<int32_t>(i);
    return -1;
}

void PortionMarkLines(const TElement& /*element*/, std::string& text, std::string_view defaultMark,
                      int32_t& highestRank) {
    if (!classifiedProcessing) return;
    // The blank is part of the prefix: without it HasPortionMark would not recognise the inserted
    // mark on a second pass, and the line would be marked twice.
    std::string prefix = platform::trimmed(defaultMark) + " ";
    std::vector<std::string> lines = splitTextLines(text);
    for (std::string& line : lines) {
        // Blank lines stay unmarked and leave the prefix alone, so a mark carries across
        // paragraphs: "(S) a", "", "b" becomes "(S) a", "", "(S) b".
        if (platform::trimmed(line).empty()) continue;
        if (!HasPortionMark(line)) {
            line.insert(0, prefix);
            continue;
        }
        // HasPortionMark has ensured that a blank stands at this position; for "(S) a" it is 3,
        // and the new prefix is the first four characters, "(S) ".
        const size_t blank = line.find(')') + 1;
        prefix = line.substr(0, blank + 1);
        const int32_t index =
            portionMarkIndex(platform::trimmed(line.substr(0, blank)), gPortionMarks);
        // Leaves out both -1 (a mark not in the list) and 0 (unclassified). An unlisted mark is
        // still handed on to the lines below. Found ranks 3, 1, 2 leave 1.
        if (index > 0 && (highestRank == 0 || highestRank > index)) highestRank = index;
    }
    text = joinTextLines(lines);
}

void PortionMarkText(const TElement& element, std::string& text, std::string_view defaultMark) {
    int32_t rank = 0;
    PortionMarkLines(element, text, defaultMark, rank);
}

bool RankPortionMark(std::string_view mark, const std::vector<std::string>& markList,
                     int32_t& bestRank) {
    const std::string wanted = platform::trimmed(mark);
    if (wanted.empty()) return false;
    const int32_t index = portionMarkIndex(wanted, markList);
    // Equal ranks also return false, so true means that bestRank really changed.
    if (index <= 0 || (bestRank != 0 && bestRank <= index)) return false;
    bestRank = index;
    return true;
}

void LoadElementMarkings(const TElement& element, bool blankFirstMark) {
    gPortionMarks = splitTextLines(element.secClassInfo.markerTexts);
    // Each list gets its unclassified entry in front, which moves the element's own entries to 1
    // and up and keeps mark and level at the same index.
    gPortionMarks.insert(gPortionMarks.begin(), "(u)");
    // Has to follow the insertion, as the element's first mark is at index 1 only then; the size
    // test covers an element without marks.
    if (blankFirstMark && gPortionMarks.size() > 1) gPortionMarks[1] = "(_)";
    gClassificationLevels = splitTextLines(element.secClassInfo.definitionTexts);
    gClassificationLevels.insert(gClassificationLevels.begin(), kUnclassifiedLevel);
}

std::string ClassificationReasonText(const TElement& element) {
    if ((element.flags & kElementFlagClassified) == 0 || element.secClassInfo.classType != 'O')
        return {};
    const std::array<uint8_t, 1> reasons{element.secClassInfo.reasons};
    std::string letters;
    // Bits 1 to 7 give the letters a to g in rising order, so the text lists them alphabetically.
    for (int32_t bit = 1; bit <= 7; ++bit)
        if (TestBit(reasons, bit)) letters += static_cast<char>('a' + bit - 1);

    std::string text = "1.5";
    const auto part = [](char letter) { return std::string("(") + letter + ")"; };
    // No reasons leave just "1.5", and two are joined without a comma, "1.5 (a) and (b)"; from
    // three on, each letter but the last is followed by one.
    if (letters.size() == 1) {
        text += " " + part(letters[0]);
    } else if (letters.size() == 2) {
        text += " " + part(letters[0]) + " and " + part(letters[1]);
    } else if (letters.size() >= 3) {
        for (size_t i = 0; i + 1 < letters.size(); ++i) text += " " + part(letters[i]) + ",";
        text += " and " + part(letters.back());
    }
    return text;
}

void ShowClassifiedNotAllowed() {
    platform::ui().messageBox(platform::MessageKind::Error, kClassifiedNotAllowedText, "",
                              platform::buttons::OK);
}

int32_t ConfirmMarkingErrors(const TElement& element) {
    if (gMarkingErrors.empty()) return platform::idOk;
    // "Element [" is the 9 characters subtracted, which leaves 64 for the name.
    const std::string name =
        TakeLeft(element.name, static_cast<int32_t>(kMarkingErrorTitleLength - 9));
    std::string text;
    if (element.flags & kElementFlagClassified) {
        text = "Element [" + name + "] contains one or more classified marking errors!\r\r" +
               "The risk(s) listed below contain text that include undefined classified data "
               "markings:\r";
    } else {
        text = "Element [" + name + "] appears to contain classified data!\r\r" +
               "This Element file has not been configured for classified data, but the risk(s)\r" +
               "identified below contain text that include classified data markings:\r";
    }
    for (const std::string& error : gMarkingErrors) {
        // The identification ends at the first ") "; a line without one is shown whole.
        const size_t end = error.find(") ");
        // Only the first ") " is cut at, so a portion mark in the text itself survives: "R4) (S)
        // text" is listed as "(S) text".
        text += "\r    " + (end == std::string::npos ? error : error.substr(end + 2));
    }
    text += "\r\rBecause of these errors, the report may not have the correct classification "
            "markings!";
    return platform::ui().messageBox(platform::MessageKind::Error, text, "",
                                     platform::buttons::OKCancel);
}

std::string bannerCaption(std::string_view levelText) {
    return ToUpper(levelText.empty() ? std::string_view(kUnclassifiedLevel) : levelText);
}

uint32_t bannerColor(std::string_view caption) {
    // An empty caption gives a zero character and so the default colour. Only the first letter
    // counts, so level names that share it share a colour.
    const char first = caption.empty() ? '\0' : ToUpper(caption.substr(0, 1))[0];
    switch (first) {
    case 'T':
    case '<':
        // Blue comes first in these values: here blue is 48, green 50 and red F0 (hexadecimal).
        return 0x004850F0;
    case 'C':
        return 0x00A06030;
    case 'S':
        return 0x006650DD;
    case 'U':
        return 0x0050A050;
    default:
        return 0x000080FF;
    }
}

void resetSecClassState() {
    gPortionMarks = {"(u)"};
    gClassificationLevels = {kUnclassifiedLevel};
    gMarkingErrors.clear();
}

} // namespace korva
