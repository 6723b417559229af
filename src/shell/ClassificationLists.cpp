#include "shell/ClassificationLists.h"

#include "model/Element.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

// The lines of a multi-line field (CR LF, CR or LF), blanks around each line removed; a line
// break at the very end starts no further line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = platform::splitLines(text);
    for (std::string& line : lines) line = platform::trimmed(line, platform::kBlanksAndTabs);
    return lines;
}

} // namespace

std::vector<std::string> elementMarkingList(const TElement& element) {
    std::vector<std::string> list{"(u)"};
    for (auto& line : Lines(element.secClassInfo.markerTexts)) list.push_back(std::move(line));
    return list;
}

std::vector<std::string> elementLevelList(const TElement& element) {
    std::vector<std::string> list{"UNCLASSIFIED"};
    for (auto& line : Lines(element.secClassInfo.definitionTexts)) list.push_back(std::move(line));
    return list;
}

} // namespace korva
