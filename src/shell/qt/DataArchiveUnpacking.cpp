/*
 * Runs the unpacking from inside a progress dialog. Items are counted first, which sets the range
 * of the second bar; the callbacks then pass texts and progress to the dialog and borrow locals of
 * this call.
 */
#include "shell/qt/DataArchiveUnpacking.h"

#include <QWidget>

#include "controls/qt/ProgressDialogs.h"
#include "platform/DataArchives.h"
#include "platform/qt/QtText.h"

namespace korva {

void UnzipDataFiles(QWidget*, const std::string& folder) {
    UnpackOptions options;
    options.targetFolder = dataArchiveTarget(folder);
    const std::vector<std::string> archives = pendingDataArchives(folder, options.targetFolder);
    const int64_t total = countArchiveItems(archives);
    if (total == 0) return;

    TProcessingDialog dialog;
    dialog.setFormCaption(QStringLiteral("Unpacking data files ..."));
    int32_t done = 0;
    UnpackProgress progress;
    progress.status1 = [&](const std::string& text) {
        dialog.setStatusMessage(platform::fromCp1252(text));
    };
    progress.status2 = [&](const std::string& text) {
        dialog.setStatusMessage2(platform::fromCp1252(text));
    };
    progress.progress1 = [&](int32_t percent) { dialog.setProgress(percent); };
    progress.advance2 = [&] { dialog.setProgress2(++done); };
    progress.cancelled = [&] {
        // Pending events are handled first, so that a click on Cancel can register before the flag
        // is read.
        processPendingMessages();
        return dialog.Canceled();
    };
    dialog.setOnStartProcessing([&] { UnpackDataArchives(archives, options, progress); });
    // The item count is 64-bit and is capped to fit the int range of the bar.
    dialog.Execute(100, static_cast<int>(std::min<int64_t>(total, INT32_MAX)), true);
}

} // namespace korva
