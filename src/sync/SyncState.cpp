/*
 * Resets the change log, then the sink, and registers that step with the platform's layer reset
 * mechanism.
 */
#include "sync/SyncState.h"

#include "platform/LayerReset.h"
#include "sync/ChangeLog.h"
#include "sync/ServerSink.h"

namespace korva {

void resetSyncState() {
    resetChangeLogState();
    setServerSink(nullptr);
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(sync_core, platform::Layer::Sync, platform::LayerPart::Core,
                           korva::resetSyncState);
