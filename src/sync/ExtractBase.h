#pragma once
// Base copies of extract files. When an extract is written, the very bytes written are kept
// as its base copy in the user's data folder ("korva4/extract-bases"), named after the master's
// identity and the person the extract was made for. A merge compares the returned extract with
// its base copy, so it takes only what the extract's user changed and never undoes what was
// changed in the master meanwhile.
//
// An extract is matched to its base copy by the master's identity and the person; a base copy
// written after the extract (its update counter is higher: the person's extracts were written
// again since) does not belong to it and is not used.
#include <cstdint>
#include <memory>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

// Where the base copy of an extract of that master and person is kept.
platform::NativePath extractBasePath(int32_t masterId, uint32_t personId);

// Keeps the extract file just written at `extractPath` as its base copy. False when it could
// not be kept (the extract itself is not affected).
bool storeExtractBase(const platform::NativePath& extractPath, int32_t masterId, uint32_t personId);

// The base copy of the extract, read into memory with no file left open; nullptr when there
// is none, it cannot be read, or it does not belong to the extract.
std::unique_ptr<TElement> loadExtractBase(const TElement& extract);

} // namespace korva
