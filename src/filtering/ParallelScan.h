#pragma once
// Work over the open elements that only reads them, spread over several threads: the filters'
// item tests and the refresh's roll-up and row preparation. Each piece of work writes only into
// its own side storage; the caller writes the results into the elements afterwards, on its own
// thread, so the model is only ever written by the user-interface thread.
#include <cstdint>

#include "platform/WorkOnThreads.h"

namespace korva {

// The threads a read-only pass over `elements` open elements uses: one for a single element,
// else as many as setFilterScanThreads allows (0: every processor this program may use), at
// most one per element.
int32_t elementScanThreads(int32_t elements);

} // namespace korva
