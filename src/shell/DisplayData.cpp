#include "shell/DisplayData.h"

namespace korva {

TDisplayData gDisplayData;

void ResetDisplayData() {
    gDisplayData = TDisplayData{};
}

} // namespace korva
