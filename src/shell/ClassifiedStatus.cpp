/*
 * Records a newly shown classification level in the display and turns it into banner text. The
 * checks come before the display is changed, so a rejected call leaves it as it was.
 */
#include "shell/ClassifiedStatus.h"

#include "model/Element.h"
#include "platform/CodePage.h"
#include "shell/ClassificationLists.h"
#include "shell/DisplayData.h"

namespace korva {

std::optional<std::string> UpdateClassifiedStatus(TDisplayData& display, const TElement& element,
                                                  int32_t levelIndex) {
    if (display.classState == kClassUndetermined) return std::nullopt;
    if (display.highestMark != 0 && levelIndex >= display.highestMark) return std::nullopt;
    const auto marks = elementMarkingList(element);
    if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= marks.size()) return std::nullopt;
    display.highestMark = levelIndex;
    if (platform::toUpperCp1252(marks[static_cast<size_t>(levelIndex)]) == "(U)") {
        return std::string("UNCLASSIFIED");
    }
    display.classState = kClassAbove;
    const auto levels = elementLevelList(element);
    // Marks and level names come from separate fields that may differ in length, so a mark without
    // a matching name gives empty text.
    const std::string name = static_cast<size_t>(levelIndex) < levels.size()
                                 ? levels[static_cast<size_t>(levelIndex)]
                                 : std::string();
    return platform::toUpperCp1252(name);
}

} // namespace korva
