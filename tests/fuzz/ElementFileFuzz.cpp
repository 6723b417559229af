// Fuzzes the element file reader. Whatever the bytes, reading must end in a result code, never
// a crash, a hang or a huge allocation; and an element the reader accepted must be accepted by
// the writer and read back from what it writes.
#include "model/ElementFile.h"
#include "model/UteqDates.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        korva::gTestMode = true; // a fixed today, so runs repeat
        korva::gVirtualDate = korva::EncodeJulian(2024, 5, 1);
        return true;
    }();
    (void)ready;

    korva::TElement element;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const korva::TElementFileReport read = korva::readElementImage(element, bytes, "fuzz");
    if (read.result != korva::kElementReadOk) return 0;

    std::string image;
    if (korva::encodeElementFile(element, image).result != 0) std::abort();
    korva::TElement again;
    if (korva::readElementImage(again, image, "fuzz").result != korva::kElementReadOk) std::abort();
    return 0;
}
