#include "shell/qt/OpenProgress.h"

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
    StepProgressWindow progress(parent, QStringLiteral("Opening Files"),
                                QStringLiteral("openFilesProgress"), count, kShowAfterMs);
    // A box that says memory ran out comes after the progress window has gone.
    struct Prepare {
        MainWorkspace& workspace;
        const std::function<void()> was = workspace.beforeMemoryWarning();
        Prepare(MainWorkspace& w, StepProgressWindow& progress) : workspace(w) {
            workspace.setBeforeMemoryWarning([&progress, was = was] {
                progress.hide();
                if (was) was();
            });
        }
        ~Prepare() { workspace.setBeforeMemoryWarning(was); }
    } prepare(workspace, progress);
    workspace.openEach(names, [&](size_t index, size_t, const platform::NativePath& name) {
        return progress.step(static_cast<int>(index), QStringLiteral("Opening file %1 of %2\n%3")
                                                          .arg(index + 1)
                                                          .arg(count)
                                                          .arg(platform::displayPath(name)));
    });
}

} // namespace korva
