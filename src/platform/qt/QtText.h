#pragma once
// The one edge between the model's bytes and Qt: element texts (Windows-1252) to and from
// QString, file names (the system's bytes) to QString for display and back, and the colours
// the model stores ($00BBGGRR) to QColor.
#include "platform/NativePath.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Element text (Windows-1252 bytes) to QString and back; characters outside the code page
// become '?'.
QString fromCp1252(std::string_view bytes);
std::string toCp1252(const QString& text);
// A message text (code-page bytes whose lines end in CR LF or CR) for a label or a box, with
// "\n" line breaks.
QString messageFromCp1252(std::string_view bytes);

// A file name for display (the system's bytes decoded as the local 8-bit encoding, which is
// UTF-8 on a usual desktop; undecodable bytes are kept visible), and a name typed or picked by
// the user back to the bytes the system opens.
QString displayPath(const NativePath& path);
NativePath nativePath(const QString& name);

// A stored colour ($00BBGGRR, red in the low byte) to QColor and back.
QColor colorFromStored(uint32_t stored);
uint32_t storedFromColor(const QColor& color);

} // namespace platform
