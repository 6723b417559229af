#pragma once
// The change-tracking layer's process-wide state in one place: the key of the last logged
// change and the sink that passes changes to an element server.

namespace korva {

// Puts all of it back to its start state: no last change, and the offline sink.
void resetSyncState();

} // namespace korva
