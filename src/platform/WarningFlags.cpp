#include "platform/WarningFlags.h"

namespace korva {

WarningFlags gWarningFlags{};

} // namespace korva
