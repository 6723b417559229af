#pragma once
// Archives delivered into a book folder (".ZHB") are unpacked there at start-up: every file
// goes into the book folder itself, replacing a file of its name, and the archive is deleted.
#include "platform/NativePath.h"

class QWidget;

namespace reader {

inline constexpr const char* kBookArchiveExtension = ".ZHB";

// Unpacks the ".ZHB" archives of `folder` (with a trailing '/') inside the processing window,
// with Cancel; nothing opens when there is none.
void unzipBookArchives(QWidget* owner, const platform::NativePath& folder);

} // namespace reader
