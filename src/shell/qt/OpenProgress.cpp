#include "shell/qt/OpenProgress.h"

#include <QProgressDialog>

#include <functional>

#include "controls/qt/ProgressDialogs.h"
#include "platform/NativePath.h"
#include "platform/qt/QtText.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

// How long a batch runs before its window appears.
constexpr int kShowAfterMs = 500;

} // namespace

void openEachWithProgress(QWidget* parent, MainWorkspace& workspace,
                          const std::vector<platform::NativePath>& names) {
    if (names.size() < 2) {
        workspace.openEach(names);
        return;
    }
    // No autosave or cached-element tick runs between the openings.
    const MainTimerHold hold;
    const int count = static_cast<int>(names.size());
    QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0, count, parent);
    progress.setObjectName(QStringLiteral("openFilesProgress"));
    progress.setWindowTitle(QStringLiteral("Opening Files"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kShowAfterMs);
    // A box that says memory ran out comes after the progress window has gone.
    struct Prepare {
        MainWorkspace& workspace;
        const std::function<void()> was = workspace.beforeMemoryWarning();
        Prepare(MainWorkspace& w, QProgressDialog& progress) : workspace(w) {
            workspace.setBeforeMemoryWarning([&progress, was = was] {
                progress.reset();
                progress.hide();
                if (was) was();
            });
        }
        ~Prepare() { workspace.setBeforeMemoryWarning(was); }
    } prepare(workspace, progress);
    workspace.openEach(names, [&](size_t index, size_t, const platform::NativePath& name) {
        progress.setLabelText(QStringLiteral("Opening file %1 of %2\n%3")
                                  .arg(index + 1)
                                  .arg(count)
                                  .arg(platform::displayPath(name)));
        // A shown window-modal dialog lets pending events run here (repaint, Cancel).
        progress.setValue(static_cast<int>(index));
        return !progress.wasCanceled();
    });
    progress.setValue(count);
}

} // namespace korva
