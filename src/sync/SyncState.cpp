#include "sync/SyncState.h"

#include "sync/ChangeLog.h"
#include "sync/ServerSink.h"

namespace korva {

void ResetSyncState() {
    ResetChangeLogState();
    SetServerSink(nullptr);
}

} // namespace korva
