#pragma once
// The colours ($00BBGGRR) of the item editors and the answer window: panels, editable fields,
// the weight and date fields, read-only fields, and the colours shown while the item does not
// pass the primary filter.
#include <cstdint>

namespace korva {

inline constexpr int32_t kEditPanelColor = 0xE0E0E0;
inline constexpr int32_t kEditableFieldColor = 0xFFFFFF;
inline constexpr int32_t kEditFieldColor = 0x99CCCC;
inline constexpr int32_t kReadOnlyFieldColor = 0xD8D8D8;
inline constexpr int32_t kNotInFilterPanelColor = 0x90B0B0;
inline constexpr int32_t kNotInFilterFieldColor = 0xE0FFFF;

} // namespace korva
