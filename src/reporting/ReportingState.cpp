#include "reporting/ReportingState.h"

#include <cstdio>

#include "reporting/ReportRunOpts.h"

namespace korva {

namespace {
std::array<ReportRunOpts, 6> DefaultSlots();
} // namespace

std::array<ReportRunOpts, 6> gReportRunSlots = DefaultSlots();
ReportPageSwitches gPageSwitches;
std::function<bool()> gDisplayShowsClassified;
std::function<int32_t()> gCurrentElementIndex;
std::function<void(const std::string&)> gReportLog;

ReportRunOpts DefaultRunOpts(int32_t kind) {
    ReportRunOpts o;
    switch (kind) {
    case 1: // Detailed
        o.fontName = "Times New Roman";
        o.fontSizeIndex = 6;
        o.includeAll = true;
        o.color = false;
        o.orientation = 0;
        break;
    case 2: // Risk Matrix
        o.fontSizeIndex = 2;
        o.impactType = 1;
        break;
    case 3: // Risk Detail
        o.fontName = "Arial Narrow";
        o.fontSizeIndex = 3;
        o.impactType = 1;
        break;
    case 4: // Summary
        o.fontSizeIndex = 4;
        o.bold = true;
        o.expandAll = true;
        o.impactType = 0;
        break;
    case 5: // Overview
        o.fontSizeIndex = 4;
        o.bold = true;
        o.expandAll = true;
        o.orientation = 0;
        o.impactType = 0;
        break;
    default:
        break;
    }
    return o;
}

namespace {
std::array<ReportRunOpts, 6> DefaultSlots() {
    std::array<ReportRunOpts, 6> slots;
    for (int32_t kind = 0; kind < 6; ++kind)
        slots[static_cast<size_t>(kind)] = DefaultRunOpts(kind);
    return slots;
}
} // namespace

void ReportLog(const std::string& text) {
    if (gReportLog) {
        gReportLog(text);
    } else {
        std::fprintf(stderr, "report: %s\n", text.c_str());
    }
}

void ResetReportingState() {
    gReportRunSlots = DefaultSlots();
    gPageSwitches = ReportPageSwitches{};
    gDisplayShowsClassified = {};
    gCurrentElementIndex = {};
    gReportLog = {};
}

} // namespace korva
