#pragma once
// Names of files the user picks in a file dialog or drops onto a window, as the bytes the
// system opens.
//
// Qt hands both over as text: a dialog's names are decoded for display, and a name whose bytes
// are not UTF-8 comes back with replacement characters that name no file. These functions get
// the name's own bytes back, so such a file opens and saves under the name it has.
#include "platform/NativePath.h"

class QString;
class QUrl;

namespace korva {

// A name picked in a file dialog. When the name, encoded, names nothing on disk, its folder's
// entries are compared by their shown name and the one that shows as picked is taken (its folder
// likewise, up the path); a name that matches none (a new file to save) is encoded as typed.
platform::NativePath pickedFile(const QString& name);

// A local file dropped as a URL: the bytes its percent-encoded path carries. Empty for a URL
// that is no local file.
platform::NativePath droppedFile(const QUrl& url);

} // namespace korva
