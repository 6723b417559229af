// The network module: Qt Network's TLS socket for the element-server client and its HTTPS
// transfers for the update code (platform/NetworkApi.h).
#include "platform/NetworkApi.h"

#include "platform/modules/HttpsTransfers.h"
#include "platform/modules/TlsSocket.h"

namespace {

const platform::NetworkApi kTable = {
    &platform::makeTlsStream,
    &platform::makeHttpsPages,
    &platform::makeHttpsFiles,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    return version == platform::NetworkApi::kVersion ? &kTable : nullptr;
}
