#pragma once
// Unpacks the data archives of the program folder inside the processing window, with Cancel.
#include <string>

class QWidget;

namespace korva {

// Every "*.zvk" archive of `folder` unpacked (into the folder, or the user's data folder when
// the folder is read-only) and deleted, under the window "Unpacking data files ...". Nothing
// happens, and no window opens, when there is no archive.
void UnzipDataFiles(QWidget* owner, const std::string& folder);

} // namespace korva
