/*
 * Lets a save go ahead when the file system's check passes or gives NotFound; otherwise shows why.
 */
#include "platform/SaveTarget.h"

#include "platform/UiServices.h"

namespace platform {

bool saveTargetAllowed(const NativePath& target) {
    const FsResult r = fileSystem().checkSaveTarget(target);
    if (r || r.error == FsError::NotFound) return true;
    ui().messageBox(MessageKind::Warning, r.message, "", buttons::OK);
    return false;
}

} // namespace platform
