#pragma once
// The progress window of files opened one after another as separate choices: those named on
// the command line and those handed over by later starts. The window appears only when the
// batch takes more than a moment; it names the file being opened, and Cancel leaves the files
// not opened yet (those opened stay open). The display is refreshed once, after the batch.
#include <string>
#include <vector>

#include "platform/NativePath.h"

class QWidget;

namespace korva {

class MainWorkspace;

void openEachWithProgress(QWidget* parent, MainWorkspace& workspace,
                          const std::vector<platform::NativePath>& names);

} // namespace korva
