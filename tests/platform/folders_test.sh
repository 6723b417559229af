#!/usr/bin/env bash
# The source folders keep to their layers where a shared part could blur them: the platform
# folder (the network module and the other loadable parts included) includes nothing of the
# folders above it, the element-server client (sync) and the update code include nothing of
# each other, and no folder's build compiles another folder's sources.
#   folders_test.sh <source root>
set -euo pipefail
src="$1/src"
failed=0
report() { echo "$1:"; printf '  %s\n' "${@:2}"; failed=1; }

mapfile -t found < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$src/platform" |
                     grep -v '#include "platform/' || true)
[ ${#found[@]} -eq 0 ] || report "platform includes a folder above it" "${found[@]}"
mapfile -t found < <(grep -rn --include='*.h' --include='*.cpp' '^#include "update/' "$src/sync" || true)
[ ${#found[@]} -eq 0 ] || report "sync includes the update code" "${found[@]}"
mapfile -t found < <(grep -rn --include='*.h' --include='*.cpp' '^#include "sync/' "$src/update" || true)
[ ${#found[@]} -eq 0 ] || report "the update code includes sync" "${found[@]}"
mapfile -t found < <(grep -n 'PROJECT_SOURCE_DIR}/src/' "$src"/*/CMakeLists.txt || true)
[ ${#found[@]} -eq 0 ] || report "a folder's build compiles another folder's sources" "${found[@]}"
[ "$failed" -eq 0 ] && echo "the folders keep to their layers"
exit "$failed"
