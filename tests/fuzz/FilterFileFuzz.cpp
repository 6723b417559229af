// Fuzzes filter files (".kff"): the bytes follow the file's header line. A file that reads is
// written again and must read again.
#include "FuzzUi.h"
#include "filtering/FilterText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzing::installSilentUi(), true);
    (void)ready;
    std::string text = std::string(korva::kFilterFileHeader) + "\r\n";
    text.append(reinterpret_cast<const char*>(data), size);
    korva::TFilter filter;
    if (!korva::ParseFilterText(text, filter)) return 0;
    korva::TFilter again;
    if (!korva::ParseFilterText(korva::FilterStateAsStr(filter, true), again)) std::abort();
    return 0;
}
