#pragma once
// Handing a file a report wrote to the program the desktop associates with its type: the offer
// to view it, and the opening itself (never through a shell: the desktop starter opens the file
// with the program and an argument list).
#include "platform/NativePath.h"

#include <string>

namespace korva {

// kind + " file created.\r\r[" + name + "]\r\rView report now in " + program + "?"; Yes opens it.
void OfferToViewFile(const platform::NativePath& fileName, const std::string& kind,
                     const std::string& program);
// Opens the file with its associated program, or explains in one message why not.
void OpenWithAssociatedProgram(const platform::NativePath& fileName);
// What is said when nothing on the desktop could open the file (`file`: its full name as
// shown).
std::string noProgramToOpenText(const std::string& file);

} // namespace korva
