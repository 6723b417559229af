/*
 * Unpacks the archives of a book folder while a progress dialog is open. The items are counted
 * first, to leave without a dialog when there are none and to give the second progress its range.
 * The work runs from the dialog's start handler, which must be set before Execute.
 */
#include "reader/qt/BookArchives.h"

#include "controls/qt/ProgressDialogs.h"
#include "platform/DataArchives.h"
#include "platform/qt/QtText.h"

#include <QWidget>

namespace reader {

void unzipBookArchives(QWidget*, const platform::NativePath& folder) {
    // The archive functions take the folder as its bytes.
    korva::UnpackOptions options;
    options.targetFolder = folder.bytes();
    options.restorePaths = false;
    const std::vector<std::string> archives =
        korva::dataArchives(folder.bytes(), kBookArchiveExtension);
    const int64_t total = korva::countArchiveItems(archives);
    if (total == 0) return;

    korva::TProcessingDialog dialog;
    dialog.setFormCaption(QStringLiteral("Unpacking data files ..."));
    int32_t done = 0;
    korva::UnpackProgress progress;
    progress.status1 = [&](const std::string& text) {
        dialog.setStatusMessage(platform::fromCp1252(text));
    };
    progress.status2 = [&](const std::string& text) {
        dialog.setStatusMessage2(platform::fromCp1252(text));
    };
    progress.progress1 = [&](int32_t percent) { dialog.setProgress(percent); };
    progress.advance2 = [&] { dialog.setProgress2(++done); };
    progress.cancelled = [&] {
        // Handles waiting input first, so that a click on Cancel during the unpacking is seen by
        // the next line.
        korva::processPendingMessages();
        return dialog.Canceled();
    };
    // The handler and the callbacks refer to local variables, so they must not run after this
    // function returns.
    dialog.setOnStartProcessing([&] { korva::UnpackDataArchives(archives, options, progress); });
    dialog.Execute(100, static_cast<int>(std::min<int64_t>(total, INT32_MAX)), true);
}

} // namespace reader
