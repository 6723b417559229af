/*
 * Converts report options between two records, in both directions, by copying member after member.
 * The records differ in two places: the title flag is a truth value on one side and a byte on the
 * other, and the font style is a set of bits on one side and two booleans on the other. A field
 * added to both records has to be copied in both functions, or it arrives with its default value.
 */
#include "reporting/ReportOptsBridge.h"

namespace korva {

TReportOpts ToReportOpts(const ReportRunOpts& run) {
    TReportOpts opts;
    opts.title = run.title;
    // A byte of 2 becomes true here and comes back from ToRunOpts as 1.
    opts.titleFlag = run.titleFlag != 0;
    opts.fontName = run.fontName;
    opts.fontSize = run.fontSize;
    opts.fontSizeIndex = run.fontSizeIndex;
    opts.workFontSize = run.workFontSize;
    opts.workFontSizeReal = run.workFontSizeReal;
    opts.fontStyle =
        static_cast<uint8_t>((run.bold ? kFontStyleBold : 0) | (run.italic ? kFontStyleItalic : 0));
    opts.directory = run.directory;
    opts.fileName = run.fileName;
    opts.includeAll = run.includeAll;
    opts.color = run.color;
    opts.expandAll = run.expandAll;
    opts.orientation = run.orientation;
    opts.layoutIndex = run.layoutIndex;
    opts.classifiedLayoutIndex = run.classifiedLayoutIndex;
    opts.printTOC = run.printTOC;
    opts.templatePageBreak = run.templatePageBreak;
    opts.categoryBreakLevel = run.categoryBreakLevel;
    opts.impactType = run.impactType;
    opts.fitToPage = run.fitToPage;
    opts.individualObjects = run.individualObjects;
    return opts;
}

ReportRunOpts ToRunOpts(const TReportOpts& opts) {
    ReportRunOpts run;
    run.title = opts.title;
    run.titleFlag = opts.titleFlag ? 1 : 0;
    run.fontName = opts.fontName;
    run.fontSize = opts.fontSize;
    run.fontSizeIndex = opts.fontSizeIndex;
    run.workFontSize = opts.workFontSize;
    run.workFontSizeReal = opts.workFontSizeReal;
    // Bits of fontStyle other than bold and italic have no counterpart in the run options and are
    // dropped here.
    run.bold = (opts.fontStyle & kFontStyleBold) != 0;
    run.italic = (opts.fontStyle & kFontStyleItalic) != 0;
    run.directory = opts.directory;
    run.fileName = opts.fileName;
    run.includeAll = opts.includeAll;
    run.color = opts.color;
    run.expandAll = opts.expandAll;
    run.orientation = opts.orientation;
    run.layoutIndex = opts.layoutIndex;
    run.classifiedLayoutIndex = opts.classifiedLayoutIndex;
    run.printTOC = opts.printTOC;
    run.templatePageBreak = opts.templatePageBreak;
    run.categoryBreakLevel = opts.categoryBreakLevel;
    run.impactType = opts.impactType;
    run.fitToPage = opts.fitToPage;
    run.individualObjects = opts.individualObjects;
    return run;
}

} // namespace korva
