#pragma once
// Base copies of extract files. When an extract is written, the very bytes written are kept
// as its base copy, named after the master's identity and the person the extract was made for,
// in a folder beside the master's file ("<master file>.bases"), where whoever merges into that
// master finds it, whatever their own profile; and in the writer's data folder
// ("korva4/extract-bases"), for a master whose folder takes no files or that has no file yet. A
// merge compares the returned extract with its base copy, so it takes only what the extract's
// user changed and never undoes what was changed in the master meanwhile. The extract files
// themselves stay exactly as before.
//
// An extract is matched to its base copy by the master's identity and the person; a base copy
// written after the extract (its update counter is higher: the person's extracts were written
// again since) does not belong to it and is not used.
#include <cstdint>
#include <memory>

#include "model/Element.h"
#include "platform/NativePath.h"

namespace korva {

// Where the base copy of an extract of that master and person is kept in the user's data folder.
platform::NativePath extractBasePath(int32_t masterId, uint32_t personId);
// Where it is kept beside the master's file; empty for a master without a file.
platform::NativePath extractBasePathBeside(const platform::NativePath& masterPath, int32_t masterId,
                                           uint32_t personId);

// Keeps the extract file just written at `extractPath` as its base copy, beside the master's
// file at `masterPath` and in the user's data folder. False when it could be kept in neither
// (the extract itself is not affected).
bool storeExtractBase(const platform::NativePath& extractPath, int32_t masterId, uint32_t personId,
                      const platform::NativePath& masterPath);

// The base copy of the extract, read into memory with no file left open: the one beside the
// master's file at `masterPath` first, then the user's own; nullptr when there is none that
// can be read and belongs to the extract.
std::unique_ptr<TElement> loadExtractBase(const TElement& extract,
                                          const platform::NativePath& masterPath);

} // namespace korva
