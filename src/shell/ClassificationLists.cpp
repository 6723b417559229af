#include "shell/ClassificationLists.h"

#include "model/Element.h"

namespace korva {

namespace {

// The lines of a multi-line field (CR LF, CR or LF), blanks around each line removed; a line
// break at the very end starts no further line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t");
        lines.push_back(first == std::string::npos ? std::string()
                                                   : line.substr(first, last - first + 1));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string> ElementMarkingList(const TElement& element) {
    std::vector<std::string> list{"(u)"};
    for (auto& line : Lines(element.secClassInfo.markerTexts)) list.push_back(std::move(line));
    return list;
}

std::vector<std::string> ElementLevelList(const TElement& element) {
    std::vector<std::string> list{"UNCLASSIFIED"};
    for (auto& line : Lines(element.secClassInfo.definitionTexts)) list.push_back(std::move(line));
    return list;
}

} // namespace korva
