/*
 * Loads a help page from the program folder and passes its text to a viewer function held for the
 * whole process. A viewer must be set before a page can be shown, and the layer reset at the end
 * removes it.
 */
#include "assessment/qt/RatingHelp.h"

#include <exception>

#include "platform/FileSystem.h"
#include "platform/LayerReset.h"
#include "platform/Paths.h"

namespace korva {

namespace {

// Built on first use, so it does not depend on the order of static initialisation.
HtmlHelpViewer& Viewer() {
    static HtmlHelpViewer viewer;
    return viewer;
}

} // namespace

void setHtmlHelpViewer(HtmlHelpViewer viewer) {
    Viewer() = std::move(viewer);
}

bool htmlHelpViewerInstalled() {
    return static_cast<bool>(Viewer());
}

HtmlHelpResult showHtmlHelpFile(const std::string& fileName) {
    if (fileName.empty()) return HtmlHelpResult::NoFile;
    const std::string path = platform::findProgramFile(fileName);
    if (path.empty()) return HtmlHelpResult::NoFile;
    // Tested after the file search, so a missing page gives NoFile even when no viewer is set.
    if (!Viewer()) return HtmlHelpResult::Failed;
    std::string html;
    if (!platform::fileSystem().readFile(platform::NativePath(path), kHtmlHelpFileLimit, html))
        return HtmlHelpResult::Failed;
    try {
        std::string target = "PREVIEW:";
        Viewer()(html, target);
        return HtmlHelpResult::Shown;
    } catch (const std::exception&) {
        return HtmlHelpResult::Failed;
    }
}

} // namespace korva

// The viewer installed by the assessment registration refers to its workspace, which may be gone.
KORVA_REGISTER_LAYER_RESET(assessment, platform::Layer::Assessment, platform::LayerPart::Qt,
                           [] { korva::setHtmlHelpViewer({}); });
