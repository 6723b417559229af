#pragma once
// File names in messages. A file name is the system's bytes (UTF-8 on a usual desktop); a
// message is code-page text. Every message names its files through `pathText`, never by
// pasting the bytes, so "Pläne" does not show as "PlÃ¤ne".
#include <string>
#include <string_view>

#include "platform/NativePath.h"

namespace platform {

// The file name as code-page text: the characters `displayPath` (platform/qt/QtText.h) shows,
// with '?' for those outside the code page and for bytes that are not UTF-8.
std::string pathText(std::string_view nativeBytes);
inline std::string pathText(const NativePath& path) {
    return pathText(std::string_view(path.bytes()));
}

// Why a name that should be a file of the kind `what` ("an element file") is none: "\"<name>\"
// is a folder, not an element file", or "... is a device, a pipe or a socket, not ...". Empty
// when the name is missing or is a regular file (symbolic links followed).
std::string notAFileMessage(const NativePath& path, std::string_view what);

} // namespace platform
