#pragma once
// The disk checks of the Explorer-style dialogs, in one place: whether a path is a folder or
// a file, whether a file is read-only, the target of a symbolic link, and creating a folder.
#include "platform/NativePath.h"

namespace korva::dialogdisk {

bool exists(const platform::NativePath& path);
bool isDirectory(const platform::NativePath& path);
bool isRegularFile(const platform::NativePath& path);
// No write permission for anyone: the file's read-only mark.
bool isReadOnly(const platform::NativePath& path);
bool isSymbolicLink(const platform::NativePath& path);
// The full path a symbolic link points to (a relative target taken from the link's folder);
// empty for anything that is not a link.
platform::NativePath linkTarget(const platform::NativePath& path);
bool createDirectory(const platform::NativePath& path);

} // namespace korva::dialogdisk
