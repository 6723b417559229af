// The archive module: libzip's functions, for the archive code of the program
// (platform/ZipApi.h).
#include "platform/ZipApi.h"

namespace {

const korva::ZipApi kTable = {
#define KORVA_ZIP_ENTRY(name) &::name,
    KORVA_ZIP_FUNCTIONS(KORVA_ZIP_ENTRY)
#undef KORVA_ZIP_ENTRY
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    return version == korva::ZipApi::kVersion ? &kTable : nullptr;
}
