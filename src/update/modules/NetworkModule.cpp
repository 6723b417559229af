// The network module: Qt Network's TLS socket for the element-server client and its HTTPS
// transfers for the update code (update/modules/NetworkModule.h).
#include "update/modules/NetworkModule.h"

#include "sync/modules/TlsSocketTransport.h"
#include "update/modules/HttpsTransfers.h"

namespace {

const korva::NetworkApi kTable = {
    &korva::makeTlsSocketTransport,
    &korva::makeHttpsPageSource,
    &korva::makeHttpsFileSource,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    return version == korva::NetworkApi::kVersion ? &kTable : nullptr;
}
