// Fuzzes the filter-state string: the bytes follow the "KFSv3" header. A state that reads is
// written again and must read again.
#include "FuzzUi.h"
#include "filtering/FilterText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzing::installSilentUi(), true);
    (void)ready;
    std::string text = std::string(korva::kFilterStateHeader) + korva::kFilterStateSeparator;
    text.append(reinterpret_cast<const char*>(data), size);
    korva::TFilter filter;
    if (!korva::ParseFilterText(text, filter)) return 0;
    korva::TFilter again;
    if (!korva::ParseFilterText(korva::FilterStateAsStr(filter, false), again)) std::abort();
    return 0;
}
