// Fuzzes system files (".ksf"): the bytes are the whole file image.
#include "shell/SystemFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva::TSystemFileContents contents;
    std::string reason;
    (void)korva::readSystemFileImage(std::string_view(reinterpret_cast<const char*>(data), size),
                                     contents, reason);
    return 0;
}
