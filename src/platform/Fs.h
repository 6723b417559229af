#pragma once
// Files written whole or not at all.
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at `path` with `bytes` so that readers see either the old file or the
// complete new one, never a part: the bytes go to a temporary file created exclusively in the
// same folder, are flushed to disk, and the temporary file is renamed over the target. An
// existing target keeps its permissions; a symbolic link keeps pointing where it did (its
// target is replaced). On failure the target is untouched, the temporary file is removed,
// and `error` (when given) receives a reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

} // namespace platform
