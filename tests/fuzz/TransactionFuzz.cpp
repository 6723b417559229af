// Fuzzes transactions in both forms: the byte form of the element server and the one-line text
// form. A transaction that reads is written again and must read again.
#include "model/Transaction.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    korva::TTransaction tx;
    if (tx.FromBytes(bytes)) {
        korva::TTransaction again;
        if (!again.FromBytes(tx.ToBytes())) std::abort();
    }
    korva::TTransaction line;
    if (line.SetText(bytes)) {
        korva::TTransaction again;
        if (!again.SetText(line.AsText())) std::abort();
    }
    return 0;
}
