/*
 * Holds the reports' log and file-written hooks and puts the reporting state back to its start.
 * The reset is registered with the platform's layer reset under the reporting layer. It empties
 * both hooks, so reportLog writes to standard error until a hook is set again.
 */
#include "reporting/ReportingState.h"
#include "reporting/ViewerRules.h"

#include <cstdio>

#include "platform/LayerReset.h"
#include "reporting/PptExportRules.h"
#include "reporting/ReportMarkup.h"

namespace korva {

std::function<void(const std::string&)> gReportLog;
std::function<void(const std::string& file)> gReportFileWritten;

void reportLog(const std::string& text) {
    if (gReportLog) {
        gReportLog(text);
    } else {
        std::fprintf(stderr, "report: %s\n", text.c_str());
    }
}

void resetReportingState() {
    resetReportOptions();
    pptSettings() = PptTemplateSettings{};
    gReportLog = {};
    gReportFileWritten = {};
    gReportCancelled = false;
    gHtmlCancelled = false;
    lastExportFolder().clear();
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(reporting_core, platform::Layer::Reporting, platform::LayerPart::Core,
                           korva::resetReportingState);
