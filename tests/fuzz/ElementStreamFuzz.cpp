// Fuzzes the real open path of an element: the header check, the size cap and the whole read
// through ReadElementStream. Whatever the bytes, it ends in a result code.
#include "FuzzUi.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "model/UteqDates.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        korva::gTestMode = true;
        korva::gVirtualDate = korva::EncodeJulian(2024, 5, 1);
        fuzzing::installSilentUi();
        return true;
    }();
    (void)ready;
    korva::TMemoryElementStream stream(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<korva::TElement> element;
    (void)korva::ReadElementStream(element, stream);
    return 0;
}
