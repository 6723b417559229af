#pragma once
// The options of one report run as the reports of this module read them, and the page
// switches every graphic report shares. The stored report options (their string form, the
// registry values and INI sections) belong to the settings; the Print Report dialog copies the
// fields the reports need into a run's private copy of this record.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "reporting/WmfReport.h"

namespace korva {

struct ReportRunOpts {
    std::string title;
    uint8_t titleFlag = 0;
    std::string fontName = "Arial";
    int32_t fontSize = 0;      // points; the Risk Matrix Report turns it into tenths
    int32_t fontSizeIndex = 2; // position in the dialog's size list
    int32_t workFontSize = 0;
    double workFontSizeReal = 0.0;
    bool bold = false;
    bool italic = false;
    std::string directory = ".";
    std::string fileName;
    bool includeAll = false;
    bool color = true;
    bool expandAll = false;
    uint8_t orientation = 1; // 0 portrait, 1 landscape
    uint8_t layoutIndex = 0;
    uint8_t classifiedLayoutIndex = 0;
    bool printTOC = true;
    bool templatePageBreak = true;
    uint8_t categoryBreakLevel = 0; // 0 none, 1 .. 8, 9 all
    int32_t impactType = 1;
    bool fitToPage = false;
    bool individualObjects = false;

    PageOrientation pageOrientation() const {
        return orientation == 0 ? PageOrientation::Portrait : PageOrientation::Landscape;
    }
};

// The compiled-in options of a report kind (1 Detailed .. 5 Overview).
ReportRunOpts DefaultRunOpts(int32_t kind);

// The options each kind's dialog starts from, index = report kind (0 unused); they live for
// the program's run and take back what the dialog last used.
extern std::array<ReportRunOpts, 6> gReportRunSlots;

// Switches of parts of every report page.
struct ReportPageSwitches {
    bool pageHeaders = true;
    bool printDate = true;
    bool pageNumbers = true;
    bool securityMarkings = false;
    bool continued = false;
    bool pptTemplateUsed = false; // a presentation export works on a copy of a template
};
extern ReportPageSwitches gPageSwitches;

// Whether the main display shows classified content (its classification state is not 0); the
// shell provides it. Without it, nothing counts as shown classified.
extern std::function<bool()> gDisplayShowsClassified;
// The index of the main window's current element (-1 none); the shell provides it.
extern std::function<int32_t()> gCurrentElementIndex;

// Where reports note what they skipped (a logo that cannot be shown); standard error by
// default.
extern std::function<void(const std::string&)> gReportLog;
void ReportLog(const std::string& text);

} // namespace korva
