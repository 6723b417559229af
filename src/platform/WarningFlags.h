#pragma once
// The "Do not show me this message again." flags of the optional warnings, one per warning,
// read and set by every layer that shows one (the box itself is controls/OptWarning.h). Their
// saved form lives with the settings (model/KBase.h).
#include <array>
#include <cstdint>

namespace korva {

constexpr int32_t kWarningFlagCount = 19;
using WarningFlags = std::array<bool, kWarningFlagCount>;
extern WarningFlags gWarningFlags;

} // namespace korva
