/*
 * Turns an element's user-defined fields and classification definitions into plain values that an
 * editor can show: visibility, captions, combo entries and the codes behind them. Both kinds of
 * combo start with "(Unknown)" at index 0, so entry n stands for definition n - 1, and the
 * functions that return a code undo that shift. additionalLabelVisible works on the results of
 * userFieldBoxes and userSelectionRows, so those two run first.
 */
#include "assessment/ItemEditorParts.h"

#include <algorithm>

#include "model/TextLines.h"
#include "model/UserFlags.h"

namespace korva {

std::string ampersandsDoubled(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::array<UserFieldBox, kUserFieldBoxCount> userFieldBoxes(const TElement& element) {
    std::array<UserFieldBox, kUserFieldBoxCount> boxes;
    for (int32_t i = 0; i < kUserFieldBoxCount; ++i) {
        UserFieldBox& box = boxes[static_cast<size_t>(i)];
        box.visible = hasUdf(element.udfActive, i);
        // A field beyond the end of gUdfNames keeps an empty caption; its visibility still follows
        // the element's bit.
        if (static_cast<size_t>(i) < gUdfNames.size())
            box.caption = ampersandsDoubled(gUdfNames[static_cast<size_t>(i)]);
    }
    return boxes;
}

UserSelectionLayout userSelectionRows(const TElement& element, const TextWidthFunction& textWidth) {
    UserSelectionLayout layout;
    // The next free row of the left [0] and the right [1] column; at the end these are also the
    // numbers of rows used.
    std::array<int32_t, 2> used{};
    for (int32_t i = 0; i < kUserSelectionRowCount; ++i) {
        const TUserVarDef& def = element.userVarDefs[static_cast<size_t>(i)];
        UserSelectionRow& row = layout.rows[static_cast<size_t>(i)];
        row.column = i % 2;
        row.visible = def.active;
        std::string label = ampersandsDoubled(def.name);
        // The width is measured without the colon, which is added afterwards. With no width
        // function the label keeps its full length.
        while (!label.empty() && textWidth && textWidth(label) > kSelectionLabelWidth)
            label.pop_back();
        row.label = label + ":";
        row.entries.push_back(kUnknownEntry);
        for (const std::string& option : splitTextLines(def.optionTexts))
            row.entries.push_back(option);
        // A hidden selection keeps its label and entries but takes no row, so the visible ones
        // close up. With index 0 hidden and 2 and 4 visible, 2 gets row 0 and 4 gets row 1 of the
        // left column.
        if (!row.visible) continue;
        row.row = used[static_cast<size_t>(row.column)]++;
        layout.anyVisible = true;
    }
    layout.rowsUsed = std::max(used[0], used[1]);
    return layout;
}

bool additionalLabelVisible(const std::array<UserFieldBox, kUserFieldBoxCount>& boxes,
                            const UserSelectionLayout& selections) {
    if (selections.anyVisible) return true;
    for (const UserFieldBox& box : boxes)
        if (box.visible) return true;
    return false;
}

int32_t userSelectionIndex(const TElement& element, int32_t index, int32_t value) {
    return FindUdsOptionIndex(element, index, value);
}

int32_t userSelectionCode(const TElement& element, int32_t index, int32_t comboIndex) {
    if (index < 0 || index >= kUserSelectionRowCount || comboIndex < 1) return 0;
    const TUserVarDef& def = element.userVarDefs[static_cast<size_t>(index)];
    const auto option = static_cast<size_t>(comboIndex - 1);
    // The index must lie within both the stated count and the codes really held, since the two can
    // differ. Combo index 3 reads optionCodes[2].
    if (comboIndex > def.optionCount || option >= def.optionCodes.size()) return 0;
    return def.optionCodes[option];
}

std::vector<std::string> classificationEntries(const TElement& element) {
    std::vector<std::string> entries{kUnknownEntry};
    for (const std::string& line : splitTextLines(element.secClassInfo.definitionTexts))
        entries.push_back(line);
    return entries;
}

int32_t classificationCode(const TElement& element, int32_t comboIndex) {
    const TSecClassInfo& info = element.secClassInfo;
    // The same double bound as for the selections: the count and the size of the code list both
    // limit the index before it is used.
    if (comboIndex < 1 || comboIndex > info.definitionCount ||
        static_cast<size_t>(comboIndex) > info.definitionCodes.size())
        return 0;
    return info.definitionCodes[static_cast<size_t>(comboIndex - 1)];
}

} // namespace korva
