#pragma once
// What the two item editors show in the parts they share, apart from their widgets: the
// user-defined check boxes and selection rows (which are visible, their captions, their
// options and the codes they store) and the entries of the classification combo.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/ItemCaptions.h"

namespace korva {

inline constexpr int32_t kUserFieldBoxCount = 6;
inline constexpr int32_t kUserSelectionRowCount = 8;
// A selection's label is shortened until it is no wider than this.
inline constexpr int32_t kSelectionLabelWidth = 90;
inline constexpr const char* kUnknownEntry = "(Unknown)";

// Every "&" doubled, so that a caption shows the text as it stands.
std::string ampersandsDoubled(std::string_view text);

// One user-defined check box: the caption of its field (from gUdfNames, "&" doubled),
// visible when the element's udfActive bit of the field is set.
struct UserFieldBox {
    bool visible = false;
    std::string caption;
};
std::array<UserFieldBox, kUserFieldBoxCount> userFieldBoxes(const TElement& element);

// One user-defined selection row. Selections A, C, E, G take the left column and B, D, F, H
// the right one; each visible selection takes the next row of its column.
struct UserSelectionRow {
    bool visible = false;
    int32_t column = 0; // 0 left, 1 right
    int32_t row = 0;    // within its column, counted from 0 over the visible ones
    std::string label;  // the name ("&" doubled), shortened to kSelectionLabelWidth, and ":"
    std::vector<std::string> entries; // "(Unknown)" and the option texts
};
struct UserSelectionLayout {
    std::array<UserSelectionRow, kUserSelectionRowCount> rows;
    int32_t rowsUsed = 0; // the larger number of rows of the two columns
    bool anyVisible = false;
};
UserSelectionLayout userSelectionRows(const TElement& element, const TextWidthFunction& textWidth);

// "Additional:" shows when any check box or selection does.
bool additionalLabelVisible(const std::array<UserFieldBox, kUserFieldBoxCount>& boxes,
                            const UserSelectionLayout& selections);

// The combo index that shows an item's value of selection `index` (0 "(Unknown)").
int32_t userSelectionIndex(const TElement& element, int32_t index, int32_t value);
// The value an item stores for the chosen combo entry: 0 for "(Unknown)" or an entry the
// definition has no code for, else the option code.
int32_t userSelectionCode(const TElement& element, int32_t index, int32_t comboIndex);

// The classification combo's entries: "(Unknown)" and the element's definition texts.
std::vector<std::string> classificationEntries(const TElement& element);
// The marking an item stores for the chosen entry: 0 for "(Unknown)", else the element's
// classification code of that definition (0 when there is none).
int32_t classificationCode(const TElement& element, int32_t comboIndex);

} // namespace korva
